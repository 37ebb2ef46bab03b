// The object through which code receives events.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Ref.h"

namespace gx {

class Event;
class Node;

// A listener has an id that selects the events that reach it, a callback
// and the flags that the event dispatcher reads and writes. Its life:
// created (not registered, enabled, not paused); handed to the dispatcher
// (registered, bound to a node or given a fixed priority; the dispatcher
// retains it); removed (not registered, no node; released).
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has what it needs to be registered; the
    // dispatcher refuses it otherwise. The base part: an on-event callback
    // is set.
    virtual bool checkAvailable() = 0;
    // A new autoreleased listener of the same kind with the same callbacks;
    // not registered, not paused, no node, no priority. Null on failure.
    virtual EventListener* clone() = 0;

    // For users: a disabled listener is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // For the dispatcher.
    void setPaused(bool paused) { _paused = paused; }
    bool isPaused() const { return _paused; }
    void setRegistered(bool registered) { _isRegistered = registered; }
    bool isRegistered() const { return _isRegistered; }
    // 0 for a listener ordered by its node's place in the scene graph.
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    int getFixedPriority() const { return _fixedPriority; }
    // Not retained.
    void setNode(Node* node) { _node = node; }
    Node* getNode() const { return _node; }

    const ListenerID& getListenerId() const { return _listenerID; }
    Type getType() const { return _type; }

    // What the dispatcher calls for each delivered event (empty for the
    // touch kinds, whose callbacks the dispatcher calls itself).
    const std::function<void(Event*)>& getOnEvent() const { return _onEvent; }

protected:
    EventListener();
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

private:
    std::function<void(Event*)> _onEvent;
    Type _type = Type::CUSTOM;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = false;
    bool _isEnabled = true;
};

}  // namespace gx
