// Node: the child list, search, lifecycle and the node's services.
#include "scene/Node.h"

#include <algorithm>
#include <cassert>
#include <new>

// GCC 12 reports false "may be used uninitialized" warnings inside the
// standard regex implementation at this optimisation level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "foundation/ScriptBridge.h"
#include "foundation/StringUtils.h"
#include "renderer/GLProgramState.h"
#include "scene/actions/ActionManager.h"
#include "scene/ComponentContainer.h"
#include "scene/Scene.h"

namespace gx {

namespace {

// Every node that is added to a parent or reordered takes the next value.
uint32_t s_globalOrderOfArrival = 0;

// FNV-1a, 64 bits.
uint64_t hashOfName(const std::string& name)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Puts the Z order in the upper 32 bits and the arrival number in the lower, so one integer
// comparison sorts by Z first and by arrival among equals. With Z -1 and arrival 5 the key is
// -4294967291, below that of Z 0 with arrival 3, which is 3.
int64_t makeSortKey(int localZOrder, uint32_t arrival)
{
    // Multiplication rather than a shift: shifting a negative value left is
    // undefined. The result always fits: -2^63 <= key <= 2^63 - 1.
    return static_cast<int64_t>(localZOrder) * 4294967296LL + static_cast<int64_t>(arrival);
}

}  // namespace

// Takes a reference to each of the director's services, given back in the destructor or when a
// setter swaps the service. A service may be null, which is why the methods below test the pointer
// first. The script kind is read once here, and the lifecycle methods go by this stored value.
Node::Node()
{
    _director = Director::getInstance();
    _actionManager = _director->getActionManager();
    if (_actionManager)
        _actionManager->retain();
    _scheduler = _director->getScheduler();
    if (_scheduler)
        _scheduler->retain();
    _eventDispatcher = _director->getEventDispatcher();
    if (_eventDispatcher)
        _eventDispatcher->retain();
    _scriptKind = ScriptBridgeRegistry::getInstance()->getScriptKind();
}

Node::~Node()
{
    // No script engine offers to drop an update handler; forget it.
    _updateScriptHandler = 0;

    if (_userObject) {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }

    // A child that others still hold outlives this node, and must not keep a pointer to a dead
    // parent.
    for (Node* child : _children)
        child->_parent = nullptr;

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager) {
        // Each service may outlive the node, so whatever it has filed under this address is
        // removed before the reference is given back.
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }

    delete[] _additionalTransform;
    _additionalTransform = nullptr;
    // _children releases every child as it is destroyed.
}

Node* Node::create()
{
    auto* node = new (std::nothrow) Node();
    return autoreleasedOrNull(node, node && node->init());
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    return StringUtils::format("<Node | Tag = %d", _tag);
}

// --- Z order ---

void Node::setLocalZOrder(int localZOrder)
{
    if (getLocalZOrder() == localZOrder)
        return;
    // Stored here as well so that a node without a parent keeps the value; with a parent,
    // reorderChild() also gives it a new arrival number and marks the list for sorting.
    assignLocalZOrder(localZOrder);
    if (_parent)
        _parent->reorderChild(this, localZOrder);
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

// Replaces only the Z half of the key. The arrival number stays, so a caller that wants the node
// sorted after its equals calls updateOrderOfArrival() as well.
void Node::assignLocalZOrder(int localZOrder)
{
    _localZOrder = localZOrder;
    _localZOrderAndArrival = makeSortKey(localZOrder, getOrderOfArrival());
}

void Node::updateOrderOfArrival()
{
    _localZOrderAndArrival = makeSortKey(_localZOrder, ++s_globalOrderOfArrival);
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder)
        return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

// --- Children ---

void Node::addChild(Node* child)
{
    assert(child != nullptr);
    addChild(child, child->getLocalZOrder(), child->_name);
}

void Node::addChild(Node* child, int localZOrder)
{
    assert(child != nullptr);
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

// Holds the steps shared by the addChild() overloads. Either the tag or the name is set, never
// both: the name overload leaves the tag as it was and its INVALID_TAG goes unused, and the tag
// overload leaves the name. The order matters: the child is in the list, with its parent, key and
// identity set, before enterAddedChild() lets its callbacks run.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    assert(child != nullptr && "a child is never null");
    assert(child->_parent == nullptr && "a node has one parent at a time: remove it first");
    assert(child != this && "a node is never added below itself");

    if (_children.empty())
        _children.reserve(4);

    _transformUpdated = true;
    _reorderChildDirty = true;

    _children.pushBack(child);
    child->assignLocalZOrder(localZOrder);

    if (setTag)
        child->setTag(tag);
    else
        child->setName(name);

    child->setParent(this);
    child->updateOrderOfArrival();
    enterAddedChild(child);
}

// While this node is not running the child gets no events; the node's own onEnter() reaches it
// later. During a transition only onEnter() is sent, and the second event follows with this node's
// onEnterTransitionDidFinish(). Colour and opacity are cascaded again so that the new child takes
// them on.
void Node::enterAddedChild(Node* child)
{
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished)
            child->onEnterTransitionDidFinish();
    }

    if (_cascadeColorEnabled)
        updateCascadeColor();
    if (_cascadeOpacityEnabled)
        updateCascadeOpacity();
}

// Looks at direct children only and returns the first match in list order, so with duplicate tags
// the result can change once the list is sorted.
Node* Node::getChildByTag(int tag) const
{
    for (Node* child : _children) {
        if (child && child->_tag == tag)
            return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const uint64_t hash = hashOfName(name);
    for (Node* child : _children) {
        if (child && child->_hashOfName == hash && child->_name == name)
            return child;
    }
    return nullptr;
}

namespace {

// Longer names are not matched: the regular-expression engine recurses per
// character and would overflow the stack on names of tens of thousands.
constexpr std::string::size_type kMaxSearchedNameLength = 256;

// One level of a name search: matches the first component of `pattern`
// against the whole names of `node`'s children; for a match, calls
// `callback` (last component) or searches the child with the rest. Returns
// true when the callback stopped the search.
//
// The children are walked over a retained copy of the list, so a callback
// may remove or delete nodes; a node that left `node` meanwhile is skipped.
bool searchLevel(const Node* node, const std::string& pattern, const std::function<bool(Node*)>& callback)
{
    if (node->getChildren().empty())
        return false;

    // Splits at the first slash: "a/b/c" gives head "a" and rest "b/c", which the recursion splits
    // again. Without a slash the head is the last component and its matches go to the callback.
    const std::string::size_type slash = pattern.find('/');
    const bool hasRest = slash != std::string::npos;
    const std::string head = hasRest ? pattern.substr(0, slash) : pattern;
    const std::string rest = hasRest ? pattern.substr(slash + 1) : std::string();

    // Names may come from data, so a pattern that is not a valid regular
    // expression must not bring the process down: it matches nothing.
    std::regex re;
    try {
        re.assign(head, std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        log("Node::enumerateChildren: \"%s\" is not a valid name pattern (%s)", head.c_str(), error.what());
        return false;
    }

    const Vector<Node*> children(node->getChildren());
    for (Node* child : children) {
        if (child->getParent() != node)
            continue;
        if (child->getName().size() > kMaxSearchedNameLength) {
            log("Node::enumerateChildren: a name of %zu characters is longer than %zu and matches nothing",
                child->getName().size(), static_cast<size_t>(kMaxSearchedNameLength));
            continue;
        }
        bool matched = false;
        try {
            // The whole name has to fit: "item" does not match a child named "item1", but
            // "item[0-9]" does.
            matched = std::regex_match(child->getName(), re);
        } catch (const std::regex_error& error) {
            log("Node::enumerateChildren: matching \"%s\" failed (%s)", head.c_str(), error.what());
            return false;
        }
        if (!matched)
            continue;
        if (!hasRest) {
            if (callback(child))
                return true;
        } else if (searchLevel(child, rest, callback)) {
            return true;
        }
    }
    return false;
}

// The level search on `node`, then the recursive search on each child.
bool searchRecursive(const Node* node, const std::string& pattern, const std::function<bool(Node*)>& callback)
{
    // The level nearest the node is searched before anything deeper, then the walk goes depth
    // first through the children. A true from the callback ends it at once and travels up through
    // all the calls.
    if (searchLevel(node, pattern, callback))
        return true;
    if (node->getChildren().empty())
        return false;
    const Vector<Node*> children(node->getChildren());
    for (Node* child : children) {
        if (child->getParent() != node)
            continue;
        if (searchRecursive(child, pattern, callback))
            return true;
    }
    return false;
}

}  // namespace

// Translates two marks before searching. A leading "//" is cut off and makes the search start at
// every descendant as well as at this node. A trailing "/.." is cut off and puts "[[:alnum:]]+/"
// in front, so the remaining pattern is sought one level lower, under children with alphanumeric
// names. Thus "a/.." becomes "[[:alnum:]]+/a", and "//a/.." does the same from every level.
void Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const
{
    if (!callback)
        return;

    const std::string::size_type length = name.length();
    std::string pattern = name;
    bool recursive = false;
    if (length >= 3 && name.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern.erase(0, 2);
    }
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        // With a leading "//" the two marks may overlap ("//.."): drop what
        // is left of the trailing one.
        pattern.erase(pattern.length() >= 3 ? pattern.length() - 3 : 0);
        pattern.insert(0, "[[:alnum:]]+/");
    }

    if (recursive)
        searchRecursive(this, pattern, callback);
    else
        searchLevel(this, pattern, callback);
}

void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty())
        return;
    const ssize_t index = _children.getIndex(child);
    if (index >= 0)
        detachChild(child, index, cleanup);
}

void Node::detachChild(Node* child, ssize_t /*index*/, bool doCleanup)
{
    detachFromList(_children, child, doCleanup);
}

// The child still has its parent while its exit and cleanup callbacks run; the link and the list
// entry go afterwards. With doCleanup false its actions, timers and listeners stay: onExit() has
// paused them if this node was running, and onEnter() resumes them when the child enters a running
// parent again.
void Node::detachFromList(Vector<Node*>& list, Node* child, bool doCleanup)
{
    // The exit callbacks may change the list (or drop the last other
    // reference to the child), so keep the child alive and erase it by
    // pointer afterwards rather than at an index taken before.
    child->retain();

    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
        child->cleanup();

    // A callback may already have taken the child out.
    if (child->_parent == this) {
        child->setParent(nullptr);
        auto it = list.find(child);
        if (it != list.end())
            list.erase(it);
    }

    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    detachAllFromList(_children, cleanup);
}

void Node::detachAllFromList(Vector<Node*>& list, bool doCleanup)
{
    if (list.empty())
        return;

    // Callbacks may add or remove nodes while the loop runs: walk a retained
    // copy, detach only the nodes still here, and afterwards take out
    // exactly those.
    const Vector<Node*> removing(list);
    std::vector<Node*> detached;
    detached.reserve(removing.size());
    for (Node* child : removing) {
        if (child->_parent != this)
            continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (doCleanup)
            child->cleanup();
        if (child->_parent == this) {
            child->setParent(nullptr);
            detached.push_back(child);
        }
    }

    // Equal vectors mean that the list holds just the detached nodes, and it can be emptied in one
    // go. Otherwise they are taken out one by one: if a callback adds C while A and B are leaving,
    // the list is A, B, C and only C remains.
    if (detached == list.getData()) {
        list.clear();
    } else {
        for (Node* child : detached)
            list.eraseObject(child);
    }
    // `removing` releases the last references here.
}

// Even at an unchanged Z order the child moves after its equals: with A (arrival 1) and B (arrival
// 2) at Z 0, reordering A gives it arrival 3 and it sorts last. The list itself is rearranged
// later, by sortAllChildren().
void Node::reorderChild(Node* child, int localZOrder)
{
    assert(child != nullptr);
    _reorderChildDirty = true;
    child->updateOrderOfArrival();
    child->assignLocalZOrder(localZOrder);
}

// Sorts only when an add or a reorder has set the flag. std::sort does not keep the order of equal
// elements, but the arrival number in the key tells siblings with the same Z apart. The dispatcher
// is told because listeners can take their priority from the drawing order.
void Node::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    std::sort(_children.begin(), _children.end(),
              [](const Node* a, const Node* b) { return a->_localZOrderAndArrival < b->_localZOrderAndArrival; });
    _reorderChildDirty = false;
    if (_eventDispatcher)
        _eventDispatcher->setDirtyForNode(this);
}

Scene* Node::getScene() const
{
    // The search starts at the parent, so a node without one gets null here whatever its type. A
    // root that is not a Scene makes the dynamic_cast return null as well.
    if (!_parent)
        return nullptr;
    const Node* root = _parent;
    while (root->_parent)
        root = root->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// --- Identity ---

void Node::setName(const std::string& name)
{
    _name = name;
    // The hash must follow each change of _name, or getChildByName() would miss the node.
    _hashOfName = hashOfName(_name);
}

void Node::setUserObject(Ref* userObject)
{
    assignRetained(_userObject, userObject);
}

// --- Program state ---

void Node::setGLProgramState(GLProgramState* state)
{
    // Without this test, releasing first could destroy the very state that is about to be kept.
    if (state == _glProgramState)
        return;
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = state;
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

void Node::setGLProgram(GLProgram* program)
{
    if (_glProgramState && _glProgramState->getGLProgram() == program)
        return;
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (_glProgramState) {
        _glProgramState->retain();
        _glProgramState->setNodeBinding(this);
    }
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// --- Lifecycle ---

void Node::forEachChildSafely(const Vector<Node*>& list, const std::function<void(Node*)>& function)
{
    if (list.empty())
        return;
    // A retained copy: a callback may remove or delete siblings. A child that
    // left this node meanwhile is skipped.
    const Vector<Node*> children(list);
    for (Node* child : children) {
        if (child->_parent == this)
            function(child);
    }
}

// With SCRIPT_KIND_2 the script is asked first, and a true answer ends the call: no callback, no
// children, no resume(), and _running stays as it was. SCRIPT_KIND_1 is told after the native work
// is done. onExit() and the two transition methods follow the same pattern.
void Node::onEnter()
{
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_ENTER))
        return;

    if (onEnterCallback)
        onEnterCallback();
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->onEnter();

    _isTransitionFinished = false;
    forEachChildSafely(_children, [](Node* child) { child->onEnter(); });
    resume();
    // Still false during onEnterCallback, so addChild() called from there does not send onEnter();
    // the walk over the children, which copies the list afterwards, sends it once.
    _running = true;

    if (_scriptKind == SCRIPT_KIND_1)
        ScriptBridgeRegistry::sendNodeEventUnchecked(this, SCRIPT_NODE_ON_ENTER);
}

void Node::onEnterTransitionDidFinish()
{
    if (_scriptKind == SCRIPT_KIND_2 &&
        ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_ENTER_TRANSITION_DID_FINISH))
        return;

    if (onEnterTransitionDidFinishCallback)
        onEnterTransitionDidFinishCallback();

    // Set before the walk so that newcomers hear this event once. A child added by the callback
    // above gets only onEnter() from addChild() and this event from the walk; one added during the
    // walk is not in its copy, and gets both from addChild() because the flag is already true.
    _isTransitionFinished = true;
    forEachChildSafely(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });

    if (_scriptKind == SCRIPT_KIND_1)
        ScriptBridgeRegistry::sendNodeEventUnchecked(this, SCRIPT_NODE_ON_ENTER_TRANSITION_DID_FINISH);
}

void Node::onExitTransitionDidStart()
{
    if (_scriptKind == SCRIPT_KIND_2 &&
        ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_EXIT_TRANSITION_DID_START))
        return;

    if (onExitTransitionDidStartCallback)
        onExitTransitionDidStartCallback();

    forEachChildSafely(_children, [](Node* child) { child->onExitTransitionDidStart(); });

    if (_scriptKind == SCRIPT_KIND_1)
        ScriptBridgeRegistry::sendNodeEventUnchecked(this, SCRIPT_NODE_ON_EXIT_TRANSITION_DID_START);
}

void Node::onExit()
{
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_ON_EXIT))
        return;

    if (onExitCallback)
        onExitCallback();
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->onExit();

    pause();
    _running = false;
    forEachChildSafely(_children, [](Node* child) { child->onExit(); });

    if (_scriptKind == SCRIPT_KIND_1)
        ScriptBridgeRegistry::sendNodeEventUnchecked(this, SCRIPT_NODE_ON_EXIT);
}

// Stops work for good instead of pausing it, and keeps the children attached. Unlike in the other
// lifecycle methods, SCRIPT_KIND_1 is told before the work, while actions and timers still exist.
// The children drop their own actions, timers and listeners in the walk at the end.
void Node::cleanup()
{
    if (_scriptKind == SCRIPT_KIND_2 && ScriptBridgeRegistry::sendNodeEvent(this, SCRIPT_NODE_CLEANUP))
        return;
    if (_scriptKind == SCRIPT_KIND_1)
        ScriptBridgeRegistry::sendNodeEventUnchecked(this, SCRIPT_NODE_CLEANUP);

    stopAllActions();
    unscheduleAllCallbacks();
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);

    forEachChildSafely(_children, [](Node* child) { child->cleanup(); });
}

// --- Services ---

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
        return;
    // Listeners are not carried over to the new dispatcher; whoever added them has to add them
    // again. setActionManager() and setScheduler() treat actions and timers the same way.
    if (_eventDispatcher)
        _eventDispatcher->removeEventListenersForTarget(this, false);
    assignRetained(_eventDispatcher, dispatcher);
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
        return;
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
    assignRetained(_actionManager, actionManager);
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
        return;
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
    assignRetained(_scheduler, scheduler);
}

// The last argument is true off stage, where the action waits for the resume() in onEnter(). The
// action is returned even when there is no manager and nothing was started.
Action* Node::runAction(Action* action)
{
    if (_actionManager)
        _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager)
        _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action)
{
    if (_actionManager)
        _actionManager->removeAction(action);
}

ssize_t Node::getNumberOfRunningActions() const
{
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    if (_scheduler)
        _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate()
{
    if (_scheduler)
        _scheduler->unscheduleUpdate(this);
    // No script engine offers to drop an update handler; forget it.
    _updateScriptHandler = 0;
}

void Node::schedule(ScheduleSelector selector)
{
    schedule(selector, 0.0f);
}

void Node::schedule(ScheduleSelector selector, float interval)
{
    // The repeat count and the delay tell this from scheduleOnce(): here the selector repeats
    // forever with no initial delay, there the repeat count and the interval are 0 and only the
    // delay counts.
    if (_scheduler)
        _scheduler->schedule(selector, this, interval, REPEAT_FOREVER, 0.0f, !_running);
}

void Node::scheduleOnce(ScheduleSelector selector, float delay)
{
    if (_scheduler)
        _scheduler->schedule(selector, this, 0.0f, 0, delay, !_running);
}

void Node::unschedule(ScheduleSelector selector)
{
    if (!selector || !_scheduler)
        return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler)
        _scheduler->unscheduleAllForTarget(this);
}

// Switches this node alone, as pause() does; the children are switched by their own onEnter() and
// onExit().
void Node::resume()
{
    if (_scheduler)
        _scheduler->resumeTarget(this);
    if (_actionManager)
        _actionManager->resumeTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause()
{
    if (_scheduler)
        _scheduler->pauseTarget(this);
    if (_actionManager)
        _actionManager->pauseTarget(this);
    if (_eventDispatcher)
        _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::update(float delta)
{
    if (_updateScriptHandler) {
        // Both data and event live on the stack, so the receiver must be done with them when
        // sendEvent() returns.
        ScriptScheduleEventData data{_updateScriptHandler, delta, this};
        ScriptEvent event{ScriptEventType::SCHEDULE, &data};
        ScriptBridgeRegistry::sendEvent(&event);
    }
    if (_componentContainer && !_componentContainer->isEmpty())
        _componentContainer->visit(delta);
}

// --- Components ---

Component* Node::getComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

bool Node::addComponent(Component* component)
{
    // The container is made on first use, so a node without components carries only a null
    // pointer, and the lookup and removal methods answer null or false for it.
    if (!_componentContainer) {
        _componentContainer = new (std::nothrow) ComponentContainer(this);
        if (!_componentContainer)
            return false;
    }
    // Every time: a second registration at the same priority keeps the one
    // update there is (and moves an update of another priority to 0).
    scheduleUpdate();
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents()
{
    if (_componentContainer)
        _componentContainer->removeAll();
}

}  // namespace gx
