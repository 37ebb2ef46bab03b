// The engine application: the process-wide object the platform host drives.
#pragma once

namespace gx {

// Why the animation interval changes; passed along with the interval.
enum class SetIntervalReason : int {
    BY_APPLICATION = 0,     // a plain setAnimationInterval by the application
    BY_ENGINE = 1,          // the engine's own start and resume
    BY_DIRECTOR_PAUSE = 4,  // the director's pause
};

// The application's delegate derives from this class; the object last
// constructed is the instance.
class Application {
public:
    virtual ~Application();

    // The application, or null when none exists.
    static Application* getInstance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Sets the frame driver's interval.
    virtual void setAnimationInterval(float interval);
    // The same; the reason is not used.
    virtual void setAnimationInterval(float interval, SetIntervalReason reason);

protected:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
};

}  // namespace gx
