/*
 * Makes a node visible or invisible, or calls back into program code, in a single update. Run
 * alone, the action gets that update from its first step, with progress 1; inside a composite
 * action the parent calls update directly. The update raises the done flag, which keeps an
 * enclosing sequence from running the action twice, and starting the action clears it. The two
 * callback kinds share one update and differ in the execute it calls.
 */
#include "scene/actions/ActionInstant.h"

#include <functional>
#include <new>

#include "scene/Node.h"

namespace gx {

// ============================================================ ActionInstant

bool ActionInstant::isDone() const
{
    return _done;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    // Clears the mark of the previous run, so that isDone speaks only for the run starting now.
    _done = false;
}

void ActionInstant::step(float /*dt*/)
{
    const float time = 1.0f;
    if (updateHandledByScript(this, time))
        return;
    update(time);
}

ActionInstant* ActionInstant::clone() const
{
    return nullptr;
}

ActionInstant* ActionInstant::reverse() const
{
    return nullptr;
}

// ============================================================ Show / Hide

Show* Show::create()
{
    return autoreleasedOrNull(new (std::nothrow) Show(), true);
}

void Show::update(float /*time*/)
{
    // Raised even without a target, so that a sequence ending in this action is not kept waiting.
    _done = true;
    if (_target)
        _target->setVisible(true);
}

ActionInstant* Show::reverse() const
{
    return Hide::create();
}

Show* Show::clone() const
{
    return create();
}

Hide* Hide::create()
{
    return autoreleasedOrNull(new (std::nothrow) Hide(), true);
}

void Hide::update(float /*time*/)
{
    _done = true;
    if (_target)
        _target->setVisible(false);
}

ActionInstant* Hide::reverse() const
{
    return Show::create();
}

Hide* Hide::clone() const
{
    return create();
}

// ============================================================ CallFunc

CallFunc* CallFunc::create(const std::function<void()>& function)
{
    auto* action = new (std::nothrow) CallFunc();
    return autoreleasedOrNull(action, action && action->initWithFunction(function));
}

bool CallFunc::initWithFunction(const std::function<void()>& function)
{
    _function = function;
    return true;
}

CallFunc::~CallFunc()
{
    if (_selectorTarget)
        _selectorTarget->release();
}

void CallFunc::setSelector(Ref* selectorTarget, Callback callback)
{
    // The function is kept, but execute falls back to it only while the target or the callback is
    // missing.
    assignRetained(_selectorTarget, selectorTarget);
    _callFunc = callback;
}

void CallFunc::execute()
{
    if (_selectorTarget && _callFunc)
        std::invoke(_callFunc, _selectorTarget);
    else if (_function)
        _function();
}

void CallFunc::update(float /*time*/)
{
    // Done first: the callback may look at this action or start it again.
    _done = true;
    // This call is virtual: a CallFuncN passes the node along through its own execute.
    execute();
}

CallFunc* CallFunc::reverse() const
{
    return clone();
}

CallFunc* CallFunc::clone() const
{
    // Built by hand because create accepts a function only, not a selector.
    auto* action = new (std::nothrow) CallFunc();
    if (!action)
        return nullptr;
    if (_selectorTarget)
        action->setSelector(_selectorTarget, _callFunc);
    else if (_function)
        action->initWithFunction(_function);
    action->autorelease();
    return action;
}

// ============================================================ CallFuncN

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function)
{
    auto* action = new (std::nothrow) CallFuncN();
    return autoreleasedOrNull(action, action && action->initWithFunction(function));
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& function)
{
    _functionN = function;
    return true;
}

void CallFuncN::setSelector(Ref* selectorTarget, NodeCallback callback)
{
    // The base holds the target and its destructor releases it. The base callback is cleared
    // because the one taking a node lives in a separate field.
    CallFunc::setSelector(selectorTarget, nullptr);
    _callFuncN = callback;
}

void CallFuncN::execute()
{
    if (_selectorTarget && _callFuncN)
        std::invoke(_callFuncN, _selectorTarget, _target);
    else if (_functionN)
        _functionN(_target);
}

CallFuncN* CallFuncN::reverse() const
{
    return clone();
}

CallFuncN* CallFuncN::clone() const
{
    auto* action = new (std::nothrow) CallFuncN();
    if (!action)
        return nullptr;
    if (_selectorTarget)
        action->setSelector(_selectorTarget, _callFuncN);
    else if (_functionN)
        action->initWithFunction(_functionN);
    action->autorelease();
    return action;
}

}  // namespace gx
