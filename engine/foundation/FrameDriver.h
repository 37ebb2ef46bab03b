// What drives the director's frames, as the director sees it.
#pragma once

namespace gx {

// Why the animation interval changes; passed along with the interval.
enum class SetIntervalReason : int {
    BY_APPLICATION = 0,     // a plain setAnimationInterval by the application
    BY_ENGINE = 1,          // the engine's own start and resume
    BY_DIRECTOR_PAUSE = 4,  // the director's pause
};

// The application's frame driver: the director hands it the animation
// interval whenever the animation starts, and the driver then calls the
// director's mainLoop once per interval. The engine application
// (gx::Application) fills the hook while it lives.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;

    // Draws a frame every `interval` seconds from now on.
    virtual void setAnimationInterval(float interval, SetIntervalReason reason) = 0;
};

// The driver the director talks to (null for none, when the director then
// only draws the frames it is asked for). Main thread only.
void setFrameDriver(FrameDriver* driver);
FrameDriver* getFrameDriver();

}  // namespace gx
