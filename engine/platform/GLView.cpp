/*
 * Fits a design area to the screen and turns the platform's touches into engine events.
 * setDesignResolutionSize stores the wanted size and policy, and applyDesignResolution derives
 * from them the two scales and _viewPortRect. The viewport, scissor and touch code converts
 * between design points and pixels with those values, so they must be current before it runs. A
 * touch takes a slot when it begins, is found again by its platform id when it moves, and gives
 * the slot up when it ends or is cancelled. Touch slots, context attributes and the default
 * viewport belong to the process, not to one view.
 */
#include "platform/GLView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/EventTouch.h"
#include "foundation/Touch.h"
#include "scene/Scene.h"

namespace gx {

namespace {

// The touch slots, shared by every GL view of the process: the touch of each
// slot, a bit per slot in use, and the slot of each platform touch id.
Touch* g_touches[EventTouch::MAX_TOUCHES] = {};
// A set bit goes with a touch in g_touches and an id entry in g_touchIdReorderMap. The three are
// set together when a touch begins and cleared together when it ends.
uint32_t g_indexBitsUsed = 0;
std::map<intptr_t, int> g_touchIdReorderMap;

// In the order red, green, blue, alpha, depth, stencil. GLViewImpl::create reads it through
// convertAttrs, so a change made later does not reach a view that already exists.
GLContextAttributes g_glContextAttrs = {5, 6, 5, 0, 16, 0};

experimental::Viewport g_defaultViewport{0.0f, 0.0f, 0.0f, 0.0f};

// The lowest free slot, marked used; -1 when all are taken.
int takeUnusedIndex()
{
    // With slots 0 and 2 in use the mask is binary 101, so slot 1 is returned and the mask becomes
    // 111. One 32-bit word holds the bits, so MAX_TOUCHES must not exceed 32.
    for (int i = 0; i < EventTouch::MAX_TOUCHES; ++i) {
        const uint32_t bit = 1u << i;
        if (!(g_indexBitsUsed & bit)) {
            g_indexBitsUsed |= bit;
            return i;
        }
    }
    return -1;
}

void releaseIndex(int index)
{
    // An index out of range, such as the -1 of takeUnusedIndex, is ignored; shifting by it would
    // be undefined.
    if (index >= 0 && index < EventTouch::MAX_TOUCHES)
        g_indexBitsUsed &= ~(1u << index);
}

void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches)
{
    // The event lives on the stack, so a pointer to it is dead once the dispatch returns.
    EventTouch touchEvent;
    touchEvent.setEventCode(code);
    touchEvent.setTouches(touches);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&touchEvent);
}

}  // namespace

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::pollEvents()
{
    pollInputEvents();
}

void GLView::setGLContextAttrs(const GLContextAttributes& glContextAttrs)
{
    g_glContextAttrs = glContextAttrs;
}

GLContextAttributes GLView::getGLContextAttrs()
{
    return g_glContextAttrs;
}

void GLView::setFrameSize(float width, float height)
{
    _screenSize = Size(width, height);
    // Only a view still without a design size adopts the screen's; a later resize keeps the chosen
    // one.
    if (_designResolutionSize.equals(Size::ZERO))
        _designResolutionSize = _screenSize;
}

// --- design resolution --------------------------------------------------------

void GLView::applyDesignResolution()
{
    // Guards the divisions below. Written as a negated test, it also turns away NaN, which fails
    // every comparison.
    if (!(_screenSize.width > 0.0f && _screenSize.height > 0.0f && _designResolutionSize.width > 0.0f &&
          _designResolutionSize.height > 0.0f))
        return;

    // Example used below: a 1920x1080 screen and a 960x640 design give scales of 2 and 1.6875.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // The larger scale, 2, makes the area 1920x1280, so 200 pixels of height fall outside the
        // screen.
        _scaleX = _scaleY = std::max(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // The smaller scale, 1.6875, makes the area 1620x1080 and leaves 150 pixels free on the
        // left and right.
        _scaleX = _scaleY = std::min(_scaleX, _scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        _scaleX = _scaleY;
        // 1920 / 1.6875 is 1137.8, rounded up to 1138 so that the area never falls short of the
        // screen edge. The width passed by the caller is overwritten.
        _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        _scaleY = _scaleX;
        // 1080 / 2 gives a design height of 540 in place of 640.
        _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
        break;
    default:
        break;
    }

    const float viewPortW = _designResolutionSize.width * _scaleX;
    const float viewPortH = _designResolutionSize.height * _scaleY;
    // Half of what is left over goes to each side. The origin is negative when the area overflows:
    // (1080 - 1280) / 2 = -100 for NO_BORDER.
    _viewPortRect = Rect((_screenSize.width - viewPortW) * 0.5f, (_screenSize.height - viewPortH) * 0.5f, viewPortW,
                         viewPortH);

    Director* director = Director::getInstance();
    // Stored before the projection is set again, so that a projection built from the window size
    // sees the new one.
    director->_winSizeInPoints = _designResolutionSize;
    director->_isStatusLabelUpdated = true;
    director->setProjection(director->getProjection());

    // Covers the whole screen; the offset of the design area enters through setViewPortInPoints
    // instead.
    glViewport(0, 0, static_cast<GLsizei>(_screenSize.width), static_cast<GLsizei>(_screenSize.height));
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy)
{
    if (width == 0.0f || height == 0.0f)
        return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    applyDesignResolution();
}

Size GLView::getVisibleSize() const
{
    // In the example, 1080 / 2 leaves 540 of the 640 design points visible in height.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const
{
    // The cut is shared by both sides: (640 - 540) / 2 puts the lowest visible point at y = 50.
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) * 0.5f,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) * 0.5f);
    return Vec2::ZERO;
}

Rect GLView::getVisibleRect() const
{
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

// --- points to pixels -----------------------------------------------------------

void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // Positions are scaled and then shifted by the area's origin, while sizes are only scaled.
    // With SHOW_ALL in the example, x = 0 lands on pixel 150 and a width of 960 becomes 1620.
    setDefaultViewport(experimental::Viewport(x * _scaleX + _viewPortRect.origin.x,
                                              y * _scaleY + _viewPortRect.origin.y, w * _scaleX, h * _scaleY));
}

const experimental::Viewport& GLView::getDefaultViewport()
{
    return g_defaultViewport;
}

void GLView::setDefaultViewport(const experimental::Viewport& viewport)
{
    g_defaultViewport = viewport;
}

void GLView::setScissorInPoints(float x, float y, float w, float h)
{
    // The casts drop fractions, so a width of 101 points at scale 1.6875 becomes 170 pixels, not
    // 170.4, and getScissorRect reads back slightly less than was set.
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

bool GLView::isScissorEnabled()
{
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect GLView::getScissorRect() const
{
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    // Undoes setScissorInPoints: the origin is taken off before dividing, and only for the
    // position.
    const float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    const float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    const float w = params[2] / _scaleX;
    const float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

// --- the frame ------------------------------------------------------------------

void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene)
        scene->render(renderer, Mat4::IDENTITY, nullptr);
}

// --- touches ----------------------------------------------------------------------

void GLView::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);

    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        // Also catches an id repeated within this call, since the map is filled as the loop runs.
        if (g_touchIdReorderMap.count(id))
            continue;  // a finger that is down keeps its slot

        const int slot = takeUnusedIndex();
        if (slot == -1)
            continue;  // all slots taken: the finger is dropped

        // The reference made here is held until handleTouchesOfEndOrCancel releases it.
        Touch* touch = new Touch();
        g_touches[slot] = touch;
        // The inverse of the viewport conversion: with SHOW_ALL in the example, pixel 960 gives
        // (960 - 150) / 1.6875 = 480, the middle of the design.
        touch->updatePoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                           (ys[i] - _viewPortRect.origin.y) / _scaleY, 0.0f, 0.0f);
        g_touchIdReorderMap.emplace(id, slot);
        touches.push_back(touch);
    }

    if (!touches.empty())
        dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesMove(num, ids, xs, ys, nullptr, nullptr);
}

void GLView::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float* forces, float* maxForces)
{
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);

    for (int i = 0; i < num; ++i) {
        const float force = forces ? forces[i] : 0.0f;
        const float maxForce = maxForces ? maxForces[i] : 0.0f;

        auto it = g_touchIdReorderMap.find(ids[i]);
        // An id without a slot, such as a finger dropped at its start, is passed over and the
        // others still move.
        if (it == g_touchIdReorderMap.end())
            continue;
        const int slot = it->second;
        Touch* touch = g_touches[slot];
        if (!touch)
            return;
        touch->updatePoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                           (ys[i] - _viewPortRect.origin.y) / _scaleY, force, maxForce);
        touches.push_back(touch);
    }

    if (!touches.empty())
        dispatchTouches(EventTouch::EventCode::MOVED, touches);
}

void GLView::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(TouchCode::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[])
{
    handleTouchesOfEndOrCancel(TouchCode::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(TouchCode code, int num, intptr_t ids[], float xs[], float ys[])
{
    std::vector<Touch*> touches;
    touches.reserve(EventTouch::MAX_TOUCHES);

    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        if (it == g_touchIdReorderMap.end())
            continue;
        const int slot = it->second;
        Touch* touch = g_touches[slot];
        if (!touch)
            return;
        // The touch gets its last position before it is reported, with both forces at 0.
        touch->updatePoint(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                           (ys[i] - _viewPortRect.origin.y) / _scaleY, 0.0f, 0.0f);
        touches.push_back(touch);

        // The slot is free again before the listeners run.
        g_touches[slot] = nullptr;
        releaseIndex(slot);
        // Erased last because the slot was read through it. An id repeated in the same call is no
        // longer found, so its touch is collected and released only once.
        g_touchIdReorderMap.erase(it);
    }

    if (touches.empty())
        return;

    dispatchTouches(code == TouchCode::ENDED ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED,
                    touches);
    // Released only after the dispatch, so the touches stay valid while the listeners run.
    for (Touch* touch : touches) {
        // No listener may keep claiming a finger that has gone, even one
        // that keeps the object alive.
        EventListenerTouchOneByOne::forgetTouch(touch);
        touch->release();
    }
}

}  // namespace gx
