#include "ios/AppController.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "foundation/ReleasePool.h"
#include "foundation/Scheduler.h"
#include "host/Clipboard.h"
#include "host/OpenURL.h"
#include "host/Paths.h"
#include "host/RunLoop.h"
#include "host/Surface.h"
#include "ios/ConsoleSession.h"
#include "ios/HostOverlay.h"
#include "ios/HostTexts.h"
#include "ios/RootViewController.h"
#include "ios/Screens.h"
#include "ios/SpeechPlayer.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "platform/GXEAGLView.h"
#include "platform/image/Image.h"
#include "platform/network/Downloader.h"
#include "renderer/Texture2D.h"

namespace {

// The margins of the picture preview, in points.
constexpr float kPictureSideMargin = 30.0f;
constexpr float kPictureTopMargin = 10.0f;

// Alerts are measured in points of the smallest phone screen (667 x 375
// points, its 1334 x 750 design at two units a point) fitted into the design
// shown: an alert keeps its share of the screen on every phone and tablet.
constexpr float kAlertScreenWidth = 667.0f;
constexpr float kAlertScreenHeight = 375.0f;

}  // namespace

AppController::AppController() = default;

AppController::~AppController()
{
    stopHostServices();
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
    startHostServices();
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

void AppController::applicationWillTerminate()
{
    Global::getInstance()->cancelDownload();
}

bool writeScreenshot(host::Surface& surface, const std::string& path)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<uint8_t> pixels = surface.readPixels();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    // Blending leaves alpha below 255 where translucent things were drawn,
    // but the screen shows every pixel opaque: so does the picture.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    std::string error;
    if (!host::writePng(path, pixels.data(), surface.width(), surface.height(), &error)) {
        std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
        return false;
    }
    return true;
}

bool AppController::saveScreenshot(const std::string& path)
{
    gx::GXEAGLView* view = _viewController ? _viewController->view() : nullptr;
    host::Surface* surface = view ? view->context() : nullptr;
    // The frame as drawn, before it is presented.
    return surface && writeScreenshot(*surface, path);
}

void AppController::onFrameDrawn()
{
    ++_framesDrawn;
    if (_framesDrawn == 1 && _options.reportFirstFrame) {
        std::printf("first frame drawn\n");
        std::fflush(stdout);
    }
    if (_console)
        _console->frameDrawn([this](const std::string& path) { return saveScreenshot(path); });
    const bool last = _stopAfterNextFrame || (_options.frames >= 0 && _framesDrawn >= _options.frames);
    if (!last)
        return;
    if (!_options.screenshot.empty() && !_screenshotSaved) {
        _screenshotSaved = saveScreenshot(_options.screenshot);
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
    if (view->context()->isHeadless() && _options.frames < 0 && _options.seconds < 0 && _options.consoleFd < 0)
        _options.frames = 60;
    if (_options.consoleFd >= 0) {
        // The console's peer drives the run and ends it by leaving.
        _console = std::make_unique<ConsoleSession>();
        if (!_console->start(_options.consoleFd, [&loop] { loop.quit(); })) {
            _console.reset();
            _failed = true;
            loop.quit();
        }
    }

    // Every frame counts, those of a scene transition too (which turns the
    // director's event dispatcher off).
    view->setWillPresentFrame([this] { onFrameDrawn(); });

    // What ends before the engine, however the run ends: the console's
    // session (before the console it reads), a download under way and the
    // host's services (before the scenes they show over).
    bool servicesEnded = false;
    auto endBeforeEngine = [this, &servicesEnded](bool purging) {
        if (servicesEnded)
            return;
        servicesEnded = true;
        // The console answers what was asked before the end first (the work
        // still queued runs, unless the purge took the scene away).
        if (_console)
            _console->stop(!purging);
        applicationWillTerminate();
        stopHostServices();
    };
    // The director's end ("director end" on the console): once it purges,
    // the run ends as when the window closes.
    gx::Director* director = gx::Director::getInstance();
    bool directorPurged = false;
    director->getEventDispatcher()->addCustomEventListener(
        gx::Director::EVENT_RESET, [&loop, &directorPurged, &servicesEnded, endBeforeEngine](gx::EventCustom*) {
            directorPurged = true;
            if (servicesEnded)
                return;  // the run is ending already
            endBeforeEngine(true);
            loop.quit();
        });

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
    view->setWillPresentFrame(nullptr);
    loop.setApplicationState(host::ApplicationState::Inactive);

    // The engine ends (unless it already did): the director's purge ends the
    // GL view, which stops the display link.
    if (!directorPurged) {
        view->context()->makeCurrent();
        endBeforeEngine(false);
        director->end();
        director->mainLoop();
    }
    // What was made since the last frame (everything, when the run ended
    // before its first) goes now, while the engine's caches are still there:
    // at exit it would outlive them.
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    if (!_options.screenshot.empty() && !_screenshotSaved) {
        if (!_failed)
            std::fprintf(stderr, "no frame was drawn: %s not written\n", _options.screenshot.c_str());
        return 1;
    }
    std::printf("ran %ld frames\n", _framesDrawn);
    return _failed ? 1 : 0;
}

// ---- host services -------------------------------------------------------------

void AppController::startHostServices(const HostServiceOptions& options)
{
    stopHostServices();
    _hostOptions = options;
    _av = std::make_unique<SpeechPlayer>();
    _overlays = std::make_unique<OverlayLayer>();
    _overlays->attach();
    _mainQueue = std::make_shared<MainQueue>();
    _mainQueue->scheduler = gx::Director::getInstance()->getScheduler();
    _mainQueue->scheduler->retain();
    HostBridge::set(this);
}

void AppController::stopHostServices()
{
    if (HostBridge::get() == this)
        HostBridge::set(nullptr);
    if (_mainQueue) {
        std::lock_guard<std::mutex> lock(_mainQueue->mutex);
        _mainQueue->scheduler->release();
        _mainQueue->scheduler = nullptr;
    }
    _mainQueue.reset();
    _previewDownloader.reset();
    _av.reset();
    _previewContainer = nullptr;
    _previewContainer2 = nullptr;
    _overlays.reset();
}

const HostSettings& AppController::settings() const
{
    return _hostOptions.settings ? *_hostOptions.settings : HostSettings::shared();
}

float AppController::pointScale() const
{
    if (_hostOptions.pointScale > 0.0f)
        return _hostOptions.pointScale;
    const double points = _options.device.pointWidth();
    const float visible = gx::Director::getInstance()->getVisibleSize().width;
    return points > 0.0 && visible > 0.0f ? static_cast<float>(visible / points) : 1.0f;
}

float AppController::alertScale() const
{
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    if (visible.width <= 0.0f || visible.height <= 0.0f)
        return pointScale();
    return std::min(visible.width / kAlertScreenWidth, visible.height / kAlertScreenHeight);
}

void AppController::openAddress(const std::string& address, Opening what)
{
    // The desktop's handler says whether it opened the address once it has
    // ended, on a thread of its own; a failure comes to the main thread
    // while the services still run.
    std::shared_ptr<MainQueue> queue = _mainQueue;
    auto finished = [this, queue, address, what](bool opened) {
        if (opened || !queue)
            return;
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (queue->scheduler) {
            queue->scheduler->performFunctionInGxThread([this, queue, address, what] {
                if (queue->scheduler)
                    cannotOpen(address, what);
            });
        }
    };
    if (address.empty() || !host::openURL(address, finished))
        cannotOpen(address, what);
}

void AppController::cannotOpen(const std::string& address, Opening what)
{
    gx::log("AppController: cannot open \"%s\"", address.c_str());
    showFailure(what);
}

// A question mail that could not be sent says so as the mail composer's
// failed result does; a page that could not be opened, that it was not.
void AppController::showFailure(Opening what)
{
    const Global* global = Global::getInstance();
    showInfo(what == Opening::QuestionMail ? hosttexts::mailFailedMessage(!global->isNotChinese)
                                           : hosttexts::pageNotOpenedMessage(global->language),
             "");
}

void AppController::showAlert(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, std::function<void(int)> callback)
{
    if (!_overlays)
        return;
    if (AlertOverlay* alert = AlertOverlay::create(title, message, buttons, alertScale(), std::move(callback)))
        _overlays->add(alert);
}

void AppController::say(const std::string& text)
{
    const Global* global = Global::getInstance();
    const std::string spoken = hosttexts::spokenText(text, !global->isNotChinese);
    shutUp();
    if (_av && !spoken.empty())
        _av->speak(spoken, hosttexts::speechVoice(global->language),
                   hosttexts::speechWordsPerMinute(global->language), hosttexts::kSpeechVolume);
}

void AppController::shutUp()
{
    if (_av)
        _av->stop();
}

void AppController::showInfo(const std::string& message, const std::string& title)
{
    showAlert(title, message, {hosttexts::kOkButton}, nullptr);
}

void AppController::askForReview()
{
    const hosttexts::ReviewPrompt& prompt = hosttexts::reviewPrompt(Global::getInstance()->language);
    showAlert(prompt.title, prompt.message, {prompt.rateButton, prompt.otherButton}, [this](int button) {
        if (button == 0)
            openAddress(settings().reviewPageAddress, Opening::Page);
    });
}

void AppController::askForReviewWhenEndC3()
{
    showReview();
}

void AppController::showReview()
{
    openAddress(settings().reviewPageAddress, Opening::Page);
}

void AppController::sendMail(int chapter, int lesson)
{
    const std::string& recipient = settings().questionMailRecipient;
    if (recipient.empty()) {
        gx::log("AppController: no recipient for the question mail");
        showFailure(Opening::QuestionMail);
        return;
    }
    const Global* global = Global::getInstance();
    openAddress(hosttexts::questionMailAddress(recipient, !global->isNotChinese, global->course, chapter, lesson),
                Opening::QuestionMail);
}

void AppController::showRemoteImage(const std::string& address)
{
    if (!_overlays)
        return;
    if (_previewContainer) {
        _previewContainer->reopen();
    } else {
        _previewContainer = PreviewOverlay::create(pointScale(), kPictureSideMargin, kPictureTopMargin);
        if (!_previewContainer)
            return;
        _overlays->add(_previewContainer);
    }
    // The picture arrives on the main thread; one of an earlier preview
    // is dropped.
    const std::uint64_t serial = ++_previewSerial;
    const std::string path = host::cachesFolder() + "preview-" + std::to_string(serial);
    _previewDownloader = std::make_shared<gx::network::Downloader>(gx::network::DownloaderHints{1, 45, ""});
    _previewDownloader->onFileSuccess = [this, serial, path](const gx::network::DownloadTask&) {
        gx::Image image;
        const bool decoded = image.initWithImageFile(path);
        std::remove(path.c_str());
        if (serial != _previewSerial || !_previewContainer)
            return;
        if (!decoded) {
            gx::log("AppController: the preview picture is not a picture");
            return;
        }
        gx::Texture2D* texture = new (std::nothrow) gx::Texture2D();
        if (texture && texture->initWithImage(&image))
            _previewContainer->setPicture(texture);
        if (texture)
            texture->release();
    };
    _previewDownloader->onError = [address](const gx::network::DownloadTask&, int, int, const std::string& text) {
        gx::log("AppController: cannot fetch the preview %s: %s", address.c_str(), text.c_str());
    };
    _previewDownloader->createDownloadFileTask(address, path);
}

void AppController::showRemoteVideo(const std::string& address)
{
    if (!_overlays)
        return;
    if (!_previewContainer2) {
        _previewContainer2 = VideoPreviewOverlay::create(pointScale(), _hostOptions.video);
        if (!_previewContainer2)
            return;
        VideoPreviewOverlay* preview = _previewContainer2;
        preview->onClose = [preview] { preview->pause(); };
        _overlays->add(_previewContainer2);
    }
    _previewContainer2->play(address);
}

void AppController::shareApp(const std::string& text)
{
    const std::string& language = Global::getInstance()->language;
    std::string error;
    if (!host::setClipboardText(hosttexts::sharedText(text, settings().storePageAddress(language)), &error)) {
        gx::log("AppController: cannot share: %s", error.c_str());
        return;
    }
    showAlert("", hosttexts::sharedMessage(language), {hosttexts::kOkButton}, nullptr);
}

void AppController::buildWebView()
{
    openAddress(settings().newsPageAddress, Opening::Page);
}

void AppController::removeWebView() {}
