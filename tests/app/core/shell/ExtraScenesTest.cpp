// The extra scenes of the top bar: honours, tips, interface language, other
// apps and the news page: what they show at several design sizes and in
// several languages, what taps on them do, and what they draw.
#include "ShellFixture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/InterfaceLanguages.h"
#include "core/LocalizedTextTable.h"
#include "core/shell/Blogs.h"
#include "core/shell/SceanHonor.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/SceanLanguage.h"
#include "core/shell/SceanProducts.h"
#include "core/shell/SceanTips.h"
#include "core/shell/TopBar.h"
#include "foundation/UserDefault.h"
#include "platform/Application.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/Sprite.h"
#include "scene/TransitionScene.h"
#include "text/Label.h"
#include "ui/extension/TableView.h"

namespace shelltest {
namespace extra_scenes_test {

const gxtest::Pixel kBackground = {50, 56, 64, 255};

// The application, for the links the other-apps list opens.
class LinkApplication : public gx::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool openURL(const std::string& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class ExtraScenesTest : public ShellTest {
protected:
    template <class T>
    T* startScene(float w, float h)
    {
        openScreen(w, h);
        T* scene = T::create();
        start(scene);
        return scene;
    }

    static gx::extension::TableView* table(gx::Scene* scene)
    {
        return dynamic_cast<gx::extension::TableView*>(scene->getChildByTag(TopBar::kTableTag));
    }

    // The honours' labels in the order added: the rules (drawn above the
    // tree), then the titles and numbers.
    static std::vector<gx::Label*> honourLabels(gx::Node* honours)
    {
        std::vector<gx::Label*> found;
        for (gx::Node* child : honours->getChildren()) {
            if (auto* label = dynamic_cast<gx::Label*>(child))
                found.push_back(label);
        }
        std::stable_partition(found.begin(), found.end(),
                              [](gx::Label* label) { return label->getLocalZOrder() == 11; });
        return found;
    }

    // The cell at `index` as the table shows it (null when not shown).
    static gx::extension::TableViewCell* cell(gx::Scene* scene, ssize_t index)
    {
        gx::extension::TableView* view = table(scene);
        return view ? view->cellAtIndex(index) : nullptr;
    }

    // Whether some surface pixel inside the design rectangle is farther
    // than `tolerance` from `colour`.
    bool anyPixelOff(float x0, float y0, float x1, float y1, const gxtest::Pixel& colour, int tolerance = 30) const
    {
        const float stepX = width / static_cast<float>(kSurface);
        const float stepY = height / static_cast<float>(kSurface);
        for (float y = y0; y < y1; y += stepY) {
            for (float x = x0; x < x1; x += stepX) {
                if (!gxtest::near(pixelAt(x, y), colour, tolerance))
                    return true;
            }
        }
        return false;
    }

    // Whether some surface pixel inside the design rectangle satisfies `test`.
    template <class Test>
    bool anyPixel(float x0, float y0, float x1, float y1, Test test) const
    {
        const float stepX = width / static_cast<float>(kSurface);
        const float stepY = height / static_cast<float>(kSurface);
        for (float y = y0; y < y1; y += stepY) {
            for (float x = x0; x < x1; x += stepX) {
                if (test(pixelAt(x, y)))
                    return true;
            }
        }
        return false;
    }
};

// ---- honours -------------------------------------------------------------------------------------

struct HonourCase {
    float width, height;
    const char* language;
    gx::Vec2 rules, scoreTitle, score, defeatTitle, defeat;
    gx::Size rulesBox;
    int fontSize;
    float treeScale;
    gx::Vec2 tree;
};

TEST_F(ExtraScenesTest, HonoursLabelsAndTreeStandWhereTheLayoutSays)
{
    // The rules' box is 980k x 280k (for right-aligned text at the screens
    // it would run past, see below).
    const HonourCase cases[] = {
        {1334, 750, "cn", {88, 20}, {88, 326}, {235, 319}, {88, 260}, {270, 253}, {980, 280}, 24, 1, {320, 0}},
        {1334, 750, "en", {88, 20}, {88, 326}, {300, 319}, {88, 260}, {300, 253}, {980, 280}, 24, 1, {320, 0}},
        {2048, 1536, "cn", {160, 60}, {160, 504}, {384, 490}, {160, 404}, {428, 390}, {1960, 560}, 34, 1, {0, 0}},
        {2048, 1536, "de", {160, 60}, {160, 504}, {460, 490}, {160, 404}, {460, 390}, {1960, 560}, 34, 1, {0, 0}},
        {1792, 828, "en", {130, 50}, {130, 422}, {420, 408}, {130, 320}, {420, 306}, {1960, 560}, 30, 0.62f, {420, 0}},
        {2224, 1668, "cn", {160, 60}, {160, 504}, {404, 490}, {160, 404}, {440, 390}, {1960, 560}, 38, 1.15f, {0, 0}},
        {2688, 1242, "ja", {200, 50}, {200, 522}, {560, 508}, {200, 420}, {560, 406}, {1960, 560}, 40, 0.9f, {450, 0}},
    };
    Global::getInstance()->progress().addTotalScore(3400);
    for (const HonourCase& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + " " + c.language);
        useLanguage(c.language);
        SceanHonor* honours = startScene<SceanHonor>(c.width, c.height);
        const std::vector<gx::Label*> labels = honourLabels(honours);
        ASSERT_EQ(labels.size(), 5u);
        const float k = static_cast<float>(honours->honourScale);
        const gx::Vec2 targets[] = {c.rules, c.scoreTitle, c.score, c.defeatTitle, c.defeat};
        // They start 100 k below, transparent, and rise into place.
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(labels[i]->getPositionY(), targets[i].y - 100 * k) << i;
            EXPECT_EQ(labels[i]->getOpacity(), 0) << i;
        }
        run(1.1f);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(labels[i]->getPosition(), targets[i]) << i;
            EXPECT_EQ(labels[i]->getOpacity(), 255) << i;
            EXPECT_EQ(labels[i]->getAnchorPoint(), gx::Vec2(0, 0)) << i;
            EXPECT_EQ(labels[i]->getVerticalAlignment(), gx::TextVAlignment::BOTTOM) << i;
        }
        EXPECT_EQ(labels[0]->getString(), LocalizedTextTable::text(kTextScoringRules, c.language));
        EXPECT_EQ(labels[1]->getString(), LocalizedTextTable::text(kTextScore, c.language));
        EXPECT_EQ(labels[2]->getString(), "3400");
        EXPECT_EQ(labels[3]->getString(), LocalizedTextTable::text(kTextDefeated, c.language));
        EXPECT_EQ(labels[0]->getSystemFontSize(), c.fontSize);
        EXPECT_EQ(labels[1]->getSystemFontSize(), static_cast<int>(static_cast<float>(c.fontSize) * 1.3f));
        EXPECT_EQ(labels[2]->getSystemFontSize(), static_cast<int>(static_cast<float>(c.fontSize) * 2.4f));
        EXPECT_EQ(labels[4]->getSystemFontName(), "Arial");
        EXPECT_EQ(labels[0]->getDimensions(), c.rulesBox);
        EXPECT_EQ(labels[0]->getOverflow(), gx::Label::Overflow::SHRINK);
        // The titles and numbers have no box: each is as large as its text.
        for (size_t i = 1; i < 5; ++i)
            EXPECT_EQ(labels[i]->getDimensions(), gx::Size::ZERO) << i;
        gx::Node* tree = honours->getChildByTag(SceanHonor::kTreeTag);
        ASSERT_NE(tree, nullptr);
        EXPECT_FLOAT_EQ(tree->getScale(), c.treeScale);
        EXPECT_EQ(tree->getPosition(), c.tree);
        EXPECT_EQ(tree->getLocalZOrder(), 10);
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

// The rules keep their box of 980k x 280k wherever their text is aligned
// left, also where the box reaches past the screen's right edge (1024,
// 1792, 2048): each rule stays on its own line there. Right-aligned rules
// (Arabic) in such a box would end off the screen: theirs ends as far from
// the right edge as it starts from the left one. Elsewhere the Arabic rules
// keep the box too.
TEST_F(ExtraScenesTest, HonoursRulesKeepTheirBoxUnlessRightAlignedTextWouldLeaveTheScreen)
{
    const struct {
        float width, height;
        const char* language;
        gx::Size box;
    } cases[] = {
        {1024, 768, "en", {980, 280}},        {1024, 768, "fr", {980, 280}},
        {1024, 768, "es", {980, 280}},        {1792, 828, "en", {1960, 560}},
        {1792, 828, "fr", {1960, 560}},       {1792, 828, "es", {1960, 560}},
        {2048, 1536, "en", {1960, 560}},      {2048, 1536, "fr", {1960, 560}},
        {2048, 1536, "es", {1960, 560}},      {1024, 768, "ar", {1024 - 160, 280}},
        {1792, 828, "ar", {1792 - 260, 560}}, {2048, 1536, "ar", {2048 - 320, 560}},
        {2436, 1125, "ar", {1960, 560}},      {1334, 750, "ar", {980, 280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + " " + c.language);
        useLanguage(c.language);
        openScreen(c.width, c.height);
        SceanHonor* honours = SceanHonor::create();
        ASSERT_NE(honours, nullptr);
        gx::Label* rules = honourLabels(honours).at(0);
        EXPECT_EQ(rules->getDimensions(), c.box);
        EXPECT_EQ(honours->rulesBox, c.box);
        const gx::Rect lines = rules->getTextRect();
        const float x = rules->getPositionX();
        EXPECT_GE(x + lines.getMinX(), 0);
        EXPECT_LE(x + lines.getMaxX(), c.width);
        if (std::string(c.language) == "ar") {
            // Aligned right: the lines end at the box's right edge.
            EXPECT_NEAR(lines.getMaxX(), c.box.width, 1);
        } else {
            // Aligned left, one line per paragraph: as high as the text
            // laid out without a box.
            EXPECT_EQ(lines.getMinX(), 0);
            gx::Label* unwrapped =
                gx::Label::createWithSystemFont(rules->getString(), "fonts/arial.ttf", rules->getSystemFontSize(),
                                                gx::Size::ZERO, gx::TextHAlignment::LEFT, gx::TextVAlignment::BOTTOM);
            ASSERT_NE(unwrapped, nullptr);
            EXPECT_NEAR(lines.size.height, unwrapped->getTextRect().size.height, 1);
        }
        drain();
    }
}

// The design sizes of the ten screens.
const gx::Size kHonourScreens[] = {{1334, 750},  {1792, 828},  {2208, 1242}, {2436, 1125}, {2532, 1170},
                                   {2688, 1242}, {2048, 1536}, {2224, 1668}, {2266, 1488}, {2388, 1668}};

// Each title's ink ends before its number's begins, in every language: the
// numbers' places are fixed, the titles' lengths are the language's (the
// Chinese titles' closing full-width colons reach under their numbers'
// places, their dots stay left of them). The 2388 screen leaves every title
// the least room for its size; the phone, the smallest.
TEST_F(ExtraScenesTest, HonoursTitlesEndBeforeTheirNumbers)
{
    Global::getInstance()->progress().addTotalScore(3400);
    for (const gx::Size& screen : {gx::Size(2388, 1668), gx::Size(1334, 750)}) {
        openScreen(screen.width, screen.height);
        for (const char* language : kLanguageCodes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(screen.width)) + " " + language);
            useLanguage(language);
            SceanHonor* honours = SceanHonor::create();
            ASSERT_NE(honours, nullptr);
            const std::vector<gx::Label*> labels = honourLabels(honours);
            ASSERT_EQ(labels.size(), 5u);
            for (size_t title : {size_t(1), size_t(3)}) {
                gx::Label* name = labels[title];
                gx::Label* number = labels[title + 1];
                const float end = name->getPositionX() + textInk(name).right;
                const float begin = number->getPositionX() + textInk(number).left;
                EXPECT_LT(end, begin) << name->getString();
            }
            drain();
        }
    }
}

// Relative luminance of a colour, and the contrast of two luminances (1 to
// 21), as the accessibility guidelines define them.
double luminance(const gxtest::Pixel& p)
{
    auto linear = [](uint8_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The five texts once risen into place, phone and tablet in the languages of
// the longer texts, the other screens each in one of them: no two texts'
// ink touches, each stays on the screen, and wherever the rules' lines run
// (over the trunk and the grass, which they cross on most screens) what
// lies behind them contrasts with their grey as a large text needs (3:1).
TEST_F(ExtraScenesTest, HonoursTextsStandApartAndTheRulesReadOverTheTree)
{
    // A score whose defeat count has six digits.
    Global::getInstance()->progress().addTotalScore(3400);
    std::vector<std::pair<gx::Size, std::string>> cases;
    for (const gx::Size& screen : {gx::Size(1334, 750), gx::Size(2048, 1536)}) {
        for (const char* language : {"de", "ja", "ar", "fr", "cn"})
            cases.push_back({screen, language});
    }
    const char* const languages[] = {"ja", "cn", "de", "ar"};
    for (size_t i = 0; i < std::size(kHonourScreens); ++i) {
        if (kHonourScreens[i].width != 1334 && kHonourScreens[i].width != 2048)
            cases.push_back({kHonourScreens[i], languages[i % 4]});
    }
    const double text = luminance({169, 169, 169, 255});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.first.width)) + " " + c.second);
        useLanguage(c.second);
        SceanHonor* honours = startScene<SceanHonor>(c.first.width, c.first.height);
        run(1.2f, 0.2f);
        const std::vector<gx::Label*> labels = honourLabels(honours);
        ASSERT_EQ(labels.size(), 5u);
        std::vector<InkBox> inks;
        for (gx::Label* label : labels) {
            inks.push_back(inkOf(label));
            const InkBox& ink = inks.back();
            ASSERT_FALSE(ink.empty()) << label->getString();
            EXPECT_TRUE(ink.left >= 0 && ink.bottom >= 0 && ink.right <= width && ink.top <= height)
                << label->getString();
        }
        for (size_t i = 0; i < inks.size(); ++i) {
            for (size_t j = i + 1; j < inks.size(); ++j) {
                const bool apart = inks[i].right <= inks[j].left || inks[j].right <= inks[i].left ||
                                   inks[i].top <= inks[j].bottom || inks[j].top <= inks[i].bottom;
                EXPECT_TRUE(apart) << labels[i]->getString() << " / " << labels[j]->getString();
            }
        }

        // Behind the rules' lines, the tree and the background alone.
        for (gx::Label* label : labels)
            label->setVisible(false);
        frame(kFrame);
        const gx::Rect lines = labels[0]->getTextRect();
        const gx::Vec2 from = labels[0]->convertToWorldSpace(lines.origin);
        const gx::Vec2 to = labels[0]->convertToWorldSpace(lines.origin + gx::Vec2(lines.size.width, lines.size.height));
        const std::vector<gxtest::Pixel> pixels = gxtest::GLTestContext::readRect(0, 0, kSurface, kSurface);
        double worst = 21;
        for (int y = static_cast<int>(from.y / height * kSurface); y < static_cast<int>(to.y / height * kSurface); ++y) {
            for (int x = static_cast<int>(from.x / width * kSurface); x < static_cast<int>(to.x / width * kSurface);
                 ++x)
                worst = std::min(worst, contrast(text, luminance(pixels[static_cast<size_t>(y) * kSurface + x])));
        }
        EXPECT_GE(worst, 3.0);
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ExtraScenesTest, ApplesGrowWithTheScoreAndTheGoldenAppleBringsTheShower)
{
    const struct {
        int score;
        int apples;       // on the tree, the golden one included
        float lastShown;  // when the last apple has faded in
        bool shower;
    } cases[] = {
        {999, 0, 0, false},
        {1000, 1, 2.0f, false},
        {9999, 9, 6.0f, false},
        {10000, 10, 6.5f, true},
        {250000, 10, 6.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        gx::UserDefault::destroyInstance();
        ::setenv("GX_PREFERENCES_PATH",
                 gxtest::tempDir("shell/apples/" + std::to_string(c.score)).c_str(), 1);
        Global::getInstance()->progress().addTotalScore(c.score);
        SceanHonor* honours = startScene<SceanHonor>(1334, 750);
        gx::Node* tree = honours->getChildByTag(SceanHonor::kTreeTag);
        ASSERT_NE(tree, nullptr);
        // Six layers of tree, then the apples.
        ASSERT_EQ(tree->getChildrenCount(), static_cast<size_t>(6 + c.apples));
        std::vector<gx::Node*> apples(tree->getChildren().begin() + 6, tree->getChildren().end());
        for (size_t i = 0; i < apples.size(); ++i) {
            auto* apple = static_cast<gx::Sprite*>(apples[i]);
            EXPECT_EQ(apple->getSpriteFrame(), spriteFrame("apple" + std::to_string(i + 1) + ".png")) << i;
        }
        // The first apple waits 1.5 s, each next one 0.5 s more; the shower
        // starts as the golden apple begins to show, after 6 s.
        run(1.45f);
        for (gx::Node* apple : apples)
            EXPECT_EQ(apple->getOpacity(), 0);
        wait(5.9f - 1.45f);
        if (c.lastShown > 5.9f) {
            EXPECT_LT(apples.back()->getOpacity(), 255);
        }
        EXPECT_EQ(honours->getChildByTag(SceanHonor::kShowerTag), nullptr);
        wait(0.8f);
        for (gx::Node* apple : apples)
            EXPECT_EQ(apple->getOpacity(), 255);
        auto* shower = dynamic_cast<gx::ParticleSystemQuad*>(honours->getChildByTag(SceanHonor::kShowerTag));
        EXPECT_EQ(shower != nullptr, c.shower);
        if (shower) {
            EXPECT_EQ(shower->getTotalParticles(), 90);
            EXPECT_EQ(shower->getPosition(), gx::Vec2(667 + 300, 750 + 60));
            EXPECT_FLOAT_EQ(shower->getDuration(), -1);
            EXPECT_EQ(shower->getLocalZOrder(), 1);
            // It keeps showering.
            wait(1.0f);
            EXPECT_GT(shower->getParticleCount(), 0);
        }
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ExtraScenesTest, TheDefeatCountFollowsTheScore)
{
    // A score of 0 defeats nobody; 40 points defeat 575 to 586.
    for (int r : {0, 1, 4999, 9999}) {
        EXPECT_EQ(SceanHonor::defeatCount(0, r), 0);
        const int forty = SceanHonor::defeatCount(40, r);
        EXPECT_GE(forty, 575);
        EXPECT_LE(forty, 586);
    }
    // From 1000 points on the base is three times higher.
    EXPECT_EQ(SceanHonor::defeatCount(1000, 0), 43142);
    EXPECT_EQ(SceanHonor::defeatCount(999, 0), 14366);
    // A score so high the count leaves the integers stays the highest count.
    EXPECT_EQ(SceanHonor::defeatCount(2000000000, 9999), INT_MAX);

    Global::getInstance()->progress().addTotalScore(40);
    SceanHonor* honours = startScene<SceanHonor>(1334, 750);
    const std::vector<gx::Label*> labels = honourLabels(honours);
    ASSERT_EQ(labels.size(), 5u);
    const int shown = std::stoi(labels[4]->getString());
    EXPECT_GE(shown, 575);
    EXPECT_LE(shown, 586);
}

TEST_F(ExtraScenesTest, TheTreeFadesInOnScreen)
{
    Global::getInstance()->progress().addTotalScore(5000);
    startScene<SceanHonor>(1334, 750);
    // The tree stands right of x 320 from the bottom edge.
    const gx::Size tree = spriteFrame("tree1.png")->getOriginalSize();
    const float x1 = std::min(320 + tree.width, 1334.0f);
    const float y1 = std::min(tree.height, 750.0f);
    EXPECT_FALSE(anyPixelOff(320, 0, x1, y1, kBackground, 4));
    run(1.1f);
    EXPECT_TRUE(anyPixelOff(320, 0, x1, y1, kBackground, 40));
    // Left of it only the labels and the back button stand.
    EXPECT_EQ(pixelAt(300, 700), kBackground);
}

// ---- tips ----------------------------------------------------------------------------------------

TEST_F(ExtraScenesTest, TipsListsTheCollectedTipsByTheirNumbers)
{
    Global* global = Global::getInstance();
    global->markTipRead(3);
    global->markTipRead(8);
    EXPECT_EQ(global->tipReadCount(0), 0);
    SceanTips* tips = startScene<SceanTips>(1334, 750);
    // Opening the page collects tip 1.
    EXPECT_GT(global->tipReadCount(0), 0);
    ASSERT_EQ(tips->tipNumbers.size(), 3u);
    gx::extension::TableView* view = table(tips);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getPosition(), gx::Vec2(250, 10));
    EXPECT_EQ(view->getViewSize(), gx::Size(994, 580));
    run(0.9f);
    EXPECT_EQ(view->getPosition(), gx::Vec2(250, 110));
    const struct {
        const char* text;
        gx::Color3B colour;
    } rows[] = {
        {"1. cn tip 1", gx::Color3B(35, 225, 255)},
        {"4. cn tip 4", gx::Color3B(0, 183, 238)},
        {"9. cn tip 9", gx::Color3B(35, 225, 255)},
    };
    for (ssize_t i = 0; i < 3; ++i) {
        gx::extension::TableViewCell* row = cell(tips, i);
        ASSERT_NE(row, nullptr) << i;
        const std::vector<gx::Label*> labels = labelsUnder(row);
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0]->getString(), rows[i].text);
        EXPECT_EQ(labels[0]->getColor(), rows[i].colour);
        EXPECT_EQ(labels[0]->getSystemFontSize(), 24);
        EXPECT_EQ(labels[0]->getDimensions(), gx::Size(994, 80));
    }
    // The counter: three of 120, after text 48, in the strip risen into the
    // bottom edge.
    const std::vector<std::string> texts = textsUnder(tips);
    const std::string counter =
        LocalizedTextTable::text(kTextTipsTitle, "cn") + " [003/" + std::to_string(kChineseTips) + "]";
    EXPECT_NE(std::find(texts.begin(), texts.end(), counter), texts.end());
    // The first row's text is drawn in its colour.
    EXPECT_TRUE(anyPixel(250, 610, 500, 690, [](const gxtest::Pixel& p) { return p.b > 150 && p.b > p.r + 80; }));
    // A tap on a row changes nothing.
    tap(400, 650);
    run(0.5f);
    EXPECT_EQ(running(), tips);
    EXPECT_TRUE(sounds.effects.empty());
}

TEST_F(ExtraScenesTest, TheTipsCounter)
{
    const struct {
        int collected;
        unsigned long total;
        const char* counter;  // null: text 49 alone
    } cases[] = {
        {3, 120, "003/120"}, {9, 120, "009/120"}, {10, 120, "010/120"},
        {99, 120, "099/120"}, {100, 120, "100/120"}, {119, 120, "119/120"},
        {120, 120, nullptr}, {0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.collected);
        const std::string text = SceanTips::counterText(c.collected, c.total, "en");
        if (c.counter) {
            EXPECT_EQ(text, LocalizedTextTable::text(kTextTipsTitle, "en") + " [" + c.counter + "]");
        } else {
            EXPECT_EQ(text, LocalizedTextTable::text(kTextAllTipsCollected, "en"));
        }
    }
}

TEST_F(ExtraScenesTest, EveryTipCollectedShowsTheCongratulation)
{
    useLanguage("en");
    Global* global = Global::getInstance();
    for (int tip = 0; tip < kOtherTips; ++tip)
        global->markTipRead(tip);
    SceanTips* tips = startScene<SceanTips>(2048, 1536);
    EXPECT_EQ(tips->tipTexts.size(), static_cast<size_t>(kOtherTips));
    const std::vector<std::string> texts = textsUnder(tips);
    EXPECT_NE(std::find(texts.begin(), texts.end(), LocalizedTextTable::text(kTextAllTipsCollected, "en")),
              texts.end());
    gx::extension::TableView* view = table(tips);
    // The tablet layout: scale 2.
    EXPECT_EQ(view->getViewSize(), gx::Size(2048 - 500, 1200));
    run(0.9f);
    EXPECT_EQ(view->getPosition(), gx::Vec2(380, -60 + 200));
}

// ---- interface language --------------------------------------------------------------------------

TEST_F(ExtraScenesTest, TheCurrentLanguageIsMarked)
{
    useLanguage("en");
    SceanLanguage* languages = startScene<SceanLanguage>(1334, 750);
    ASSERT_EQ(languages->numberOfCellsInTableView(table(languages)), 7);
    const char* names[] = {"中文", "English", "Français", "Deutsch", "español", "عربي", "日本"};
    for (ssize_t i = 0; i < 7; ++i) {
        gx::extension::TableViewCell* row = cell(languages, i);
        ASSERT_NE(row, nullptr) << i;
        const std::vector<gx::Label*> labels = labelsUnder(row);
        ASSERT_EQ(labels.size(), 1u);
        const bool current = i == 1;
        EXPECT_EQ(labels[0]->getString(), current ? std::string("√ ") + names[i] : std::string(names[i]));
        EXPECT_EQ(labels[0]->getColor(), current ? gx::Color3B(35, 225, 255) : gx::Color3B(220, 220, 220));
        EXPECT_EQ(labels[0]->getPosition(), gx::Vec2(50, 0));
    }
    EXPECT_EQ(languages->titleLabel->getString(), LocalizedTextTable::text(kTextLanguageTitle, "en"));
    EXPECT_EQ(languages->titleLabel->getPosition(), gx::Vec2(250, 615));
    EXPECT_EQ(languages->titleLabel->getOpacity(), 0);
    run(1.1f);
    EXPECT_EQ(languages->titleLabel->getOpacity(), 255);
    EXPECT_EQ(table(languages)->getPosition(), gx::Vec2(250, 10));
    // The title is drawn in white.
    EXPECT_TRUE(anyPixel(250, 600, 450, 650, [](const gxtest::Pixel& p) { return p.r > 180 && p.g > 180; }));
}

// Every row's name lies inside the width the table shows. Each row's box
// is the table's width from 50 on, which reaches 50 past the table; the
// name aligned right in it (Arabic in the Arabic interface) gets a box that
// ends 50 before the table's edge instead.
TEST_F(ExtraScenesTest, EveryLanguageRowReadsWholeInsideTheTable)
{
    const struct {
        float width, height;
        const char* language;
    } cases[] = {{1334, 750, "ar"}, {2048, 1536, "ar"}, {2436, 1125, "ar"}, {1334, 750, "en"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.width)) + " " + c.language);
        useLanguage(c.language);
        SceanLanguage* languages = startScene<SceanLanguage>(c.width, c.height);
        run(1.0f);
        gx::extension::TableView* view = table(languages);
        ASSERT_NE(view, nullptr);
        const gx::Rect shown = view->getViewRect();
        for (ssize_t i = 0; i < 7; ++i) {
            gx::extension::TableViewCell* row = cell(languages, i);
            ASSERT_NE(row, nullptr) << i;
            gx::Label* label = labelsUnder(row).at(0);
            SCOPED_TRACE(label->getString());
            const bool rightAligned = c.language == std::string("ar") && i == 5;
            const float width = languages->layout.tableWidth - (rightAligned ? 100 : 0);
            EXPECT_EQ(label->getDimensions(), gx::Size(width, languages->layout.rowHeight));
            EXPECT_EQ(label->getPosition(), gx::Vec2(50, 0));
            // The laid-out text and its ink, on the screen.
            const gx::Rect lines = label->getTextRect();
            const InkBox ink = textInk(label);
            ASSERT_FALSE(ink.empty());
            const float left = label->convertToWorldSpace(gx::Vec2(std::min(lines.getMinX(), ink.left), 0)).x;
            const float right = label->convertToWorldSpace(gx::Vec2(std::max(lines.getMaxX(), ink.right), 0)).x;
            EXPECT_GE(left, shown.getMinX());
            EXPECT_LE(right, shown.getMaxX());
            if (rightAligned) {
                EXPECT_NEAR(right, shown.getMaxX() - 50, 2);
            }
        }
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ExtraScenesTest, ATappedLanguageTakesEffectAtOnce)
{
    useLanguage("cn");
    SceanLanguage* languages = startScene<SceanLanguage>(1334, 750);
    run(1.0f);
    // Rows of 75 from the table's top at y 570: French is the third.
    tap(500, 570 - 75 * 2 - 37);
    Global* global = Global::getInstance();
    EXPECT_EQ(global->language, "fr");
    EXPECT_TRUE(global->isNotChinese);
    EXPECT_EQ(gx::UserDefault::getInstance()->getStringForKey("LocalLanguage"), "fr");
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    // The titles and tips of French are loaded.
    EXPECT_EQ(global->lessonTitles(1).at(0).asValueVector().at(0).asString(), "fr 1");
    EXPECT_EQ(global->tips().size(), static_cast<size_t>(kOtherTips));
    EXPECT_EQ(languages->titleLabel->getString(), LocalizedTextTable::text(kTextLanguageTitle, "fr"));
    // The mark moves to French.
    frame();
    EXPECT_EQ(labelsUnder(cell(languages, 2))[0]->getString(), "√ Français");
    EXPECT_EQ(labelsUnder(cell(languages, 0))[0]->getString(), "中文");
    // The same row again saves again and changes nothing else.
    gx::UserDefault::getInstance()->setStringForKey("LocalLanguage", "");
    tap(500, 570 - 75 * 2 - 37);
    EXPECT_EQ(global->language, "fr");
    EXPECT_EQ(gx::UserDefault::getInstance()->getStringForKey("LocalLanguage"), "fr");
    // The top bar's frames of French replace the Chinese ones.
    gx::SpriteFrame* icon = spriteFrame("topIconLanguage.png");
    ASSERT_NE(icon, nullptr);
    const std::string file = director->getTextureCache()->getTextureFilePath(icon->getTexture());
    EXPECT_EQ(file.substr(file.rfind('/') + 1), "frSceanTop1334.pvr.gxz");
    // Home, built next, speaks French.
    TopBar* bar = TopBar::getInstance();
    tap(bar->screenBackX, bar->screenBackY);
    // Its sheets, while the language scene still holds the texture cache.
    gx::SpriteFrame* chapter = spriteFrame("icon1.png");
    ASSERT_NE(chapter, nullptr);
    const std::string sheet = director->getTextureCache()->getTextureFilePath(chapter->getTexture());
    EXPECT_EQ(sheet.substr(sheet.rfind('/') + 1), "frSceanIndex1334.pvr.gxz");
    run(0.5f);
    auto* home = runningAs<SceanIndex>();
    ASSERT_NE(home, nullptr);
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse1Title, "fr"));
}

// ---- other apps ----------------------------------------------------------------------------------

TEST_F(ExtraScenesTest, OtherLanguagesListTwoAppsWithDescriptionAndBadge)
{
    LinkApplication application;
    useLanguage("de");
    SceanProducts* products = startScene<SceanProducts>(1334, 750);
    ASSERT_EQ(products->numberOfCellsInTableView(table(products)), 2);
    gx::extension::TableView* view = table(products);
    EXPECT_EQ(view->getViewSize(), gx::Size(1334 - 290, 750 - 134));
    for (ssize_t i = 0; i < 2; ++i) {
        gx::extension::TableViewCell* row = cell(products, i);
        ASSERT_NE(row, nullptr);
        const std::vector<gx::Label*> labels = labelsUnder(row);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0]->getString(), LocalizedTextTable::text(kTextApp1Title + static_cast<int>(i), "de"));
        EXPECT_EQ(labels[0]->getPosition(), gx::Vec2(0, 100));
        EXPECT_EQ(labels[0]->getSystemFontName(), "Arial");
        EXPECT_EQ(labels[1]->getString(), LocalizedTextTable::text(kTextApp1Description + static_cast<int>(i), "de"));
        EXPECT_EQ(labels[1]->getPosition(), gx::Vec2(0, 14));
        EXPECT_EQ(labels[1]->getDimensions(), gx::Size(840, 130));
        bool badge = false;
        for (gx::Node* child : row->getChildren()) {
            auto* sprite = dynamic_cast<gx::Sprite*>(child);
            if (sprite && sprite->getSpriteFrame() == spriteFrame("appStore.png")) {
                badge = true;
                EXPECT_EQ(sprite->getPosition(), gx::Vec2(880, 70));
            }
        }
        EXPECT_TRUE(badge) << i;
    }
    // The store pages of the German region.
    for (const gx::Value& link : products->appLinks)
        EXPECT_NE(link.asString().find("/de/"), std::string::npos) << link.asString();
    run(1.0f);
    EXPECT_EQ(view->getPosition(), gx::Vec2(220, 45));
    // A tap on the first row (the table's top at 661) opens its link.
    tap(600, 661 - 70);
    ASSERT_EQ(application.opened.size(), 1u);
    EXPECT_EQ(application.opened[0], products->appLinks[0].asString());
    // The badge is drawn.
    const gx::Size badge = spriteFrame("appStore.png")->getOriginalSize();
    EXPECT_TRUE(anyPixelOff(220 + 880, 661 - 70 - badge.height / 2, 220 + 880 + badge.width,
                            661 - 70 + badge.height / 2, kBackground, 40));
}

TEST_F(ExtraScenesTest, TheChineseListEndsWithTheProductsPage)
{
    LinkApplication application;
    useLanguage("cn");
    SceanProducts* products = startScene<SceanProducts>(2048, 1536);
    gx::extension::TableView* view = table(products);
    ASSERT_EQ(products->numberOfCellsInTableView(view), 6);
    for (const gx::Value& link : products->appLinks)
        EXPECT_FALSE(link.asString().empty());
    // The tablet layout: scale 2.
    EXPECT_EQ(view->getViewSize(), gx::Size(2048 - 500, 1536 - 248));
    EXPECT_EQ(view->getPosition(), gx::Vec2(380, 55 - 200));
    for (ssize_t i = 0; i < 6; ++i) {
        gx::extension::TableViewCell* made = products->tableCellAtIndex(view, i);
        made->setIdx(i);
        const std::vector<gx::Label*> labels = labelsUnder(made);
        if (i < 5) {
            ASSERT_EQ(labels.size(), 2u) << i;
            EXPECT_EQ(labels[0]->getPosition(), gx::Vec2(0, 204)) << i;
        } else {
            // Only its title, 20 s lower.
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0]->getPosition(), gx::Vec2(0, 204 - 40));
            products->tableCellTouched(view, made);
        }
    }
    ASSERT_EQ(application.opened.size(), 1u);
    EXPECT_EQ(application.opened[0], products->appLinks[5].asString());
    EXPECT_EQ(application.opened[0], HostSettings::shared().productsPageAddress);
}

// ---- news page -----------------------------------------------------------------------------------

TEST_F(ExtraScenesTest, TheNewsPageBackImageByScreen)
{
    const struct {
        float width, height;
        const char* frame;
        gx::Vec2 position;
    } cases[] = {
        {1334, 750, "backOthers.png", {90, 520}},
        {2688, 1242, "backOthers.png", {90, 520}},
        {2048, 1536, "back2048.png", {180, 1040}},
        {2224, 1668, "back2048.png", {195.46875f, 1129.375f}},
        {2388, 1668, "back2048.png", {209.8828125f, 1129.375f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        bridge.calls.clear();
        Blogs* news = startScene<Blogs>(c.width, c.height);
        EXPECT_EQ(news->backImageName, c.frame);
        auto* back = dynamic_cast<gx::Sprite*>(news->getChildByTag(Blogs::kBackImageTag));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getSpriteFrame(), spriteFrame(c.frame));
        EXPECT_EQ(back->getPosition(), c.position);
        EXPECT_EQ(bridge.calls, std::vector<std::string>{"buildWebView"});
        // The back image is drawn where it stands.
        EXPECT_TRUE(anyPixelOff(c.position.x - 20, c.position.y - 20, c.position.x + 20, c.position.y + 20,
                                kBackground, 40));
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ExtraScenesTest, TheNewsPageGoesHomeOnlyFromItsBackImage)
{
    Blogs* news = startScene<Blogs>(1334, 750);
    gx::Node* back = news->getChildByTag(Blogs::kBackImageTag);
    const gx::Size size = back->getContentSize();
    const float left = 90 - size.width / 2;
    // Began on the image, ended beside it: nothing.
    begin(90, 520);
    end(left - 3, 520);
    frame();
    EXPECT_EQ(running(), news);
    EXPECT_TRUE(sounds.effects.empty());
    // Ended on its very edge: home, through a 0.5 s cross-fade.
    bridge.calls.clear();
    begin(400, 300);
    end(left, 520);
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"removeWebView"});
    frame();
    EXPECT_NE(dynamic_cast<gx::TransitionScene*>(director->getRunningScene()), nullptr);
    run(0.4f);
    EXPECT_EQ(runningAs<SceanIndex>(), nullptr);
    run(0.2f);
    EXPECT_NE(runningAs<SceanIndex>(), nullptr);
    EXPECT_EQ(sounds.effects.size(), 1u);
}

}  // namespace extra_scenes_test
}  // namespace shelltest
