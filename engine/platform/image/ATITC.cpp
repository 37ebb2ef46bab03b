/*
 * Turns ATC colour blocks into four RGBA entries and leaves the rest to the shared block walk.
 * decodeAtitcImage passes decodeAtitcColours to blockimage::decode, which calls it for each block,
 * picks an entry for each pixel and puts in the alpha where the variant has an alpha block.
 */
#include "platform/image/ATITC.h"

#include "platform/image/BlockImage.h"

namespace gx {

namespace {

void decodeAtitcColours(const uint8_t* block, int variant, uint8_t entries[4][4]) {
    const uint32_t c0 = uint32_t(block[0]) | uint32_t(block[1]) << 8;
    const uint32_t c1 = uint32_t(block[2]) | uint32_t(block[3]) << 8;

    // Red and blue have 5 bits, moved up to multiples of 8 without filling the low bits: 31
    // becomes 248, not 255.
    const uint32_t r0 = (c0 & 0x1F) << 3;
    const uint32_t g0 = (((c0 >> 4) & 0x3F) << 2) | ((c0 >> 8) & 3);
    const uint32_t b0 = ((c0 >> 10) & 0x1F) << 3;
    const uint32_t r1 = (c1 & 0x1F) << 3;
    const uint32_t g1 = (((c1 >> 5) & 0x3F) << 2) | ((c1 >> 9) & 3);
    const uint32_t b1 = ((c1 >> 11) & 0x1F) << 3;

    auto set = [&entries](int i, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        entries[i][0] = uint8_t(r);
        entries[i][1] = uint8_t(g);
        entries[i][2] = uint8_t(b);
        entries[i][3] = uint8_t(a);
    };

    // The top bit of colour 0 is no part of its colour but picks the mode: set, a palette with
    // black; clear, two end colours and two blends.
    if (c0 & 0x8000) {
        // Black, colour 0 less a quarter of colour 1, colour 0, colour 1. Red
        // and blue are worked on one packed word, green on its own.
        const uint32_t p0 = r0 | b0 << 16;
        const uint32_t p1 = r1 | b1 << 16;
        // Both being multiples of 8, their quarters are even and no bit of blue's falls into red's
        // half: 80 less a quarter of 80 gives 60.
        const uint32_t rb = (p0 - (p1 >> 2)) & 0x00FF00FEu;
        const uint32_t g = (((g0 << 8) - ((g1 << 8) >> 2)) & 0xFF00u) >> 8;
        set(0, 0, 0, 0, variant == kBlockVariantColour ? 0 : 255);
        set(1, rb & 0xFF, g, rb >> 16, 255);
        set(2, r0, g0, b0, 255);
        set(3, r1, g1, b1, 255);
    } else {
        // 21/64 stands in for a third.
        set(0, r0, g0, b0, 255);
        set(1, ((2 * r0 + r1) * 21) >> 6, ((2 * g0 + g1) * 21) >> 6, ((2 * b0 + b1) * 21) >> 6, 255);
        set(2, ((r0 + 2 * r1) * 21) >> 6, ((g0 + 2 * g1) * 21) >> 6, ((b0 + 2 * b1) * 21) >> 6, 255);
        set(3, r1, g1, b1, 255);
    }
}

}  // namespace

size_t atitcEncodedSize(int width, int height, int variant) {
    return blockimage::encodedSize(width, height, variant);
}

bool decodeAtitcImage(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                      int variant) {
    return blockimage::decode(encoded, encodedLength, output, width, height, variant, decodeAtitcColours);
}

}  // namespace gx
