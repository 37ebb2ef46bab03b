// A key going down or up.
#pragma once

#include <cstdint>

#include "foundation/Event.h"

namespace gx {

// Nothing changes the key or direction after construction, so every listener handed the same event
// reads the same values.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int32_t {
        // Values count up from 0 without gaps, so a key inserted in the middle renumbers all those
        // after it.
        KEY_NONE = 0,
        KEY_BACK,
        KEY_MENU,
        KEY_ESCAPE,
        KEY_ENTER,
        KEY_TAB,
        KEY_SPACE,
        KEY_BACKSPACE,
        KEY_DELETE,
        KEY_LEFT_ARROW,
        KEY_RIGHT_ARROW,
        KEY_UP_ARROW,
        KEY_DOWN_ARROW,
        KEY_HOME,
        KEY_END,
        KEY_PAGE_UP,
        KEY_PAGE_DOWN,
        KEY_SHIFT,
        KEY_CTRL,
        KEY_ALT,
        // The digits run in order from 20 to 29, so KEY_0 + 7 is 27, KEY_7.
        KEY_0,
        KEY_1,
        KEY_2,
        KEY_3,
        KEY_4,
        KEY_5,
        KEY_6,
        KEY_7,
        KEY_8,
        KEY_9,
        // The letters follow the digits directly: KEY_A is 30 and KEY_Z is 55.
        KEY_A,
        KEY_B,
        KEY_C,
        KEY_D,
        KEY_E,
        KEY_F,
        KEY_G,
        KEY_H,
        KEY_I,
        KEY_J,
        KEY_K,
        KEY_L,
        KEY_M,
        KEY_N,
        KEY_O,
        KEY_P,
        KEY_Q,
        KEY_R,
        KEY_S,
        KEY_T,
        KEY_U,
        KEY_V,
        KEY_W,
        KEY_X,
        KEY_Y,
        KEY_Z,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace gx
