/*
 * Builds an acceleration event around its own copy of the sample.
 */
#include "foundation/EventAcceleration.h"

namespace gx {

EventAcceleration::EventAcceleration(const Acceleration& acceleration)
    : Event(Type::ACCELERATION), _acceleration(acceleration)
{
}

}  // namespace gx
