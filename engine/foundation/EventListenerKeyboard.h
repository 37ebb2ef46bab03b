// A listener for keys going down and up.
#pragma once

#include <functional>
#include <string>

#include "foundation/EventKeyboard.h"
#include "foundation/EventListener.h"

namespace gx {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__gx_keyboard"

    // A new autoreleased listener with no callbacks; null on failure.
    static EventListenerKeyboard* create();

    // True when onKeyPressed or onKeyReleased is set.
    bool checkAvailable() override;
    // Copies both callbacks.
    EventListenerKeyboard* clone() override;

    // A pressed key goes to onKeyPressed, any other to onKeyReleased; an
    // empty callback is skipped.
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyPressed;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace gx
