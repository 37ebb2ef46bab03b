// Layout tables keyed by the design width: each screen keeps its values as a
// table of rows, one per design width, and looks its row up here.
#pragma once

#include <cmath>
#include <cstddef>

// The design widths chosen at start-up: phones, then tablets.
constexpr int kDesignWidths[] = {1334, 1792, 2208, 2436, 2532, 2688, 2048, 2224, 2266, 2388};

// The row whose `width` equals the design width (rounded to a whole
// number), or `fallback` when the table has none.
template <typename Row, std::size_t N>
const Row& rowForWidth(const Row (&rows)[N], float width, const Row& fallback)
{
    const int key = static_cast<int>(std::lround(width));
    for (const Row& row : rows) {
        if (row.width == key)
            return row;
    }
    return fallback;
}
