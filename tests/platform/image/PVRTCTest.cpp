#include "platform/image/PVRTC.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace p_v_r_t_c_test {

using Rgba = std::array<int, 4>;

// One block: the modulation word, then the colour word, both little-endian.
void putBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colours) {
    if (data.size() < (index + 1) * 8) data.resize((index + 1) * 8);
    for (int i = 0; i < 4; ++i) {
        data[index * 8 + i] = uint8_t(modulation >> (8 * i));
        data[index * 8 + 4 + i] = uint8_t(colours >> (8 * i));
    }
}

std::vector<uint8_t> uniformBlocks(size_t count, uint32_t modulation, uint32_t colours) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < count; ++i) putBlock(data, i, modulation, colours);
    return data;
}

std::vector<uint8_t> decode(const std::vector<uint8_t>& data, int width, int height, bool twoBit) {
    std::vector<uint8_t> out(size_t(width) * height * 4, 0);
    EXPECT_EQ(gx::decodePvrtcImage(data.data(), data.size(), width, height, out.data(), twoBit), width * height / 2);
    return out;
}

Rgba pixelAt(const std::vector<uint8_t>& out, int width, int x, int y) {
    const uint8_t* p = &out[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Colour A opaque 5-5-4: (20, 9, 6) -> (165, 74, 99, 255).
// Colour B translucent 3-4-4-4: alpha 5, (12, 3, 9) -> (206, 49, 156, 170).
constexpr uint32_t kColours = 0x5C39D12Cu;
const Rgba kA = {165, 74, 99, 255};
const Rgba kB = {206, 49, 156, 170};

TEST(PVRTCDecoder, FourBitModulationWeights) {
    // Pixel i of every block takes modulation value i & 3, i.e. its column.
    struct Case {
        const char* what;
        uint32_t colours;
        Rgba columns[4];
    } cases[] = {
        {"standard: 0, 3/8, 5/8, 1", kColours, {kA, {180, 64, 120, 223}, {190, 58, 134, 201}, kB}},
        {"punch-through: 0, 1/2, 1/2 transparent, 1",
         kColours | 1,
         {kA, {185, 61, 127, 212}, {185, 61, 127, 0}, kB}},
    };
    for (const Case& c : cases) {
        // 4 x 4 pixels read 2 x 2 blocks.
        const auto out = decode(uniformBlocks(4, 0xE4E4E4E4u, c.colours), 4, 4, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(pixelAt(out, 4, x, y), c.columns[x]) << c.what << " " << x << "," << y;
    }
}

TEST(PVRTCDecoder, BlendsNeighbouringBlocksAndWraps) {
    // 8 x 8: 2 x 2 blocks, block (0, 0) black, the others white (colour A;
    // modulation 0). Block colours sit at the block centres (2, 2), (6, 2)...
    std::vector<uint8_t> data;
    putBlock(data, 0, 0, 0x80008000u);
    for (size_t i = 1; i < 4; ++i) putBlock(data, i, 0, 0x8000FFFEu);
    const auto out = decode(data, 8, 8, false);
    struct Case {
        int x, y, value;
    } cases[] = {
        {2, 2, 0},    // the black block's centre
        {3, 2, 63},   // a quarter of the way to white
        {4, 2, 127},  // half way
        {6, 2, 255},  // the next block's centre
        {0, 2, 127},  // half way to the block on the other side
        {2, 4, 127},  // half way down
        {4, 4, 191},  // black in one corner of four
        {2, 0, 127},  // half way up, across the top edge
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixelAt(out, 8, c.x, c.y), (Rgba{c.value, c.value, c.value, 255})) << c.x << "," << c.y;
    }
}

TEST(PVRTCDecoder, BlocksAreTwiddled) {
    // Each block gets red = its position in the data; the pixel at a block's
    // centre shows that block's colour alone.
    struct Case {
        int width, height, bx, by, index;
    } cases[] = {
        {16, 8, 1, 0, 2}, {16, 8, 0, 1, 1}, {16, 8, 2, 1, 5}, {16, 8, 3, 0, 6},  // 4 x 2 blocks
        {8, 16, 1, 0, 2}, {8, 16, 0, 2, 4}, {8, 16, 1, 3, 7},                    // 2 x 4 blocks
        {16, 16, 1, 2, 6}, {16, 16, 3, 3, 15}, {16, 16, 2, 1, 9},                // 4 x 4 blocks
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> data;
        const int blocks = (c.width / 4) * (c.height / 4);
        for (int i = 0; i < blocks; ++i) putBlock(data, size_t(i), 0, 0x80008000u | uint32_t(i) << 10);
        const auto out = decode(data, c.width, c.height, false);
        const int red = (c.index << 3) | (c.index >> 2);
        EXPECT_EQ(pixelAt(out, c.width, c.bx * 4 + 2, c.by * 4 + 2)[0], red)
            << c.width << "x" << c.height << " block " << c.bx << "," << c.by;
    }
}

TEST(PVRTCDecoder, TwoBitModes) {
    // 16 x 8 pixels: 2 x 2 blocks of 8 x 4, all alike.
    const Rgba mid = {185, 61, 127, 212};  // weight 4 of 8
    struct Case {
        const char* what;
        uint32_t modulation, colours;
        struct {
            int x, y;
            Rgba value;
        } pixels[4];
    } cases[] = {
        {"one bit per pixel, odd columns set",
         0xAAAAAAAAu,
         kColours,
         {{0, 0, kA}, {1, 0, kB}, {6, 3, kA}, {7, 3, kB}}},
        // Stored pixels (x + y even): rows 0 and 2 at weight 8, rows 1 and 3
        // at 0. Pixel 0's value 2 reads as 3 (its low bit is the mode flag).
        {"both neighbours", 0x00FF00FEu, kColours | 1, {{0, 0, kB}, {1, 0, mid}, {0, 1, mid}, {1, 1, kA}}},
        {"horizontal neighbours", 0x00EF00FFu, kColours | 1, {{1, 0, kB}, {0, 1, kA}, {4, 2, kB}, {1, 1, kA}}},
        {"vertical neighbours", 0x00FF00FFu, kColours | 1, {{1, 0, kA}, {0, 1, kB}, {4, 2, kB}, {3, 2, kA}}},
    };
    for (const Case& c : cases) {
        const auto out = decode(uniformBlocks(4, c.modulation, c.colours), 16, 8, true);
        for (const auto& p : c.pixels) EXPECT_EQ(pixelAt(out, 16, p.x, p.y), p.value) << c.what << " " << p.x << "," << p.y;
    }
}

TEST(PVRTCDecoder, RefusesShortDataAndOddSizesWithoutWriting) {
    const std::vector<uint8_t> data(256, 0x3C);
    struct Case {
        const char* what;
        size_t length;
        int width, height;
        bool twoBit;
    } cases[] = {
        {"4 x 4 needs 2 x 2 blocks", 31, 4, 4, false},
        {"2-bit 8 x 8 needs 2 x 2 blocks", 31, 8, 8, true},
        {"16 x 8 needs 8 blocks", 63, 16, 8, false},
        {"width not a power of two", 256, 12, 8, false},
        {"height not a power of two", 256, 8, 6, true},
        {"negative size", 256, -8, 8, false},
        {"width above the limit", 256, 32768, 8, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(16 * 8 * 4, 0);
        EXPECT_EQ(gx::decodePvrtcImage(data.data(), c.length, c.width, c.height, out.data(), c.twoBit), -1) << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << c.what;
    }
    EXPECT_EQ(gx::pvrtcEncodedSize(4, 4, false), 32u);
    EXPECT_EQ(gx::pvrtcEncodedSize(1, 1, true), 32u);
    EXPECT_EQ(gx::pvrtcEncodedSize(32, 8, true), 64u);
    // An exactly sized 1 x 1 output: the 8 x 8 decode area is cut to it.
    std::vector<uint8_t> one(4, 0);
    EXPECT_EQ(gx::decodePvrtcImage(data.data(), 32, 1, 1, one.data(), false), 0);
}

}  // namespace p_v_r_t_c_test
