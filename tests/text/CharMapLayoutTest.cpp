/*
 * Checks label layout on a character map whose cells are all the same size, so that line widths,
 * offsets and ink counts can be worked out by hand. Most tests make a label with the fixture's
 * helper, change its settings and then read lines, letters or quads. Where a getContentSize() call
 * drops its result, it is there to bring the layout up to date before those are read. The last
 * test uses the atlas label instead, with a map of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteBatchNode.h"
#include "support/LogCapture.h"
#include "text/FontAtlasCache.h"
#include "text/FontFixtures.h"
#include "text/Label.h"
#include "text/LabelAtlas.h"
#include "text/LabelFixture.h"

namespace char_map_layout_test {

using gx::Label;
using gx::Size;
using gx::TextHAlignment;
using gx::TextVAlignment;
using gx::Vec2;
using gxtest::Frame;
using gxtest::Pixel;

// A character map of 16 x 3 cells of 10 x 16 pixels from the space (32):
// every cell but the space's has ink. Its glyphs are 10 x 16 with an
// advance of 10 and no offsets, so layouts are easy to compute.
class CharMapTest : public gxtest::LabelSceneTest {
protected:
    void SetUp() override
    {
        LabelSceneTest::SetUp();
        // A fatal failure in the base SetUp does not stop this function by itself.
        if (HasFatalFailure())
            return;
        dir = gxtest::tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        map = dir + "/map.png";
        // 16 columns by 3 rows give 48 cells, for the codes 32 to 79. Test texts must therefore
        // stay between the space and 'O'.
        gxtest::writePng(map, 160, 48, gxtest::cellImage(160, 48, 10, 16, [](int cell) { return cell != 0; }));
    }

    void TearDown() override
    {
        drain();
        // Each test writes its own map, so atlases cached by one test are dropped before the next.
        gx::FontAtlasCache::purgeCachedData();
        LabelSceneTest::TearDown();
    }

    // The lower left corner is at (20, 100), the origin of the pixel figures below. A width of 0
    // means no wrapping, a height of 0 a box as tall as its lines.
    Label* label(const std::string& text, float width = 0, float height = 0)
    {
        Label* l = Label::create();
        EXPECT_TRUE(l->setCharMap(map, 10, 16, ' '));
        l->setString(text);
        l->setDimensions(width, height);
        l->setAnchorPoint(Vec2::ZERO);
        l->setPosition(Vec2(20, 100));
        scene->addChild(l);
        return l;
    }

    // The quads the label's page holds.
    static int64_t quads(Label* l)
    {
        // Called for its effect: the quads must match the current text and settings before they
        // are counted.
        l->getContentSize();
        return l->getBatchNodes().at(0)->getTextureAtlas()->getTotalQuads();
    }

    std::string dir;
    std::string map;
};

TEST_F(CharMapTest, LinesBreakByWordAndByCharacter)
{
    struct Case {
        const char* what;
        const char* text;
        float width;
        int lines;
        // Widths of the lines, in order.
        std::vector<float> widths;
    };
    // In the second case "AAAA BBBB " fills the 100 with its trailing space counted, and CC moves
    // down. In the third, three cells of 10 fit in 35 and a fourth would not.
    const Case cases[] = {
        {"one line", "ABC DE", 0, 1, {60}},
        {"a word that would pass moves whole", "AAAA BBBB CC", 100, 2, {100, 20}},
        {"a word longer than the box is cut", "ABCDEFG", 35, 3, {30, 30, 10}},
        {"a newline", "AB\nCD", 0, 2, {20, 20}},
        {"a trailing newline adds a line", "AB\n", 0, 2, {20, 0}},
        {"a glyph wider than the box stays on its line", "A", 5, 1, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Label* l = label(c.text, c.width);
        EXPECT_EQ(l->getStringNumLines(), c.lines);
        EXPECT_EQ(l->getLinesWidth(), c.widths);
        EXPECT_EQ(l->getTextDesiredHeight(), 16.0f * c.lines);
        EXPECT_EQ(l->getContentSize().height, 16.0f * c.lines);
        l->removeFromParent();
    }
    // By character: the same text breaks inside words.
    Label* l = label("AAAA BBBB CC", 100);
    l->setLineBreakWithoutSpace(true);
    l->getContentSize();
    // Ten cells fill the width and the tenth is the space before CC, so the widths equal those of
    // wrapping by word.
    EXPECT_EQ(l->getLinesWidth(), (std::vector<float>{100, 20}));
}

TEST_F(CharMapTest, AlignmentPlacesLinesInTheBox)
{
    Label* l = label("ABCDEF", 100, 0);
    l->setAlignment(TextHAlignment::CENTER, TextVAlignment::TOP);
    l->getContentSize();
    ASSERT_EQ(l->getLinesOffsetX().size(), 1u);
    // The six letters are 60 wide in a box of 100: (100 - 60) / 2 = 20 when centred, and the full
    // 40 when aligned right.
    EXPECT_EQ(l->getLinesOffsetX()[0], 20);
    l->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP);
    l->getContentSize();
    EXPECT_EQ(l->getLinesOffsetX()[0], 40);

    // A fixed height: the block centred in it.
    l->setDimensions(100, 100);
    l->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER);
    const Frame frame = draw();
    const Frame::Box ink = frame.bright();
    ASSERT_FALSE(ink.empty());
    // The line's cells from y 100 + 42 to 100 + 58, ink inside the borders.
    EXPECT_EQ(ink.bottom, 100 + 42 + 1);
    // Top and right are the last pixels with ink, not one past them. The line covers rows 142 to
    // 157, and its blank border leaves 156.
    EXPECT_EQ(ink.top, 100 + 58 - 2);
    EXPECT_EQ(ink.left, 21);
    EXPECT_EQ(ink.right, 20 + 60 - 2);
}

TEST_F(CharMapTest, ClampAndBackspace)
{
    // Letters whose centre lies outside the box are not drawn.
    Label* l = label("ABCDE", 30, 16);
    // Without wrapping the five letters stay on one line, 50 wide. Their centres lie at 5, 15, 25,
    // 35 and 45, so three fall inside the box of 30.
    l->enableWrap(false);
    l->setOverflow(Label::Overflow::CLAMP);
    EXPECT_EQ(quads(l), 3);
    l->setOverflow(Label::Overflow::NONE);
    EXPECT_EQ(quads(l), 5);

    // A backspace: the next letter prints where the pen is, without moving
    // it.
    Label* b = label("A\bBC");
    b->getContentSize();
    const auto& infos = b->getLetterInfos();
    ASSERT_GE(infos.size(), 4u);
    // The backspace keeps an entry of its own, marked invalid, so indices still match the string.
    // B and C both stand at 10, because B did not move the pen.
    EXPECT_FALSE(infos[1].valid);
    EXPECT_EQ(infos[0].positionX, 0);
    EXPECT_EQ(infos[2].positionX, 10);
    EXPECT_EQ(infos[3].positionX, 10);
}

TEST_F(CharMapTest, LettersMoveTintAndHideTheirQuads)
{
    Label* l = label("AB");
    gx::Sprite* a = l->getLetter(0);
    ASSERT_NE(a, nullptr);
    // Asking again gives the same sprite, so changes made to a letter are not lost.
    EXPECT_EQ(l->getLetter(0), a);
    EXPECT_EQ(l->getLetter(2), nullptr);
    EXPECT_EQ(l->getLetter(-1), nullptr);
    gx::TextureAtlas* atlas = l->getBatchNodes().at(0)->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 2);

    a->setVisible(false);
    // A hidden letter keeps its quad with zero alpha, so the quads of the other letters keep their
    // indices.
    EXPECT_EQ(atlas->getQuads()[0].tl.colors.a, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 2) << "hidden, not removed";
    Frame frame = draw();
    // A cell of 10 x 16 without its one-pixel border has 8 x 14 pixels of ink.
    EXPECT_EQ(frame.bright().count, 8 * 14) << "only B shows";

    a->setVisible(true);
    a->setColor(gx::Color3B(255, 0, 0));
    a->setPosition(a->getPosition() + Vec2(0, 30));
    frame = draw();
    const Frame::Box red = frame.ink([](const Pixel& p) { return p.r > 200 && p.g < 50; });
    EXPECT_EQ(red.count, 8 * 14);
    // The line starts at y 100 and the letter was raised by 30.
    EXPECT_GE(red.bottom, 130);

    // A shorter text drops the letter beyond it.
    gx::Sprite* b = l->getLetter(1);
    ASSERT_NE(b, nullptr);
    l->setString("A");
    // Lays the shorter text out, which detaches the sprite of the second letter.
    l->getContentSize();
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(l->getLetter(1), nullptr);

    // System-font labels have no letters.
    Label* system = Label::createWithSystemFont("AB", "Arial", 20);
    EXPECT_EQ(system->getLetter(0), nullptr);
}

TEST_F(CharMapTest, PropertyListsAndTheirFailures)
{
    // Writes a property list into the test's folder and returns its path. A width of 0 leaves the
    // itemWidth key out altogether, which makes the incomplete list below.
    const auto writePlist = [this](const std::string& name, const std::string& image, int width, int height) {
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>textureFilename</key><string>" +
            image + "</string>";
        if (width > 0)
            xml += "<key>itemWidth</key><integer>" + std::to_string(width) + "</integer>";
        xml += "<key>itemHeight</key><integer>" + std::to_string(height) +
               "</integer><key>firstChar</key><integer>32</integer></dict></plist>\n";
        gxtest::writeFile(dir + "/" + name, xml);
        return dir + "/" + name;
    };
    Label* l = Label::create();
    EXPECT_TRUE(l->setCharMap(writePlist("good.plist", "map.png", 10, 16)));
    l->setString("AB");
    EXPECT_EQ(l->getContentSize(), Size(20, 16));

    gxtest::LogCapture log;
    EXPECT_FALSE(l->setCharMap(writePlist("nowidth.plist", "map.png", 0, 16)));
    EXPECT_TRUE(log.contains("nowidth.plist"));
    EXPECT_FALSE(l->setCharMap(writePlist("escape.plist", "../map.png", 10, 16)));
    EXPECT_TRUE(log.contains("outside its folder"));
    EXPECT_FALSE(l->setCharMap(dir + "/none.png", 10, 16, 32));
    // The image is the good one here, so the cell width of 0 is what is refused.
    EXPECT_FALSE(l->setCharMap(map, 0, 16, 32));
}

TEST_F(CharMapTest, TheAtlasLabelDrawsOneCellACharacter)
{
    // 512 x 64 with cells of 16 x 32: 32 columns, 2 rows.
    const std::string wide = dir + "/wide.png";
    gxtest::writePng(wide, 512, 64, gxtest::cellImage(512, 64, 16, 32, [](int) { return true; }));
    gx::Texture2D* texture = director->getTextureCache()->addImage(wide);
    ASSERT_NE(texture, nullptr);
    gx::LabelAtlas* label = gx::LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("0123", texture, 16, 32, '0'));
    // Four characters of 16 x 32 in a single row.
    EXPECT_EQ(label->getContentSize(), Size(64, 32));
    label->setTag(7);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '0123'>");

    label->setString("0123456789");
    EXPECT_EQ(label->getContentSize(), Size(160, 32));
    // The longer text needs ten quads, so the atlas must have grown to hold them.
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10);
    label->setString("01");
    EXPECT_EQ(label->getContentSize(), Size(32, 32));
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10) << "the room stays";

    label->setPosition(Vec2(10, 100));
    scene->addChild(label);
    const Frame frame = draw();
    // Two cells of 16 x 32, each with 14 x 30 pixels of ink inside its border: 840.
    EXPECT_EQ(frame.bright().count, 2 * 14 * 30);
}

}  // namespace char_map_layout_test
