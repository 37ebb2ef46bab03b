// The platform side of the application: it launches the engine on a window
// (or an offscreen surface), runs the main run loop and relays the
// application's lifecycle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/DeviceProfile.h"

class RootViewController;

// How the process was asked to run.
struct LaunchOptions {
    bool headless = false;   // offscreen even where there is a display
    long frames = -1;        // stop after this many frames; < 0: no limit
    double seconds = -1.0;   // stop after this many seconds; < 0: no limit
    std::string screenshot;  // where to save the last frame as a PNG
    host::DeviceProfile device;
};

class AppController {
public:
    AppController();
    ~AppController();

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

    RootViewController* viewController() const { return _viewController.get(); }

private:
    void onFrameDrawn();
    bool saveScreenshot();

    std::unique_ptr<RootViewController> _viewController;
    LaunchOptions _options;
    long _framesDrawn = 0;
    bool _stopAfterNextFrame = false;
    bool _screenshotSaved = false;
    bool _failed = false;
    std::uint64_t _lifecycleObserver = 0;
};
