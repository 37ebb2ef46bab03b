// The base of the user-interface widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Map.h"
#include "foundation/Vec2.h"
#include "scene/ProtectedNode.h"
#include "ui/LayoutParameter.h"

namespace gx {

class Camera;
class Event;
class EventListenerTouchOneByOne;

namespace ui {

// A widget answers touches by itself: a touch that goes down on it
// highlights it (the pressed look) while the finger stays on it, and the
// touch's phases reach the touch callback: ENDED when the finger lifts on
// the widget, CANCELED when it lifts elsewhere or the touch is cancelled.
// Each phase is first passed up to the enclosing widgets' interceptTouchEvent,
// so a container such as a scroll view can turn the touch into a drag.
//
// A disabled widget takes no touches and shows its disabled look; so does a
// widget whose bright flag is off. Sizes and positions are absolute or
// fractions of the parent's size. A flipped axis keeps the widget's size
// and mirrors it. Widgets clone themselves with their children. One widget
// of the process holds the keyboard focus.
//
// Main thread only.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : int32_t {
        LEFT = 0,
        RIGHT = 1,
        UP = 2,
        DOWN = 3,
    };
    enum class PositionType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };
    enum class SizeType : int32_t {
        ABSOLUTE = 0,
        PERCENT = 1,
    };
    enum class TouchEventType : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELED = 3,
    };
    // How a widget's image name is resolved: an image file, or a frame of
    // the sprite-frame cache.
    enum class TextureResType : int32_t {
        LOCAL = 0,
        PLIST = 1,
    };
    enum class BrightStyle : int32_t {
        NONE = -1,
        NORMAL = 0,
        HIGHLIGHT = 1,
    };

    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using EventCallback = std::function<void(Ref* sender, int event)>;

    static Widget* create();
    ~Widget() override;

    // "Widget"
    std::string getDescription() const override;

    // --- looks and touch ---

    // Enabled means touchable with the normal look; disabled shows the
    // disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // The normal (true) or disabled (false) look, without touching enabled.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    // The pressed look while bright.
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // Registers the widget's own one-touch listener (swallowing, with the
    // widget's drawing order) or removes it.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    // Whether touch phases are passed to the enclosing widget.
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    void addTouchEventListener(const TouchCallback& callback) { _touchEventCallback = callback; }
    // The generic event callback; subclasses fire it with their own events.
    virtual void addEventListener(const EventCallback& callback) { _eventCallback = callback; }

    // Whether the GL point `pt`, seen through `camera`, falls on the
    // widget's rectangle (0, 0, content size). Never for a null camera.
    virtual bool hitTest(const Vec2& pt, Camera* camera, Vec3* p) const;
    // Whether `pt` lies inside every clipping layout above the widget.
    bool isClippingParentContainsPoint(const Vec2& pt);

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // A touch phase of `sender` (this widget or one inside it). Passes it
    // on to the enclosing widget.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Passes a phase to the enclosing widget's interceptTouchEvent, through
    // the camera the touch began under.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // --- size and position ---

    // The edges of the bounding box in the parent's space.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    using ProtectedNode::getPosition;
    // The position as a fraction of the parent's size; applied at once
    // while running.
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }

    // Also the custom size; with the renderer's size while ignoring it.
    void setContentSize(const Size& size) override;
    // The size as a fraction of the parent's size.
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    const Size& getCustomSize() const { return _customSize; }
    virtual const Size& getLayoutSize() { return _contentSize; }
    // Sizes and places the widget in its parent by its size and position
    // types.
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);

    // Whether the content size follows the renderer's own size (true)
    // instead of the custom size.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    // What draws the widget, and its size.
    virtual Node* getVirtualRenderer();
    virtual Size getVirtualRendererSize() const;

    // --- flips and scale ---

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    // Flip-aware: a flipped axis stores the negative scale and answers the
    // positive one.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;
    float getScale() const override;

    // --- layout parameters ---

    // Kept under its type (retained), which becomes the current one; null
    // is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    // The parameter of the current type, or null.
    LayoutParameter* getLayoutParameter() const override;

    // --- focus ---

    static Widget* getCurrentFocusedWidget();
    bool isFocused() const { return _focused; }
    // Sets the flag; a focused widget becomes the process's focused one.
    void setFocused(bool focused);
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    // Moves the focus from the focused widget to this one.
    void requestFocus();
    // The widget the focus moves to from `current` in `direction`.
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    // Moves the focus from `lost` to `gained`: their focus hooks run and a
    // focus event is dispatched.
    void dispatchFocusEvent(Widget* lost, Widget* gained);
    // Called with (lost, gained) when the focus moves to or from this
    // widget; bound to onFocusChange by init.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    // Overrides focus navigation from this widget when it answers a widget.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // --- copies ---

    // A new autoreleased widget like this one, with clones of its widget
    // children.
    Widget* clone();

    // --- Node ---

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ProtectedNode::visit;
    bool init() override;

protected:
    Widget();

    // Subclass hooks.
    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    // The touch events (each keeps the widget alive while it calls back).
    void pushDownEvent();
    void moveEvent();
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    // Before each draw: resizes renderers whose size is stale.
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);

    // Focus bookkeeping: lost loses its flag, gained gets it.
    void onFocusChange(Widget* lost, Widget* gained);
    // Content size for a renderer of `size`: it, or the custom size.
    void updateContentSizeWithTextureSize(const Size& size);
    // Sets the colour and opacity again so that cascading children take
    // them.
    void updateChildrenDisplayedRGBA();
    // The parent when it is a widget.
    Widget* getWidgetParent() const;
    bool isAncestorsEnabled() const;
    bool isAncestorsVisible() const;

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    // Not retained: the camera the current touch began under.
    Camera* _hittedByCamera = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    Map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    TouchCallback _touchEventCallback;
    EventCallback _eventCallback;
};

}  // namespace ui
}  // namespace gx
