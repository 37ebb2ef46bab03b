// The components of one node, by name.
#pragma once

#include <string>
#include <unordered_map>

namespace gx {

class Component;
class Node;

// Owned by its node (created by the node's first addComponent, deleted in
// its destructor). Holds one reference per component. Components are
// stepped in no particular order.
//
// Components must not be added to or removed from a node inside that node's
// component hooks (step, onEnter, onExit), which walk the map.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    ~ComponentContainer();

    // The component stored under `name`, or null.
    Component* get(const std::string& name) const;
    // Stores the component under its name, retains it, makes the owner its
    // owner and calls its onAdd. False (and nothing done) when a component
    // of that name is already stored.
    bool add(Component* component);
    // Takes the component stored under `name` out, then calls its onRemove,
    // clears its owner and releases it. False when there is none.
    bool remove(const std::string& name);
    bool remove(Component* component);
    // Removes every component (onRemove, owner cleared, released) and
    // unschedules the owner's per-frame update. Nothing when empty.
    void removeAll();
    // The per-frame step: updates every component; the owner is kept alive
    // throughout.
    void visit(float delta);

    void onEnter();
    void onExit();

    bool isEmpty() const { return _componentMap.empty(); }

private:
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;
};

}  // namespace gx
