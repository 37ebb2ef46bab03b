// The widget scroll view: a clipping layout whose content glides.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "ui/Layout.h"

namespace gx {
namespace ui {

class ScrollViewBar;

// The content is an inner layout at least as large as the view, moved
// inside the view's rectangle and clipped to it. One finger drags it within
// its bounds; a release keeps it gliding, slowing with a quintic ease-out,
// for a time and distance computed from the speed of the last moves (at
// most 5, within 0.5 s). Programmatic scrolls glide to an edge or a
// percentage, jumps move at once. A touch that begins on a widget inside
// the content reaches the view through the widgets' propagation and becomes
// a drag once it moves 7/160 inch along the scrolling direction; the widget
// then loses its highlight, so its release is a cancel. Scroll bars show
// the position and fade after scrolling. Every movement is reported as an
// event. Main thread only.
class ScrollView : public Layout {
public:
    enum class Direction : int32_t {
        NONE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        BOTH = 3,
    };
    enum class EventType : int32_t {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTOSCROLL_ENDED = 12,
    };
    using ScrollViewCallback = std::function<void(Ref* sender, EventType type)>;

    static ScrollView* create();
    ~ScrollView() override;

    // "ScrollView"
    std::string getDescription() const override;
    bool init() override;

    // Also rebuilds the scroll bars for the new direction.
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    Layout* getInnerContainer() const { return _innerContainer; }
    // Never smaller than the view on either axis; keeps the content's left
    // and top edges where they were.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    // --- programmatic scrolling (gliding) ---

    virtual void stopAutoScroll();
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    // The corner ones move only a view that scrolls both ways.
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    // 0 is the top (left), 100 the bottom (right).
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);

    // --- jumps (at once) ---

    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    using Widget::addEventListener;
    virtual void addEventListener(const ScrollViewCallback& callback) { _eventCallback = callback; }

    bool isAutoScrolling() const { return _autoScrolling; }
    bool isScrolling() const { return _scrolling; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }

    // --- scroll bars ---

    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarWidth(float width);
    void setScrollBarAutoHideEnabled(bool enabled);
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

    // --- children go to the inner container ---

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The inner container's.
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    // The inner container lays out its own children.
    void doLayout() override;

    // --- touches and frames ---

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    void onEnter() override;
    void update(float dt) override;

protected:
    ScrollView();

    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void initScrollBar();
    virtual void removeScrollBar();
    // How far the content (moved by `addition`) lies past the view's edges,
    // as the move that would bring it back.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);
    // The same against the given edges of the view (the cache is kept for
    // a zero addition).
    Vec2 outOfBoundary(const Vec2& addition, float left, float right, float top, float bottom);
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    // A glide of `deltaMove` whose length in time follows the speed.
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    // A drag by `deltaMove`, kept within the bounds, with its events.
    virtual void scrollChildren(const Vec2& deltaMove);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;
    // Milliseconds of a monotonic clock, for the speed of the moves.
    virtual int64_t currentMilliseconds() const;

    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void processAutoScrolling(float dt);
    bool isNecessaryAutoScrollBrake();
    bool isOutOfBoundary();
    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    void gatherTouchMove(const Vec2& delta);
    Vec2 calculateTouchMoveVelocity() const;
    // Where the touch is now and was before, in the view's space; false when
    // either misses the view.
    bool calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* current, Vec3* previous);
    void jumpToDestination(const Vec2& destination);
    void updateScrollBar(const Vec2& outOfBoundary);
    void processScrollingEvent();
    void dispatchEvent(EventType type);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    bool _bePressed = false;
    float _childFocusCancelOffsetInInch = 7.0f / 160.0f;
    std::deque<Vec2> _touchMoveDisplacements;
    std::deque<float> _touchMoveTimeDeltas;
    int64_t _touchMovePreviousTimestamp = 0;
    float _touchTotalTimeThreshold = 0.5f;
    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;
    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;
    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;
    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;
    ScrollViewCallback _eventCallback;
};

}  // namespace ui
}  // namespace gx
