// One accelerometer sample.
#pragma once

#include "foundation/Event.h"

namespace gx {

struct Acceleration {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration);

    const Acceleration& getAcceleration() const { return _acceleration; }
    // Points at the event's own copy, so a listener can change the sample for the listeners called
    // after it; valid while the event lives.
    Acceleration* getAccelerationPointer() { return &_acceleration; }

private:
    Acceleration _acceleration;
};

}  // namespace gx
