// The platform side of the application: it launches the engine on a window
// (or an offscreen surface), runs the main run loop, relays the
// application's lifecycle and gives the scenes the host's services (the
// host bridge): speech, alerts, the review prompt, the question mail,
// previews, sharing and the news page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/HostBridge.h"
#include "host/DeviceProfile.h"
#include "host/VideoPlayer.h"

class AlertOverlay;
class ConsoleSession;
class OverlayLayer;
class PreviewOverlay;
class RootViewController;
class SpeechPlayer;
class VideoPreviewOverlay;
struct HostSettings;

namespace host {
class Surface;
}

namespace gx {
class Scheduler;
namespace network {
class Downloader;
}
}  // namespace gx

// How the process was asked to run.
struct LaunchOptions {
    bool headless = false;   // offscreen even where there is a display
    long frames = -1;        // stop after this many frames; < 0: no limit
    double seconds = -1.0;   // stop after this many seconds; < 0: no limit
    std::string screenshot;  // where to save the last frame as a PNG
    bool reportFirstFrame = false;  // print "first frame drawn" once it is
    int consoleFd = -1;      // a connected descriptor to serve the debug console on
    host::DeviceProfile device;
};

// Writes what the surface's default framebuffer holds (the frame just
// drawn, before it is presented) to a PNG file, opaque as the screen shows
// it. False, with a line on standard error, when it cannot be written.
bool writeScreenshot(host::Surface& surface, const std::string& path);

// How the host's services are set up.
struct HostServiceOptions {
    // Design units per point of the screen; 0 takes the launched device's.
    float pointScale = 0.0f;
    // The addresses (default: the process's host settings).
    const HostSettings* settings = nullptr;
    // The video previews' player (its sound output).
    host::VideoPlayer::Options video;
};

class AppController : public HostBridge {
public:
    AppController();
    ~AppController() override;

    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The application's whole run: launch, the main run loop until a limit
    // is reached or the window closes, then the engine's end. Returns the
    // process's exit status. A headless run without limits stops after 60
    // frames.
    int runApplication(const LaunchOptions& options);

    // The launch: the GL surface the application asks for, the platform
    // view over the whole screen, the GL view handed to the director, and
    // the engine application's run. False when no view could be made.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);
    // Relayed to the engine application.
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    // The run ends: a lesson download under way stops, and its partial file
    // goes with it.
    void applicationWillTerminate();

    RootViewController* viewController() const { return _viewController.get(); }

    // ---- host services ------------------------------------------------------
    // Starts the services on the current director and makes this the host
    // bridge of the process; the launch does it. Stopping removes what they
    // show and sets the bridge back.
    void startHostServices(const HostServiceOptions& options = HostServiceOptions());
    void stopHostServices();

    // Speaks the part of the text before "||" in the interface language (the
    // Chinese interface first replaces what its voice would misread), at
    // volume 0.8, stopping what was spoken.
    void say(const std::string& text) override;
    void shutUp() override;
    // An alert over the scenes with one "Ok" button (also logged). Alerts
    // keep their share of the screen on every phone and tablet: they scale
    // with the design shown, not with the screen's points.
    void showInfo(const std::string& message, const std::string& title) override;
    // The review prompt in the interface language: its first button opens
    // the store's review page.
    void askForReview() override;
    void askForReviewWhenEndC3() override;
    // Opens the store's review page (there is no review prompt of the
    // system's own).
    void showReview() override;
    // The question about a lesson: a mailto address opened with the
    // desktop's mail handler.
    void sendMail(int chapter, int lesson) override;
    // An address that cannot be opened (no handler, or the handler fails)
    // shows an alert without a title: "Failed." ("邮件发送失败。") for the
    // question mail, and for the review and news pages a message that the
    // page could not be opened.
    // The preview picture, downloaded and shown over the scenes until a tap.
    void showRemoteImage(const std::string& address) override;
    // The preview video, played over the scenes in a loop until a tap.
    void showRemoteVideo(const std::string& address) override;
    // Puts the text and the store page on the clipboard and says so.
    void shareApp(const std::string& text) override;
    // The news page in the desktop's browser; nothing to remove afterwards.
    void buildWebView() override;
    void removeWebView() override;

    // What the services show (for the tests): the overlays' layer, the
    // previews once made, the speech synthesiser.
    OverlayLayer* overlays() const { return _overlays.get(); }
    PreviewOverlay* previewContainer() const { return _previewContainer; }
    VideoPreviewOverlay* previewContainer2() const { return _previewContainer2; }
    SpeechPlayer* speech() const { return _av.get(); }

private:
    void onFrameDrawn();
    bool saveScreenshot(const std::string& path);
    const HostSettings& settings() const;
    float pointScale() const;
    // Design units per point of an alert.
    float alertScale() const;
    // What an opened address is, for the alert when it cannot be opened.
    enum class Opening { QuestionMail, Page };
    // Opens the address with the desktop's handler; when it cannot be
    // opened, says so in the log and in the alert of what it is.
    void openAddress(const std::string& address, Opening what);
    void cannotOpen(const std::string& address, Opening what);
    void showFailure(Opening what);
    void showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                   std::function<void(int)> callback);

    std::unique_ptr<RootViewController> _viewController;
    LaunchOptions _options;
    long _framesDrawn = 0;
    bool _stopAfterNextFrame = false;
    bool _screenshotSaved = false;
    bool _failed = false;
    std::uint64_t _lifecycleObserver = 0;
    std::unique_ptr<ConsoleSession> _console;

    HostServiceOptions _hostOptions;
    std::unique_ptr<SpeechPlayer> _av;
    std::unique_ptr<OverlayLayer> _overlays;
    PreviewOverlay* _previewContainer = nullptr;
    VideoPreviewOverlay* _previewContainer2 = nullptr;
    std::shared_ptr<gx::network::Downloader> _previewDownloader;
    std::uint64_t _previewSerial = 0;
    // The main thread's queue while the services run (its scheduler is
    // retained, and null once they stop): other threads post answers to it.
    struct MainQueue {
        std::mutex mutex;
        gx::Scheduler* scheduler = nullptr;
    };
    std::shared_ptr<MainQueue> _mainQueue;
};
