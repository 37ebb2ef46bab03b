/*
 * Runs the text helpers over tables of literal input and compares the results with literal
 * expectations: printf-style formatting, classes of Unicode code points, UTF-8 decoding, and
 * points, sizes and rectangles read from brace notation. The table loops use non-fatal checks that
 * print the failing row, so one bad row does not hide the rows after it. Where it matters whether
 * a call replaces, clears or leaves its output, the output variable is filled before the call. The
 * tests share no state and can run in any order.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace string_utils_test {

using gx::StringUtils::UTF8ToUTF32;

// ---- format --------------------------------------------------------------

TEST(StringUtilsFormat, FormatsLikePrintf)
{
    EXPECT_EQ(gx::StringUtils::format("%s_%d_%.2f", "key", 42, 1.5), "key_42_1.50");
    EXPECT_EQ(gx::StringUtils::format("%s", ""), "");
}

TEST(StringUtilsFormat, LongResultsAreCutToTheBuffer)
{
    const std::string longText(200000, 'x');
    const std::string result = gx::StringUtils::format("%s!", longText.c_str());
    // The last place of the buffer goes to the terminator. Together with the literal 102399 below,
    // this pins FORMAT_BUFFER_SIZE at 102400, so changing the constant means changing this test
    // too.
    EXPECT_EQ(result.size(), gx::StringUtils::FORMAT_BUFFER_SIZE - 1);
    EXPECT_EQ(result, longText.substr(0, 102399));
}

// ---- Unicode classes ------------------------------------------------------

TEST(StringUtilsUnicode, SpacesAndCJKRanges)
{
    const char32_t spaces[] = {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // The cast makes the stream print the code point as a number, in hex like the table.
    for (char32_t c : spaces) EXPECT_TRUE(gx::StringUtils::isUnicodeSpace(c)) << std::hex << unsigned(c);
    // Most of these sit directly beside an accepted value, such as 0x08 and 0x0E around 0x09 to
    // 0x0D. The zero-width characters 0x200B and 0xFEFF must not count as spaces.
    const char32_t nonSpaces[] = {0x08, 0x0E, 0x1F, 0x21, 0x200B, 0x2027, 0x202E, 0x3001, 0xFEFF};
    for (char32_t c : nonSpaces) EXPECT_FALSE(gx::StringUtils::isUnicodeSpace(c)) << std::hex << unsigned(c);

    // Both ends of every range, and the gaps just outside.
    const char32_t cjk[] = {0x2E80, 0x2FDF, 0x2FF0, 0x3042, 0x4E2D, 0x9FBF, 0xAC00, 0xD7AF,
                            0xF900, 0xFAFF, 0xFE30, 0xFE4F, 0x1F004, 0x1F682};
    for (char32_t c : cjk) EXPECT_TRUE(gx::StringUtils::isCJKUnicode(c)) << std::hex << unsigned(c);
    const char32_t nonCJK[] = {0x41, 0x2E7F, 0x2FE5, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF,
                               0xFB00, 0xFE2F, 0xFE50, 0x1F003, 0x1F683};
    for (char32_t c : nonCJK) EXPECT_FALSE(gx::StringUtils::isCJKUnicode(c)) << std::hex << unsigned(c);
}

// ---- UTF-8 to UTF-32 ------------------------------------------------------

struct Utf8Case {
    const char* name;
    // A std::string rather than a pointer, so that a case can contain a zero byte.
    std::string utf8;
    std::u32string expected;
};

TEST(StringUtilsUTF8, DecodesWellFormedText)
{
    // The edges row begins with a zero byte, so both literals need an explicit length: 26 bytes
    // in, 10 code points out. Without it the strings would end at that first zero. As an example
    // of the decoding, E4 B8 AD gives 0x4000 + 0xE00 + 0x2D = 0x4E2D.
    const Utf8Case cases[] = {
        {"ASCII", "Hi!", U"Hi!"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE4\xB8\xAD\xE6\x96\x87", U"\u4E2D\u6587"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"edges of each length", std::string("\x00\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                                             "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 26),
         std::u32string(U"\u0000\u007F\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF", 10)},
    };
    for (const auto& c : cases) {
        // The old text shows that a successful call replaces the output instead of appending to
        // it.
        std::u32string out = U"old";
        EXPECT_TRUE(UTF8ToUTF32(c.utf8, out)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Empty input counts as well formed: the call succeeds and still clears the old output.
    std::u32string out = U"old";
    EXPECT_TRUE(UTF8ToUTF32("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsUTF8, RefusesMalformedTextAndKeepsTheOutput)
{
    // Overlong forms spell a value in more bytes than it needs: C0 AF would give 0x2F, and E0 9F
    // BF would give 0x7FF. ED A0 80 would give the surrogate 0xD800, and F4 90 80 80 would give
    // 0x110000, one past the last code point. The literal with the lone trailing byte is split
    // because the hex escape would otherwise take in the letter b.
    const std::pair<const char*, std::string> cases[] = {
        {"overlong two bytes", "\xC0\xAF"},
        {"overlong lead C1", "\xC1\xBF"},
        {"overlong three bytes", "\xE0\x9F\xBF"},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead F5", "\xF5\x80\x80\x80"},
        {"five-byte form", "\xF8\x88\x80\x80\x80"},
        {"six-byte form", "\xFC\x84\x80\x80\x80\x80"},
        {"lone trailing byte", "a\x80" "b"},
        {"bad trailing byte", "\xE4\x41\xAD"},
        {"cut inside a sequence", "ok\xE4\xB8"},
        {"cut after the lead", "\xF0"},
    };
    for (const auto& [name, utf8] : cases) {
        // Some rows start with valid characters, such as "ok". Even that decoded prefix must not
        // reach the output when a later byte is refused.
        std::u32string out = U"unchanged";
        EXPECT_FALSE(UTF8ToUTF32(utf8, out)) << name;
        EXPECT_EQ(out, U"unchanged") << name;
    }
}

// ---- brace notation --------------------------------------------------------

struct PointCase {
    const char* text;
    // Also read as width and height, since both parsers run over the same table.
    float x, y;
};

TEST(StringUtilsBraces, PointsAndSizes)
{
    // Text outside the braces and spaces around the numbers are accepted, but there must be
    // exactly two non-empty pieces; otherwise the result is zero. The long fraction is not just
    // rounded: 0.1234567 is about 12 float steps from 0.123456789, beyond the 4 steps
    // EXPECT_FLOAT_EQ allows, so the row demands that the later digits are dropped.
    const PointCase cases[] = {
        {"{12.5,-3}", 12.5f, -3.0f},
        {"{ 1 , 2 }", 1.0f, 2.0f},
        {"{120,300}", 120.0f, 300.0f},
        {"prefix {4,5} suffix", 4.0f, 5.0f},
        {"{0.123456789,1e2}", 0.1234567f, 100.0f},
        {"{1,2,3}", 0, 0},
        {"{1,}", 0, 0},
        {"{,1}", 0, 0},
        {"{}", 0, 0},
        {"1,2", 0, 0},
        {"}1,2{", 0, 0},
        {"{1,2", 0, 0},
        {"{{1,2}}", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const gx::Vec2 p = gx::pointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
        const gx::Size s = gx::sizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.x) << c.text;
        EXPECT_FLOAT_EQ(s.height, c.y) << c.text;
    }
}

TEST(StringUtilsBraces, SplitClearsTheOutputOnlyForBadPieces)
{
    // The vector is carried through all three calls, so their order matters. Missing braces leave
    // it alone, a wrong number of pieces empties it, and a good pair fills it with untrimmed
    // pieces.
    std::vector<std::string> out = {"kept"};
    EXPECT_FALSE(gx::splitPairInBraces("no braces", out));
    EXPECT_EQ(out, std::vector<std::string>{"kept"});
    EXPECT_FALSE(gx::splitPairInBraces("{1,2,3}", out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(gx::splitPairInBraces("{a, b}", out));
    EXPECT_EQ(out, (std::vector<std::string>{"a", " b"}));
}

TEST(StringUtilsBraces, Rectangles)
{
    // Spaces are allowed between the parts, but both inner pairs, the comma between them and the
    // outer braces are required. A refused text gives Rect::ZERO, with no separate error.
    const struct {
        const char* text;
        gx::Rect expected;
    } cases[] = {
        {"{{0,0},{64,32}}", gx::Rect(0, 0, 64, 32)},
        {"{{1.5,-2},{3,4}}", gx::Rect(1.5f, -2, 3, 4)},
        {"{ {10, 20} , {30, 40} }", gx::Rect(10, 20, 30, 40)},
        {"{{0,0},{64}}", gx::Rect::ZERO},
        {"{{0,0}{64,32}}", gx::Rect::ZERO},
        {"{{0,0},{64,32}", gx::Rect::ZERO},
        {"{0,0,64,32}", gx::Rect::ZERO},
        {"{{0,0},{64,32,1}}", gx::Rect::ZERO},
        {"", gx::Rect::ZERO},
        {"}}}{", gx::Rect::ZERO},
    };
    for (const auto& c : cases) {
        const gx::Rect r = gx::rectFromString(c.text);
        EXPECT_TRUE(r.equals(c.expected)) << c.text << " -> " << r.origin.x << "," << r.origin.y << ","
                                          << r.size.width << "," << r.size.height;
    }
}

}  // namespace string_utils_test
