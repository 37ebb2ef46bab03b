#include "scene/actions/ActionManager.h"

#include <uthash.h>

#include "foundation/RefArray.h"
#include "scene/actions/Action.h"
#include "scene/Node.h"

namespace gx {

namespace detail {

// The running actions of one target node.
struct ActionTargetElement {
    RefArray* actions = nullptr;  // retains each action
    Node* target = nullptr;       // retained
    // The position of the action being stepped during a pass.
    int64_t actionIndex = 0;
    Action* currentAction = nullptr;
    // The current action was removed during its own step; the pass holds
    // one extra reference to it until the step returns.
    bool currentActionSalvaged = false;
    bool paused = false;
    UT_hash_handle hh;
};

}  // namespace detail

// A walk over the table that survives deletions: deleteElement moves every
// open walk standing before a deleted element on to the one after it. A walk
// lives on the stack and unlinks itself when it ends, which GCC's dangling-
// pointer check cannot see.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
struct ActionManager::Walk {
    explicit Walk(ActionManager* manager) : _manager(manager), _outer(manager->_walks) { manager->_walks = this; }
    ~Walk() { _manager->_walks = _outer; }

    ActionManager* _manager;
    Walk* _outer;
    Element* next = nullptr;
};
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

ActionManager::ActionManager() = default;

ActionManager::~ActionManager()
{
    removeAllActions();
}

ActionManager::Element* ActionManager::findElement(const Node* target) const
{
    Element* element = nullptr;
    if (target)
        HASH_FIND_PTR(_targets, &target, element);
    return element;
}

void ActionManager::deleteElement(Element* element)
{
    auto* next = static_cast<Element*>(element->hh.next);
    for (Walk* walk = _walks; walk; walk = walk->_outer)
        if (walk->next == element)
            walk->next = next;
    if (_currentTarget == element)
        _currentTarget = nullptr;

    // Out of the table first: releasing the actions and the target runs
    // destructors that may call back into the manager.
    HASH_DEL(_targets, element);
    RefArray* actions = element->actions;
    Node* target = element->target;
    delete element;

    refArrayFree(actions);
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused)
{
    if (!action || !target)
        return;

    Element* element = findElement(target);
    if (!element) {
        element = new Element();
        element->paused = paused;
        target->retain();
        element->target = target;
        HASH_ADD_PTR(_targets, target, element);
    }

    if (!element->actions)
        element->actions = refArrayNew(4);
    else if (element->actions->count == element->actions->capacity)
        refArrayDoubleCapacity(element->actions);
    refArrayAppendObject(element->actions, action);

    action->startWithTarget(target);
}

void ActionManager::removeAllActions()
{
    Walk walk(this);
    for (Element* element = _targets; element; element = walk.next) {
        walk.next = static_cast<Element*>(element->hh.next);
        removeAllActionsFromTarget(element->target);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    Element* element = findElement(target);
    if (!element)
        return;

    if (element != _currentTarget) {
        // Deleting the element releases its actions, last first.
        deleteElement(element);
        return;
    }

    if (element->currentAction && !element->currentActionSalvaged && element->actions &&
        refArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    if (element->actions)
        refArrayRemoveAllObjects(element->actions);
    // The pass deletes the element once it is done with it.
    _currentTargetSalvaged = true;
}

void ActionManager::removeActionAtIndex(ssize_t index, Element* element)
{
    auto* action = static_cast<Action*>(element->actions->items[index]);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }

    // Taken out first, released last: the release may run destructors that
    // call back into the manager.
    refArrayRemoveObjectAtIndex(element->actions, index, false);
    if (element->actionIndex >= index)
        --element->actionIndex;

    if (element->actions->count == 0) {
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            deleteElement(element);
    }
    action->release();
}

void ActionManager::removeAction(Action* action)
{
    if (!action)
        return;
    Element* element = findElement(action->getStartNode());
    if (!element || !element->actions)
        return;
    int64_t index = refArrayIndexOfObject(element->actions, action);
    if (index != -1)
        removeActionAtIndex(static_cast<ssize_t>(index), element);
}

void ActionManager::removeActionByTag(int tag, Node* target)
{
    Element* element = findElement(target);
    if (!element || !element->actions)
        return;
    for (int64_t i = 0; i < element->actions->count; ++i) {
        auto* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag && action->getStartNode() == target) {
            removeActionAtIndex(static_cast<ssize_t>(i), element);
            return;
        }
    }
}

template <class Match>
void ActionManager::removeMatchingActions(Element* element, Match match)
{
    Node* target = element->target;
    int64_t limit = element->actions ? element->actions->count : 0;
    int64_t i = 0;
    while (i < limit) {
        auto* action = static_cast<Action*>(element->actions->items[i]);
        if (!match(action)) {
            ++i;
            continue;
        }
        removeActionAtIndex(static_cast<ssize_t>(i), element);
        --limit;
        // The removal may have deleted the element (its last action went),
        // and the released action's destructor may have changed the table.
        element = findElement(target);
        if (!element || !element->actions)
            return;
        if (limit > element->actions->count)
            limit = element->actions->count;
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target)
{
    Element* element = findElement(target);
    if (!element)
        return;
    removeMatchingActions(element, [tag, target](Action* action) {
        return action->getTag() == tag && action->getStartNode() == target;
    });
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target)
{
    if (flags == 0)
        return;
    Element* element = findElement(target);
    if (!element)
        return;
    removeMatchingActions(element, [flags, target](Action* action) {
        return (action->getFlags() & flags) != 0 && action->getStartNode() == target;
    });
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const
{
    Element* element = findElement(target);
    if (!element || !element->actions)
        return nullptr;
    for (int64_t i = 0; i < element->actions->count; ++i) {
        auto* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag)
            return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const
{
    Element* element = findElement(target);
    return element && element->actions ? static_cast<ssize_t>(element->actions->count) : 0;
}

ssize_t ActionManager::getNumberOfRunningActions() const
{
    ssize_t count = 0;
    for (Element* element = _targets; element; element = static_cast<Element*>(element->hh.next))
        if (element->actions)
            count += static_cast<ssize_t>(element->actions->count);
    return count;
}

size_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const
{
    Element* element = findElement(target);
    if (!element || !element->actions)
        return 0;
    size_t count = 0;
    for (int64_t i = 0; i < element->actions->count; ++i)
        if (static_cast<Action*>(element->actions->items[i])->getTag() == tag)
            ++count;
    return count;
}

Vector<Action*> ActionManager::getUnpausedActionsInTarget(const Node* target) const
{
    Vector<Action*> actions;
    Element* element = findElement(target);
    if (!element || element->paused || !element->actions)
        return actions;
    for (int64_t i = 0; i < element->actions->count; ++i)
        actions.pushBack(static_cast<Action*>(element->actions->items[i]));
    return actions;
}

void ActionManager::pauseTarget(Node* target)
{
    if (Element* element = findElement(target))
        element->paused = true;
}

void ActionManager::resumeTarget(Node* target)
{
    if (Element* element = findElement(target))
        element->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions()
{
    Vector<Node*> paused;
    for (Element* element = _targets; element; element = static_cast<Element*>(element->hh.next)) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets)
{
    for (Node* target : targets)
        resumeTarget(target);
}

void ActionManager::update(float dt)
{
    Walk walk(this);
    for (Element* element = _targets; element; element = walk.next) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read again after every action: actions added
            // meanwhile are stepped in this pass too.
            for (element->actionIndex = 0; element->actions && element->actionIndex < element->actions->count;
                 ++element->actionIndex) {
                auto* action = static_cast<Action*>(element->actions->items[element->actionIndex]);
                element->currentAction = action;
                if (!action)
                    continue;

                element->currentActionSalvaged = false;
                action->step(dt);

                if (element->currentActionSalvaged) {
                    // Removed during its own step: drop the pass's reference.
                    element->currentAction = nullptr;
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    if (element->currentActionSalvaged) {
                        // Its stop removed it already.
                        element->currentAction = nullptr;
                        action->release();
                    } else {
                        element->currentAction = nullptr;
                        removeAction(action);
                    }
                }
                element->currentAction = nullptr;
            }
        }

        // The element that follows; deletions from here on keep it current.
        walk.next = static_cast<Element*>(element->hh.next);

        // An element whose target only it still holds goes as well, paused
        // or not.
        const bool emptied = _currentTargetSalvaged && (!element->actions || element->actions->count == 0);
        if (emptied || element->target->getReferenceCount() == 1)
            deleteElement(element);
    }
    _currentTarget = nullptr;
}

}  // namespace gx
