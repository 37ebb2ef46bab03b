// System-font labels laid out for the text language, drawn and read back:
// Arabic paragraphs run right to left from the right edge whatever their
// first word, Japanese lines break between words and a one-line box
// shrinks a word rather than cut it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Device.h"
#include "support/Ink.h"
#include "text/Label.h"
#include "text/LabelFixture.h"

namespace label_language_test {

using gx::Label;
using gx::Size;
using gx::TextHAlignment;
using gx::TextVAlignment;
using gx::Vec2;
using gxtest::Frame;
using gxtest::Pixel;

bool lit(const Pixel& p)
{
    return p.r > 64;
}

// The words of a band of rows (y0 to y1) as blocks of ink columns separated
// by at least `gap` empty columns, from left to right.
std::vector<std::pair<int, int>> blocks(const Frame& frame, int y0, int y1, int gap)
{
    return gxtest::inkBlocks(
        frame.width, [&](int x) { return !frame.inkIn(x, y0, x, y1, lit).empty(); }, gap);
}

class LabelLanguageTest : public gxtest::LabelSceneTest {
protected:
    void TearDown() override
    {
        gx::Device::setTextLanguageSource(nullptr);
        gxtest::LabelSceneTest::TearDown();
    }

    void useLanguage(const std::string& language)
    {
        gx::Device::setTextLanguageSource([language] { return language; });
    }

    // A label of the application's kind, its box's bottom-left corner at
    // (x, y).
    Label* place(const std::string& text, float size, const Size& box, float x = 8, float y = 100,
                 TextHAlignment h = TextHAlignment::LEFT, TextVAlignment v = TextVAlignment::TOP)
    {
        Label* label = Label::createWithSystemFont(text, "Arial", size, box, h, v);
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(x, y));
        scene->addChild(label);
        return label;
    }

    // The width of a text's ink drawn alone.
    int inkWidth(const std::string& text, float size)
    {
        Label* label = place(text, size, Size::ZERO);
        const Frame::Box ink = draw().ink(lit);
        label->removeFromParent();
        return ink.width();
    }
};

TEST_F(LabelLanguageTest, ArabicParagraphsRunRightToLeftFromTheRightEdge)
{
    const int uikit = inkWidth("UIKit", 20);
    const struct {
        const char* language;
        std::string text;
        bool rightToLeft;
    } cases[] = {
        {"ar", "UIKit باستخدام", true},
        // The mark the sources once carried changes nothing.
        {"ar", "\u200fUIKit باستخدام", true},
        {"ar", "UIKit باستخدام\nCarthage والأطر", true},
        // Without the language the first letter decides, as Pango guesses.
        {"", "UIKit باستخدام", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " " + c.language);
        useLanguage(c.language);
        // A box from x 8 to 247.
        Label* label = place(c.text, 20, Size(240, 60), 8, 100);
        const Frame frame = draw();
        const Frame::Box ink = frame.ink(lit);
        ASSERT_FALSE(ink.empty());
        // The first line's words, at the box's top.
        const std::vector<std::pair<int, int>> words = blocks(frame, 141, 159, 5);
        ASSERT_GE(words.size(), 2u);
        if (c.rightToLeft) {
            EXPECT_GE(ink.right, 240) << "aligned to the box's right edge";
            EXPECT_GT(ink.left, 40);
            // "UIKit", the first word, is the right-hand one.
            EXPECT_NEAR(words.back().second - words.back().first + 1, uikit, 2);
        } else {
            EXPECT_LE(ink.left, 12);
            EXPECT_NEAR(words.front().second - words.front().first + 1, uikit, 2);
        }
        label->removeFromParent();
    }
}

TEST_F(LabelLanguageTest, JapaneseLinesBreakBetweenWords)
{
    useLanguage("ja");
    // 5.5 ems: Unicode's general rules break after the fifth character,
    // in the middle of the word 問題.
    Label* label = place("間違えた問題", 20, Size(110, 0));
    const Frame frame = draw();
    const float height = label->getContentSize().height;
    ASSERT_GT(height, 40);
    const int middle = 100 + static_cast<int>(height / 2);
    const Frame::Box first = frame.inkIn(0, middle, frame.width - 1, 100 + static_cast<int>(height), lit);
    const Frame::Box second = frame.inkIn(0, 100, frame.width - 1, middle - 1, lit);
    EXPECT_NEAR(first.width(), 80, 4) << "間違えた";
    EXPECT_NEAR(second.width(), 40, 4) << "問題";
}

TEST_F(LabelLanguageTest, AOneLineBoxShrinksAWordInsteadOfCuttingIt)
{
    const struct {
        const char* language;
        const char* text;
    } cases[] = {{"ja", "ネットワーク"}, {"ja", "セキュリティ"}, {"de", "Netzwerksicherheit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        useLanguage(c.language);
        // Wider than the box at 24 points; the box holds two lines of 24,
        // which the word broken in two would fill.
        Label* label = place(c.text, 24, Size(100, 60), 8, 100, TextHAlignment::CENTER, TextVAlignment::CENTER);
        label->setOverflow(Label::Overflow::SHRINK);
        const Frame frame = draw();
        const Frame::Box ink = frame.ink(lit);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, 8);
        EXPECT_LE(ink.right, 107);
        // One line, whole.
        EXPECT_GT(ink.bottom, 100);
        EXPECT_LT(ink.top, 159);
        EXPECT_LE(ink.height(), 20);
        label->removeFromParent();
    }
}

}  // namespace label_language_test
