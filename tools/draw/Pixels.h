// Pixels as the content tools hand them on: straight (not premultiplied)
// RGBA bytes, made from Cairo's image data or from premultiplied RGBA.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw {

// Makes `pixels` premultiplied RGBA pixels straight in place: each colour is
// divided by its pixel's alpha, rounded, and at most 255; a transparent
// pixel's colour is 0.
inline void unpremultiply(unsigned char* rgba, size_t pixels)
{
    for (size_t i = 0; i < pixels; ++i, rgba += 4) {
        const unsigned a = rgba[3];
        if (a == 255)
            continue;
        for (int k = 0; k < 3; ++k)
            rgba[k] = a == 0 ? 0 : static_cast<unsigned char>(std::min(255u, (rgba[k] * 255u + a / 2) / a));
    }
}

// A Cairo ARGB32 image (premultiplied colour, a native-endian word a pixel,
// `stride` bytes a row) as straight RGBA bytes, rows top to bottom.
inline std::vector<unsigned char> straightRgba(const unsigned char* argb, int width, int height, int stride)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    unsigned char* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const uint32_t p = row[x];
            out[0] = static_cast<unsigned char>(p >> 16);
            out[1] = static_cast<unsigned char>(p >> 8);
            out[2] = static_cast<unsigned char>(p);
            out[3] = static_cast<unsigned char>(p >> 24);
        }
    }
    unpremultiply(rgba.data(), static_cast<size_t>(width) * height);
    return rgba;
}

}  // namespace draw
