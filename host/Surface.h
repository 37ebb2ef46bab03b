// A window with an OpenGL ES 2.0 context, or an offscreen surface of the same
// kind when there is no display (or when one is asked for).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

class Input;

struct SurfaceConfig {
    int width = 1334;
    int height = 750;
    bool headless = false;  // force the offscreen driver
    std::string title = "gx";
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamples = 0;
    bool vsync = true;  // ignored when headless
};

// True when no display is reachable (no DISPLAY or WAYLAND_DISPLAY), or when
// GX_HEADLESS is set to a non-empty value other than "0".
bool displayUnavailable();

// When set, every surface made afterwards is offscreen (the application's
// headless option).
void setForceHeadless(bool headless);
bool forceHeadless();

// The title that windows made by the platform view get.
void setDefaultWindowTitle(const std::string& title);
std::string defaultWindowTitle();

// What happened to the window, as the application's lifecycle sees it.
enum class WindowEvent {
    Minimized,  // gone from the screen
    Restored,   // back on the screen
    Resized,    // the drawable changed size
};

class Surface {
public:
    // Creates the surface and makes its context current on the calling
    // thread. Returns null and fills `error` on failure.
    static std::unique_ptr<Surface> create(const SurfaceConfig& config, std::string* error = nullptr);
    ~Surface();

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool makeCurrent();
    void present();

    // Handles pending window events; false once the window was asked to
    // close, or when it takes a SIGINT or SIGTERM that came (see
    // EndSignals.h). Pointer, touch, key and text events go to `input` (in view
    // points: pixels divided by its content scale) when given; window
    // changes to `onWindowEvent`. Losing the focus, a minimise or a hide
    // cancels the fingers down; a mouse press that SDL then drops, as it
    // still holds the button pressed before, comes in all the same, and a
    // press or release before SDL's next motion comes where the pointer is,
    // not at SDL's stale place (see Input::windowWentAway).
    bool pumpEvents(Input* input = nullptr, const std::function<void(WindowEvent)>& onWindowEvent = {});

    // Whether this surface's context is the calling thread's current one.
    bool isCurrent() const;

    // Starts or stops the delivery of text (and input-method composition).
    void setTextInputActive(bool active);

    // Drawable size in pixels.
    int width() const;
    int height() const;
    bool isHeadless() const { return _headless; }
    bool resize(int width, int height);

    // Reads the current framebuffer (whatever is bound) into top-down rows
    // of RGBA bytes.
    std::vector<uint8_t> readPixels() const;

private:
    Surface() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _headless = false;
};

// A pointer at (screenX, screenY) on the screen, as a window whose top-left
// corner is at (left, top), `width` x `height` in its own coordinates, sees
// it: whether it is within the window, and where, scaled to view points.
struct PointerPlace {
    bool within = false;
    float x = 0.0f;
    float y = 0.0f;
};
PointerPlace pointerInWindow(int screenX, int screenY, int left, int top, int width, int height, float toPointsX,
                             float toPointsY);

// Writes top-down RGBA rows to a PNG file. Returns false and fills `error`
// on failure; a failed write leaves no partial file behind.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error = nullptr);

}  // namespace host
