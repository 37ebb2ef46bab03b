// Input as the platform view receives it: touches (the mouse is one finger,
// a touch screen gives one per finger), keys, committed and composing text,
// and soft-keyboard notifications. The window's events come in through the
// same calls that tests use to inject input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger of a touch event. x and y are in view points from the top-left
// corner; ids stay the same from the finger's Began to its Ended or
// Cancelled.
struct TouchPoint {
    std::intptr_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float force = 0.0f;
    float maxForce = 0.0f;
};

// The keys the engine knows; anything else is Unknown.
enum class Key : int {
    Unknown = 0,
    Escape,
    Enter,
    Tab,
    Space,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Shift,
    Ctrl,
    Alt,
    Menu,
    Back,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
};

struct KeyboardRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

enum class KeyboardNotificationKind { WillShow, DidShow, WillHide, DidHide };

// A soft keyboard moving: its frame before and after (view points, origin
// top-left) and the animation's length.
struct KeyboardNotification {
    KeyboardNotificationKind kind = KeyboardNotificationKind::WillShow;
    KeyboardRect begin;
    KeyboardRect end;
    double duration = 0.0;
};

// Whoever receives the input (the platform view).
class InputHandler {
public:
    virtual ~InputHandler();
    // `count` points of one phase, in the order they came.
    virtual void onTouches(TouchPhase phase, const TouchPoint* points, int count) = 0;
    virtual void onKey(Key key, bool pressed) = 0;
    // Committed text, UTF-8.
    virtual void onText(const std::string& utf8) = 0;
    // The input method's text being composed (empty when composing ended).
    virtual void onTextEditing(const std::string& utf8) = 0;
    virtual void onKeyboardNotification(const KeyboardNotification& notification) = 0;
};

class Input {
public:
    // The id the mouse's finger gets.
    static constexpr std::intptr_t kMouseTouchId = 1;

    void setHandler(InputHandler* handler) { _handler = handler; }
    InputHandler* handler() const { return _handler; }

    // Pixels per view point: the window's events, in pixels, are divided by
    // it before they come in.
    void setContentScale(float scale) { _contentScale = scale > 0.0f ? scale : 1.0f; }
    float contentScale() const { return _contentScale; }

    // Touches, in view points. Fingers are tracked: a Began of an id that is
    // down, or a Moved/Ended/Cancelled of one that is not, is dropped.
    void touches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void touch(TouchPhase phase, std::intptr_t id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

    // Gives where the pointer really is now, as the window system shows it,
    // in view points from the window's top-left corner.
    using PointerReader = std::function<void(float* x, float* y)>;

    // The mouse as one finger, in view points: a press begins it, motion
    // with the button held moves it, the release ends it. These are the
    // window system's library's events at its places; where its place of a
    // press or release may be stale (see windowWentAway), the one `pointer`
    // gives is taken, when given.
    void mouseDown(float x, float y, const PointerReader& pointer = {});
    void mouseMove(float x, float y);
    void mouseUp(float x, float y, const PointerReader& pointer = {});

    // A finger of a touch screen: `device` and `finger` as the system names
    // them, the position in view points. Each finger gets an id of its own
    // until it lifts.
    void fingerDown(std::int64_t device, std::int64_t finger, float x, float y, float pressure);
    void fingerMove(std::int64_t device, std::int64_t finger, float x, float y, float pressure);
    void fingerUp(std::int64_t device, std::int64_t finger, float x, float y);

    // Every finger down is cancelled (the window lost the input).
    void cancelAll();

    // The window went away (lost the focus, was minimised or hidden): every
    // finger down is cancelled. The library's pointer place may be stale from
    // then until its first motion (a window that comes back under a pointer
    // that does not move brings it none): a press or release meanwhile is
    // taken where the pointer really is.
    // `buttonHeld`: the library still holds the mouse button down, for a
    // press whose release the window may never see. Until the library sees
    // a release it drops every press, so the button is then followed
    // (mouseButtonNow) until the library's release comes in (mouseUp).
    void windowWentAway(bool buttonHeld);
    // Whether the mouse button is followed (see windowWentAway).
    bool followsMouseButton() const { return _button != Followed::No; }
    // While the button is followed, once a pump: whether it is down now and
    // whether the pointer is over the window, at (x, y) in view points. The
    // button down over the window after it was seen up is a press the
    // library dropped: it begins the mouse's finger there, and the library's
    // release ends it. A release of the library with no such touch, after
    // the button was seen up in two pumps, is of a click whose press and
    // release came between two pumps: it begins and ends the finger. Seen up
    // in one pump only, the library's release may be that of the press
    // before the window went away (one the window system sent just before
    // the pump read the pointer comes in at the next pump): it ends nothing.
    void mouseButtonNow(bool down, bool overWindow, float x, float y);

    void key(Key key, bool pressed);
    void text(const std::string& utf8);
    void textEditing(const std::string& utf8);
    void keyboardNotification(const KeyboardNotification& notification);

    // Fingers down now.
    std::size_t activeTouchCount() const { return _down.size(); }

private:
    void deliver(TouchPhase phase, std::vector<TouchPoint> points);

    // The place of the library's press or release at (x, y): the pointer's
    // real place while the library's may be stale.
    void buttonPlace(float* x, float* y, const PointerReader& pointer) const;

    // The mouse button while the library holds it for a press made before
    // the window went away: not followed, held since, seen up in one pump
    // since, or in two or more.
    enum class Followed { No, Held, SeenUpOnce, SeenUp };

    InputHandler* _handler = nullptr;
    float _contentScale = 1.0f;
    Followed _button = Followed::No;
    // Whether the library's pointer place may be stale (see windowWentAway).
    bool _placeMayBeStale = false;
    // Fingers down and their last position.
    std::map<std::intptr_t, TouchPoint> _down;
    std::map<std::pair<std::int64_t, std::int64_t>, std::intptr_t> _fingerIds;
    std::intptr_t _nextFingerId = 2;
};

}  // namespace host
