#include "ios/AppController.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "ios/RootViewController.h"
#include "ios/Screens.h"
#include "core/AppDelegate.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "host/RunLoop.h"
#include "host/Surface.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "platform/GXEAGLView.h"

// The application object of the process, made before main runs.
static AppDelegate s_sharedApplication;

AppController::AppController() = default;

AppController::~AppController()
{
    if (_lifecycleObserver)
        host::RunLoop::main().removeLifecycleObserver(_lifecycleObserver);
}

bool AppController::didFinishLaunchingWithOptions(const LaunchOptions& options)
{
    gx::Application* application = gx::Application::getInstance();
    if (!application)
        return false;
    application->initGLContextAttrs();
    gx::GLViewImpl::convertAttrs();

    // The window covers the screen; the view covers the window.
    const host::DeviceProfile& screen = options.device;
    const gx::Rect bounds(0, 0, static_cast<float>(screen.pointWidth()), static_cast<float>(screen.pointHeight()));
    std::unique_ptr<gx::GXEAGLView> view = gx::GXEAGLView::viewWithFrame(
        bounds, gx::GLViewImpl::getPixelFormat(), gx::GLViewImpl::getDepthFormat(), false, nullptr, false, 0);
    if (!view)
        return false;
    view->setMultipleTouchEnabled(true);

    _viewController = std::make_unique<RootViewController>();
    _viewController->setView(std::move(view));
    gx::GXEAGLView* eaglview = _viewController->view();

    // Shown: the view joins the window and is laid out in a coming pass.
    eaglview->didMoveToWindow();
    eaglview->setNeedsLayout();

    gx::GLViewImpl* glview = gx::GLViewImpl::createWithEAGLView(eaglview);
    if (!glview)
        return false;
    gx::Director::getInstance()->setOpenGLView(glview);

    registerScreens();
    application->run();
    // The screen never dims while the application runs: the host's window
    // keeps the screen saver off.
    return true;
}

void AppController::applicationDidEnterBackground()
{
    if (gx::Application* application = gx::Application::getInstance())
        application->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground()
{
    if (gx::Application* application = gx::Application::getInstance())
        application->applicationWillEnterForeground();
}

bool AppController::saveScreenshot()
{
    gx::GXEAGLView* view = _viewController ? _viewController->view() : nullptr;
    host::Surface* surface = view ? view->context() : nullptr;
    if (!surface)
        return false;
    // The frame as drawn, before it is presented.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const auto pixels = surface->readPixels();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    std::string error;
    if (!host::writePng(_options.screenshot, pixels.data(), surface->width(), surface->height(), &error)) {
        std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
        return false;
    }
    return true;
}

void AppController::onFrameDrawn()
{
    ++_framesDrawn;
    const bool last = _stopAfterNextFrame || (_options.frames >= 0 && _framesDrawn >= _options.frames);
    if (!last)
        return;
    if (!_options.screenshot.empty() && !_screenshotSaved) {
        _screenshotSaved = saveScreenshot();
        if (!_screenshotSaved)
            _failed = true;
    }
    host::RunLoop::main().quit();
}

int AppController::runApplication(const LaunchOptions& options)
{
    _options = options;
    host::setForceHeadless(options.headless);
    host::setCurrentDeviceProfile(options.device);
    host::setDefaultWindowTitle("iOS Tutorials");

    host::RunLoop& loop = host::RunLoop::main();
    _lifecycleObserver = loop.addLifecycleObserver([this](host::LifecycleEvent event) {
        if (event == host::LifecycleEvent::DidEnterBackground)
            applicationDidEnterBackground();
        else if (event == host::LifecycleEvent::WillEnterForeground)
            applicationWillEnterForeground();
    });

    if (!didFinishLaunchingWithOptions(options)) {
        std::fprintf(stderr, "cannot start: no OpenGL ES 2.0 surface\n");
        return 1;
    }
    gx::GXEAGLView* view = _viewController->view();
    if (view->context()->isHeadless() && _options.frames < 0 && _options.seconds < 0)
        _options.frames = 60;

    gx::Director* director = gx::Director::getInstance();
    director->getEventDispatcher()->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW,
                                                           [this](gx::EventCustom*) { onFrameDrawn(); });

    if (_options.seconds >= 0) {
        loop.addTimer(_options.seconds, [this, &loop] {
            // The frame after this one is the last; without a frame to wait
            // for (nothing to save, or nothing drawing) the run ends now.
            if (_options.screenshot.empty() || loop.applicationState() != host::ApplicationState::Active)
                loop.quit();
            else
                _stopAfterNextFrame = true;
        });
    }

    loop.setEventPump([this, &loop, view] {
        const bool open = view->pumpEvents([this, &loop, view](host::WindowEvent event) {
            switch (event) {
            case host::WindowEvent::Minimized:
                loop.setApplicationState(host::ApplicationState::Background);
                break;
            case host::WindowEvent::Restored:
                loop.setApplicationState(host::ApplicationState::Active);
                break;
            case host::WindowEvent::Resized:
                view->setNeedsLayout();
                _viewController->didRotateFromInterfaceOrientation();
                break;
            }
        });
        if (!open)
            loop.quit();
    });

    // Launched: the application becomes active in the next pass.
    loop.post([&loop] { loop.setApplicationState(host::ApplicationState::Active); });
    loop.run();
    loop.setEventPump(nullptr);
    loop.setApplicationState(host::ApplicationState::Inactive);

    // The engine ends: the director's purge ends the GL view, which stops
    // the display link.
    view->context()->makeCurrent();
    director->end();
    director->mainLoop();

    if (!_options.screenshot.empty() && !_screenshotSaved) {
        if (!_failed)
            std::fprintf(stderr, "no frame was drawn: %s not written\n", _options.screenshot.c_str());
        return 1;
    }
    std::printf("ran %ld frames\n", _framesDrawn);
    return _failed ? 1 : 0;
}
