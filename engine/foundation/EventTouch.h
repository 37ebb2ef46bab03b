// The event of one platform touch callback: fingers that went down, moved,
// lifted or were cancelled together.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Event.h"

namespace gx {

class Touch;

class EventTouch : public Event {
public:
    // The most fingers the GL view tracks at once.
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    // The touches, all of the same phase; not retained.
    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace gx
