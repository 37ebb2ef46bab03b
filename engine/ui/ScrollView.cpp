/*
 * Shows a larger inner container through a clipping view and moves it by drag, glide or jump.
 * Touches, the view's own or those handed up by child widgets through interceptTouchEvent, pass
 * through press, move and release steps that shift the container, gather recent moves and turn
 * their speed into a glide. The frame update advances the glide along an eased curve, braking past
 * the edges or stopping at them when bouncing is off. Moves go through setInnerContainerPosition,
 * which marks the cached overshoot stale and tells listeners. Children given to the view live in
 * the container.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <new>

#include "foundation/Director.h"
#include "foundation/ObjectFactory.h"
#include "foundation/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "scene/actions/EasingCurves.h"
#include "ui/ScrollViewBar.h"

namespace gx {
namespace ui {

namespace {

// The moves whose speed decides a glide.
constexpr size_t kGatheredTouchesForMoveSpeed = 5;
// The share of the release speed (per second) that a glide travels.
constexpr float kInertiaMovementFactor = 0.7f;
// A glide past the bounds ends this many times sooner.
constexpr float kOutOfBoundaryBrakingFactor = 0.05f;

// The tolerance keeps rounding in the boundary sums from counting as an overshoot.
bool fltEqualZero(const Vec2& point)
{
    return std::fabs(point.x) <= 0.0001f && std::fabs(point.y) <= 0.0001f;
}

Ref* createScrollView()
{
    return ScrollView::create();
}

}  // namespace

// Registered with the object factory when the program starts.
extern "C" const ObjectFactory::TInfo gx_ui_ScrollView_registration("ScrollView", &createScrollView);

ScrollView::ScrollView()
{
    setTouchEnabled(true);
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::create()
{
    auto* view = new (std::nothrow) ScrollView();
    return autoreleasedOrNull(view, view && view->init());
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

bool ScrollView::init()
{
    // The next lines use the inner container, which exists only once initRenderer has run, so the
    // base init has to come first.
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    // The container must not take the touches that are meant to drag it.
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled)
        initScrollBar();
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = Layout::create();
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    // Lets colour and opacity set on the container reach the content.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Order 1 keeps the container under the scroll bars, which are added at 2.
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without the schedule update is not called and a started glide would stand still.
    scheduleUpdate();
}

void ScrollView::update(float dt)
{
    if (_autoScrolling)
        processAutoScrolling(dt);
}

int64_t ScrollView::currentMilliseconds() const
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is changed. Only differences between two
    // readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// --- size and the inner container ---

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    // Just the top and right bounds follow the size of the view.
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    const Size innerSize = _innerContainer->getContentSize();
    // The container is kept at least as large as the view, so it can cover both opposite edges at
    // once.
    _innerContainer->setContentSize(
        Size(std::max(innerSize.width, _contentSize.width), std::max(innerSize.height, _contentSize.height)));
    // Aligns the top edges: a view 400 high with a container of 1000 puts it at y = -600.
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
    updateScrollBar(getHowMuchOutOfBoundary());
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    const Size innerSize(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height));
    _innerContainer->setContentSize(innerSize);

    // Keep the content's left and top edges at the view's.
    Vec2 position = _innerContainer->getPosition();
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() != 0.0f)
        position.x = anchor.x * innerSize.width;
    // A view that was scrolled away from the top goes back there. With anchor y = 0, a view height
    // of 400 and an inner height of 1000 the position is 400 - 1000 = -600; with 0.5 it is -100.
    if (_innerContainer->getTopBoundary() != _contentSize.height)
        position.y = _contentSize.height - (1.0f - anchor.y) * innerSize.height;
    setInnerContainerPosition(position);
    updateScrollBar(Vec2::ZERO);
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

void ScrollView::setInnerContainerPosition(const Vec2& position)
{
    // An unchanged position sends no event and keeps the cached overshoot.
    if (position == _innerContainer->getPosition())
        return;
    _innerContainer->setPosition(position);
    // Marked before the event goes out, so that a listener asking for the overshoot gets a fresh
    // value.
    _outOfBoundaryAmountDirty = true;
    dispatchEvent(EventType::CONTAINER_MOVED);
}

const Vec2& ScrollView::getInnerContainerPosition() const
{
    return _innerContainer->getPosition();
}

void ScrollView::setDirection(Direction direction)
{
    _direction = direction;
    if (_scrollBarEnabled) {
        // The bars depend on the direction, so they are built anew. Width, auto-hide and other
        // settings of the old bars do not carry over.
        removeScrollBar();
        initScrollBar();
    }
}

// Drops the axis that does not scroll; every direction other than VERTICAL and HORIZONTAL keeps
// both.
Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const
{
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL)
        result.x = 0.0f;
    else if (_direction == Direction::HORIZONTAL)
        result.y = 0.0f;
    return result;
}

Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    // Just the overshoot of the present position is cached; a trial move is computed each time.
    if (addition == Vec2::ZERO && !_outOfBoundaryAmountDirty)
        return _outOfBoundaryAmount;
    return outOfBoundary(addition, _leftBoundary, _rightBoundary, _topBoundary, _bottomBoundary);
}

// Returns the correction that would bring the container back, not the distance it went. With
// bounds 0 to 300, a container from 15 to 415 gives -15, and one from -320 to 280 gives 20.
Vec2 ScrollView::outOfBoundary(const Vec2& addition, float leftBoundary, float rightBoundary, float topBoundary,
                               float bottomBoundary)
{
    Vec2 amount;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    if (left > leftBoundary)
        amount.x = leftBoundary - left;
    else if (right < rightBoundary)
        amount.x = rightBoundary - right;
    if (top < topBoundary)
        amount.y = topBoundary - top;
    else if (bottom > bottomBoundary)
        amount.y = bottomBoundary - bottom;

    // A trial move must not overwrite the cache, which stands for where the container really is.
    if (addition == Vec2::ZERO) {
        _outOfBoundaryAmount = amount;
        _outOfBoundaryAmountDirty = false;
    }
    return amount;
}

bool ScrollView::isOutOfBoundary()
{
    return !fltEqualZero(getHowMuchOutOfBoundary());
}

void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool /*canStartBounceBack*/)
{
    // Flattening here locks the axis for drags, glides and jumps alike.
    setInnerContainerPosition(getInnerContainerPosition() + flattenVectorByDirection(deltaMove));
    updateScrollBar(getHowMuchOutOfBoundary());
}

void ScrollView::updateScrollBar(const Vec2& outOfBoundary)
{
    if (_verticalScrollBar)
        _verticalScrollBar->onScrolled(outOfBoundary);
    if (_horizontalScrollBar)
        _horizontalScrollBar->onScrolled(outOfBoundary);
}

// --- events ---

void ScrollView::dispatchEvent(EventType type)
{
    // Holds the view while listeners run, since one of them may drop the last other reference to
    // it.
    retain();
    if (_eventCallback)
        _eventCallback(this, type);
    // The qualified name reaches the widget's own callback, which takes the event as an int and is
    // hidden by the scroll view's member of the same name.
    if (Widget::_eventCallback)
        Widget::_eventCallback(this, static_cast<int>(type));
    release();
}

void ScrollView::processScrollingEvent()
{
    // The began event goes out once per gesture; handleReleaseLogic clears the flag.
    if (!_scrolling) {
        _scrolling = true;
        dispatchEvent(EventType::SCROLLING_BEGAN);
    }
    dispatchEvent(EventType::SCROLLING);
}

void ScrollView::scrollChildren(const Vec2& deltaMove)
{
    // With bouncing off the move is cut at the edge: a left edge at -5 moved by 20 would reach 15,
    // the correction is -15, and 5 remains.
    Vec2 realMove = deltaMove;
    if (!_bounceEnabled)
        realMove += getHowMuchOutOfBoundary(realMove);

    // Worked out before the container moves, because each test adds the move to the present edge.
    // Content moving up (positive y) approaches its bottom, and content moving left approaches its
    // right end.
    bool toBottom = false;
    bool toTop = false;
    bool toLeft = false;
    bool toRight = false;
    if (realMove.y > 0.0f) {
        toBottom = _innerContainer->getBottomBoundary() + realMove.y >= _bottomBoundary;
    } else if (realMove.y < 0.0f) {
        toTop = _innerContainer->getTopBoundary() + realMove.y <= _topBoundary;
    }
    if (realMove.x < 0.0f) {
        toRight = _innerContainer->getRightBoundary() + realMove.x <= _rightBoundary;
    } else if (realMove.x > 0.0f) {
        toLeft = _innerContainer->getLeftBoundary() + realMove.x >= _leftBoundary;
    }

    moveInnerContainer(realMove, false);

    // Listeners hear of the scrolling before they hear that an edge was reached.
    if (realMove.x != 0.0f || realMove.y != 0.0f)
        processScrollingEvent();
    if (toBottom)
        dispatchEvent(EventType::SCROLL_TO_BOTTOM);
    if (toTop)
        dispatchEvent(EventType::SCROLL_TO_TOP);
    if (toLeft)
        dispatchEvent(EventType::SCROLL_TO_LEFT);
    if (toRight)
        dispatchEvent(EventType::SCROLL_TO_RIGHT);
}

// --- gliding ---

void ScrollView::stopAutoScroll()
{
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
}

// Sets up a glide by a distance from the present position, replacing one under way; update then
// carries it out.
void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated)
{
    const Vec2 adjusted = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = adjusted;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = _innerContainer->getPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    // Already past an edge and going further that way: brake from the
    // start.
    const Vec2 current = getHowMuchOutOfBoundary();
    if (!fltEqualZero(current)) {
        // Records that the glide began outside, so isNecessaryAutoScrollBrake does not take this
        // for a fresh crossing and a glide back in runs at full speed.
        _autoScrollCurrentlyOutOfBoundary = true;
        const Vec2 after = getHowMuchOutOfBoundary(adjusted);
        // The product is positive when start and end lie past the same edge, such as -30 and -50.
        // A glide ending inside gives zero and does not brake.
        if (current.x * after.x > 0.0f || current.y * after.y > 0.0f)
            _autoScrollBraking = true;
    }
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated)
{
    startAutoScroll(destination - _innerContainer->getPosition(), timeInSec, attenuated);
}

void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    // The fourth root lets time grow slowly with speed: 5 points per second glide for 1 second, 80
    // for 2 and 1280 for 4.
    const float time = std::sqrt(std::sqrt(initialVelocity.getLength() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

bool ScrollView::isNecessaryAutoScrollBrake()
{
    // Braking lasts until the next startAutoScroll, even if the container comes back inside.
    if (_autoScrollBraking)
        return true;
    if (isOutOfBoundary()) {
        // Only the step from inside to outside starts the brake.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            _autoScrollBrakingStartPosition = getInnerContainerPosition();
            return true;
        }
    } else {
        // Once back inside, a later crossing counts as new.
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const
{
    return FLT_EPSILON;
}

void ScrollView::processAutoScrolling(float dt)
{
    const float brakingFactor = isNecessaryAutoScrollBrake() ? kOutOfBoundaryBrakingFactor : 1.0f;
    // While braking, time runs twenty times as fast: a frame of 0.016 seconds counts as 0.32.
    _autoScrollAccumulatedTime += dt / brakingFactor;

    // A glide of no length is a jump.
    float percentage =
        _autoScrollTotalTime > 0.0f ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime) : 1.0f;
    // Fast at first and slow at the end, computed as 1 - (1 - t)^5; half of the time already
    // covers about 97 percent of the way.
    if (_autoScrollAttenuate)
        percentage = EasingCurves::quintEaseOut(percentage);

    Vec2 newPosition = _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    // The limit is virtual so that a subclass can end the slow tail sooner, as PageView does.
    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    // The eased value may stop just short of 1, so the last step uses the exact target.
    if (reachedEnd)
        newPosition = _autoScrollStartPosition + _autoScrollTargetDelta;

    if (!_bounceEnabled) {
        // The overshoot is asked for the step from the present position to the new one. Adding it
        // puts the container on the edge, and the glide ends there.
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary(newPosition - getInnerContainerPosition());
        if (!fltEqualZero(outOfBoundary)) {
            newPosition += outOfBoundary;
            reachedEnd = true;
        }
    }

    if (reachedEnd) {
        // The flag falls before the event, so a listener finds the glide over. The last step of
        // the container follows the event.
        _autoScrolling = false;
        dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    moveInnerContainer(newPosition - getInnerContainerPosition(), reachedEnd);
}

// --- scrolling and jumping ---

void ScrollView::scrollToBottom(float timeInSec, bool attenuated)
{
    // At y = 0 the container's lower edge meets the view's.
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated)
{
    // A view 400 high with a container of 1000 glides to y = -600.
    startAutoScrollToDestination(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - _innerContainer->getContentSize().height),
        timeInSec, attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(Vec2(0.0f, _innerContainer->getPosition().y), timeInSec, attenuated);
}

void ScrollView::scrollToRight(float timeInSec, bool attenuated)
{
    startAutoScrollToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPosition().y),
        timeInSec, attenuated);
}

void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated)
{
    // A corner needs both axes, so in other directions the call is ignored.
    if (_direction != Direction::BOTH)
        return;
    startAutoScrollToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Size& inner = _innerContainer->getContentSize();
    startAutoScrollToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    startAutoScrollToDestination(Vec2::ZERO, timeInSec, attenuated);
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    startAutoScrollToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f),
                                 timeInSec, attenuated);
}

void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated)
{
    // 0 percent is the top and 100 the bottom. With minY = -600, 25 percent gives -600 + 150 =
    // -450.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    startAutoScrollToDestination(Vec2(_innerContainer->getPosition().x, minY - minY * percent / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated)
{
    // 0 percent is the left end. A container of 1000 in a view of 300 can travel 700, so 25
    // percent gives -175.
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent * w / 100.0f), _innerContainer->getPosition().y), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    // The vertical share counts from the top and the horizontal one from the left, as in the two
    // calls for a single axis.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent.x * w / 100.0f), minY - minY * percent.y / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::jumpToDestination(const Vec2& destination)
{
    // A glide left running would pull the container back to its own path at the next update.
    _autoScrolling = false;
    // Using moveInnerContainer keeps the axis lock and lets an override such as PageView's follow
    // the jump.
    moveInnerContainer(destination - getInnerContainerPosition(), true);
}

void ScrollView::jumpToBottom()
{
    // Keeps x, so in a view that scrolls both ways only the height changes.
    jumpToDestination(Vec2(_innerContainer->getPosition().x, 0.0f));
}

void ScrollView::jumpToTop()
{
    jumpToDestination(
        Vec2(_innerContainer->getPosition().x, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToLeft()
{
    jumpToDestination(Vec2(0.0f, _innerContainer->getPosition().y));
}

void ScrollView::jumpToRight()
{
    jumpToDestination(
        Vec2(_contentSize.width - _innerContainer->getContentSize().width, _innerContainer->getPosition().y));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction != Direction::BOTH)
        return;
    jumpToDestination(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
}

void ScrollView::jumpToTopRight()
{
    if (_direction != Direction::BOTH)
        return;
    const Size& inner = _innerContainer->getContentSize();
    jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
}

void ScrollView::jumpToBottomLeft()
{
    if (_direction != Direction::BOTH)
        return;
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    if (_direction != Direction::BOTH)
        return;
    jumpToDestination(Vec2(_contentSize.width - _innerContainer->getContentSize().width, 0.0f));
}

void ScrollView::jumpToPercentVertical(float percent)
{
    // The percentage is not clamped: with minY = -600, 100 gives 0 and 120 gives 120, past the
    // bottom edge.
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    jumpToDestination(Vec2(_innerContainer->getPosition().x, minY - minY * percent / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    // The container's x runs from 0 down to -w, hence the minus sign.
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent * w / 100.0f), _innerContainer->getPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH)
        return;
    const float minY = _contentSize.height - _innerContainer->getContentSize().height;
    const float w = _innerContainer->getContentSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent.x * w / 100.0f), minY - minY * percent.y / 100.0f));
}

// --- scroll bars ---

void ScrollView::setScrollBarEnabled(bool enabled)
{
    // Returning early keeps the existing bars together with their settings.
    if (_scrollBarEnabled == enabled)
        return;
    if (_scrollBarEnabled)
        removeScrollBar();
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled)
        initScrollBar();
}

void ScrollView::initScrollBar()
{
    // One bar for each axis that can scroll, both for BOTH. The null tests prevent a second bar
    // when the call is repeated.
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        addProtectedChild(_verticalScrollBar, 2);
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        addProtectedChild(_horizontalScrollBar, 2);
    }
}

void ScrollView::removeScrollBar()
{
    if (_verticalScrollBar) {
        removeProtectedChild(_verticalScrollBar, true);
        // Cleared because the rest of the class tests this pointer to learn whether the bar
        // exists.
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarWidth(float width)
{
    // Reaches only bars that exist now; the width is not remembered for bars made later.
    if (_verticalScrollBar)
        _verticalScrollBar->setWidth(width);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setWidth(width);
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled)
{
    if (_verticalScrollBar)
        _verticalScrollBar->setAutoHideEnabled(enabled);
    if (_horizontalScrollBar)
        _horizontalScrollBar->setAutoHideEnabled(enabled);
}

// --- children ---

void ScrollView::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    // The child is drawn in the view's global order, whatever it had before.
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, name);
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

Vector<Node*>& ScrollView::getChildren()
{
    // Gives the content, not the container or the bars, which are protected children of the view.
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    // Within a const method the container pointer still leads to a non-const Layout; the cast
    // selects the const overload.
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

ssize_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    _innerContainer->removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::setLayoutType(Type type)
{
    // Applied to the container, since that is where the children to be arranged are.
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // The view arranges nothing itself and only clears its flag; the content belongs to the
    // container.
    if (!_doLayoutDirty)
        return;
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    const Type type = getLayoutType();
    // In a linear layout the container, which knows the order of the items, looks for the next
    // one.
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

// --- touches ---

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool claimed = Layout::onTouchBegan(touch, event);
    // While a child's touch is being intercepted, interceptTouchEvent drives the handlers, and
    // acting here too would handle the gesture twice.
    if (!_isInterceptTouch && _hitted)
        handlePressLogic(touch);
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    // Cleared after the test, so the end of an intercepted touch is not handled a second time but
    // the next touch is free.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    // A cancelled touch counts as a release and may still start a glide.
    if (!_isInterceptTouch)
        handleReleaseLogic(touch);
    _isInterceptTouch = false;
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // With its own touch turned off the view hands the child's touch on to the base class.
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (_direction == Direction::NONE)
        return;

    const Vec2 point = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        // From here on the view's own touch methods leave the gesture to this one.
        _isInterceptTouch = true;
        _touchBeganPosition = point;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = point;
        // Only movement along the scrolling direction counts.
        Vec2 distance(std::fabs(sender->getTouchBeganPosition().x - point.x),
                      std::fabs(sender->getTouchBeganPosition().y - point.y));
        if (_direction == Direction::VERTICAL)
            distance.x = 0.0f;
        else if (_direction == Direction::HORIZONTAL)
            distance.y = 0.0f;
        GLView* view = Director::getInstance()->getOpenGLView();
        // Converts points to screen pixels and then to inches, so the limit feels the same on any
        // density: 20 points at scale 2 and 160 dpi are 0.25 inch.
        const float scaleX = view ? view->getScaleX() : 1.0f;
        const float scaleY = view ? view->getScaleY() : 1.0f;
        const auto dpi = static_cast<float>(Device::getDPI());
        const float inches = Vec2(distance.x * scaleX / dpi, distance.y * scaleY / dpi).getLength();
        if (inches > _childFocusCancelOffsetInInch) {
            // Past the limit the gesture is a scroll, so the child loses its highlight. Below it
            // the container stays still and the child can be tapped.
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = point;
        handleReleaseLogic(touch);
        // A child that swallows touches keeps the end from reaching the view, so the flag has to
        // fall here. Otherwise the view's own end or cancel still comes, needs the flag to skip a
        // second release, and then clears it.
        if (sender->isSwallowTouches())
            _isInterceptTouch = false;
        break;
    }
}

void ScrollView::handlePressLogic(Touch* /*touch*/)
{
    _bePressed = true;
    // A finger put down catches a glide under way.
    _autoScrolling = false;
    // The first move measures its time from the press, and moves of an earlier gesture must not
    // count towards the speed.
    _touchMovePreviousTimestamp = currentMilliseconds();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    if (_verticalScrollBar)
        _verticalScrollBar->onTouchBegan();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchBegan();
}

bool ScrollView::calculateCurrAndPrevTouchPoints(Touch* touch, Vec3* current, Vec3* previous)
{
    // Projects both points through the camera that was hit. If the first test fails the second is
    // skipped, so the outputs are usable only when this returns true.
    return hitTest(touch->getLocation(), _hittedByCamera, current) &&
           hitTest(touch->getPreviousLocation(), _hittedByCamera, previous);
}

void ScrollView::gatherTouchMove(const Vec2& delta)
{
    // The two queues are trimmed and filled together, so an entry in one belongs to the same place
    // in the other.
    while (_touchMoveDisplacements.size() >= kGatheredTouchesForMoveSpeed) {
        _touchMoveDisplacements.pop_front();
        _touchMoveTimeDeltas.pop_front();
    }
    _touchMoveDisplacements.push_back(delta);
    const int64_t now = currentMilliseconds();
    // Milliseconds become seconds, so the speed comes out in points per second.
    _touchMoveTimeDeltas.push_back(static_cast<float>(now - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = now;
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    Vec3 current;
    Vec3 previous;
    if (!calculateCurrAndPrevTouchPoints(touch, &current, &previous))
        return;
    const Vec2 delta(current.x - previous.x, current.y - previous.y);
    scrollChildren(delta);
    // Gathers the finger's movement, not the part that scrollChildren let through at an edge.
    gatherTouchMove(delta);
}

Vec2 ScrollView::calculateTouchMoveVelocity() const
{
    float totalTime = 0.0f;
    for (float t : _touchMoveTimeDeltas)
        totalTime += t;
    // No time (or a clock that went back) and slow gestures give no glide.
    if (totalTime <= 0.0f || totalTime >= _touchTotalTimeThreshold)
        return Vec2::ZERO;
    Vec2 totalMovement;
    for (const Vec2& d : _touchMoveDisplacements)
        totalMovement += d;
    // Five moves of 10 points in 0.016 seconds each make 50 points in 0.08 seconds, or 625 points
    // per second.
    return totalMovement * (1.0f / totalTime);
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    Vec3 current;
    Vec3 previous;
    // Also adds the time since the last move. A finger held still before lifting makes the total
    // long, which lowers the speed or cancels the glide.
    if (calculateCurrAndPrevTouchPoints(touch, &current, &previous))
        gatherTouchMove(Vec2(current.x - previous.x, current.y - previous.y));

    _bePressed = false;
    if (_inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        // The scaled velocity serves as the distance and the plain one sets the duration: 1280
        // points per second travel 896 points in 4 seconds.
        if (velocity != Vec2::ZERO)
            startAttenuatingAutoScroll(velocity * kInertiaMovementFactor, velocity);
    }

    if (_verticalScrollBar)
        _verticalScrollBar->onTouchEnded();
    if (_horizontalScrollBar)
        _horizontalScrollBar->onTouchEnded();

    // A tap that moved nothing did not set the flag, so it sends no ended event.
    if (_scrolling) {
        _scrolling = false;
        dispatchEvent(EventType::SCROLLING_ENDED);
    }
}

// --- copies ---

Widget* ScrollView::createCloneInstance()
{
    return ScrollView::create();
}

void ScrollView::copySpecialProperties(Widget* model)
{
    auto* view = dynamic_cast<ScrollView*>(model);
    if (!view)
        return;
    Layout::copySpecialProperties(model);
    // Comes before the bars are copied, so that the clone has bars for the same axes as the model.
    setDirection(view->_direction);
    setInnerContainerPosition(view->getInnerContainerPosition());
    setInnerContainerSize(view->getInnerContainerSize());
    // Copied after the container is placed, which replaces the bounds the clone had from its own
    // size.
    _topBoundary = view->_topBoundary;
    _bottomBoundary = view->_bottomBoundary;
    _leftBoundary = view->_leftBoundary;
    _rightBoundary = view->_rightBoundary;
    _bePressed = view->_bePressed;
    _childFocusCancelOffsetInInch = view->_childFocusCancelOffsetInInch;
    // The gathered moves and glide state come along, so a clone of a gliding view goes on from the
    // same point.
    _touchMoveDisplacements = view->_touchMoveDisplacements;
    _touchMoveTimeDeltas = view->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = view->_touchMovePreviousTimestamp;
    _touchTotalTimeThreshold = view->_touchTotalTimeThreshold;
    _autoScrolling = view->_autoScrolling;
    _autoScrollAttenuate = view->_autoScrollAttenuate;
    _autoScrollStartPosition = view->_autoScrollStartPosition;
    _autoScrollTargetDelta = view->_autoScrollTargetDelta;
    _autoScrollTotalTime = view->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = view->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = view->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = view->_autoScrollBraking;
    _autoScrollBrakingStartPosition = view->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = view->_inertiaScrollEnabled;
    _bounceEnabled = view->_bounceEnabled;
    _eventCallback = view->_eventCallback;
    Widget::_eventCallback = view->Widget::_eventCallback;

    // Creates or removes bars to match the model before their looks are copied.
    setScrollBarEnabled(view->_scrollBarEnabled);
    auto copyBar = [](ScrollViewBar* to, const ScrollViewBar* from) {
        // Either side may lack the bar for an axis; nothing is copied then.
        if (!to || !from)
            return;
        to->setPositionFromCorner(from->getPositionFromCorner());
        to->setWidth(from->getWidth());
        to->setColor(from->getColor());
        to->setAutoHideEnabled(from->isAutoHideEnabled());
        to->setAutoHideTime(from->getAutoHideTime());
    };
    copyBar(_verticalScrollBar, view->_verticalScrollBar);
    copyBar(_horizontalScrollBar, view->_horizontalScrollBar);
}

}  // namespace ui
}  // namespace gx
