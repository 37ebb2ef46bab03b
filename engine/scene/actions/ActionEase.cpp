/*
 * Bends the pace of an interval action without changing its length. The ease is stepped like other
 * interval actions; its update maps the linear progress through a curve and passes the result to
 * the inner action's update. Start and stop are forwarded, so the inner action records its start
 * values and lets go of its node together with the ease. Clones and reverses wrap a clone or
 * reverse of the inner action instead of sharing it.
 */
#include "scene/actions/ActionEase.h"

#include <new>

#include "foundation/Log.h"
#include "scene/actions/EasingCurves.h"

namespace gx {

namespace {

// A new ease of kind T around `inner`, autoreleased; null when `inner` is
// null.
template <class T>
T* makeEase(T* ease, ActionInterval* inner)
{
    // The init result decides whether the new object is kept; testing `ease` first covers a failed
    // nothrow allocation.
    return autoreleasedOrNull(ease, ease && ease->initWithAction(inner));
}

template <class T>
T* makeRateEase(T* ease, ActionInterval* inner, float rate)
{
    return autoreleasedOrNull(ease, ease && ease->initWithAction(inner, rate));
}

}  // namespace

// ============================================================ ActionEase

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    // The length is copied once, so a later setDuration on the inner action does not reach the
    // ease.
    ActionInterval::initWithDuration(action->getDuration());
    assignRetained(_inner, action);
    return true;
}

ActionEase::~ActionEase()
{
    if (_inner)
        _inner->release();
}

ActionInterval* ActionEase::getInnerAction()
{
    return _inner;
}

void ActionEase::startWithTarget(Node* target)
{
    // Returning before the base call leaves the ease's own state untouched, its progress included.
    if (!target || !_inner) {
        gx::log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // The inner action needs its own stop, not just a cleared target: a Blink, for example,
    // restores the node's visibility there.
    if (_inner)
        _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time)
{
    if (_inner)
        _inner->update(time);
}

ActionEase* ActionEase::clone() const
{
    return nullptr;
}

ActionEase* ActionEase::reverse() const
{
    return nullptr;
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action))
        return false;
    _rate = rate;
    return true;
}

// ============================================================ Sine

EaseSineIn* EaseSineIn::create(ActionInterval* action)
{
    return makeEase(new (std::nothrow) EaseSineIn(), action);
}

void EaseSineIn::update(float time)
{
    if (_inner)
        _inner->update(EasingCurves::sineIn(time));
}

ActionEase* EaseSineIn::reverse() const
{
    // Seen backwards in time, a slow start becomes a slow end, hence the ease-out around the
    // reversed inner action.
    return _inner ? EaseSineOut::create(_inner->reverse()) : nullptr;
}

EaseSineIn* EaseSineIn::clone() const
{
    return _inner ? create(_inner->clone()) : nullptr;
}

EaseSineOut* EaseSineOut::create(ActionInterval* action)
{
    return makeEase(new (std::nothrow) EaseSineOut(), action);
}

void EaseSineOut::update(float time)
{
    if (_inner)
        _inner->update(EasingCurves::sineOut(time));
}

ActionEase* EaseSineOut::reverse() const
{
    return _inner ? EaseSineIn::create(_inner->reverse()) : nullptr;
}

EaseSineOut* EaseSineOut::clone() const
{
    return _inner ? create(_inner->clone()) : nullptr;
}

// ============================================================ Back

EaseBackIn* EaseBackIn::create(ActionInterval* action)
{
    return makeEase(new (std::nothrow) EaseBackIn(), action);
}

void EaseBackIn::update(float time)
{
    // The value may leave 0..1, so the inner action has to cope with that; FadeTo, for one, clamps
    // the opacity.
    if (_inner)
        _inner->update(EasingCurves::backIn(time));
}

ActionEase* EaseBackIn::reverse() const
{
    return _inner ? EaseBackOut::create(_inner->reverse()) : nullptr;
}

EaseBackIn* EaseBackIn::clone() const
{
    return _inner ? create(_inner->clone()) : nullptr;
}

EaseBackOut* EaseBackOut::create(ActionInterval* action)
{
    return makeEase(new (std::nothrow) EaseBackOut(), action);
}

void EaseBackOut::update(float time)
{
    if (_inner)
        _inner->update(EasingCurves::backOut(time));
}

ActionEase* EaseBackOut::reverse() const
{
    return _inner ? EaseBackIn::create(_inner->reverse()) : nullptr;
}

EaseBackOut* EaseBackOut::clone() const
{
    return _inner ? create(_inner->clone()) : nullptr;
}

// ============================================================ Rate

EaseIn* EaseIn::create(ActionInterval* action, float rate)
{
    return makeRateEase(new (std::nothrow) EaseIn(), action, rate);
}

void EaseIn::update(float time)
{
    // The rate is read at each update, so setRate takes effect even in the middle of a run.
    if (_inner)
        _inner->update(EasingCurves::rateIn(time, _rate));
}

EaseIn* EaseIn::reverse() const
{
    // The exponent is inverted and the kind stays: a rate of 2 becomes 0.5, and reversing once
    // more gives 2 again.
    return _inner ? create(_inner->reverse(), 1.0f / _rate) : nullptr;
}

EaseIn* EaseIn::clone() const
{
    // The copy takes the current rate, including one changed through setRate after creation.
    return _inner ? create(_inner->clone(), _rate) : nullptr;
}

EaseOut* EaseOut::create(ActionInterval* action, float rate)
{
    return makeRateEase(new (std::nothrow) EaseOut(), action, rate);
}

void EaseOut::update(float time)
{
    if (_inner)
        _inner->update(EasingCurves::rateOut(time, _rate));
}

EaseOut* EaseOut::reverse() const
{
    return _inner ? create(_inner->reverse(), 1.0f / _rate) : nullptr;
}

EaseOut* EaseOut::clone() const
{
    return _inner ? create(_inner->clone(), _rate) : nullptr;
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate)
{
    return makeRateEase(new (std::nothrow) EaseInOut(), action, rate);
}

void EaseInOut::update(float time)
{
    if (_inner)
        _inner->update(EasingCurves::rateInOut(time, _rate));
}

EaseInOut* EaseInOut::reverse() const
{
    return _inner ? create(_inner->reverse(), 1.0f / _rate) : nullptr;
}

EaseInOut* EaseInOut::clone() const
{
    return _inner ? create(_inner->clone(), _rate) : nullptr;
}

}  // namespace gx
