/*
 * Checks font lookup, text measuring and drawing into memory, judging the drawing by its pixels
 * and not by stored images. The usual path goes from a font found by name to a layout, then to a
 * bitmap and a target that draws into the bitmap's own storage. The box and count of inked pixels
 * are then compared with the measurement, with a second drawing or with a worked-out position.
 * Where a layout is both measured and drawn, measuring comes first, because it gives the bitmap's
 * size and fixes the line breaks that drawing uses.
 */
#include "host/TextRenderer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/GLTestContext.h"
#include "support/Ink.h"

namespace text_renderer_test {

// Fonts the project installs (fonts-liberation, fonts-hosny-amiri,
// fonts-wqy-microhei).
constexpr const char* kLatin = "Liberation Sans";
constexpr const char* kCJK = "WenQuanYi Micro Hei";
constexpr const char* kArabic = "Amiri";
// Used only by the test that loads a font from a file, which is skipped when nothing is at this
// path.
constexpr const char* kAmiriFile = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";

using gxtest::Ink;

// A drawn RGBA bitmap.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    // Starts fully transparent, so any alpha found later was drawn. The cast comes first so that
    // the product is worked out in size_t and not in int.
    Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    // First of the four bytes of a pixel, rows from the top. There is no range check: x and y must
    // lie inside the bitmap.
    const unsigned char* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }

    // Pixels whose alpha is above the threshold.
    Ink ink(int threshold = 0) const { return gxtest::inkOf(pixels.data(), width, height, threshold); }
};

// A missing font is reported by name but does not stop the test, which then goes on with a default
// font.
host::Font fontOf(const char* name, double size)
{
    host::Font font;
    EXPECT_TRUE(host::findFont(name, size, &font)) << name;
    return font;
}

// The text drawn at the top-left of a bitmap of its own size.
Bitmap render(const char* text, const host::Font& font, const host::TextColor& color = {1, 1, 1, 1})
{
    host::TextLayout layout(text, font, host::TextAlignment::LEFT);
    const host::TextExtent extent = layout.measure(0);
    // Rounded up, so that a last partial pixel of the text still has a column or row to land in.
    Bitmap bitmap(static_cast<int>(std::ceil(extent.width)), static_cast<int>(std::ceil(extent.height)));
    // The target writes straight into the vector's storage, so the vector must not be resized
    // while the target is in use.
    host::TextBitmap target(bitmap.pixels.data(), bitmap.width, bitmap.height);
    target.fillText(layout, 0, 0, bitmap.width, color);
    return bitmap;
}

TEST(TextFontTest, NamesFindInstalledFamiliesAndTheirAliasesOnly)
{
    struct Case {
        const char* name;
        bool found;
        // The family the name must resolve to; null where only finding it matters.
        const char* family;
    };
    const Case cases[] = {
        {"Liberation Sans", true, "Liberation Sans"},
        {"liberation sans", true, nullptr},
        // Metric-compatible replacement of the package's font.
        {"arial", true, "Liberation Sans"},
        {"Arial", true, "Liberation Sans"},
        {kCJK, true, nullptr},
        {kArabic, true, nullptr},
        {"NoSuchFontAnywhere", false, nullptr},
        // Generic names are left to the system font.
        {"sans-serif", false, nullptr},
        {"", false, nullptr},
        {"/no/such/font.ttf", false, nullptr},
    };
    for (const Case& c : cases) {
        host::Font font;
        EXPECT_EQ(host::findFont(c.name, 20, &font), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(font.size, 20) << c.name;
        }
        if (c.family != nullptr) {
            EXPECT_EQ(font.family, c.family) << c.name;
        }
    }
}

TEST(TextFontTest, SizesNotAboveZeroHaveNoFont)
{
    host::Font font;
    // NaN is tried as well because each comparison with it is false: a test for "size <= 0" alone
    // would let it through.
    for (double size : {0.0, -3.0, std::nan("")}) {
        EXPECT_FALSE(host::findFont(kLatin, size, &font)) << size;
        EXPECT_FALSE(host::systemFont(size, &font)) << size;
    }
    ASSERT_TRUE(host::systemFont(12, &font));
    EXPECT_EQ(font.size, 12);
    EXPECT_FALSE(font.family.empty());
}

TEST(TextFontTest, AFontFileIsRegisteredAndDrawsLikeItsFamily)
{
    struct stat info;
    if (stat(kAmiriFile, &info) != 0) GTEST_SKIP() << "Amiri is not installed at " << kAmiriFile;
    // Under a name that says nothing of its family.
    const std::string dir = gxtest::tempDir("text/fontfile");
    const std::string copy = dir + "/custom.ttf";
    // Without an overwrite option copy_file throws if the target exists, so the folder must not
    // hold an earlier copy.
    std::filesystem::copy_file(kAmiriFile, copy);

    host::Font fromFile;
    ASSERT_TRUE(host::findFont(copy, 24, &fromFile));
    EXPECT_EQ(fromFile.family, kArabic);
    // A second lookup of the same file gives the same font.
    host::Font again;
    ASSERT_TRUE(host::findFont(copy, 24, &again));
    EXPECT_EQ(again.family, fromFile.family);

    // Five Arabic letters in UTF-8, two bytes each, drawn once with the font from the file and
    // once with the installed family.
    const Bitmap a = render("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", fromFile);
    const Bitmap b = render("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7", fontOf(kArabic, 24));
    // Two blank bitmaps would also be equal, so ink is asked for before the comparison.
    EXPECT_FALSE(a.ink().empty());
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(TextFontTest, FilesThatAreNoFontAreRefused)
{
    const std::string dir = gxtest::tempDir("text/notafont");
    const std::string fake = dir + "/fake.ttf";
    // The name ends in .ttf but the content is plain text, so the file has to be judged by what is
    // in it.
    std::ofstream(fake) << "this is not a font";
    host::Font font;
    EXPECT_FALSE(host::findFont(fake, 20, &font));
    EXPECT_FALSE(host::findFont(dir, 20, &font));  // a directory
}

TEST(TextLayoutTest, MeasuresOneLineThatScalesWithTheSize)
{
    host::TextLayout layout("Hello", fontOf(kLatin, 30), host::TextAlignment::LEFT);
    ASSERT_TRUE(layout.isValid());
    const host::TextExtent at30 = layout.measure(0);
    EXPECT_GT(at30.width, 40);
    EXPECT_LT(at30.width, 120);
    EXPECT_GE(at30.height, 30);
    EXPECT_LT(at30.height, 45);

    // The size changes on a layout that has already been measured, so the next measurement must
    // not reuse the old result.
    layout.setFontSize(60);
    EXPECT_EQ(layout.getFont().size, 60);
    const host::TextExtent at60 = layout.measure(0);
    // Unhinted outlines: sizes scale linearly.
    EXPECT_NEAR(at60.width, 2 * at30.width, 0.02 * at60.width);
    EXPECT_NEAR(at60.height, 2 * at30.height, 0.02 * at60.height);
    // A wide wrap width changes nothing.
    const host::TextExtent wide = layout.measure(10000);
    EXPECT_EQ(wide.width, at60.width);
    EXPECT_EQ(wide.height, at60.height);
}

TEST(TextLayoutTest, WrappingBreaksBetweenWordsAndAddsLines)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    host::TextLayout layout(text, fontOf(kLatin, 20), host::TextAlignment::LEFT);
    const host::TextExtent oneLine = layout.measure(0);
    const host::TextExtent wrapped = layout.measure(120);
    EXPECT_LE(wrapped.width, 120);
    // At least three lines; the 1 taken off leaves room for rounding in the line heights.
    EXPECT_GE(wrapped.height, 3 * oneLine.height - 1);
    // A word longer than the width is broken inside.
    host::TextLayout longWord("Supercalifragilisticexpialidocious", fontOf(kLatin, 20), host::TextAlignment::LEFT);
    const host::TextExtent broken = longWord.measure(60);
    EXPECT_LE(broken.width, 60);
    EXPECT_GT(broken.height, oneLine.height * 2);
    // Newlines break without a wrap width.
    host::TextLayout lines("a\nb\nc", fontOf(kLatin, 20), host::TextAlignment::LEFT);
    // Three single letters, each on a line of its own, so the height is three times that of one
    // line at the same font and size.
    EXPECT_NEAR(lines.measure(0).height, 3 * oneLine.height, 1.0);
}

TEST(TextLayoutTest, EmptyInvalidAndZeroSizedTexts)
{
    host::TextLayout empty("", fontOf(kLatin, 20), host::TextAlignment::LEFT);
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(empty.measure(0).width, 0);
    // An empty text still has the height of one line, unlike the invalid texts below, which
    // measure 0 both ways.
    EXPECT_GT(empty.measure(0).height, 0);

    // The second text ends after a lead byte that needs one more byte. The third encodes U+D800,
    // which UTF-8 does not allow.
    for (const char* bad : {"\xff\xfe", "ab\xc3", "\xed\xa0\x80"}) {  // bad byte, cut sequence, surrogate
        host::TextLayout invalid(bad, fontOf(kLatin, 20), host::TextAlignment::LEFT);
        EXPECT_FALSE(invalid.isValid());
        EXPECT_FALSE(host::isValidUTF8(bad));
        EXPECT_EQ(invalid.measure(0).width, 0);
        EXPECT_EQ(invalid.measure(0).height, 0);
    }
    host::TextLayout none(nullptr, fontOf(kLatin, 20), host::TextAlignment::LEFT);
    EXPECT_FALSE(none.isValid());

    // The text and the font are good here; only the size set afterwards makes the measurement
    // empty.
    host::TextLayout zero("Hello", fontOf(kLatin, 20), host::TextAlignment::LEFT);
    zero.setFontSize(0);
    EXPECT_EQ(zero.measure(0).width, 0);
    EXPECT_EQ(zero.measure(0).height, 0);
}

TEST(TextBitmapTest, DrawsPremultipliedRGBAInsideTheTextBox)
{
    const Bitmap opaque = render("Hello", fontOf(kLatin, 30), {1, 0, 0, 1});
    const Ink ink = opaque.ink();
    ASSERT_FALSE(ink.empty());
    // Glyphs cover most of the measured box and stay in it.
    EXPECT_LE(ink.left, 4);
    EXPECT_GE(ink.right, opaque.width - 5);
    EXPECT_GE(ink.top, 1);
    EXPECT_LT(ink.bottom, opaque.height - 1);
    // R, G, B, A in memory: red ink only.
    bool sawSolid = false;
    for (int y = 0; y < opaque.height; ++y)
        for (int x = 0; x < opaque.width; ++x) {
            const unsigned char* p = opaque.at(x, y);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            // With full red, premultiplied colour equals alpha in each pixel, also on the soft
            // edges. Colour not multiplied by alpha would stay at 255 there while alpha fell.
            EXPECT_EQ(p[0], p[3]);
            sawSolid = sawSolid || p[3] == 255;
        }
    // An empty or faint drawing would pass the loop above, so at least one fully covered pixel is
    // needed.
    EXPECT_TRUE(sawSolid);

    // Half-transparent green: colour never above alpha, alpha at most half.
    const Bitmap half = render("Hello", fontOf(kLatin, 30), {0, 1, 0, 0.5});
    int maxAlpha = 0;
    for (size_t i = 0; i < half.pixels.size(); i += 4) {
        EXPECT_LE(half.pixels[i + 1], half.pixels[i + 3]);
        EXPECT_EQ(half.pixels[i], 0);
        maxAlpha = std::max<int>(maxAlpha, half.pixels[i + 3]);
    }
    // Half of 255 is 127.5, so the fully covered pixels should peak at about 127 or 128; the
    // bounds allow one step of rounding below that.
    EXPECT_GE(maxAlpha, 126);
    EXPECT_LE(maxAlpha, 128);
}

TEST(TextBitmapTest, CJKFallsBackToAFontThatHasTheGlyphs)
{
    // Four characters of three bytes each. At size 30 they should come to about 4 * 30 = 120
    // across.
    const char* text = "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c";  // 你好世界
    host::TextLayout layout(text, fontOf(kLatin, 30), host::TextAlignment::LEFT);
    const host::TextExtent extent = layout.measure(0);
    // Four square ideographs of about the font size each.
    EXPECT_NEAR(extent.width, 120, 12);
    // Drawn with the Latin font asked for, the glyphs are the CJK font's.
    const Bitmap viaFallback = render(text, fontOf(kLatin, 30));
    const Bitmap direct = render(text, fontOf(kCJK, 30));
    // The ink positions below can only be compared when both drawings have the same width, so a
    // difference stops the test here.
    ASSERT_EQ(viaFallback.width, direct.width);
    // The threshold of 64 leaves out the faintest edge pixels, so the box and the count rest on
    // solid strokes.
    const Ink a = viaFallback.ink(64);
    const Ink b = direct.ink(64);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.count, b.count);
    // Every ideograph has ink: each quarter of the width is inked.
    for (int quarter = 0; quarter < 4; ++quarter) {
        long count = 0;
        // Each quarter starts where the one before ended, so no column is skipped or counted
        // twice: a width of 120 gives 0 to 29, 30 to 59 and so on. A comparison adds 1 when true.
        for (int y = 0; y < viaFallback.height; ++y)
            for (int x = quarter * viaFallback.width / 4; x < (quarter + 1) * viaFallback.width / 4; ++x)
                count += viaFallback.at(x, y)[3] > 64;
        EXPECT_GT(count, 20) << "quarter " << quarter;
    }
}

TEST(TextBitmapTest, ArabicLettersAreJoined)
{
    const char* beh = "\xd8\xa8";  // ب
    const std::string four = std::string(beh) + beh + beh + beh;
    const host::Font font = fontOf(kLatin, 30);  // no Arabic: falls back
    host::TextLayout single(beh, font, host::TextAlignment::LEFT);
    host::TextLayout joined(four.c_str(), font, host::TextAlignment::LEFT);
    const double isolated = single.measure(0).width;
    // With a width of 0 the bound below would be 0 as well and the comparison would say nothing
    // about joining.
    ASSERT_GT(isolated, 0);
    // Joined (initial, medial, final) forms are much narrower than four
    // isolated letters.
    EXPECT_LT(joined.measure(0).width, 4 * isolated * 0.8);
    const Bitmap drawn = render(four.c_str(), font);
    EXPECT_GT(drawn.ink(64).count, 50);
}

// Draws a short line above a long one in a fixed box and finds the short line's centre from its
// ink. The line has to be placed by the box width and not by the width of the longer line.
TEST(TextBitmapTest, LinesAreAlignedWithinTheBoxWidth)
{
    struct Case {
        host::TextAlignment alignment;
        double expectedLeft;  // of the short line's ink, as a fraction of the free space
    };
    const host::Font font = fontOf(kLatin, 20);
    host::TextLayout probe("I", font, host::TextAlignment::LEFT);
    const double shortWidth = probe.measure(0).width;
    const int boxWidth = 200;
    for (const Case& c : {Case{host::TextAlignment::LEFT, 0.0}, Case{host::TextAlignment::CENTER, 0.5},
                          Case{host::TextAlignment::RIGHT, 1.0}}) {
        host::TextLayout layout("I\nWWWWWW", font, c.alignment);
        Bitmap bitmap(boxWidth, 60);
        {
            // The inner block ends the target's life before the pixels are read.
            host::TextBitmap target(bitmap.pixels.data(), bitmap.width, bitmap.height);
            target.fillText(layout, 0, 0, boxWidth, {1, 1, 1, 1});
        }
        // Ink of the first line only.
        Bitmap firstLine(boxWidth, 20);
        // Rows lie one after another, so the first 200 * 20 * 4 = 16000 bytes are the top 20 rows,
        // where the first line is.
        std::copy(bitmap.pixels.begin(), bitmap.pixels.begin() + firstLine.pixels.size(), firstLine.pixels.begin());
        const Ink ink = firstLine.ink(64);
        ASSERT_FALSE(ink.empty());
        // The free space is the box less the short line. If the letter were 6 wide, the centres
        // would be at 3 on the left, 0.5 * 194 + 3 = 100 in the middle and 194 + 3 = 197 on the
        // right.
        const double expectedCentre = c.expectedLeft * (boxWidth - shortWidth) + shortWidth / 2;
        EXPECT_NEAR((ink.left + ink.right) / 2.0, expectedCentre, 3.0) << static_cast<int>(c.alignment);
    }
}

// The layout is measured unwrapped and then at 120, and the drawing has to use the second set of
// lines.
TEST(TextBitmapTest, DrawingKeepsTheLinesOfTheLastMeasurement)
{
    host::TextLayout layout("The quick brown fox jumps over the lazy dog", fontOf(kLatin, 20),
                            host::TextAlignment::LEFT);
    const host::TextExtent oneLine = layout.measure(0);
    const host::TextExtent wrapped = layout.measure(120);
    ASSERT_GT(wrapped.height, 2 * oneLine.height);
    // Sized from the wrapped text, so the width may be less than the 120 it was measured with.
    Bitmap bitmap(static_cast<int>(std::ceil(wrapped.width)), static_cast<int>(std::ceil(wrapped.height)));
    {
        host::TextBitmap target(bitmap.pixels.data(), bitmap.width, bitmap.height);
        target.fillText(layout, 0, 0, bitmap.width, {1, 1, 1, 1});
    }
    const Ink ink = bitmap.ink(64);
    // Ink down to the last line, none cut off at the right.
    EXPECT_GT(ink.bottom, wrapped.height - oneLine.height);
    EXPECT_LT(ink.right, bitmap.width);
    EXPECT_GT(ink.right, bitmap.width / 2);
}

TEST(TextBitmapTest, TheStrokeOutlinesTheGlyphsBeyondTheFill)
{
    const host::Font font = fontOf(kLatin, 40);
    host::TextLayout layout("Hi", font, host::TextAlignment::LEFT);
    // Drawing starts at (10, 5), which leaves a margin for the outline to grow into without being
    // cut off by the bitmap's edge.
    const int w = 80, h = 60;
    Bitmap plain(w, h), outlined(w, h);
    {
        host::TextBitmap target(plain.pixels.data(), w, h);
        target.fillText(layout, 10, 5, w - 20, {1, 0, 0, 1});
    }
    {
        host::TextBitmap target(outlined.pixels.data(), w, h);
        // The stroke is centred on the glyph's edge, so half of it lies inside. The fill comes
        // second to cover that half; the other way round, blue would eat into the red.
        target.strokeText(layout, 10, 5, w - 20, {0, 0, 1, 1}, 4.0);
        target.fillText(layout, 10, 5, w - 20, {1, 0, 0, 1});
    }
    // A threshold of 128 puts the edge where a pixel is about half covered, so soft edge pixels
    // don't shift the box.
    const Ink a = plain.ink(128);
    const Ink b = outlined.ink(128);
    // The outline's outer half (2 px) widens the ink on every side.
    EXPECT_NEAR(b.left, a.left - 2, 1);
    EXPECT_NEAR(b.right, a.right + 2, 1);
    EXPECT_NEAR(b.top, a.top - 2, 1);
    EXPECT_NEAR(b.bottom, a.bottom + 2, 1);
    EXPECT_GT(b.count, a.count);
    // The rim is the stroke colour, the inside stays the fill colour.
    const unsigned char* rim = outlined.at(b.left, (a.top + a.bottom) / 2);
    EXPECT_GT(rim[2], rim[0]);
    // Counts the pixels with full red, which are the ones where the fill covers completely.
    long red = 0;
    for (size_t i = 0; i < outlined.pixels.size(); i += 4) red += outlined.pixels[i] == 255;
    EXPECT_GT(red, 50);

    // A line width not above 0 draws nothing.
    Bitmap none(w, h);
    {
        host::TextBitmap target(none.pixels.data(), w, h);
        target.strokeText(layout, 10, 5, w - 20, {0, 0, 1, 1}, 0.0);
        target.strokeText(layout, 10, 5, w - 20, {0, 0, 1, 1}, -2.0);
    }
    EXPECT_TRUE(none.ink().empty());
}

TEST(TextBitmapTest, OutOfRangeBitmapsRefuseDrawing)
{
    host::TextLayout layout("Hello", fontOf(kLatin, 20), host::TextAlignment::LEFT);
    // Sixteen bytes, enough for the 2 x 2 pixels of the first case's size. The other cases pass
    // this buffer with dimensions that must be refused before anything is written.
    std::vector<unsigned char> pixels(16, 0);
    struct Case {
        unsigned char* pixels;
        int width, height;
    };
    for (const Case& c : {Case{nullptr, 2, 2}, Case{pixels.data(), 0, 2}, Case{pixels.data(), 2, -1},
                          Case{pixels.data(), 40000, 1}}) {
        host::TextBitmap target(c.pixels, c.width, c.height);
        EXPECT_FALSE(target.isValid()) << c.width << "x" << c.height;
        // Drawing on a refused target and finishing it must be harmless; the check after the loop
        // finds the buffer still zero.
        target.fillText(layout, 0, 0, 10, {1, 1, 1, 1});
        target.finish();
    }
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == 0; }));

    // Drawing mostly outside a small bitmap is clipped to it.
    Bitmap small(8, 8);
    {
        host::TextBitmap target(small.pixels.data(), 8, 8);
        ASSERT_TRUE(target.isValid());
        target.fillText(layout, -20, -10, 100, {1, 1, 1, 1});
        // Finishing by hand closes the target before its scope ends, so the call after it and the
        // destructor both meet one that is already finished.
        target.finish();
        target.fillText(layout, 0, 0, 100, {1, 1, 1, 1});  // after finish: nothing
    }
}

}  // namespace text_renderer_test
