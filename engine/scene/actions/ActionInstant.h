// Actions that act at once: show, hide and callbacks.
#pragma once

#include <functional>

#include "scene/actions/Action.h"

namespace gx {

// The base of the actions that act at once (duration 0). Run alone, an
// instant action acts at its first step; inside a sequence or spawn it acts
// when the timeline reaches it. It is done from its first update until it is
// started again.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // Applies the action with time 1.
    void step(float dt) override;
    ActionInstant* clone() const override;
    ActionInstant* reverse() const override;

protected:
    ActionInstant() = default;

    bool _done = false;
};

// Makes the target visible.
class Show : public ActionInstant {
public:
    static Show* create();

    void update(float time) override;
    // A Hide.
    ActionInstant* reverse() const override;
    Show* clone() const override;

protected:
    Show() = default;
};

// Makes the target invisible.
class Hide : public ActionInstant {
public:
    static Hide* create();

    void update(float time) override;
    // A Show.
    ActionInstant* reverse() const override;
    Hide* clone() const override;

protected:
    Hide() = default;
};

// Calls a function. The callback runs inside the action manager's pass and
// may run, stop or remove any action or node, its own included.
class CallFunc : public ActionInstant {
public:
    // A member function of the selector target, taking nothing.
    using Callback = void (Ref::*)();

    // Holds a copy of `function` (which may be empty: then nothing is
    // called).
    static CallFunc* create(const std::function<void()>& function);

    bool initWithFunction(const std::function<void()>& function);

    ~CallFunc() override;

    // Calls the member callback on the selector target when one is set,
    // else the function when it is not empty.
    virtual void execute();

    void update(float time) override;
    // A copy of this action: a reversed sequence still calls it.
    CallFunc* reverse() const override;
    CallFunc* clone() const override;

protected:
    CallFunc() = default;

    // Calls `callback` on `selectorTarget` (retained) instead of the
    // function.
    void setSelector(Ref* selectorTarget, Callback callback);

    Ref* _selectorTarget = nullptr;
    Callback _callFunc = nullptr;
    std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    // A member function of the selector target, taking the node.
    using NodeCallback = void (Ref::*)(Node*);

    static CallFuncN* create(const std::function<void(Node*)>& function);

    bool initWithFunction(const std::function<void(Node*)>& function);

    // Calls the member callback on the selector target with the target node
    // when one is set, else the function when it is not empty.
    void execute() override;

    CallFuncN* reverse() const override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    // Calls `callback` on `selectorTarget` (retained) instead of the
    // function.
    void setSelector(Ref* selectorTarget, NodeCallback callback);

    NodeCallback _callFuncN = nullptr;
    std::function<void(Node*)> _functionN;
};

}  // namespace gx
