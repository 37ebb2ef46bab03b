/*
 * Turns mouse, touch-screen and injected input into one stream of touch phases for a single
 * handler. Touches of each kind end in deliver, which checks them against the shared map of
 * fingers down and passes on only those that fit. The mouse uses a fixed id, while screen fingers
 * get theirs from fingerDown. After windowWentAway the mouse button is tracked from pump to pump,
 * so that mouseUp can tell a leftover release from a click.
 */
#include "host/Input.h"

#include <utility>

namespace host {

InputHandler::~InputHandler() = default;

void Input::deliver(TouchPhase phase, std::vector<TouchPoint> points) {
    // Keep only what makes sense for the fingers down: a finger begins once
    // and moves, ends or is cancelled only while it is down.
    std::vector<TouchPoint> accepted;
    // The map changes point by point, so a batch with two Began of id 5 passes on only the first.
    // It is kept up without a handler too, and is already current when onTouches runs.
    accepted.reserve(points.size());
    for (const TouchPoint& p : points) {
        const bool down = _down.count(p.id) != 0;
        switch (phase) {
        case TouchPhase::Began:
            if (down) continue;
            _down[p.id] = p;
            break;
        case TouchPhase::Moved:
            if (!down) continue;
            _down[p.id] = p;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!down) continue;
            _down.erase(p.id);
            break;
        }
        accepted.push_back(p);
    }
    if (accepted.empty() || !_handler) return;
    _handler->onTouches(phase, accepted.data(), static_cast<int>(accepted.size()));
}

void Input::touches(TouchPhase phase, const std::vector<TouchPoint>& points) { deliver(phase, points); }

void Input::touch(TouchPhase phase, std::intptr_t id, float x, float y, float force, float maxForce) {
    TouchPoint p;
    p.id = id;
    p.x = x;
    p.y = y;
    p.force = force;
    p.maxForce = maxForce;
    deliver(phase, {p});
}

void Input::buttonPlace(float* x, float* y, const PointerReader& pointer) const {
    // The flag stays set through presses and releases; only mouseMove clears it. Without a reader
    // the caller's coordinates stand.
    if (_placeMayBeStale && pointer) pointer(x, y);
}

void Input::mouseDown(float x, float y, const PointerReader& pointer) {
    buttonPlace(&x, &y, pointer);
    touch(TouchPhase::Began, kMouseTouchId, x, y);
}

void Input::mouseMove(float x, float y) {
    _placeMayBeStale = false;  // the library knows the place again
    if (_down.count(kMouseTouchId)) touch(TouchPhase::Moved, kMouseTouchId, x, y);
}

void Input::mouseUp(float x, float y, const PointerReader& pointer) {
    buttonPlace(&x, &y, pointer);
    // A click whose press the library dropped, come and gone between pumps.
    if (_button == Followed::SeenUp) touch(TouchPhase::Began, kMouseTouchId, x, y);
    // In Held or SeenUpOnce with no new press, windowWentAway has already cancelled the finger, so
    // deliver drops the Ended below.
    _button = Followed::No;  // the library holds the button no more
    touch(TouchPhase::Ended, kMouseTouchId, x, y);
}

void Input::fingerDown(std::int64_t device, std::int64_t finger, float x, float y, float pressure) {
    const auto key = std::make_pair(device, finger);
    if (_fingerIds.count(key)) return;  // already down
    // Ids count up from 2 and are not handed out again, so they stay clear of kMouseTouchId, which
    // is 1.
    const std::intptr_t id = _nextFingerId++;
    _fingerIds[key] = id;
    // Pressure comes normalised: 1 is the most the screen reports.
    touch(TouchPhase::Began, id, x, y, pressure, pressure > 0.0f ? 1.0f : 0.0f);
}

void Input::fingerMove(std::int64_t device, std::int64_t finger, float x, float y, float pressure) {
    auto it = _fingerIds.find(std::make_pair(device, finger));
    if (it == _fingerIds.end()) return;
    touch(TouchPhase::Moved, it->second, x, y, pressure, pressure > 0.0f ? 1.0f : 0.0f);
}

void Input::fingerUp(std::int64_t device, std::int64_t finger, float x, float y) {
    auto it = _fingerIds.find(std::make_pair(device, finger));
    if (it == _fingerIds.end()) return;
    // The id is copied out first because erasing the entry invalidates the iterator.
    const std::intptr_t id = it->second;
    _fingerIds.erase(it);
    touch(TouchPhase::Ended, id, x, y);
}

void Input::cancelAll() {
    if (_down.empty()) return;
    // The points are copied because deliver erases from _down as it goes. Clearing _fingerIds
    // makes later moves and lifts of these fingers do nothing until a new fingerDown.
    std::vector<TouchPoint> points;
    points.reserve(_down.size());
    for (const auto& entry : _down) points.push_back(entry.second);
    _fingerIds.clear();
    deliver(TouchPhase::Cancelled, std::move(points));
}

void Input::windowWentAway(bool buttonHeld) {
    cancelAll();
    _placeMayBeStale = true;
    // Held: a press counts once the button was seen up since.
    _button = buttonHeld ? Followed::Held : Followed::No;
}

void Input::mouseButtonNow(bool down, bool overWindow, float x, float y) {
    if (_button == Followed::No) return;
    if (!down) {
        // Held, up, up gives SeenUp, and further pumps with the button up leave it there.
        _button = _button == Followed::Held ? Followed::SeenUpOnce : Followed::SeenUp;
    } else if (_button != Followed::Held && overWindow) {
        touch(TouchPhase::Began, kMouseTouchId, x, y);  // dropped when the finger is down
    }
}

void Input::key(Key key, bool pressed) {
    if (_handler) _handler->onKey(key, pressed);
}

void Input::text(const std::string& utf8) {
    // Empty committed text says nothing and is dropped, whereas textEditing passes an empty string
    // on because it marks the end of composing.
    if (_handler && !utf8.empty()) _handler->onText(utf8);
}

void Input::textEditing(const std::string& utf8) {
    if (_handler) _handler->onTextEditing(utf8);
}

void Input::keyboardNotification(const KeyboardNotification& notification) {
    if (_handler) _handler->onKeyboardNotification(notification);
}

}  // namespace host
