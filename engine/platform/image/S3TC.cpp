/*
 * Decodes S3TC images by leaving sizing and decoding to blockimage and supplying the callback that
 * builds a block's four RGBA palette entries from its two RGB565 endpoints.
 */
#include "platform/image/S3TC.h"

#include "platform/image/BlockImage.h"

namespace gx {

namespace {

inline void fromRgb565(unsigned c, uint8_t out[4]) {
    const unsigned r5 = (c >> 11) & 0x1F;
    const unsigned g6 = (c >> 5) & 0x3F;
    const unsigned b5 = c & 0x1F;
    // Red and blue leave their low three bits zero, so 31 gives 248; green repeats its top bits,
    // so 63 gives 255.
    out[0] = uint8_t(r5 << 3);
    out[1] = uint8_t((g6 << 2) | (g6 >> 4));
    out[2] = uint8_t(b5 << 3);
    out[3] = 255;
}

void decodeS3tcColours(const uint8_t* block, int variant, uint8_t entries[4][4]) {
    const unsigned c0 = unsigned(block[0]) | unsigned(block[1]) << 8;
    const unsigned c1 = unsigned(block[2]) | unsigned(block[3]) << 8;
    fromRgb565(c0, entries[0]);
    fromRgb565(c1, entries[1]);
    const uint8_t* e0 = entries[0];
    const uint8_t* e1 = entries[1];
    // Compares the raw 16-bit words, not the expanded colours; equal words also select the palette
    // with a midpoint and transparent black.
    if (variant == kBlockVariantColour && c0 <= c1) {
        for (int c = 0; c < 3; ++c) {
            entries[2][c] = uint8_t((e0[c] + e1[c]) / 2);
            entries[3][c] = 0;
        }
        entries[2][3] = 255;
        entries[3][3] = 0;
    } else {
        // 21/64 stands in for a third.
        for (int c = 0; c < 3; ++c) {
            // Rounds slightly low: two endpoints of 255 give 765 * 21 >> 6 = 251.
            entries[2][c] = uint8_t(((2 * e0[c] + e1[c]) * 21) >> 6);
            entries[3][c] = uint8_t(((e0[c] + 2 * e1[c]) * 21) >> 6);
        }
        entries[2][3] = 255;
        entries[3][3] = 255;
    }
}

}  // namespace

size_t s3tcEncodedSize(int width, int height, int variant) {
    return blockimage::encodedSize(width, height, variant);
}

bool decodeS3tcImage(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                     int variant) {
    return blockimage::decode(encoded, encodedLength, output, width, height, variant, decodeS3tcColours);
}

}  // namespace gx
