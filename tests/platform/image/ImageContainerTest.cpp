// gx::Image on the GPU texture containers: PowerVR versions 2 and 3, PKM,
// DDS and KTX, with hand-built headers and block data whose decoded pixels
// are known. The GPU's capabilities are set per test.
#include "platform/image/Image.h"

#include "foundation/Configuration.h"
#include "platform/image/ATITC.h"
#include "platform/image/ETC1.h"
#include "platform/image/PVRTC.h"
#include "platform/image/S3TC.h"
#include "support/GLTestContext.h"
#include "support/ImageFiles.h"
#include "tools/gxz/GxzWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace image_container_test {

using gxtest::Bytes;
using gxtest::dds;
using gxtest::kAtcExplicitAlpha;
using gxtest::kAtcRgb;
using gxtest::ktx;
using gxtest::kV3Bgra8888;
using gxtest::kV3Rgba8888;
using gxtest::pkm;
using gxtest::putBE16;
using gxtest::putLE32;
using gxtest::putLE64;
using gxtest::pvrV2;
using gxtest::pvrV3;
using PF = gx::PixelFormat;
using FT = gx::Image::FileType;
using Rgb = std::array<int, 3>;

// Gives the image up through release() instead of delete. Holding it in a unique_ptr means a test
// that leaves early on a failed ASSERT still does so.
struct ImageDeleter {
    void operator()(gx::Image* image) const { image->release(); }
};
using ImagePtr = std::unique_ptr<gx::Image, ImageDeleter>;

// Hands the image back on failure as well as success, so a test can pass it to expectEmpty. `*ok`
// is written on every call, which lets one flag serve several decodes in a row.
ImagePtr decode(const Bytes& bytes, bool* ok) {
    ImagePtr image(new gx::Image());
    *ok = image->initWithImageData(bytes.data(), std::int64_t(bytes.size()));
    return image;
}

// Copies one level out by its recorded address and length, so that a single comparison covers both
// contents and size. There is no range check: `level` must be below getNumberOfMipmaps().
Bytes levelBytes(const gx::Image& image, int level) {
    const gx::ImageMipLevel& l = image.getMipmaps()[level];
    return Bytes(l.address, l.address + l.len);
}

// The state a refused file must leave: no pixel buffer, no length and no levels, even when the
// first level was whole and a later one was missing. The checks are non-fatal, so a table of cases
// runs on to its end.
void expectEmpty(const gx::Image& image) {
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getNumberOfMipmaps(), 0);
}

// Joins the parts in order with nothing between them. Given levels from largest to smallest, the
// offset of a level is the sum of the sizes before it: parts of 32, 8 and 4 bytes start at 0, 32
// and 40.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Lays the same block or pixel end to end. Four DXT1 blocks of 8 bytes, for example, are the 32
// bytes of an 8 x 8 level; a count of 0 gives an empty result.
Bytes repeat(const Bytes& bytes, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// Giving each level a value of its own makes a wrong offset visible, because the bytes then carry
// another level's number.
Bytes filled(size_t size, uint8_t value) { return Bytes(size, value); }

// `length` must not exceed the size of `bytes`, as the end iterator is formed without a check.
Bytes truncated(const Bytes& bytes, size_t length) { return Bytes(bytes.begin(), bytes.begin() + long(length)); }

// Deterministic noise for block data whose pixels come from the decoders.
Bytes noise(size_t size, uint32_t seed) {
    Bytes out(size);
    for (uint8_t& b : out) {
        // A linear congruential step in unsigned 32-bit arithmetic, where overflow wraps by
        // definition, so the same seed gives the same bytes on every run.
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps. Seed 7 steps to 3429651764, and the first byte is 108.
        b = uint8_t(seed >> 16);
    }
    return out;
}

// ---- containers ------------------------------------------------------------------

// ---- blocks with known pixels ------------------------------------------------------

// ETC1, individual mode: every row is the same four colours, one per column.
const Bytes kEtcColumns = {0x8F, 0x40, 0x2A, 0x1C, 0xF0, 0xF0, 0xFF, 0x00};
// ETC1 adds one modifier to all three channels of a base colour, which is why columns 0 and 1
// differ by exactly 4 in red, green and blue. The values 0 and 255 in the other two columns are
// where such a sum was clamped.
const Rgb kEtcColumnColours[4] = {{138, 70, 36}, {134, 66, 32}, {255, 183, 255}, {72, 0, 0}};
// ETC1, differential and flipped: every column is the same four colours, one
// per row.
const Bytes kEtcRows = {0xA4, 0x1B, 0xFF, 0x57, 0xAA, 0xAA, 0x66, 0x66};
// Rows 0 and 1 share one base colour and rows 2 and 3 another. Being flipped, this block varies
// down instead of across, so swapped axes or a block taken from the wrong place cannot match the
// table above.
const Rgb kEtcRowColours[4] = {{174, 33, 255}, {136, 0, 226}, {212, 129, 255}, {108, 25, 223}};

// Assumes rows packed tightly at 3 bytes a pixel with no padding. With width 5, pixel (4, 2) is at
// (2 * 5 + 4) * 3 = 42, the last three of 45 bytes. Ints are returned so that a failed comparison
// prints numbers.
Rgb rgbAt(const uint8_t* pixels, int width, int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {p[0], p[1], p[2]};
}

// DXT1 blocks: colour 0 red (F800), colour 1 blue (001F); every index 0 or 1.
const Bytes kDxtRed = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00};
// Has the same two endpoint colours as the red block and differs in its indices alone: 0x55 is
// four 2-bit indices of 1. A decoder that ignored the indices would give both blocks one colour.
const Bytes kDxtBlue = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
// 248 and not 255: the full 5-bit value 31 is expanded by a shift, 31 << 3 = 248, without copying
// its high bits into the low ones.
const Bytes kRedPixel = {248, 0, 0, 255};
const Bytes kBluePixel = {0, 0, 248, 255};

// ---- capabilities ------------------------------------------------------------------

class ImageContainer : public ::testing::Test {
protected:
    void SetUp() override {
        // As on this platform's GPU: NPOT textures, none of the formats.
        gx::Image::DeviceTextureSupport s;
        s.npot = true;
        setSupport(s);
    }
    // Both settings are process-wide and would leak into whichever test runs next. The override
    // was also given the address of a member of this fixture, so it has to be withdrawn before the
    // fixture is destroyed.
    void TearDown() override {
        gx::Image::overrideDeviceTextureSupport(nullptr);
        gx::Image::setPVRImagesHavePremultipliedAlpha(false);
    }
    // Copies into the member first and passes the member's address, so callers may hand in a local
    // that goes out of scope at the end of a loop turn.
    void setSupport(const gx::Image::DeviceTextureSupport& s) {
        support = s;
        gx::Image::overrideDeviceTextureSupport(&support);
    }
    // Has to outlive every decode made under the override. Tests also copy it as a starting point
    // when they want to change one capability and leave the others alone.
    gx::Image::DeviceTextureSupport support;
};

// ---- PowerVR version 2 ------------------------------------------------------------------

TEST_F(ImageContainer, PvrV2UncompressedLevelsPointIntoOneCopy) {
    // 4 x 2 RGBA8888 with levels 4 x 2, 2 x 1, 1 x 1: 32 + 8 + 4 bytes.
    const Bytes payload = concat({filled(32, 1), filled(8, 2), filled(4, 3)});
    bool ok = false;
    // No level count is passed here; three levels have to come out of the 44 payload bytes. The
    // height reaches 1 before the width does and stays there, so the second level is 2 x 1.
    ImagePtr image = decode(pvrV2(4, 2, 0x12, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::PVR);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_FALSE(image->isCompressed());
    // For uncompressed data the length spans all the levels. The PVRTC test below expects
    // something else after software decoding, where the length is that of the first level.
    ASSERT_EQ(image->getDataLen(), 44);
    ASSERT_EQ(image->getNumberOfMipmaps(), 3);
    const size_t offsets[3] = {0, 32, 40};
    for (int i = 0; i < 3; ++i) {
        // Compares addresses, not contents: the levels must be views into the one buffer that
        // getData() returns, at the running sums of 32 and 8.
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + offsets[i]) << i;
        EXPECT_EQ(levelBytes(*image, i), filled(size_t(image->getMipmaps()[i].len), uint8_t(i + 1))) << i;
    }
    EXPECT_EQ(image->getMipmaps()[2].len, 4);

    // Version 2 files take the process-wide premultiplied flag.
    gx::Image::setPVRImagesHavePremultipliedAlpha(true);
    // Assigning to the unique_ptr releases the image from the first decode. The file bytes are the
    // same as before, so the changed flag is the one thing that can alter the result.
    image = decode(pvrV2(4, 2, 0x12, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
}

TEST_F(ImageContainer, PvrV2PvrtcStaysCompressedOnlyWhenTheGpuTakesIt) {
    // 8 x 8, 4 bits per pixel: every level down to 1 x 1 is 2 x 2 blocks.
    const Bytes payload = noise(4 * 32, 7);
    const Bytes file = pvrV2(8, 8, 0x19, payload);

    // Starts from the fixture's settings so that NPOT support stays on while PVRTC is switched on
    // and then off for the same file.
    gx::Image::DeviceTextureSupport withPvrtc = support;
    withPvrtc.pvrtc = true;
    setSupport(withPvrtc);
    bool ok = false;
    ImagePtr image = decode(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::PVRTC4A);
    EXPECT_TRUE(image->isCompressed());
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + 32 * i) << i;
        // At 8 bytes a block, the minimum of 2 x 2 blocks costs 32 bytes. A 1 x 1 level is
        // therefore as long as the 8 x 8 one, and the four levels sit 32 bytes apart.
        EXPECT_EQ(image->getMipmaps()[i].len, 32) << i;
    }

    withPvrtc.pvrtc = false;
    setSupport(withPvrtc);
    image = decode(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    EXPECT_FALSE(image->isCompressed());
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    // Just the first level is counted here, 256 bytes, although four levels exist. Code that needs
    // the others has to go through getMipmaps().
    EXPECT_EQ(image->getDataLen(), 8 * 8 * 4);
    for (int i = 0, size = 8; i < 4; ++i, size /= 2) {
        Bytes expected(size_t(size) * size_t(size) * 4);
        // Runs the decoder directly on the 32 bytes that belong to this level and compares, so the
        // test pins which bytes and which size the reader passes on, not the decoder's own
        // arithmetic. A negative result means failure, and `false` selects 4 bits per pixel.
        ASSERT_GE(gx::decodePvrtcImage(payload.data() + 32 * i, 32, size, size, expected.data(), false), 0);
        EXPECT_EQ(levelBytes(*image, i), expected) << "level " << i;
    }
}

TEST_F(ImageContainer, PvrV2RefusesWhatTheDeviceCannotTake) {
    const Bytes rgba4x4 = filled(64, 9);
    struct Case {
        const char* what;
        Bytes file;
        bool npot, bgra;
        bool ok;
    };
    // The BGRA and 6 x 4 cases come in pairs that differ in one capability, so the outcome can be
    // put down to that capability and not to the file. The payloads are full size: 4 * 4 * 4 = 64
    // and 6 * 4 * 4 = 96 bytes.
    const Case cases[] = {
        {"RGB 555 (code 0x14)", pvrV2(4, 4, 0x14, filled(32, 0)), true, true, false},
        {"an unknown code", pvrV2(4, 4, 0x30, rgba4x4), true, true, false},
        {"BGRA 8888 without support", pvrV2(4, 4, 0x1A, rgba4x4), true, false, false},
        {"BGRA 8888 with support", pvrV2(4, 4, 0x1A, rgba4x4), true, true, true},
        {"6 x 4 without NPOT support", pvrV2(6, 4, 0x12, filled(96, 1)), false, true, false},
        {"6 x 4 with NPOT support", pvrV2(6, 4, 0x12, filled(96, 1)), true, true, true},
    };
    for (const Case& c : cases) {
        // Built afresh for each case instead of copied from the fixture, so that both capabilities
        // come from the table row alone.
        gx::Image::DeviceTextureSupport s;
        s.npot = c.npot;
        s.bgra8888 = c.bgra;
        setSupport(s);
        bool ok = !c.ok;
        ImagePtr image = decode(c.file, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!ok) expectEmpty(*image);
    }
}

TEST_F(ImageContainer, PvrV2TruncatedAndLyingHeadersFail) {
    const Bytes level = filled(64, 5);  // one 4 x 4 RGBA8888 level
    struct Case {
        const char* what;
        Bytes file;
    };
    // The five-argument form of pvrV2 states a data length that need not match the payload. The 12
    // x 12 PVRTC case carries all 72 bytes of its 3 x 3 blocks, so its size alone is at fault; the
    // one before it has 24 of the 32 bytes needed. In the second-level case 10 bytes remain where
    // a 2 x 2 level takes 16.
    const Case cases[] = {
        {"data length beyond the file", pvrV2(4, 4, 0x12, 1000, level)},
        {"data length 0", pvrV2(4, 4, 0x12, 0, level)},
        {"first level cut short", pvrV2(4, 4, 0x12, truncated(level, 40))},
        {"second level cut short", pvrV2(4, 4, 0x12, concat({level, filled(10, 1)}))},
        {"wider than the limit", pvrV2(uint32_t(gx::kMaxDecodedImageSize) * 2, 1, 0x12, level)},
        {"width 0", pvrV2(0, 4, 0x12, level)},
        {"height of 2^31", pvrV2(4, 0x80000000u, 0x12, level)},
        {"PVRTC data short of 2 x 2 blocks", pvrV2(4, 4, 0x19, filled(24, 0))},
        {"PVRTC of a size that is not a power of two", pvrV2(12, 12, 0x19, filled(72, 0))},
    };
    for (const Case& c : cases) {
        bool ok = true;
        ImagePtr image = decode(c.file, &ok);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
    }
}

TEST_F(ImageContainer, PvrV2WalkEndsAtTheSmallestLevel) {
    // A 1 x 1 image with trailing bytes inside the data length: one level,
    // not a run of 1 x 1 levels over the surplus.
    bool ok = false;
    // The 100 bytes would hold 25 levels of 4 bytes if halving 1 to 1 were allowed to go on.
    ImagePtr image = decode(pvrV2(1, 1, 0x12, filled(100, 4)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(image->getMipmaps()[0].len, 4);
}

// ---- PowerVR version 3 ------------------------------------------------------------------

TEST_F(ImageContainer, PvrV3SkipsMetadataAndSizesLevelsExactly) {
    // 8 x 2 RGBA8888: 8 x 2, 4 x 1, 2 x 1, 1 x 1 = 64 + 16 + 8 + 4 bytes.
    const Bytes payload = concat({filled(64, 1), filled(16, 2), filled(8, 3), filled(4, 4)});
    bool ok = false;
    // The 12 metadata bytes are 0xEE, a value no level uses. A reader that did not step over them
    // would start the first level with 0xEE and shift all the others by 12.
    ImagePtr image = decode(pvrV3(kV3Rgba8888, 8, 2, 4, payload, 0, filled(12, 0xEE)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image->getDataLen(), 92);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    // The expected lengths are written out here and not taken from the image, so a level of the
    // wrong size fails along with one in the wrong place.
    const int lengths[4] = {64, 16, 8, 4};
    size_t offset = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + offset) << i;
        EXPECT_EQ(levelBytes(*image, i), filled(size_t(lengths[i]), uint8_t(i + 1))) << i;
        offset += size_t(lengths[i]);
    }
}

TEST_F(ImageContainer, PvrV3PremultipliedFollowsItsOwnFlag) {
    // Sets the global flag against the file's own flag, here and again below with both reversed. A
    // reader that consulted the global one would fail in both halves.
    gx::Image::setPVRImagesHavePremultipliedAlpha(true);
    bool ok = false;
    ImagePtr image = decode(pvrV3(kV3Rgba8888, 1, 1, 1, filled(4, 1), 0), &ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(image->hasPremultipliedAlpha());

    gx::Image::setPVRImagesHavePremultipliedAlpha(false);
    image = decode(pvrV3(kV3Rgba8888, 1, 1, 1, filled(4, 1), 0x02), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
}

TEST_F(ImageContainer, PvrV3Etc1DecodesEveryLevelToRgb) {
    // 8 x 8 with four levels: 4 blocks, then one block each for 4 x 4, 2 x 2
    // and 1 x 1. The levels alternate between the two known blocks, so a
    // level read from the wrong offset shows.
    const Bytes payload = concat({repeat(kEtcColumns, 4), kEtcRows, kEtcColumns, kEtcRows});
    bool ok = false;
    // Format 6 is ETC1. The payload is 4 + 1 + 1 + 1 blocks of 8 bytes, 56 in all, because levels
    // smaller than 4 x 4 still take a whole block.
    ImagePtr image = decode(pvrV3(6, 8, 8, 4, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    EXPECT_EQ(image->getData(), image->getMipmaps()[0].address);
    EXPECT_EQ(image->getDataLen(), 8 * 8 * 3);

    const int sizes[4] = {8, 4, 2, 1};
    for (int i = 0; i < 4; ++i) {
        const int size = sizes[i];
        // Has to stop the test on a mismatch, since the loops below read size * size * 3 bytes
        // straight from the level's address.
        ASSERT_EQ(image->getMipmaps()[i].len, size * size * 3) << i;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Even levels hold the column block and odd ones the row block. `x % 4` is needed
                // for level 0, which is two blocks wide; `y` needs no modulo because the odd
                // levels are 4 and 1 pixels high. The 2 x 2 and 1 x 1 levels keep the top left
                // corner of their block.
                const Rgb expected = i % 2 == 0 ? kEtcColumnColours[x % 4] : kEtcRowColours[y];
                EXPECT_EQ(rgbAt(image->getMipmaps()[i].address, size, x, y), expected)
                    << "level " << i << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageContainer, PvrV3PvrtcTwoBitDecodesInSoftware) {
    // 16 x 8 at 2 bits per pixel: 2 x 2 blocks of 8 x 4 pixels.
    const Bytes payload = noise(32, 99);
    bool ok = false;
    ImagePtr image = decode(pvrV3(1, 16, 8, 1, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    Bytes expected(16 * 8 * 4);
    // The last argument is `true` for 2 bits per pixel, where the version 2 test passes `false`.
    // The 32 bytes are again four blocks of 8, but each now covers twice the width.
    ASSERT_GE(gx::decodePvrtcImage(payload.data(), payload.size(), 16, 8, expected.data(), true), 0);
    ASSERT_EQ(image->getNumberOfMipmaps(), 1);
    EXPECT_EQ(levelBytes(*image, 0), expected);

    gx::Image::DeviceTextureSupport withPvrtc = support;
    withPvrtc.pvrtc = true;
    setSupport(withPvrtc);
    image = decode(pvrV3(1, 16, 8, 1, payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::PVRTC2A);
    // With PVRTC support the same file must come through byte for byte, with no decoding step in
    // between.
    EXPECT_EQ(levelBytes(*image, 0), payload);
}

TEST_F(ImageContainer, PvrV3LevelCountsAreBounded) {
    // 2 x 2 RGBA8888 has two levels (16 + 4 bytes).
    const Bytes twoLevels = concat({filled(16, 1), filled(4, 2)});
    struct Case {
        const char* what;
        uint32_t mipmaps;
        int levels;
    };
    // The last two counts exceed what a 2 x 2 image can have, and the walk must stop at 1 x 1 with
    // two levels. 2^32 - 1 is also the value that turns into -1 if the count is ever held in a
    // signed 32-bit integer.
    const Case cases[] = {{"count 0 means the full-size level", 0, 1},
                          {"count 2", 2, 2},
                          {"count beyond the smallest level", 1000, 2},
                          {"count of 2^32 - 1", 0xFFFFFFFFu, 2}};
    for (const Case& c : cases) {
        bool ok = false;
        ImagePtr image = decode(pvrV3(kV3Rgba8888, 2, 2, c.mipmaps, twoLevels), &ok);
        ASSERT_TRUE(ok) << c.what;
        EXPECT_EQ(image->getNumberOfMipmaps(), c.levels) << c.what;
    }
}

TEST_F(ImageContainer, PvrV3TruncatedAndLyingHeadersFail) {
    const Bytes level = filled(16, 3);  // 2 x 2 RGBA8888
    struct Case {
        const char* what;
        Bytes file;
    };
    // The last argument of pvrV3 states a metadata length other than the real one. 17 is one more
    // than the 16 bytes that follow the header; 2^32 - 2, added to an offset in 32 bits, would
    // wrap to two bytes before it. The DXT1 case has its full 8-byte block, so the format is what
    // gets it refused, and the short ones miss by little: 15 of 16 bytes, 3 of 4 ETC1 blocks, 31
    // of 32 PVRTC bytes.
    const Case cases[] = {
        {"no level data", pvrV3(kV3Rgba8888, 2, 2, 1, {})},
        {"level cut short", pvrV3(kV3Rgba8888, 2, 2, 1, truncated(level, 15))},
        {"second level missing", pvrV3(kV3Rgba8888, 2, 2, 2, level)},
        {"metadata longer than the file", pvrV3(kV3Rgba8888, 2, 2, 1, level, 0, {}, 17)},
        {"metadata length 2^32 - 2", pvrV3(kV3Rgba8888, 2, 2, 1, level, 0, {}, 0xFFFFFFFEu)},
        {"wider than the limit", pvrV3(kV3Rgba8888, uint32_t(gx::kMaxDecodedImageSize) + 1, 1, 1, level)},
        {"height 0", pvrV3(kV3Rgba8888, 2, 0, 1, level)},
        {"DXT1 (format 7)", pvrV3(7, 4, 4, 1, filled(8, 0))},
        {"an unknown channel layout", pvrV3(0x0808080861626773ULL, 2, 2, 1, level)},
        {"BGRA 8888 without support", pvrV3(kV3Bgra8888, 2, 2, 1, level)},
        {"ETC1 blocks cut short", pvrV3(6, 8, 8, 1, repeat(kEtcColumns, 3))},
        {"PVRTC 4-bit short of 2 x 2 blocks", pvrV3(3, 4, 4, 1, filled(31, 0))},
    };
    for (const Case& c : cases) {
        bool ok = true;
        ImagePtr image = decode(c.file, &ok);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
    }
}

TEST_F(ImageContainer, PvrInsideAGxzContainer) {
    const Bytes file = pvrV3(kV3Rgba8888, 2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes gxz;
    std::string error;
    ASSERT_TRUE(gxz::makeContainer(file.data(), file.size(), gxz, &error)) << error;
    bool ok = false;
    ImagePtr image = decode(gxz, &ok);
    ASSERT_TRUE(ok);
    // The type reported is that of the unpacked contents, not of the wrapper.
    EXPECT_EQ(image->getFileType(), FT::PVR);
    EXPECT_EQ(levelBytes(*image, 0), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- PKM ---------------------------------------------------------------------------------

TEST_F(ImageContainer, PkmDecodesToRgbCutToTheDisplaySize) {
    // 5 x 3 pixels in 8 x 4 encoded: two blocks side by side.
    bool ok = false;
    // pkm takes the encoded size first and the displayed size second.
    ImagePtr image = decode(pkm(8, 4, 5, 3, concat({kEtcColumns, kEtcRows})), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::ETC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    ASSERT_EQ(image->getDataLen(), 5 * 3 * 3);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    // Columns 0 to 3 come from the first block and column 4 is the left edge of the second, whose
    // colour depends on the row. Encoded columns 5 to 7 and row 3 must be dropped, leaving 15
    // pixels packed at a width of 5.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(rgbAt(image->getData(), 5, x, y), x < 4 ? kEtcColumnColours[x] : kEtcRowColours[y])
                << x << "," << y;
}

TEST_F(ImageContainer, PkmFailures) {
    struct Case {
        const char* what;
        Bytes file;
        bool etcOnGpu;
    };
    // The last file is a good one: the same bytes decode in the ReadersFollowTheConfiguration
    // test. Here the capability alone makes the reader refuse it. The short case supplies 15 of
    // the 16 bytes that two blocks need.
    const Case cases[] = {
        {"width 0", pkm(0, 4, 0, 4, kEtcColumns), false},
        {"blocks cut short", pkm(8, 4, 8, 4, concat({kEtcColumns, truncated(kEtcRows, 7)})), false},
        {"header only", pkm(4, 4, 4, 4, {}), false},
        {"a GPU that takes ETC1", pkm(4, 4, 4, 4, kEtcColumns), true},
    };
    for (const Case& c : cases) {
        gx::Image::DeviceTextureSupport s = support;
        s.etc = c.etcOnGpu;
        setSupport(s);
        bool ok = true;
        ImagePtr image = decode(c.file, &ok);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
    }
}

// ---- DDS ---------------------------------------------------------------------------------

TEST_F(ImageContainer, DdsDecodesEveryLevelIntoOneBuffer) {
    // 8 x 8 DXT1, four levels: red, blue, red, blue.
    const Bytes payload = concat({repeat(kDxtRed, 4), kDxtBlue, kDxtRed, kDxtBlue});
    bool ok = false;
    ImagePtr image = decode(dds(8, 8, 4, "DXT1", payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 4);
    // Here the length covers all the levels, 85 pixels or 340 bytes, because DDS levels are
    // decoded into a single buffer. The ETC1 and PVRTC levels of the PVR tests report the first
    // level alone.
    EXPECT_EQ(image->getDataLen(), (64 + 16 + 4 + 1) * 4);
    size_t offset = 0;
    for (int i = 0, size = 8; i < 4; ++i, size /= 2) {
        const int pixels = size * size;
        EXPECT_EQ(image->getMipmaps()[i].address, image->getData() + offset) << i;
        // The blocks alternate, so a level decoded from its neighbour's block has the wrong
        // colour. The 2 x 2 and 1 x 1 levels each use up a full 8-byte block for 4 pixels and 1
        // pixel.
        EXPECT_EQ(levelBytes(*image, i), repeat(i % 2 == 0 ? kRedPixel : kBluePixel, pixels)) << "level " << i;
        offset += size_t(pixels) * 4;
    }
}

TEST_F(ImageContainer, DdsLevelCountsAndVariants) {
    bool ok = false;
    // A count of 0 gives one level; a count beyond the smallest level stops
    // there.
    ImagePtr image = decode(dds(4, 4, 0, "DXT1", kDxtBlue), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    // 2 x 1 halves to 1 x 1 and ends there, whatever the header's count of 1000 says. Both levels
    // are smaller than a block and still take 8 bytes each.
    image = decode(dds(2, 1, 1000, "DXT1", concat({kDxtRed, kDxtBlue})), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(levelBytes(*image, 0), repeat(kRedPixel, 2));
    EXPECT_EQ(levelBytes(*image, 1), kBluePixel);

    // DXT3 and DXT5 blocks go to their variants.
    const Bytes blocks = noise(2 * 16, 5);
    // The two codes differ in how a block stores its alpha, so the same 32 bytes are decoded once
    // under each and compared with the matching variant.
    for (auto variant : {std::pair<const char*, int>{"DXT3", gx::kBlockVariantExplicitAlpha},
                         std::pair<const char*, int>{"DXT5", gx::kBlockVariantInterpolatedAlpha}}) {
        image = decode(dds(8, 4, 1, variant.first, blocks), &ok);
        ASSERT_TRUE(ok) << variant.first;
        Bytes expected(8 * 4 * 4);
        ASSERT_TRUE(gx::decodeS3tcImage(blocks.data(), blocks.size(), expected.data(), 8, 4, variant.second));
        EXPECT_EQ(levelBytes(*image, 0), expected) << variant.first;
    }
}

TEST_F(ImageContainer, DdsKeepsBlocksForAGpuThatTakesThem) {
    gx::Image::DeviceTextureSupport s = support;
    s.s3tc = true;
    setSupport(s);
    // Level 0 takes 4 blocks and level 1 a single one, so the second level must be found at byte
    // 32 and be 8 bytes long.
    const Bytes payload = concat({repeat(kDxtRed, 4), kDxtBlue});
    bool ok = false;
    ImagePtr image = decode(dds(8, 8, 2, "DXT1", payload), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::S3TC_DXT1);
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(levelBytes(*image, 0), repeat(kDxtRed, 4));
    EXPECT_EQ(levelBytes(*image, 1), kDxtBlue);
}

TEST_F(ImageContainer, DdsTruncatedAndLyingHeadersFail) {
    struct Case {
        const char* what;
        Bytes file;
    };
    Bytes shortHeader = dds(4, 4, 1, "DXT1", kDxtRed);
    // A complete file would be 128 header bytes and one 8-byte block; this cut falls inside the
    // header.
    shortHeader.resize(100);
    // The cases after the header ones fail on the blocks: 8 x 4 needs 16 bytes and gets 15, and
    // the 8 x 8 file has all 32 bytes of its first level but nothing for the second, which must
    // sink the whole file and not yield one level.
    const Case cases[] = {
        {"header shorter than 128 bytes", shortHeader},
        {"unknown four-character code", dds(4, 4, 1, "DXT2", kDxtRed)},
        {"blocks cut short", dds(8, 4, 1, "DXT1", concat({kDxtRed, truncated(kDxtRed, 7)}))},
        {"a later level missing", dds(8, 8, 2, "DXT1", repeat(kDxtRed, 4))},
        {"wider than the limit", dds(uint32_t(gx::kMaxDecodedImageSize) + 4, 4, 1, "DXT1", kDxtRed)},
        {"height 0", dds(4, 0, 1, "DXT1", kDxtRed)},
    };
    for (const Case& c : cases) {
        bool ok = true;
        ImagePtr image = decode(c.file, &ok);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
    }
}

// ---- KTX ---------------------------------------------------------------------------------

TEST_F(ImageContainer, KtxDecodesAtcLevelsPastTheirSizeFields) {
    const Bytes level0 = noise(4 * 8, 11);  // 8 x 8: 2 x 2 blocks
    const Bytes level1 = noise(8, 12);      // 4 x 4
    // The 8 bytes of key/value data and the size field ahead of each level have to be stepped
    // over. The levels are noise from different seeds, so a start that is a few bytes off gives
    // other pixels.
    const Bytes file = ktx(kAtcRgb, 8, 8, 2, filled(8, 0x77), {level0, level1});
    bool ok = false;
    ImagePtr image = decode(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getFileType(), FT::ATITC);
    EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    Bytes expected0(8 * 8 * 4), expected1(4 * 4 * 4);
    ASSERT_TRUE(gx::decodeAtitcImage(level0.data(), level0.size(), expected0.data(), 8, 8, gx::kBlockVariantColour));
    ASSERT_TRUE(gx::decodeAtitcImage(level1.data(), level1.size(), expected1.data(), 4, 4, gx::kBlockVariantColour));
    EXPECT_EQ(levelBytes(*image, 0), expected0);
    EXPECT_EQ(levelBytes(*image, 1), expected1);

    // The same file again on a GPU that takes ATC: both levels must now match their source blocks
    // exactly, without any size field mixed in.
    gx::Image::DeviceTextureSupport s = support;
    s.atitc = true;
    setSupport(s);
    image = decode(file, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::ATC_RGB);
    ASSERT_EQ(image->getNumberOfMipmaps(), 2);
    EXPECT_EQ(levelBytes(*image, 0), level0);
    EXPECT_EQ(levelBytes(*image, 1), level1);
}

TEST_F(ImageContainer, KtxFailuresAndLevelCounts) {
    const Bytes block = noise(16, 3);
    bool ok = false;
    // An ATC block with explicit alpha is 16 bytes, twice the size of the plain colour block used
    // in the other cases.
    ImagePtr image = decode(ktx(kAtcExplicitAlpha, 4, 4, 0, {}, {block}), &ok);
    ASSERT_TRUE(ok) << "count 0 means the full-size level";
    EXPECT_EQ(image->getNumberOfMipmaps(), 1);
    Bytes expected(4 * 4 * 4);
    ASSERT_TRUE(gx::decodeAtitcImage(block.data(), 16, expected.data(), 4, 4, gx::kBlockVariantExplicitAlpha));
    EXPECT_EQ(levelBytes(*image, 0), expected);

    struct Case {
        const char* what;
        Bytes file;
    };
    // The optional last argument of ktx states a key/value length that differs from the real one;
    // the value near 2^32 would wrap in a 32-bit sum. The later cases fall short on data: 12 of 16
    // bytes for 8 x 4, and a full 32-byte first level with no second.
    const Case cases[] = {
        {"not an ATC format", ktx(0x8D64, 4, 4, 1, {}, {filled(8, 0)})},
        {"key/value length beyond the file", ktx(kAtcRgb, 4, 4, 1, {}, {filled(8, 0)}, 1000)},
        {"key/value length 2^32 - 2", ktx(kAtcRgb, 4, 4, 1, {}, {filled(8, 0)}, 0xFFFFFFFEu)},
        {"blocks cut short", ktx(kAtcRgb, 8, 4, 1, {}, {filled(12, 0)})},
        {"a later level missing", ktx(kAtcRgb, 8, 8, 2, {}, {filled(32, 0)})},
        {"wider than the limit", ktx(kAtcRgb, uint32_t(gx::kMaxDecodedImageSize) + 4, 4, 1, {}, {filled(8, 0)})},
        {"header only", ktx(kAtcRgb, 4, 4, 1, {}, {})},
    };
    for (const Case& c : cases) {
        ok = true;
        image = decode(c.file, &ok);
        EXPECT_FALSE(ok) << c.what;
        expectEmpty(*image);
    }
}

// ---- the configuration's answers ------------------------------------------------------

// Without an override the readers ask gx::Configuration, which knows the GPU
// once it has gathered its information.
TEST(ImageDeviceSupport, ReadersFollowTheConfiguration) {
    GX_REQUIRE_GL();
    // This test stands outside the fixture, so it withdraws the override itself; otherwise the
    // answers would not come from the configuration.
    gx::Image::overrideDeviceTextureSupport(nullptr);
    gx::Configuration* configuration = gx::Configuration::getInstance();
    ASSERT_NE(configuration, nullptr);
    // Has to run before the supports... queries and the decodes, which rely on what it collects.
    configuration->gatherGPUInfo();

    const Bytes payload = noise(32, 21);
    bool ok = false;
    ImagePtr image = decode(pvrV2(4, 4, 0x19, payload), &ok);
    ASSERT_TRUE(ok);
    // The outcome depends on the machine's GPU, so both answers are accepted as long as the reader
    // agrees with the configuration. The payload is 32 bytes because even a 4 x 4 image needs 2 x
    // 2 blocks.
    if (configuration->supportsPVRTC()) {
        EXPECT_EQ(image->getRenderFormat(), PF::PVRTC4A);
    } else {
        EXPECT_EQ(image->getRenderFormat(), PF::RGBA8888);
        Bytes expected(4 * 4 * 4);
        ASSERT_GE(gx::decodePvrtcImage(payload.data(), payload.size(), 4, 4, expected.data(), false), 0);
        EXPECT_EQ(levelBytes(*image, 0), expected);
    }

    // NPOT sizes are accepted on this platform.
    ASSERT_TRUE(configuration->supportsNPOT());
    image = decode(pvrV2(6, 4, 0x12, filled(96, 1)), &ok);
    EXPECT_TRUE(ok);

    // ETC1 is always decoded here.
    image = decode(pkm(4, 4, 4, 4, kEtcColumns), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(image->getRenderFormat(), PF::RGB888);
}

}  // namespace image_container_test
