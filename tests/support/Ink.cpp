/*
 * Finds ink by plain scans: over a bitmap's alpha bytes for its bounds, and over columns for
 * blocks.
 */
#include "support/Ink.h"

#include <algorithm>
#include <cstddef>

namespace gxtest {

Ink inkOf(const unsigned char* rgba, int width, int height, int threshold)
{
    Ink ink;
    // The comparison is strict, so a threshold of 255 finds nothing and leaves the bounds at their
    // empty values.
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

std::vector<std::pair<int, int>> inkBlocks(int width, const std::function<bool(int)>& inked, int gap)
{
    std::vector<std::pair<int, int>> found;
    int empty = gap;
    for (int x = 0; x < width; ++x) {
        if (!inked(x)) {
            ++empty;
            continue;
        }
        // With gap 2 and ink in columns 0, 1, 3 and 6, column 3 extends the first block and 6
        // opens another: (0, 3), (6, 6).
        if (empty >= gap || found.empty())
            found.push_back({x, x});
        found.back().second = x;
        empty = 0;
    }
    return found;
}

}  // namespace gxtest
