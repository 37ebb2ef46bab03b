// Application entry point. For now it opens the surface, clears it every
// frame and can stop after a number of frames or seconds and save the last
// frame as a PNG.
#include "host/Surface.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    bool headless = false;
    long frames = -1;      // < 0: unbounded
    double seconds = -1;   // < 0: unbounded
    int width = 1334;
    int height = 750;
    std::string screenshot;
};

void usage(const char* argv0) {
    std::printf(
        "usage: %s [--headless] [--frames N] [--seconds S] [--size WxH] [--screenshot FILE.png]\n"
        "  --headless        draw offscreen even when a display is available\n"
        "  --frames N        stop after N frames\n"
        "  --seconds S       stop after S seconds\n"
        "  --size WxH        surface size in pixels (default 1334x750)\n"
        "  --screenshot F    save the last frame to F as a PNG\n"
        "Without a display the application always runs headless; headless runs\n"
        "stop after 60 frames unless --frames or --seconds says otherwise.\n",
        argv0);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        auto next = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(a, "--headless")) {
            o.headless = true;
        } else if (!std::strcmp(a, "--frames")) {
            const char* v = next(a);
            if (!v) return false;
            char* end = nullptr;
            o.frames = std::strtol(v, &end, 10);
            if (*end || o.frames < 0) return false;
        } else if (!std::strcmp(a, "--seconds")) {
            const char* v = next(a);
            if (!v) return false;
            char* end = nullptr;
            o.seconds = std::strtod(v, &end);
            if (*end || !(o.seconds >= 0)) return false;
        } else if (!std::strcmp(a, "--size")) {
            const char* v = next(a);
            if (!v || std::sscanf(v, "%dx%d", &o.width, &o.height) != 2) return false;
        } else if (!std::strcmp(a, "--screenshot")) {
            const char* v = next(a);
            if (!v) return false;
            o.screenshot = v;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            usage(argv[0]);
            std::exit(0);
        } else {
            std::fprintf(stderr, "unknown option %s\n", a);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage(argv[0]);
        return 2;
    }
    host::SurfaceConfig config;
    config.width = opt.width;
    config.height = opt.height;
    config.headless = opt.headless;
    config.title = "iOS Tutorials";
    std::string error;
    auto surface = host::Surface::create(config, &error);
    if (!surface) {
        std::fprintf(stderr, "cannot open the surface: %s\n", error.c_str());
        return 1;
    }
    if (surface->isHeadless() && opt.frames < 0 && opt.seconds < 0) opt.frames = 60;

    auto drawFrame = [&] {
        glViewport(0, 0, surface->width(), surface->height());
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    };
    auto saveScreenshot = [&]() -> bool {
        auto pixels = surface->readPixels();
        if (!host::writePng(opt.screenshot, pixels.data(), surface->width(), surface->height(), &error)) {
            std::fprintf(stderr, "screenshot failed: %s\n", error.c_str());
            return false;
        }
        opt.screenshot.clear();
        return true;
    };

    const auto start = std::chrono::steady_clock::now();
    long frame = 0;
    for (;;) {
        if (opt.frames >= 0 && frame >= opt.frames) break;
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (opt.seconds >= 0 && elapsed >= opt.seconds) break;
        if (!surface->pumpEvents()) break;

        drawFrame();
        ++frame;
        // The back buffer is read before it is presented.
        if (opt.frames >= 0 && frame >= opt.frames && !opt.screenshot.empty() && !saveScreenshot()) return 1;
        surface->present();
    }
    if (!opt.screenshot.empty()) {
        drawFrame();
        if (!saveScreenshot()) return 1;
    }
    std::printf("ran %ld frames\n", frame);
    return 0;
}
