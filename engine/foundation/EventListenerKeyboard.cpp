/*
 * Splits keyboard events into presses and releases. A translator installed at init looks up the
 * public callbacks when an event arrives, so they can be assigned after create.
 */
#include "foundation/EventListenerKeyboard.h"

#include <new>

namespace gx {

const std::string EventListenerKeyboard::LISTENER_ID = "__gx_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create()
{
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    return autoreleasedOrNull(listener, listener && listener->init());
}

bool EventListenerKeyboard::init()
{
    auto translator = [this](Event* event) {
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        // With only onKeyReleased set, a press does nothing; it does not fall through to the
        // release branch.
        if (keyboardEvent->isPressed()) {
            if (onKeyPressed)
                onKeyPressed(keyboardEvent->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, translator);
}

bool EventListenerKeyboard::checkAvailable()
{
    // Tests the callbacks directly, since the translator is installed even when both are empty.
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone()
{
    EventListenerKeyboard* copy = create();
    if (!copy)
        return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace gx
