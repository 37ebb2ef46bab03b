/*
 * Checks the S3TC and ATITC block decoders against hand-built blocks whose pixels were worked out
 * beforehand, and the S3TC one also against the GL driver on pseudo-random blocks. The helpers
 * assemble blocks byte by byte, with an alpha block, where the variant has one, in front of its
 * colour block. A decode fills a tightly packed RGBA buffer, which pixelAt reads back with row 0
 * first. The variant picks the layout: colour alone, explicit alpha or interpolated alpha.
 */
#include "platform/image/ATITC.h"
#include "platform/image/S3TC.h"

#include "CompressedTextureGL.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <random>
#include <vector>

namespace s3_t_c_test {

using Rgba = std::array<int, 4>;

// Sixteen 2-bit indices, pixel i taking i & 3 (the row's column).
const uint8_t kColumnIndices[4] = {0xE4, 0xE4, 0xE4, 0xE4};

// End points go in low byte first, so 0xF800 becomes 0x00, 0xF8; each index byte then covers one
// row of four pixels.
std::vector<uint8_t> colourBlock(unsigned c0, unsigned c1, const uint8_t indices[4]) {
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            indices[0],  indices[1],       indices[2],  indices[3]};
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Interpolated alpha block: end points and 3-bit indices, pixel 0 lowest.
std::vector<uint8_t> interpolatedAlphaBlock(int a0, int a1, const int indices[16]) {
    // Sixteen 3-bit indices take 48 bits, so the lowest six bytes hold them all. Pixel 2 sits in
    // bits 6 to 8 and straddles two bytes. An index above 7 would spill into the next pixel.
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= uint64_t(indices[i]) << (3 * i);
    std::vector<uint8_t> block = {uint8_t(a0), uint8_t(a1)};
    for (int i = 0; i < 6; ++i) block.push_back(uint8_t(bits >> (8 * i)));
    return block;
}

Rgba pixelAt(const std::vector<uint8_t>& out, int width, int x, int y) {
    const uint8_t* p = &out[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The buffer has exactly width x height x 4 bytes, so writing whole 4 x 4 blocks for a partial
// image would run past its end. A refusal is recorded as a failure but does not stop the caller.
std::vector<uint8_t> decodeS3tc(const std::vector<uint8_t>& blocks, int width, int height, int variant) {
    std::vector<uint8_t> out(size_t(width) * height * 4, 0);
    EXPECT_TRUE(gx::decodeS3tcImage(blocks.data(), blocks.size(), out.data(), width, height, variant));
    return out;
}

// The column indices send pixel x to table entry x, so each row shows the whole table. Red and
// blue are only shifted (31 becomes 248), while green also repeats its top bits (63 becomes 255).
// Entry 2 of the first case has red 2 x 248 x 21 >> 6 = 162 and green 255 x 21 >> 6 = 83. Equal
// end points follow the three-colour rule, so index 3 is transparent there too.
TEST(S3TCDecoder, Dxt1ColourTables) {
    struct Case {
        const char* what;
        unsigned c0, c1;
        Rgba entries[4];
    } cases[] = {
        // Red over green: four colours, thirds as x 21 >> 6.
        {"c0 > c1", 0xF800, 0x07E0, {{248, 0, 0, 255}, {0, 255, 0, 255}, {162, 83, 0, 255}, {81, 167, 0, 255}}},
        // Blue under red: the average and transparent black.
        {"c0 < c1", 0x001F, 0xF800, {{0, 0, 248, 255}, {248, 0, 0, 255}, {124, 0, 124, 255}, {0, 0, 0, 0}}},
        {"c0 == c1", 0xF81F, 0xF81F, {{248, 0, 248, 255}, {248, 0, 248, 255}, {248, 0, 248, 255}, {0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const auto out = decodeS3tc(colourBlock(c.c0, c.c1, kColumnIndices), 4, 4, gx::kBlockVariantColour);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 4, x, y), c.entries[x]) << c.what << " " << x << "," << y;
    }
}

// In DXT1 this end point order would select the average and transparent black. Here entry 2 must
// be two thirds of colour 0, with green 510 x 21 >> 6 = 167. Alpha nibbles run low one first: byte
// 0x10 gives pixel 0 alpha 0 and pixel 1 alpha 17.
TEST(S3TCDecoder, Dxt3UsesFourColoursAndExplicitAlpha) {
    // Colour 0 below colour 1 still gives four colours; pixel i has alpha i x 17.
    const std::vector<uint8_t> alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const auto out = decodeS3tc(concat(alpha, colourBlock(0x07E0, 0xF800, kColumnIndices)), 4, 4,
                                gx::kBlockVariantExplicitAlpha);
    const Rgba colours[4] = {{0, 255, 0}, {248, 0, 0}, {81, 167, 0}, {162, 83, 0}};
    for (int i = 0; i < 16; ++i) {
        Rgba expected = colours[i & 3];
        expected[3] = i * 17;
        EXPECT_EQ(pixelAt(out, 4, i % 4, i / 4), expected) << "pixel " << i;
    }
}

// The order of the end points picks the alpha rule. With 200 before 40, six values lie between
// them, such as (6 x 200 + 40) / 7 = 177, fraction dropped. Otherwise, equality included, four
// values do, such as (4 x 40 + 200) / 5 = 72, and indices 6 and 7 mean 0 and 255.
TEST(S3TCDecoder, Dxt5InterpolatedAlpha) {
    int indices[16];
    for (int i = 0; i < 16; ++i) indices[i] = i & 7;
    struct Case {
        int a0, a1;
        int values[8];
    } cases[] = {
        {40, 200, {40, 200, 72, 104, 136, 168, 0, 255}},
        {200, 40, {200, 40, 177, 154, 131, 108, 85, 62}},
        {90, 90, {90, 90, 90, 90, 90, 90, 0, 255}},
    };
    for (const Case& c : cases) {
        const auto blocks = concat(interpolatedAlphaBlock(c.a0, c.a1, indices), colourBlock(0x001F, 0xF800, kColumnIndices));
        const auto out = decodeS3tc(blocks, 4, 4, gx::kBlockVariantInterpolatedAlpha);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out[size_t(i) * 4 + 3], c.values[i & 7]) << c.a0 << "/" << c.a1 << " pixel " << i;
        }
        // Colour 0 below colour 1 and no transparent entry: four colours.
        EXPECT_EQ(pixelAt(out, 4, 3, 0), (Rgba{162, 0, 81, c.values[3]}));
    }
}

// Index 0 everywhere makes each block one flat colour. In the 5 x 7 image pixel (4, 6) belongs to
// block (6 / 4) x 2 + 4 / 4 = 3, the white one, of which only one column of three pixels is used.
TEST(S3TCDecoder, BlocksFollowRowAfterRowAndEdgesAreCut) {
    const uint8_t zero[4] = {0, 0, 0, 0};
    const unsigned colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const Rgba expected[4] = {{248, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 248, 255}, {248, 255, 248, 255}};
    std::vector<uint8_t> blocks;
    for (unsigned c : colours) blocks = concat(blocks, colourBlock(c, 0, zero));
    // 8 x 8, 6 x 6 and 5 x 7 images all have 2 x 2 blocks; the partial ones
    // are cut at the edges and the exact-size output must not overflow.
    const int sizes[][2] = {{8, 8}, {6, 6}, {5, 7}};
    for (const auto& s : sizes) {
        const auto out = decodeS3tc(blocks, s[0], s[1], gx::kBlockVariantColour);
        for (int y = 0; y < s[1]; ++y)
            for (int x = 0; x < s[0]; ++x)
                EXPECT_EQ(pixelAt(out, s[0], x, y), expected[(y / 4) * 2 + x / 4]) << s[0] << "x" << s[1] << " " << x << "," << y;
    }
    // An image smaller than one block takes the block's top-left pixels.
    const auto out = decodeS3tc(colourBlock(0x001F, 0xF800, kColumnIndices), 2, 2, gx::kBlockVariantColour);
    EXPECT_EQ(pixelAt(out, 2, 0, 1), (Rgba{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(out, 2, 1, 1), (Rgba{248, 0, 0, 255}));
}

// The needed length counts whole blocks, of 8 bytes in variant 1 and 16 in variants 3 and 5. So 8
// x 8 in variant 1 needs 4 x 8 = 32 bytes, and 5 x 4 in variant 3 needs two blocks, 32 bytes. A
// decoder that wrote pixels before refusing would fail the comparison with the zeroed buffer.
TEST(S3TCDecoder, RefusesShortDataAndUnknownVariantsWithoutWriting) {
    const std::vector<uint8_t> blocks(64, 0x77);
    struct Case {
        const char* what;
        size_t length;
        int width, height, variant;
    } cases[] = {
        {"DXT1 one byte short", 31, 8, 8, 1},
        {"DXT5 one block short", 48, 8, 8, 5},
        {"partial blocks count", 16, 5, 4, 3},
        {"variant 2", 64, 4, 4, 2},
        {"variant 0", 64, 4, 4, 0},
        {"negative height", 64, 4, -4, 1},
        {"height above the limit", 64, 4, 16385, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(8 * 8 * 4, 0);
        EXPECT_FALSE(gx::decodeS3tcImage(blocks.data(), c.length, out.data(), c.width, c.height, c.variant)) << c.what;
        EXPECT_FALSE(gx::decodeAtitcImage(blocks.data(), c.length, out.data(), c.width, c.height, c.variant)) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << c.what;
    }
    EXPECT_EQ(gx::s3tcEncodedSize(5, 5, 1), 32u);
    EXPECT_EQ(gx::s3tcEncodedSize(5, 5, 5), 64u);
    EXPECT_EQ(gx::s3tcEncodedSize(4, 4, 4), 0u);
}

TEST(ATITCDecoder, ColourTables) {
    // Mode bit clear: colour 0 takes red from its low bits, green from bits
    // 4-9; colour 1 is 5-6-5 with red low.
    {
        std::vector<uint8_t> out(64, 0);
        // Bits 4 to 9 of 0x03E0 give green 62, not 63, which widens to 251. Entries 1 and 2 are
        // the blends and entry 3 is colour 1, unlike the S3TC order; entry 1 has green 502 x 21 >>
        // 6 = 164.
        const auto block = colourBlock(0x03E0, 0xF800, kColumnIndices);
        ASSERT_TRUE(gx::decodeAtitcImage(block.data(), 8, out.data(), 4, 4, gx::kBlockVariantColour));
        const Rgba entries[4] = {{0, 251, 0, 255}, {0, 164, 81, 255}, {0, 82, 162, 255}, {0, 0, 248, 255}};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 4, x, 2), entries[x]) << x;
    }
    // Mode bit set: black, colour 0 less a quarter of colour 1, colour 0,
    // colour 1. Colour 0 = (128, 255, 160), colour 1 = (248, 130, 32).
    {
        std::vector<uint8_t> out(64, 0);
        // Bit 15 of 0xD3F0 is the mode bit. Bit 4 counts twice: as the top bit of red (16, giving
        // 128) and the lowest bit of green (63, giving 255). Green of entry 1 is 255 - 130 / 4 =
        // 222.5, expected as 222; subtracting a quarter already cut to 32 would give 223.
        const auto block = colourBlock(0xD3F0, 0x241F, kColumnIndices);
        ASSERT_TRUE(gx::decodeAtitcImage(block.data(), 8, out.data(), 4, 4, gx::kBlockVariantColour));
        const Rgba entries[4] = {{0, 0, 0, 0}, {66, 222, 152, 255}, {128, 255, 160, 255}, {248, 130, 32, 255}};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 4, x, 1), entries[x]) << x;
    }
}

TEST(ATITCDecoder, AlphaBlocksPrecedeColours) {
    int indices[16];
    for (int i = 0; i < 16; ++i) indices[i] = i & 7;
    // The black entry of the set mode takes the alpha block's value.
    const auto blocks = concat(interpolatedAlphaBlock(40, 200, indices), colourBlock(0xD3F0, 0x241F, kColumnIndices));
    std::vector<uint8_t> out(64, 0);
    ASSERT_TRUE(gx::decodeAtitcImage(blocks.data(), blocks.size(), out.data(), 4, 4, gx::kBlockVariantInterpolatedAlpha));
    const int alphas[8] = {40, 200, 72, 104, 136, 168, 0, 255};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[size_t(i) * 4 + 3], alphas[i & 7]) << i;
    EXPECT_EQ(pixelAt(out, 4, 0, 0), (Rgba{0, 0, 0, 40}));
    EXPECT_EQ(pixelAt(out, 4, 2, 0), (Rgba{128, 255, 160, 72}));

    const std::vector<uint8_t> explicitAlpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const auto blocks3 = concat(explicitAlpha, colourBlock(0x03E0, 0xF800, kColumnIndices));
    ASSERT_TRUE(gx::decodeAtitcImage(blocks3.data(), blocks3.size(), out.data(), 4, 4, gx::kBlockVariantExplicitAlpha));
    EXPECT_EQ(pixelAt(out, 4, 3, 3), (Rgba{0, 0, 248, 255}));
    EXPECT_EQ(pixelAt(out, 4, 1, 0), (Rgba{0, 164, 81, 17}));
}

// Against the driver's own S3TC decoder. It widens red and blue by bit
// replication and divides by 3 exactly, so colours may differ by a few
// steps; it rounds interpolated alpha where this decoder truncates.
class S3TCDecoderGL : public gxtest::GLTest {};

// The tolerance of 12 has to cover a systematic gap: with red 31 in both end points the driver
// reaches 255, while this decoder blends 744 x 21 >> 6 = 244. Alpha must match exactly, except in
// DXT5, where rounding may move it by one.
TEST_F(S3TCDecoderGL, MatchesTheDriverWithinRounding) {
    if (!gxtest::hasGLExtension("GL_EXT_texture_compression_s3tc")) GTEST_SKIP() << "no S3TC in this driver";
    struct Case {
        int variant;
        GLenum format;
        int width, height;
    } cases[] = {
        {1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 16, 8}, {1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 6, 6},
        {3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 8, 12}, {5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 12, 8},
        {5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 2, 2},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        std::vector<uint8_t> blocks(gx::s3tcEncodedSize(c.width, c.height, c.variant));
        for (uint8_t& b : blocks) b = uint8_t(rng());
        // DXT1 blocks alternate between the four- and the three-colour rule.
        for (size_t i = 0; c.variant == 1 && i < blocks.size(); i += 8) {
            // Bytes 1 and 3 are the high bytes of the two end points. Setting the top bit of one
            // and clearing it in the other fixes their order whatever the random bits are: at
            // least 0x8000 against at most 0x7FFF.
            const bool threeColours = (i / 8) % 2 == 1;
            blocks[i + 1] = uint8_t(threeColours ? blocks[i + 1] & 0x7F : blocks[i + 1] | 0x80);
            blocks[i + 3] = uint8_t(threeColours ? blocks[i + 3] | 0x80 : blocks[i + 3] & 0x7F);
        }

        std::string error;
        const auto reference = gxtest::drawCompressedTexture(c.format, blocks, c.width, c.height, &error);
        ASSERT_FALSE(reference.empty()) << error;
        std::vector<uint8_t> out(size_t(c.width) * c.height * 4);
        ASSERT_TRUE(gx::decodeS3tcImage(blocks.data(), blocks.size(), out.data(), c.width, c.height, c.variant));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const uint8_t* p = &out[(size_t(y) * c.width + x) * 4];
                const gxtest::Pixel mine{p[0], p[1], p[2], p[3]};
                const gxtest::Pixel& ref = reference[size_t(y) * c.width + x];
                ASSERT_TRUE(gxtest::near(mine, ref, 12))
                    << "DXT" << c.variant << " " << c.width << "x" << c.height << " at " << x << "," << y << ": " << mine
                    << " vs " << ref;
                ASSERT_LE(std::abs(mine.a - ref.a), c.variant == 5 ? 1 : 0)
                    << "DXT" << c.variant << " alpha at " << x << "," << y << ": " << mine << " vs " << ref;
            }
        }
    }
}

}  // namespace s3_t_c_test
