// The base of everything the event dispatcher delivers.
#pragma once

#include <cstdint>

#include "foundation/Ref.h"

namespace gx {

class Node;

// An event is built by whoever posts it, usually on the stack for one
// dispatch; the dispatcher and the listeners never retain it.
class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Listeners that come after the current one do not receive the event.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called (not retained); set by the
    // dispatcher.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* target) { _currentTarget = target; }

private:
    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

}  // namespace gx
