/*
 * Gives UI widgets their shared behaviour: looks, touch, focus, layout against a parent, flipping
 * and cloning. A touch is accepted only by an enabled, visible widget that it hits inside its
 * clipping layouts; it then drives the highlight, is offered to the parent widget and ends in the
 * touch callback. Size and position are held both as absolute values and as fractions of the
 * parent, and a size change runs down through the child widgets to keep the two in step. The focus
 * is a single process-wide pointer, which the focus callbacks move from one widget to another.
 */
#include "ui/Widget.h"

#include <new>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventFocus.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"
#include "ui/Layout.h"

namespace gx {
namespace ui {

namespace {

// The one widget of the process that holds the focus.
Widget* g_focusedWidget = nullptr;

// `value` divided by `extent` per axis; 0 where the extent is not positive.
Vec2 fractionOf(const Size& value, const Size& extent)
{
    // For example, 50x30 in 200x0 gives (0.25, 0), so an unsized parent never causes a division by
    // zero.
    return Vec2(extent.width > 0.0f ? value.width / extent.width : 0.0f,
                extent.height > 0.0f ? value.height / extent.height : 0.0f);
}

}  // namespace

Widget::Widget() = default;

Widget::~Widget()
{
    // The listener's callbacks hold a bare pointer to this widget, so it has to leave the
    // dispatcher before the widget is gone. The focus pointer is cleared for the same reason.
    setTouchEnabled(false);
    if (g_focusedWidget == this)
        g_focusedWidget = nullptr;
}

Widget* Widget::create()
{
    auto* widget = new (std::nothrow) Widget();
    return autoreleasedOrNull(widget, widget && widget->init());
}

bool Widget::init()
{
    if (!ProtectedNode::init())
        return false;
    // The renderers come first because setBright below already calls the hooks that change the
    // look.
    initRenderer();
    setBright(true);
    // The default handler moves the focus flags. Code that replaces onFocusChanged takes over that
    // job for this widget.
    onFocusChanged = [this](Widget* lost, Widget* gained) { onFocusChange(lost, gained); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    return true;
}

std::string Widget::getDescription() const
{
    return "Widget";
}

// --- looks ---

void Widget::setEnabled(bool enabled)
{
    _enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    _bright = bright;
    if (_bright) {
        // Resetting the style to NONE gets past the equality check in setBrightStyle, so the
        // normal look is applied again even if the style was already NORMAL.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (_brightStyle == style)
        return;
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlight)
{
    if (highlight == _highlight)
        return;
    // The flag follows the touch even while the widget is not bright and keeps its disabled look,
    // because onTouchEnded decides by it between a release and a cancel.
    _highlight = highlight;
    if (_bright)
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    else
        onPressStateChangedToDisabled();
}

// --- touch ---

void Widget::setTouchEnabled(bool enabled)
{
    if (enabled == _touchEnabled)
        return;
    _touchEnabled = enabled;
    if (_touchEnabled) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener) {
            // Taken back so that the flag matches the missing listener and a later call can try
            // again instead of returning early.
            _touchEnabled = false;
            return;
        }
        // This reference keeps the listener valid for setSwallowTouches and for its removal below,
        // which releases it.
        listener->retain();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
        _touchListener = listener;
    } else if (_touchListener) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow)
{
    // The setting lives in the listener, so it has no effect while touch is disabled, and enabling
    // touch again starts out swallowing.
    if (_touchListener)
        _touchListener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const
{
    return _touchListener && _touchListener->isSwallowTouches();
}

bool Widget::hitTest(const Vec2& pt, Camera* camera, Vec3* p) const
{
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& pt)
{
    // Finds the nearest enclosing layout that clips, tests the point against it and then asks that
    // layout the same question. The point must therefore lie inside every clipping layout up the
    // tree: a button in a list inside a panel is hit only where both show it. With no clipping
    // layout the answer is true.
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    for (Node* node = _parent; node; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (layout && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (!clippingParent)
        return true;
    _affectByClipping = true;
    Camera* camera = Camera::getVisitingCamera();
    // Outside a camera's visit, the camera that the touch began with is used.
    if (!camera)
        camera = _hittedByCamera;
    if (!clippingParent->hitTest(pt, camera, nullptr))
        return false;
    return clippingParent->isClippingParentContainsPoint(pt);
}

Widget* Widget::getWidgetParent() const
{
    return dynamic_cast<Widget*>(_parent);
}

bool Widget::isAncestorsEnabled() const
{
    // Every enclosing widget, also above plain nodes.
    for (const Node* node = _parent; node; node = node->getParent()) {
        auto* widget = dynamic_cast<const Widget*>(node);
        if (widget && !widget->isEnabled())
            return false;
    }
    return true;
}

bool Widget::isAncestorsVisible() const
{
    for (const Node* node = _parent; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }
    return true;
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/)
{
    _hitted = false;
    if (isVisible() && isEnabled() && isAncestorsEnabled() && isAncestorsVisible()) {
        _touchBeganPosition = touch->getLocation();
        Camera* camera = Camera::getVisitingCamera();
        if (hitTest(_touchBeganPosition, camera, nullptr) && isClippingParentContainsPoint(_touchBeganPosition)) {
            // Kept for the rest of the touch, so that later moves are tested through the same
            // camera as the beginning.
            _hittedByCamera = camera;
            _hitted = true;
        }
    }
    if (!_hitted)
        return false;

    setHighlighted(true);
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::BEGAN, this, touch);
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/)
{
    _touchMovePosition = touch->getLocation();
    // Sliding off the widget drops the highlight and sliding back restores it. Only the widget's
    // own rectangle counts here, not the clipping layouts.
    setHighlighted(hitTest(_touchMovePosition, _hittedByCamera, nullptr));
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::MOVED, this, touch);
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/)
{
    _touchEndPosition = touch->getLocation();
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::ENDED, this, touch);
    // Read before the next line clears it. A finger lifted over the widget gives ENDED; one that
    // has slid off gives CANCELED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted)
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event* /*event*/)
{
    if (_propagateTouchEvents)
        propagateTouchEvent(TouchEventType::CANCELED, this, touch);
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    propagateTouchEvent(event, sender, touch);
}

void Widget::propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // Only a direct parent that is a widget is told; a plain node in between ends the chain. By
    // default the parent passes the event on in turn, with the sender still the widget that was
    // touched.
    Widget* parent = getWidgetParent();
    if (!parent)
        return;
    // The camera is lent to the parent for the length of the call, so that its own hit tests work
    // although it did not take the touch itself.
    parent->_hittedByCamera = _hittedByCamera;
    parent->interceptTouchEvent(event, sender, touch);
    parent->_hittedByCamera = nullptr;
}

void Widget::pushDownEvent()
{
    // The callback may remove this widget from its parent and drop the last other reference.
    // Holding one here keeps it alive until the callback has returned; the other touch events do
    // the same.
    retain();
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::BEGAN);
    release();
}

void Widget::moveEvent()
{
    retain();
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::MOVED);
    release();
}

void Widget::releaseUpEvent()
{
    retain();
    // The focus is requested before the callback runs, so the callback comes after the focus
    // change.
    if (_focusEnabled && g_focusedWidget != this)
        requestFocus();
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::ENDED);
    release();
}

void Widget::cancelUpEvent()
{
    retain();
    if (_touchEventCallback)
        _touchEventCallback(this, TouchEventType::CANCELED);
    release();
}

// --- size and position ---

float Widget::getLeftBoundary() const
{
    return getBoundingBox().origin.x;
}

float Widget::getBottomBoundary() const
{
    return getBoundingBox().origin.y;
}

float Widget::getRightBoundary() const
{
    return getLeftBoundary() + getBoundingBox().size.width;
}

float Widget::getTopBoundary() const
{
    return getBottomBoundary() + getBoundingBox().size.height;
}

void Widget::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Widget::setPosition(float x, float y)
{
    // Outside a running scene the fraction is left alone; updateSizeAndPosition works it out on
    // entering. In a running one, (50, 30) in a 200x100 parent gives (0.25, 0.3).
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
                _positionPercent = Vec2::ZERO;
            else
                _positionPercent = Vec2(x / parentSize.width, y / parentSize.height);
        }
    }
    ProtectedNode::setPosition(x, y);
}

void Widget::setPositionPercent(const Vec2& percent)
{
    _positionPercent = percent;
    if (_running && _parent) {
        const Size& parentSize = _parent->getContentSize();
        setPosition(parentSize.width * percent.x, parentSize.height * percent.y);
    }
}

void Widget::setContentSize(const Size& size)
{
    // The comparison is with the size now in effect, so an equal size returns before _customSize
    // is touched. Callers that need a certain _customSize set it themselves afterwards.
    if (size.equals(_contentSize))
        return;
    ProtectedNode::setContentSize(size);
    _customSize = size;
    // The requested size stays in _customSize while the node takes the renderer's size. The
    // fraction below is then worked out from the requested size, not the visible one: 100x40 in
    // 400x200 gives (0.25, 0.2).
    if (_ignoreSize)
        ProtectedNode::setContentSize(getVirtualRendererSize());
    if (_running && _parent) {
        Widget* parent = getWidgetParent();
        const Size& parentSize = parent ? parent->getContentSize() : _parent->getContentSize();
        _sizePercent = fractionOf(_customSize, parentSize);
    }
    // Lets the child widgets lay themselves out again, now that this size is final.
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent)
{
    _sizePercent = percent;
    // Without a running parent there is nothing to measure against: the fraction is stored and the
    // present custom size is kept.
    Size size = _customSize;
    if (_running && _parent) {
        Widget* parent = getWidgetParent();
        const Size& parentSize = parent ? parent->getContentSize() : _parent->getContentSize();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(size);
    // setContentSize may have put the renderer's size here or returned early, so the wanted size
    // is written last.
    _customSize = size;
}

void Widget::updateSizeAndPosition()
{
    if (_parent)
        updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize)
{
    // An absolute size is kept and its fraction worked out anew; a percent size goes the other
    // way, so (0.5, 0.5) of a 300x200 parent becomes 150x100. The position below follows its own
    // type by the same rule, and the two types are independent of each other.
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
        _sizePercent = fractionOf(_customSize, parentSize);
        break;
    case SizeType::PERCENT: {
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
        // Written after setContentSize, which would otherwise leave the renderer's size here when
        // the size is ignored.
        _customSize = size;
        break;
    }
    }

    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f)
            _positionPercent = Vec2::ZERO;
        else
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    setPosition(position);
}

void Widget::onSizeChanged()
{
    // Reaches direct child widgets only. Each goes further down through its own setContentSize,
    // which stops where a child's size did not change.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child))
            widget->updateSizeAndPosition();
    }
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    if (_ignoreSize == ignore)
        return;
    _ignoreSize = ignore;
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
    else
        setContentSize(_customSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size)
{
    setContentSize(_ignoreSize ? size : _customSize);
}

Node* Widget::getVirtualRenderer()
{
    return this;
}

Size Widget::getVirtualRendererSize() const
{
    // A plain widget has no renderer of its own and answers with its present size, so ignoring the
    // size leaves it as it is.
    return _contentSize;
}

// --- flips and scale ---

void Widget::setFlippedX(bool flippedX)
{
    // The scale must be read before the flag changes, since getScaleX uses the flag to undo the
    // sign. With scale 2, flipping reads 2 and then stores -2 in the node, while getScaleX still
    // answers 2.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}

void Widget::setFlippedY(bool flippedY)
{
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}

void Widget::setScaleX(float scaleX)
{
    ProtectedNode::setScaleX(_flippedX ? -scaleX : scaleX);
}

void Widget::setScaleY(float scaleY)
{
    ProtectedNode::setScaleY(_flippedY ? -scaleY : scaleY);
}

void Widget::setScale(float scale)
{
    setScaleX(scale);
    setScaleY(scale);
    // Flips concern x and y only, so the z scale goes through without a change of sign.
    setScaleZ(scale);
}

void Widget::setScale(float scaleX, float scaleY)
{
    setScaleX(scaleX);
    setScaleY(scaleY);
}

float Widget::getScaleX() const
{
    const float scale = ProtectedNode::getScaleX();
    return _flippedX ? -scale : scale;
}

float Widget::getScaleY() const
{
    const float scale = ProtectedNode::getScaleY();
    return _flippedY ? -scale : scale;
}

float Widget::getScale() const
{
    return getScaleX();
}

// --- layout parameters ---

void Widget::setLayoutParameter(LayoutParameter* parameter)
{
    if (!parameter)
        return;
    // One parameter is kept per layout type. Setting one replaces that type's entry and makes the
    // type current; null is ignored.
    _layoutParameterDictionary.insert(static_cast<int>(parameter->getLayoutType()), parameter);
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const
{
    return _layoutParameterDictionary.at(static_cast<int>(_layoutParameterType));
}

// --- focus ---

Widget* Widget::getCurrentFocusedWidget()
{
    return g_focusedWidget;
}

void Widget::setFocused(bool focused)
{
    _focused = focused;
    // Giving up the focus clears the pointer only if it still names this widget, so a late call on
    // the loser cannot take the focus from the widget that has just gained it.
    if (focused)
        g_focusedWidget = this;
    else if (g_focusedWidget == this)
        g_focusedWidget = nullptr;
}

void Widget::onFocusChange(Widget* lost, Widget* gained)
{
    if (lost)
        lost->setFocused(false);
    if (gained)
        gained->setFocused(true);
}

void Widget::requestFocus()
{
    if (this == g_focusedWidget)
        return;
    dispatchFocusEvent(g_focusedWidget, this);
}

void Widget::dispatchFocusEvent(Widget* lost, Widget* gained)
{
    // A caller may name a widget that has lost the focus in the meantime; the real holder is used
    // instead.
    if (lost && !lost->isFocused())
        lost = g_focusedWidget;
    if (gained == lost)
        return;
    // The gaining widget is called first, then the losing one, both with the same pair. With the
    // default handler the second call repeats the first without effect, so the flags come out
    // right even if only one of the two has a handler.
    if (gained && gained->onFocusChanged)
        gained->onFocusChanged(lost, gained);
    if (lost && lost->onFocusChanged)
        lost->onFocusChanged(lost, gained);
    EventFocus event(lost, gained);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // The widget's own hook decides first, and the focus moves at once if it names a widget. If it
    // returns null, the search goes on through the enclosing layout.
    if (onNextFocusedWidget) {
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    // An unfocused widget asked about something other than a layout has nowhere to search from, so
    // the focus stays where it is.
    if (!isFocused() && !dynamic_cast<Layout*>(current))
        return current;
    if (auto* layout = dynamic_cast<Layout*>(_parent))
        return layout->findNextFocusedWidget(direction, current);
    // The outermost layout wraps the focus around itself.
    if (dynamic_cast<Layout*>(current))
        return current->findNextFocusedWidget(direction, current);
    return current;
}

// --- copies ---

Widget* Widget::clone()
{
    // Derived widgets supply their own type here; the copying of properties and children is then
    // shared. The children come last, when the clone already has its size.
    Widget* cloned = createCloneInstance();
    if (!cloned)
        return nullptr;
    cloned->copyProperties(this);
    cloned->copyClonedWidgetChildren(this);
    return cloned;
}

Widget* Widget::createCloneInstance()
{
    return Widget::create();
}

void Widget::copyClonedWidgetChildren(Widget* model)
{
    // Only child widgets are cloned, each with its own subtree; plain nodes among the children are
    // left out.
    for (Node* child : model->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* cloned = widget->clone())
                addChild(cloned);
        }
    }
}

void Widget::copyProperties(Widget* model)
{
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    // This has to follow setEnabled, which sets the brightness to the enabled state and would
    // overwrite a differing value.
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // The fields are written directly after setContentSize, which may have changed the custom size
    // on its way.
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    // The getters give the scale without the flip sign, and the flips further down put it back. A
    // flipped model with scale 2 is copied as 2 and becomes -2 in the node once setFlippedX runs.
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    _touchEventCallback = model->_touchEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    copySpecialProperties(model);

    for (const auto& entry : model->_layoutParameterDictionary) {
        if (LayoutParameter* parameter = entry.second->clone())
            setLayoutParameter(parameter);
    }
    // The model's current type stays current.
    _layoutParameterType = model->_layoutParameterType;
}

void Widget::updateChildrenDisplayedRGBA()
{
    // No value changes: the setters are only run again with the present colour and opacity.
    setColor(getColor());
    setOpacity(getOpacity());
}

// --- Node ---

void Widget::onEnter()
{
    // Size and position are settled against the parent before the base class enters, so whatever
    // that starts finds them in place.
    updateSizeAndPosition();
    ProtectedNode::onEnter();
}

void Widget::onExit()
{
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;
    // Runs before the base class visits, so the renderers are adapted in time for this frame. A
    // hidden widget has already returned, which puts the work off until it is shown.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

}  // namespace ui
}  // namespace gx
