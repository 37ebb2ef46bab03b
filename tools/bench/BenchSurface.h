// The benchmarks' GL surface: headless, of a given size, with its context
// current.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/Surface.h"

namespace bench {

// A headless surface of width x height whose context is current on the
// calling thread; null, with a line on stderr naming the reason, when no GL
// surface can be made.
inline std::unique_ptr<host::Surface> headlessSurface(int width, int height, const char* title)
{
    host::SurfaceConfig config;
    config.width = width;
    config.height = height;
    config.headless = true;
    config.title = title;
    std::string error;
    std::unique_ptr<host::Surface> surface = host::Surface::create(config, &error);
    if (!surface)
        std::fprintf(stderr, "no GL surface: %s\n", error.c_str());
    return surface;
}

}  // namespace bench
