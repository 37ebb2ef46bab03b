/*
 * Builds a drawable and its GL context for a frame given in points, presents frames from it, and
 * turns window input into engine calls. Creation stores the requested formats first, then makes
 * the surface and renderer, and only then attaches the view to its input object. Input comes back
 * through the on... handlers: touches go to the director's GL view, keys to its event dispatcher,
 * text and keyboard frames to the text-input router. The content scale factor links points to
 * pixels throughout, and the backing size used for conversions is refreshed by a layout. Marked
 * text, first-responder state and the keyboard flag are shared by the touch and text handlers.
 */
#include "platform/GXEAGLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventKeyboard.h"
#include "foundation/Log.h"
#include "host/DeviceProfile.h"
#include "host/GLProc.h"
#include "host/RunLoop.h"
#include "platform/GLView.h"
#include "platform/GXES2Renderer.h"
#include "platform/TextInputRouter.h"

namespace gx {

const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";

namespace {

// The most touches of one platform event that are passed on.
constexpr int kMaxTouchesPerEvent = 10;

// Letters and digits are mapped by their distance from the first of their range, so both enums
// must keep A to Z and 0 to 9 consecutive and in the same order. Key::C, for example, is 2 past
// Key::A and gives KEY_A + 2. Keys without a case give KEY_NONE, which onKey takes as "post no
// event".
EventKeyboard::KeyCode keyCodeOf(host::Key key)
{
    using K = EventKeyboard::KeyCode;
    const int k = static_cast<int>(key);
    if (key >= host::Key::A && key <= host::Key::Z)
        return static_cast<K>(static_cast<int>(K::KEY_A) + (k - static_cast<int>(host::Key::A)));
    if (key >= host::Key::Num0 && key <= host::Key::Num9)
        return static_cast<K>(static_cast<int>(K::KEY_0) + (k - static_cast<int>(host::Key::Num0)));
    switch (key) {
    case host::Key::Escape: return K::KEY_ESCAPE;
    case host::Key::Enter: return K::KEY_ENTER;
    case host::Key::Tab: return K::KEY_TAB;
    case host::Key::Space: return K::KEY_SPACE;
    case host::Key::Backspace: return K::KEY_BACKSPACE;
    case host::Key::Delete: return K::KEY_DELETE;
    case host::Key::Left: return K::KEY_LEFT_ARROW;
    case host::Key::Right: return K::KEY_RIGHT_ARROW;
    case host::Key::Up: return K::KEY_UP_ARROW;
    case host::Key::Down: return K::KEY_DOWN_ARROW;
    case host::Key::Home: return K::KEY_HOME;
    case host::Key::End: return K::KEY_END;
    case host::Key::PageUp: return K::KEY_PAGE_UP;
    case host::Key::PageDown: return K::KEY_PAGE_DOWN;
    case host::Key::Shift: return K::KEY_SHIFT;
    case host::Key::Ctrl: return K::KEY_CTRL;
    case host::Key::Alt: return K::KEY_ALT;
    case host::Key::Menu: return K::KEY_MENU;
    case host::Key::Back: return K::KEY_BACK;
    default: return K::KEY_NONE;
    }
}

Rect toRect(const host::KeyboardRect& r)
{
    return Rect(r.x, r.y, r.width, r.height);
}

Rect scaled(const Rect& r, float sx, float sy)
{
    return Rect(r.origin.x * sx, r.origin.y * sy, r.size.width * sx, r.size.height * sy);
}

}  // namespace

// --- creation -------------------------------------------------------------------

std::unique_ptr<GXEAGLView> GXEAGLView::viewWithFrame(const Rect& frame)
{
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

std::unique_ptr<GXEAGLView> GXEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat)
{
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

std::unique_ptr<GXEAGLView> GXEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                      unsigned int depthFormat)
{
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

std::unique_ptr<GXEAGLView> GXEAGLView::viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                      unsigned int depthFormat, bool preserveBackbuffer,
                                                      void* sharegroup, bool multiSampling,
                                                      unsigned int numberOfSamples)
{
    // The constructor is private, so std::make_unique could not call it. When init fails, the
    // unique_ptr destroys the half-built view on return, so the destructor has to cope with a
    // missing renderer and drawable.
    std::unique_ptr<GXEAGLView> view(new (std::nothrow) GXEAGLView());
    if (!view || !view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer, sharegroup, multiSampling,
                                      numberOfSamples))
        return nullptr;
    return view;
}

bool GXEAGLView::initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned int depthFormat,
                               bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                               unsigned int numberOfSamples)
{
    // Written as a negated test so that a NaN size is refused along with zero and negative ones.
    if (!(frame.size.width > 0.0f && frame.size.height > 0.0f))
        return false;
    _frame = frame;
    // The creating thread counts as the main one from here on; layoutSubviews compares against it
    // before drawing.
    _mainThread = std::this_thread::get_id();

    _isUseUITextField = true;
    // These fields must be set before setupSurfaceWithSharegroup, which takes its colour, depth
    // and sample settings from them and not from parameters.
    _pixelformat = pixelFormat;
    _depthFormat = depthFormat;
    _multiSampling = multiSampling;
    _requestedSamples = numberOfSamples;
    _preserveBackbuffer = preserveBackbuffer;
    _markedText.reset();

    // The main screen's scale decides the drawable's pixels.
    _contentScaleFactor = host::currentDeviceProfile().scale;

    if (!setupSurfaceWithSharegroup(sharegroup))
        return false;

    // Keyboard moves are computed from this rectangle, not from the current frame, so they do not
    // add up.
    _originalRect = _frame;
    _keyboardShowNotification.reset();
    _autocorrectionType = 1;

    // The input is attached last, so no event can arrive through it while the drawable and
    // renderer are still missing. The destructor detaches it again.
    _input.setHandler(this);
    _input.setContentScale(_contentScaleFactor);
    return true;
}

bool GXEAGLView::setupSurfaceWithSharegroup(void* sharegroup)
{
    // The drawable, with the colour format asked for.
    host::SurfaceConfig config;
    config.width = static_cast<int>(_frame.size.width * _contentScaleFactor);
    config.height = static_cast<int>(_frame.size.height * _contentScaleFactor);
    config.title = host::defaultWindowTitle();
    // RGB565 asks for 5 + 6 + 5 = 16 bits and no alpha; any other format string ends up with 8
    // bits per channel, 32 in all.
    if (convertPixelFormat(_pixelformat) == GL_RGB565) {
        config.redBits = 5;
        config.greenBits = 6;
        config.blueBits = 5;
        config.alphaBits = 0;
    } else {
        config.redBits = config.greenBits = config.blueBits = config.alphaBits = 8;
    }
    // Zero means no depth buffer, and the two OES formats ask for 24 bits, of which only the
    // packed one brings 8 stencil bits. Any other value falls back to 16-bit depth without
    // stencil.
    switch (_depthFormat) {
    case 0:
        config.depthBits = 0;
        config.stencilBits = 0;
        break;
    case GL_DEPTH24_STENCIL8_OES:
        config.depthBits = 24;
        config.stencilBits = 8;
        break;
    case GL_DEPTH_COMPONENT24_OES:
        config.depthBits = 24;
        config.stencilBits = 0;
        break;
    default:
        config.depthBits = 16;
        config.stencilBits = 0;
        break;
    }
    // Multisampling with 0 requested samples still asks for 1; without multisampling the request
    // is 0 whatever number was passed.
    config.multisamples = _multiSampling ? static_cast<int>(std::max(1u, _requestedSamples)) : 0;

    std::string error;
    _layer = host::Surface::create(config, &error);
    if (_layer) {
        _renderer = GXES2Renderer::initWithDepthFormat(_depthFormat, convertPixelFormat(_pixelformat), sharegroup,
                                                       _multiSampling, _requestedSamples, _layer.get());
    }
    // One branch handles both failures: with no drawable the renderer was never made, and a
    // renderer that could not start is null as well. Dropping the drawable here leaves the view
    // without a half-working surface.
    if (!_renderer) {
        log("OpenGL ES 2.O is required.");
        if (!error.empty())
            log("GXEAGLView: %s", error.c_str());
        _layer.reset();
        return false;
    }

    // This points at the drawable that _layer owns, so it must not be used once _layer is reset.
    _context = _renderer->context();
    // Discarding needs the extension; the window system's framebuffer takes
    // the EXT attachment names.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The query needs a current context, which creating the renderer has provided; glGetString may
    // return null, hence the first test.
    if (extensions && std::strstr(extensions, "GL_EXT_discard_framebuffer")) {
        _discardFramebuffer = reinterpret_cast<void (*)(unsigned int, int, const unsigned int*)>(
            host::getGLProcAddress("glDiscardFramebufferEXT"));
    }
    // True only if the extension is listed and its entry point was found, so swapBuffers can call
    // the pointer after testing this flag alone.
    _discardFramebufferSupported = _discardFramebuffer != nullptr;

    checkGLError("-[GXEAGLView setupSurfaceWithSharegroup:]", 243);
    return true;
}

// Clearing the alive token first turns a layout still queued on the run loop into a no-op. The
// input is detached before the rest goes, so it no longer points at a view being destroyed.
GXEAGLView::~GXEAGLView()
{
    *_alive = false;
    _input.setHandler(nullptr);
    // The renderer goes before its drawable.
    _renderer.reset();
    _context = nullptr;
    _layer.reset();
}

unsigned int GXEAGLView::convertPixelFormat(const std::string& pixelFormat)
{
    if (pixelFormat == kEAGLColorFormatRGB565)
        return GL_RGB565;
    return GL_RGBA8_OES;
}

// --- geometry ---------------------------------------------------------------------

void GXEAGLView::setContentScaleFactor(float scale)
{
    // Refuses zero, negative and NaN scales, keeping the old one; the factor is used as a divisor
    // when the view is moved for the keyboard.
    if (!(scale > 0.0f))
        return;
    _contentScaleFactor = scale;
    // The input keeps its own copy of the scale, so both have to change together. The drawable is
    // not resized here: its new pixel size takes effect at the next layout.
    _input.setContentScale(scale);
}

int GXEAGLView::getWidth() const
{
    return static_cast<int>(static_cast<int>(_frame.size.width) * _contentScaleFactor);
}

// Truncates twice: a height of 667.5 points at scale 2 becomes 667, then 1334, where a single
// truncation at the end would give 1335. layoutSubviews resizes the drawable to these values.
int GXEAGLView::getHeight() const
{
    return static_cast<int>(static_cast<int>(_frame.size.height) * _contentScaleFactor);
}

// Scales the point by its share of the bounds: x = 100 in bounds 400 wide with a backing 800 wide
// gives 200. It needs bounds that are not empty, and a layout beforehand, since that is what fills
// _size.
Vec2 GXEAGLView::convertPointFromViewToSurface(const Vec2& point) const
{
    const Rect b = bounds();
    return Vec2(_size.width * (point.x - b.origin.x) / b.size.width,
                _size.height * (point.y - b.origin.y) / b.size.height);
}

// The origin is converted like a point, while width and height are only scaled, by the same two
// ratios.
Rect GXEAGLView::convertRectFromViewToSurface(const Rect& rect) const
{
    const Rect b = bounds();
    return Rect(_size.width * (rect.origin.x - b.origin.x) / b.size.width,
                _size.height * (rect.origin.y - b.origin.y) / b.size.height,
                rect.size.width * _size.width / b.size.width, rect.size.height * _size.height / b.size.height);
}

// --- frames -----------------------------------------------------------------------

void GXEAGLView::swapBuffers()
{
    if (!_context)
        return;
    // The callback has to run before the discard and the present, while the contents of the frame
    // are still defined.
    if (_willPresentFrame)
        _willPresentFrame();
    // The window system resolves a multisampled drawable itself. What is
    // discarded is the depth (and stencil) content, which no later frame
    // reads; the colour buffer is the one presented.
    if (_discardFramebufferSupported && _depthFormat != 0) {
        const GLenum attachments[] = {GL_DEPTH_EXT};
        _discardFramebuffer(GL_FRAMEBUFFER, 1, attachments);
    }
    _context->present();
}

void GXEAGLView::layoutSubviews()
{
    // Cleared before any work, so a setNeedsLayout made while the scene is drawn queues a fresh
    // pass instead of being swallowed.
    _layoutPending = false;
    Director* director = Director::getInstance();
    if (director->_invalid)
        return;

    // The drawable follows the bounds in pixels.
    const int w = getWidth();
    const int h = getHeight();
    // Resizes only on a real change and never to an empty size. This comes before resizeFromLayer,
    // because the renderer copies its backing size from the drawable and _size is then taken from
    // the renderer.
    if (w > 0 && h > 0 && (_layer->width() != w || _layer->height() != h))
        _layer->resize(w, h);
    _renderer->resizeFromLayer(_layer.get());
    _size = _renderer->backingSize();

    // A layout on another thread updates the sizes but draws nothing.
    if (std::this_thread::get_id() == _mainThread)
        director->drawScene();
}

// Three calls in a row post one task, as the flag stays set until a layout runs. If layoutSubviews
// is called directly in the meantime, it clears the flag and the queued task does nothing. The
// task holds a weak token because the view may be destroyed before the run loop gets to it.
void GXEAGLView::setNeedsLayout()
{
    if (_layoutPending)
        return;
    _layoutPending = true;
    std::weak_ptr<bool> alive = _alive;
    host::RunLoop::main().post([this, alive] {
        auto token = alive.lock();
        if (token && *token && _layoutPending)
            layoutSubviews();
    });
}

void GXEAGLView::didMoveToWindow()
{
    _inWindow = true;
}

void GXEAGLView::removeFromSuperview()
{
    _inWindow = false;
}

// Null and repeated pointers are ignored. The list does not own its subviews, so each must be
// removed before it is destroyed.
void GXEAGLView::addSubview(Subview* subview)
{
    if (subview && std::find(_subviews.begin(), _subviews.end(), subview) == _subviews.end())
        _subviews.push_back(subview);
}

void GXEAGLView::removeSubview(Subview* subview)
{
    _subviews.erase(std::remove(_subviews.begin(), _subviews.end(), subview), _subviews.end());
}

// --- touches ----------------------------------------------------------------------

void GXEAGLView::passTouches(host::TouchPhase phase, const host::TouchPoint* touches, int count)
{
    GLView* glview = Director::getInstance()->getOpenGLView();
    if (!glview || count <= 0)
        return;

    // Zero-filled so that the forces read 0 when the system version is below 9 and they are not
    // copied.
    intptr_t ids[kMaxTouchesPerEvent] = {0};
    float xs[kMaxTouchesPerEvent] = {0.0f};
    float ys[kMaxTouchesPerEvent] = {0.0f};
    float forces[kMaxTouchesPerEvent] = {0.0f};
    float maxForces[kMaxTouchesPerEvent] = {0.0f};

    const bool withForce = host::currentDeviceProfile().systemMajorVersion() >= 9;
    int i = 0;
    // Of 12 touches the first ten are copied and i ends at 10, which is the count handed on below.
    // Positions change from points to pixels: 10.5 at scale 2 becomes 21.
    for (; i < count && i < kMaxTouchesPerEvent; ++i) {
        ids[i] = touches[i].id;
        xs[i] = touches[i].x * _contentScaleFactor;
        ys[i] = touches[i].y * _contentScaleFactor;
        if (withForce) {
            forces[i] = touches[i].force;
            maxForces[i] = touches[i].maxForce;
        }
    }

    switch (phase) {
    case host::TouchPhase::Began:
        glview->handleTouchesBegin(i, ids, xs, ys);
        break;
    case host::TouchPhase::Moved:
        // Moves are the only phase that carries force values to the GL view.
        glview->handleTouchesMove(i, ids, xs, ys, forces, maxForces);
        break;
    case host::TouchPhase::Ended:
        glview->handleTouchesEnd(i, ids, xs, ys);
        break;
    case host::TouchPhase::Cancelled:
        glview->handleTouchesCancel(i, ids, xs, ys);
        break;
    }
}

void GXEAGLView::touchesBegan(const host::TouchPoint* touches, int count)
{
    // A touch outside the native field takes the focus from it, and is then still delivered to the
    // engine.
    if (_isKeyboardShown)
        handleTouchesAfterKeyboardShow();
    passTouches(host::TouchPhase::Began, touches, count);
}

void GXEAGLView::touchesMoved(const host::TouchPoint* touches, int count)
{
    passTouches(host::TouchPhase::Moved, touches, count);
}

void GXEAGLView::touchesEnded(const host::TouchPoint* touches, int count)
{
    passTouches(host::TouchPhase::Ended, touches, count);
}

void GXEAGLView::touchesCancelled(const host::TouchPoint* touches, int count)
{
    passTouches(host::TouchPhase::Cancelled, touches, count);
}

void GXEAGLView::handleTouchesAfterKeyboardShow()
{
    for (Subview* subview : _subviews) {
        if (subview->isTextInput() && subview->isFirstResponder()) {
            subview->resignFirstResponder();
            // Leaving right after the call also means the loop does not go on over a list that the
            // subview may have changed while resigning.
            return;
        }
    }
}

void GXEAGLView::onTouches(host::TouchPhase phase, const host::TouchPoint* points, int count)
{
    // With multiple touch on, the platform's batch is passed on whole; otherwise the loop below
    // filters it and passes touches one by one.
    if (_multipleTouchEnabled) {
        switch (phase) {
        case host::TouchPhase::Began: touchesBegan(points, count); break;
        case host::TouchPhase::Moved: touchesMoved(points, count); break;
        case host::TouchPhase::Ended: touchesEnded(points, count); break;
        case host::TouchPhase::Cancelled: touchesCancelled(points, count); break;
        }
        return;
    }

    // One finger at a time: the first that goes down while none is.
    for (int i = 0; i < count; ++i) {
        const host::TouchPoint& p = points[i];
        if (phase == host::TouchPhase::Began) {
            // If finger 1 is down and finger 2 lands, finger 2 is skipped, and its moves and end
            // are dropped because its id does not match. After finger 1 lifts, a resting finger 2
            // stays ignored; only a new Began is followed.
            if (_soleTouchDown)
                continue;
            _soleTouchDown = true;
            _soleTouch = p.id;
            touchesBegan(&p, 1);
        } else if (_soleTouchDown && p.id == _soleTouch) {
            if (phase == host::TouchPhase::Moved) {
                touchesMoved(&p, 1);
            } else {
                _soleTouchDown = false;
                if (phase == host::TouchPhase::Ended)
                    touchesEnded(&p, 1);
                else
                    touchesCancelled(&p, 1);
            }
        }
    }
}

// --- keyboard and text ------------------------------------------------------------

bool GXEAGLView::canBecomeFirstResponder()
{
    // Merely asking has an effect: any composition in progress is forgotten, without telling the
    // router.
    _markedText.reset();
    return !_isUseUITextField;
}

bool GXEAGLView::becomeFirstResponder()
{
    // Must come before the check, since canBecomeFirstResponder answers with the negation of this
    // flag.
    _isUseUITextField = false;
    if (!canBecomeFirstResponder())
        return false;
    _isFirstResponder = true;
    if (_layer)
        _layer->setTextInputActive(true);
    return true;
}

bool GXEAGLView::resignFirstResponder()
{
    _isUseUITextField = true;
    const bool was = _isFirstResponder;
    _isFirstResponder = false;
    // Text input is switched off only if this view had it on, so a repeated resign does not touch
    // the window.
    if (was && _layer)
        _layer->setTextInputActive(false);
    return true;
}

void GXEAGLView::insertText(const std::string& text)
{
    // Typed text ends the composition, so the marked text is dropped before the router can call
    // back into the view.
    _markedText.reset();
    TextInputRouter::getInstance()->routeInsertText(text.data(), text.size());
}

void GXEAGLView::deleteBackward()
{
    _markedText.reset();
    TextInputRouter::getInstance()->routeDeleteBackward();
}

void GXEAGLView::setMarkedText(const std::string& markedText)
{
    // The same composition reported twice is routed once.
    if (_markedText && *_markedText == markedText)
        return;
    _markedText = markedText;
    TextInputRouter::getInstance()->routeMarkedText(markedText.data(), markedText.size());
}

void GXEAGLView::unmarkText()
{
    if (!_markedText)
        return;
    // Copied before the reset, which destroys the stored string. Unmarking commits the
    // composition: the router receives it as inserted text.
    const std::string text = *_markedText;
    _markedText.reset();
    TextInputRouter::getInstance()->routeInsertText(text.data(), text.size());
}

void GXEAGLView::onKey(host::Key key, bool pressed)
{
    const EventKeyboard::KeyCode code = keyCodeOf(key);
    if (code != EventKeyboard::KeyCode::KEY_NONE) {
        // The event lives on the stack and is gone after the dispatch, so listeners must not keep
        // its address. Presses and releases are both posted.
        EventKeyboard event(code, pressed);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
    // Read after the dispatch, so a listener that gives up the keyboard on this key also keeps the
    // key from editing text.
    if (!pressed || !_isFirstResponder)
        return;
    if (key == host::Key::Backspace)
        deleteBackward();
    else if (key == host::Key::Enter)
        insertText("\n");
}

void GXEAGLView::onText(const std::string& utf8)
{
    if (_isFirstResponder)
        insertText(utf8);
}

void GXEAGLView::onTextEditing(const std::string& utf8)
{
    if (!_isFirstResponder)
        return;
    // An empty string ends the composition. The router is told once with empty marked text, and
    // not at all if nothing was marked.
    if (utf8.empty()) {
        if (_markedText) {
            _markedText.reset();
            TextInputRouter::getInstance()->routeMarkedText("", 0);
        }
    } else {
        setMarkedText(utf8);
    }
}

void GXEAGLView::onKeyboardNotification(const host::KeyboardNotification& notification)
{
    if (_inWindow)
        onUIKeyboardNotification(notification);
}

// Converts both keyboard frames step by step: flipped in points, scaled to pixels, adjusted to the
// viewport, then divided by the GL view's scale into design units. The order matters, because each
// step expects the unit the one before it leaves.
void GXEAGLView::onUIKeyboardNotification(const host::KeyboardNotification& notification)
{
    Rect begin = toRect(notification.begin);
    Rect end = toRect(notification.end);
    const float duration = static_cast<float>(notification.duration);
    const float viewHeight = _frame.size.height;

    // Systems from version 8 on report the frames in the view's own
    // orientation, which counts as portrait: flip y to a bottom-left origin.
    if (host::currentDeviceProfile().systemMajorVersion() >= 8) {
        // In a view 800 high, a keyboard at y = 500 with height 300 gets 800 - 500 - 300 = 0, the
        // bottom edge. Waiting below the screen at y = 800 it gets -300.
        begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
        end.origin.y = viewHeight - end.origin.y - end.size.height;
    }

    begin = scaled(begin, _contentScaleFactor, _contentScaleFactor);
    end = scaled(end, _contentScaleFactor, _contentScaleFactor);

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (GLView* glview = Director::getInstance()->getOpenGLView()) {
        const float viewportY = glview->getViewportRect().origin.y;
        if (viewportY < 0.0f) {
            begin.origin.y += viewportY;
            begin.size.height -= viewportY;
            end.size.height -= viewportY;
        }
        scaleX = glview->getScaleX();
        scaleY = glview->getScaleY();
    }
    // A height of 600 pixels at scaleY 1.5 becomes 400 design units. Without a GL view both scales
    // stay 1 and the values remain pixels.
    begin = scaled(begin, 1.0f / scaleX, 1.0f / scaleY);
    end = scaled(end, 1.0f / scaleX, 1.0f / scaleY);

    KeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = duration;

    TextInputRouter* router = TextInputRouter::getInstance();
    switch (notification.kind) {
    case host::KeyboardNotificationKind::WillShow:
        // The notification is stored as it arrived, not converted, so a replay goes through the
        // conversion above just once.
        setKeyboardShowNotification(notification);
        router->routeKeyboardWillShow(info);
        break;
    case host::KeyboardNotificationKind::DidShow: {
        router->routeKeyboardDidShow(info);
        const float fontSize = static_cast<float>(static_cast<int>(host::currentDeviceProfile().smallSystemFontSize));
        _caretRect = end;
        _caretRect.origin.y = viewHeight - (end.origin.y + end.size.height + fontSize);
        _caretRect.size.height = 0.0f;
        // Set only once the keyboard is fully up and cleared after it is gone; in between,
        // touchesBegan takes the focus from a native text field.
        _isKeyboardShown = true;
        break;
    }
    case host::KeyboardNotificationKind::WillHide:
        router->routeKeyboardWillHide(info);
        break;
    case host::KeyboardNotificationKind::DidHide:
        _caretRect = Rect::ZERO;
        router->routeKeyboardDidHide(info);
        _isKeyboardShown = false;
        break;
    }
}

void GXEAGLView::doAnimationWhenKeyboardMoveWithDuration(float /*duration*/, float distance)
{
    // Nothing composites a moved view here: the frame moves at once.
    float scaleY = 1.0f;
    if (GLView* glview = Director::getInstance()->getOpenGLView())
        scaleY = glview->getScaleY();
    // Design points times scaleY give pixels, and dividing by the content scale gives view points:
    // 100 at scaleY 1.5 and factor 2 moves the view by 75. A negative distance counts as 0 and
    // puts the view back at its original place.
    const float d = std::max(distance, 0.0f) * scaleY / _contentScaleFactor;
    if (host::currentDeviceProfile().systemMajorVersion() >= 8) {
        Rect moved = _originalRect;
        moved.origin.y -= d;
        _frame = moved;
    }
}

void GXEAGLView::doAnimationWhenAnotherEditBeClicked()
{
    if (_keyboardShowNotification) {
        // Works on a copy, because a replayed will-show notification that comes back to this view
        // assigns _keyboardShowNotification while the original is still being read.
        const host::KeyboardNotification notification = *_keyboardShowNotification;
        _input.keyboardNotification(notification);
    }
}

bool GXEAGLView::pumpEvents(const std::function<void(host::WindowEvent)>& onWindowEvent)
{
    if (!_layer)
        return false;
    // Events take the way from the window into _input and from there to this view's handlers, so
    // injected input follows the same path.
    return _layer->pumpEvents(&_input, onWindowEvent);
}

}  // namespace gx
