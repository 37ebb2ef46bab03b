// Where typed text and soft-keyboard notifications go: to the text-input
// clients that registered, and typed text only to the one that owns the
// keyboard.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/Geometry.h"

namespace gx {

// A soft keyboard moving: its frame before and after, in design points, and
// the length of its animation.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// What a text field implements to receive text and keyboard notifications.
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    // UTF-8 bytes, not terminated.
    virtual void onInsertText(const char* text, size_t length) = 0;
    virtual void onDeleteBackward() = 0;
    // The text an input method is composing, not yet committed (UTF-8, not
    // terminated); no bytes when the composition ended without text.
    virtual void onMarkedText(const char* /*text*/, size_t /*length*/) {}
    virtual void onKeyboardWillShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void onKeyboardDidShow(KeyboardNotificationInfo& /*info*/) {}
    virtual void onKeyboardWillHide(KeyboardNotificationInfo& /*info*/) {}
    virtual void onKeyboardDidHide(KeyboardNotificationInfo& /*info*/) {}
};

// The process's router. Main thread only.
class TextInputRouter {
public:
    static TextInputRouter* getInstance();

    // Registers a client (once); notifications reach clients in the order
    // they registered.
    void addClient(TextInputClient* client);
    // Unregisters it; it no longer owns the keyboard either.
    void removeClient(TextInputClient* client);
    // The client that receives typed text (null for none); it must be
    // registered.
    bool setKeyboardOwner(TextInputClient* client);
    TextInputClient* getKeyboardOwner() const { return _keyboardOwner; }

    // Typed text to the keyboard's owner: nothing for null text, no bytes
    // or no owner.
    void routeInsertText(const char* text, size_t length);
    void routeDeleteBackward();
    // The composing text to the keyboard's owner: nothing without an owner.
    void routeMarkedText(const char* text, size_t length);
    // The notification to every registered client.
    void routeKeyboardWillShow(KeyboardNotificationInfo& info);
    void routeKeyboardDidShow(KeyboardNotificationInfo& info);
    void routeKeyboardWillHide(KeyboardNotificationInfo& info);
    void routeKeyboardDidHide(KeyboardNotificationInfo& info);

private:
    TextInputRouter() = default;

    std::vector<TextInputClient*> _clients;
    TextInputClient* _keyboardOwner = nullptr;
};

}  // namespace gx
