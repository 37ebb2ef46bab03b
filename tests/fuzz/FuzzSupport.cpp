/*
 * Sets up a fuzzing process once and turns raw input bytes into engine values. prepareProcess
 * keeps its result in a function-local static, so the folder is made and the environment filled on
 * the first call, and later calls only return the path. makeGLCurrent runs it before creating its
 * surface, because the SDL driver name must be in the environment by then.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/ReleasePool.h"
#include "host/Surface.h"
#include "platform/FileUtils.h"

namespace gxfuzz {

const std::string& prepareProcess()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/gx-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("gx fuzz: no temporary folder");
            std::abort();
        }
        const std::string made = std::string(name.data()) + "/";
        // An exit handler is a plain function pointer and cannot capture, so the path lives in a
        // static. It is constructed before the handler is registered and therefore outlives it.
        static std::string removed;
        removed = name.data();
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(removed, error);
        });
        ::setenv("GX_WRITABLE_PATH", (made + "writable").c_str(), 0);
        ::setenv("GX_CACHE_PATH", (made + "caches").c_str(), 0);
        ::setenv("GX_PREFERENCES_PATH", (made + "preferences").c_str(), 0);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return made;
    }();
    return folder;
}

void makeGLCurrent()
{
    static std::unique_ptr<host::Surface> surface;
    if (surface) {
        surface->makeCurrent();
        return;
    }
    prepareProcess();
    host::SurfaceConfig config;
    config.width = 64;
    config.height = 64;
    config.headless = true;
    std::string error;
    surface = host::Surface::create(config, &error);
    if (!surface) {
        std::fprintf(stderr, "gx fuzz: no headless GL context: %s\n", error.c_str());
        std::abort();
    }
}

gx::ValueMap valueMapOf(const uint8_t* data, size_t size)
{
    // The length is handed on as an int, so a larger input gives an empty map instead of a wrapped
    // length.
    if (size > static_cast<size_t>(INT32_MAX))
        return gx::ValueMap();
    return gx::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data),
                                                              static_cast<int>(size));
}

void endFrame()
{
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace gxfuzz
