/*
 * Delivers events to registered listeners, kept by listener id in buckets that hold a scene-graph
 * list and a fixed-priority list. A dispatch turns changed nodes into dirty ids, sorts the lists
 * of a dirty id, then calls negative fixed priorities, scene-graph listeners and positive fixed
 * priorities in that order. Registration retains a listener, and whatever takes it out of its list
 * or queue releases it. Additions and removals asked for during a dispatch are queued, and
 * updateListeners applies them in the outermost one. Touches have their own path: one by one
 * first, then all at once.
 */
#include "foundation/EventDispatcher.h"

#include <algorithm>

#include "foundation/Director.h"
#include "foundation/Event.h"
#include "foundation/EventCustom.h"
#include "foundation/EventListenerAcceleration.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/EventListenerKeyboard.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/EventTouch.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace gx {

namespace {

// Listeners are found by comparing id strings, so a mouse, focus or controller listener must carry
// exactly this text to be reached.
const char* const kMouseListenerId = "__gx_mouse";
const char* const kFocusListenerId = "__gx_focus_event";
const char* const kControllerListenerId = "__gx_controller";

// The id of the listeners that receive `event`; touches go to the two touch
// ids instead.
std::string listenerIdFor(Event* event)
{
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return kMouseListenerId;
    case Event::Type::FOCUS:
        return kFocusListenerId;
    case Event::Type::CONTROLLER:
        return kControllerListenerId;
    case Event::Type::CUSTOM:
        // The cast relies on the CUSTOM type, which EventCustom's constructor sets. The name
        // itself is the id, so it shares one namespace with the fixed ids above.
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    // Touches end up here, but both callers branch on the touch type before they ask for an id.
    return std::string();
}

// Counts one dispatch in progress for as long as it lives.
class DispatchGuard {
public:
    // Tying the count to scope lowers it again on every return path of dispatchEvent, including
    // the early return for touches.
    explicit DispatchGuard(int& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }
    // A copy would lower the count once more than it was raised, and the dispatcher would then
    // edit lists that are still being walked.
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _count;
};

// Listeners whose last reference the dispatcher drops are released only
// once its own tables are consistent again: a listener's destructor may
// come back into the dispatcher.
// Takes the listeners that `match` picks out of `queue`, marks them
// unregistered and appends them to `taken`.
template <typename Match>
void takeQueuedListeners(std::vector<EventListener*>& queue, Match match, std::vector<EventListener*>& taken)
{
    // The queue's reference moves to `taken` along with the pointer, so nothing is released here;
    // the caller must pass `taken` to releaseAll.
    for (auto it = queue.begin(); it != queue.end();) {
        EventListener* listener = *it;
        if (match(listener)) {
            listener->setRegistered(false);
            taken.push_back(listener);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

void releaseAll(const std::vector<EventListener*>& listeners)
{
    // One entry stands for one reference: a listener that appears twice in the list is released
    // twice.
    for (EventListener* listener : listeners)
        listener->release();
}

bool eraseFirst(std::vector<EventListener*>& list, const EventListener* listener)
{
    // Removes a single occurrence and leaves the reference count alone; callers whose list held a
    // reference must release it themselves.
    auto it = std::find(list.begin(), list.end(), listener);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

}  // namespace

// --- the bucket -------------------------------------------------------------

EventDispatcher::ListenerBucket::ListenerBucket() = default;

// Frees the lists but releases none of the listeners in them, so a bucket must be emptied, or its
// listeners gathered, before it goes.
EventDispatcher::ListenerBucket::~ListenerBucket() = default;

void EventDispatcher::ListenerBucket::push_back(EventListener* listener)
{
    // The priority alone picks the list, so it must be set before the listener gets here. The list
    // is made on first use, and the reference it holds was taken earlier by addEventListener.
    std::unique_ptr<std::vector<EventListener*>>& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = std::make_unique<std::vector<EventListener*>>();
        list->reserve(100);
    }
    list->push_back(listener);
}

bool EventDispatcher::ListenerBucket::empty() const
{
    // A list that was not made yet counts as empty.
    return (!_fixedListeners || _fixedListeners->empty()) && (!_sceneGraphListeners || _sceneGraphListeners->empty());
}

// --- construction -----------------------------------------------------------

EventDispatcher::EventDispatcher()
{
    _listenerMap.max_load_factor(1.0f);
    _priorityDirtyFlagMap.max_load_factor(1.0f);
    _nodeListenersMap.max_load_factor(1.0f);
    _nodePriorityMap.max_load_factor(1.0f);
    _globalZOrderNodeMap.max_load_factor(1.0f);
    _toAddedListeners.reserve(50);
    _toRemovedListeners.reserve(50);
    // removeAllEventListeners keeps the listeners of these three ids; they are let go by id, one
    // at a time, or by the destructor.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    removeAllEventListeners();

    // The listeners of the internal events survive removeAllEventListeners;
    // the dispatcher still holds them, and whatever is queued.
    std::vector<EventListener*> held;
    for (auto& entry : _listenerMap) {
        for (auto* list : {entry.second->getSceneGraphPriorityListeners(), entry.second->getFixedPriorityListeners()}) {
            if (list)
                held.insert(held.end(), list->begin(), list->end());
        }
    }
    held.insert(held.end(), _toAddedListeners.begin(), _toAddedListeners.end());
    // All tables are emptied before the first release, so a listener destructor that calls back
    // finds no entry of a dying listener.
    _listenerMap.clear();
    _toAddedListeners.clear();
    // Entries here carry no reference of their own; the list that still contains the listener
    // holds it, and `held` has already gathered that one.
    _toRemovedListeners.clear();
    _nodeListenersMap.clear();
    // Others may still hold these listeners, so they are left unregistered and without a node,
    // ready to be registered again.
    for (EventListener* listener : held) {
        listener->setRegistered(false);
        listener->setNode(nullptr);
    }
    releaseAll(held);
}

// --- registration -----------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // A listener already registered is refused, which keeps it from standing in the tables twice
    // under one registration.
    if (!listener || !node || listener->isRegistered() || !listener->checkAvailable())
        return;
    listener->setNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    // A listener used before may still carry the pause of its old node.
    listener->setPaused(!node->isRunning());
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Priority 0 marks scene-graph listeners.
    if (!listener || fixedPriority == 0 || listener->isRegistered() || !listener->checkAvailable())
        return;
    // Clears what an earlier scene-graph registration may have left behind: such a listener
    // follows no node, so no node's pause may hold it back.
    listener->setNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback)
{
    // Priority 1 is positive, so the callback runs after the scene-graph listeners of the same
    // event. When create yields null, nothing is registered and null is returned.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener)
        addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener)
{
    // The reference is taken before the choice below, so a queued listener is held just like an
    // inserted one, and forceAddEventListener must not retain it again.
    listener->retain();
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);
}

void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const EventListener::ListenerID& listenerId = listener->getListenerId();
    std::unique_ptr<ListenerBucket>& bucket = _listenerMap[listenerId];
    if (!bucket)
        bucket = std::make_unique<ListenerBucket>();

    // Removed and added again within one dispatch: its old entry, still
    // waiting for the removal, goes first.
    std::vector<EventListener*> released;
    // Leaving the queued removal in place would make updateListeners, which handles additions
    // first, take out the entry added below.
    if (eraseFirst(_toRemovedListeners, listener)) {
        // Both lists are searched because the listener may have come back with the other kind of
        // priority. The old entry's reference goes to `released`; the new registration brought its
        // own.
        for (auto* list : {bucket->getSceneGraphPriorityListeners(), bucket->getFixedPriorityListeners()}) {
            if (list && eraseFirst(*list, listener)) {
                released.push_back(listener);
                break;
            }
        }
    }

    bucket->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerId, SCENE_GRAPH_PRIORITY);
        Node* node = listener->getNode();
        associateNodeAndEventListener(node, listener);
        // A listener that waited in the queue was given its pause state at registration, and its
        // node may have stopped running since then.
        if (!node->isRunning())
            listener->setPaused(true);
    } else {
        setDirty(listenerId, FIXED_PRIORITY);
    }
    releaseAll(released);
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener)
{
    std::unique_ptr<std::vector<EventListener*>>& listeners = _nodeListenersMap[node];
    if (!listeners)
        listeners = std::make_unique<std::vector<EventListener*>>();
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;
    // The map entry goes with the node's last listener: setDirtyForNode and visitTarget take the
    // mere presence of a key to mean that the node has listeners.
    eraseFirst(*found->second, listener);
    if (found->second->empty())
        _nodeListenersMap.erase(found);
}

// --- removal ----------------------------------------------------------------

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (!listener)
        return;

    // Still waiting to be inserted: it leaves the queue (an earlier entry
    // of it in a list, removed in the same dispatch, stays queued for
    // removal).
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    // The flag is cleared before the release, which may destroy the listener. A queued listener is
    // in no list or node table yet, so the queue is the one place to clean.
    if (queued != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(queued);
        listener->release();
        return;
    }

    // Its removal is already queued, and a second entry would serve no purpose.
    if (contains(_toRemovedListeners, listener))
        return;

    bool isFound = false;
    std::vector<EventListener*> released;
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        ListenerBucket* bucket = entry->second.get();
        const std::pair<std::vector<EventListener*>*, uint32_t> lists[] = {
            {bucket->getSceneGraphPriorityListeners(), SCENE_GRAPH_PRIORITY},
            {bucket->getFixedPriorityListeners(), FIXED_PRIORITY},
        };
        for (const auto& candidate : lists) {
            std::vector<EventListener*>* list = candidate.first;
            if (!list)
                continue;
            auto it = std::find(list->begin(), list->end(), listener);
            if (it == list->end())
                continue;
            isFound = true;
            // The extra reference keeps the listener alive through the steps below and is paid
            // back by the first entry in `released`.
            listener->retain();
            released.push_back(listener);
            listener->setRegistered(false);
            if (Node* node = listener->getNode()) {
                dissociateNodeAndEventListener(node, listener);
                listener->setNode(nullptr);
            }
            // Outside a dispatch the entry goes at once, and the second entry in `released`
            // returns the list's reference. During a dispatch the list may be in the middle of a
            // walk, so the entry stays, unregistered and thus skipped, until updateListeners drops
            // it.
            if (_inDispatch == 0) {
                list->erase(it);
                released.push_back(listener);
            } else {
                _toRemovedListeners.push_back(listener);
            }
            // Removing a fixed listener makes the stored negative count stale. With priorities -2,
            // -1 and 3 the count is 2; once -2 is gone, an unchanged count would run 3 ahead of
            // the scene graph. The next sort counts again.
            setDirty(entry->first, candidate.second);
            break;
        }

        // Comes after setDirty so that the flag just set for an emptied bucket is erased with it.
        if (bucket->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
        if (isFound)
            break;
    }

    releaseAll(released);
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    if (!target)
        return;
    // Both tables hold bare node pointers, so the target's entries go even when it has no
    // listeners left.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A copy, because each removal shrinks the node's own list and the last one erases it from
        // the map.
        const std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners)
            removeEventListener(listener);
    }

    // Queued listeners are tied to their node in the table only on insertion, so the loop above
    // cannot see them and the queue is searched by node.
    std::vector<EventListener*> released;
    takeQueuedListeners(
        _toAddedListeners, [target](EventListener* listener) { return listener->getNode() == target; }, released);
    for (EventListener* listener : released)
        listener->setNode(nullptr);
    releaseAll(released);

    if (recursive) {
        // Copied so that a change to the child list during the recursion does not upset the
        // iteration.
        const std::vector<Node*> children = target->getChildren().getData();
        for (Node* child : children)
            removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeListenersWithId(const EventListener::ListenerID& listenerId)
{
    std::vector<EventListener*> released;
    auto found = _listenerMap.find(listenerId);
    if (found != _listenerMap.end()) {
        ListenerBucket* bucket = found->second.get();
        for (auto* list : {bucket->getSceneGraphPriorityListeners(), bucket->getFixedPriorityListeners()}) {
            if (!list)
                continue;
            for (auto it = list->begin(); it != list->end();) {
                EventListener* listener = *it;
                // Takes effect at once even in a dispatch: isEligible turns the listener down from
                // here on, although its entry may stay in the list for a while.
                listener->setRegistered(false);
                if (Node* node = listener->getNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setNode(nullptr);
                }
                // The list's reference passes to `released` only when the entry really leaves;
                // during a dispatch the entry keeps its reference until updateListeners.
                if (_inDispatch == 0) {
                    released.push_back(listener);
                    it = list->erase(it);
                } else {
                    // Dropped when the outermost dispatch ends, whatever it
                    // delivered.
                    if (!contains(_toRemovedListeners, listener))
                        _toRemovedListeners.push_back(listener);
                    ++it;
                }
            }
        }
        _priorityDirtyFlagMap.erase(listenerId);
        // A running dispatch may hold a pointer to this bucket, so it is kept until the lists can
        // be changed.
        if (_inDispatch == 0)
            _listenerMap.erase(found);
    }

    // Covers listeners registered under this id earlier in the same dispatch, which are not in the
    // bucket yet.
    takeQueuedListeners(
        _toAddedListeners,
        [&listenerId](EventListener* listener) { return listener->getListenerId() == listenerId; }, released);
    releaseAll(released);
}

void EventDispatcher::removeAllEventListeners()
{
    // The ids are gathered first because removeListenersWithId erases map entries, which would
    // break a loop over the map itself.
    bool cleanMap = true;
    std::vector<std::string> ids;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first))
            cleanMap = false;
        else
            ids.push_back(entry.first);
    }
    for (const std::string& id : ids)
        removeListenersWithId(id);
    // Clearing the map would lose the references held by the internal listeners, so it happens
    // only when none of their ids has a bucket.
    if (_inDispatch == 0 && cleanMap)
        _listenerMap.clear();
}

// --- node state -------------------------------------------------------------

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    setPausedForTarget(target, false, recursive);
}

void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive)
{
    if (!target)
        return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second)
            listener->setPaused(paused);
    }
    // Listeners still in the queue are missing from the node table, so their state is set here.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getNode() == target)
            listener->setPaused(paused);
    }
    // Resumed listeners take their place in the order again.
    if (!paused)
        setDirtyForNode(target);
    // setDirtyForNode above already went through the whole subtree, and each recursive resume does
    // so again; the set of dirty nodes absorbs the repeats.
    if (recursive) {
        for (Node* child : target->getChildren())
            setPausedForTarget(child, paused, true);
    }
}

void EventDispatcher::setDirtyForNode(Node* node)
{
    if (!node)
        return;
    // Nothing is sorted now: the node is noted and the next dispatch does the work, so many
    // changes between two events cost one sort. Nodes without listeners are left out, but their
    // children are still visited.
    if (_nodeListenersMap.count(node))
        _dirtyNodes.insert(node);
    for (Node* child : node->getChildren())
        setDirtyForNode(child);
}

// --- sorting ----------------------------------------------------------------

EventDispatcher::ListenerBucket* EventDispatcher::findBucket(const EventListener::ListenerID& listenerId) const
{
    // Looks the id up without creating a bucket, as operator[] would.
    auto found = _listenerMap.find(listenerId);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerId, uint32_t flag)
{
    // A new entry starts at zero, and or-ing lets one id be due for both sorts at the same time.
    _priorityDirtyFlagMap[listenerId] |= flag;
}

void EventDispatcher::updateDirtyFlagForSceneGraph()
{
    // One changed node marks each id it has a listener for. A node whose listeners were removed
    // after it was marked has no entry any more and is skipped.
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end())
            continue;
        for (EventListener* listener : *found->second)
            setDirty(listener->getListenerId(), SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerId)
{
    auto found = _priorityDirtyFlagMap.find(listenerId);
    if (found == _priorityDirtyFlagMap.end() || found->second == NONE)
        return;
    const uint32_t flag = found->second;
    // Cleared before sorting, because the postponed case below sets the scene-graph bit again;
    // clearing afterwards would wipe that mark out.
    found->second = NONE;

    if (flag & FIXED_PRIORITY)
        sortEventListenersOfFixedPriority(listenerId);

    if (flag & SCENE_GRAPH_PRIORITY) {
        Scene* rootNode = Director::getInstance()->getRunningScene();
        if (rootNode)
            sortEventListenersOfSceneGraphPriority(listenerId, rootNode);
        else
            setDirty(listenerId, SCENE_GRAPH_PRIORITY);  // postponed until a scene runs
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerId)
{
    ListenerBucket* bucket = findBucket(listenerId);
    if (!bucket)
        return;
    std::vector<EventListener*>* list = bucket->getFixedPriorityListeners();
    if (!list)
        return;
    // Lower numbers are called first, and the stable sort keeps listeners of equal priority in the
    // order in which they were added.
    std::stable_sort(list->begin(), list->end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    // Marks where the scene graph cuts in. Priorities -5, -1, 2 and 7 give a count of 2: the first
    // two run before the scene-graph listeners and the other two after them.
    int64_t negativeCount = 0;
    for (const EventListener* listener : *list) {
        if (listener->getFixedPriority() >= 0)
            break;
        ++negativeCount;
    }
    bucket->setNegativeCount(negativeCount);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerId,
                                                             Node* rootNode)
{
    ListenerBucket* bucket = findBucket(listenerId);
    if (!bucket)
        return;
    std::vector<EventListener*>* list = bucket->getSceneGraphPriorityListeners();
    if (!list)
        return;

    // Ranks are numbered afresh from the current tree, so changes of parent or Z order since the
    // last sort are taken in.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Ranks start at 1, so a node that the walk from the running scene did not reach gets 0 and
    // its listeners come last.
    auto rankOf = [this](const EventListener* listener) {
        auto found = _nodePriorityMap.find(listener->getNode());
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    // Descending, because later-drawn nodes have higher ranks: what lies on top is asked first.
    std::stable_sort(list->begin(), list->end(),
                     [&](const EventListener* a, const EventListener* b) { return rankOf(a) > rankOf(b); });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // The loops below expect the children in ascending local Z; the first one stops at the first
    // child that is not negative.
    node->sortAllChildren();

    // Nodes without listeners need no rank, but the walk still descends through them to reach
    // their children.
    auto record = [this](Node* target) {
        if (_nodeListenersMap.count(target))
            _globalZOrderNodeMap[target->getGlobalZOrder()].push_back(target);
    };

    const Vector<Node*>& children = node->getChildren();
    const size_t childrenCount = children.size();
    // With childless children at local Z -2, -1, 0 and 3, all of one global Z, the order is -2,
    // -1, the node, 0, 3, giving ranks 1 to 5. Listeners on the child at 3 are then called first.
    if (childrenCount > 0) {
        size_t i = 0;
        // Children drawn before the node: the leading ones of negative Z.
        for (; i < childrenCount; ++i) {
            Node* child = children.at(i);
            if (child && child->getLocalZOrder() < 0)
                visitTarget(child, false);
            else
                break;
        }
        record(node);
        for (; i < childrenCount; ++i) {
            if (Node* child = children.at(i))
                visitTarget(child, false);
        }
    } else {
        record(node);
    }

    // Ranks are given once the whole tree has been recorded, because global Z outranks tree order.
    // If C (global Z 1) is visited before A and B (both 0), the ranks are A 1, B 2, C 3.
    if (isRootNode) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap)
            globalZOrders.push_back(entry.first);
        std::stable_sort(globalZOrders.begin(), globalZOrders.end());
        for (float globalZOrder : globalZOrders) {
            for (Node* target : _globalZOrderNodeMap[globalZOrder])
                _nodePriorityMap[target] = ++_nodePriorityIndex;
        }
        // The map is shared by the whole recursion, so it must be empty again before the next
        // sort; left-over node pointers would be ranked a second time.
        _globalZOrderNodeMap.clear();
    }
}

// --- delivery ---------------------------------------------------------------

bool EventDispatcher::isEligible(const EventListener* listener)
{
    // Registration is tested too, since a listener removed during a dispatch stays in its list
    // until the dispatch is over.
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

bool EventDispatcher::contains(const std::vector<EventListener*>& list, const EventListener* listener)
{
    return std::find(list.begin(), list.end(), listener) != list.end();
}

void EventDispatcher::dispatchEvent(Event* event)
{
    // While disabled, events are dropped rather than kept, and dirty nodes wait for the next event
    // that gets through.
    if (!_isEnabled || !event)
        return;

    // Must come before the sorting, which looks at the flags per id and not at the dirty nodes.
    updateDirtyFlagForSceneGraph();

    // From here to the return, additions and removals are queued instead of changing the lists.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const std::string listenerId = listenerIdFor(event);
    sortEventListeners(listenerId);

    // Without a bucket there is nobody to call, but updateListeners still runs below and applies
    // changes queued by sorting or by other dispatches.
    if (ListenerBucket* bucket = findBucket(listenerId)) {
        auto onEvent = [event](EventListener* listener) {
            event->setCurrentTarget(listener->getNode());
            listener->getOnEvent()(event);
            return event->isStopped();
        };
        // Mouse events take the camera walk, as touches do, so a node is asked only for cameras
        // that its mask matches.
        if (event->getType() == Event::Type::MOUSE)
            dispatchTouchEventToListeners(bucket, onEvent);
        else
            dispatchEventToListeners(bucket, onEvent);
    }

    // Runs while the guard is still alive, so the count is 1 in the outermost dispatch and higher
    // in a nested one.
    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData)
{
    // The event lives on the stack and delivery is finished on return, so `userData` need only
    // stay valid for the length of this call.
    EventCustom event(eventName);
    event.setUserData(userData);
    dispatchEvent(&event);
}

// The lists walked here stay in place during the walk: nothing is erased or
// inserted before the outermost dispatch ends, except by a handler that
// stops the walk. A nested dispatch may re-sort them, so they are walked by
// index.
void EventDispatcher::dispatchEventToListeners(ListenerBucket* bucket, const Handler& onEvent)
{
    dispatchAroundSceneGraph(bucket, onEvent, [&](const std::vector<EventListener*>& sceneGraph) {
        // Eligibility is tested just before each call, so a listener paused or removed by an
        // earlier callback is passed over.
        for (size_t j = 0; j < sceneGraph.size(); ++j) {
            EventListener* listener = sceneGraph[j];
            if (isEligible(listener) && onEvent(listener))
                return true;
        }
        return false;
    });
}

void EventDispatcher::dispatchTouchEventToListeners(ListenerBucket* bucket, const Handler& onEvent)
{
    dispatchAroundSceneGraph(bucket, onEvent, [&](const std::vector<EventListener*>& sceneGraph) {
        // Without a running scene there is no camera to ask; returning false lets the positive
        // fixed priorities still have their turn.
        Scene* scene = Director::getInstance()->getRunningScene();
        if (!scene)
            return false;
        // The walk repeats once per camera, so it uses a snapshot that a nested sort cannot
        // reorder. Eligibility is judged now; listeners removed later are caught by the node test
        // below.
        std::vector<EventListener*> listeners;
        listeners.reserve(sceneGraph.size());
        for (EventListener* listener : sceneGraph) {
            if (isEligible(listener))
                listeners.push_back(listener);
        }

        // Held for the walk: a callback may remove a camera, or the scene
        // itself, from the tree.
        const std::vector<Camera*>& sceneCameras = scene->getCameras();
        Vector<Camera*> cameras(sceneCameras.size());
        for (Camera* camera : sceneCameras)
            cameras.pushBack(camera);
        scene->retain();
        bool stopped = false;
        // Cameras are asked from the last of the scene's list to the first, and hidden ones are
        // skipped.
        for (auto it = cameras.getData().rbegin(); it != cameras.getData().rend() && !stopped; ++it) {
            Camera* camera = *it;
            if (!camera->isVisible())
                continue;
            // Callbacks can ask which camera they are being called for; the value is cleared after
            // the loop so that it does not outlive the walk.
            Camera::setVisitingCamera(camera);
            const unsigned short cameraFlag = camera->getCameraFlag();
            for (EventListener* listener : listeners) {
                // Removal sets the node to null, which filters out listeners dropped since the
                // snapshot. The mask test is per camera: a node of mask 3 matches flags 1 and 2,
                // so its listener may be called for both unless one call stops the walk.
                Node* node = listener->getNode();
                if (!node || (node->getCameraMask() & cameraFlag) == 0)
                    continue;
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        Camera::setVisitingCamera(nullptr);
        scene->release();
        return stopped;
    });
}

void EventDispatcher::dispatchAroundSceneGraph(ListenerBucket* bucket, const Handler& onEvent,
                                               const SceneGraphWalk& walkSceneGraph)
{
    std::vector<EventListener*>* fixed = bucket->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = bucket->getSceneGraphPriorityListeners();
    const size_t negativeCount = static_cast<size_t>(bucket->getNegativeCount());

    // The index carries over between the two fixed loops: with priorities -3 and 5 the first loop
    // ends at 1, and the second starts there. The size test covers a negative count larger than
    // the list.
    size_t i = 0;
    if (fixed) {
        for (; i < negativeCount && i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && onEvent(listener))
                return;
        }
    }
    // True means that a handler ended the walk, so the positive priorities are not asked either.
    if (sceneGraph && walkSceneGraph(*sceneGraph))
        return;
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && onEvent(listener))
                return;
        }
    }
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    ListenerBucket* oneByOneListeners = findBucket(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerBucket* allAtOnceListeners = findBucket(EventListenerTouchAllAtOnce::LISTENER_ID);

    // Pending changes wait for the next dispatch.
    if (!oneByOneListeners && !allAtOnceListeners)
        return;

    // A swallowed touch has to be hidden only when both kinds of listeners exist; otherwise no
    // second pass would see it.
    const bool isNeedsMutableSet = oneByOneListeners && allAtOnceListeners;

    // A callback may replace the event's touches: walk a copy.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches = originalTouches;
    // Index in mutableTouches of the touch being delivered. For A, B, C with B swallowed: A moves
    // it to 1, B is erased there and it stays at 1, where C now stands.
    size_t cursor = 0;

    if (oneByOneListeners) {
        // Each touch goes through the whole listener order before the next one starts.
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                // The walk works on a snapshot, so a listener that an earlier callback removed can
                // still turn up here.
                if (!listener->isRegistered())
                    return false;

                event->setCurrentTarget(listener->getNode());

                bool isClaimed = false;
                const EventTouch::EventCode eventCode = event->getEventCode();
                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // The claim is what lets later phases of this touch reach the listener.
                        // None is stored when the callback has just unregistered it.
                        if (isClaimed && listener->isRegistered())
                            listener->_claimedTouches.push_back(touch);
                    }
                } else if (std::find(listener->_claimedTouches.begin(), listener->_claimedTouches.end(), touch) !=
                           listener->_claimedTouches.end()) {
                    // Moves, ends and cancels go only to listeners that claimed this touch when it
                    // began; others fall through as not claimed.
                    isClaimed = true;
                    // Runs after the callback, so the touch still counts as claimed during it, and
                    // searches again because the callback may have changed the list.
                    auto forget = [listener, touch] {
                        auto& claimed = listener->_claimedTouches;
                        auto it = std::find(claimed.begin(), claimed.end(), touch);
                        if (it != claimed.end())
                            claimed.erase(it);
                    };
                    switch (eventCode) {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved)
                            listener->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                        if (listener->onTouchEnded)
                            listener->onTouchEnded(touch, event);
                        if (listener->isRegistered())
                            forget();
                        break;
                    case EventTouch::EventCode::CANCELLED:
                        if (listener->onTouchCancelled)
                            listener->onTouchCancelled(touch, event);
                        if (listener->isRegistered())
                            forget();
                        break;
                    case EventTouch::EventCode::BEGAN:
                        break;
                    }
                }

                // The early return further down skips the closing updateListeners, so the queued
                // changes are applied here. Erasing from the lists is possible because returning
                // true ends the walk.
                if (event->isStopped()) {
                    updateListeners(event);
                    return true;
                }

                // Returning true keeps the touch from all later one-by-one listeners, whether or
                // not an all-at-once list exists.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (isNeedsMutableSet && cursor < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(cursor));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchTouchEventToListeners(oneByOneListeners, onTouchEvent);
            if (event->isStopped())
                return;
            // After a swallow the next touch has already moved into this position, so the index
            // must not advance.
            if (!isSwallowed)
                ++cursor;
        }
    }

    // When every touch was swallowed, the second pass has nothing to deliver and is left out.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        // Each listener is called once with all remaining touches. There is no claim or swallowing
        // here, so only a stopped event ends the walk early.
        auto onTouchesEvent = [&](EventListener* l) -> bool {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;

            event->setCurrentTarget(listener->getNode());

            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                if (listener->onTouchesBegan)
                    listener->onTouchesBegan(mutableTouches, event);
                break;
            case EventTouch::EventCode::MOVED:
                if (listener->onTouchesMoved)
                    listener->onTouchesMoved(mutableTouches, event);
                break;
            case EventTouch::EventCode::ENDED:
                if (listener->onTouchesEnded)
                    listener->onTouchesEnded(mutableTouches, event);
                break;
            case EventTouch::EventCode::CANCELLED:
                if (listener->onTouchesCancelled)
                    listener->onTouchesCancelled(mutableTouches, event);
                break;
            }

            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };

        dispatchTouchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped())
            return;
    }

    updateListeners(event);
}

void EventDispatcher::updateListeners(Event* event)
{
    // Only the outermost dispatch changes the lists.
    if (_inDispatch > 1)
        return;

    // Collects the references of dropped entries so that no listener is destroyed while lists and
    // iterators are in use.
    std::vector<EventListener*> released;

    // Unregistered listeners of the ids just delivered leave their lists.
    auto dropUnregistered = [&](const EventListener::ListenerID& listenerId) {
        ListenerBucket* bucket = findBucket(listenerId);
        if (!bucket)
            return;
        auto dropFrom = [&](std::vector<EventListener*>* list) {
            if (!list)
                return false;
            for (auto it = list->begin(); it != list->end();) {
                EventListener* listener = *it;
                if (!listener->isRegistered()) {
                    // Also leaves the removal queue, or the last step below would come across a
                    // listener whose list entry is already gone.
                    eraseFirst(_toRemovedListeners, listener);
                    released.push_back(listener);
                    it = list->erase(it);
                } else {
                    ++it;
                }
            }
            return list->empty();
        };
        if (dropFrom(bucket->getSceneGraphPriorityListeners()))
            bucket->clearSceneGraphListeners();
        if (dropFrom(bucket->getFixedPriorityListeners()))
            bucket->clearFixedPriorityListeners();
    };

    if (event->getType() == Event::Type::TOUCH) {
        dropUnregistered(EventListenerTouchOneByOne::LISTENER_ID);
        dropUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        dropUnregistered(listenerIdFor(event));
    }

    // Buckets of all ids are swept, not just those of this event, and the dirty flag goes with
    // each erased bucket.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        if (entry->second->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
    }

    // Additions come before the queued removals, so that forceAddEventListener can cancel the
    // removal of a listener that was taken out and registered again in one dispatch.
    if (!_toAddedListeners.empty()) {
        // Moved to a local first, so the loop does not depend on the member queue, which is
        // explicitly emptied for later registrations.
        const std::vector<EventListener*> toAdd = std::move(_toAddedListeners);
        _toAddedListeners.clear();
        for (EventListener* listener : toAdd)
            forceAddEventListener(listener);
    }

    // What is left belongs to ids other than the delivered ones, for example a touch listener
    // removed by a custom event's callback.
    if (!_toRemovedListeners.empty()) {
        const std::vector<EventListener*> toRemove = std::move(_toRemovedListeners);
        _toRemovedListeners.clear();
        for (EventListener* listener : toRemove) {
            // Each listener queued here is still in its list, which holds
            // its reference.
            ListenerBucket* bucket = findBucket(listener->getListenerId());
            if (!bucket)
                continue;
            auto eraseFrom = [&](std::vector<EventListener*>* list) {
                if (list && eraseFirst(*list, listener)) {
                    released.push_back(listener);
                    return true;
                }
                return false;
            };
            if (!eraseFrom(bucket->getSceneGraphPriorityListeners()))
                eraseFrom(bucket->getFixedPriorityListeners());
            if (bucket->getSceneGraphPriorityListeners() && bucket->getSceneGraphPriorityListeners()->empty())
                bucket->clearSceneGraphListeners();
            if (bucket->getFixedPriorityListeners() && bucket->getFixedPriorityListeners()->empty())
                bucket->clearFixedPriorityListeners();
        }
    }

    // Last step, once all tables agree. The dispatch still counts as running, so a destructor that
    // registers or removes listeners only queues the change for the next dispatch.
    releaseAll(released);
}

}  // namespace gx
