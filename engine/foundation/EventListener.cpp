/*
 * Fills in a listener's callback, type, id and starting flags, leaving node and priority
 * untouched.
 */
#include "foundation/EventListener.h"

namespace gx {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback)
{
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = false;
    _isEnabled = true;
    return true;
}

// Pure virtual, so this body runs only through a qualified call.
bool EventListener::checkAvailable()
{
    return static_cast<bool>(_onEvent);
}

}  // namespace gx
