// sheetpack: packs a folder of PNG pictures into a sprite sheet.
//
//   sheetpack [options] <png-folder> <output-base>
//
// writes <output-base>.pvr.gxz (the texture) and <output-base>.pv.plist (the
// frame list). Each picture's frame is named by its file name.
//
// Options:
//   --format 2|3              frame-list format (3)
//   --pixel-format RGBA8888|RGBA4444   texture pixel format (RGBA8888)
//   --pvr 2|3                 PowerVR container version (3)
//   --no-trim                 keep the transparent borders of the pictures
//   --padding N               empty pixels around each picture (1)
//   --max-size N              largest texture side (4096)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/sheetpack/SheetPacker.h"

namespace {

int usage(const char* program)
{
    std::fprintf(stderr,
                 "usage: %s [--format 2|3] [--pixel-format RGBA8888|RGBA4444] [--pvr 2|3] [--no-trim]\n"
                 "          [--padding N] [--max-size N] <png-folder> <output-base>\n",
                 program);
    return 2;
}

bool parseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < -1000000 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* program = argc > 0 ? argv[0] : "sheetpack";
    sheetpack::Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--format" && hasValue) {
            if (!parseInt(argv[++i], options.format))
                return usage(program);
        } else if (arg == "--pixel-format" && hasValue) {
            const std::string value = argv[++i];
            if (value == "RGBA8888")
                options.pixelFormat = sheetpack::PixelFormat::RGBA8888;
            else if (value == "RGBA4444")
                options.pixelFormat = sheetpack::PixelFormat::RGBA4444;
            else
                return usage(program);
        } else if (arg == "--pvr" && hasValue) {
            if (!parseInt(argv[++i], options.pvrVersion))
                return usage(program);
        } else if (arg == "--no-trim") {
            options.trim = false;
        } else if (arg == "--padding" && hasValue) {
            if (!parseInt(argv[++i], options.padding))
                return usage(program);
        } else if (arg == "--max-size" && hasValue) {
            if (!parseInt(argv[++i], options.maxSize))
                return usage(program);
        } else if (!arg.empty() && arg[0] == '-') {
            return usage(program);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return usage(program);

    std::string error;
    std::vector<sheetpack::Picture> pictures;
    if (!sheetpack::readFolder(positional[0], pictures, &error) ||
        !sheetpack::writeSheet(pictures, options, positional[1], &error)) {
        std::fprintf(stderr, "sheetpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
