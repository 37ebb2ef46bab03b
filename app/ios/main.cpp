// The application's entry point: reads the options and hands the process to
// the application controller.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ios/AppController.h"
#include "ios/ConsoleSession.h"
#include "core/AppDelegate.h"
#include "host/DeviceProfile.h"
#include "host/EndSignals.h"
#include "host/Memory.h"
#include "host/Paths.h"
#include "host/Preferences.h"

// The application object of the process, made before main runs.
static AppDelegate s_sharedApplication;

namespace {

void usage(const char* argv0)
{
    std::printf(
        "usage: %s [--headless] [--frames N] [--seconds S] [--size WxH] [--device phone|tablet]\n"
        "          [--scale S] [--screenshot FILE.png] [--report-first-frame] [--console FD]\n"
        "  --headless        draw offscreen even when a display is available\n"
        "  --frames N        stop after N frames (N >= 1)\n"
        "  --seconds S       stop after S seconds\n"
        "  --size WxH        screen size in pixels (default 1334x750, 2048x1536 for a tablet)\n"
        "  --device D        phone or tablet (default: from the size's shape)\n"
        "  --scale S         pixels per point (default: from the device)\n"
        "  --screenshot F    save the last frame to F as a PNG\n"
        "  --report-first-frame  print \"first frame drawn\" as soon as it is (start-up timing)\n"
        "  --console FD      serve the debug console on descriptor FD: a connected stream socket\n"
        "                    (the starting process keeps the other end) or a terminal, open\n"
        "                    for reading and writing (anything else stops the run, status 1); the\n"
        "                    run ends when that end is closed, or with the console's\n"
        "                    \"director end\"\n"
        "GX_SIZE, GX_DEVICE and GX_SCALE give defaults for --size, --device and --scale;\n"
        "GX_HEADLESS=1 forces headless mode. Without a display the application always\n"
        "runs headless; headless runs stop after 60 frames unless --frames, --seconds or\n"
        "--console says otherwise.\n",
        argv0);
}

// Fills options from the command line, left to right, so a repeated option keeps its last value.
// Each failure prints its reason to stderr before returning false, and main then adds the usage
// text.
bool parse(int argc, char** argv, LaunchOptions& options)
{
    host::DeviceOptions device;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option. The value is
        // taken whatever it looks like: "--screenshot --headless" names a file "--headless" and
        // does not set headless mode.
        auto next = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(a, "--headless")) {
            options.headless = true;
        } else if (!std::strcmp(a, "--frames")) {
            const char* v = next(a);
            if (!v)
                return false;
            char* end = nullptr;
            options.frames = std::strtol(v, &end, 10);
            // end == v means that no number was read, and a nonzero *end means that text follows
            // it: "12x" stops at the x and is refused, as are "0" and "-5" by the lower bound.
            if (end == v || *end || options.frames < 1) {
                std::fprintf(stderr, "--frames needs a whole number of at least 1\n");
                return false;
            }
        } else if (!std::strcmp(a, "--seconds")) {
            const char* v = next(a);
            if (!v)
                return false;
            char* end = nullptr;
            options.seconds = std::strtod(v, &end);
            // Written as !(x >= 0) because strtod also accepts "nan", for which every ordered
            // comparison is false; x < 0 would let it through. The upper bound refuses "inf" too.
            if (end == v || *end || !(options.seconds >= 0) || options.seconds > 1e6) {
                std::fprintf(stderr, "--seconds needs a number of seconds\n");
                return false;
            }
        } else if (!std::strcmp(a, "--size")) {
            const char* v = next(a);
            if (!v)
                return false;
            // Size, device and scale are kept as text here and judged together after the loop, so
            // their order on the command line does not matter.
            device.size = v;
        } else if (!std::strcmp(a, "--device")) {
            const char* v = next(a);
            if (!v)
                return false;
            device.device = v;
        } else if (!std::strcmp(a, "--scale")) {
            const char* v = next(a);
            if (!v)
                return false;
            device.scale = v;
        } else if (!std::strcmp(a, "--screenshot")) {
            const char* v = next(a);
            if (!v)
                return false;
            options.screenshot = v;
        } else if (!std::strcmp(a, "--report-first-frame")) {
            options.reportFirstFrame = true;
        } else if (!std::strcmp(a, "--console")) {
            const char* v = next(a);
            if (!v)
                return false;
            char* end = nullptr;
            const long fd = std::strtol(v, &end, 10);
            // The range is checked while the value is still a long, so the cast to int below
            // cannot change it.
            if (end == v || *end || fd < 0 || fd > 65535) {
                std::fprintf(stderr, "--console needs a descriptor number\n");
                return false;
            }
            options.consoleFd = static_cast<int>(fd);
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(argv[0]);
            // Leaves with status 0 at once: options after --help are not looked at, but a bad
            // option before it has already failed.
            std::exit(0);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a);
            return false;
        }
    }
    std::string error;
    // This runs even when no device option was given, since the profile in options.device is
    // needed in any case. A bad size, device or scale is therefore reported here and not in the
    // loop.
    if (!host::makeDeviceProfile(host::withEnvironment(device), &options.device, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Prepares the process in order: memory policy, end signals, options, console check, preferences
// lock, then the controller. Status 2 means unusable options, 1 a console or lock that stops the
// start; otherwise the controller's result is the exit status.
int main(int argc, char** argv)
{
    host::setMemoryPolicy();
    // SIGINT and SIGTERM end the run from here on (the first as a closed
    // window does; one more cuts the console's end short).
    host::catchEndSignals();
    LaunchOptions options;
    if (!parse(argc, argv, options)) {
        usage(argv[0]);
        return 2;
    }
    // A console descriptor that cannot be served stops the run before it
    // starts.
    if (options.consoleFd >= 0 && !ConsoleSession::canServe(options.consoleFd))
        return 1;
    // A second copy on the same preferences would write over the progress
    // of the first: it ends before it draws anything, and the first goes on.
    std::string lockError;
    // The lock is taken only after the options are accepted, so --help or a mistyped option works
    // while another copy is running.
    switch (host::lockStandardPreferences(&lockError)) {
    case host::PreferencesLock::Held:
        break;
    case host::PreferencesLock::HeldElsewhere:
        std::fprintf(stderr, "another copy of the application already runs on the preferences in %s\n",
                     host::preferencesFolder().c_str());
        return 1;
    case host::PreferencesLock::Failed:
        // A lock that could not be tried is only a warning: the run goes on without protection
        // against a second copy.
        std::fprintf(stderr, "%s; a second copy on these preferences would not be noticed\n", lockError.c_str());
        break;
    }
    // A local object, so it is destroyed before s_sharedApplication, which lives until the static
    // objects are torn down after main returns.
    AppController controller;
    return controller.runApplication(options);
}
