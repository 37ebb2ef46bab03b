// The platform view the engine draws into: its drawable and GL context, the
// presentation of frames, the touches, keys and text that arrive at it, and
// the soft-keyboard bookkeeping.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Vec2.h"
#include "host/Input.h"
#include "host/Surface.h"

namespace gx {

class GXES2Renderer;

// The colour formats of the drawable.
extern const char* const kEAGLColorFormatRGBA8;   // "EAGLColorFormatRGBA8"
extern const char* const kEAGLColorFormatRGB565;  // "EAGLColorFormat565"

// The view covers a frame given in points; its drawable has the frame's size
// times the content scale factor in pixels. Positions of touches are in
// points from the top-left corner of the view. Main thread only.
class GXEAGLView : public host::InputHandler {
public:
    // A native control placed over the view (a platform text field, for
    // example).
    class Subview {
    public:
        virtual ~Subview() = default;
        // A text view or a text field.
        virtual bool isTextInput() const = 0;
        virtual bool isFirstResponder() const = 0;
        virtual void resignFirstResponder() = 0;
    };

    // A view with its drawable, GL context and renderer; null when no
    // OpenGL ES 2.0 surface can be made. What the shorter forms omit is: the
    // 16-bit colour format, no depth buffer, no preserved back buffer, no
    // share group, no multisampling, 0 samples.
    static std::unique_ptr<GXEAGLView> viewWithFrame(const Rect& frame);
    static std::unique_ptr<GXEAGLView> viewWithFrame(const Rect& frame, const std::string& pixelFormat);
    static std::unique_ptr<GXEAGLView> viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                     unsigned int depthFormat);
    static std::unique_ptr<GXEAGLView> viewWithFrame(const Rect& frame, const std::string& pixelFormat,
                                                     unsigned int depthFormat, bool preserveBackbuffer,
                                                     void* sharegroup, bool multiSampling,
                                                     unsigned int numberOfSamples);
    ~GXEAGLView() override;

    GXEAGLView(const GXEAGLView&) = delete;
    GXEAGLView& operator=(const GXEAGLView&) = delete;

    // --- geometry -----------------------------------------------------------
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    // (0, 0, frame size).
    Rect bounds() const { return Rect(0, 0, _frame.size.width, _frame.size.height); }
    float contentScaleFactor() const { return _contentScaleFactor; }
    void setContentScaleFactor(float scale);
    // The bounds in pixels: the bounds truncated to whole points, times the
    // content scale factor, truncated.
    int getWidth() const;
    int getHeight() const;
    // The backing size in pixels, read at each layout.
    const Size& surfaceSize() const { return _size; }
    const std::string& pixelFormat() const { return _pixelformat; }
    unsigned int depthFormat() const { return _depthFormat; }
    // The GL context (the drawable's).
    host::Surface* context() const { return _context; }
    bool multiSampling() const { return _multiSampling; }
    void setMultiSampling(bool multiSampling) { _multiSampling = multiSampling; }
    bool isMultipleTouchEnabled() const { return _multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { _multipleTouchEnabled = enabled; }
    // From the view's bounds to the backing size.
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // --- frames -------------------------------------------------------------
    // Presents the frame drawn into the drawable.
    void swapBuffers();
    // Called for every frame just before it is presented, while it can
    // still be read back (whatever the director's event dispatcher lets
    // through); none when empty.
    void setWillPresentFrame(std::function<void()> callback) { _willPresentFrame = std::move(callback); }
    // Takes the drawable's size and, unless the director's animation is
    // stopped, draws a frame at once (on the main thread).
    void layoutSubviews();
    // Lays the view out in a later pass of the main run loop (once however
    // often asked before).
    void setNeedsLayout();
    // The view is on screen: keyboard notifications reach it from now on.
    void didMoveToWindow();
    // Off the screen: keyboard notifications no longer reach it.
    void removeFromSuperview();
    bool isInWindow() const { return _inWindow; }
    // "EAGLColorFormat565" gives GL_RGB565, anything else GL_RGBA8_OES.
    static unsigned int convertPixelFormat(const std::string& pixelFormat);
    bool isDiscardFramebufferSupported() const { return _discardFramebufferSupported; }

    void addSubview(Subview* subview);
    void removeSubview(Subview* subview);

    // --- touches (at most 10 of one event are passed on) ---------------------
    void touchesBegan(const host::TouchPoint* touches, int count);
    void touchesMoved(const host::TouchPoint* touches, int count);
    void touchesEnded(const host::TouchPoint* touches, int count);
    void touchesCancelled(const host::TouchPoint* touches, int count);
    // The first subview that is a text input and first responder resigns.
    void handleTouchesAfterKeyboardShow();

    // --- keyboard and text --------------------------------------------------
    // Drops the marked text; true once becomeFirstResponder was asked (and
    // until resignFirstResponder).
    bool canBecomeFirstResponder();
    // Takes the keyboard: typed text reaches the text-input router.
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _isFirstResponder; }
    bool hasText() const { return false; }
    int autocapitalizationType() const { return 0; }
    int autocorrectionType() const { return _autocorrectionType; }
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& markedText);
    void unmarkText();
    const std::optional<std::string>& markedText() const { return _markedText; }
    const Rect& caretRectForPosition() const { return _caretRect; }
    Rect firstRectForRange() const { return Rect::ZERO; }
    std::string textInRange() const { return ""; }
    int baseWritingDirection() const { return -1; }
    int comparePosition() const { return 0; }
    int offsetFromPosition() const { return 0; }

    bool isKeyboardShown() const { return _isKeyboardShown; }
    const std::optional<host::KeyboardNotification>& keyboardShowNotification() const
    {
        return _keyboardShowNotification;
    }
    void setKeyboardShowNotification(const std::optional<host::KeyboardNotification>& notification)
    {
        _keyboardShowNotification = notification;
    }
    void onUIKeyboardNotification(const host::KeyboardNotification& notification);
    // Moves the view up out of the keyboard's way (`distance` in design
    // points) relative to where it was made.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Replays the remembered keyboard-will-show notification.
    void doAnimationWhenAnotherEditBeClicked();
    const Rect& originalRect() const { return _originalRect; }

    // --- input from the window or from tests ----------------------------------
    // The view's input: events of its window come in here, and so may
    // injected ones.
    host::Input& input() { return _input; }
    // Reads the window's pending events into the input; false when the
    // window was asked to close.
    bool pumpEvents(const std::function<void(host::WindowEvent)>& onWindowEvent = {});

    void onTouches(host::TouchPhase phase, const host::TouchPoint* points, int count) override;
    // A key posts a keyboard event to the engine; while the view has the
    // keyboard, Backspace also deletes backward and Enter inserts "\n".
    void onKey(host::Key key, bool pressed) override;
    // Text counts only while the view has the keyboard.
    void onText(const std::string& utf8) override;
    void onTextEditing(const std::string& utf8) override;
    void onKeyboardNotification(const host::KeyboardNotification& notification) override;

private:
    GXEAGLView() = default;
    bool initWithFrame(const Rect& frame, const std::string& pixelFormat, unsigned int depthFormat,
                       bool preserveBackbuffer, void* sharegroup, bool multiSampling, unsigned int numberOfSamples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    // Passes at most 10 touches to the director's GL view.
    void passTouches(host::TouchPhase phase, const host::TouchPoint* touches, int count);

    std::unique_ptr<host::Surface> _layer;  // the drawable
    std::unique_ptr<GXES2Renderer> _renderer;
    host::Surface* _context = nullptr;
    std::string _pixelformat;
    unsigned int _depthFormat = 0;
    bool _preserveBackbuffer = false;
    Size _size;
    bool _discardFramebufferSupported = false;
    unsigned int _requestedSamples = 0;
    bool _isUseUITextField = true;
    std::optional<std::string> _markedText;
    Rect _caretRect;
    Rect _originalRect;
    std::optional<host::KeyboardNotification> _keyboardShowNotification;
    bool _isKeyboardShown = false;
    bool _multiSampling = false;
    int _autocorrectionType = 0;

    Rect _frame;
    float _contentScaleFactor = 1.0f;
    bool _multipleTouchEnabled = false;
    std::intptr_t _soleTouch = 0;  // the finger followed while multiple touch is off
    bool _soleTouchDown = false;
    bool _isFirstResponder = false;
    bool _inWindow = false;
    std::function<void()> _willPresentFrame;
    bool _layoutPending = false;
    std::vector<Subview*> _subviews;
    host::Input _input;
    std::thread::id _mainThread;
    void (*_discardFramebuffer)(unsigned int target, int count, const unsigned int* attachments) = nullptr;
    // Lets a pending layout know that the view is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace gx
