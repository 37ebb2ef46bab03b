// Where a drawn RGBA bitmap has ink: the bounds and number of its pixels
// whose alpha is above a threshold.
#pragma once

#include <climits>

namespace gxtest {

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive; right < left when empty
    long count = 0;
    bool empty() const { return count == 0; }
};

// The ink of a width x height RGBA bitmap (4 bytes a pixel, rows packed).
Ink inkOf(const unsigned char* rgba, int width, int height, int threshold);

}  // namespace gxtest
