// Delivers the engine's events to the listeners registered for them.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/EventListener.h"
#include "foundation/Ref.h"

namespace gx {

class Event;
class EventCustom;
class EventListenerCustom;

// One dispatcher exists, owned by the director; it starts disabled and drops
// every event until it is enabled.
//
// This holds fixed-priority listeners and delivers every event except
// touches, in ascending priority, equal priorities in registration order.
// Listeners registered during a dispatch hear only later events; a listener
// removed during a dispatch hears nothing more.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registers `listener` (retained) with a non-zero priority. Nothing
    // happens when the listener's checkAvailable is false.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener at priority 1. Returned autoreleased, registered
    // (and so retained) only when `callback` is set.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Unregisters and releases `listener`; nothing for null or an unknown one.
    void removeEventListener(EventListener* listener);
    void removeAllEventListeners();

    void dispatchEvent(Event* event);
    // Builds an EventCustom of that name with `userData` and dispatches it.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

private:
    std::unordered_map<std::string, std::vector<EventListener*>> _listenerMap;
    bool _isEnabled = false;
};

}  // namespace gx
