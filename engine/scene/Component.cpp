/*
 * Gives components their default behaviour: the setters only store a value, while the update,
 * enter, exit, add and remove hooks hand an action code to sendScriptEvent. An override that does
 * not call its base hook therefore sends nothing to script.
 */
#include "scene/Component.h"

#include "foundation/ScriptBridge.h"

namespace gx {

namespace {

// The script event kind of component events and its action codes.
constexpr int kScriptComponentEvent = 10;
enum ComponentScriptAction : int {
    COMPONENT_ON_ENTER = 0,
    COMPONENT_ON_EXIT = 1,
    COMPONENT_ON_ADD = 2,
    COMPONENT_ON_REMOVE = 3,
    COMPONENT_UPDATE = 4,
};

// What a component event carries.
struct ComponentScriptEventData {
    Component* component;
    int* action;
};

}  // namespace

// The script kind is read once, here; sendScriptEvent compares this stored value and does not ask
// the registry again.
Component::Component() : _scriptKind(ScriptBridgeRegistry::getInstance()->getScriptKind()) {}

Component::~Component() = default;

bool Component::init()
{
    return true;
}

void Component::setEnabled(bool enabled)
{
    _enabled = enabled;
}

void Component::setName(const std::string& name)
{
    _name = name;
}

void Component::setOwner(Node* owner)
{
    _owner = owner;
}

void Component::sendScriptEvent(int action)
{
    if (_scriptKind != SCRIPT_KIND_2)
        return;
    // Event, data and action all live in this stack frame, so a receiver must read them before
    // sendEvent returns and must not keep their addresses.
    ComponentScriptEventData data{this, &action};
    ScriptEvent event{static_cast<ScriptEventType>(kScriptComponentEvent), &data};
    ScriptBridgeRegistry::sendEvent(&event);
}

void Component::update(float /*delta*/)
{
    sendScriptEvent(COMPONENT_UPDATE);
}

bool Component::serialize(void* /*data*/)
{
    return true;
}

void Component::onEnter()
{
    sendScriptEvent(COMPONENT_ON_ENTER);
}

void Component::onExit()
{
    sendScriptEvent(COMPONENT_ON_EXIT);
}

void Component::onAdd()
{
    sendScriptEvent(COMPONENT_ON_ADD);
}

void Component::onRemove()
{
    sendScriptEvent(COMPONENT_ON_REMOVE);
}

}  // namespace gx
