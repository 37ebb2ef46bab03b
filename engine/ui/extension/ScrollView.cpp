/*
 * Moves a container node inside a fixed view rectangle and clips what is drawn to it. Children
 * given to the view go into the container, so scrolling means setting the container's position and
 * zooming means setting its scale. One finger drags; on release its last step becomes a fling that
 * slows frame by frame and ends with a move back inside the limits. Two fingers zoom instead.
 * Drags, flings, zooms and immediate moves pass through setContentOffset, which calls the
 * delegate, while animated moves call it from a scheduled tick. The container must be set before
 * children, offsets or touches are handled.
 */
#include "ui/extension/ScrollView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Touch.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

namespace gx {
namespace extension {

namespace {

// How far a finger must move before it drags: 7/160 inch.
constexpr float kMoveInch = 7.0f / 160.0f;
// The share of the finger's movement the content follows past its edges.
constexpr float kBounceBackFactor = 0.35f;
// The fling's speed left after each frame.
constexpr float kScrollDeaccelRate = 0.95f;
// Below this speed (points per frame) on both axes the fling stops.
constexpr float kScrollDeaccelDist = 1.0f;
// The length of an animated move to an offset.
constexpr float kBounceDuration = 0.15f;
// How far past its limits a fling may carry the content, in view sizes.
constexpr float kInsetRatio = 0.2f;

// `value` within [low, high]; `low` wins when the range is empty (content
// smaller than the view keeps its start at the view's start).
float clampTo(float value, float low, float high)
{
    // The upper bound is applied first and the lower one last, which settles an empty range: value
    // 50 with low 100 and high 0 gives min 0, then max 100. std::clamp is undefined when low
    // exceeds high, so it can't stand in here.
    return std::max(low, std::min(high, value));
}

// A distance in design points as inches of the screen.
float pointsToInches(float distance)
{
    // The average of the two view scales turns design points into pixels, and the DPI turns those
    // into inches. With both scales 2 and 320 DPI, 7 points are 14 pixels, or 0.04375 inch.
    // Without a GL view the factor is 1.
    GLView* view = Director::getInstance()->getOpenGLView();
    const float factor = view ? (view->getScaleX() + view->getScaleY()) / 2.0f : 1.0f;
    return distance * factor / static_cast<float>(Device::getDPI());
}

bool hasHorizontal(ScrollView::Direction direction)
{
    return direction == ScrollView::Direction::BOTH || direction == ScrollView::Direction::HORIZONTAL;
}

bool hasVertical(ScrollView::Direction direction)
{
    return direction == ScrollView::Direction::BOTH || direction == ScrollView::Direction::VERTICAL;
}

}  // namespace

ScrollView::ScrollView() = default;

// Gives up the references this object holds itself. The listener must leave the dispatcher here,
// because its callbacks capture this and would otherwise run on a destroyed view.
ScrollView::~ScrollView()
{
    if (_animatedScroll) {
        _animatedScroll->release();
        _animatedScroll = nullptr;
    }
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (_container) {
        _container->release();
        _container = nullptr;
    }
}

ScrollView* ScrollView::create()
{
    // The nothrow new may give null, so init is reached only through the && and a failed
    // allocation ends up as a false second argument.
    auto* view = new (std::nothrow) ScrollView();
    return autoreleasedOrNull(view, view && view->init());
}

ScrollView* ScrollView::create(Size size, Node* container)
{
    auto* view = new (std::nothrow) ScrollView();
    return autoreleasedOrNull(view, view && view->initWithViewSize(size, container));
}

bool ScrollView::init()
{
    return initWithViewSize(Size(200.0f, 200.0f), nullptr);
}

bool ScrollView::initWithViewSize(Size size, Node* container)
{
    // The base class must be initialised before the view is sized, given a listener or given
    // children.
    if (!Layer::init())
        return false;

    if (!container) {
        auto* layer = Layer::create();
        if (!layer)
            return false;
        // The default container is placed by its lower left corner. With the anchor at zero the
        // highest offset is 0, and offset (0, 0) puts the content's corner on the view's corner.
        layer->setIgnoreAnchorPointForPosition(false);
        layer->setAnchorPoint(Vec2(0.0f, 0.0f));
        container = layer;
    }
    // Kept for the view's life: removeAllChildren takes the container out
    // of the view, and touches and offsets must still find it.
    assignRetained(_container, container);

    _viewSize = size;
    // Calls the Node version on purpose: this class's own setContentSize would resize the
    // container instead of the view.
    Node::setContentSize(size);

    setTouchEnabled(true);
    _touches.reserve(15);

    _delegate = nullptr;
    _bounceable = true;
    _clippingToBounds = true;
    _direction = Direction::BOTH;
    _container->setPosition(Vec2(0.0f, 0.0f));
    _touchLength = 0.0f;
    // _container must already be set here. addChild compares its argument with it, and without the
    // match it would try to add the container to itself.
    addChild(_container);
    // Equal limits pin the scale: setZoomScale clamps a request for 2 back to 1 until the range is
    // widened.
    _minScale = _maxScale = 1.0f;
    return true;
}

void ScrollView::setTouchEnabled(bool enabled)
{
    // The old listener goes first in both cases, so calling this twice with true leaves one
    // listener registered, not two.
    if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    if (enabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener)
            return;
        // A touch that onTouchBegan accepts is swallowed, so listeners behind the view don't
        // receive it as well.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        // The reference is held so that the listener can be removed later. Its being non-null is
        // also what isTouchEnabled reports.
        assignRetained(_touchListener, listener);
    } else {
        // With the listener gone, no end or cancel will arrive for fingers still down, so the
        // gesture is forgotten here. A Touch left in the list would otherwise count towards the
        // next gesture.
        _dragging = false;
        _touchMoved = false;
        _touches.clear();
    }
}

bool ScrollView::isTouchEnabled() const
{
    return _touchListener != nullptr;
}

// --- offsets ---

void ScrollView::setContentOffset(Vec2 offset, bool animated)
{
    // The animated path returns before the clamp, so its target is used as given.
    // relocateContainer passes a target it has already clamped.
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    // A bounceable view may be placed past its limits, and relocateContainer brings it back
    // afterwards. Without bounce the limits hold at once on both axes, whatever the direction.
    if (!_bounceable) {
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        offset.x = clampTo(offset.x, minOffset.x, maxOffset.x);
        offset.y = clampTo(offset.y, minOffset.y, maxOffset.y);
    }
    _container->setPosition(offset);
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

Vec2 ScrollView::getContentOffset()
{
    return _container->getPosition();
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float dt)
{
    // The earlier move is stopped first, since two MoveTo actions on the container would both set
    // its position. This also calls the delegate once before the new move starts.
    stopAnimatedContentOffset();
    auto* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    // The callback is the last step of the sequence, so stoppedAnimatedScroll runs once the move
    // has reached its target. An action stopped early doesn't get there, which is why
    // stopAnimatedContentOffset unschedules the tick itself.
    Action* action = _container->runAction(Sequence::create(MoveTo::create(dt, offset), expire, nullptr));
    assignRetained(_animatedScroll, action);
    // The action sets the container's position without going through setContentOffset, so this
    // tick tells the delegate about the movement.
    schedule(scheduleSelector(&ScrollView::performedAnimatedScroll));
}

void ScrollView::scrollByInDuration(Vec2 delta, float dt)
{
    auto* expire = CallFuncN::create([this](Node* node) { stoppedAnimatedScroll(node); });
    // EaseInOut with rate 3 makes the move start and finish slowly. MoveBy takes a distance, so
    // delta adds to wherever the container is when the action starts.
    auto* move = EaseInOut::create(MoveBy::create(dt, delta), 3.0f);
    _container->runAction(Sequence::create(move, expire, nullptr));
    schedule(scheduleSelector(&ScrollView::performedAnimatedScroll));
}

void ScrollView::stopAnimatedContentOffset()
{
    if (_animatedScroll) {
        _container->stopAction(_animatedScroll);
        _animatedScroll->release();
        _animatedScroll = nullptr;
    }
    unschedule(scheduleSelector(&ScrollView::performedAnimatedScroll));
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::stoppedAnimatedScroll(Node* /*node*/)
{
    unschedule(scheduleSelector(&ScrollView::performedAnimatedScroll));
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::performedAnimatedScroll(float /*dt*/)
{
    // Once a finger drags, setContentOffset reports the movement, and this tick would only add
    // duplicate calls.
    if (_dragging) {
        unschedule(scheduleSelector(&ScrollView::performedAnimatedScroll));
        return;
    }
    if (_delegate)
        _delegate->scrollViewDidScroll(this);
}

void ScrollView::setZoomScale(float scale)
{
    // An unchanged scale returns before either delegate callback is made.
    if (_container->getScale() == scale)
        return;
    Vec2 center;
    // A _touchLength of zero means no pinch has been measured since the last first touch, so the
    // zoom is centred on the middle of the view.
    if (_touchLength == 0.0f)
        center = convertToWorldSpace(Vec2(_viewSize.width * 0.5f, _viewSize.height * 0.5f));
    else
        center = _touchPoint;

    // The content point under the centre is noted before scaling, and the container then moves
    // back by as far as scaling carried that point. With the container at (0, 0), centre (100,
    // 100) and scale going from 1 to 2 within the limits, the point lands on (200, 200) and the
    // offset is (-100, -100).
    const Vec2 oldCenter = _container->convertToNodeSpace(center);
    _container->setScale(clampTo(scale, _minScale, _maxScale));
    const Vec2 newCenter = _container->convertToWorldSpace(oldCenter);
    const Vec2 offset = center - newCenter;
    if (_delegate)
        _delegate->scrollViewDidZoom(this);
    setContentOffset(_container->getPosition() + offset);
}

Vec2 ScrollView::minContainerOffset()
{
    // The lowest offset puts the content's far edge on the view's far edge. For a view 200 wide
    // and content 500 wide at scale 1, anchor 0 gives 200 - 500 = -300 and anchor 0.5 gives 200 -
    // 250 = -50. Content smaller than the view makes this larger than the highest offset.
    Vec2 anchor;
    if (!_container->isIgnoreAnchorPointForPosition())
        anchor = _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    const float width = size.width * _container->getScaleX();
    const float height = size.height * _container->getScaleY();
    return Vec2(_viewSize.width - (1.0f - anchor.x) * width, _viewSize.height - (1.0f - anchor.y) * height);
}

Vec2 ScrollView::maxContainerOffset()
{
    // The highest offset puts the content's near edge on the view's near edge: 0 for anchor 0, and
    // 250 for content 500 wide with anchor 0.5. An ignored anchor counts as zero, matching
    // minContainerOffset.
    Vec2 anchor;
    if (!_container->isIgnoreAnchorPointForPosition())
        anchor = _container->getAnchorPoint();
    const Size& size = _container->getContentSize();
    return Vec2(anchor.x * size.width * _container->getScaleX(), anchor.y * size.height * _container->getScaleY());
}

void ScrollView::relocateContainer(bool animated)
{
    const Vec2 oldPoint = _container->getPosition();
    const Vec2 minOffset = minContainerOffset();
    const Vec2 maxOffset = maxContainerOffset();
    float newX = oldPoint.x;
    float newY = oldPoint.y;
    // An axis the view does not scroll keeps its position, even one outside the limits.
    if (hasHorizontal(_direction))
        newX = clampTo(newX, minOffset.x, maxOffset.x);
    if (hasVertical(_direction))
        newY = clampTo(newY, minOffset.y, maxOffset.y);
    // The comparison avoids starting an animation, and calling the delegate, when the content is
    // already inside its limits.
    if (newX != oldPoint.x || newY != oldPoint.y)
        setContentOffset(Vec2(newX, newY), animated);
}

void ScrollView::updateInset()
{
    if (!_container)
        return;
    const Vec2 maxOffset = maxContainerOffset();
    const Vec2 minOffset = minContainerOffset();
    // These are the limits a bounceable fling stops at, a fifth of the view beyond the normal
    // ones. For a view 200 wide with offsets from -300 to 0, they are -340 and 40. They are stored
    // values, refreshed by setContentSize.
    _maxInset = Vec2(maxOffset.x + _viewSize.width * kInsetRatio, maxOffset.y + _viewSize.height * kInsetRatio);
    _minInset = Vec2(minOffset.x - _viewSize.width * kInsetRatio, minOffset.y - _viewSize.height * kInsetRatio);
}

Rect ScrollView::getViewRect()
{
    Vec2 screenPos = convertToWorldSpace(Vec2::ZERO);
    float scaleX = getScaleX();
    float scaleY = getScaleY();
    // World size comes from multiplying the scales up the parent chain. Rotation is not taken into
    // account, so the rectangle suits upright views.
    for (Node* p = _parent; p; p = p->getParent()) {
        scaleX *= p->getScaleX();
        scaleY *= p->getScaleY();
    }
    // Under a negative scale the view's origin is its right edge, so the origin moves to the left
    // one. With width 200, scale -1 and origin 300, the rectangle starts at 100 and is 200 wide.
    if (scaleX < 0.0f) {
        screenPos.x += _viewSize.width * scaleX;
        scaleX = -scaleX;
    }
    if (scaleY < 0.0f) {
        screenPos.y += _viewSize.height * scaleY;
        scaleY = -scaleY;
    }
    return Rect(screenPos.x, screenPos.y, _viewSize.width * scaleX, _viewSize.height * scaleY);
}

bool ScrollView::hasVisibleParents() const
{
    for (const Node* p = _parent; p; p = p->getParent()) {
        if (!p->isVisible())
            return false;
    }
    return true;
}

// --- content size and children ---

void ScrollView::setContentSize(const Size& size)
{
    // A call made before initWithViewSize has set the container is ignored.
    if (!_container)
        return;
    _container->setContentSize(size);
    updateInset();
}

const Size& ScrollView::getContentSize() const
{
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::addChild(Node* child, int zOrder, int tag)
{
    if (_container != child)
        _container->addChild(child, zOrder, tag);
    else
        Layer::addChild(child, zOrder, tag);
}

void ScrollView::addChild(Node* child, int zOrder, const std::string& name)
{
    if (_container != child)
        _container->addChild(child, zOrder, name);
    else
        Layer::addChild(child, zOrder, name);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    if (!_container)
        return;
    if (_container != child)
        _container->removeChild(child, cleanup);
    else
        Layer::removeChild(child, cleanup);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    // The container is emptied first, then detached from the view along with any other direct
    // children. The view's own reference keeps _container usable afterwards.
    if (_container)
        _container->removeAllChildrenWithCleanup(cleanup);
    Layer::removeAllChildrenWithCleanup(cleanup);
}

// --- touches ---

bool ScrollView::onTouchBegan(Touch* touch, Event* /*event*/)
{
    if (!isVisible() || !hasVisibleParents())
        return false;

    const Rect frame = getViewRect();
    // Once a drag has passed its threshold, further fingers are refused, so a pan can't turn into
    // a pinch halfway.
    if (_touches.size() > 2 || _touchMoved || !frame.containsPoint(touch->getLocation()))
        return false;

    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        _touches.push_back(touch);

    // A first finger starts a fresh gesture. Setting _dragging also ends a running fling, which
    // checks the flag on its next tick, and zeroing _touchLength discards the previous pinch.
    if (_touches.size() == 1) {
        _touchPoint = convertTouchToNodeSpace(touch);
        _touchMoved = false;
        _dragging = true;
        _scrollDistance = Vec2::ZERO;
        _touchLength = 0.0f;
    } else if (_touches.size() == 2) {
        const Vec2 first = convertTouchToNodeSpace(_touches[0]);
        const Vec2 second = convertTouchToNodeSpace(_touches[1]);
        _touchPoint = (first + second) * 0.5f;
        // The distance is taken in the container's space, so it already includes the current
        // scale; the zoom step in onTouchMoved relies on this.
        _touchLength = _container->convertTouchToNodeSpace(_touches[0])
                           .distance(_container->convertTouchToNodeSpace(_touches[1]));
        _dragging = false;
    }
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end())
        return;

    if (_touches.size() == 1 && _dragging) {
        const Vec2 newPoint = convertTouchToNodeSpace(_touches[0]);
        Vec2 moveDistance = newPoint - _touchPoint;

        const Vec2 position = _container->getPosition();
        const Vec2 minOffset = minContainerOffset();
        const Vec2 maxOffset = maxContainerOffset();
        // For content smaller than the view the range is empty, so both comparisons can't hold
        // together and the position always counts as outside. Such content follows the finger at
        // the reduced rate throughout.
        const bool outsideX = !(minOffset.x <= position.x && position.x <= maxOffset.x);
        const bool outsideY = !(minOffset.y <= position.y && position.y <= maxOffset.y);

        float dis = 0.0f;
        switch (_direction) {
        case Direction::VERTICAL:
            // The distance for the threshold is read before damping, so it measures the finger's
            // real travel. Past an edge, a 10 point step then moves the content 3.5 points.
            dis = moveDistance.y;
            if (outsideY)
                moveDistance.y *= kBounceBackFactor;
            break;
        case Direction::HORIZONTAL:
            dis = moveDistance.x;
            if (outsideX)
                moveDistance.x *= kBounceBackFactor;
            break;
        default:
            dis = std::sqrt(moveDistance.x * moveDistance.x + moveDistance.y * moveDistance.y);
            if (outsideY)
                moveDistance.y *= kBounceBackFactor;
            if (outsideX)
                moveDistance.x *= kBounceBackFactor;
            break;
        }

        // Returning here leaves _touchPoint unchanged, so slow movement adds up from where the
        // finger went down. At 160 DPI and view scale 1 the threshold is 7 points: steps of 3 and
        // 5 pass on the second, measured as 8.
        if (!_touchMoved && std::fabs(pointsToInches(dis)) < kMoveInch)
            return;
        // The first move past the threshold only arms the drag, so the
        // content does not jump by the threshold.
        if (!_touchMoved)
            moveDistance = Vec2::ZERO;

        // From here on each step is measured from the previous move, not from the start of the
        // touch.
        _touchPoint = newPoint;
        _touchMoved = true;

        if (_direction == Direction::VERTICAL)
            moveDistance.x = 0.0f;
        else if (_direction == Direction::HORIZONTAL)
            moveDistance.y = 0.0f;

        // The last step is kept as the fling's starting speed, in points per frame.
        _scrollDistance = moveDistance;
        setContentOffset(_container->getPosition() + moveDistance);
    } else if (_touches.size() == 2 && !_dragging) {
        // Two fingers that went down on one point give no length to scale
        // by: the pinch waits for a later one.
        if (_touchLength == 0.0f)
            return;
        // As the scale grows, the same finger gap shrinks in container space, so scale times
        // length stays steady while the fingers rest. From scale 1 and length 100, spreading to
        // 150 gives 1.5; at that scale the gap measures 100 again, and 1.5 * 100 / 100 is still
        // 1.5.
        const float length = _container->convertTouchToNodeSpace(_touches[0])
                                 .distance(_container->convertTouchToNodeSpace(_touches[1]));
        setZoomScale(_container->getScale() * length / _touchLength);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it != _touches.end()) {
        // This has to come before the erase, as it asks whether the lifted finger was the last
        // one. The fling runs on later ticks, after _dragging has been cleared below.
        if (_touches.size() == 1 && _touchMoved)
            schedule(scheduleSelector(&ScrollView::deaccelerateScrolling));
        _touches.erase(it);
    }
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    if (!isVisible())
        return;
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end())
        return;
    // A drag the host takes back does not fling, but the content comes back
    // inside its limits as after a release.
    const bool relocate = _touches.size() == 1 && _touchMoved;
    _touches.erase(it);
    if (_touches.empty()) {
        _dragging = false;
        _touchMoved = false;
    }
    if (relocate)
        relocateContainer(true);
}

void ScrollView::deaccelerateScrolling(float /*dt*/)
{
    if (_dragging) {
        unschedule(scheduleSelector(&ScrollView::deaccelerateScrolling));
        return;
    }

    // A starting speed of 10 moves the content by 10, 9.5, 9.025 and so on, and falls to 1 or less
    // after 45 frames.
    _container->setPosition(_container->getPosition() + _scrollDistance);

    const Vec2 maxInset = _bounceable ? _maxInset : maxContainerOffset();
    const Vec2 minInset = _bounceable ? _minInset : minContainerOffset();

    _scrollDistance = _scrollDistance * kScrollDeaccelRate;
    // Setting the position again looks redundant, but it clamps the content when bouncing is off
    // and calls the delegate.
    setContentOffset(_container->getPosition());

    const Vec2 position = _container->getPosition();
    const bool slow = std::fabs(_scrollDistance.x) <= kScrollDeaccelDist &&
                      std::fabs(_scrollDistance.y) <= kScrollDeaccelDist;
    // Without bounce the content has just been clamped exactly onto its limit, so the comparisons
    // must include equality for the fling to stop there.
    const bool atVerticalLimit = hasVertical(_direction) && (position.y >= maxInset.y || position.y <= minInset.y);
    const bool atHorizontalLimit =
        hasHorizontal(_direction) && (position.x >= maxInset.x || position.x <= minInset.x);
    if (slow || atVerticalLimit || atHorizontalLimit) {
        unschedule(scheduleSelector(&ScrollView::deaccelerateScrolling));
        relocateContainer(true);
    }
}

// --- drawing ---

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!isVisible())
        return;

    // The transform must be updated before _modelViewTransform is loaded and handed to the
    // children.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);

    // The clip commands are queued around the view's own drawing and its children's. afterDraw
    // must be reached whenever beforeDraw was, or the scissor would stay set for whatever is drawn
    // next.
    beforeDraw();
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        std::size_t i = 0;
        // After sorting, children with a negative local order come first and are drawn behind the
        // view itself. The index carries over, so the second loop continues with the rest.
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i)
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }
    afterDraw();

    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void ScrollView::beforeDraw()
{
    // The scissor must change when the renderer executes the command, not while the tree is being
    // visited. The command is a member because the renderer is given its address and uses it after
    // this method returns.
    _beforeDrawCommand.init(_globalZOrder);
    _beforeDrawCommand.func = [this]() { onBeforeDraw(); };
    _director->getRenderer()->addCommand(&_beforeDrawCommand);
}

void ScrollView::onBeforeDraw()
{
    GLView* glView = _director->getOpenGLView();
    if (!_clippingToBounds || !glView || glView->getRenderOverride())
        return;

    _scissorRestored = false;
    const Rect frame = getViewRect();
    // Inside another clipped area the scissor becomes the overlap of both, and the outer rectangle
    // is remembered. A view spanning x 0 to 200 within a clip from 50 to 300 gets x 50 and width
    // 150.
    if (glView->isScissorEnabled()) {
        _scissorRestored = true;
        _parentScissorRect = glView->getScissorRect();
        if (frame.intersectsRect(_parentScissorRect)) {
            const float x = std::max(frame.getMinX(), _parentScissorRect.getMinX());
            const float y = std::max(frame.getMinY(), _parentScissorRect.getMinY());
            const float xx = std::min(frame.getMaxX(), _parentScissorRect.getMaxX());
            const float yy = std::min(frame.getMaxY(), _parentScissorRect.getMaxY());
            glView->setScissorInPoints(x, y, xx - x, yy - y);
        } else {
            // Wholly outside the enclosing clip: nothing of it shows.
            glView->setScissorInPoints(frame.getMinX(), frame.getMinY(), 0.0f, 0.0f);
        }
    } else {
        glEnable(GL_SCISSOR_TEST);
        glView->setScissorInPoints(frame.origin.x, frame.origin.y, frame.size.width, frame.size.height);
    }
}

void ScrollView::afterDraw()
{
    _afterDrawCommand.init(_globalZOrder);
    _afterDrawCommand.func = [this]() { onAfterDraw(); };
    _director->getRenderer()->addCommand(&_afterDrawCommand);
}

void ScrollView::onAfterDraw()
{
    GLView* glView = _director->getOpenGLView();
    // This condition must stay the same as in onBeforeDraw, so that the scissor is undone exactly
    // when it was set.
    if (!_clippingToBounds || !glView || glView->getRenderOverride())
        return;
    // An enclosing clip is put back rather than switched off, because the outer area may still
    // have content to draw.
    if (_scissorRestored) {
        glView->setScissorInPoints(_parentScissorRect.origin.x, _parentScissorRect.origin.y,
                                   _parentScissorRect.size.width, _parentScissorRect.size.height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void ScrollView::updateTweenAction(float value, const std::string& /*key*/)
{
    // The key is ignored, so a tween under any key drives the zoom, with each value clamped to the
    // scale limits.
    setZoomScale(value);
}

}  // namespace extension
}  // namespace gx
