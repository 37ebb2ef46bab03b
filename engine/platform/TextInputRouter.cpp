/*
 * Passes typed text and soft-keyboard notifications on to registered clients through one shared
 * router. Inserted, deleted and composing text goes to the keyboard's owner; the four keyboard
 * notifications go to the clients in turn. A client has to be added before it can own the
 * keyboard. The list holds plain pointers, so a client must be removed before it is destroyed.
 */
#include "platform/TextInputRouter.h"

#include <algorithm>

namespace gx {

TextInputRouter* TextInputRouter::getInstance()
{
    static TextInputRouter instance;
    return &instance;
}

void TextInputRouter::addClient(TextInputClient* client)
{
    // A second registration is ignored, which keeps a client from being notified twice.
    if (client && std::find(_clients.begin(), _clients.end(), client) == _clients.end())
        _clients.push_back(client);
}

void TextInputRouter::removeClient(TextInputClient* client)
{
    // The others keep their order. The owner is cleared too, or typed text would still reach this
    // client.
    _clients.erase(std::remove(_clients.begin(), _clients.end(), client), _clients.end());
    if (_keyboardOwner == client)
        _keyboardOwner = nullptr;
}

bool TextInputRouter::setKeyboardOwner(TextInputClient* client)
{
    // An unregistered client is refused and the present owner stays; null passes and clears the
    // owner.
    if (client && std::find(_clients.begin(), _clients.end(), client) == _clients.end())
        return false;
    _keyboardOwner = client;
    return true;
}

void TextInputRouter::routeInsertText(const char* text, size_t length)
{
    if (text && length != 0 && _keyboardOwner)
        _keyboardOwner->onInsertText(text, length);
}

void TextInputRouter::routeDeleteBackward()
{
    if (_keyboardOwner)
        _keyboardOwner->onDeleteBackward();
}

void TextInputRouter::routeMarkedText(const char* text, size_t length)
{
    // Null text becomes an empty string of length 0, so the client is not handed a null pointer.
    if (_keyboardOwner)
        _keyboardOwner->onMarkedText(text ? text : "", text ? length : 0);
}

// A client may unregister while it is notified: walk a copy, skipping those
// gone meanwhile.
#define GX_ROUTE_TO_ALL(call)                                                                  \
    do {                                                                                       \
        const std::vector<TextInputClient*> clients = _clients;                                \
        for (TextInputClient* client : clients) {                                              \
            if (std::find(_clients.begin(), _clients.end(), client) != _clients.end())         \
                client->call(info);                                                            \
        }                                                                                      \
    } while (0)

// Clients get the same info by reference, so what one changes the next one sees.
void TextInputRouter::routeKeyboardWillShow(KeyboardNotificationInfo& info)
{
    GX_ROUTE_TO_ALL(onKeyboardWillShow);
}

void TextInputRouter::routeKeyboardDidShow(KeyboardNotificationInfo& info)
{
    GX_ROUTE_TO_ALL(onKeyboardDidShow);
}

void TextInputRouter::routeKeyboardWillHide(KeyboardNotificationInfo& info)
{
    GX_ROUTE_TO_ALL(onKeyboardWillHide);
}

void TextInputRouter::routeKeyboardDidHide(KeyboardNotificationInfo& info)
{
    GX_ROUTE_TO_ALL(onKeyboardDidHide);
}

#undef GX_ROUTE_TO_ALL

}  // namespace gx
