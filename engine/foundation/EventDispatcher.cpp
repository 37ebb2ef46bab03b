#include "foundation/EventDispatcher.h"

#include <algorithm>

#include "foundation/Event.h"
#include "foundation/EventCustom.h"
#include "foundation/EventListenerCustom.h"

namespace gx {

namespace {

// The id of the listeners that receive `event`; empty for touches, which
// go to the two touch ids.
std::string listenerIdFor(Event* event)
{
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return "__gx_keyboard";
    case Event::Type::ACCELERATION:
        return "__gx_acceleration";
    case Event::Type::MOUSE:
        return "__gx_mouse";
    case Event::Type::FOCUS:
        return "__gx_focus_event";
    case Event::Type::CONTROLLER:
        return "__gx_controller";
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    return std::string();
}

}  // namespace

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher()
{
    removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    if (!listener || fixedPriority == 0 || !listener->checkAvailable() || listener->isRegistered())
        return;
    listener->setNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    listener->retain();

    std::vector<EventListener*>& listeners = _listenerMap[listener->getListenerId()];
    auto position = std::upper_bound(listeners.begin(), listeners.end(), fixedPriority,
                                     [](int priority, EventListener* l) { return priority < l->getFixedPriority(); });
    listeners.insert(position, listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener)
        addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;
    auto bucket = _listenerMap.find(listener->getListenerId());
    if (bucket == _listenerMap.end())
        return;
    std::vector<EventListener*>& listeners = bucket->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it == listeners.end())
        return;
    listeners.erase(it);
    if (listeners.empty())
        _listenerMap.erase(bucket);
    listener->setRegistered(false);
    listener->release();
}

void EventDispatcher::removeAllEventListeners()
{
    // Take the table out first: a listener's destructor may come back here.
    auto map = std::move(_listenerMap);
    _listenerMap.clear();
    for (auto& entry : map) {
        for (EventListener* listener : entry.second) {
            listener->setRegistered(false);
            listener->release();
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled || !event)
        return;
    const std::string id = listenerIdFor(event);
    auto bucket = _listenerMap.find(id);
    if (id.empty() || bucket == _listenerMap.end())
        return;

    // Deliver to the listeners registered now; each is kept alive until the
    // dispatch ends, whatever the callbacks remove.
    std::vector<EventListener*> listeners = bucket->second;
    for (EventListener* listener : listeners)
        listener->retain();
    for (EventListener* listener : listeners) {
        if (event->isStopped())
            break;
        if (!listener->isRegistered() || !listener->isEnabled() || listener->isPaused())
            continue;
        event->setCurrentTarget(listener->getNode());
        listener->getOnEvent()(event);
    }
    for (EventListener* listener : listeners)
        listener->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData)
{
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

}  // namespace gx
