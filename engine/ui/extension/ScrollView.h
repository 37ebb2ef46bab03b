// A fixed window onto a larger content node that one finger drags and two
// fingers pinch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Vec2.h"
#include "renderer/CustomCommand.h"
#include "scene/Layer.h"
#include "scene/actions/ActionTweenDelegate.h"

namespace gx {

class Action;
class EventListenerTouchOneByOne;

namespace extension {

class ScrollView;

// Told when the content of a scroll view moves or zooms. Not retained by
// the view.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

// The view is a rectangle of `viewSize` at the layer's origin; the container
// (a child of the view) moves under it and is drawn clipped to it with the
// GL scissor. A drag moves the container only once the finger has gone 7/160
// inch; past the content's edges it follows at 0.35 of the finger's speed
// when bouncing is on. A release keeps the container sliding, slowing by 5 %
// a frame, and then moves it back inside its edges in 0.15 s. The content
// offset is the container's position.
//
// Children added to the view go to the container. Main thread only.
class ScrollView : public Layer, public ActionTweenDelegate {
public:
    // NONE is used only by the table view: no direction applied yet.
    enum class Direction : int32_t {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    // A 200 x 200 view over a new container layer.
    static ScrollView* create();
    // A view of `size` over `container` (a new layer when null).
    static ScrollView* create(Size size, Node* container = nullptr);

    ~ScrollView() override;

    bool init() override;
    virtual bool initWithViewSize(Size size, Node* container = nullptr);

    // Registers or removes the view's own one-touch listener (swallowing,
    // with the view's drawing order). Disabling also forgets the touches.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const;

    // --- offsets ---

    // Moves the container to `offset` (within its limits when bouncing is
    // off) and tells the delegate; animated means in 0.15 s.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 getContentOffset();
    // Moves the container to `offset` in `dt` seconds, telling the delegate
    // every frame; an earlier animated move stops first.
    void setContentOffsetInDuration(Vec2 offset, float dt);
    // Moves the container by `delta` in `dt` seconds with an ease in and
    // out; no limits, and earlier moves keep running.
    void scrollByInDuration(Vec2 delta, float dt);
    // Stops the move of setContentOffsetInDuration and tells the delegate.
    void stopAnimatedContentOffset();

    // Gives the container the scale, clamped to [minScale, maxScale] (both
    // 1), about the pinch's centre or the view's centre, and tells the
    // delegate.
    void setZoomScale(float scale);

    // The smallest and largest positions of the container that keep the
    // view covered (the content's edges at the view's edges).
    Vec2 minContainerOffset();
    Vec2 maxContainerOffset();

    // Moves the container back within its limits on the scrolling axes.
    void relocateContainer(bool animated);

    // --- settings ---

    Size getViewSize() const { return _viewSize; }
    Node* getContainer() { return _container; }
    Direction getDirection() const { return _direction; }
    virtual void setDirection(Direction direction) { _direction = direction; }
    ScrollViewDelegate* getDelegate() { return _delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    bool isBounceable() const { return _bounceable; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isDragging() const { return _dragging; }
    bool isTouchMoved() const { return _touchMoved; }
    // The touches the view follows now (not retained).
    const std::vector<Touch*>& getTouches() const { return _touches; }

    // The view rectangle in world space: the origin converted, the size
    // scaled by the view's and its ancestors' scales.
    Rect getViewRect();
    // False as soon as an ancestor is invisible.
    bool hasVisibleParents() const;

    // --- Node and Layer ---

    // The container's size (the view's own size stays the view size).
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    using Layer::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Layer::visit;

    // setZoomScale(value); the key is ignored.
    void updateTweenAction(float value, const std::string& key) override;

protected:
    ScrollView();

    // Per frame after a release: slides the container on and stops it at
    // the limits or when it is slow.
    void deaccelerateScrolling(float dt);
    // Per frame during an animated move: tells the delegate; ends itself
    // once a drag starts.
    void performedAnimatedScroll(float dt);
    // At the end of an animated move.
    void stoppedAnimatedScroll(Node* node);
    // The limits a fling may reach when bouncing is on: 20 % of the view
    // beyond the container's limits.
    void updateInset();

    void beforeDraw();
    void onBeforeDraw();
    void afterDraw();
    void onAfterDraw();

    ScrollViewDelegate* _delegate = nullptr;
    Direction _direction = Direction::BOTH;
    bool _dragging = false;
    Node* _container = nullptr;
    bool _touchMoved = false;
    Vec2 _maxInset;
    Vec2 _minInset;
    bool _bounceable = false;
    bool _clippingToBounds = false;
    Vec2 _scrollDistance;
    Vec2 _touchPoint;
    float _touchLength = 0.0f;
    std::vector<Touch*> _touches;
    Size _viewSize;
    float _minScale = 0.0f;
    float _maxScale = 0.0f;
    Rect _parentScissorRect;
    bool _scissorRestored = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    CustomCommand _beforeDrawCommand;
    CustomCommand _afterDrawCommand;
    Action* _animatedScroll = nullptr;
};

}  // namespace extension
}  // namespace gx
