/*
 * Checks text drawn into RGBA pixels, the screen density, the accelerometer and the game
 * controller callbacks. The text tests build a font definition, draw it through one helper and
 * judge the pixels against sizes the host measures, against the bounds of the ink or, byte for
 * byte, against another drawing. The tests that depend on the screen swap the program's device
 * profile and put the old one back. Accelerometer samples pass through the shared dispatcher and
 * the director's event dispatcher to a listener that records them.
 */
#include "platform/Device.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerAcceleration.h"
#include "foundation/ReleasePool.h"
#include "host/DeviceProfile.h"
#include "host/TextRenderer.h"
#include "FileUtilsFixture.h"
#include "support/GLTestContext.h"
#include "support/Ink.h"

namespace device_test {

using gx::Device;
using Align = gx::Device::AlignCode;

using gxtest::Ink;

// One result of getTextureDataForText with its out-parameters.
struct Rendered {
    gx::Data data;
    // No drawing has a negative size, so -7 still standing after a call proves that the call left
    // its outputs alone.
    int width = -7;
    int height = -7;
    bool premultiplied = false;

    // Rows follow each other without padding, four bytes to a pixel: in an image 10 wide, (3, 2)
    // starts at byte (2 * 10 + 3) * 4 = 92. There is no range check, so the position must lie
    // inside the image.
    const unsigned char* at(int x, int y) const { return data.getBytes() + (static_cast<size_t>(y) * width + x) * 4; }
    Ink ink(int threshold = 64) const { return gxtest::inkOf(data.getBytes(), width, height, threshold); }
    std::vector<unsigned char> bytes() const
    {
        // A copy of the pixels, so that two drawings are compared by content with ==.
        return std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize());
    }
};

// Opaque white text in a box of 0 x 0, which means unbounded. Stroke, overflow and wrapping stay
// at the defaults of the definition; a test that is about one of them sets it itself.
gx::FontDefinition definition(const char* font = "Arial", int size = 30, gx::Size box = gx::Size())
{
    gx::FontDefinition d;
    d.fontName = font;
    d.fontSize = size;
    d.dimensions = box;
    d.fontFillColor = gx::Color3B::WHITE;
    d.fontAlpha = 255;
    return d;
}

// Passes the result's own fields as the out-parameters, so after a failure they still show their
// starting values.
Rendered render(const char* text, const gx::FontDefinition& d, Align align = Align::TOP_LEFT)
{
    Rendered r;
    r.data = Device::getTextureDataForText(text, d, align, r.width, r.height, r.premultiplied);
    return r;
}

// The text's size as the host measures it, rounded up.
std::pair<int, int> measuredSize(const char* text, const char* family, double size, double wrapWidth = 10000)
{
    host::Font font;
    // A failed lookup is reported but does not stop the function: the fatal ASSERT macros cannot
    // be used in a function that returns a value.
    EXPECT_TRUE(host::findFont(family, size, &font));
    host::TextLayout layout(text, font, host::TextAlignment::LEFT);
    const host::TextExtent extent = layout.measure(wrapWidth);
    // The extent is narrowed to float before rounding up. A width of 57.0000001 becomes 57 that
    // way, while rounding the double up would give 58 and miss the drawn size by a pixel.
    return {static_cast<int>(std::ceil(static_cast<float>(extent.width))),
            static_cast<int>(std::ceil(static_cast<float>(extent.height)))};
}

TEST(DeviceTextTest, AnUnboundedBoxIsTheTextsSizeRoundedUp)
{
    const Rendered r = render("Hello", definition("Arial", 30));
    ASSERT_FALSE(r.data.isNull());
    // The text is drawn as "Arial" but measured in Liberation Sans, the family that name is
    // expected to resolve to; with another font installed for it, the sizes would differ.
    const auto expected = measuredSize("Hello", "Liberation Sans", 30);
    EXPECT_EQ(r.width, expected.first);
    EXPECT_EQ(r.height, expected.second);
    EXPECT_EQ(r.data.getSize(), static_cast<int64_t>(r.width) * r.height * 4);
    EXPECT_TRUE(r.premultiplied);
    // The text starts at the top-left corner.
    const Ink ink = r.ink();
    // A few pixels of slack, since a glyph seldom starts or ends exactly at the edge of its
    // advance. Both sides are checked, so the text has to fill the width as well as start at the
    // left.
    EXPECT_LE(ink.left, 4);
    EXPECT_GE(ink.right, r.width - 5);
    EXPECT_LE(ink.top, r.height / 3);
}

TEST(DeviceTextTest, TheAlignmentCodePlacesTheTextInTheBox)
{
    const gx::FontDefinition unboxed = definition("Arial", 24);
    // The unboxed drawing shows where the ink lies inside the text block. In the box the same ink
    // has to appear moved by the block's offset, so the test needs no knowledge of the glyphs.
    const Rendered reference = render("Hello", unboxed);
    ASSERT_FALSE(reference.data.isNull());
    const Ink refInk = reference.ink();
    const float tw = static_cast<float>(reference.width);
    const float th = static_cast<float>(reference.height);
    const float W = 200, H = 100;

    struct Case {
        Align align;
        float x, y;  // where the text block starts
    };
    // The offsets follow from the room left over: a block 60 wide in the box of 200 starts at 0 on
    // the left, at 140 on the right and at (200 - 60) / 2 = 70 in the centre.
    const Case cases[] = {
        {Align::TOP_LEFT, 0, 0},
        {Align::TOP_RIGHT, W - tw, 0},
        {Align::TOP, (W - tw) / 2, 0},
        {Align::BOTTOM_LEFT, 0, H - th},
        {Align::BOTTOM_RIGHT, W - tw, H - th},
        {Align::BOTTOM, (W - tw) / 2, H - th},
        {Align::LEFT, 0, (H - th) / 2},
        {Align::RIGHT, W - tw, (H - th) / 2},
        {Align::CENTER, (W - tw) / 2, (H - th) / 2},
        // Nibbles outside 1 to 3 count as top and left.
        {static_cast<Align>(0x00), 0, 0},
        {static_cast<Align>(0x4F), 0, 0},
    };
    for (const Case& c : cases) {
        const Rendered r = render("Hello", definition("Arial", 24, gx::Size(W, H)), c.align);
        ASSERT_FALSE(r.data.isNull());
        EXPECT_EQ(r.width, 200);
        EXPECT_EQ(r.height, 100);
        const Ink ink = r.ink();
        const int code = static_cast<int>(c.align);
        // A tolerance of one pixel, because centring can end on a half: a block 61 wide starts at
        // 69.5. The code is printed in hexadecimal, where each nibble is one digit.
        EXPECT_NEAR(ink.left, refInk.left + c.x, 1.0) << std::hex << code;
        EXPECT_NEAR(ink.right, refInk.right + c.x, 1.0) << std::hex << code;
        EXPECT_NEAR(ink.top, refInk.top + c.y, 1.0) << std::hex << code;
        EXPECT_NEAR(ink.bottom, refInk.bottom + c.y, 1.0) << std::hex << code;
    }
}

TEST(DeviceTextTest, LinesWrapAtTheBoxWidthAndAlignWithinTheText)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const auto oneLine = measuredSize(text, "Liberation Sans", 20);
    gx::FontDefinition d = definition("Arial", 20, gx::Size(150, 0));
    const Rendered wrapped = render(text, d);
    ASSERT_FALSE(wrapped.data.isNull());
    EXPECT_EQ(wrapped.width, 150);
    // At least three lines, with a pixel allowed for rounding: if a line is 22.4 high it counts as
    // 23, and three make 67.2, rounded up to 68, one less than 3 * 23.
    EXPECT_GE(wrapped.height, 3 * oneLine.second - 1);

    // Overflow mode 1 measures unbounded: without wrapping the text stays on
    // one line (cut at the box), with wrapping it still wraps.
    d.overflow = 1;
    d.enableWrap = false;
    const Rendered oneLineCut = render(text, d);
    EXPECT_EQ(oneLineCut.width, 150);
    // Exactly one line's height shows that nothing wrapped, while the width above stays the box's
    // although the text is longer.
    EXPECT_EQ(oneLineCut.height, oneLine.second);
    d.enableWrap = true;
    EXPECT_EQ(render(text, d).height, wrapped.height);

    // Centred lines of different lengths share a centre.
    const Rendered centred = render("WWWWWWWW\nI", definition("Arial", 20), Align::TOP);
    // The image holds two lines of the same font, so the middle row parts them and each half can
    // be measured by itself.
    const int half = centred.height / 2;
    Ink first, second;
    for (int y = 0; y < centred.height; ++y)
        for (int x = 0; x < centred.width; ++x)
            if (centred.at(x, y)[3] > 64) {
                Ink& line = y < half ? first : second;
                // Widens the bounds of the pixel's own line; the centre of each line is then the
                // mean of its outermost columns.
                line.left = std::min(line.left, x);
                line.right = std::max(line.right, x);
                ++line.count;
            }
    // An empty second line would have no meaningful bounds to take a centre from.
    ASSERT_FALSE(second.empty());
    EXPECT_NEAR((first.left + first.right) / 2.0, (second.left + second.right) / 2.0, 2.0);
}

TEST(DeviceTextTest, CJKAndArabicTextsAreDrawn)
{
    const char* texts[] = {
        "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c",                                  // 你好世界
        // مرحبا بالعالم
        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85",
        "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf Hello",               // こんにちは Hello
    };
    for (const char* text : texts) {
        // This name ends up at the same font as "Arial", which has no Chinese or Japanese glyphs,
        // so those have to come from other fonts on the system.
        const Rendered r = render(text, definition("fonts/arial.ttf", 30));
        ASSERT_FALSE(r.data.isNull()) << text;
        EXPECT_GT(r.width, 60) << text;
        const Ink ink = r.ink();
        EXPECT_GT(ink.count, 200) << text;
        EXPECT_LE(ink.left, 6) << text;
        // Ink near both ends of the image shows that the text was drawn through to its end; a
        // count of pixels alone would accept a text that is half missing.
        EXPECT_GE(ink.right, r.width - 7) << text;
    }
}

TEST(DeviceTextTest, FontNamesResolveByStemOrFallBackToTheSystemFont)
{
    const Rendered byName = render("Hello", definition("Arial", 30));
    // The package has no font file of that name: the stem "arial" is asked.
    const Rendered byPath = render("Hello", definition("fonts/arial.ttf", 30));
    const Rendered byStem = render("Hello", definition("arial", 30));
    ASSERT_FALSE(byName.data.isNull());
    // Equal bytes mean the same font at the same size, which equal widths alone would not prove.
    EXPECT_EQ(byPath.bytes(), byName.bytes());
    EXPECT_EQ(byStem.bytes(), byName.bytes());

    // An unknown name takes the system font at the same size.
    host::Font system;
    ASSERT_TRUE(host::systemFont(30, &system));
    const Rendered unknown = render("Hello", definition("fonts/NoSuchFont.ttf", 30));
    ASSERT_FALSE(unknown.data.isNull());
    host::TextLayout layout("Hello", system, host::TextAlignment::LEFT);
    const host::TextExtent extent = layout.measure(0);
    // The expected size comes from the system font itself, not from a family by name, so the test
    // holds whichever font the system has chosen.
    EXPECT_EQ(unknown.width, static_cast<int>(std::ceil(static_cast<float>(extent.width))));
    EXPECT_EQ(unknown.height, static_cast<int>(std::ceil(static_cast<float>(extent.height))));
    // An unknown name without a folder or an extension takes the same way to the system font as
    // one written like a file.
    EXPECT_EQ(render("Hello", definition("NoSuchFont", 30)).bytes(), unknown.bytes());
}

class DevicePackageFontTest : public gxtest::FileUtilsFixture {};

TEST_F(DevicePackageFontTest, AFontFileOfThePackageIsUsed)
{
    const char* amiri = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
    struct stat info;
    if (::stat(amiri, &info) != 0) GTEST_SKIP() << "Amiri is not installed at " << amiri;
    ::mkdir((package + "fonts").c_str(), 0755);
    // The copy gets a name that is no installed family, so looking the name up among the system's
    // fonts cannot find it: a drawing that equals Amiri's has to come from this file.
    std::filesystem::copy_file(amiri, package + "fonts/lessonfont.ttf");

    const char* text = "Hello";
    const Rendered fromPackage = render(text, definition("fonts/lessonfont.ttf", 30));
    const Rendered byFamily = render(text, definition("Amiri", 30));
    const Rendered system = render(text, definition("NoSuchFont", 30));
    ASSERT_FALSE(fromPackage.data.isNull());
    EXPECT_EQ(fromPackage.bytes(), byFamily.bytes());
    // Without this check the test would also pass if both names had fallen back to the system
    // font.
    EXPECT_NE(fromPackage.bytes(), system.bytes());
}

TEST(DeviceTextTest, ColoursArePremultipliedRGBA)
{
    gx::FontDefinition d = definition("Arial", 30);
    d.fontFillColor = gx::Color3B(255, 128, 0);
    d.fontAlpha = 128;
    const Rendered r = render("Hello", d);
    ASSERT_FALSE(r.data.isNull());
    // Starts with the corner pixel and moves to whichever has the highest alpha, so that the
    // colour is read inside a glyph and not on its smoothed edge.
    const unsigned char* most = r.at(0, 0);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const unsigned char* p = r.at(x, y);
            // In premultiplied pixels no channel exceeds alpha. Red is full in the fill colour and
            // so close to alpha, green is half of it and stays below red, and blue stays 0 at any
            // coverage.
            EXPECT_LE(p[0], p[3]);
            EXPECT_LE(p[1], p[0]);
            EXPECT_EQ(p[2], 0);
            if (p[3] > most[3]) most = p;
        }
    // The most covered pixel: 255, 128, 0 at alpha 128.
    const int maxAlpha = most[3];
    // Each channel is scaled by alpha: 255 * 128 / 255 = 128 for red and 128 * 128 / 255 = 64.25,
    // so about 64, for green. One step of rounding is allowed.
    EXPECT_NEAR(most[0], 128, 1);
    EXPECT_NEAR(most[1], 64, 1);
    EXPECT_NEAR(maxAlpha, 128, 1);
}

TEST(DeviceTextTest, ShrinkToFitTakesTheLargestSizeThatFits)
{
    const char* text = "Hello world";
    const float boxW = 100, boxH = 30;
    // The size the text should get: the largest whole one that fits.
    int fitting = 40;
    // A plain search downwards from the asked size, with the host's own measuring: the first size
    // that fits is the largest, and the drawing has to agree with it.
    for (; fitting > 0; --fitting) {
        const auto size = measuredSize(text, "Liberation Sans", fitting);
        if (size.first <= boxW && size.second <= boxH) break;
    }
    ASSERT_GT(fitting, 5);
    // The size found has to be below 40, or the text would fit as it is and nothing would shrink.
    ASSERT_LT(fitting, 40);

    gx::FontDefinition shrinking = definition("Arial", 40, gx::Size(boxW, boxH));
    shrinking.overflow = 2;
    shrinking.enableWrap = false;
    // The reference is drawn at the size found, in the same box and without shrinking, so equal
    // bytes confirm the size and the placement together.
    gx::FontDefinition atFittingSize = definition("Arial", fitting, gx::Size(boxW, boxH));
    const Rendered shrunk = render(text, shrinking, Align::CENTER);
    const Rendered expected = render(text, atFittingSize, Align::CENTER);
    ASSERT_FALSE(shrunk.data.isNull());
    EXPECT_EQ(shrunk.width, 100);
    EXPECT_EQ(shrunk.height, 30);
    EXPECT_EQ(shrunk.bytes(), expected.bytes());

    // With a stroke, its width is the stroke size at the size used too.
    shrinking.stroke.strokeEnabled = atFittingSize.stroke.strokeEnabled = true;
    shrinking.stroke.strokeSize = atFittingSize.stroke.strokeSize = 2;
    shrinking.stroke.strokeColor = atFittingSize.stroke.strokeColor = gx::Color3B::RED;
    EXPECT_EQ(render(text, shrinking, Align::CENTER).bytes(), render(text, atFittingSize, Align::CENTER).bytes());

    // A text that fits at its own size keeps it; an unbounded box takes the
    // measured size.
    gx::FontDefinition fits = definition("Arial", 20, gx::Size(300, 100));
    fits.overflow = 2;
    gx::FontDefinition plain = definition("Arial", 20, gx::Size(300, 100));
    EXPECT_EQ(render(text, fits, Align::CENTER).bytes(), render(text, plain, Align::CENTER).bytes());
    fits.dimensions = gx::Size();
    EXPECT_EQ(render(text, fits).bytes(), render(text, definition("Arial", 20)).bytes());

    // With wrapping the text breaks into lines before it shrinks.
    gx::FontDefinition wrapping = definition("Arial", 40, gx::Size(boxW, 80));
    wrapping.overflow = 2;
    wrapping.enableWrap = true;
    const Rendered wrapped = render(text, wrapping);
    ASSERT_FALSE(wrapped.data.isNull());
    const Ink ink = wrapped.ink();
    EXPECT_GT(ink.bottom - ink.top, 40);  // two lines
    // The box is 100 wide, so its last column is 99.
    EXPECT_LE(ink.right, 99);

    // Nothing fits a box of 1 x 1.
    gx::FontDefinition tiny = definition("Arial", 12, gx::Size(1, 1));
    tiny.overflow = 2;
    Rendered none = render(text, tiny);
    EXPECT_TRUE(none.data.isNull());
    // Failing to fit is a failure like any other: no data, and the width still at its starting
    // value.
    EXPECT_EQ(none.width, -7);
}

TEST(DeviceTextTest, ShrinkToFitBisectsTheSize)
{
    // Sizes fitting up to `limit`: the answer, in few questions.
    struct Case {
        long long largest;
        long long limit;
        long long expected;
    };
    // The third number is the smaller of the first two, and 0 when not even size 1 fits or when
    // the largest size is itself 0 or negative.
    const Case cases[] = {
        {16384, 7, 7},  {16384, 16384, 16384}, {16384, 16383, 16383}, {16384, 0, 0},
        {16384, 1, 1},  {40, 23, 23},          {1, 1, 1},             {1, 0, 0},
        {0, 5, 0},      {-3, 5, 0},            {2, 1, 1},
    };
    for (const Case& c : cases) {
        int asked = 0;
        // Bisection relies on the answers being ordered: once a size is too large, every larger
        // one is too. The function given here keeps to that by comparing with the limit.
        const long long found = gx::device_detail::largestFittingSize(c.largest, [&](long long size) {
            ++asked;
            // No size outside 1 to `largest` may be asked, so the caller's function never has to
            // measure text at size 0.
            EXPECT_GE(size, 1);
            EXPECT_LE(size, c.largest);
            return size <= c.limit;
        });
        EXPECT_EQ(found, c.expected) << c.largest << " " << c.limit;
        // 16384 is 2 to the power of 14, so halving gets there in about 14 questions and 16 leaves
        // a little room. Trying one size after another would take thousands for a limit of 7.
        EXPECT_LE(asked, 16) << c.largest << " " << c.limit;
    }

    // A huge size in a small box takes the size a linear search would give.
    const char* text = "Shrink me";
    int fitting = 60;
    for (; fitting > 0; --fitting) {
        const auto size = measuredSize(text, "Liberation Sans", fitting);
        if (size.first <= 120 && size.second <= 40) break;
    }
    ASSERT_GT(fitting, 5);
    gx::FontDefinition huge = definition("Arial", 16000, gx::Size(120, 40));
    huge.overflow = 2;
    huge.enableWrap = false;
    // Starting from 16000 gives the same bytes as drawing at the size the linear search found, so
    // skipping most sizes does not change the result.
    EXPECT_EQ(render(text, huge).bytes(), render(text, definition("Arial", fitting, gx::Size(120, 40))).bytes());
}

TEST(DeviceTextTest, TheStrokeIsDrawnUnderTheFillAndWidensTheInk)
{
    gx::FontDefinition plain = definition("Arial", 40, gx::Size(120, 70));
    plain.fontFillColor = gx::Color3B(255, 0, 0);
    gx::FontDefinition stroked = plain;
    stroked.stroke.strokeEnabled = true;
    stroked.stroke.strokeColor = gx::Color3B(0, 0, 255);
    stroked.stroke.strokeAlpha = 255;
    stroked.stroke.strokeSize = 4;
    const Rendered a = render("Hi", plain, Align::CENTER);
    const Rendered b = render("Hi", stroked, Align::CENTER);
    ASSERT_FALSE(b.data.isNull());
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    const Ink inkA = a.ink(128);
    const Ink inkB = b.ink(128);
    // The stroke is centred on the outline: of its 4 pixels 2 fall outside the glyph, so the ink
    // grows by 2 on each side while the image keeps its size.
    EXPECT_NEAR(inkB.left, inkA.left - 2, 1);
    EXPECT_NEAR(inkB.right, inkA.right + 2, 1);
    EXPECT_NEAR(inkB.top, inkA.top - 2, 1);
    EXPECT_NEAR(inkB.bottom, inkA.bottom + 2, 1);
    // Blue rim, red inside.
    const unsigned char* rim = b.at(inkB.left, (inkA.top + inkA.bottom) / 2);
    EXPECT_GT(rim[2], 128);
    EXPECT_LT(rim[0], 64);
    long solidRed = 0;
    // Counts pixels that are fully red without any blue. The inner half of the stroke also covers
    // the glyph's edge, so with the stroke drawn last the stems would lose 2 pixels from each
    // side.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) solidRed += b.at(x, y)[0] == 255 && b.at(x, y)[2] == 0;
    EXPECT_GT(solidRed, 50);

    // A stroke that is off or of size 0 changes nothing.
    stroked.stroke.strokeSize = 0;
    EXPECT_EQ(render("Hi", stroked, Align::CENTER).bytes(), a.bytes());
    stroked.stroke.strokeSize = 4;
    stroked.stroke.strokeEnabled = false;
    EXPECT_EQ(render("Hi", stroked, Align::CENTER).bytes(), a.bytes());
}

// The outputs are written only on success. A caller therefore has to look at the data first, as
// after a failure the size still holds whatever it held before.
TEST(DeviceTextTest, FailuresGiveEmptyDataAndLeaveTheOutputsAlone)
{
    struct Case {
        const char* what;
        const char* text;
        gx::FontDefinition definition;
    };
    gx::FontDefinition huge = definition("Arial", 30, gx::Size(20000, 10));
    // Lines wrap at 10000 pixels, so a text grows beyond the limit in height.
    gx::FontDefinition tooTall = definition("Arial", 1000);
    gx::FontDefinition noSize = definition("Arial", 0);
    gx::FontDefinition negativeSize = definition("Arial", -5);
    // The two malformed texts fail in different ways: 0xFF and 0xFE occur nowhere in UTF-8, while
    // 0xE4 opens a sequence of three bytes of which only two are there.
    const Case cases[] = {
        {"no text", nullptr, definition()},
        {"empty text", "", definition()},
        {"only a newline", "\n", definition()},
        {"bad UTF-8", "ab\xff\xfe", definition()},
        {"cut UTF-8", "ab\xe4\xbd", definition()},
        {"box beyond the largest bitmap", "Hello", huge},
        {"text beyond the largest bitmap", "A\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA", tooTall},
        {"font size 0", "Hello", noSize},
        {"negative font size", "Hello", negativeSize},
    };
    for (const Case& c : cases) {
        // A fresh result for each case, so that no case can pass on values left by the one before.
        Rendered r;
        r.premultiplied = false;
        r.data = Device::getTextureDataForText(c.text, c.definition, Align::CENTER, r.width, r.height, r.premultiplied);
        EXPECT_TRUE(r.data.isNull()) << c.what;
        EXPECT_EQ(r.width, -7) << c.what;
        EXPECT_EQ(r.height, -7) << c.what;
        EXPECT_FALSE(r.premultiplied) << c.what;
    }
}

TEST(DeviceTextTest, NegativeOrNaNBoxDimensionsCountAsUnbounded)
{
    const Rendered unbounded = render("Hello", definition("Arial", 20));
    // NaN compares false with every number, so a test for a negative size alone would let it
    // through; both have to end as the unbounded drawing.
    for (gx::Size box : {gx::Size(-50, -3), gx::Size(std::nanf(""), 0)}) {
        const Rendered r = render("Hello", definition("Arial", 20, box));
        EXPECT_EQ(r.bytes(), unbounded.bytes());
    }
}

// ---- density ----------------------------------------------------------------

TEST(DeviceDPITest, TheScreenScaleTimesTheIdiomsBase)
{
    struct Case {
        float scale;
        bool tablet;
        int dpi;
    };
    // The base is 163 for a phone and 132 for a tablet: 3 * 163 = 489 and 2 * 132 = 264. Fractions
    // are cut, not rounded: 2.5 * 163 = 407.5 gives 407.
    const Case cases[] = {{3, false, 489}, {2, true, 264}, {2, false, 326}, {1, false, 163}, {1, true, 132},
                          {2.5f, false, 407}};
    for (const Case& c : cases) EXPECT_EQ(gx::device_detail::dpiForScreen(c.scale, c.tablet), c.dpi) << c.scale;
}

TEST(DeviceDPITest, IsComputedOnceFromTheDeviceProfile)
{
    const host::DeviceProfile saved = host::currentDeviceProfile();
    host::DeviceProfile phone;
    phone.scale = 3;
    phone.idiom = host::Idiom::Phone;
    host::setCurrentDeviceProfile(phone);
    const int first = Device::getDPI();
    host::DeviceProfile tablet;
    tablet.scale = 2;
    tablet.idiom = host::Idiom::Pad;
    host::setCurrentDeviceProfile(tablet);
    // Computed anew, the tablet profile would give 264; the first answer stays for the rest of the
    // program, whatever the profile becomes.
    EXPECT_EQ(Device::getDPI(), first);
    host::setCurrentDeviceProfile(saved);
    // Nothing else in this program asks earlier.
    EXPECT_EQ(first, 489);
}

// ---- accelerometer and game controllers -------------------------------------

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context is asked for before the director. If there is none, the set-up ends here and
        // `director` stays null.
        ASSERT_NE(gxtest::GLTestContext::get(), nullptr) << gxtest::GLTestContext::lastError();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        director = gx::Director::getInstance();
        // No scene is run in these tests, so the dispatcher is switched on by hand to let events
        // reach the listener.
        director->getEventDispatcher()->setEnabled(true);
        listener = gx::EventListenerAcceleration::create(
            [this](gx::Acceleration* a, gx::Event*) { received.push_back(*a); });
        // A fixed priority ties the listener to no node, so it needs no scene; in return it has to
        // be removed by hand in TearDown.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override
    {
        gx::GXAccelerometerDispatcher::destroySharedAccelerometerDispatcher();
        // TearDown also runs after a set-up that failed, when there is no director and no listener
        // to take down.
        if (director != nullptr) {
            director->getEventDispatcher()->removeEventListener(listener);
            director->end();
            // end() is followed by one pass of the main loop, which lets the director act on the
            // request before the release pool is cleared.
            director->mainLoop();
        }
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    gx::Director* director = nullptr;
    gx::EventListenerAcceleration* listener = nullptr;
    std::vector<gx::Acceleration> received;
};

TEST_F(AccelerometerTest, TheSharedDispatcherStartsIdleAndIsSwitchedThroughTheDevice)
{
    gx::GXAccelerometerDispatcher* shared = gx::GXAccelerometerDispatcher::sharedAccelerometerDispatcher();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(gx::GXAccelerometerDispatcher::sharedAccelerometerDispatcher(), shared);
    EXPECT_EQ(shared->getAcceleration()->x, 0.0);
    EXPECT_EQ(shared->getAcceleration()->timestamp, 0.0);
    EXPECT_DOUBLE_EQ(shared->getMotionManager()->getAccelerometerUpdateInterval(), static_cast<double>(0.02));
    EXPECT_FALSE(shared->getMotionManager()->isAccelerometerActive());

    Device::setAccelerometerInterval(0.5f);
    // 0.5 is exact in float as well as in double, so the interval passed as a float can be
    // compared for plain equality.
    EXPECT_EQ(shared->getMotionManager()->getAccelerometerUpdateInterval(), 0.5);
    Device::setAccelerometerEnabled(true);
    // The object fetched at the start shows the change, so the device's static functions work on
    // this same shared dispatcher.
    EXPECT_TRUE(shared->getMotionManager()->isAccelerometerActive());
    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(shared->getMotionManager()->isAccelerometerActive());
    // No sensor here: nothing ever arrives.
    EXPECT_TRUE(received.empty());
}

TEST_F(AccelerometerTest, SamplesAreTurnedToTheStatusBarOrientation)
{
    struct Case {
        int orientation;
        double x, y;
    };
    // For the sample (0.1, 0.2), orientation 1 leaves x and y as they are, 3 gives (-y, x) and 4
    // gives (y, -x).
    const Case cases[] = {{1, 0.1, 0.2}, {2, -0.2, -0.1}, {3, -0.2, 0.1}, {4, 0.2, -0.1}};
    gx::GXAccelerometerDispatcher* shared = gx::GXAccelerometerDispatcher::sharedAccelerometerDispatcher();
    // All values differ, so swapped axes or a wrong sign cannot go unseen; z and the timestamp
    // have to come through unchanged.
    const gx::Acceleration sample{0.1, 0.2, 0.9, 12.5};
    for (const Case& c : cases) {
        received.clear();
        shared->accelerometer(sample, c.orientation);
        ASSERT_EQ(received.size(), 1u) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].x, c.x) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].y, c.y) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].z, 0.9) << c.orientation;
        EXPECT_DOUBLE_EQ(received[0].timestamp, 12.5) << c.orientation;
        // The dispatcher keeps the turned sample, not the raw one, so asking it and listening to
        // it give the same values.
        EXPECT_DOUBLE_EQ(shared->getAcceleration()->x, c.x) << c.orientation;
    }
    // An unknown orientation is reported and its sample dropped.
    received.clear();
    // 0 and 5 lie just outside the valid range of 1 to 4.
    for (int orientation : {0, 5, -1}) shared->accelerometer(sample, orientation);
    EXPECT_TRUE(received.empty());
}

TEST_F(AccelerometerTest, TheStatusBarFollowsTheProfilesScreen)
{
    const host::DeviceProfile saved = host::currentDeviceProfile();
    host::DeviceProfile profile;
    // Wider than high means orientation 3 and higher than wide means 1; only the shape of the
    // screen in the profile changes here.
    profile.pixelWidth = 1334;
    profile.pixelHeight = 750;
    host::setCurrentDeviceProfile(profile);
    EXPECT_EQ(gx::GXAccelerometerDispatcher::statusBarOrientation(), 3);
    // Called without an orientation, the dispatcher takes it from the status bar: the result is
    // the one for orientation 3 in the test above.
    gx::GXAccelerometerDispatcher::sharedAccelerometerDispatcher()->accelerometer(gx::Acceleration{0.1, 0.2, 0.9, 1});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].x, -0.2);
    EXPECT_DOUBLE_EQ(received[0].y, 0.1);
    profile.pixelWidth = 750;
    profile.pixelHeight = 1334;
    host::setCurrentDeviceProfile(profile);
    EXPECT_EQ(gx::GXAccelerometerDispatcher::statusBarOrientation(), 1);
    host::setCurrentDeviceProfile(saved);
}

TEST(GameControllerTest, BlocksAreKeptAndCalledOnlyWhenSet)
{
    using Handler = gx::GCControllerConnectionEventHandler;
    Handler* handler = Handler::getInstance();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(Handler::getInstance(), handler);
    // Without blocks the observers do nothing.
    handler->onControllerConnected(nullptr);
    handler->onControllerDisconnected(nullptr);

    std::vector<std::string> calls;
    // Serves only as an address to recognise. Nothing here looks inside it, and the handler has to
    // pass on the same pointer it was given.
    auto* controller = reinterpret_cast<gx::GCController*>(&calls);
    handler->observerConnection(
        [&](gx::GCController* c) { calls.push_back(c == controller ? "connected" : "other"); },
        [&](gx::GCController* c) { calls.push_back(c == controller ? "disconnected" : "other"); });
    EXPECT_TRUE(handler->isObserving());
    handler->onControllerConnected(controller);
    handler->onControllerDisconnected(controller);
    EXPECT_EQ(calls, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_TRUE(static_cast<bool>(handler->_connectionBlock()));

    // The stored blocks refer to this test's local variables, so they must not outlive it in the
    // shared handler; destroying the instance drops them.
    Handler::destroyInstance();
    // The new instance is judged by its empty blocks and not by its address, which may well be the
    // one just freed.
    Handler* fresh = Handler::getInstance();
    EXPECT_FALSE(fresh->isObserving());
    EXPECT_FALSE(static_cast<bool>(fresh->_connectionBlock()));
    EXPECT_FALSE(static_cast<bool>(fresh->_disconnectionBlock()));
    Handler::destroyInstance();
}

}  // namespace device_test
