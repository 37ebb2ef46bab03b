/*
 * Follows bitmap font descriptions from their bytes to drawn pixels. The parsing tests hand text
 * or binary descriptions to the configuration class through parse() and look at what it read or
 * logged, and one test feeds mutated descriptions to the fuzz entry point. The label tests write
 * the fixture font into a folder of their own, place labels in a scene and compare measured sizes
 * and counted ink with figures worked out from the glyph cells. Their fixture purges the font
 * caches after each test, so that no font carries over into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "foundation/Director.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "support/LogCapture.h"
#include "support/Mutations.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFNT.h"
#include "text/FontFixtures.h"
#include "text/Label.h"
#include "text/LabelFixture.h"

// This is the entry point libFuzzer expects, hence the C linkage; the mutation test calls it as a
// plain function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace bitmap_font_test {

using gx::BMFontConfiguration;
using gx::Label;
using gxtest::BinaryFont;
using gxtest::Frame;
using gxtest::Pixel;

// A configuration parsed from bytes (autoreleased), or null.
BMFontConfiguration* parse(const std::string& bytes, const std::string& file = "/fonts/test/font.fnt")
{
    // The new object starts with one reference. A failed parse gives it up at once; a good one
    // leaves it to the autorelease pool, so callers must not release the result.
    auto* configuration = new BMFontConfiguration();
    if (!configuration->initWithData(bytes, file)) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

TEST(BitmapFontParseTest, BothFormsReadTheSameFont)
{
    // Both fixtures describe one font, so a single set of expectations serves the two parsers.
    for (const std::string& bytes : {gxtest::bitmapFontText(), gxtest::bitmapFontBinary()}) {
        // The first three bytes show in a failure message which form was being read.
        SCOPED_TRACE(bytes.substr(0, 3));
        BMFontConfiguration* font = parse(bytes);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getFontSize(), 16);
        EXPECT_EQ(font->getCommonHeight(), 20);
        EXPECT_EQ(font->getPadding().top, 1);
        EXPECT_EQ(font->getPadding().right, 2);
        EXPECT_EQ(font->getPadding().bottom, 3);
        EXPECT_EQ(font->getPadding().left, 4);
        // The page name is resolved against the folder of the description: page.png beside
        // /fonts/test/font.fnt.
        EXPECT_EQ(font->getAtlasName(), "/fonts/test/page.png");
        const auto& chars = font->getFontDefDictionary();
        ASSERT_EQ(chars.count(65), 1u);
        const gx::BMFontDef& a = chars.at(65);
        EXPECT_TRUE(a.rect.equals(gx::Rect(0, 0, 8, 16)));
        EXPECT_EQ(a.xOffset, -2);
        EXPECT_EQ(a.yOffset, 2);
        EXPECT_EQ(a.xAdvance, 10);
        EXPECT_EQ(chars.at(86).rect.origin.x, 16);
        EXPECT_EQ(font->getCharacterSet().count(66u), 1u);
        // A kerning key holds the first code in its upper 32 bits and the second in its lower 32,
        // so the order of a pair matters: 65 then 86 is "AV", not "VA".
        const uint64_t av = (uint64_t(65) << 32) | 86u;
        ASSERT_EQ(font->getKerningDictionary().count(av), 1u);
        EXPECT_EQ(font->getKerningDictionary().at(av), -3);
    }
    // Codes beyond 65535 are read.
    EXPECT_EQ(parse(gxtest::bitmapFontText())->getCharacterSet().count(70000u), 1u);
}

TEST(BitmapFontParseTest, TheTextFormReadsWholeLinesOnly)
{
    // The last line without a newline is not read.
    BMFontConfiguration* font = parse("common lineHeight=20\nchar id=65 x=0 y=0 width=8 height=16 xoffset=0 "
                                      "yoffset=0 xadvance=10\nchar id=66 x=0 y=0 width=8 height=16 xoffset=0 "
                                      "yoffset=0 xadvance=10");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getFontDefDictionary().size(), 1u);
    // Unknown lines are skipped; an empty set of characters is still a
    // parse.
    font = parse("hello\nworld\n");
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->getCharacterSet().empty());
    // Three kerning pairs from a block of 30 bytes; a file of its header
    // alone is empty.
    BinaryFont three;
    // Each pair takes 10 bytes: two codes of 4 bytes and a signed amount of 2.
    three.kernings({{1, 2, 3}, {4, 5, -6}, {7, 8, 9}});
    font = parse(three.bytes);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getKerningDictionary().size(), 3u);
    EXPECT_EQ(font->getKerningDictionary().at((uint64_t(4) << 32) | 5u), -6);
    font = parse(std::string("BMF\x03", 4));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->getCharacterSet().empty());
}

TEST(BitmapFontParseTest, MalformedFilesAreRefusedWithALogLine)
{
    // The line has every entry a char line needs and ends in a newline, so its length is the only
    // ground for refusing it.
    const std::string longLine = "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10" +
                                 std::string(2000, ' ') + "\n";
    BinaryFont runsPast;
    // The block holds 20 bytes but states a size of 4000.
    runsPast.common(20).block(4, std::string(20, '\0'), 4000);
    BinaryFont cutHeader;
    cutHeader.common(20);
    // A block header is a type byte and a 4-byte size, so these two bytes end inside the size.
    cutHeader.bytes += std::string("\x04\x10", 2);
    BinaryFont pageRunsOff;
    // The name has no closing zero byte, so its end cannot be found within the block.
    pageRunsOff.block(3, "page.png");
    BinaryFont pageEscapes;
    pageEscapes.page("../../etc/secret.png");
    BinaryFont shortInfo;
    shortInfo.block(1, std::string(4, '\0'));
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // Each case pairs its bytes with a part of the message expected for them, so a file refused
    // for another reason still fails the test. The text with a zero byte is built with an explicit
    // length, as a plain literal would end at that byte.
    const Case cases[] = {
        {"a line of 2,000 characters", longLine, "longer than 511"},
        {"a char line without its advance", "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0\n",
         "lacks an entry"},
        {"a kerning line without its amount", "kerning first=65 second=86\n", "lacks an entry"},
        {"a page outside the folder", gxtest::bitmapFontText("../outside.png"), "outside its folder"},
        {"an absolute page", gxtest::bitmapFontText("/etc/passwd"), "outside its folder"},
        {"a page name of 300 characters", gxtest::bitmapFontText(std::string(300, 'p')), "longer than 254"},
        {"a page line without quotes", "page id=0 file=page.png\n", "without a quoted"},
        {"a block running past the end", runsPast.bytes, "past its end"},
        {"a block header cut short", cutHeader.bytes, "cut short"},
        {"a page name running off its block", pageRunsOff.bytes, "runs past its block"},
        {"a binary page outside the folder", pageEscapes.bytes, "outside its folder"},
        {"an info block too short", shortInfo.bytes, "too short"},
        {"a text starting with a zero byte", std::string("\0abc\n", 5), "not a font description"},
        {"an empty file", "", "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so that the count below covers this case's messages alone.
        gxtest::LogCapture log;
        EXPECT_EQ(parse(c.bytes), nullptr);
        // One line exactly: a refusal is neither silent nor reported twice.
        EXPECT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("BMFontConfiguration: /fonts/test/font.fnt")) << log.lines().front();
        EXPECT_TRUE(log.contains(c.logged));
    }
}

TEST(BitmapFontParseTest, TheFuzzHarnessSurvivesMutationsOfItsCorpus)
{
    // The seeds and a bounded number of deterministic mutations of them:
    // byte flips, cuts, repeats and lying block sizes.
    std::vector<std::string> corpus = {gxtest::bitmapFontText(), gxtest::bitmapFontBinary(), "BMF", "BMF\x03",
                                       "info face=\"x\" size=-99999999999999999999 padding=1,2\n"};
    gxtest::LogCapture quiet;
    // A fixed seed gives the same sequence on every run, so an input that crashes the harness
    // comes up again. Reordering the corpus or changing the number of rounds changes the inputs
    // that follow.
    std::mt19937 random(20240601);
    for (const std::string& seed : corpus) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
        // With the seed itself this makes 301 calls for each of the five seeds, 1505 in all.
        // Nothing is compared: the test passes when every call returns.
        for (int round = 0; round < 300; ++round) {
            const std::string input = gxtest::mutated(seed, random, 4, 4);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        }
    }
}

// Gives each test a folder with the page image and both forms of the description beside it, on top
// of the scene set up by the base fixture.
class BitmapFontLabelTest : public gxtest::LabelSceneTest {
protected:
    void SetUp() override
    {
        LabelSceneTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would run on a scene that is not ready.
        if (HasFatalFailure())
            return;
        // The folder is named after the running test, which keeps the files of different tests
        // apart.
        dir = gxtest::tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        gxtest::writeBitmapFontPage(dir + "/page.png");
        gxtest::writeFile(dir + "/text.fnt", gxtest::bitmapFontText());
        gxtest::writeFile(dir + "/binary.fnt", gxtest::bitmapFontBinary());
    }

    void TearDown() override
    {
        drain();
        // The caches are shared by the whole process, so they are emptied here, before the base
        // fixture is torn down.
        gx::FontAtlasCache::purgeCachedData();
        gx::FontFNT::purgeCachedData();
        LabelSceneTest::TearDown();
    }

    // Puts a label with its lower left corner at (x, y), which the pixel positions in the tests
    // rely on. A size of 0 keeps the font's own size. The scene takes the label, so the caller
    // need not release it.
    Label* place(const std::string& text, const std::string& font, float x, float y, float size = 0)
    {
        Label* label = Label::create();
        EXPECT_TRUE(label->setBMFontFilePath(dir + "/" + font, gx::Vec2::ZERO, size));
        label->setString(text);
        label->setAnchorPoint(gx::Vec2::ZERO);
        label->setPosition(gx::Vec2(x, y));
        scene->addChild(label);
        return label;
    }

    std::string dir;
};

TEST_F(BitmapFontLabelTest, LabelsDrawTheirGlyphsInOneCall)
{
    Label* text = place("AB", "text.fnt", 20, 100);
    Label* binary = place("BA", "binary.fnt", 20, 150);
    EXPECT_EQ(text->getLabelType(), Label::LabelType::BMFONT);
    // A pen of 10 pixels a letter; the first letter 2 pixels to the left.
    EXPECT_EQ(text->getContentSize(), gx::Size(20, 20));
    const Frame frame = draw();
    // Two cells of ink per label, each 6 x 14 inside its border.
    const Frame::Box first = frame.inkIn(0, 90, 255, 130, [](const Pixel& p) { return p.r > 128; });
    ASSERT_FALSE(first.empty());
    // Two letters of 8 x 16 with a one-pixel border left blank: 2 * 6 * 14 = 168 pixels.
    EXPECT_EQ(first.count, 2 * 6 * 14);
    // The label's x of 20, the xoffset of -2 and the blank border of 1 put the first ink at 19.
    EXPECT_EQ(first.left, 20 - 2 + 1);
    EXPECT_EQ(frame.inkIn(0, 140, 255, 180, [](const Pixel& p) { return p.r > 128; }).count, 2 * 6 * 14);
    // Both labels share the page: one draw call.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    (void)binary;
}

TEST_F(BitmapFontLabelTest, KerningScaleAndSharing)
{
    Label* av = place("AV", "text.fnt", 20, 100);
    Label* other = place("AB", "text.fnt", 20, 150);
    // Labels with the same file and size share one atlas through the cache.
    EXPECT_EQ(av->getFontAtlas(), other->getFontAtlas());
    gx::FontAtlas* atlas = av->getFontAtlas();
    const std::vector<int> kernings = atlas->getFont()->getHorizontalKerningForTextUTF32(U"AV");
    // There is one amount for each letter, stored with the second letter of its pair: the -3 of
    // "AV" belongs to V.
    ASSERT_EQ(kernings.size(), 2u);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], -3);
    // Two advances of 10 less the kerning of 3.
    EXPECT_EQ(av->getContentSize().width, 17);
    // Codes beyond 65535 do not reach the atlas.
    gx::FontLetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(70000, def));
    EXPECT_EQ(atlas->getLineHeight(), 20);

    // Twice the font's own size: letters and lines twice as large.
    Label* big = place("AB\nA", "text.fnt", 20, 30, 32);
    // Size 32 over the font's 16 is a scale of 2: two letters of 10 make 40, two lines of 20 make
    // 80.
    EXPECT_EQ(big->getContentSize(), gx::Size(40, 80));
    EXPECT_EQ(big->getStringNumLines(), 2);
}

TEST_F(BitmapFontLabelTest, AMissingFontResetsTheLabel)
{
    Label* label = Label::create();
    // Set before the failing call, so that the reset has a text to clear.
    label->setString("kept?");
    gxtest::LogCapture log;
    EXPECT_FALSE(label->setBMFontFilePath(dir + "/missing.fnt"));
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_TRUE(log.contains("missing.fnt"));
    // A description whose page is missing fails too.
    gxtest::writeFile(dir + "/nopage.fnt", gxtest::bitmapFontText("nopage.png"));
    // The page name stays inside the folder, so the absent image is what makes this fail.
    EXPECT_FALSE(label->setBMFontFilePath(dir + "/nopage.fnt"));
}

}  // namespace bitmap_font_test
