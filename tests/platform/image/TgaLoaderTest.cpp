/*
 * Builds TGA files in memory and checks what the loader makes of them: pixel bytes, image fields
 * and status codes. Header and tgaFile produce the file, load hands it to the loader and owns the
 * result, and pixels or word read the decoded data. Successful loads give RGB order with the
 * bottom row first, whichever way the file stored its rows. Refused files still yield an image
 * object, which carries the status but no pixel memory. The last test runs header, pixel and flip
 * steps separately, in that order.
 */
#include "platform/image/TgaLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace tga_loader_test {

using Bytes = std::vector<uint8_t>;

// The pixels and the image struct are separate heap blocks, both released with free. The pixels go
// first, because their pointer lives inside the struct.
struct TgaFree {
    void operator()(gx::TgaImage* image) const {
        if (image) std::free(image->imageData);
        std::free(image);
    }
};
using TgaPtr = std::unique_ptr<gx::TgaImage, TgaFree>;

// The defaults describe an uncompressed 24-bit image of 2 x 2 pixels, bottom row first. Sizes are
// ints, and tgaFile stores their low 16 bits, so cases can give 0x8000 or 0xFFFF directly.
struct Header {
    Header(uint8_t type = 2, int width = 2, int height = 2, uint8_t depth = 24, uint8_t descriptor = 0, Bytes id = {},
           uint8_t mapType = 0, int mapLength = 0, uint8_t mapEntryBits = 0)
        : type(type), width(width), height(height), depth(depth), descriptor(descriptor), id(std::move(id)),
          mapType(mapType), mapLength(mapLength), mapEntryBits(mapEntryBits) {}
    uint8_t type;
    int width;
    int height;
    uint8_t depth;
    uint8_t descriptor;
    Bytes id;              // image ID field
    uint8_t mapType;       // colour map present
    int mapLength;         // colour-map entries
    uint8_t mapEntryBits;  // bits per entry
};

// A TGA file: the 18-byte header, the ID, a colour map of zeros, then `data`.
Bytes tgaFile(const Header& h, const Bytes& data) {
    Bytes f = {uint8_t(h.id.size()),
               h.mapType,
               h.type,
               0,
               0,
               uint8_t(h.mapLength),
               uint8_t(h.mapLength >> 8),
               h.mapEntryBits,
               0,
               0,
               0,
               0,
               uint8_t(h.width),
               uint8_t(h.width >> 8),
               uint8_t(h.height),
               uint8_t(h.height >> 8),
               h.depth,
               h.descriptor};
    f.insert(f.end(), h.id.begin(), h.id.end());
    // Entry sizes are rounded up to whole bytes. Four 24-bit entries add 12 bytes, so after a
    // 5-byte ID the pixel data starts at byte 18 + 5 + 12 = 35.
    f.insert(f.end(), size_t(h.mapLength) * ((h.mapEntryBits + 7) / 8), 0);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TgaPtr load(const Bytes& file) { return TgaPtr(gx::TgaLoader::loadTgaFromBuffer(file.data(), file.size())); }

Bytes pixels(const gx::TgaImage& image) {
    const size_t n = size_t(image.width) * size_t(image.height) * (image.pixelDepth / 8);
    return Bytes(image.imageData, image.imageData + n);
}

// 2 x 2 pixels, BGR in the file, bottom row first.
const Bytes kBgr2x2 = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
const Bytes kRgb2x2 = {30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100};

// Descriptor bit 0x20 marks a file with its top row first. Such rows come out reversed, and
// flipped is 0 afterwards because the loader has already done the reversal. Grey pixels are copied
// unchanged, while 24-bit and 32-bit ones have their first and third bytes swapped.
TEST(TgaLoader, ReadsUncompressedImages) {
    struct Case {
        const char* what;
        Header header;
        Bytes data;
        Bytes expected;
        int flipped;
    } cases[] = {
        {"24-bit, bottom row first", {}, kBgr2x2, kRgb2x2, 0},
        {"24-bit, top row first", {2, 2, 2, 24, 0x20}, kBgr2x2, {90, 80, 70, 120, 110, 100, 30, 20, 10, 60, 50, 40}, 0},
        {"32-bit keeps alpha", {2, 1, 1, 32, 0x08}, {1, 2, 3, 4}, {3, 2, 1, 4}, 0},
        {"8-bit grey, 3 rows top first", {3, 1, 3, 8, 0x20}, {1, 2, 3}, {3, 2, 1}, 0},
        {"ID field and an unused colour map are skipped",
         {2, 2, 2, 24, 0, {'h', 'e', 'l', 'l', 'o'}, 1, 4, 24},
         kBgr2x2,
         kRgb2x2,
         0},
    };
    for (const Case& c : cases) {
        auto image = load(tgaFile(c.header, c.data));
        ASSERT_TRUE(image) << c.what;
        ASSERT_EQ(image->status, gx::kTgaOk) << c.what;
        EXPECT_EQ(image->type, c.header.type) << c.what;
        EXPECT_EQ(image->width, c.header.width) << c.what;
        EXPECT_EQ(image->height, c.header.height) << c.what;
        EXPECT_EQ(image->pixelDepth, c.header.depth) << c.what;
        EXPECT_EQ(image->flipped, c.flipped) << c.what;
        EXPECT_EQ(pixels(*image), c.expected) << c.what;
    }
}

uint16_t word(const gx::TgaImage& image, int i) {
    uint16_t v;
    std::memcpy(&v, image.imageData + 2 * i, 2);
    return v;
}

// The three colours move up one bit and alpha moves from bit 15 to bit 0. So 0xFC00 becomes
// 0xF801, and 0x03E0 (green 31) becomes 31 << 6 = 0x07C0. With no alpha bits in the descriptor,
// bit 0 is set regardless, giving 0x07C1. The second file is run-length coded, so its leading 0x01
// announces two raw pixels.
TEST(TgaLoader, SixteenBitTrueColourBecomesRgb5A1) {
    // A1R5G5B5 little-endian: red 31 with alpha bit, green 31 without.
    const Bytes data = {0x00, 0xFC, 0xE0, 0x03};
    auto withAlpha = load(tgaFile({2, 2, 1, 16, 0x01}, data));
    ASSERT_EQ(withAlpha->status, gx::kTgaOk);
    EXPECT_EQ(word(*withAlpha, 0), 0xF801);
    EXPECT_EQ(word(*withAlpha, 1), 0x07C0);
    // No alpha bit announced: every pixel is opaque.
    auto opaque = load(tgaFile({10, 2, 1, 16, 0x00}, {0x01, 0xE0, 0x03, 0x00, 0xFC}));
    ASSERT_EQ(opaque->status, gx::kTgaOk);
    EXPECT_EQ(word(*opaque, 0), 0x07C1);
    EXPECT_EQ(word(*opaque, 1), 0xF801);
}

// The top bit of a packet header marks a run, and the low seven bits hold the pixel count less
// one: 0x83 repeats one pixel 4 times, 0x01 precedes 2 raw pixels, and 0xFF would be a run of 128.
TEST(TgaLoader, ReadsRunLengthPackets) {
    // 3 x 2 pixels: a run of 4 across the row end, then 2 raw pixels.
    const Bytes data = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    auto image = load(tgaFile({10, 3, 2, 24}, data));
    ASSERT_EQ(image->status, gx::kTgaOk);
    EXPECT_EQ(pixels(*image), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4, 9, 8, 7}));

    // 32-bit, top row first: rows come out reversed.
    auto flipped = load(tgaFile({10, 1, 2, 32, 0x28}, {0x00, 1, 2, 3, 4, 0x80, 5, 6, 7, 8}));
    ASSERT_EQ(flipped->status, gx::kTgaOk);
    EXPECT_EQ(pixels(*flipped), (Bytes{7, 6, 5, 8, 3, 2, 1, 4}));
    EXPECT_EQ(flipped->flipped, 0);

    // A run longer than the image stops at the image's last pixel.
    auto overrun = load(tgaFile({10, 2, 2, 24}, {0xFF, 1, 2, 3}));
    ASSERT_EQ(overrun->status, gx::kTgaOk);
    EXPECT_EQ(pixels(*overrun), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));
    // So does a raw packet, whose surplus pixels are not read.
    auto rawOverrun = load(tgaFile({10, 1, 1, 8}, {0x7F, 9}));
    ASSERT_EQ(rawOverrun->status, gx::kTgaOk);
    EXPECT_EQ(pixels(*rawOverrun), (Bytes{9}));
}

// Several rows carry enough data on purpose, so that only the rule under test can refuse them.
// Width 16385 comes with all its 16385 bytes. For 16384 x 16384, runs of 128 would need 2097152
// packets of 2 bytes, or 4194304 bytes, and 4200000 are given, so a length check alone would let
// it through. In "run-length header missing", 0x82 yields three of four pixels and then the data
// ends.
TEST(TgaLoader, RefusesTruncatedAndLyingFiles) {
    struct Case {
        const char* what;
        Bytes file;
        int status;
    } cases[] = {
        {"17 bytes", Bytes(17, 0), gx::kTgaHeaderOrMemory},
        {"colour-mapped", tgaFile({1, 2, 2, 8}, Bytes(4, 0)), gx::kTgaColourMapped},
        {"run-length colour-mapped", tgaFile({9, 2, 2, 8}, Bytes(4, 0)), gx::kTgaUnsupported},
        {"run-length grey", tgaFile({11, 2, 2, 8}, Bytes(4, 0)), gx::kTgaUnsupported},
        {"no image data", tgaFile({0, 2, 2, 8}, Bytes(4, 0)), gx::kTgaUnsupported},
        {"uncompressed one byte short", tgaFile({2, 2, 2, 24}, Bytes(11, 0)), gx::kTgaShortData},
        {"ID field past the end", tgaFile({2, 1, 1, 8, 0, Bytes(3, 'x')}, {}), gx::kTgaShortData},
        {"colour map past the end", tgaFile({2, 1, 1, 8, 0, {}, 1, 300, 24}, {}) , gx::kTgaShortData},
        {"width 0", tgaFile({2, 0, 2, 24}, Bytes(12, 0)), gx::kTgaUnsupported},
        {"height 0", tgaFile({10, 2, 0, 24}, Bytes(12, 0)), gx::kTgaUnsupported},
        {"width 32768 (negative as signed)", tgaFile({2, 0x8000, 1, 8}, Bytes(64, 0)), gx::kTgaUnsupported},
        {"width and height 65535", tgaFile({2, 0xFFFF, 0xFFFF, 8}, Bytes(64, 0)), gx::kTgaUnsupported},
        {"width above the limit", tgaFile({2, 16385, 1, 8}, Bytes(16385, 0)), gx::kTgaUnsupported},
        {"depth 15", tgaFile({2, 2, 2, 15}, Bytes(8, 0)), gx::kTgaUnsupported},
        {"depth 0", tgaFile({3, 2, 2, 0}, Bytes(8, 0)), gx::kTgaUnsupported},
        {"depth 40", tgaFile({2, 2, 2, 40}, Bytes(20, 0)), gx::kTgaUnsupported},
        {"run-length header missing", tgaFile({10, 2, 2, 24}, {0x82, 1, 2, 3}), gx::kTgaShortData},
        {"run-length raw pixel cut", tgaFile({10, 2, 2, 24}, {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
         gx::kTgaShortData},
        {"run-length run pixel cut", tgaFile({10, 2, 2, 24}, {0x83, 1, 2}), gx::kTgaShortData},
        {"run-length without data", tgaFile({10, 2, 2, 24}, {}), gx::kTgaShortData},
        // Announces 8192 x 8192 x 4 bytes (256 MiB) with a few bytes: refused
        // before any pixel memory is taken.
        {"huge uncompressed", tgaFile({2, 8192, 8192, 32}, Bytes(100, 0)), gx::kTgaShortData},
        {"huge run-length", tgaFile({10, 8192, 8192, 32}, {0xFF, 1, 2, 3, 4, 0xFF, 1, 2, 3, 4}), gx::kTgaShortData},
        // More pixels than any image may have, whatever the data.
        {"16384 x 16384", tgaFile({10, 16384, 16384, 8}, Bytes(4200000, 0)), gx::kTgaUnsupported},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        auto image = load(c.file);
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->status, c.status) << c.what;
        EXPECT_EQ(image->imageData, nullptr) << c.what << ": a failed read keeps no pixels";
        // The time limit catches a reader that loops for the announced size and not for the data
        // it has.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.what;
    }
    // A null buffer is the one case here that gives no image at all, so there is no status to
    // read.
    EXPECT_EQ(gx::TgaLoader::loadTgaFromBuffer(nullptr, 100), nullptr);
}

// The image is 2 x 3 with the top row first. Reading the header only notes the row order in
// flipped; readTgaPixels fills memory the caller supplies, in file order; flipTgaRows then
// reverses the rows and clears the mark. The pixels belong to the local vector, so this image must
// not be given to TgaFree.
TEST(TgaLoader, StepsWorkOnTheirOwn) {
    const Bytes file = tgaFile({2, 2, 3, 8, 0x20}, {1, 2, 3, 4, 5, 6});
    gx::TgaImage info{};
    EXPECT_FALSE(gx::TgaLoader::readTgaHeader(file.data(), 17, &info));
    EXPECT_EQ(info.status, gx::kTgaHeaderOrMemory);

    info = gx::TgaImage{};
    ASSERT_TRUE(gx::TgaLoader::readTgaHeader(file.data(), file.size(), &info));
    EXPECT_EQ(info.flipped, 1);
    Bytes buffer(6, 0);
    info.imageData = buffer.data();
    EXPECT_FALSE(gx::TgaLoader::readTgaPixels(file.data(), file.size() - 1, &info));
    EXPECT_EQ(info.status, gx::kTgaShortData);
    // The short read left its error in the status, so it is reset before the next attempt for the
    // final check to mean something.
    info.status = gx::kTgaOk;
    ASSERT_TRUE(gx::TgaLoader::readTgaPixels(file.data(), file.size(), &info));
    gx::TgaLoader::flipTgaRows(&info);
    EXPECT_EQ(buffer, (Bytes{5, 6, 3, 4, 1, 2}));
    EXPECT_EQ(info.flipped, 0);
    EXPECT_EQ(info.status, gx::kTgaOk);
}

}  // namespace tga_loader_test
