/*
 * Delivers events to a callback by name: the event name becomes the listener id, and a translator
 * casts the generic event before calling the user's callback.
 */
#include "foundation/EventListenerCustom.h"

#include <new>

#include "foundation/EventCustom.h"

namespace gx {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback)
{
    auto* listener = new (std::nothrow) EventListenerCustom();
    return autoreleasedOrNull(listener, listener && listener->init(eventName, callback));
}

bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback)
{
    _onCustomEvent = callback;
    // The translator is installed whatever the callback: checkAvailable
    // refuses the listener when the callback is empty.
    auto translator = [this](Event* event) {
        // The cast is unchecked, so only EventCustom objects may be dispatched under this
        // listener's id.
        if (_onCustomEvent)
            _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, translator);
}

bool EventListenerCustom::checkAvailable()
{
    // The base check sees just the translator, which is set even for an empty callback; the second
    // test catches that case.
    return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
}

EventListenerCustom* EventListenerCustom::clone()
{
    return create(getListenerId(), _onCustomEvent);
}

}  // namespace gx
