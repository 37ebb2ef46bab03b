/*
 * Maps names to the components of a node and holds one reference to each from add until removal or
 * destruction. The owner is set before onAdd and cleared after onRemove, so both hooks can still
 * reach the node.
 */
#include "scene/ComponentContainer.h"

#include "scene/Component.h"
#include "scene/Node.h"

namespace gx {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner)
{
    _componentMap.max_load_factor(1.0f);
}

ComponentContainer::~ComponentContainer()
{
    // The node empties the container before it deletes it; anything left
    // is still released.
    for (auto& entry : _componentMap)
        entry.second->release();
}

Component* ComponentContainer::get(const std::string& name) const
{
    auto it = _componentMap.find(name);
    return it == _componentMap.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component)
{
    if (!component)
        return false;
    if (_componentMap.count(component->getName()) != 0)
        return false;
    // The key is a copy of the name at this moment. The name must not change while the component
    // is stored, since removal by component looks up its current name.
    _componentMap.emplace(component->getName(), component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    auto it = _componentMap.find(name);
    if (it == _componentMap.end())
        return false;
    Component* component = it->second;
    // The container's reference outlasts the map entry, so the component stays alive through
    // onRemove and is released last.
    _componentMap.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    // Copied: the name lives in the component.
    return component ? remove(std::string(component->getName())) : false;
}

void ComponentContainer::removeAll()
{
    if (_componentMap.empty())
        return;
    // Taken out first, so the hooks see an empty container.
    std::unordered_map<std::string, Component*> components;
    components.swap(_componentMap);
    for (auto& entry : components) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta)
{
    if (_componentMap.empty())
        return;
    // An update may drop the last other reference to the owner, whose destructor deletes this
    // container. The extra reference puts that off until the loop is over; nothing here may be
    // touched after the release.
    _owner->retain();
    for (auto& entry : _componentMap)
        entry.second->update(delta);
    _owner->release();
}

void ComponentContainer::onEnter()
{
    for (auto& entry : _componentMap)
        entry.second->onEnter();
}

void ComponentContainer::onExit()
{
    for (auto& entry : _componentMap)
        entry.second->onExit();
}

}  // namespace gx
