// The display-link driver of the frame loop, and a one-shot timer.
#pragma once

#include <cstdint>
#include <functional>

namespace host {
class RunLoop;
}

namespace gx {

// Makes the director draw one frame per display refresh (or per `interval`
// refreshes) while the application is active. One per process, on the main
// run loop.
class GXDirectorCaller {
public:
    // The shared driver, made on first use.
    static GXDirectorCaller* sharedDirectorCaller();
    // Stops the shared driver's loop and deletes it.
    static void destroy();

    ~GXDirectorCaller();
    GXDirectorCaller(const GXDirectorCaller&) = delete;
    GXDirectorCaller& operator=(const GXDirectorCaller&) = delete;

    // (Re)installs the display link with the current frame interval.
    void startMainLoop();
    // Removes the display link.
    void stopMainLoop();
    // interval = (int)(seconds x 60), then a new display link: this starts
    // the loop even when it was not running.
    void setAnimationInterval(double seconds);

    // One refresh of the display link, at `timestamp` seconds of the host
    // clock: runs the director's frame while the application is active.
    void doCaller(double timestamp);

    void appDidBecomeActive();
    void appDidBecomeInactive();
    // lastDisplayTime = now - interval / 60 seconds.
    void initLastDisplayTime();

    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }

    bool isAppActive() const { return _isAppActive; }
    double lastDisplayTime() const { return _lastDisplayTime; }
    // Whether a display link is installed.
    bool isRunning() const { return _displayLink != 0; }

private:
    GXDirectorCaller();
    void init();
    void installDisplayLink();

    host::RunLoop* _runLoop = nullptr;  // the main run loop when made
    std::uint64_t _displayLink = 0;     // its refresh source, 0 for none
    int _interval = 1;
    bool _isAppActive = false;
    double _lastDisplayTime = 0.0;
    std::uint64_t _activeObserver = 0;
};

// A one-shot timer on the main run loop. The callback runs at most once,
// even when the timer is asked to fire again.
class NSTimerWrapper {
public:
    NSTimerWrapper() = default;
    ~NSTimerWrapper();
    NSTimerWrapper(const NSTimerWrapper&) = delete;
    NSTimerWrapper& operator=(const NSTimerWrapper&) = delete;

    // Keeps a copy of `callback` and arms a timer of `seconds`.
    void initWithTimeInterval(double seconds, const std::function<void()>& callback);
    // Calls the callback once, if set, and then empties it.
    void onTimeoutCallback();

private:
    std::function<void()> _callback;
    host::RunLoop* _runLoop = nullptr;
    std::uint64_t _timer = 0;
};

}  // namespace gx
