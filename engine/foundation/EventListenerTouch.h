// Listeners for touches: one touch at a time, or all touches of an event at
// once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/EventListener.h"

namespace gx {

class EventDispatcher;
class Touch;

// Hears one touch at a time. A touch is claimed when onTouchBegan returns
// true; only the listeners that claimed it hear its moves and its end. A
// swallowing listener that claims a touch hides it from the listeners after
// it (and from every multi-touch listener).
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__gx_touch_one_by_one"

    // A new autoreleased listener with no callbacks, not swallowing; null on
    // failure.
    static EventListenerTouchOneByOne* create();

    ~EventListenerTouchOneByOne() override;

    // Drops `touch` from the claimed touches of every single-touch listener
    // in the process. A touch calls it when it goes away; the GL view may
    // call it too when it lets a finished touch go.
    static void forgetTouch(Touch* touch);

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // The touches this listener claimed and that have not ended (not
    // retained).
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    // True when onTouchBegan is set.
    bool checkAvailable() override;
    // Copies the callbacks, the claimed touches and the swallow flag.
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

private:
    friend class EventDispatcher;

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

// Hears every touch of an event together, after the single-touch listeners
// and without the touches they swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__gx_touch_all_at_once"

    // A new autoreleased listener with no callbacks; null on failure.
    static EventListenerTouchAllAtOnce* create();

    ~EventListenerTouchAllAtOnce() override;

    // True when at least one callback is set.
    bool checkAvailable() override;
    // Copies the four callbacks.
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

protected:
    EventListenerTouchAllAtOnce();
    bool init();
};

}  // namespace gx
