/*
 * Creates touch events with room for MAX_TOUCHES pointers reserved up front.
 */
#include "foundation/EventTouch.h"

namespace gx {

EventTouch::EventTouch() : Event(Type::TOUCH)
{
    _touches.reserve(MAX_TOUCHES);
}

}  // namespace gx
