// Cold start of the application as a whole process: from the moment it is
// started to its first drawn frame of the home scene, headless at 1334 x 750.
//
//   gx_startup_bench [RUNS]      RUNS starts of each program (10 by default)
//
// Each run starts the application as built (`--headless --frames 1
// --report-first-frame`, so it prints "first frame drawn" right after its
// first frame is drawn, then ends) with fresh preferences, writable and cache
// folders, and times start -> that line, and start -> exit. The references,
// started the same way and as often in the same run, alternating with the
// application:
//  - a plain OpenGL ES program (gx_plain_gl_start: SDL2's offscreen driver, an
//    ES 2.0 context of the application's attributes on a 1334 x 750 surface,
//    one cleared frame, the same line; it links SDL2 and GLESv2 alone) — the
//    least any GL application pays for the process, the dynamic linker, the GL
//    driver and the first frame;
//  - the same surface and cleared frame made by this program (--gl-probe),
//    which links every library of the host layer the application links: what
//    the libraries alone add;
//  - a trivial process (/bin/true).
// The application is also started, alternating, with glibc's default
// allocator thresholds forced from the environment (MALLOC_MMAP_THRESHOLD_
// and MALLOC_TRIM_THRESHOLD_ at 128 KiB, which its own set-up keeps): what its
// memory set-up costs the start. It prints the medians, the ratio of the
// application to the plain GL program and to its start with glibc's
// thresholds, and exits non-zero when the application's median is 0.5 s or
// more or its memory set-up makes the start more than 1.1 times slower.
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchSpawn.h"
#include "tools/bench/BenchSurface.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/Surface.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr double kTargetMs = 500.0;
// The most the application's memory set-up may add to its start, against
// the same start with glibc's default thresholds; within the run-to-run
// noise of a start on a shared machine.
constexpr double kMemoryTarget = 1.1;
const char* const kMark = "first frame drawn";

// A program started once, `environment` added to this process's: start ->
// the mark (when `mark` is set), start -> exit.
bench::Spawned run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, bool mark)
{
    return bench::spawnProgram(arguments, environment, mark ? kMark : nullptr);
}

// The plain GL program: a surface, one cleared frame, the mark.
int glProbe()
{
    const std::unique_ptr<host::Surface> surface = bench::headlessSurface(kWidth, kHeight, "gx_startup_bench");
    if (!surface)
        return 1;
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.2f, 0.22f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    std::printf("%s\n", kMark);
    std::fflush(stdout);
    surface->present();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--gl-probe") == 0)
        return glProbe();
    int runs = 10;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: %s [RUNS]\n", argv[0]);
        return 0;
    }
    if (argc == 2)
        runs = std::atoi(argv[1]);
    if (argc > 2 || runs < 1) {
        std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
        return 2;
    }

    const fs::path folder = fs::temp_directory_path() / ("gx_startup_bench." + std::to_string(::getpid()));
    std::vector<double> appFirst, appExit, defaultsFirst, defaultsExit, glFirst, glExit, probeFirst, probeExit, trueExit;
    bool ok = true;
    // One untimed start of each warms the page cache, as any second start
    // of a program finds it.
    for (int i = -1; i < runs; ++i) {
        // Fresh folders each time: nothing saved by an earlier start.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::vector<std::string> appEnv = {
            "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null",
            "GX_PREFERENCES_PATH=" + (folder / "preferences").string(),
            "GX_WRITABLE_PATH=" + (folder / "writable").string(), "GX_CACHE_PATH=" + (folder / "caches").string()};
        // The application as it sets its allocator up, and with glibc's
        // default thresholds forced from the environment (which its set-up
        // keeps); neither inherits allocator settings from this process.
        const std::vector<std::string> appArgs = {GX_APP_BINARY, "--headless", "--frames", "1",
                                                  "--report-first-frame"};
        std::vector<std::string> ownEnv = appEnv;
        std::vector<std::string> defaultsEnv = appEnv;
        defaultsEnv.insert(defaultsEnv.end(), {"MALLOC_MMAP_THRESHOLD_=131072", "MALLOC_TRIM_THRESHOLD_=131072"});
        for (const std::string& each : bench::environmentWithoutAllocatorSettings()) {
            ownEnv.push_back(each);
            defaultsEnv.push_back(each);
        }
        const bench::Spawned app = bench::spawnProgram(appArgs, ownEnv, kMark, true);
        const bench::Spawned appDefaults = bench::spawnProgram(appArgs, defaultsEnv, kMark, true);
        const bench::Spawned gl = run({GX_PLAIN_GL_BINARY}, {}, true);
        const bench::Spawned probe = run({argv[0], "--gl-probe"}, {"SDL_VIDEODRIVER=offscreen"}, true);
        const bench::Spawned trivial = run({"/bin/true"}, {}, false);
        if (app.status != 0 || app.markMs < 0 || appDefaults.status != 0 || appDefaults.markMs < 0) {
            std::fprintf(stderr, "gx_startup_bench: the application ended with %d%s\n",
                         app.status != 0 ? app.status : appDefaults.status,
                         app.markMs < 0 || appDefaults.markMs < 0 ? " without drawing a frame" : "");
            ok = false;
            break;
        }
        if (gl.status != 0 || gl.markMs < 0 || probe.status != 0 || probe.markMs < 0 || trivial.status != 0) {
            std::fprintf(stderr, "gx_startup_bench: a reference program failed\n");
            ok = false;
            break;
        }
        if (i < 0)
            continue;
        appFirst.push_back(app.markMs);
        appExit.push_back(app.exitMs);
        defaultsFirst.push_back(appDefaults.markMs);
        defaultsExit.push_back(appDefaults.exitMs);
        glFirst.push_back(gl.markMs);
        glExit.push_back(gl.exitMs);
        probeFirst.push_back(probe.markMs);
        probeExit.push_back(probe.exitMs);
        trueExit.push_back(trivial.exitMs);
    }
    fs::remove_all(folder);
    if (!ok)
        return 1;

    const double app = bench::median(appFirst);
    const double gl = bench::median(glFirst);
    std::printf("start-up benchmark: %d runs each, headless %d x %d, medians in ms from the process's start\n", runs,
                kWidth, kHeight);
    std::printf("%-34s | %16s | %8s\n", "program", "first frame drawn", "exit");
    const double defaults = bench::median(defaultsFirst);
    std::printf("%-34s | %16.1f | %8.1f\n", "application (home scene)", app, bench::median(appExit));
    std::printf("%-34s | %16.1f | %8.1f\n", "the same, glibc's thresholds (ref)", defaults,
                bench::median(defaultsExit));
    std::printf("%-34s | %16.1f | %8.1f\n", "plain OpenGL ES program (ref)", gl, bench::median(glExit));
    std::printf("%-34s | %16.1f | %8.1f\n", "the same with the host's libraries", bench::median(probeFirst),
                bench::median(probeExit));
    std::printf("%-34s | %16s | %8.1f\n", "trivial process, /bin/true (ref)", "-", bench::median(trueExit));
    std::printf("ratio application / plain GL program: %.2fx (first frame); best application start %.1f ms\n",
                gl > 0 ? app / gl : 0.0, *std::min_element(appFirst.begin(), appFirst.end()));
    std::printf("ratio application / the same with glibc's default thresholds: %.2fx (first frame)\n",
                defaults > 0 ? app / defaults : 0.0);
    std::printf("target: first frame under %.0f ms, and at most %.1fx the start with glibc's default thresholds\n",
                kTargetMs, kMemoryTarget);
    if (app >= kTargetMs) {
        std::printf("FAIL: the median start takes %.1f ms\n", app);
        ok = false;
    }
    if (defaults > 0 && app / defaults > kMemoryTarget) {
        std::printf("FAIL: the application's memory set-up slows its start\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
