// Keeps the running actions of every node and steps them each frame.
#pragma once

#include <sys/types.h>

#include "foundation/Ref.h"
#include "foundation/Vector.h"

namespace gx {

class Action;
class Node;

namespace detail {
struct ActionTargetElement;
}

// The director makes one action manager and schedules its update first of
// all per-frame updates (at SYSTEM_PRIORITY), so every frame the running
// actions are stepped before any other update.
//
// Per target node the manager keeps an element: the target (retained while
// the element exists), its actions in the order they were added (each
// retained), and a paused flag. Elements are walked in the order they were
// created. An element goes when its last action is removed, or when a pass
// finds that it holds the last reference to its target.
//
// Actions may run, stop and remove actions of any node from inside their own
// step (callbacks do): an action removed while it is being stepped is kept
// alive until its step returns, and the pass neither skips nor repeats the
// others. Removing an action never calls its stop.
//
// Main thread only.
class ActionManager : public Ref {
public:
    ActionManager();
    // Removes the actions of every target.
    ~ActionManager() override;

    // Appends `action` to the actions of `target` and starts it on the
    // target. A target seen for the first time gets an element paused as
    // `paused` says; an existing element keeps its own paused state. Null
    // arguments are ignored.
    virtual void addAction(Action* action, Node* target, bool paused);
    // Removes the actions of every target.
    virtual void removeAllActions();
    // Removes every action of `target`, without stopping them.
    virtual void removeAllActionsFromTarget(Node* target);
    // Removes `action` from the actions of the node it was started on.
    virtual void removeAction(Action* action);
    // Removes the first action of `target` with the tag that was started on
    // `target`.
    virtual void removeActionByTag(int tag, Node* target);
    // Removes every such action.
    virtual void removeAllActionsByTag(int tag, Node* target);
    // Removes every action started on `target` whose flags share a bit with
    // `flags`; nothing for flags 0.
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    // The first action of `target` with the tag (wherever it was started), or
    // null.
    virtual Action* getActionByTag(int tag, const Node* target) const;
    // The number of actions held for `target`.
    virtual ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    // The number of actions held for all targets.
    virtual ssize_t getNumberOfRunningActions() const;
    // The number of actions of `target` with the tag.
    virtual size_t getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    // The actions the next pass steps for `target`: those held for it, in
    // the order they were added; none while it is paused.
    Vector<Action*> getUnpausedActionsInTarget(const Node* target) const;
    // Pause / resume the actions of `target`; nothing for a target without
    // actions.
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses every target that is not paused and returns those targets.
    virtual Vector<Node*> pauseAllRunningActions();
    // Resumes each of `targets`.
    virtual void resumeTargets(const Vector<Node*>& targets);

    // Steps every running action of every target that is not paused by `dt`
    // seconds; finished actions are stopped and removed.
    virtual void update(float dt);

private:
    using Element = detail::ActionTargetElement;

    Element* findElement(const Node* target) const;
    void removeActionAtIndex(ssize_t index, Element* element);
    // Removes every action of `element` matching `match`, in array order.
    template <class Match>
    void removeMatchingActions(Element* element, Match match);
    void deleteElement(Element* element);

    // The table of elements, keyed by target pointer, in creation order.
    Element* _targets = nullptr;
    // The element being stepped by a pass, or null.
    Element* _currentTarget = nullptr;
    // Its last action was removed during its pass.
    bool _currentTargetSalvaged = false;
    // Open walks over the table (innermost first).
    struct Walk;
    Walk* _walks = nullptr;
};

}  // namespace gx
