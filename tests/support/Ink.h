// Where a drawn RGBA bitmap has ink: the bounds and number of its pixels
// whose alpha is above a threshold.
#pragma once

#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace gxtest {

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive; right < left when empty
    long count = 0;
    bool empty() const { return count == 0; }
};

// The ink of a width x height RGBA bitmap (4 bytes a pixel, rows packed).
Ink inkOf(const unsigned char* rgba, int width, int height, int threshold);

// The columns 0 to width - 1 for which `inked` holds, as blocks separated by
// at least `gap` columns without: (first, last) each, left to right. Words
// of a line of text come out as blocks when the gap is wider than the gaps
// between their letters.
std::vector<std::pair<int, int>> inkBlocks(int width, const std::function<bool(int)>& inked, int gap);

}  // namespace gxtest
