// The quiz menu: nothing takes a touch before the buttons come 0.3 s after
// the scene, the grid of twelve or fifteen buttons in rows of five with
// their names and counts, the 1792 screen's smaller buttons, and where each
// button leads.
#include "QuizFixture.h"

#include <algorithm>

#include "core/Global.h"
#include "quizzes/SceanCuoTi.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "quizzes/SceanMianShiTi.h"
#include "quizzes/SceanShuaTi.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "text/Label.h"

namespace quiztest {
namespace quiz_menu_test {

class QuizMenuTest : public QuizTest {
protected:
    // An English bank with known counts: category 1 three questions,
    // category 2 one, category 5 none.
    void englishBank()
    {
        useLanguage("en");
        writeBank("en", {single("a", "1", {category(1)}), single("b", "1", {category(1), category(2)}),
                         single("c", "1", {category(1)}), single("d", "1", {category(3)})});
    }
    void chineseBank()
    {
        useLanguage("cn");
        const gx::Value entry(gx::ValueMap{{"question", gx::Value("问")}, {"answer", gx::Value("答")}});
        writeBank("cn", {single("一", "1", {category(1)})},
                  {gx::ValueVector(4, entry), gx::ValueVector(5, entry), gx::ValueVector(6, entry)});
    }
    SceanShuaTi* openMenu()
    {
        SceanShuaTi* menu = SceanShuaTi::create();
        show(menu);
        // Every button has faded in.
        wait(1.7f);
        return menu;
    }
    // Frame name of a sprite, by comparing with the cache's frames.
    static bool showsFrame(gx::Node* node, const std::string& frame)
    {
        auto* sprite = dynamic_cast<gx::Sprite*>(node);
        return sprite && spriteFrame(frame) && sprite->getSpriteFrame() &&
               sprite->getSpriteFrame()->getRect().equals(spriteFrame(frame)->getRect()) &&
               sprite->getTexture() == spriteFrame(frame)->getTexture();
    }
};

TEST_F(QuizMenuTest, NoButtonAndNoTouchBeforeTheBankIsLoaded)
{
    englishBank();
    openScreen(1334, 750);
    SceanShuaTi* menu = SceanShuaTi::create();
    start(menu);
    run(0.2f);
    EXPECT_EQ(menu->getChildByTag(11), nullptr);
    // The back button, where it will rest: nothing yet.
    tap(88, 670);
    run(0.05f);
    EXPECT_TRUE(sounds.effects.empty());
    EXPECT_EQ(running(), menu);
    run(0.1f);
    ASSERT_NE(menu->getChildByTag(11), nullptr);
    EXPECT_EQ(Global::getInstance()->questionBank.size(), 4u);
}

TEST_F(QuizMenuTest, EnglishGridHasTwelveButtonsInRowsOfFiveWithNamesAndCounts)
{
    englishBank();
    openScreen(1334, 750);
    SceanShuaTi* menu = openMenu();
    const QuizMenuLayout& l = menu->layout();
    EXPECT_EQ(l.nameFontSize, static_cast<int>(0.9 * 28));
    EXPECT_EQ(l.countFontSize, 22);
    EXPECT_EQ(menu->getChildByTag(23), nullptr);
    gx::SpriteFrame* blue = spriteFrame("itemBgBlue.png");
    ASSERT_NE(blue, nullptr);
    const float w = blue->getRect().size.width;
    const float h = blue->getRect().size.height;
    const int expectedCounts[10] = {3, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        gx::Node* button = menu->getChildByTag(10 + i);
        ASSERT_NE(button, nullptr);
        const int row = (i - 1) / 5;
        const int column = (i - 1) % 5;
        EXPECT_FLOAT_EQ(button->getPositionX(), l.gridX + column * static_cast<int>(w + 40));
        EXPECT_FLOAT_EQ(button->getPositionY(), l.gridY - row * static_cast<int>(h + 40));
        EXPECT_EQ(button->getAnchorPoint(), gx::Vec2(0, 1));
        EXPECT_EQ(button->getOpacity(), 255);
        const std::vector<std::string> texts = textsUnder(button);
        if (i <= 10) {
            EXPECT_TRUE(showsFrame(button, "itemBgBlue.png"));
            EXPECT_EQ(texts, (std::vector<std::string>{category(i), std::to_string(expectedCounts[i - 1])}));
        } else {
            EXPECT_TRUE(showsFrame(button, "itemBgYellow.png"));
            EXPECT_EQ(texts, (std::vector<std::string>{text(i + 1)}));
        }
    }
    // Button i fades in after 0.1 x i seconds.
    SceanShuaTi* fresh = SceanShuaTi::create();
    show(fresh);
    run(0.5f);
    EXPECT_GT(fresh->getChildByTag(11)->getOpacity(), 0);
    EXPECT_EQ(fresh->getChildByTag(22)->getOpacity(), 0);
}

// Every name at the menu's name size, centred in a box as wide as its
// button (blue: 0.4 of the width high, above the count; yellow: square),
// the longest names of French, Arabic and Japanese ("Multimédia",
// "تعدد المسارات", "セキュリティ") as large as their neighbours: on one line
// at their own size, inside their tile, on the phone, the 1792 phone that
// draws the tiles smaller, the tablet and the widest phone.
TEST_F(QuizMenuTest, NamesTakeTheNameSizeInBoxesAsWideAsTheirButtons)
{
    const struct {
        const char* language;
        float width, height;
    } cases[] = {{"fr", 1334, 750}, {"ar", 1334, 750}, {"ja", 1334, 750}, {"de", 1334, 750},
                 {"fr", 2048, 1536}, {"ar", 2048, 1536}, {"ja", 2048, 1536}, {"cn", 2048, 1536},
                 {"ar", 1792, 828}, {"ar", 2688, 1242}, {"cn", 2688, 1242}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(static_cast<int>(c.width)));
        useLanguage(c.language);
        openScreen(c.width, c.height);
        SceanShuaTi* menu = openMenu();
        const int size = menu->layout().nameFontSize;
        const int buttons = static_cast<int>(menu->menuEntries().size());
        for (int i = 1; i <= buttons; ++i) {
            gx::Node* button = menu->getChildByTag(10 + i);
            ASSERT_NE(button, nullptr);
            gx::Label* name = labelsUnder(button).at(0);
            SCOPED_TRACE(name->getString());
            const bool blue = i <= buttons - 2;
            const gx::Size tile = spriteFrame(blue ? "itemBgBlue.png" : "itemBgYellow.png")->getRect().size;
            const float w = tile.width;
            EXPECT_FLOAT_EQ(name->getSystemFontSize(), static_cast<float>(size));
            // The box, to the whole pixel its bitmap takes.
            EXPECT_NEAR(name->getContentSize().width, w, 1.0f);
            EXPECT_NEAR(name->getContentSize().height, blue ? 0.4f * w : w, 1.0f);
            EXPECT_EQ(name->getPosition(), gx::Vec2(0, blue ? 0.4f * w : 0));
            // The text as large as the same text set alone at that size.
            gx::Label* alone = gx::Label::createWithSystemFont(name->getString(), QuizScene::kFont,
                                                               static_cast<float>(size));
            const gx::Rect text = name->getTextRect();
            EXPECT_NEAR(text.size.width, alone->getContentSize().width, 1.0f);
            EXPECT_NEAR(text.size.height, alone->getContentSize().height, 1.0f);
            // Inside its box and its tile, in the tile's space.
            const InkBox ink = textInk(name);
            ASSERT_FALSE(ink.empty());
            const gx::Vec2 at = name->getPosition();
            EXPECT_GE(ink.left, 0);
            EXPECT_LE(ink.right, w);
            EXPECT_GE(ink.bottom, 0);
            EXPECT_LE(ink.top, name->getContentSize().height);
            EXPECT_LE(at.y + ink.top, tile.height);
            // A blue tile's name above its count.
            if (blue) {
                const InkBox count = textInk(labelsUnder(button).at(1));
                ASSERT_FALSE(count.empty());
                EXPECT_LT(count.top, at.y + ink.bottom);
            }
        }
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

// A name wider than its button wraps at the button's width, at the same
// size: two lines, each as wide as the word in it, inside the tile.
TEST_F(QuizMenuTest, ANameWiderThanItsButtonWraps)
{
    englishBank();
    openScreen(1334, 750);
    SceanShuaTi* menu = openMenu();
    gx::Label* name = labelsUnder(menu->getChildByTag(22)).at(0);
    const float size = static_cast<float>(menu->layout().nameFontSize);
    const gx::Size tile = spriteFrame("itemBgYellow.png")->getRect().size;
    gx::Label* word = gx::Label::createWithSystemFont(name->getString(), QuizScene::kFont, size);
    const gx::Size line = word->getContentSize();
    ASSERT_GT(2 * line.width, tile.width);
    name->setString(name->getString() + " " + name->getString());
    const gx::Rect text = name->getTextRect();
    EXPECT_FLOAT_EQ(name->getSystemFontSize(), size);
    EXPECT_NEAR(text.size.width, line.width, 1.0f);
    EXPECT_NEAR(text.size.height, 2 * line.height, 2.0f);
    const InkBox ink = textInk(name);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 0);
    EXPECT_LE(ink.right, tile.width);
    EXPECT_GE(ink.bottom, 0);
    EXPECT_LE(ink.top, tile.height);
}

// The subtitle's two lines stand below the last row of buttons, clear of
// them, on every phone (their rows reach lowest there) and the tablet.
TEST_F(QuizMenuTest, SubtitleStaysBelowTheButtons)
{
    const gx::Size screens[] = {{1334, 750}, {1792, 828}, {2208, 1242}, {2436, 1125},
                                {2532, 1170}, {2688, 1242}, {2048, 1536}};
    for (const gx::Size& screen : screens) {
        for (const char* language : {"ja", "de", "cn"}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(static_cast<int>(screen.width)));
            useLanguage(language);
            openScreen(screen.width, screen.height);
            SceanShuaTi* menu = openMenu();
            gx::Label* subtitle = nullptr;
            for (gx::Label* label : labelsUnder(menu))
                if (label->getString() == text(kTextQuizSubtitle))
                    subtitle = label;
            ASSERT_NE(subtitle, nullptr);
            float lowest = screen.height;
            for (int tag = 11; gx::Node* button = menu->getChildByTag(tag); ++tag)
                lowest = std::min(lowest, button->getPositionY() - button->getContentSize().height * button->getScale());
            const InkBox ink = textInk(subtitle);
            ASSERT_FALSE(ink.empty());
            const float bottom = subtitle->getPositionY() - subtitle->getContentSize().height / 2;
            EXPECT_LE(bottom + ink.top, lowest - 4) << bottom + ink.top << " / " << lowest;
            endDirector();
            drain();
            director = gx::Director::getInstance();
        }
    }
}

TEST_F(QuizMenuTest, ChineseGridHasFifteenButtonsWithTheInterviewSetSizes)
{
    chineseBank();
    openScreen(1334, 750);
    SceanShuaTi* menu = openMenu();
    EXPECT_EQ(menu->layout().nameFontSize, 28);
    for (int i = 11; i <= 15; ++i) {
        SCOPED_TRACE(i);
        gx::Node* button = menu->getChildByTag(10 + i);
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(button->getPositionX(), menu->getChildByTag(11 + (i - 1) % 5)->getPositionX());
    }
    EXPECT_TRUE(showsFrame(menu->getChildByTag(23), "itemBgBlue.png"));
    EXPECT_EQ(textsUnder(menu->getChildByTag(21)), (std::vector<std::string>{"面试题一", "4"}));
    EXPECT_EQ(textsUnder(menu->getChildByTag(23)), (std::vector<std::string>{"面试题三", "6"}));
    EXPECT_TRUE(showsFrame(menu->getChildByTag(24), "itemBgYellow.png"));
    EXPECT_EQ(textsUnder(menu->getChildByTag(25)), (std::vector<std::string>{text(kTextRandomQuizButton)}));
}

TEST_F(QuizMenuTest, At1792TheButtonsAreSmallerButSpacedByTheirFullSize)
{
    englishBank();
    openScreen(1792, 828);
    SceanShuaTi* menu = openMenu();
    gx::Node* first = menu->getChildByTag(11);
    gx::Node* second = menu->getChildByTag(12);
    gx::Node* sixth = menu->getChildByTag(16);
    ASSERT_TRUE(first && second && sixth);
    EXPECT_FLOAT_EQ(first->getScale(), 0.8f);
    const gx::Size frame = spriteFrame("itemBgBlue.png")->getRect().size;
    EXPECT_FLOAT_EQ(second->getPositionX() - first->getPositionX(), static_cast<int>(frame.width + 16));
    EXPECT_FLOAT_EQ(first->getPositionY() - sixth->getPositionY(), static_cast<int>(frame.height + 16));
    EXPECT_EQ(menu->layout().gridX, 270);
}

TEST_F(QuizMenuTest, BackFromAQuestionScreenTheMenuHasAllItsButtons)
{
    // The question screen lets every frame nothing shows go when it goes,
    // while the new menu has not built its buttons yet.
    englishBank();
    openScreen(1334, 750);
    openMenu();
    tapTag(11);
    settle();
    ASSERT_NE(runningAs<SceanDaTi>(), nullptr);
    run(1.0f);
    tapTag(1);
    settle();
    auto* menu = runningAs<SceanShuaTi>();
    ASSERT_NE(menu, nullptr);
    run(1.7f);
    for (int tag = 11; tag <= 22; ++tag)
        EXPECT_NE(menu->getChildByTag(tag), nullptr) << tag;
    EXPECT_TRUE(showsFrame(menu->getChildByTag(22), "itemBgYellow.png"));
}

TEST_F(QuizMenuTest, EachButtonOpensItsScreen)
{
    openScreen(1334, 750);
    const struct {
        const char* language;
        int tag;
        const char* opens;
        int category;
        int interviewSet;
    } cases[] = {
        {"en", 11, "practice", 1, 0}, {"en", 13, "practice", 3, 0}, {"en", 12, "practice", 2, 0},
        {"en", 21, "wrong book", 0, 0}, {"en", 22, "random", 0, 0},   {"cn", 11, "practice", 1, 0},
        {"cn", 21, "interview", 0, 1},  {"cn", 23, "interview", 0, 3}, {"cn", 24, "wrong book", 0, 0},
        {"cn", 25, "random", 0, 0},     {"en", 1, "home", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.tag));
        if (std::string(c.language) == "en")
            englishBank();
        else
            chineseBank();
        Global* global = Global::getInstance();
        global->quizCategory = 0;
        global->interviewSet = 0;
        openMenu();
        sounds.effects.clear();
        tapTag(c.tag);
        settle();
        EXPECT_EQ(sounds.effects, (std::vector<std::string>{"click.mp3"}));
        const std::string opens = c.opens;
        if (opens == "practice") {
            EXPECT_NE(runningAs<SceanDaTi>(), nullptr);
            EXPECT_EQ(global->quizCategory, c.category);
            EXPECT_EQ(global->quizCategoryName, category(c.category));
        } else if (opens == "wrong book") {
            EXPECT_NE(runningAs<SceanCuoTi>(), nullptr);
        } else if (opens == "random") {
            EXPECT_NE(runningAs<SceanDaTiSuiJi>(), nullptr);
        } else if (opens == "interview") {
            EXPECT_NE(runningAs<SceanMianShiTi>(), nullptr);
            EXPECT_EQ(global->interviewSet, c.interviewSet);
        } else {
            auto* home = runningAs<shelltest::StubScreen>();
            ASSERT_NE(home, nullptr);
            EXPECT_EQ(home->screen, Screen::Home);
        }
    }
}

}  // namespace quiz_menu_test
}  // namespace quiztest
