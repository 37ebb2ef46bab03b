/*
 * Changes a node's position, rotation, scale, visibility or opacity over time, and combines
 * actions in order, side by side or repeatedly. A step turns elapsed seconds into progress from 0
 * to 1 and calls update. Property actions record start values when started and compute the node's
 * state from the progress, so start must come before update. Composites translate the progress for
 * their children and call the children's update, not their step; RepeatForever is the exception
 * and steps its inner action. Composites retain their children and release them when destroyed.
 */
#include "scene/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/Log.h"
#include "scene/actions/ActionInstant.h"
#include "scene/Node.h"

namespace gx {

// ============================================================ ActionInterval

bool ActionInterval::initWithDuration(float duration)
{
    // Durations may come from data: one that is negative, infinite or not a
    // number would leave the action (and every sequence around it) running
    // for ever or out of step, so it finishes at once instead.
    if (!(duration >= 0.0f) || std::isinf(duration)) {
        // A NaN arrives here because it fails the >= test; positive infinity passes that test and
        // needs the separate isinf check.
        gx::log("ActionInterval::initWithDuration error: duration must be a finite number >= 0, got %f; using 0",
                static_cast<double>(duration));
        duration = 0.0f;
    }
    _duration = duration;
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

bool ActionInterval::isDone() const
{
    return _done;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt)
{
    // With a duration of 1 and frames of 0.25 seconds, the steps after a start give progress 0,
    // 0.25, 0.5, 0.75 and 1: five updates, the first of them at 0.
    if (_firstTick) {
        // The frame that started the action counts no time.
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    // elapsed / duration clamped to 0..1; a duration of 0 gives 1.
    float t = _duration > 0.0f ? _elapsed / _duration : 1.0f;
    // A NaN fails both comparisons and ends up as 1, so update still gets a usable number.
    if (t <= 0.0f)
        t = 0.0f;
    else if (!(t < 1.0f))
        t = 1.0f;

    if (updateHandledByScript(this, t))
        return;
    // Runs before `_done` is set, so the final progress of 1 is applied before the action can be
    // dropped. Blink::update depends on this order, because it ignores updates once the action is
    // done.
    update(t);

    // Written as "not below" so that a duration that is not a number ends
    // the action too.
    _done = !(_elapsed < _duration);
}

ActionInterval* ActionInterval::clone() const
{
    return nullptr;
}

ActionInterval* ActionInterval::reverse() const
{
    return nullptr;
}

void ActionInterval::updateChild(FiniteTimeAction* child, float time) const
{
    // Composites drive their children through here so that a script engine is offered the child
    // itself as the subject. Whether it is asked at all depends on this action's script kind, not
    // the child's.
    if (!updateHandledByScript(child, time))
        child->update(time);
}

// ============================================================ ExtraAction

ExtraAction* ExtraAction::create()
{
    // Serves as the empty second half when a sequence or spawn is built from a single action.
    return autoreleasedOrNull(new (std::nothrow) ExtraAction(), true);
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

void ExtraAction::update(float /*time*/) {}

void ExtraAction::step(float /*dt*/) {}

// ============================================================ Sequence

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    auto* sequence = new (std::nothrow) Sequence();
    return autoreleasedOrNull(sequence, sequence && sequence->initWithTwoActions(first, second));
}

Sequence* Sequence::createFromList(std::initializer_list<FiniteTimeAction*> actions)
{
    // The list ends at its first null.
    auto it = actions.begin();
    if (it == actions.end() || !*it)
        return nullptr;
    FiniteTimeAction* previous = *it++;
    if (it == actions.end() || !*it)
        return createWithTwoActions(previous, ExtraAction::create());

    // Folds from the left: a, b and c become Sequence(Sequence(a, b), c). Each intermediate
    // sequence is retained by the next one around it.
    Sequence* result = nullptr;
    for (; it != actions.end() && *it; ++it) {
        result = createWithTwoActions(previous, *it);
        if (!result)
            return nullptr;
        previous = result;
    }
    return result;
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    // A null entry is not an end marker here, unlike in createFromList: it makes
    // initWithTwoActions fail and the whole result null.
    const auto& list = actions.getData();
    if (list.empty())
        return nullptr;
    if (list.size() == 1)
        return createWithTwoActions(list[0], ExtraAction::create());

    FiniteTimeAction* previous = list[0];
    Sequence* result = nullptr;
    for (size_t i = 1; i < list.size(); ++i) {
        result = createWithTwoActions(previous, list[i]);
        if (!result)
            return nullptr;
        previous = result;
    }
    return result;
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (!first || !second) {
        gx::log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    // The sum goes through the duration check too, so a total that overflows to infinity becomes
    // 0.
    ActionInterval::initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence::~Sequence()
{
    if (_actions[0])
        _actions[0]->release();
    if (_actions[1])
        _actions[1]->release();
}

Sequence* Sequence::clone() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    // If a child cannot be cloned, initWithTwoActions logs and fails, so the result is null and
    // not a shortened sequence.
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    if (!_actions[0] || !_actions[1])
        return nullptr;
    // The last change is undone first: a followed by b becomes the reverse of b followed by the
    // reverse of a.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target)
{
    if (!target) {
        gx::log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_actions[0] || !_actions[1]) {
        gx::log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    // The split is the share of the whole taken by the first action: lengths 1 and 3 give 0.25. A
    // first action without length gives 0, and update then runs it whole just before the second
    // one starts.
    if (_duration > FLT_EPSILON) {
        const float first = _actions[0]->getDuration();
        _split = first > FLT_EPSILON ? first / _duration : 0.0f;
    }
    // Neither child is started here. Update starts each one when its turn comes, so the second
    // reads its start values from the node as the first left it.
    ActionInterval::startWithTarget(target);
    _last = -1;
    // Lets an update in progress notice that a callback has started the sequence anew.
    ++_starts;
}

void Sequence::stop()
{
    // Only the child updated last can still need a stop; -1 means that no update has been
    // completed in this run.
    if (_last != -1 && _actions[_last])
        _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // A child that restarts this sequence (a callback starting it over) ends
    // the update: what follows belongs to the run that ended.
    const unsigned int starts = _starts;
    int found = 0;
    float newT = 0.0f;
    // With a split of 0.25, t = 0.1 gives the first child 0.1 / 0.25 = 0.4, and t = 0.5 gives the
    // second (0.5 - 0.25) / 0.75, about 0.33.
    if (t < _split) {
        found = 0;
        newT = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        // A split of 1 means that the second action has no length. It gets progress 1 directly,
        // since 1 - _split would be a division by zero.
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // The first action never ran (a step jumped over it): run it
            // whole now.
            _actions[0]->startWithTarget(_target);
            updateChild(_actions[0], 1.0f);
            if (_starts != starts)
                return;
            _actions[0]->stop();
        } else if (_last == 0) {
            // Brings the first child to its exact end, because the last frame before the split
            // normally left it a little short of 1.
            updateChild(_actions[0], 1.0f);
            if (_starts != starts)
                return;
            // The first child is stopped before the second starts, so that what its stop does,
            // such as Blink restoring the visibility, cannot undo the second child's work.
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Time went backwards.
        updateChild(_actions[1], 0.0f);
        if (_starts != starts)
            return;
        _actions[1]->stop();
    }

    // An action that already finished in an earlier update (an instant one)
    // does not act again.
    if (found == _last && _actions[found]->isDone())
        return;

    // Starting only on a change of child matters: a start on every update would make property
    // actions read new start values in the middle of their run.
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    // If the child restarts the sequence, `_last` has to keep the -1 set by that start. Otherwise
    // the new run would take this child for one already begun.
    updateChild(_actions[found], newT);
    if (_starts == starts)
        _last = found;
}

bool Sequence::isDone() const
{
    // A trailing instant action must have acted before the sequence ends.
    if (dynamic_cast<ActionInstant*>(_actions[1]))
        return _done && _actions[1]->isDone();
    return _done;
}

// ============================================================ Spawn

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    auto* spawn = new (std::nothrow) Spawn();
    return autoreleasedOrNull(spawn, spawn && spawn->initWithTwoActions(first, second));
}

Spawn* Spawn::createFromList(std::initializer_list<FiniteTimeAction*> actions)
{
    auto it = actions.begin();
    if (it == actions.end() || !*it)
        return nullptr;
    FiniteTimeAction* previous = *it++;
    if (it == actions.end() || !*it)
        return createWithTwoActions(previous, ExtraAction::create());

    // Nested from the left as in Sequence. Each level pads its shorter side, so a short action may
    // be wrapped at one level and the result again at the next.
    Spawn* result = nullptr;
    for (; it != actions.end() && *it; ++it) {
        result = createWithTwoActions(previous, *it);
        if (!result)
            return nullptr;
        previous = result;
    }
    return result;
}

bool Spawn::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (!first || !second) {
        gx::log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = first->getDuration();
    const float d2 = second->getDuration();
    ActionInterval::initWithDuration(std::max(d1, d2));

    // Update gives both children the same progress, so they must be equally long. With lengths 1
    // and 3 the first becomes Sequence(first, DelayTime(2)), and both then last 3.
    FiniteTimeAction* one = first;
    FiniteTimeAction* two = second;
    if (d1 > d2)
        two = Sequence::createWithTwoActions(second, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(first, DelayTime::create(d2 - d1));
    // Tested before anything is retained, so that a failure leaves no reference behind.
    if (!one || !two)
        return false;

    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn::~Spawn()
{
    if (_one)
        _one->release();
    if (_two)
        _two->release();
}

Spawn* Spawn::clone() const
{
    if (!_one || !_two)
        return nullptr;
    // The halves already carry their padding, so their copies normally need no further delay.
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    if (!_one || !_two)
        return nullptr;
    // Reversing a padded half moves its delay to the front: an action that ended early in the
    // original starts late in the reverse, which mirrors the timing.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    if (!target) {
        gx::log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_one || !_two) {
        gx::log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    if (_one)
        _one->stop();
    if (_two)
        _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    // The second child acts after the first in each update and has the last word where both set
    // the same property. Two MoveBy actions add up instead, because each takes the other's
    // movement into its start position.
    if (_one)
        updateChild(_one, t);
    if (_two)
        updateChild(_two, t);
}

// ============================================================ Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    auto* repeat = new (std::nothrow) Repeat();
    return autoreleasedOrNull(repeat, repeat && repeat->initWithAction(action, times));
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action) {
        gx::log("Repeat::initWithAction error:action is nullptr!");
        return false;
    }
    // The duration covers all runs: 2 seconds repeated 3 times gives 6. Zero times gives 0, and
    // update then completes without running the inner action.
    ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    action->retain();
    _innerAction = action;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    return true;
}

Repeat::~Repeat()
{
    if (_innerAction)
        _innerAction->release();
}

Repeat* Repeat::clone() const
{
    return _innerAction ? create(_innerAction->clone(), _times) : nullptr;
}

Repeat* Repeat::reverse() const
{
    return _innerAction ? create(_innerAction->reverse(), _times) : nullptr;
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    // The progress at which the current run ends. For 2 seconds repeated 3 times this begins at 2
    // / 6, one third.
    _nextDt = _duration > 0.0f ? _innerAction->getDuration() / _duration : 1.0f;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    if (!(_duration > 0.0f)) {
        // No time to spread the runs over (an inner action of duration 0,
        // such as a callback): all of them complete when the repeat does.
        if (!(t >= 1.0f))
            return;
        // The inner action is started again only if another run follows, so it is left stopped
        // after the last one.
        while (_total < _times) {
            updateChild(_innerAction, 1.0f);
            ++_total;
            _innerAction->stop();
            if (_total < _times)
                _innerAction->startWithTarget(_target);
        }
        return;
    }

    const float share = _innerAction->getDuration() / _duration;
    if (t < _nextDt) {
        // The progress within the current run: with 3 runs, t = 0.5 gives fmod(1.5, 1) = 0.5,
        // halfway through the second.
        updateChild(_innerAction, std::fmod(t * static_cast<float>(_times), 1.0f));
        return;
    }

    // Complete every run that ended by t, in order.
    while (_nextDt <= t && _total < _times) {
        // A long frame may end several runs at once. Each is brought to 1, stopped and started
        // again, so a repeated MoveBy covers its full distance every time.
        updateChild(_innerAction, 1.0f);
        ++_total;
        _innerAction->stop();
        _innerAction->startWithTarget(_target);
        // Worked out from the run count and not by adding up, so that rounding errors do not grow
        // with the number of runs. With 3 runs the bound after the first is 1/3 * 2.
        _nextDt = share * static_cast<float>(_total + 1);
    }

    // The end of the last run may be missed by rounding.
    if (std::fabs(t - 1.0f) < FLT_EPSILON && _total < _times) {
        // A last bound that comes out slightly above 1 ends the loop one run short. Without this
        // update the count would not reach `_times` and isDone would stay false.
        updateChild(_innerAction, 1.0f);
        ++_total;
    }

    if (_actionInstant)
        return;
    // The loop starts the inner action again after each run, the last included, so it has to be
    // stopped once more here.
    if (_total == _times)
        _innerAction->stop();
    else
        updateChild(_innerAction, t - (_nextDt - share));
}

bool Repeat::isDone() const
{
    // Counts runs and ignores the elapsed time, so the answer also holds when a parent drives the
    // repeat through update. A sequence around it therefore leaves a finished repeat alone. With
    // zero times it is done from the start.
    return _total == _times;
}

// ============================================================ RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    auto* repeat = new (std::nothrow) RepeatForever();
    return autoreleasedOrNull(repeat, repeat && repeat->initWithAction(action));
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action) {
        gx::log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    action->retain();
    // No duration is set for the repeat itself; each step asks the inner action for the length of
    // a run.
    _innerAction = action;
    return true;
}

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

RepeatForever* RepeatForever::clone() const
{
    return _innerAction ? create(_innerAction->clone()) : nullptr;
}

RepeatForever* RepeatForever::reverse() const
{
    return _innerAction ? create(_innerAction->reverse()) : nullptr;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    // The inner action keeps its own clock, since an endless repeat has no overall progress to
    // hand down.
    _innerAction->step(dt);
    // An inner action without length is not started again; it is simply stepped on every frame.
    const float duration = _innerAction->getDuration();
    if (_innerAction->isDone() && duration > 0.0f) {
        // Carry the time that ran past the end into the next run.
        float diff = _innerAction->getElapsed() - duration;
        // Whole runs inside the excess are dropped: with a duration of 1 and an excess of 2.25,
        // the next run begins at 0.25.
        if (diff > duration)
            diff = std::fmod(diff, duration);
        _innerAction->startWithTarget(_target);
        // The first step after a start counts no time. This empty step uses it up, so that the
        // next one adds `diff` in full.
        _innerAction->step(0.0f);
        _innerAction->step(diff);
    }
}

bool RepeatForever::isDone() const
{
    // Only a stop or removal from outside ends the repetition.
    return false;
}

// ============================================================ DelayTime

DelayTime* DelayTime::create(float seconds)
{
    auto* delay = new (std::nothrow) DelayTime();
    return autoreleasedOrNull(delay, delay && delay->initWithDuration(seconds));
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

// The waiting lies entirely in the duration, which step measures, so there is nothing to apply to
// the node.
void DelayTime::update(float /*t*/) {}

// ============================================================ MoveBy

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition)
{
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition)
{
    auto* move = new (std::nothrow) MoveBy();
    return autoreleasedOrNull(move, move && move->initWithDuration(duration, deltaPosition));
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition)
{
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Both positions begin equal, so that the first update finds no outside movement unless the
    // node was moved after the start.
    if (target)
        _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float t)
{
    if (!_target)
        return;
    // Movement from elsewhere since the previous update shifts the start.
    const Vec3 current = _target->getPosition3D();
    // Example in one dimension with a delta of 10 from 0: at t = 0.5 the node is set to 5. If
    // something else moves it to 8, the start becomes 0 + (8 - 5) = 3, and the action ends at 13.
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    // Without this the action's own movement would count as outside movement in the next update.
    _previousPosition = position;
}

// ============================================================ MoveTo

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    // The two-dimensional form makes 0 the destination depth, so a node at depth 5 also moves to
    // depth 0.
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    auto* move = new (std::nothrow) MoveTo();
    return autoreleasedOrNull(move, move && move->initWithDuration(duration, position));
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _endPosition);
}

MoveTo* MoveTo::reverse() const
{
    // The opposite of an absolute destination depends on where the node starts, which is not known
    // here. A sequence, spawn or ease holding this action therefore has no reverse either.
    return nullptr;
}

void MoveTo::startWithTarget(Node* target)
{
    // The distance is worked out at each start and MoveBy::update does the rest. From x = 2 to x =
    // 10 it is 8; a second run from the destination has a distance of 0.
    MoveBy::startWithTarget(target);
    if (target)
        _positionDelta = _endPosition - target->getPosition3D();
}

// ============================================================ JumpBy / JumpTo

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t)
{
    if (!_target)
        return;
    // One parabola of the given height per jump, over the straight rise.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // The arc is 0 at both ends of a jump and reaches `_height` in the middle. With 2 jumps and
    // height 100, t = 0.25 gives frac 0.5 and 100 * 4 * 0.5 * 0.5 = 100; t = 0.5 gives frac 0 and
    // a landing.
    float y = _height * 4.0f * frac * (1.0f - frac);
    y += _delta.y * t;
    const float x = _delta.x * t;

    const Vec2 current = _target->getPosition();
    // Takes in movement from elsewhere as MoveBy::update does, here in two dimensions.
    _startPosition = _startPosition + (current - _previousPosition);
    const Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    auto* jump = new (std::nothrow) JumpTo();
    return autoreleasedOrNull(jump, jump && jump->initWithDuration(duration, position, height, jumps));
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    // Zero jumps are allowed and give a straight line, because the arc term is then 0 throughout.
    if (jumps < 0) {
        gx::log("JumpTo::initWithDuration error:Number of jumps must be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _endPosition, _height, _jumps);
}

JumpTo* JumpTo::reverse() const
{
    return nullptr;
}

void JumpTo::startWithTarget(Node* target)
{
    // The base call has to come first: it records `_startPosition`, from which the distance is
    // taken.
    JumpBy::startWithTarget(target);
    if (target)
        _delta = _endPosition - _startPosition;
}

// ============================================================ RotateTo

namespace {

// The start angle within one turn and the difference to the destination,
// brought once into -180..180.
void shortestRotation(float& start, float& difference, float destination)
{
    // The result of fmod keeps the sign of its first argument: 725 becomes 5 and -370 becomes -10.
    start = start > 0.0f ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    difference = destination - start;
    // From 350 to 10 the difference is -340, which becomes 20, a short turn across the full
    // circle. Only one turn is taken off, so going from 0 to 720 still rotates by 360.
    if (difference > 180.0f)
        difference -= 360.0f;
    if (difference < -180.0f)
        difference += 360.0f;
}

// Both Z rotation parts: the single rotation when they agree, else each.
void applyRotation(Node* target, float startX, float deltaX, float startY, float deltaY, float t)
{
    // None of these four values changes during a run, so the whole run goes through the same
    // branch. The comparison is exact: the slightest difference between the axes makes them be set
    // separately.
    if (startX == startY && deltaX == deltaY) {
        target->setRotation(startX + deltaX * t);
    } else {
        target->setRotationSkewX(startX + deltaX * t);
        target->setRotationSkewY(startY + deltaY * t);
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float dstAngle)
{
    auto* rotate = new (std::nothrow) RotateTo();
    return autoreleasedOrNull(rotate, rotate && rotate->initWithDuration(duration, dstAngle, dstAngle));
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY)
{
    ActionInterval::initWithDuration(duration);
    _dstAngleX = dstAngleX;
    _dstAngleY = dstAngleY;
    return true;
}

RotateTo* RotateTo::clone() const
{
    // Uses the init directly because create takes one angle for both axes, and the two
    // destinations may differ.
    auto* rotate = new (std::nothrow) RotateTo();
    return autoreleasedOrNull(rotate, rotate && rotate->initWithDuration(_duration, _dstAngleX, _dstAngleY));
}

RotateTo* RotateTo::reverse() const
{
    return nullptr;
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startAngleX = target->getRotationSkewX();
    _startAngleY = target->getRotationSkewY();
    // The start angle is reduced in place, so an update at 0 sets a node that stood at 725 to 5:
    // the same direction under a different number.
    shortestRotation(_startAngleX, _diffAngleX, _dstAngleX);
    shortestRotation(_startAngleY, _diffAngleY, _dstAngleY);
}

void RotateTo::update(float t)
{
    if (_target)
        applyRotation(_target, _startAngleX, _diffAngleX, _startAngleY, _diffAngleY, t);
}

// ============================================================ RotateBy

RotateBy* RotateBy::create(float duration, float deltaAngle)
{
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY)
{
    auto* rotate = new (std::nothrow) RotateBy();
    return autoreleasedOrNull(rotate, rotate && rotate->initWithDuration(duration, deltaAngleX, deltaAngleY));
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY)
{
    ActionInterval::initWithDuration(duration);
    _deltaAngleX = deltaAngleX;
    _deltaAngleY = deltaAngleY;
    return true;
}

RotateBy* RotateBy::clone() const
{
    return create(_duration, _deltaAngleX, _deltaAngleY);
}

RotateBy* RotateBy::reverse() const
{
    return create(_duration, -_deltaAngleX, -_deltaAngleY);
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The angle is not reduced to the short way as in RotateTo, so a change of 720 turns the node
    // twice.
    _startAngleX = target->getRotationSkewX();
    _startAngleY = target->getRotationSkewY();
}

void RotateBy::update(float t)
{
    if (_target)
        applyRotation(_target, _startAngleX, _deltaAngleX, _startAngleY, _deltaAngleY, t);
}

// ============================================================ ScaleTo

ScaleTo* ScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    // The Z scale is taken to 1, whatever it was before; it is not left alone.
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    auto* scale = new (std::nothrow) ScaleTo();
    return autoreleasedOrNull(scale, scale && scale->initWithDuration(duration, scaleX, scaleY, scaleZ));
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleTo* ScaleTo::reverse() const
{
    return nullptr;
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target)
        return;
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // The distances hold for this run only: from a scale of 1 to 3 the delta is 2, and progress
    // 0.5 sets 2. Started again at the destination, the action has deltas of 0.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (!_target)
        return;
    _target->setScaleX(_startScaleX + _deltaX * t);
    _target->setScaleY(_startScaleY + _deltaY * t);
    _target->setScaleZ(_startScaleZ + _deltaZ * t);
}

// ============================================================ Blink

Blink* Blink::create(float duration, int blinks)
{
    auto* blink = new (std::nothrow) Blink();
    return autoreleasedOrNull(blink, blink && blink->initWithDuration(duration, blinks));
}

bool Blink::initWithDuration(float duration, int blinks)
{
    if (blinks < 0) {
        gx::log("Blink::initWithDuration error:blinks should be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

Blink* Blink::clone() const
{
    return create(_duration, _times);
}

Blink* Blink::reverse() const
{
    return create(_duration, _times);
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _originalState = target->isVisible();
}

void Blink::stop()
{
    // Must come before the base stop, which clears the target. The node gets back the visibility
    // it had at the start, whatever phase the blinking stopped in.
    if (_target)
        _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float t)
{
    if (!_target || isDone())
        return;
    // No blinks: one endless slice, hidden throughout.
    const float slice = _times > 0 ? 1.0f / static_cast<float>(_times) : std::numeric_limits<float>::infinity();
    // Each slice is hidden in its first half and visible in its second. Two blinks give slices of
    // 0.5: t = 0.1 hides, t = 0.3 shows and t = 0.6 hides again.
    const float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2.0f);
}

// ============================================================ FadeTo

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    auto* fade = new (std::nothrow) FadeTo();
    return autoreleasedOrNull(fade, fade && fade->initWithDuration(duration, opacity));
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

FadeTo* FadeTo::reverse() const
{
    return nullptr;
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target)
        _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t)
{
    if (!_target)
        return;
    // Interpolated as a float so that a downward fade works like an upward one: from 200 to 100,
    // progress 0.25 gives 200 - 25 = 175.
    float opacity = static_cast<float>(_fromOpacity) +
                    static_cast<float>(static_cast<int>(_toOpacity) - static_cast<int>(_fromOpacity)) * t;
    // An overshooting ease must not wrap the byte round (a fade-in peaking
    // at 280 would flash to 24): hold it at the nearer end.
    if (!(opacity > 0.0f))
        opacity = 0.0f;
    else if (opacity > 255.0f)
        opacity = 255.0f;
    // The fraction is cut off, not rounded: halfway from 0 to 255 is 127.5 and sets 127.
    _target->setOpacity(static_cast<uint8_t>(static_cast<int>(opacity)));
}

// ============================================================ FadeIn

namespace {

// The opposite fade (a fade-out for a fade-in and the other way round) of
// the same duration, linked back to `fade`.
template <class Opposite, class Fade>
FadeTo* linkedReverse(const Fade* fade)
{
    Opposite* opposite = Opposite::create(fade->getDuration());
    // The opposite holds on to the original, but the original is not linked to the opposite, so
    // the two do not keep each other alive. The const_cast is needed because the link stores a
    // non-const pointer.
    if (opposite)
        opposite->setReverseAction(const_cast<Fade*>(fade));
    return opposite;
}

}  // namespace

FadeIn* FadeIn::create(float duration)
{
    auto* fade = new (std::nothrow) FadeIn();
    return autoreleasedOrNull(fade, fade && fade->initWithDuration(duration, 255));
}

FadeIn::~FadeIn()
{
    if (_reverseAction)
        _reverseAction->release();
}

void FadeIn::setReverseAction(FadeTo* fade)
{
    assignRetained(_reverseAction, fade);
}

FadeIn* FadeIn::clone() const
{
    // The link to a reversed action is not copied, so the clone of a reversed fade-out goes to 255
    // and not to a recorded opacity.
    return create(_duration);
}

FadeTo* FadeIn::reverse() const
{
    return linkedReverse<FadeOut>(this);
}

void FadeIn::startWithTarget(Node* target)
{
    // Replaces the destination given at init on each start. After a fade-out that began at 100,
    // its reverse fades back in to 100 instead of 255. The linked action must have been started
    // before this one, since it records that opacity in its own start.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 255;
    FadeTo::startWithTarget(target);
}

// ============================================================ FadeOut

FadeOut* FadeOut::create(float duration)
{
    auto* fade = new (std::nothrow) FadeOut();
    return autoreleasedOrNull(fade, fade && fade->initWithDuration(duration, 0));
}

FadeOut::~FadeOut()
{
    if (_reverseAction)
        _reverseAction->release();
}

void FadeOut::setReverseAction(FadeTo* fade)
{
    assignRetained(_reverseAction, fade);
}

FadeOut* FadeOut::clone() const
{
    // Copies the length alone, so the clone of a reversed fade-in ends at 0.
    return create(_duration);
}

FadeTo* FadeOut::reverse() const
{
    return linkedReverse<FadeIn>(this);
}

void FadeOut::startWithTarget(Node* target)
{
    // The counterpart of FadeIn::startWithTarget: after a fade-in that began at 40, its reverse
    // goes down to 40, while a fade-out without a link goes to 0.
    _toOpacity = _reverseAction ? _reverseAction->getFromOpacity() : 0;
    FadeTo::startWithTarget(target);
}

}  // namespace gx
