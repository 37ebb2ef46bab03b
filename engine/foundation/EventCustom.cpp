/*
 * Builds a custom event that keeps a copy of its name.
 */
#include "foundation/EventCustom.h"

namespace gx {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace gx
