// A listener for accelerometer samples.
#pragma once

#include <functional>
#include <string>

#include "foundation/EventAcceleration.h"
#include "foundation/EventListener.h"

namespace gx {

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__gx_acceleration"

    // A new autoreleased listener calling `callback` with each sample; null
    // on failure.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    // Always true.
    bool checkAvailable() override;
    // Copies the callback.
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

}  // namespace gx
