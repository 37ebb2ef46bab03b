// Actions: changes applied to one node, at once or over a duration.
#pragma once

#include <string>

#include "foundation/Ref.h"

namespace gx {

class Node;

// Objects that can copy themselves.
class Clonable {
public:
    // A new object of the same kind and settings.
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

// An action changes one node, its target, while it runs. A node hands an
// action to the action manager with Node::runAction; the manager starts it
// (startWithTarget), steps it once per frame and, when isDone answers true
// after a step, stops and drops it.
//
// Whoever creates an action gets it autoreleased. An action may be started
// again after it stopped: startWithTarget resets its progress. Run one action
// object on one node at a time.
//
// Main thread only.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override = default;

    // "<Action | Tag = <tag>".
    virtual std::string description() const;

    // A new action of the same kind and settings, not started, autoreleased;
    // null for a kind that cannot be copied.
    Action* clone() const override;
    // A new action doing the opposite change, autoreleased; null for a kind
    // without a reverse.
    virtual Action* reverse() const;

    // Whether the action has finished.
    virtual bool isDone() const;
    // Records `target` as both the start node and the target.
    virtual void startWithTarget(Node* target);
    // Clears the target (the start node stays).
    virtual void stop();
    // Advances the action by `dt` seconds of frame time.
    virtual void step(float dt);
    // Applies the action's effect for the progress `time`, normally 0 to 1
    // (eased actions may pass values outside that range).
    virtual void update(float time);

    // The node the action changes while it runs; null once it stopped. Not
    // retained.
    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action was last started on; kept after it stops. Not
    // retained.
    Node* getStartNode() const { return _startNode; }
    void setStartNode(Node* startNode) { _startNode = startNode; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // Bits matched by ActionManager::removeActionsByFlags.
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

    // The installed script engine's kind when the action was made.
    int getScriptType() const { return _scriptType; }

protected:
    Action();

    // For actions of a script engine that handles updates itself (kind 2):
    // offers the update of `subject` with `time` to the script engine and
    // answers whether it took it. False for every other action.
    bool updateHandledByScript(Action* subject, float time) const;

    Node* _startNode = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
    int _scriptType = 0;

private:
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
};

// An action with a duration in seconds (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

}  // namespace gx
