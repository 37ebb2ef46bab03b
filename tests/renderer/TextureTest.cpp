// Textures: the pixel conversions byte by byte, every uploaded format read
// back from the GPU, unpack alignment, mipmaps, filtering, sub-image
// updates, refusals, the alpha companion and the nine-patch record.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TextureFixture.h"
#include "foundation/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"

// Checks gx::Texture2D from both ends. The conversion tests are plain CPU work: bytes go into
// convertPixels and the returned format, buffer and length are compared. The fixture tests upload
// data, draw the texture with its own program through readTexels or drawTexture, and compare the
// fragments, while texParameter and direct GL queries cover state that drawing does not show.
// Several tests change state that outlives a texture, such as the default alpha format, the unpack
// alignment and the Configuration instance, so the order of calls within a test matters. The last
// test uses no GL texture, only the record of cap insets.
extern "C" void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* params);

namespace texture_test {

using gx::Texture2D;
using PF = gx::Texture2D::PixelFormat;
using gxtest::Bytes;
using gxtest::Pixel;
using gxtest::TextureTest;
using gxtest::widen;

// The ES 2.0 header has neither these two names nor the level query declared above, so all three
// are supplied here. The GL library the test links with must export that function.
constexpr GLenum kTextureWidth = 0x1000;   // GL_TEXTURE_WIDTH
constexpr GLenum kTextureHeight = 0x1001;  // GL_TEXTURE_HEIGHT

// Copies the value in the host's own byte order, which is also how GL reads a 16-bit texel. On a
// little-endian machine 0xCB26 becomes the bytes 0x26, 0xCB.
Bytes le16(unsigned v)
{
    const uint16_t value = uint16_t(v);
    Bytes out(2);
    std::memcpy(out.data(), &value, 2);
    return out;
}

// ---- conversions on the CPU ------------------------------------------------------

struct ConversionCase {
    // The format the source bytes are in; it also sets how many of them make one pixel.
    PF from;
    Bytes source;
    PF to;
    // The complete output for one pixel, so its size doubles as the expected output length.
    Bytes expected;
};

// One pixel per source: RGBA (200, 100, 50, 128), RGB (200, 100, 50), I 200,
// IA (200, 128). The luminance of (200, 100, 50) is 124.
const ConversionCase kConversions[] = {
    {PF::RGBA8888, {200, 100, 50, 128}, PF::RGB888, {200, 100, 50}},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::RGB565, le16(0xCB26)},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::A8, {128}},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::I8, {124}},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::AI88, {124, 128}},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::RGBA4444, le16(0xC638)},
    {PF::RGBA8888, {255, 128, 0, 255}, PF::RGBA4444, le16(0xF80F)},
    {PF::RGBA8888, {200, 100, 50, 128}, PF::RGB5A1, le16(0xCB0D)},
    {PF::RGBA8888, {200, 100, 50, 127}, PF::RGB5A1, le16(0xCB0C)},

    {PF::RGB888, {200, 100, 50}, PF::RGBA8888, {200, 100, 50, 255}},
    {PF::RGB888, {200, 100, 50}, PF::RGB565, le16(0xCB26)},
    {PF::RGB888, {200, 100, 50}, PF::A8, {124}},
    {PF::RGB888, {200, 100, 50}, PF::I8, {124}},
    {PF::RGB888, {200, 100, 50}, PF::AI88, {124, 255}},
    {PF::RGB888, {200, 100, 50}, PF::RGBA4444, le16(0xC63F)},
    {PF::RGB888, {200, 100, 50}, PF::RGB5A1, le16(0xCB0D)},

    {PF::I8, {200}, PF::RGBA8888, {200, 200, 200, 255}},
    {PF::I8, {200}, PF::RGB888, {200, 200, 200}},
    {PF::I8, {200}, PF::RGB565, le16(0xCE59)},
    {PF::I8, {200}, PF::AI88, {200, 255}},
    {PF::I8, {200}, PF::RGBA4444, le16(0xCCCF)},
    {PF::I8, {200}, PF::RGB5A1, le16(0xCE73)},

    {PF::AI88, {200, 128}, PF::RGBA8888, {200, 200, 200, 128}},
    {PF::AI88, {200, 128}, PF::RGB888, {200, 200, 200}},
    {PF::AI88, {200, 128}, PF::RGB565, le16(0xCE59)},
    {PF::AI88, {200, 128}, PF::A8, {128}},
    {PF::AI88, {200, 128}, PF::I8, {200}},
    {PF::AI88, {200, 128}, PF::RGBA4444, le16(0xCCC8)},
    {PF::AI88, {200, 100}, PF::RGB5A1, le16(0xCE72)},
};

// Narrow channels keep their top bits and are not rounded. For (200, 100, 50) as RGB565, 200 >> 3
// is 25, 100 >> 2 is 25 and 50 >> 3 is 6, packed as 25 << 11 | 25 << 5 | 6 = 0xCB26. RGB5A1 puts
// alpha in the lowest bit, set from 128 upwards: alpha 128 gives 0xCB0D and 127 gives 0xCB0C. A
// source without alpha counts as opaque.
TEST(TexturePixelConversion, EverySupportedPairConverts)
{
    for (const auto& c : kConversions) {
        unsigned char* out = nullptr;
        int64_t outLen = 0;
        const PF produced = Texture2D::convertPixels(c.source.data(), int64_t(c.source.size()), c.from, c.to, &out,
                                                     &outLen);
        const std::string what = std::to_string(int(c.from)) + " -> " + std::to_string(int(c.to));
        EXPECT_EQ(produced, c.to) << what;
        // Must stop the test on failure: if the source pointer came back, the free below would be
        // given memory that belongs to the vector.
        ASSERT_NE(out, c.source.data()) << what;
        ASSERT_EQ(outLen, int64_t(c.expected.size())) << what;
        EXPECT_EQ(Bytes(out, out + outLen), c.expected) << what;
        std::free(out);  // the caller's, from malloc
    }
}

// With no conversion for a pair, the call reports the source format and hands back the source
// pointer and length. A caller therefore has to compare the pointers before freeing, because only
// a converted buffer is its own.
TEST(TexturePixelConversion, PairsThatDoNotConvertPassTheDataThrough)
{
    // Eight bytes are a whole number of pixels in each uncompressed format listed: two at 32 bits,
    // four at 16 and eight at 8.
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        PF from;
        PF to;
    };
    const Case cases[] = {
        {PF::RGBA8888, PF::RGBA8888}, {PF::RGBA8888, PF::AUTO},  {PF::RGBA8888, PF::NONE},
        {PF::RGBA8888, PF::BGRA8888}, {PF::RGBA8888, PF::PVRTC4}, {PF::I8, PF::A8},
        {PF::BGRA8888, PF::RGBA4444}, {PF::RGB565, PF::RGBA4444}, {PF::RGBA4444, PF::RGBA8888},
        {PF::A8, PF::RGBA8888},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        int64_t outLen = 0;
        const PF produced = Texture2D::convertPixels(data.data(), int64_t(data.size()), c.from, c.to, &out, &outLen);
        EXPECT_EQ(produced, c.from) << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(out, data.data()) << int(c.from) << " -> " << int(c.to);
        EXPECT_EQ(outLen, int64_t(data.size()));
    }
}

// The pixel count is the length divided by the pixel size, rounded down: 13 bytes of RGBA hold 3
// pixels and the final 42 is dropped. The output is thus 3 x 2 = 6 bytes, with the alphas 7, 9 and
// 255 carried over unchanged.
TEST(TexturePixelConversion, EveryWholePixelIsConvertedWithRoundedLuminance)
{
    // Three pixels and a stray byte: (1, 0, 0) has luminance 0.299 -> 0,
    // (2, 0, 0) 0.598 -> 1.
    const Bytes data = {1, 0, 0, 7, 2, 0, 0, 9, 255, 255, 255, 255, 42};
    unsigned char* out = nullptr;
    int64_t outLen = 0;
    ASSERT_EQ(Texture2D::convertPixels(data.data(), int64_t(data.size()), PF::RGBA8888, PF::AI88, &out, &outLen),
              PF::AI88);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{0, 7, 1, 9, 255, 255}));
    std::free(out);
}

TEST(TexturePixelConversion, AConvertedPictureIsTheCallersToFreeWithFree)
{
    // A picture's worth of pixels, as big as the uploads' own conversions
    // (which keep theirs apart from the heap): the buffer handed out is
    // still one that free() takes, and it can grow as any malloc'ed block.
    const int side = 512;
    // 512 x 512 x 4 bytes is 1 MiB. Every byte is the same, so any position in the output can be
    // checked without tracing it back to a pixel.
    const Bytes picture(size_t(side) * side * 4, 0x80);
    for (PF to : {PF::RGBA4444, PF::RGB888, PF::A8}) {
        unsigned char* out = nullptr;
        int64_t outLen = 0;
        ASSERT_EQ(Texture2D::convertPixels(picture.data(), int64_t(picture.size()), PF::RGBA8888, to, &out, &outLen),
                  to);
        ASSERT_NE(out, picture.data());
        // Growing the block requires it to come from malloc and to start at the pointer handed
        // out. After this line only the new pointer may be used or freed.
        auto* grown = static_cast<unsigned char*>(std::realloc(out, size_t(outLen) * 2));
        ASSERT_NE(grown, nullptr);
        // The last byte that was converted, to show that realloc kept the contents. Two 4-bit
        // channels of 0x80 pack into 0x88, while RGB888 and A8 copy 0x80 as it is.
        EXPECT_EQ(grown[outLen - 1], to == PF::RGBA4444 ? 0x88 : 0x80);
        std::free(grown);
    }
}

// ---- uploads read back --------------------------------------------------------------

struct UploadCase {
    // The format asked of initWithImage, which the texture must then report as its own.
    PF target;
    unsigned bpp;
    // The colour as sampled, so it includes what the format lost and what GL fills in: A8 reads as
    // black with alpha, I8 as grey with alpha 255.
    Pixel first;   // from (200, 100, 50, 128)
    Pixel second;  // from (255, 128, 0, 255)
};

// Expected values are the narrowed channels widened again. In RGB565, 200 becomes 25 of 31 and
// widens to 206, and 128 in green becomes 32 of 63 and widens to 130. In RGBA4444, 100 becomes 6
// and reads back as 6 x 17 = 102. The luminance of (255, 128, 0) is 76.2 + 75.1, so 151.
TEST_F(TextureTest, EveryTargetFormatUploadsAndReadsBack)
{
    const UploadCase cases[] = {
        {PF::RGBA8888, 32, {200, 100, 50, 128}, {255, 128, 0, 255}},
        {PF::RGB888, 24, {200, 100, 50, 255}, {255, 128, 0, 255}},
        {PF::RGB565, 16, {uint8_t(widen(25, 5)), uint8_t(widen(25, 6)), uint8_t(widen(6, 5)), 255}, {255, 130, 0, 255}},
        {PF::A8, 8, {0, 0, 0, 128}, {0, 0, 0, 255}},
        {PF::I8, 8, {124, 124, 124, 255}, {151, 151, 151, 255}},
        {PF::AI88, 16, {124, 124, 124, 128}, {151, 151, 151, 255}},
        {PF::RGBA4444, 16, {204, 102, 51, 136}, {255, 136, 0, 255}},
        {PF::RGB5A1, 16, {uint8_t(widen(25, 5)), uint8_t(widen(12, 5)), uint8_t(widen(6, 5)), 255}, {255, 132, 0, 255}},
    };
    // One image serves all the cases, which also requires that an upload leaves the image's own
    // pixels unconverted.
    gx::Image* image = gxtest::rgbaImage(2, 1, {{200, 100, 50, 128}, {255, 128, 0, 255}});
    for (const auto& c : cases) {
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image, c.target)) << int(c.target);
        EXPECT_EQ(texture->getPixelFormat(), c.target);
        EXPECT_EQ(texture->getBitsPerPixel(), c.bpp);
        const std::vector<Pixel> texels = gxtest::readTexels(texture);
        // drawTexture returns an empty vector when the texture has no program, so the size is
        // checked before indexing.
        ASSERT_EQ(texels.size(), 2u);
        // A tolerance of 1 allows for a GPU that rounds differently from widen when it expands a
        // channel to 8 bits.
        EXPECT_TRUE(gxtest::near(texels[0], c.first, 1)) << int(c.target) << ": " << texels[0];
        EXPECT_TRUE(gxtest::near(texels[1], c.second, 1)) << int(c.target) << ": " << texels[1];
        texture->release();
    }
    image->release();
}

// Without a format argument initWithImage falls back on the static default. AUTO keeps the image's
// own format, and any other value converts. The default is read at upload time, so the texture
// made first stays RGBA8888 after the change.
TEST_F(TextureTest, TheDefaultAlphaFormatDecidesTheUploadedFormat)
{
    gx::Image* image = gxtest::rgbaImage(1, 1, {{255, 128, 0, 255}});
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    auto* kept = new Texture2D();
    ASSERT_TRUE(kept->initWithImage(image));
    EXPECT_EQ(kept->getPixelFormat(), PF::RGBA8888);

    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    auto* halved = new Texture2D();
    ASSERT_TRUE(halved->initWithImage(image));
    EXPECT_EQ(halved->getPixelFormat(), PF::RGBA4444);
    // Green 128 keeps only its high nibble, 8, and widens to 8 x 17 = 136; the 255s and the 0
    // survive exactly.
    EXPECT_EQ(gxtest::readTexels(halved)[0], (Pixel{255, 136, 0, 255}));
    kept->release();
    halved->release();
    image->release();
}

// Images decoded from PNG files of each colour type: uploaded in their own
// format, and converted to RGBA8888 as the application asks.
TEST_F(TextureTest, DecodedSourceFormatsUploadAsTheyAreOrConverted)
{
    struct Case {
        const char* name;
        int colorType;
        Bytes pixels;  // 2 x 1
        // The format the decoder gives the image, which an AUTO upload must keep.
        PF own;
        Pixel first;
        Pixel second;
    };
    const Case cases[] = {
        {"grey.png", PNG_COLOR_TYPE_GRAY, {200, 10}, PF::I8, {200, 200, 200, 255}, {10, 10, 10, 255}},
        {"grey-alpha.png", PNG_COLOR_TYPE_GRAY_ALPHA, {200, 255, 10, 255}, PF::AI88, {200, 200, 200, 255},
         {10, 10, 10, 255}},
        {"rgb.png", PNG_COLOR_TYPE_RGB, {200, 100, 50, 1, 2, 3}, PF::RGB888, {200, 100, 50, 255}, {1, 2, 3, 255}},
    };
    for (const auto& c : cases) {
        // The file goes into the fixture's package folder, so the bare name used below is resolved
        // by the file utilities' search and not by the working directory.
        put(c.name, gxtest::encodePng(2, 1, c.colorType, c.pixels));
        auto* image = new gx::Image();
        ASSERT_TRUE(image->initWithImageFile(c.name)) << c.name;
        ASSERT_EQ(image->getRenderFormat(), c.own) << c.name;
        // AUTO leaves the choice to the default alpha format, which SetUp has set to AUTO as well,
        // so the image's own format is used.
        for (PF requested : {PF::AUTO, PF::RGBA8888}) {
            auto* texture = new Texture2D();
            ASSERT_TRUE(texture->initWithImage(image, requested)) << c.name;
            EXPECT_EQ(texture->getPixelFormat(), requested == PF::AUTO ? c.own : PF::RGBA8888) << c.name;
            const std::vector<Pixel> texels = gxtest::readTexels(texture);
            EXPECT_EQ(texels[0], c.first) << c.name << " as " << int(requested);
            EXPECT_EQ(texels[1], c.second) << c.name << " as " << int(requested);
            EXPECT_EQ(texture->getPath(), image->getFilePath());
            texture->release();
        }
        // Intensity asked for as alpha stays intensity.
        if (c.own == PF::I8) {
            // I8 to A8 is one of the pairs convertPixels passes through, so the texture reports
            // what was really uploaded and still draws as opaque grey, not as black with alpha.
            auto* texture = new Texture2D();
            ASSERT_TRUE(texture->initWithImage(image, PF::A8));
            EXPECT_EQ(texture->getPixelFormat(), PF::I8);
            EXPECT_EQ(gxtest::readTexels(texture)[0], c.first);
            texture->release();
        }
        image->release();
    }
}

// The bytes are blue, green, red, alpha. 10, 20, 30, 40 must therefore read back as red 30, green
// 20, blue 10, alpha 40, with no swap on the CPU beforehand.
TEST_F(TextureTest, BgraDataReachesTheGpuInItsOwnOrder)
{
    const Bytes bgra = {10, 20, 30, 40};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(bgra.data(), 4, PF::BGRA8888, 1, 1, gx::Size(1, 1)));
    EXPECT_EQ(gxtest::readTexels(texture)[0], (Pixel{30, 20, 10, 40}));
    texture->release();
}

// The alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row. Three RGB888
// texels take 9 bytes and allow only 1, two AI88 texels take 4 and allow 4, and eight RGB888
// texels take 24 and allow 8.
TEST_F(TextureTest, RowsAreUnpackedWithTheAlignmentTheirSizeAllows)
{
    struct Case {
        PF format;
        int width;
        GLint alignment;
    };
    const Case cases[] = {
        {PF::RGB888, 3, 1},   {PF::RGBA8888, 2, 8}, {PF::RGBA8888, 1, 4},
        {PF::RGB565, 1, 2},   {PF::A8, 3, 1},       {PF::AI88, 2, 4},
        {PF::RGB888, 8, 8},
    };
    for (const auto& c : cases) {
        const int bpp = int(Texture2D::getPixelFormatInfoMap().at(c.format).bpp);
        // Two packed rows. The size is exact because each case has a whole number of bytes per
        // row.
        const Bytes data(size_t(c.width * 2 * bpp / 8), 0x80);
        // Starts from a value that only the RGB565 case expects, so in the other cases a match
        // proves that the upload set the alignment itself.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(data.data(), int64_t(data.size()), c.format, c.width, 2, gx::Size()));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, c.alignment) << int(c.format) << " x " << c.width;
        texture->release();
    }

    // Two RGB rows of 9 bytes, packed: each texel reads back in place.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    auto* texture = new Texture2D();
    // With GL's default alignment of 4 the second row would be fetched from byte 12 instead of 9,
    // shifting its colours and reading past the 18 bytes given.
    ASSERT_TRUE(texture->initWithData(rgb.data(), int64_t(rgb.size()), PF::RGB888, 3, 2, gx::Size()));
    const std::vector<Pixel> texels = gxtest::readTexels(texture);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(texels[i], (Pixel{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255})) << i;
    texture->release();
}

// ---- mipmaps and filtering -------------------------------------------------------------

GLint texParameter(Texture2D* texture, GLenum name)
{
    // glGetTexParameteriv answers for whatever texture is bound, so the bind has to come first.
    // The texture stays bound afterwards.
    gx::GL::bindTexture2D(texture->getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// The viewport picks the level. Four texels over four fragments is a scale of 1 and level 0, over
// two fragments a scale of 2 and level 1, over one a scale of 4 and level 2. Each level has a
// single colour, so the result names the level that was sampled.
TEST_F(TextureTest, MipmapLevelsAreSampledByTheirScale)
{
    // 4 x 4 red, 2 x 2 green, 1 x 1 blue.
    std::vector<Pixel> level0(16, Pixel{255, 0, 0, 255});
    std::vector<Pixel> level1(4, Pixel{0, 255, 0, 255});
    std::vector<Pixel> level2(1, Pixel{0, 0, 255, 255});
    // Each length is width x height x 4 bytes, with the side halved from one level to the next:
    // 64, 16, 4.
    const Texture2D::MipmapInfo levels[] = {
        {reinterpret_cast<const unsigned char*>(level0.data()), 64},
        {reinterpret_cast<const unsigned char*>(level1.data()), 16},
        {reinterpret_cast<const unsigned char*>(level2.data()), 4},
    };
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(texture->hasMipmaps());
    // Linear within a level but nearest between levels. Blending between levels could mix the
    // colours and spoil the exact comparisons below.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(gxtest::drawTexture(texture, 4, 4)[5], (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gxtest::drawTexture(texture, 2, 2)[0], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(gxtest::drawTexture(texture, 1, 1)[0], (Pixel{0, 0, 255, 255}));

    texture->setAliasTexParameters();
    // A texture with mipmaps needs a mipmap variant for its minifying filter, or GL would sample
    // level 0 alone. Magnifying has no such variants, so that filter is plain GL_NEAREST.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    texture->release();
}

TEST_F(TextureTest, OddSizedLevelsHalveRoundingDown)
{
    const Bytes level0(5 * 3 * 4, 0x40);
    // Level 1 of a 5 x 3 texture is 2 x 1, since 5 / 2 and 3 / 2 drop their remainders, which
    // makes 8 bytes.
    const Bytes level1(2 * 1 * 4, 0x80);
    const Texture2D::MipmapInfo levels[] = {{level0.data(), int64_t(level0.size())},
                                            {level1.data(), int64_t(level1.size())}};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithMipmaps(levels, 2, PF::RGBA8888, 5, 3));
    gx::GL::bindTexture2D(texture->getName());
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, kTextureWidth, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, kTextureHeight, &height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // An upload of several levels uses alignment 1, although the 20-byte and 8-byte rows here
    // would allow 4 and 8. One value then fits the rows of every level, whatever their widths.
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(texture->getContentSizeInPixels().width, 5);
    EXPECT_EQ(texture->getContentSizeInPixels().height, 3);
    texture->release();
}

TEST_F(TextureTest, FilteringIsLinearUntilAliased)
{
    const std::vector<Pixel> texels = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    gx::Image* image = gxtest::rgbaImage(2, 1, texels);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_TRUE(texture->isAntialiased());
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Clamping matters to the first value below: with repeat, the fragment at the left edge would
    // take a quarter of the white texel from the other side and read about 64, not 0.
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    // Four fragments over two texels: linear blends between the centres.
    std::vector<Pixel> row = gxtest::drawTexture(texture, 4, 1);
    // The fragment centres fall at 0.25, 0.75, 1.25 and 1.75 texels, and the texel centres at 0.5
    // and 1.5. The outer two clamp to pure black and white; the inner two lie a quarter and three
    // quarters of the way across, giving 64 and 191.
    EXPECT_EQ(row[0].r, 0);
    EXPECT_NEAR(row[1].r, 64, 1);
    EXPECT_NEAR(row[2].r, 191, 1);
    EXPECT_EQ(row[3].r, 255);

    texture->setAliasTexParameters();
    EXPECT_FALSE(texture->isAntialiased());
    row = gxtest::drawTexture(texture, 4, 1);
    // Nearest filtering takes the texel a fragment lies in, so the first two fragments are black
    // and the last two white, with no blend.
    EXPECT_EQ(row[1].r, 0);
    EXPECT_EQ(row[2].r, 255);

    texture->setAntiAliasTexParameters();
    EXPECT_NEAR(gxtest::drawTexture(texture, 4, 1)[1].r, 64, 1);
    texture->release();

    // Without a GL texture only the flag changes; the next upload uses it.
    auto* later = new Texture2D();
    later->setAliasTexParameters();
    // A name of 0 shows that setting the filter did not create a GL texture.
    EXPECT_EQ(later->getName(), 0u);
    ASSERT_TRUE(later->initWithImage(image));
    EXPECT_EQ(texParameter(later, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(later, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    later->release();
    image->release();
}

// ---- updates, re-uploads and refusals ----------------------------------------------------

TEST_F(TextureTest, UpdateWithDataReplacesABlockWhateverAlignmentWasLeft)
{
    const Bytes rgb(3 * 2 * 3, 0);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(rgb.data(), int64_t(rgb.size()), PF::RGB888, 3, 2, gx::Size()));
    // Another upload leaves an alignment of 8 behind.
    const Bytes rgba(2 * 1 * 4, 0);
    auto* other = new Texture2D();
    // Its row is 8 bytes, hence the alignment of 8.
    ASSERT_TRUE(other->initWithData(rgba.data(), 8, PF::RGBA8888, 2, 1, gx::Size()));

    // Two rows of three RGB texels, 9 bytes each, packed.
    const Bytes block = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The update has to set the alignment again for its own 9-byte rows. At 8, GL would look for
    // the second row at byte 16 and not at byte 9.
    EXPECT_TRUE(texture->updateWithData(block.data(), 0, 0, 3, 2));
    const std::vector<Pixel> texels = gxtest::readTexels(texture);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(texels[i], (Pixel{block[i * 3], block[i * 3 + 1], block[i * 3 + 2], 255})) << i;

    auto* empty = new Texture2D();
    // There is no GL texture to update yet, so the call reports failure.
    EXPECT_FALSE(empty->updateWithData(block.data(), 0, 0, 1, 1));
    empty->release();
    other->release();
    texture->release();
}

TEST_F(TextureTest, AnotherInitReplacesTheGLTexture)
{
    const Bytes red = {255, 0, 0, 255};
    // The second upload differs from the first in both size and colour, so leftovers of either
    // kind would show.
    const Bytes green = {0, 255, 0, 255, 0, 255, 0, 255};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(red.data(), 4, PF::RGBA8888, 1, 1, gx::Size()));
    const GLuint first = texture->getName();
    ASSERT_TRUE(texture->initWithData(green.data(), 8, PF::RGBA8888, 2, 1, gx::Size(7, 7)));
    EXPECT_NE(texture->getName(), 0u);
    // GL may hand a deleted name out again, so the old name may be alive only if it is now the new
    // texture's name.
    EXPECT_FALSE(glIsTexture(first) && first != texture->getName());
    EXPECT_EQ(texture->getPixelsWide(), 2);
    // The content size follows the pixels, whatever was passed.
    EXPECT_EQ(texture->getContentSizeInPixels().width, 2);
    EXPECT_EQ(texture->getContentSize().width, 2);
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    // An upload gives the texture the shared position-texture program from the cache. drawTexture
    // depends on such a program being set.
    EXPECT_EQ(texture->getGLProgram(),
              gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE));
    EXPECT_EQ(gxtest::readTexels(texture)[1], (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(texture->getDescription(),
              "<Texture2D | Name = " + std::to_string(texture->getName()) +
                  " | Dimensions = 2 x 1 | Coordinates = (1.00, 1.00)>");
    const GLuint name = texture->getName();
    texture->release();
    // The test held the last reference, so the release destroys the texture, which must delete its
    // GL name too.
    EXPECT_FALSE(glIsTexture(name));
}

// A refused upload must leave the texture as newly made: no GL name, format AUTO and 0 bits per
// pixel. Each case uses its own texture and log capture, so nothing carries over from one to the
// next.
TEST_F(TextureTest, UploadsThatCannotBeMadeAreRefused)
{
    // 64 bytes is exactly one 4 x 4 RGBA8888 level, so the 63-byte case falls short by a single
    // byte.
    const Bytes data(64, 0x7F);
    struct Case {
        const char* what;
        PF format;
        int64_t length;
        int levels;
    };
    const Case cases[] = {
        {"no levels", PF::RGBA8888, 64, 0},
        {"AUTO", PF::AUTO, 64, 1},
        {"NONE", PF::NONE, 64, 1},
        {"ETC without a row", PF::ETC, 64, 1},
        {"ATC without a row", PF::ATC_RGB, 64, 1},
        {"PVRTC without GPU support", PF::PVRTC4, 64, 1},
        {"a level shorter than its size", PF::RGBA8888, 63, 1},
    };
    for (const auto& c : cases) {
        gxtest::LogCapture log;
        auto* texture = new Texture2D();
        // With 0 levels the pointer is still valid; the count alone has to cause the refusal.
        const Texture2D::MipmapInfo level{data.data(), c.length};
        EXPECT_FALSE(texture->initWithMipmaps(&level, c.levels, c.format, 4, 4)) << c.what;
        EXPECT_EQ(texture->getName(), 0u) << c.what;
        EXPECT_EQ(texture->getPixelFormat(), PF::AUTO) << c.what;
        EXPECT_EQ(texture->getBitsPerPixel(), 0u) << c.what;
        // Only the short-level case has a length under 64. Its log message must give both the
        // bytes passed and the bytes needed.
        if (c.length < 64) {
            EXPECT_TRUE(log.contains("63 bytes, 64 needed")) << c.what;
        }
        texture->release();
    }
}

TEST_F(TextureTest, ImagesAboveTheMaximumTextureSizeAreRefused)
{
    gx::Image* image = gxtest::rgbaImage(1, 1, {{1, 2, 3, 4}});
    // A fresh configuration knows no GPU yet: its maximum size is 0.
    gx::Configuration::destroyInstance();
    // With a maximum of 0 even a 1 x 1 image is too large, so the refusal can be tested without
    // allocating a huge one.
    ASSERT_EQ(gx::Configuration::getInstance()->getMaxTextureSize(), 0);
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->initWithImage(image));
    EXPECT_EQ(texture->getName(), 0u);
    // Fills in the real limit again. The same texture object then accepts the same image, so a
    // refusal does not leave it unusable.
    gx::Configuration::getInstance()->gatherGPUInfo();
    EXPECT_TRUE(texture->initWithImage(image));
    texture->release();
    auto* none = new Texture2D();
    EXPECT_FALSE(none->initWithImage(nullptr));
    none->release();
    image->release();
}

TEST_F(TextureTest, PremultipliedAlphaComesFromTheImage)
{
    for (bool premultiplied : {false, true}) {
        // No colour channel exceeds the alpha of 20, so the texel is a valid colour under either
        // reading and only the flag differs.
        gx::Image* image = gxtest::rgbaImage(1, 1, {{10, 10, 10, 20}}, premultiplied);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
        texture->release();
        image->release();
    }
}

TEST_F(TextureTest, AnAlphaCompanionIsRetainedAndMarksThePremultipliedColours)
{
    const Bytes pixel = {1, 2, 3, 255};
    auto* texture = new Texture2D();
    auto* alpha = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixel.data(), 4, PF::RGBA8888, 1, 1, gx::Size()));
    ASSERT_TRUE(alpha->initWithData(pixel.data(), 4, PF::RGBA8888, 1, 1, gx::Size()));
    // Attaching null is allowed: there is no companion name and the premultiplied flag stays off.
    texture->attachAlphaTexture(nullptr);
    EXPECT_EQ(texture->getAlphaName(), 0u);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    texture->attachAlphaTexture(alpha);
    EXPECT_EQ(texture->getAlphaName(), alpha->getName());
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // One reference belongs to the test and one to the texture. Releasing the texture drops its
    // own, so the test must still release the companion itself.
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    texture->release();
    EXPECT_EQ(alpha->getReferenceCount(), 1u);
    alpha->release();
}

// ---- system-font text -----------------------------------------------------------------------

// The box of texels with ink, in bitmap rows (row 0 at the top of the text).
struct InkBox {
    // Starts inverted, so the first texel with ink sets all four sides. A maxX still at -1 means
    // there was no ink.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

// Ink is judged by alpha alone, so this works for RGBA8888 and for A8 text. readTexels returns the
// first row of data first, which makes row 0 the top of the text with no flip.
InkBox inkOf(Texture2D* texture)
{
    const std::vector<Pixel> texels = gxtest::readTexels(texture);
    InkBox box;
    const int width = texture->getPixelsWide();
    for (size_t i = 0; i < texels.size(); ++i) {
        if (texels[i].a == 0)
            continue;
        // Turns the running index into a column and a row: at width 96, index 100 is column 4 of
        // row 1.
        const int x = int(i) % width;
        const int y = int(i) / width;
        box.minX = std::min(box.minX, x);
        box.maxX = std::max(box.maxX, x);
        box.minY = std::min(box.minY, y);
        box.maxY = std::max(box.maxY, y);
    }
    return box;
}

TEST_F(TextureTest, TextIsDrawnWhereItsAlignmentPutsIt)
{
    struct Case {
        const char* what;
        gx::TextHAlignment horizontal;
        gx::TextVAlignment vertical;
    };
    const Case cases[] = {
        {"top left", gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP},
        {"bottom right", gx::TextHAlignment::RIGHT, gx::TextVAlignment::BOTTOM},
        {"centre", gx::TextHAlignment::CENTER, gx::TextVAlignment::CENTER},
        {"top right", gx::TextHAlignment::RIGHT, gx::TextVAlignment::TOP},
        {"bottom centre", gx::TextHAlignment::CENTER, gx::TextVAlignment::BOTTOM},
    };
    for (const auto& c : cases) {
        gx::FontDefinition definition;
        definition.fontSize = 16;
        // Much larger than two letters at size 16, so each alignment puts the ink in a clearly
        // different part of the box.
        definition.dimensions = gx::Size(96, 64);
        definition.alignment = c.horizontal;
        definition.vertAlignment = c.vertical;
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithString("Hi", definition)) << c.what;
        EXPECT_EQ(texture->getPixelsWide(), 96);
        EXPECT_EQ(texture->getPixelsHigh(), 64);
        EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
        EXPECT_TRUE(texture->hasPremultipliedAlpha());
        const InkBox ink = inkOf(texture);
        // Without ink the minimums are still 1 << 30 and the middles computed below would mean
        // nothing.
        ASSERT_GE(ink.maxX, 0) << c.what << ": no ink";
        const int midX = (ink.minX + ink.maxX) / 2;
        const int midY = (ink.minY + ink.maxY) / 2;
        switch (c.horizontal) {
        case gx::TextHAlignment::LEFT:
            EXPECT_LT(ink.minX, 8) << c.what;
            break;
        case gx::TextHAlignment::RIGHT:
            EXPECT_GT(ink.maxX, 96 - 8) << c.what;
            break;
        default:
            EXPECT_NEAR(midX, 48, 6) << c.what;
        }
        switch (c.vertical) {
        case gx::TextVAlignment::TOP:
            // The vertical margin is 12 texels against 8 at the sides, which leaves room for the
            // space a font keeps above and below its letters.
            EXPECT_LT(ink.minY, 12) << c.what;
            break;
        case gx::TextVAlignment::BOTTOM:
            EXPECT_GT(ink.maxY, 64 - 12) << c.what;
            break;
        default:
            EXPECT_NEAR(midY, 32, 6) << c.what;
        }
        texture->release();
    }
}

TEST_F(TextureTest, TextFollowsTheDefaultAlphaFormatAndRefusesWhatItCannotDraw)
{
    gx::FontDefinition definition;
    definition.fontSize = 20;
    Texture2D::setDefaultAlphaPixelFormat(PF::A8);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithString("W", definition));
    // Text is not fixed to RGBA8888: the default alpha format set above decides, as it does for
    // images.
    EXPECT_EQ(texture->getPixelFormat(), PF::A8);
    EXPECT_GE(inkOf(texture).maxX, 0);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());

    // These refusals are made on a texture that already holds text, so they cover a failing second
    // init as well as the arguments themselves.
    EXPECT_FALSE(texture->initWithString("", definition));
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    // A cast value outside the alignments used above; it must be refused and not drawn at some
    // default position.
    definition.vertAlignment = static_cast<gx::TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("W", definition));
    texture->release();
}

// ---- nine-patch record ---------------------------------------------------------------------

TEST(TextureNinePatch, FramesFallBackToTheTexturesOwnInsets)
{
    auto* texture = new Texture2D();
    // Made-up addresses that serve only as keys. They work as long as the texture compares frame
    // pointers and does not follow them.
    auto* frameA = reinterpret_cast<gx::SpriteFrame*>(0x1000);
    auto* frameB = reinterpret_cast<gx::SpriteFrame*>(0x2000);
    EXPECT_FALSE(texture->hasNinePatchInfo());
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(gx::Rect::ZERO));
    // Removing a frame before any record exists must do nothing.
    texture->removeSpriteFrameCapInset(frameA);

    texture->addSpriteFrameCapInset(frameA, gx::Rect(1, 2, 3, 4));
    EXPECT_TRUE(texture->hasNinePatchInfo());
    // Null stands for the texture's own insets. Adding a frame creates the record, but those
    // insets stay zero until they are set on the next line.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(gx::Rect::ZERO));
    texture->addSpriteFrameCapInset(nullptr, gx::Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(gx::Rect(1, 2, 3, 4)));
    // frameB was never added, so the lookup falls back to the texture's own insets.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameB).equals(gx::Rect(5, 6, 7, 8)));
    EXPECT_TRUE(texture->getSpriteFrameCapInset(nullptr).equals(gx::Rect(5, 6, 7, 8)));

    // A new frame at the address of a removed one gets the texture's own.
    texture->removeSpriteFrameCapInset(frameA);
    EXPECT_TRUE(texture->getSpriteFrameCapInset(frameA).equals(gx::Rect(5, 6, 7, 8)));
    texture->release();
}

}  // namespace texture_test
