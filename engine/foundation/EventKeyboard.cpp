/*
 * Tags a key code and its direction as a keyboard event.
 */
#include "foundation/EventKeyboard.h"

namespace gx {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed)
{
}

}  // namespace gx
