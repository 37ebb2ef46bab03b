/*
 * Runs the director's frame from the host's display refresh, and offers a one-shot timer on the
 * same run loop. Starting the loop registers a refresh source that calls doCaller, which makes the
 * view's context current, measures the time since the last frame and enters the director.
 * Lifecycle events switch frames off and on without removing the source.
 */
#include "platform/GXDirectorCaller.h"

#include <GLES2/gl2.h>

#include <new>

#include "foundation/Director.h"
#include "host/RunLoop.h"
#include "host/Surface.h"
#include "platform/GLView.h"
#include "platform/GXEAGLView.h"

namespace gx {

namespace {
GXDirectorCaller* s_sharedDirectorCaller = nullptr;
}

GXDirectorCaller* GXDirectorCaller::sharedDirectorCaller()
{
    if (!s_sharedDirectorCaller) {
        s_sharedDirectorCaller = new (std::nothrow) GXDirectorCaller();
        if (s_sharedDirectorCaller)
            s_sharedDirectorCaller->init();
    }
    return s_sharedDirectorCaller;
}

void GXDirectorCaller::destroy()
{
    if (!s_sharedDirectorCaller)
        return;
    GXDirectorCaller* caller = s_sharedDirectorCaller;
    // Cleared before the teardown, so a nested destroy finds nothing to delete a second time.
    s_sharedDirectorCaller = nullptr;
    caller->stopMainLoop();
    delete caller;
}

GXDirectorCaller::GXDirectorCaller() = default;

void GXDirectorCaller::init()
{
    _runLoop = &host::RunLoop::main();
    // Read once here because the observer below only hears of later changes.
    _isAppActive = _runLoop->applicationState() == host::ApplicationState::Active;
    // The lambda holds a bare this, so the destructor must remove the observer.
    _activeObserver = _runLoop->addLifecycleObserver([this](host::LifecycleEvent event) {
        if (event == host::LifecycleEvent::DidBecomeActive)
            appDidBecomeActive();
        else if (event == host::LifecycleEvent::WillResignActive)
            appDidBecomeInactive();
    });
    _interval = 1;
}

GXDirectorCaller::~GXDirectorCaller()
{
    if (_runLoop) {
        _runLoop->removeLifecycleObserver(_activeObserver);
        if (_displayLink)
            _runLoop->removeRefreshSource(_displayLink);
    }
    _displayLink = 0;
}

void GXDirectorCaller::installDisplayLink()
{
    // Call only with no link installed: a second id would overwrite the first, which could then no
    // longer be removed.
    _displayLink = _runLoop->addRefreshSource(_interval, [this](double timestamp) { doCaller(timestamp); });
}

void GXDirectorCaller::startMainLoop()
{
    // Keeps at most one link, and lets a value given to setInterval take effect.
    stopMainLoop();
    installDisplayLink();
}

void GXDirectorCaller::stopMainLoop()
{
    if (_displayLink) {
        _runLoop->removeRefreshSource(_displayLink);
        _displayLink = 0;
    }
}

void GXDirectorCaller::setAnimationInterval(double seconds)
{
    stopMainLoop();
    // The cast truncates: 1/30 s gives 2 refreshes per frame, and 0.04 s, or 2.4, gives 2 as well.
    _interval = static_cast<int>(seconds * 60.0);
    installDisplayLink();
}

void GXDirectorCaller::doCaller(double timestamp)
{
    // The refresh source keeps firing while inactive, but no frame is run.
    if (!_isAppActive)
        return;

    Director* director = Director::getInstance();
    if (GLView* glview = director->getOpenGLView()) {
        if (GXEAGLView* eaglview = glview->getEAGLView()) {
            host::Surface* context = eaglview->context();
            if (context && !context->isCurrent()) {
                // Another context was current: finish its work first.
                glFlush();
                context->makeCurrent();
            }
        }
    }

    // Seconds since the previous frame, or since the moment set by initLastDisplayTime.
    const double dt = timestamp - _lastDisplayTime;
    _lastDisplayTime = timestamp;

    // The director may end inside (its purge destroys this driver): nothing
    // of this object is touched after the call.
    director->mainLoop(static_cast<float>(dt));
}

void GXDirectorCaller::appDidBecomeActive()
{
    // Restarts the clock before frames resume, so that the time spent inactive is not handed to
    // the director as one huge step.
    initLastDisplayTime();
    _isAppActive = true;
}

void GXDirectorCaller::appDidBecomeInactive()
{
    _isAppActive = false;
}

void GXDirectorCaller::initLastDisplayTime()
{
    const double now = _runLoop ? _runLoop->now() : host::monotonicSeconds();
    // Sets the time back by one frame, so the next step has a normal length: with interval 2 and
    // now = 10.0 it stores about 9.967.
    _lastDisplayTime = now + _interval * (-0.016666666666666666);
}

// --- one-shot timer ---------------------------------------------------------------

NSTimerWrapper::~NSTimerWrapper()
{
    // The timer must not call into a wrapper that is gone.
    if (_runLoop && _timer)
        _runLoop->cancelTimer(_timer);
}

void NSTimerWrapper::initWithTimeInterval(double seconds, const std::function<void()>& callback)
{
    // Arming again replaces a pending timer, so two never run for one wrapper.
    if (_runLoop && _timer)
        _runLoop->cancelTimer(_timer);
    _callback = callback;
    _runLoop = &host::RunLoop::main();
    _timer = _runLoop->addTimer(seconds, [this] {
        // Zeroed first, as the timer has fired: neither the destructor nor a new arming should
        // cancel it.
        _timer = 0;
        onTimeoutCallback();
    });
}

void NSTimerWrapper::onTimeoutCallback()
{
    if (_callback) {
        // Emptied before the call, so that the callback may re-arm the timer
        // or delete the wrapper.
        std::function<void()> callback = std::move(_callback);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        _callback = nullptr;
        // Runs from the local copy, and no member is touched afterwards because the wrapper may be
        // gone.
        callback();
    }
}

}  // namespace gx
