// Actions spread over a duration: the interval base, the composites that
// build timelines (sequence, spawn, repeat, delay) and the property actions
// that move, jump, rotate, scale, blink and fade a node.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "foundation/Vec2.h"
#include "foundation/Vec3.h"
#include "foundation/Vector.h"
#include "scene/actions/Action.h"

namespace gx {

// The base of every action with a duration. Each step turns frame time into
// a progress t from 0 to 1 and calls update(t):
// - the first step after a start counts no time (progress 0);
// - later steps add their delta; t = elapsed / duration, clamped to 0..1;
// - the action is done once elapsed reaches the duration.
// A duration of 0 applies progress 1 on the first step and is done at once.
class ActionInterval : public FiniteTimeAction {
public:
    // Sets the duration and clears the progress. A negative or non-finite
    // duration is logged and taken as 0, so the action finishes at once.
    bool initWithDuration(float duration);

    // Seconds counted since the first step.
    float getElapsed() const { return _elapsed; }

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;

protected:
    ActionInterval() = default;

    // Calls `child`->update(time) unless a script engine takes the update.
    void updateChild(FiniteTimeAction* child, float time) const;

    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

// ----------------------------------------------------------------------------
// Composites. Each retains its children from creation to destruction.

// The empty action (duration 0, always done) that completes a list of one.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void update(float time) override;
    void step(float dt) override;

protected:
    ExtraAction() = default;
};

// Runs two actions one after the other; longer lists are nested pairs built
// from the left. The children start as time reaches them.
class Sequence : public ActionInterval {
public:
    // Null when either action is null (logged).
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A list ended by the first null: Sequence::create(a, b, c, nullptr).
    // Null when the first action is null; a single action is paired with an
    // empty action.
    template <class... Actions>
    static Sequence* create(FiniteTimeAction* first, Actions... rest)
    {
        return createFromList({first, rest...});
    }
    // Null for an empty vector.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Sequence() override;

    Sequence* clone() const override;
    // The reverse of the second, then the reverse of the first; null when
    // either has no reverse.
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    Sequence() = default;

private:
    static Sequence* createFromList(std::initializer_list<FiniteTimeAction*> actions);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    // The share of the duration taken by the first action.
    float _split = 0.0f;
    // The child updated last: -1 none yet, 0 or 1.
    int _last = -1;
    // How often the sequence was started: a child's update that restarts it
    // (a trailing callback starting it over) ends the update that ran it.
    unsigned int _starts = 0;
};

// Runs two actions side by side; the shorter is followed by a delay, so both
// last as long as the longer one. Both start with the spawn.
class Spawn : public ActionInterval {
public:
    // Null when either action is null (logged).
    static Spawn* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // A list ended by the first null, as for Sequence::create.
    template <class... Actions>
    static Spawn* create(FiniteTimeAction* first, Actions... rest)
    {
        return createFromList({first, rest...});
    }

    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    ~Spawn() override;

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Spawn() = default;

private:
    static Spawn* createFromList(std::initializer_list<FiniteTimeAction*> actions);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Runs an action a fixed number of times. A step that jumps over several
// runs completes each of them in order.
class Repeat : public ActionInterval {
public:
    // Null for a null action (logged).
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    Repeat* clone() const override;
    // A repeat of the inner reverse; null when the inner action has none.
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;

protected:
    Repeat() = default;

private:
    unsigned int _times = 0;
    unsigned int _total = 0;
    // The progress at which the current run ends.
    float _nextDt = 0.0f;
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Restarts an interval action whenever it ends, for ever; the time that ran
// past the end of one run is carried into the next.
class RepeatForever : public ActionInterval {
public:
    // Null for a null action (logged).
    static RepeatForever* create(ActionInterval* action);

    bool initWithAction(ActionInterval* action);

    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;

protected:
    RepeatForever() = default;

private:
    ActionInterval* _innerAction = nullptr;
};

// Lets time pass.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;

protected:
    DelayTime() = default;
};

// ----------------------------------------------------------------------------
// Property actions: start + change × t through the node's setters. Progress
// values outside 0..1 (eased actions) are applied as they are. Angles are in
// degrees, opacities 0 to 255.

// Moves by a delta. Moves stack: whatever else moved the node since the
// previous update is added to the start, so moves running together add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    // A move by the negated delta.
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves to a position (stacking like MoveBy).
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // Null: a move to a position has no reverse.
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _endPosition;
};

// The base of JumpTo: parabolic jumps over a straight move, stacking like
// MoveBy.
class JumpBy : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

// Jumps `jumps` times, each `height` high, ending at a position.
class JumpTo : public JumpBy {
public:
    // Null for a negative number of jumps (logged).
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    // Null.
    JumpTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _endPosition;
};

// Turns the node's two Z rotation parts to an angle, the short way round
// (the difference is brought into -180..180 by one correction of 360).
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float dstAngle);

    bool initWithDuration(float duration, float dstAngleX, float dstAngleY);

    RotateTo* clone() const override;
    // Null.
    RotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateTo() = default;

    float _dstAngleX = 0.0f;
    float _dstAngleY = 0.0f;
    float _startAngleX = 0.0f;
    float _startAngleY = 0.0f;
    float _diffAngleX = 0.0f;
    float _diffAngleY = 0.0f;
};

// Turns the node's two Z rotation parts by an angle.
class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaAngle);
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);

    bool initWithDuration(float duration, float deltaAngleX, float deltaAngleY);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    RotateBy() = default;

    float _deltaAngleX = 0.0f;
    float _deltaAngleY = 0.0f;
    float _startAngleX = 0.0f;
    float _startAngleY = 0.0f;
};

// Scales to given X, Y and Z factors.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    // Z ends at 1.
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    static ScaleTo* create(float duration, float scaleX, float scaleY, float scaleZ);

    bool initWithDuration(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    // Null.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _endScaleX = 1.0f;
    float _endScaleY = 1.0f;
    float _endScaleZ = 1.0f;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

// Blinks `times` times: the node is hidden in the first half and shown in
// the second half of each equal slice. Stopping restores the visibility the
// node had when the blink started.
class Blink : public ActionInterval {
public:
    // Null for a negative count (logged).
    static Blink* create(float duration, int blinks);

    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Blink() = default;

    int _times = 0;
    bool _originalState = false;
};

// Fades the node's opacity from its value at the start to a given one.
// Values beyond 0..255 (overshooting eases) are held at the nearer end.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // Null.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

    uint8_t getFromOpacity() const { return _fromOpacity; }

protected:
    FadeTo() = default;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
};

// Fades to 255, or, when made by a fade-out's reverse, back to the opacity
// that fade-out started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    ~FadeIn() override;

    FadeIn* clone() const override;
    // A fade-out back to the opacity this fade-in starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // The fade this one returns from (retained), or null.
    void setReverseAction(FadeTo* fade);

protected:
    FadeIn() = default;

    FadeTo* _reverseAction = nullptr;
};

// Fades to 0, or, when made by a fade-in's reverse, back to the opacity that
// fade-in started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    ~FadeOut() override;

    FadeOut* clone() const override;
    // A fade-in back to the opacity this fade-out starts from.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

    // The fade this one returns from (retained), or null.
    void setReverseAction(FadeTo* fade);

protected:
    FadeOut() = default;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace gx
