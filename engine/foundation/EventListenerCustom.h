// A listener for the custom events of one name.
#pragma once

#include <functional>
#include <string>

#include "foundation/EventListener.h"

namespace gx {

class EventCustom;

class EventListenerCustom : public EventListener {
public:
    // A new autoreleased listener for the events named `eventName` (its
    // listener id), or null.
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    // False when no callback is set.
    bool checkAvailable() override;
    // Copies the event name and the callback.
    EventListenerCustom* clone() override;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

private:
    std::function<void(EventCustom*)> _onCustomEvent;
};

}  // namespace gx
