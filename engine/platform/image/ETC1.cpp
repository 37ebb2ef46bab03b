/*
 * Decodes ETC1 blocks into RGB888 or RGB565 pixels and reads the header of PKM files.
 * decodeEtc1Image checks its arguments, then unpacks one block at a time into a 4 x 4 RGB scratch
 * array and copies the part inside the image to the output rows. The PKM functions look at the 16
 * header bytes alone; pkmWidth and pkmHeight do not check them, so isValidPkmHeader has to accept
 * the header first.
 */
#include "platform/image/ETC1.h"

#include "foundation/Utils.h"
#include "platform/image/DecoderLimits.h"

#include <cstring>

namespace gx {

namespace {

// The small and the large brightness step of each table; the sign comes from the pixel's index.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// The 3-bit field is a two's complement number: 4 to 7 stand for -4 to -1.
const int kDeltas[8] = {0, 1, 2, 3, -4, -3, -2, -1};

inline uint8_t clampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline int expand4(int v) { return v * 17; }
// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 255, 16
// becomes 132.
inline int expand5(int v) { return (v << 3) | (v >> 2); }

// Decodes one 8-byte block into 16 RGB888 pixels, row-major.
void decodeBlock(const uint8_t* block, uint8_t out[4][4][3]) {
    // The first word holds the base colours, the two table numbers and the diff and flip bits, the
    // second word the pixel indices.
    const uint32_t high = readBigEndian32(block);
    const uint32_t low = readBigEndian32(block + 4);
    const bool diff = (high & 2) != 0;
    const bool flip = (high & 1) != 0;
    const int table[2] = {int((high >> 5) & 7), int((high >> 2) & 7)};

    int base[2][3];
    for (int c = 0; c < 3; ++c) {
        const int byte = block[c];
        if (diff) {
            const int b5 = byte >> 3;
            // A sum outside 0-31 is not valid ETC1; it wraps instead of
            // reading past the 5-bit field.
            const int second = (b5 + kDeltas[byte & 7]) & 0x1F;
            base[0][c] = expand5(b5);
            base[1][c] = expand5(second);
        } else {
            base[0][c] = expand4(byte >> 4);
            base[1][c] = expand4(byte & 0x0F);
        }
    }

    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            // Pixels are numbered down the columns, and the high bit of an index sits 16 above its
            // low bit: x = 1, y = 2 is pixel 6, with bits 22 and 6.
            const int bit = x * 4 + y;
            const int index = int(((low >> (bit + 16)) & 1) << 1 | ((low >> bit) & 1));
            // With flip the two halves lie one above the other, otherwise side by side; each has
            // its own base colour and table.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int* modifiers = kModifiers[table[sub]];
            int delta = modifiers[index & 1];
            // Bit 0 of the index picks the larger step and bit 1 the minus sign, so index 3 in
            // table 0 means -8.
            if (index & 2) delta = -delta;
            for (int c = 0; c < 3; ++c) out[y][x][c] = clampByte(base[sub][c] + delta);
        }
    }
}

}  // namespace

size_t etc1EncodedSize(int width, int height) {
    if (!isDecodableImageSize(width, height)) return 0;
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * 8;
}

int decodeEtc1Image(const uint8_t* encoded, size_t encodedLength, uint8_t* output, int width, int height,
                    int pixelSize, int stride) {
    if (pixelSize != 2 && pixelSize != 3) return -1;
    if (!isDecodableImageSize(width, height)) return -1;
    if (width == 0 || height == 0) return 0;
    if (!encoded || !output) return -1;
    // A longer stride is allowed; the bytes between the rows stay untouched.
    if (int64_t(stride) < int64_t(width) * pixelSize) return -1;
    if (encodedLength < etc1EncodedSize(width, height)) return -1;

    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    uint8_t block[4][4][3];
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            decodeBlock(encoded, block);
            encoded += 8;
            const int rows = height - by * 4 < 4 ? height - by * 4 : 4;
            const int cols = width - bx * 4 < 4 ? width - bx * 4 : 4;
            for (int y = 0; y < rows; ++y) {
                uint8_t* row = output + size_t(by * 4 + y) * size_t(stride) + size_t(bx * 4) * size_t(pixelSize);
                for (int x = 0; x < cols; ++x) {
                    const uint8_t* p = block[y][x];
                    if (pixelSize == 3) {
                        std::memcpy(row + x * 3, p, 3);
                    } else {
                        // Keeps the top 5, 6 and 5 bits: 255, 128, 8 gives 0xFC01, stored as 01 FC
                        // whatever the byte order of the machine.
                        const unsigned v = unsigned(p[0] & 0xF8) << 8 | unsigned(p[1] >> 2) << 5 | unsigned(p[2] >> 3);
                        row[x * 2] = uint8_t(v & 0xFF);
                        row[x * 2 + 1] = uint8_t(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

bool isValidPkmHeader(const uint8_t* header, size_t length) {
    if (!header || length < kPkmHeaderSize) return false;
    if (std::memcmp(header, "PKM ", 4) != 0) return false;
    if (header[4] != '1' || header[5] != '0') return false;
    if (readBigEndian16(header + 6) != 0) return false;
    const int encodedWidth = readBigEndian16(header + 8);
    const int encodedHeight = readBigEndian16(header + 10);
    const int width = readBigEndian16(header + 12);
    const int height = readBigEndian16(header + 14);
    // A display width of 5 goes with an encoded width of 8, which is 3 more; 12 would be 7 more
    // and is refused.
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

int pkmWidth(const uint8_t* header) { return readBigEndian16(header + 12); }
int pkmHeight(const uint8_t* header) { return readBigEndian16(header + 14); }

}  // namespace gx
