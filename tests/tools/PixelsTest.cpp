// The content tools' one conversion of premultiplied pixels (Cairo's
// ARGB32 words, or premultiplied RGBA) into straight RGBA.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/draw/Pixels.h"

namespace pixels_test {

TEST(Pixels, CairoWordsBecomeStraightRgbaRowByRow)
{
    // Two rows of two pixels, each row padded to 12 bytes as Cairo pads its
    // strides; the padding is never read as a pixel.
    const uint32_t words[] = {
        0xFF102030u,  // opaque: as it is
        0x80408000u,  // half covered: colour doubled, rounded, at most 255
        0xDEADBEEFu,  // padding
        0x00102030u,  // transparent: no colour, whatever the bytes say
        0x03020304u,  // a colour above its alpha is held at 255
        0xDEADBEEFu,  // padding
    };
    unsigned char bytes[sizeof words];
    std::memcpy(bytes, words, sizeof words);
    const std::vector<unsigned char> rgba = draw::straightRgba(bytes, 2, 2, 12);
    const std::vector<unsigned char> expected = {
        0x10, 0x20, 0x30, 255, 128, 255, 0, 128,  // first row
        0,    0,    0,    0,   170, 255, 255, 3,  // second row
    };
    EXPECT_EQ(rgba, expected);
}

}  // namespace pixels_test
