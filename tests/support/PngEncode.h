// PNG files made in memory for the image and texture tests.
#pragma once

#include <cstdint>
#include <vector>

namespace gxtest {

// An 8-bit PNG of the colour type (PNG_COLOR_TYPE_GRAY, _GRAY_ALPHA, _RGB or
// _RGBA) from packed rows, top row first. Empty (and a test failure added)
// when libpng refuses.
std::vector<uint8_t> encodePng(int width, int height, int colorType, const std::vector<uint8_t>& pixels);

}  // namespace gxtest
