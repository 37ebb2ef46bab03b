#include "support/Ink.h"

#include <algorithm>
#include <cstddef>

namespace gxtest {

Ink inkOf(const unsigned char* rgba, int width, int height, int threshold)
{
    Ink ink;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] > threshold) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

}  // namespace gxtest
