/*
 * Supplies the neutral behaviour that concrete actions override: copies and reverses are null,
 * stepping and updating do nothing, and the action counts as done at once. Starting and stopping
 * only track the target node, without retaining it.
 */
#include "scene/actions/Action.h"

#include "foundation/ScriptBridge.h"
#include "foundation/StringUtils.h"

namespace gx {

Action::Action() : _scriptType(ScriptBridgeRegistry::getInstance()->getScriptKind()) {}

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    _startNode = target;
    _target = target;
}

void Action::stop()
{
    _target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::update(float /*time*/) {}

bool Action::updateHandledByScript(Action* subject, float time) const
{
    // The kind was read at construction, so a script engine installed later does not change an
    // existing action.
    if (_scriptType != SCRIPT_KIND_2)
        return false;
    // The action event carries the progress time as its user data.
    return ScriptBridgeRegistry::sendActionEvent(subject, 0, &time);
}

FiniteTimeAction* FiniteTimeAction::clone() const
{
    return nullptr;
}

FiniteTimeAction* FiniteTimeAction::reverse() const
{
    return nullptr;
}

}  // namespace gx
