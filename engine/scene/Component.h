// Named pieces of behaviour attached to a node.
#pragma once

#include <string>

#include "foundation/Ref.h"

namespace gx {

class Node;

// A component is attached to one node, its owner, under a name. The node
// forwards its enter and exit to its components and steps them once per
// frame with the frame's delta time. Subclasses override the hooks; the base
// ones do nothing.
//
// Main thread only.
class Component : public Ref {
public:
    Component();
    ~Component() override;

    virtual bool init();

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // The key under which the owner's container holds the component.
    virtual void setName(const std::string& name);
    const std::string& getName() const { return _name; }
    // The node the component is attached to (not retained), or null.
    virtual void setOwner(Node* owner);
    Node* getOwner() const { return _owner; }

    // Once per frame while attached.
    virtual void update(float delta);
    virtual bool serialize(void* data);
    // The owner entered / left the running scene.
    virtual void onEnter();
    virtual void onExit();
    // The component was added to / removed from its owner.
    virtual void onAdd();
    virtual void onRemove();

protected:
    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    int _scriptKind = 0;

private:
    // Tells a script engine that handles component events (kind 2) about
    // one of the hooks.
    void sendScriptEvent(int action);

    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
};

}  // namespace gx
