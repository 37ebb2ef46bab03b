/*
 * Adapts the dispatcher's generic event callback to one that takes an acceleration sample. The
 * dispatcher calls a translator, which casts the event and passes on the sample pointer together
 * with the event itself.
 */
#include "foundation/EventListenerAcceleration.h"

#include <new>

namespace gx {

const std::string EventListenerAcceleration::LISTENER_ID = "__gx_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback)
{
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    return autoreleasedOrNull(listener, listener && listener->init(callback));
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback)
{
    // Reads the member on each event, not the `callback` argument, so assigning
    // onAccelerationEvent later takes effect at once.
    auto translator = [this](Event* event) {
        // The listener is accepted without a callback, so an empty one is
        // skipped rather than called.
        if (onAccelerationEvent) {
            auto* accelerationEvent = static_cast<EventAcceleration*>(event);
            onAccelerationEvent(accelerationEvent->getAccelerationPointer(), event);
        }
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, translator))
        return false;
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    // Goes through create so that the copy's translator captures the copy, not this listener.
    return create(onAccelerationEvent);
}

}  // namespace gx
