/*
 * Decodes images stored as 4 x 4 blocks into RGBA rows, with the colour block left to a callback.
 * decode checks its input once, then walks the blocks left to right and top to bottom: an 8-byte
 * alpha block first for variants 3 and 5, then 8 bytes of colour, whose last four hold the pixel
 * indices. The length check up front is what lets the walk read on without further tests.
 */
#include "platform/image/BlockImage.h"

#include "platform/image/DecoderLimits.h"

namespace gx {
namespace blockimage {

namespace {

// Starts at the highest byte so that the first one ends lowest: 01 02 gives 0x0201.
inline uint64_t readLittleEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Sixteen 4-bit alphas, the first pixel in the lowest bits, each times 17.
void decodeExplicitAlpha(const uint8_t* block, uint8_t alpha[16]) {
    const uint64_t bits = readLittleEndian(block, 8);
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((bits >> (4 * i)) & 0xF) * 17);
}

// Two end points and sixteen 3-bit indices into the eight values they span.
void decodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int values[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    if (a0 > a1) {
        // Six steps between the end points, rounded down: 255 and 0 give 218, 182, 145, 109, 72
        // and 36.
        for (int i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Four steps leave room for a fixed 0 and 255: end points 0 and 255 give 51, 102, 153 and
        // 204.
        for (int i = 1; i <= 4; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    const uint64_t bits = readLittleEndian(block + 2, 6);
    for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(values[(bits >> (3 * i)) & 7]);
}

}  // namespace

size_t blockSize(int variant) {
    switch (variant) {
        case 1: return 8;
        case 3:
        case 5: return 16;
        default: return 0;
    }
}

size_t encodedSize(int width, int height, int variant) {
    if (!isDecodableImageSize(width, height)) return 0;
    // Rounds up to whole blocks: 5 x 5 pixels take 2 x 2 blocks, 32 bytes for variant 1.
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockSize(variant);
}

bool decode(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height, int variant,
            ColourBlockDecoder decodeColours) {
    if (blockSize(variant) == 0 || !isDecodableImageSize(width, height)) return false;
    // An empty image succeeds before the pointers are looked at, so they may be null here.
    if (width == 0 || height == 0) return true;
    if (!encoded || !output || encodedLength < encodedSize(width, height, variant)) return false;

    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            uint8_t alpha[16];
            const bool hasAlphaBlock = variant != 1;
            if (variant == 3) decodeExplicitAlpha(encoded, alpha);
            if (variant == 5) decodeInterpolatedAlpha(encoded, alpha);
            if (hasAlphaBlock) encoded += 8;

            uint8_t entries[4][4];
            decodeColours(encoded, variant, entries);
            const uint32_t indices = uint32_t(readLittleEndian(encoded + 4, 4));
            encoded += 8;

            // Edge blocks are whole in the input, but just their pixels inside the image are
            // written: a width of 5 leaves one column for the second block.
            const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
            const int cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
            for (int y = 0; y < rows; ++y) {
                uint8_t* out = output + (size_t(by * 4 + y) * size_t(width) + size_t(bx * 4)) * 4;
                for (int x = 0; x < cols; ++x) {
                    const int i = y * 4 + x;
                    // Two bits per pixel, the first pixel lowest: x = 1, y = 1 is pixel 5 and uses
                    // bits 10 and 11.
                    const uint8_t* entry = entries[(indices >> (2 * i)) & 3];
                    out[0] = entry[0];
                    out[1] = entry[1];
                    out[2] = entry[2];
                    out[3] = hasAlphaBlock ? alpha[i] : entry[3];
                    out += 4;
                }
            }
        }
    }
    return true;
}

}  // namespace blockimage
}  // namespace gx
