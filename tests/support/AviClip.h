// Small video clips made by the tests: an uncompressed AVI file (24-bit RGB
// frames and 16-bit mono PCM sound) that any video player can read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gxtest {

struct AviClip {
    int width = 16;
    int height = 16;
    int framesPerSecond = 20;
    // One solid colour (r, g, b) per frame.
    std::vector<uint32_t> frameColors;
    // Sound samples per second (a tone); 0 for none.
    int sampleRate = 8000;
};

// Writes the clip to `path`; false when the file cannot be written.
bool writeAviClip(const std::string& path, const AviClip& clip);

}  // namespace gxtest
