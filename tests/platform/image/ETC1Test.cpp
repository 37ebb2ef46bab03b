/*
 * Checks the ETC1 decoder in three ways: against colours worked out by hand for two blocks,
 * against bad arguments that must leave the output untouched, and against the GL driver's own
 * decoding of random blocks. The two hand-made blocks and their expected colours are shared by
 * several tests, so a change to one must be carried into the other. The PKM header check is tested
 * separately, starting from headers built field by field.
 */
#include "platform/image/ETC1.h"

#include "CompressedTextureGL.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace e_t_c1_test {

using Rgb = std::array<int, 3>;

// Individual mode, no flip: bases (136, 68, 34) and (255, 0, 170), tables 0
// and 7. Column 0 takes index 0 (+2), column 1 index 2 (-2), column 2 index 1
// (+183), column 3 index 3 (-183).
const std::vector<uint8_t> kIndividualBlock = {0x8F, 0x40, 0x2A, 0x1C, 0xF0, 0xF0, 0xFF, 0x00};
// Without the flip each base colour covers two columns. Sums are clamped to 0..255: column 2 is
// (255, 0, 170) + 183 = (438, 183, 353), stored as (255, 183, 255), and column 3 is (72, -183,
// -13), stored as (72, 0, 0).
const Rgb kIndividualColumns[4] = {{138, 70, 36}, {134, 66, 32}, {255, 183, 255}, {72, 0, 0}};

// Differential mode, flipped: bases (165, 24, 255) and, with deltas -4, +3
// and -1, (132, 49, 247); tables 2 and 5. Row 0 takes index 0 (+9), row 1
// index 3 (-29), row 2 index 1 (+80), row 3 index 2 (-24).
const std::vector<uint8_t> kDifferentialBlock = {0xA4, 0x1B, 0xFF, 0x57, 0xAA, 0xAA, 0x66, 0x66};
// The second base is added up in 5 bits and then widened: red 0xA4 holds 20 and delta -4, giving
// 16, and 16 widens to 128 + 4 = 132. With the flip each base covers two rows. In row 1 green is
// 24 - 29, clamped to 0.
const Rgb kDifferentialRows[4] = {{174, 33, 255}, {136, 0, 226}, {212, 129, 255}, {108, 25, 223}};

// stride counts bytes, not pixels, and each pixel takes three bytes.
Rgb pixelAt(const std::vector<uint8_t>& out, int stride, int x, int y) {
    const uint8_t* p = &out[size_t(y) * size_t(stride) + size_t(x) * 3];
    return {p[0], p[1], p[2]};
}

TEST(ETC1Decoder, DecodesIndividualAndDifferentialBlocks) {
    std::vector<uint8_t> out(4 * 4 * 3);
    ASSERT_EQ(gx::decodeEtc1Image(kIndividualBlock.data(), 8, out.data(), 4, 4, 3, 12), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 12, x, y), kIndividualColumns[x]) << x << "," << y;

    ASSERT_EQ(gx::decodeEtc1Image(kDifferentialBlock.data(), 8, out.data(), 4, 4, 3, 12), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 12, x, y), kDifferentialRows[y]) << x << "," << y;
}

TEST(ETC1Decoder, PartialBlocksWriteOnlyTheImage) {
    // 5 x 3 pixels: 2 x 1 blocks. A wide stride and a spare row around the
    // image must keep their bytes.
    std::vector<uint8_t> blocks = kIndividualBlock;
    blocks.insert(blocks.end(), kDifferentialBlock.begin(), kDifferentialBlock.end());
    // 15 bytes of pixels and 4 spare ones per row. Together with a fourth row, which the image
    // does not have, they show any write outside the 5 x 3 area.
    const int stride = 5 * 3 + 4;
    std::vector<uint8_t> out(size_t(stride) * 4, 0xEE);
    ASSERT_EQ(gx::decodeEtc1Image(blocks.data(), blocks.size(), out.data(), 5, 3, 3, stride), 0);
    for (int y = 0; y < 4; ++y) {
        for (int i = 0; i < stride; ++i) {
            const int x = i / 3;
            const uint8_t got = out[size_t(y) * stride + i];
            if (y < 3 && x < 5) {
                // Pixel 4 is the first column of the second block. All pixels in a row of that
                // block share one colour, so the row alone picks the expected value.
                const Rgb expected = x < 4 ? kIndividualColumns[x] : kDifferentialRows[y];
                EXPECT_EQ(got, expected[size_t(i % 3)]) << x << "," << y;
            } else {
                EXPECT_EQ(got, 0xEE) << "byte " << i << " of row " << y << " written";
            }
        }
    }
}

TEST(ETC1Decoder, PacksRgb565LittleEndian) {
    std::vector<uint8_t> out(4 * 4 * 2);
    ASSERT_EQ(gx::decodeEtc1Image(kIndividualBlock.data(), 8, out.data(), 4, 4, 2, 8), 0);
    // (138, 70, 36) -> 10001 010001 00100 = 0x8A24; (255, 183, 255) -> 0xFDBF.
    EXPECT_EQ(out[0], 0x24);
    EXPECT_EQ(out[1], 0x8A);
    // Two bytes per pixel, so byte 4 starts column 2, the one whose red and blue are clamped.
    EXPECT_EQ(out[4], 0xBF);
    EXPECT_EQ(out[5], 0xFD);
}

TEST(ETC1Decoder, RefusesBadArgumentsWithoutWriting) {
    // As a block, 0x5A is decodable: differential, with 11 + 2 = 13 in each channel. Sixteen bytes
    // also exactly fit 5 x 3 pixels, so a refusal comes from the arguments and not from the data.
    std::vector<uint8_t> blocks(16, 0x5A);
    struct Case {
        const char* what;
        size_t length;
        int width, height, pixelSize, stride;
    } cases[] = {
        {"pixel size 4", 16, 5, 3, 4, 20},
        {"pixel size 1", 16, 5, 3, 1, 20},
        {"one byte short", 15, 5, 3, 3, 15},
        {"stride shorter than a row", 16, 5, 3, 3, 14},
        {"negative width", 16, -4, 4, 3, 12},
        {"width above the limit", 16, 16388, 4, 3, 16388 * 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(64, 0xEE);
        EXPECT_EQ(gx::decodeEtc1Image(blocks.data(), c.length, out.data(), c.width, c.height, c.pixelSize, c.stride),
                  -1)
            << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << c.what;
    }
    // 5 x 3 rounds up to 2 x 1 blocks of 8 bytes. Above the size limit the result is 0.
    EXPECT_EQ(gx::etc1EncodedSize(5, 3), 16u);
    EXPECT_EQ(gx::etc1EncodedSize(16385, 4), 0u);
}

// Sizes are stored as 16 bits, high byte first: 260 becomes 01 04.
std::vector<uint8_t> pkmHeader(int encodedW, int encodedH, int w, int h) {
    return {'P',
            'K',
            'M',
            ' ',
            '1',
            '0',
            0,
            0,
            uint8_t(encodedW >> 8),
            uint8_t(encodedW),
            uint8_t(encodedH >> 8),
            uint8_t(encodedH),
            uint8_t(w >> 8),
            uint8_t(w),
            uint8_t(h >> 8),
            uint8_t(h)};
}

TEST(PkmHeader, AcceptsOnlyEncodedSizesWithinOneBlock) {
    // 257 x 5 rounded up to whole blocks is 260 x 8, so this header is right and not merely
    // tolerated. Among the bad ones, 12 for a width of 8 is a multiple of four but one block too
    // many.
    const auto header = pkmHeader(260, 8, 257, 5);
    EXPECT_TRUE(gx::isValidPkmHeader(header.data(), header.size()));
    EXPECT_EQ(gx::pkmWidth(header.data()), 257);
    EXPECT_EQ(gx::pkmHeight(header.data()), 5);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"encoded width below width", pkmHeader(252, 8, 257, 5)},
        {"encoded width 4 above width", pkmHeader(12, 8, 8, 5)},
        {"encoded height below height", pkmHeader(8, 4, 8, 5)},
        {"encoded height 4 above height", pkmHeader(8, 12, 8, 8)},
        {"wrong magic", [] { auto h = pkmHeader(8, 8, 8, 8); h[3] = 'X'; return h; }()},
        {"version 2.0", [] { auto h = pkmHeader(8, 8, 8, 8); h[4] = '2'; return h; }()},
        {"format 1", [] { auto h = pkmHeader(8, 8, 8, 8); h[7] = 1; return h; }()},
        {"15 bytes", [] { auto h = pkmHeader(8, 8, 8, 8); h.pop_back(); return h; }()},
    };
    for (const Case& c : bad) EXPECT_FALSE(gx::isValidPkmHeader(c.bytes.data(), c.bytes.size())) << c.what;
    EXPECT_FALSE(gx::isValidPkmHeader(nullptr, 16));
}

// Random valid blocks (differential sums stay within 5 bits).
std::vector<uint8_t> randomEtc1Blocks(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    while (out.size() < count * 8) {
        uint8_t block[8];
        for (uint8_t& b : block) b = uint8_t(rng());
        // This bit selects differential mode, where each channel byte holds a 5-bit base and a
        // signed 3-bit delta. 0xF9 means 31 + 1 = 32 and is rejected. ETC2 uses such overflowing
        // sums for other modes, so a driver that decodes ETC1 as ETC2 would give a different
        // picture.
        if (block[3] & 2) {
            static const int deltas[8] = {0, 1, 2, 3, -4, -3, -2, -1};
            bool valid = true;
            for (int c = 0; c < 3; ++c) {
                const int sum = (block[c] >> 3) + deltas[block[c] & 7];
                valid = valid && sum >= 0 && sum <= 31;
            }
            // Draws a new block instead of repairing this one. The loop runs on the output size,
            // so the number of blocks still comes out right.
            if (!valid) continue;
        }
        out.insert(out.end(), block, block + 8);
    }
    return out;
}

class ETC1DecoderGL : public gxtest::GLTest {};

TEST_F(ETC1DecoderGL, MatchesTheDriverExactly) {
    if (!gxtest::hasGLExtension("GL_OES_compressed_ETC1_RGB8_texture")) GTEST_SKIP() << "no ETC1 in this driver";
    struct Size {
        int width, height;
    } sizes[] = {{16, 12}, {5, 3}, {4, 4}};
    unsigned seed = 1;
    for (const Size& s : sizes) {
        std::vector<uint8_t> blocks = randomEtc1Blocks(gx::etc1EncodedSize(s.width, s.height) / 8, seed++);
        // The 4 x 4 round uses the hand-made block, which ties the driver to the same data as the
        // colours worked out above.
        if (s.width == 4) blocks = kDifferentialBlock;
        std::string error;
        const auto reference = gxtest::drawCompressedTexture(GL_ETC1_RGB8_OES, blocks, s.width, s.height, &error);
        ASSERT_FALSE(reference.empty()) << error;

        std::vector<uint8_t> out(size_t(s.width) * s.height * 3);
        ASSERT_EQ(gx::decodeEtc1Image(blocks.data(), blocks.size(), out.data(), s.width, s.height, 3, s.width * 3), 0);
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const uint8_t* p = &out[(size_t(y) * s.width + x) * 3];
                // An RGB texture is sampled with alpha 1, hence 255. Both images start with
                // texture row 0, so they are compared at the same index.
                const gxtest::Pixel mine{p[0], p[1], p[2], 255};
                ASSERT_EQ(mine, reference[size_t(y) * s.width + x])
                    << s.width << "x" << s.height << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace e_t_c1_test
