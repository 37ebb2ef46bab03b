// Eased actions: an inner interval action driven with a reshaped progress.
#pragma once

#include "scene/actions/ActionInterval.h"

namespace gx {

// Wraps an interval action (retained) and, over the same duration, hands it
// the progress mapped through a curve. Only the inner action's update is
// driven; it is never stepped. Curves that overshoot (the back curves) pass
// values outside 0..1, which property actions apply as they are.
//
// The plain ease passes the progress unchanged; it has neither clone nor
// reverse (both null).
class ActionEase : public ActionInterval {
public:
    // False for a null action. The duration is the inner action's.
    bool initWithAction(ActionInterval* action);

    ~ActionEase() override;

    virtual ActionInterval* getInnerAction();

    // Starts the inner action too; logs and does nothing without a target
    // or inner action.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;
    ActionEase* clone() const override;
    ActionEase* reverse() const override;

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;
};

// An ease with a rate exponent.
class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* action, float rate);

    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

protected:
    EaseRateAction() = default;

    float _rate = 0.0f;
};

// Each create returns null for a null inner action. Reversing swaps in and
// out for the sine and back eases; the rate eases keep their kind and invert
// the rate. A clone or reverse is null when the inner action's is.

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    void update(float time) override;
    ActionEase* reverse() const override;
    EaseSineIn* clone() const override;

protected:
    EaseSineIn() = default;
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    void update(float time) override;
    ActionEase* reverse() const override;
    EaseSineOut* clone() const override;

protected:
    EaseSineOut() = default;
};

class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    void update(float time) override;
    ActionEase* reverse() const override;
    EaseBackIn* clone() const override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    void update(float time) override;
    ActionEase* reverse() const override;
    EaseBackOut* clone() const override;

protected:
    EaseBackOut() = default;
};

class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    void update(float time) override;
    EaseIn* reverse() const override;
    EaseIn* clone() const override;

protected:
    EaseIn() = default;
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    void update(float time) override;
    EaseOut* reverse() const override;
    EaseOut* clone() const override;

protected:
    EaseOut() = default;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    void update(float time) override;
    EaseInOut* reverse() const override;
    EaseInOut* clone() const override;

protected:
    EaseInOut() = default;
};

}  // namespace gx
