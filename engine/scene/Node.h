// The base of everything that is drawn or groups drawn things.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/AffineTransform.h"
#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Quaternion.h"
#include "foundation/Ref.h"
#include "foundation/Scheduler.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "foundation/Vec3.h"
#include "foundation/Vector.h"

namespace gx {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Touch;

// Flags passed down the visit and into draw.
// The node's transform changed since the last visit, or an ancestor's did.
constexpr uint32_t VISIT_TRANSFORM_DIRTY = 1;
// The node's content size changed, or an ancestor's did.
constexpr uint32_t VISIT_SIZE_DIRTY = 2;

// A node has a position, anchor point, size, scale, rotation and skew, a
// local Z order, a tag and a name, an ordered list of retained children and
// a weak pointer to its parent. The scheduler, the action manager and the
// event dispatcher attach per-frame updates, actions and listeners to it.
//
// Lifecycle: a node is entered when it joins a running tree (onEnter, then
// onEnterTransitionDidFinish once its scene is fully shown) and exited when
// it leaves (onExitTransitionDidStart, then onExit); cleanup stops what the
// node has scheduled, for good. Whatever is registered for a node that is
// not running is registered paused and resumed by onEnter.
//
// Children are kept in the order of their sort key (local Z order, then
// order of arrival). Adding and reordering only mark the list; the visit
// sorts it once per frame.
//
// Transforms are computed lazily: setters only mark flags; the node-to-parent
// matrix is rebuilt when asked for, its inverse likewise, and the visit
// recomputes model-view matrices only along changed paths.
//
// Main thread only.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A new autoreleased node, or null.
    static Node* create();

    ~Node() override;

    virtual std::string getDescription() const;

    // --- Z order ---

    // Changes the order among siblings; the parent re-sorts at its next
    // visit. The same value again does nothing.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the local Z order only: no re-sorting, no notification.
    virtual void assignLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    // The order of this node's render commands in the renderer's queues.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    // Gives the node the next arrival number (the process-wide counter's
    // next value, 1 first).
    void updateOrderOfArrival();
    uint32_t getOrderOfArrival() const { return static_cast<uint32_t>(_localZOrderAndArrival & 0xffffffffu); }
    // Local Z order in the high 32 bits, arrival number in the low ones.
    int64_t getSortKey() const { return _localZOrderAndArrival; }

    // --- Scale ---

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    // Sets X, Y and Z.
    virtual void setScale(float scale);
    // Scale X, whatever Y and Z are.
    virtual float getScale() const { return _scaleX; }
    // Sets X and Y; Z is unchanged.
    virtual void setScale(float scaleX, float scaleY);

    // --- Position ---

    // In the parent's space; cancels the normalized mode.
    virtual void setPosition(const Vec2& position);
    // As a fraction of the parent's content size, applied at every visit
    // that follows a change of it. Only for attached nodes.
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return getPositionNormalized(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // --- Skew (degrees) ---

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    // --- Anchor point and size ---

    // Normalized: (0, 0) is the lower-left corner, (1, 1) the upper-right.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    // The untransformed size, in points.
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    // An invisible node is neither drawn nor updated, with its whole subtree.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // --- Rotation (degrees, clockwise on screen) ---

    // Rotation about Z (both Z rotation parts).
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    // Rotation about X, about Y and about Z.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    // Sets the quaternion; the angles are recomputed from it.
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    // The Z rotation applied to the X axis only (skews the node when it
    // differs from the Y part).
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    // The Z rotation applied to the Y axis only.
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // When set, the position places the lower-left corner instead of the
    // anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- Children ---

    // The child must not be null, must have no parent and must not be an
    // ancestor of this node. It is retained. When this node runs, the child
    // is entered at once.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // The first child with that tag in the current list order, or null.
    virtual Node* getChildByTag(int tag) const;
    // The first child with exactly that name, or null.
    virtual Node* getChildByName(const std::string& name) const;
    // Calls `callback` with every node matched by `name`, until the callback
    // returns true. `name` is a path of regular expressions, each matched
    // against a whole node name, separated by "/": "a/b" finds the children
    // named b of the children named a. A leading "//" searches at every
    // depth; a trailing "/.." finds the named children among children whose
    // whole name is letters or digits. A pattern that is not a valid
    // regular expression matches nothing.
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual ssize_t getChildrenCount() const { return static_cast<ssize_t>(_children.size()); }

    // Stores the parent (not retained); used by the child-list operations.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    // Removes this node from its parent, with cleanup; nothing for a root.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    // Exits the child when this node runs, cleans it up when asked, detaches
    // and releases it. Nothing when it is not a child.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Gives `child` (a child of this node) a new local Z order and arrival
    // number; the list is re-sorted at the next visit.
    virtual void reorderChild(Node* child, int localZOrder);
    // Sorts the children by local Z order, then order of arrival, when
    // something changed the order.
    virtual void sortAllChildren();

    // --- Identity and user data ---

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    // Not owned.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    // Retained.
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    // --- The program that draws the node ---

    // The shared state of `program`, bound to this node (retained).
    virtual void setGLProgram(GLProgram* program);
    // `state` (retained), bound to this node; null drops the current one.
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    // The program of the state, or null without one.
    GLProgram* getGLProgram() const;

    // --- Lifecycle ---

    // Between onEnter and onExit.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Removes the node's actions, timers and listeners for good, and those
    // of its whole subtree.
    virtual void cleanup();

    // --- Drawing ---

    // Queues the node's render commands with `transform` as the model-view
    // matrix. Empty here.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // The per-frame walk: updates the model-view matrix where needed and
    // draws the children of negative local Z, the node, then the others.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // The scene at the root of this node's tree, or null (also for a scene
    // itself).
    virtual Scene* getScene() const;

    // The content rectangle in the parent's space (axis-aligned box around
    // the transformed corners).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // --- Services ---

    // Each setter makes the old service forget this node first.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Starts `action` on this node (paused while the node is not running);
    // returns it.
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    ssize_t getNumberOfRunningActions() const;

    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    // A per-frame call of update(dt) at priority 0 (or `priority`: lower runs
    // earlier).
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // A timer calling `selector` on this node: every frame, every `interval`
    // seconds, or once after `delay` seconds.
    void schedule(ScheduleSelector selector);
    void schedule(ScheduleSelector selector, float interval);
    void scheduleOnce(ScheduleSelector selector, float delay);
    // Removes that timer; a null selector does nothing.
    void unschedule(ScheduleSelector selector);
    // Removes every timer of this node and its per-frame update.
    void unscheduleAllCallbacks();

    // Resumes / pauses this node's timers, update, actions and listeners
    // (not those of its children).
    virtual void resume();
    virtual void pause();

    // The per-frame update, when scheduled.
    virtual void update(float delta);

    // Lets every child update its batched geometry.
    virtual void updateTransform();

    // --- Components ---

    // The component of that name, or null.
    Component* getComponent(const std::string& name);
    // Attaches `component` under its name and (every time) schedules the
    // per-frame update, which steps the components. False when the node has
    // a component of that name already.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    // Detaches every component and unschedules the per-frame update.
    virtual void removeAllComponents();

    // --- Transforms ---

    // The node-to-parent matrix, rebuilt when the node changed.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // The product of the matrices from this node up to (not including)
    // `ancestor`; a null ancestor gives the node-to-world matrix.
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    // Replaces the node-to-parent matrix until the next geometric change.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    // The inverse of the node-to-parent matrix (kept until the next change).
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    // Changes whenever any node's geometry changes (position, rotation,
    // scale, skew, anchor, size, parent or a set transform): a world
    // transform cached with it is still right while it is unchanged.
    static uint64_t getTransformGeneration() { return s_transformGeneration; }
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }
    // An extra matrix applied after the node's own transform; null removes
    // it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform);

    // The parent's model-view matrix times the node-to-parent matrix.
    Mat4 transform(const Mat4& parentTransform);
    // The model-view matrix of the last visit.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // --- Coordinate conversion ---

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;

    // --- Opacity and colour (0 to 255) ---

    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // --- Cameras ---

    // Drawn only in the passes of cameras whose flag shares a bit with the
    // mask.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }
    // True when no camera is visiting or the visiting camera's flag shares a
    // bit with the node's camera mask.
    bool isVisitableByVisitingCamera() const;

    virtual bool init();

protected:
    Node();

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Rebuilds vertex colours from the displayed colour and opacity. Empty
    // here.
    virtual void updateColor() {}

    // The flags for this node and its children at a visit; refreshes the
    // model-view matrix when the node or an ancestor changed.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // The same, with whether the visiting camera sees this node worked out.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags, bool visibleByCamera);
    // The local transform with a rotation (or skew) into _transform.
    void buildRotatedTransform(float x, float y, float z) const;

    // Geometric change: transform, inverse and transform-updated flags.
    void markTransformDirty()
    {
        _transformDirty = true;
        _inverseDirty = true;
        _transformUpdated = true;
        ++s_transformGeneration;
    }

    // Counts the geometric changes of every node (main thread): what is
    // derived from world transforms stays valid while the count holds.
    static uint64_t s_transformGeneration;

    // The run-time steps shared with ProtectedNode.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, ssize_t index, bool doCleanup);
    // After `child` is parented to this node and put in one of its lists:
    // the enter callbacks while running, and the cascades.
    void enterAddedChild(Node* child);
    // Takes `child` (or every node) out of `list`, this node's children or
    // another list of nodes parented to it: the exit callbacks while
    // running, cleanup when asked, then unparented and erased unless a
    // callback took it out already.
    void detachFromList(Vector<Node*>& list, Node* child, bool doCleanup);
    void detachAllFromList(Vector<Node*>& list, bool doCleanup);
    // Calls `function` with each node of `list` (this node's children or
    // another list of nodes parented to it) that is still parented to this
    // node when its turn comes; the nodes may change the list meanwhile.
    void forEachChildSafely(const Vector<Node*>& list, const std::function<void(Node*)>& function);
    // The quaternion from the angles (after an angle setter).
    void updateRotationQuat();
    // The angles from the quaternion (after setRotationQuat).
    void updateRotation3D();
    // Whether the script bridge must hear about lifecycle events.
    int getScriptKind() const { return _scriptKind; }

    // The members are laid out by use. Those read or written for every
    // moved node at every frame come first: what a move writes (position,
    // change flags, batch dirty flags) in the 32 bytes after Ref's, then the
    // child list (whether a sprite in a batch node has children), links and
    // order, the rest of the geometry, and the local and model-view matrices
    // the visit writes. Rarely used ones follow. (Starting nodes on a cache
    // line of their own was measured slower: aligned allocations spread the
    // nodes out.)

    // --- What a move writes ---
    Vec2 _position;
    float _positionZ = 0.0f;
    unsigned short _cameraMask = 1;

    bool _visible = true;
    bool _running = false;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    bool _usingNormalizedPosition = false;
    bool _contentSizeDirty = true;
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    mutable bool _additionalTransformDirty = false;
    bool _transformUpdated = true;
    // The local transform has no rotation, skew or additional transform: a
    // scale and a translation in the plane (plus a Z part).
    mutable bool _transformIsPlanar = false;
    // For nodes drawn through a batch (sprites in a batch node): the quad
    // must be rebuilt, and the children were marked too. Every move sets
    // them.
    bool _dirty = false;
    bool _recursiveDirty = false;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;

    // --- Links and order ---
    Vector<Node*> _children;
    Node* _parent = nullptr;
    Director* _director = nullptr;
    GLProgramState* _glProgramState = nullptr;
    // [0] the additional matrix, [1] the node's own matrix (backup); owned.
    mutable Mat4* _additionalTransform = nullptr;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    // --- The rest of the geometry ---
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    Quaternion _rotationQuat;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;

    // --- Written at the visit of a moved node ---
    // The local matrix first: a sprite in a batch node builds only that one,
    // next to the fields above.
    mutable Mat4 _transform;
    Mat4 _modelViewTransform;

    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;

    // --- Used now and then ---
    int64_t _localZOrderAndArrival = 0;

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    Vec2 _normalizedPosition;
    bool _normalizedPositionDirty = false;
    // Set by onEnterTransitionDidFinish, cleared by onEnter.
    bool _isTransitionFinished = false;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    Vec2 _anchorPoint;

    mutable Mat4 _inverse;

    int _tag = INVALID_TAG;
    int _updateScriptHandler = 0;
    int _scriptKind = 0;
    uint64_t _hashOfName = 0;
    std::string _name;

    void* _userData = nullptr;
    Ref* _userObject = nullptr;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    // Made by the first addComponent; owned.
    ComponentContainer* _componentContainer = nullptr;

public:
    // Called at the start of onEnter / onExit / onEnterTransitionDidFinish /
    // onExitTransitionDidStart when set.
    std::function<void()> onEnterCallback;
    std::function<void()> onExitCallback;
    std::function<void()> onEnterTransitionDidFinishCallback;
    std::function<void()> onExitTransitionDidStartCallback;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

// The hit test of menus and widgets: whether the ray through the window
// point `pt` (points from the bottom-left corner), seen through `camera`,
// meets the rectangle `rect` of the plane z = 0 of the space that
// `worldToLocal` maps the world into, edges included. Where the ray meets
// the plane is stored in `p` when it is not null. False without a camera,
// for a rectangle of no width or height, and for a ray parallel to the
// plane.
bool isScreenPointInRect(const Vec2& pt, Camera* camera, const Mat4& worldToLocal, const Rect& rect, Vec3* p);

}  // namespace gx
