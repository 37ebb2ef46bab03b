// Full-window nodes that hear touches, keys and the accelerometer, and the
// solid and gradient colour rectangles.
#pragma once

#include <string>
#include <vector>

#include "foundation/EventKeyboard.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "foundation/Vec3.h"
#include "renderer/CustomCommand.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"

namespace gx {

class Event;
class EventListener;
struct Acceleration;

// A node the size of the window whose position places its lower-left
// corner. It can register, on its own behalf and with its drawing order as
// priority, a touch listener (one touch at a time or all at once), a keyboard
// listener and an accelerometer listener, each calling the layer's virtual
// handlers; the node's pause, resume and cleanup pause, resume and remove
// them with the layer. The layer keeps a reference to each listener while
// its flag is on. Main thread only.
class Layer : public Node {
public:
    enum class TouchMode : int32_t {
        // The multi-touch handlers hear every touch of an event.
        ALL_AT_ONCE = 0,
        // The single-touch handlers hear one touch at a time.
        ONE_BY_ONE = 1,
    };

    // A new autoreleased layer, or null.
    static Layer* create();

    ~Layer() override;

    // Content size = the director's window size; true.
    bool init() override;
    std::string getDescription() const override;

    // The handlers the listeners call. onTouchBegan answers true (the
    // touch is claimed); the others do nothing.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    // Registers a touch listener of the current mode (keeping one that
    // exists), or removes it.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    // Each change re-registers the listener when touch is enabled.
    virtual void setTouchMode(TouchMode mode);
    virtual TouchMode getTouchMode() const { return _touchMode; }
    // Whether a claimed touch is hidden from the listeners after this one.
    // True at first.
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    // Switches the device's accelerometer and the layer's listener.
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Passed to the device only while enabled and running.
    virtual void setAccelerometerInterval(double interval);

    virtual void setKeyboardEnabled(bool enabled);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }

protected:
    Layer();

    // Removes `listener` from the dispatcher, drops the layer's reference
    // and clears the pointer.
    void dropListener(EventListener*& listener);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    TouchMode _touchMode = TouchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

// A layer that draws a solid, blended colour rectangle over its content
// size. The four corners are transformed on the CPU at each draw and drawn
// with a program that applies only the projection.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Over the window.
    static LayerColor* create(const Color4B& color);

    ~LayerColor() override;

    bool init() override;
    // Colour and opacity from `color`, the size given, straight-alpha
    // blending.
    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // The corners in node space, in strip order: lower left, lower right,
    // upper left, upper right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    // Their colours.
    const Color4F* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();

    void updateColor() override;
    // Runs when the renderer reaches the command.
    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

// A colour layer whose corners blend from the start colour (the node's
// colour) to the end colour along a direction. With compressed
// interpolation the gradient reaches full strength at the corners.
class LayerGradient : public LayerColor {
public:
    // Black to black, downwards.
    static LayerGradient* create();

    ~LayerGradient() override;

    bool init() override;
    // The node's colour is the start colour at full opacity; the start and
    // end opacities are kept apart and scaled by the node's opacity.
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction);
    using LayerColor::initWithColor;

    std::string getDescription() const override;

    void setStartColor(const Color3B& color) { setColor(color); }
    void setEndColor(const Color3B& color);
    void setVector(const Vec2& direction);

protected:
    LayerGradient();

    void updateColor() override;

    Color3B _endColor = Color3B::BLACK;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector{0.0f, -1.0f};
    bool _compressedInterpolation = true;
};

}  // namespace gx
