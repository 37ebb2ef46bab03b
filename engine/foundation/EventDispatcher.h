// Delivers the engine's events to the listeners registered for them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/EventListener.h"
#include "foundation/Ref.h"

namespace gx {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Scene;

// One dispatcher exists, owned by the director; it starts disabled and drops
// every event until it is enabled.
//
// Two kinds of registration decide the order of delivery:
// - a scene-graph listener is bound to a node: listeners of nodes drawn
//   later (on top) hear an event before those drawn earlier;
// - a fixed-priority listener has a non-zero priority: negative ones come
//   before all scene-graph listeners, positive ones after them, each in
//   ascending order (equal priorities in registration order).
//
// Touches: single-touch listeners claim a touch when it begins, and only
// the claimers hear its moves and end; a swallowing claimer hides the touch
// from every listener after it. Multi-touch listeners hear what is left.
//
// Listeners may be added and removed from inside callbacks: changes made
// during a dispatch are queued and applied when the outermost dispatch
// ends, so a listener added hears only later events and one removed hears
// nothing more. Listeners stay retained until then, so a callback may
// remove any listener or destroy any node. Lists are re-sorted lazily, only
// for ids that something marked dirty. Nodes are never retained.
//
// Main thread only.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // --- registration ---

    // Binds `listener` to `node`: it is ordered by the node's place in the
    // scene graph, and paused while the node is not running. Nothing happens
    // when either is null, when the listener's checkAvailable is false or
    // when it is registered already.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Registers `listener` with a fixed, non-zero priority. Nothing happens
    // for a null listener, a priority of 0, a listener whose checkAvailable
    // is false or one registered already.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener at priority 1. Returned autoreleased, registered (and
    // so retained) only when `callback` is set.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // --- removal ---

    // Unregisters and releases `listener`; nothing for null or an unknown
    // one.
    void removeEventListener(EventListener* listener);
    // Removes the listeners bound to `target` (and to its descendants when
    // `recursive`), registered or queued.
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // Removes every listener of one id.
    void removeListenersWithId(const EventListener::ListenerID& listenerId);
    // Removes every listener except those of the engine's internal events
    // ("event_come_to_foreground", "event_come_to_background",
    // "event_renderer_recreated").
    void removeAllEventListeners();

    // --- node state ---

    // Pauses / resumes the listeners bound to `target` (and its
    // descendants when `recursive`). Resuming also marks the nodes dirty.
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    // The scene-graph order of `node` and its subtree may have changed: the
    // ids of their listeners are re-sorted before the next delivery.
    void setDirtyForNode(Node* node);

    // --- delivery ---

    void dispatchEvent(Event* event);
    // Builds an EventCustom of that name with `userData` and dispatches it.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

protected:
    // What must be re-sorted before the next delivery to an id.
    enum ResortFlag : uint32_t {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
    };

    // The listeners of one id: fixed-priority ones (negative priorities
    // leading after a sort) and scene-graph ones. Each list is made on first
    // use.
    class ListenerBucket {
    public:
        ListenerBucket();
        ~ListenerBucket();
        ListenerBucket(const ListenerBucket&) = delete;
        ListenerBucket& operator=(const ListenerBucket&) = delete;

        // Into the fixed list for a non-zero priority, else the scene-graph
        // list.
        void push_back(EventListener* listener);
        // Both lists absent or empty.
        bool empty() const;

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }
        void clearFixedPriorityListeners() { _fixedListeners.reset(); }
        void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }

        // The number of leading fixed listeners with a negative priority.
        int64_t getNegativeCount() const { return _negativeCount; }
        void setNegativeCount(int64_t count) { _negativeCount = count; }

    private:
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        int64_t _negativeCount = 0;
    };

    // Touch events go through here (from dispatchEvent, which counts the
    // dispatch depth).
    void dispatchTouchEvent(EventTouch* event);

private:
    // A handler returns true to end the walk.
    using Handler = std::function<bool(EventListener*)>;

    // Registration after the checks: inserted now, or queued while a
    // dispatch runs; retained either way.
    void addEventListener(EventListener* listener);
    // The insert step.
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);

    ListenerBucket* findBucket(const EventListener::ListenerID& listenerId) const;
    void setDirty(const EventListener::ListenerID& listenerId, uint32_t flag);
    // Folds the dirty nodes into the resort flags of their listeners' ids.
    void updateDirtyFlagForSceneGraph();

    // The sort step for one id.
    void sortEventListeners(const EventListener::ListenerID& listenerId);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerId);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerId, Node* rootNode);
    // The ranking pass.
    void visitTarget(Node* node, bool isRootNode);

    // The general walk and the touch walk.
    void dispatchEventToListeners(ListenerBucket* bucket, const Handler& onEvent);
    void dispatchTouchEventToListeners(ListenerBucket* bucket, const Handler& onEvent);
    // What both walks share: the fixed listeners below 0, then the
    // scene-graph list through `walkSceneGraph` (true: the event stopped),
    // then the other fixed ones; a handler returning true ends the walk.
    using SceneGraphWalk = std::function<bool(const std::vector<EventListener*>&)>;
    void dispatchAroundSceneGraph(ListenerBucket* bucket, const Handler& onEvent, const SceneGraphWalk& walkSceneGraph);

    // Pauses or resumes the listeners of `target` (and of its descendants
    // when `recursive`).
    void setPausedForTarget(Node* target, bool paused, bool recursive);

    // Applies the changes queued during dispatches (outermost dispatch
    // only).
    void updateListeners(Event* event);

    static bool isEligible(const EventListener* listener);
    static bool contains(const std::vector<EventListener*>& list, const EventListener* listener);

    std::unordered_map<std::string, std::unique_ptr<ListenerBucket>> _listenerMap;
    std::unordered_map<std::string, uint32_t> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace gx
