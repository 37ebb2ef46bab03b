/*
 * Provides a window-sized node that can listen for touches, keys and acceleration, and two painted
 * variants, one in a flat colour and one with a gradient. Enabling an input creates a listener
 * whose lambdas forward to the layer's own handlers; the layer keeps one reference to it, given up
 * in dropListener or the destructor. The painted layers hold four corner positions and colours:
 * setContentSize and updateColor fill them, draw() transforms the positions and queues a command,
 * and onDraw passes the results to GL. The gradient only computes different corner colours and
 * leaves the blending between them to GL.
 */
#include "scene/Layer.h"

#include <cmath>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventAcceleration.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerAcceleration.h"
#include "foundation/EventListenerKeyboard.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/StringUtils.h"
#include "foundation/Vec4.h"
#include "platform/Device.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace gx {

// --- Layer -------------------------------------------------------------------------

Layer* Layer::create()
{
    auto* layer = new (std::nothrow) Layer();
    return autoreleasedOrNull(layer, layer && layer->init());
}

Layer::Layer()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // The node part removes whatever is still registered for this layer.
    if (_touchListener)
        _touchListener->release();
    if (_keyboardListener)
        _keyboardListener->release();
    if (_accelerationListener)
        _accelerationListener->release();
}

bool Layer::init()
{
    // The window size is read once, at init; nothing here follows a later change.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", _tag);
}

void Layer::dropListener(EventListener*& listener)
{
    if (!listener)
        return;
    EventListener* old = listener;
    // Cleared through the reference, so the layer's field is already null while the dispatcher
    // removes the listener. The layer's own reference keeps the listener valid until the release
    // at the end.
    listener = nullptr;
    if (_eventDispatcher)
        _eventDispatcher->removeEventListener(old);
    old->release();
}

void Layer::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    // Without a dispatcher only the flag changes and no listener is made.
    if (_touchListener || !_eventDispatcher)
        return;

    EventListener* listener = nullptr;
    if (_touchMode == TouchMode::ONE_BY_ONE) {
        auto* oneByOne = EventListenerTouchOneByOne::create();
        if (!oneByOne)
            return;
        // Mode and swallowing are read only while the listener is being built, which is why their
        // setters have to rebuild it.
        oneByOne->setSwallowTouches(_swallowsTouches);
        // The lambdas hold a plain pointer to the layer and do not retain it, so the listener must
        // be unregistered before the layer is gone.
        oneByOne->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        oneByOne->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        oneByOne->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        oneByOne->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        listener = oneByOne;
    } else {
        auto* allAtOnce = EventListenerTouchAllAtOnce::create();
        if (!allAtOnce)
            return;
        allAtOnce->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        allAtOnce->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        allAtOnce->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        allAtOnce->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        listener = allAtOnce;
    }
    // This is the layer's own reference, separate from whatever the dispatcher holds, and it is
    // balanced in dropListener or the destructor.
    listener->retain();
    _touchListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setTouchMode(TouchMode mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled) {
        // Switched off and on again because setTouchEnabled returns at once when the flag already
        // has the requested value. Off drops the old listener, on builds one for the new mode.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    // While touch is disabled the value is just stored and used by the next listener. In the
    // all-at-once mode the listener is rebuilt too, but does not read it.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled)
        return;
    _keyboardEnabled = enabled;
    // Dropped in both directions, so at most one keyboard listener is held at a time; when there
    // is none this does nothing.
    dropListener(_keyboardListener);
    if (!enabled || !_eventDispatcher)
        return;
    auto* listener = EventListenerKeyboard::create();
    if (!listener)
        return;
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) { onKeyPressed(key, event); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) { onKeyReleased(key, event); };
    listener->retain();
    _keyboardListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    // The sensor is switched through a static call that is not tied to this layer, and this
    // happens even when there is no dispatcher to register a listener with.
    Device::setAccelerometerEnabled(enabled);
    dropListener(_accelerationListener);
    if (!enabled || !_eventDispatcher)
        return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
    if (!listener)
        return;
    listener->retain();
    _accelerationListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setAccelerometerInterval(double interval)
{
    // The interval is not stored. A call made while the accelerometer is disabled or the layer is
    // not running has no effect, so it has to be made again once both hold.
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

bool Layer::onTouchBegan(Touch* /*touch*/, Event* /*event*/)
{
    // The result goes back to the one-by-one listener through its onTouchBegan lambda; the other
    // handlers return nothing.
    return true;
}

void Layer::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onAcceleration(Acceleration* /*acceleration*/, Event* /*event*/) {}
void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

// --- LayerColor --------------------------------------------------------------------

LayerColor* LayerColor::create()
{
    auto* layer = new (std::nothrow) LayerColor();
    return autoreleasedOrNull(layer, layer && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    auto* layer = new (std::nothrow) LayerColor();
    if (!layer)
        return nullptr;
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color)
{
    auto* layer = new (std::nothrow) LayerColor();
    return autoreleasedOrNull(layer, layer && layer->initWithColor(color));
}

LayerColor::LayerColor() = default;

LayerColor::~LayerColor() = default;

bool LayerColor::init()
{
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    // The base init sizes the layer to the window; the requested width and height replace that
    // further down.
    if (!Layer::init())
        return false;

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    // Set before updateColor below, which derives the corner colours from the displayed values.
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;

    // setContentSize writes only the coordinates that depend on the size, so the others must be
    // zeroed here, before it is called.
    for (Vec2& corner : _squareVertices)
        corner = Vec2(0.0f, 0.0f);

    updateColor();
    setContentSize(Size(width, height));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const
{
    return StringUtils::format("<LayerColor | Tag = %d>", _tag);
}

void LayerColor::setContentSize(const Size& size)
{
    // Corners are ordered for a triangle strip. A size of 480 x 320 gives (0, 0), (480, 0), (0,
    // 320) and (480, 320), with the zeros coming from initWithColor.
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

void LayerColor::updateColor()
{
    // GL gets these colours as floats, so bytes are scaled to 0..1 here; 51 becomes 0.2.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors)
        corner = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    _customCommand.init(_globalZOrder, transform, flags);
    // The lambda copies the transform but holds the layer by plain pointer, and the command itself
    // is a member, so the layer must live until the renderer has run it.
    _customCommand.func = [this, renderer, transform, flags]() { onDraw(renderer, transform, flags); };
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 p;
        // The corners are taken through the model-view matrix on the CPU, and onDraw sends these
        // results rather than _squareVertices. Dividing by w turns the homogeneous result back
        // into a 3D point; with an affine matrix w is 1 and nothing changes.
        _modelViewTransform.transformVector(Vec4(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f), &p);
        _noMVPVertices[i] = Vec3(p.x / p.w, p.y / p.w, p.z / p.w);
    }
}

void LayerColor::onDraw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/)
{
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // With buffer 0 bound, the pointers below are read as client memory addresses; with any other
    // buffer they would count as offsets into it. A stride of 0 means tightly packed. GL reads
    // both arrays during glDrawArrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _noMVPVertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);

    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Four strip vertices make two triangles, corners 0-1-2 and 1-2-3, which together cover the
    // rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (renderer) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(4);
    }
}

// --- LayerGradient -----------------------------------------------------------------

LayerGradient* LayerGradient::create()
{
    auto* layer = new (std::nothrow) LayerGradient();
    return autoreleasedOrNull(layer, layer && layer->init());
}

LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction)
{
    // updateColor reads these fields and the base init calls updateColor, so they are filled in
    // first.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = direction;
    _compressedInterpolation = true;
    // The base gets opacity 255 instead of start.a because updateColor multiplies the layer's
    // opacity into both ends. Passing start.a would apply it twice to the start colour and also
    // fade the end colour.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    // onDraw reads only the finished corner colours, so a changed field shows up only after they
    // are recomputed. The end opacity is left as it was.
    updateColor();
}

void LayerGradient::setVector(const Vec2& direction)
{
    _alongVector = direction;
    updateColor();
}

void LayerGradient::updateColor()
{
    // Fills all corners with the flat start colour first; that is what remains when the direction
    // is the zero vector, which has no unit vector to divide out below.
    LayerColor::updateColor();

    const float h = _alongVector.getLength();
    if (h == 0.0f)
        return;

    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Stretches the unit vector until |x| + |y| is the square root of 2, so that some corner
        // reaches the pure start colour and the opposite one the pure end colour. Direction (0,
        // -1) becomes (0, -1.414), while a diagonal already has that sum and keeps its length.
        const float scale = 1.4142135f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * scale, u.y * scale);
    }

    const float opacity = _displayedOpacity / 255.0f;
    // Each end's own opacity is multiplied by the layer's: a start opacity of 128 on a layer
    // displayed at 128 gives about 0.502 * 0.502 = 0.252.
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacity / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacity / 255.0f);

    const float c = 1.4142135f;
    const auto mix = [&S, &E, c](float weight) {
        // Maps the weight to 0..1, where 1 is the start colour S and 0 the end colour E. The
        // weight stays between 0 and 2c because |u.x| + |u.y| is at most c, with or without the
        // stretching.
        const float t = weight / (2.0f * c);
        return Color4F(E.r + (S.r - E.r) * t, E.g + (S.g - E.g) * t, E.b + (S.b - E.b) * t, E.a + (S.a - E.a) * t);
    };
    // The signs follow the corner positions. For direction (0, -1) with stretching, corners 0 and
    // 1 get weight 0 and the end colour, and corners 2 and 3 get 2.828 and the start colour.
    // Without stretching, t would be about 0.146 and 0.854 instead.
    _squareColors[0] = mix(c + u.x + u.y);
    _squareColors[1] = mix(c - u.x + u.y);
    _squareColors[2] = mix(c + u.x - u.y);
    _squareColors[3] = mix(c - u.x - u.y);
}

}  // namespace gx
