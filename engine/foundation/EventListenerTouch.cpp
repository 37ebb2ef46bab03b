/*
 * Creates and copies the two kinds of touch listener, which hold callbacks for the dispatcher to
 * call directly. Single-touch listeners also enter a process-wide set while they live, so a touch
 * that goes away can be removed from all their claimed lists and leave no dangling pointer there.
 */
#include "foundation/EventListenerTouch.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace gx {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__gx_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__gx_touch_all_at_once";

namespace {

// Every live single-touch listener, so that a touch that goes away can leave
// all their claimed lists. Main thread only.
std::unordered_set<EventListenerTouchOneByOne*>& liveOneByOneListeners()
{
    // Allocated once and never deleted, so a listener destroyed during program exit can still
    // erase itself from it.
    static auto* listeners = new std::unordered_set<EventListenerTouchOneByOne*>();
    return *listeners;
}

}  // namespace

// --- one by one -------------------------------------------------------------

EventListenerTouchOneByOne::EventListenerTouchOneByOne()
{
    // Done in the constructor so that clones, and listeners whose init fails, are tracked too.
    liveOneByOneListeners().insert(this);
}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne()
{
    // Without this, forgetTouch would later walk into a destroyed listener.
    liveOneByOneListeners().erase(this);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create()
{
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    return autoreleasedOrNull(listener, listener && listener->init());
}

bool EventListenerTouchOneByOne::init()
{
    // No on-event callback is given, which is why checkAvailable tests onTouchBegan and leaves out
    // the base check.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

void EventListenerTouchOneByOne::forgetTouch(Touch* touch)
{
    for (EventListenerTouchOneByOne* listener : liveOneByOneListeners()) {
        auto& claimed = listener->_claimedTouches;
        // Removes every occurrence and keeps the order of the rest: claimed touches A, B, A become
        // B when A is forgotten. An absent touch changes nothing.
        claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
    }
}

bool EventListenerTouchOneByOne::checkAvailable()
{
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone()
{
    EventListenerTouchOneByOne* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The copy shares the claims on touches in progress; forgetTouch reaches it as well because
    // its constructor put it in the live set.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

// --- all at once ------------------------------------------------------------

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create()
{
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    return autoreleasedOrNull(listener, listener && listener->init());
}

bool EventListenerTouchAllAtOnce::init()
{
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::checkAvailable()
{
    // One callback of any phase is enough, unlike the single-touch kind, which needs onTouchBegan
    // to claim a touch.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone()
{
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy)
        return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace gx
