// The top bar: where its icons and back buttons come to rest at several
// design sizes, how they slide in, which frame or image each shows, and
// where a tap on each leads.
#include "ShellFixture.h"

#include "core/Global.h"
#include "core/shell/Blogs.h"
#include "core/shell/SceanHonor.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/SceanLanguage.h"
#include "core/shell/SceanProducts.h"
#include "core/shell/SceanTips.h"
#include "core/shell/SceneSheets.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "renderer/TextureCache.h"
#include "scene/Menu.h"
#include "scene/MenuItem.h"
#include "scene/Sprite.h"

namespace shelltest {
namespace top_bar_test {

// A scene with the three kinds of bar: the icon row with the lists' back
// button, the plain back button and the width-chosen one.
class BarScene : public gx::Scene {
public:
    static BarScene* create(float width)
    {
        auto* scene = new BarScene();
        scene->init();
        scene->autorelease();
        // The sheets come before the bar because its buttons are built from their frames. Which
        // sheet is loaded depends on width and language, so Global's language must be set by now.
        scene->sheets.load(SceneSheets::localized("SceanTop", width, Global::getInstance()->language));
        scene->sheets.load("Elements");
        TopBar* bar = TopBar::getInstance();
        // The order of these three calls is the order in which menus() returns them, and the
        // layout test picks them by index. Passing true puts the lists' back button into the icon
        // row.
        bar->addIconBar(scene, true);
        bar->addBackButton(scene);
        bar->addScreenBackButton(scene);
        return scene;
    }
    // Hands back the sheets the scene loaded, so that one size's frames are not left for the next
    // case.
    ~BarScene() override { sheets.releaseAll(this); }

    // The menus in the order they were added.
    std::vector<gx::Menu*> menus()
    {
        std::vector<gx::Menu*> found;
        for (gx::Node* child : getChildren()) {
            if (auto* menu = dynamic_cast<gx::Menu*>(child))
                found.push_back(menu);
        }
        return found;
    }

    SceneSheets sheets;
};

// What the layout should give at one design size. The points are resting places in design units;
// scale is the factor on the distances the items slide.
struct BarCase {
    float width, height;
    gx::Vec2 language, tips, products, review, honours, quiz;
    float scale;
    gx::Vec2 listBack, plainBack, screenBack;
    // An image file name, whereas the next field names a sprite frame. The two can differ for one
    // width: 1792 takes back1792.png for the lists but back1704.png for the screens.
    const char* listBackImage;
    const char* screenBackFrame;
};

// The fractions in the 2388 row come from its scale, 2388 / 1024 = 2.33203125: the language icon's
// x is 62 times that, 144.5859375, just as 62 x 2 = 124 in the 2048 row.
const BarCase kBarCases[] = {
    {1334, 750, {82, 682}, {185, 682}, {285, 682}, {385, 682}, {1149, 682}, {1049, 682}, 1, {130, 488}, {120, 580},
     {120, 633}, "back1334.png", "back1334.png"},
    {2048, 1536, {124, 1418}, {274, 1418}, {424, 1418}, {574, 1418}, {1762, 1418}, {1600, 1418}, 2, {190, 1066},
     {180, 1180}, {180, 1260}, "back2048.png", "back2048.png"},
    {1792, 828, {125, 746}, {270, 746}, {405, 746}, {550, 746}, {1522, 746}, {1377, 746}, 2, {190, 505}, {175, 670},
     {175, 710}, "back1792.png", "back1704.png"},
    {2388, 1668, {144.5859375f, 1551.3984375f}, {319.48828125f, 1551.3984375f}, {494.390625f, 1551.3984375f},
     {669.29296875f, 1551.3984375f}, {2059.18359375f, 1551.3984375f}, {1870.2890625f, 1551.3984375f}, 2.33203125f,
     {221.54296875f, 1166.015625f}, {209.8828125f, 1375.8984375f}, {209.8828125f, 1469.1796875f}, "back2048.png",
     "back2048.png"},
    {2688, 1242, {188, 1127}, {368, 1127}, {548, 1127}, {728, 1127}, {2333, 1127}, {2153, 1127}, 2, {277, 805},
     {220, 975}, {185, 1060}, "back2048.png", "back2048.png"},
};

using TopBarTest = ShellTest;

// Takes each size through a full cycle: open the screen, build the bar, check the start and
// resting places, check the images, then end the director so the next size begins with a fresh
// one.
TEST_F(TopBarTest, ItemsSlideInAndRestWhereTheLayoutSays)
{
    for (const BarCase& c : kBarCases) {
        SCOPED_TRACE(c.width);
        // Must come before the scene is created, because it lays out the top bar for this size and
        // the buttons are placed from that layout.
        openScreen(c.width, c.height);
        BarScene* scene = BarScene::create(c.width);
        start(scene);
        const std::vector<gx::Menu*> menus = scene->menus();
        ASSERT_EQ(menus.size(), 3u);
        for (gx::Menu* menu : menus) {
            EXPECT_EQ(menu->getTag(), 889);
            EXPECT_EQ(menu->getLocalZOrder(), 101);
            EXPECT_EQ(menu->getPosition(), gx::Vec2(0, 0));
        }
        gx::Menu* row = menus[0];
        const struct {
            int tag;
            gx::Vec2 target;
            // Negative values start to the left of the target, positive ones to the right. At 1334
            // the language icon starts at 82 - 500 = -418 and the honours icon at 1149 + 500 =
            // 1649, both outside the screen.
            float away;  // where it starts, along x from its target
        } items[] = {
            {8, c.language, -500 * c.scale}, {7, c.tips, -500 * c.scale},    {2, c.products, -500 * c.scale},
            {6, c.review, -500 * c.scale},   {5, c.honours, 500 * c.scale}, {3, c.quiz, 500 * c.scale},
            {10, c.listBack, -200 * c.scale},
        };
        // Still waiting half a second at their starting places.
        for (const auto& item : items) {
            // start() has drawn a single frame of 1/60 s, far less than the wait, so nothing may
            // have moved yet. The slide is along x alone, and y already has its final value.
            gx::Node* node = row->getChildByTag(item.tag);
            ASSERT_NE(node, nullptr) << item.tag;
            EXPECT_FLOAT_EQ(node->getPositionX(), item.target.x + item.away) << item.tag;
            EXPECT_FLOAT_EQ(node->getPositionY(), item.target.y) << item.tag;
        }
        // Long enough for the half second of waiting and the slide after it.
        run(1.1f);
        for (const auto& item : items) {
            gx::Node* node = row->getChildByTag(item.tag);
            EXPECT_FLOAT_EQ(node->getPositionX(), item.target.x) << item.tag;
            EXPECT_FLOAT_EQ(node->getPositionY(), item.target.y) << item.tag;
        }
        ASSERT_EQ(menus[1]->getChildrenCount(), 1u);
        ASSERT_EQ(menus[2]->getChildrenCount(), 1u);
        // The two single back buttons share tag 10 with the lists' one, so they are reached
        // through their own menus and not by a search for the tag.
        gx::Node* plain = menus[1]->getChildren().at(0);
        gx::Node* screen = menus[2]->getChildren().at(0);
        EXPECT_EQ(plain->getTag(), 10);
        EXPECT_EQ(screen->getTag(), 10);
        EXPECT_EQ(plain->getPosition(), c.plainBack);
        EXPECT_EQ(screen->getPosition(), c.screenBack);

        // The lists' back button is an image file; the others are frames.
        auto image = [](gx::Node* item) {
            // The casts are unchecked: this works for items that are MenuItemSprites with a Sprite
            // as their normal image, as the bar's are.
            return static_cast<gx::Sprite*>(static_cast<gx::MenuItemSprite*>(item)->getNormalImage());
        };
        const std::string listBackFile =
            director->getTextureCache()->getTextureFilePath(image(row->getChildByTag(10))->getTexture());
        // Compares the bare file name, since the path depends on where the package lies. For a
        // path without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole
        // string.
        EXPECT_EQ(listBackFile.substr(listBackFile.rfind('/') + 1), c.listBackImage);
        // Compares pointers: the button must show the very frame object that the cache holds under
        // this name.
        EXPECT_EQ(image(screen)->getSpriteFrame(), spriteFrame(c.screenBackFrame));
        EXPECT_EQ(image(plain)->getSpriteFrame(), spriteFrame("back.png"));
        EXPECT_EQ(image(row->getChildByTag(8))->getSpriteFrame(), spriteFrame("topIconLanguage.png"));

        // The member has to be fetched again after the old director has ended, because openScreen
        // uses it for the next size.
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

// Starts from a new home scene for each icon, since the previous round ended in that icon's
// destination.
TEST_F(TopBarTest, EveryIconLeadsToItsScene)
{
    // The quiz menu belongs to a layer above the shell, so a stub has to be registered before its
    // icon is tapped.
    stubScreens();
    openScreen(1334, 750);
    start(SceanIndex::create());
    TopBar* bar = TopBar::getInstance();
    const struct {
        float x;
        const char* name;
        std::function<bool(gx::Scene*)> is;
    } routes[] = {
        {bar->languageX, "language", [](gx::Scene* s) { return dynamic_cast<SceanLanguage*>(s) != nullptr; }},
        {bar->tipsX, "tips", [](gx::Scene* s) { return dynamic_cast<SceanTips*>(s) != nullptr; }},
        {bar->productsX, "other apps", [](gx::Scene* s) { return dynamic_cast<SceanProducts*>(s) != nullptr; }},
        {bar->honoursX, "honours", [](gx::Scene* s) { return dynamic_cast<SceanHonor*>(s) != nullptr; }},
        {bar->quizX, "quiz",
         [](gx::Scene* s) {
             // The type alone would not do here, as several screens share the stub class; the
             // recorded screen tells them apart.
             auto* stub = dynamic_cast<StubScreen*>(s);
             return stub && stub->screen == Screen::QuizMenu;
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        director->replaceScene(SceanIndex::create());
        // The icons slide in first; a tap before they rest would miss them.
        wait(1.0f);
        // The recorder keeps adding up, so it is emptied to compare exactly one tap's sounds.
        sounds.effects.clear();
        // One y serves for the whole row, because the icons stand at the same height.
        tap(route.x, bar->languageY);
        // Checked before any frame is drawn: the click belongs to the release of the finger, not
        // to the scene change.
        EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
        frame(kFrame);
        // running() is null while a transition scene runs, which is how the cross-fade shows. It
        // has to be over within the next 0.35 s, or 21 frames.
        EXPECT_EQ(running(), nullptr) << "a cross-fade runs";
        run(0.35f);
        EXPECT_TRUE(route.is(running()));
    }
}

TEST_F(TopBarTest, TheReviewIconAsksTheHostAndStays)
{
    openScreen(1334, 750);
    SceanIndex* home = SceanIndex::create();
    start(home);
    run(1.0f);
    // Discards what opening the home scene may have asked of the host, so the comparison below
    // covers the tap alone.
    bridge.calls.clear();
    TopBar* bar = TopBar::getInstance();
    tap(bar->reviewX, bar->reviewY);
    // Leaves time for a scene change to show itself; during one, running() would be null and the
    // check below would fail.
    run(0.5f);
    EXPECT_EQ(running(), home);
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"showReview"});
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
}

// Calls the handler directly with an item of its own, whose tag alone selects the route.
TEST_F(TopBarTest, TheNewsRouteAndUnknownTags)
{
    openScreen(1334, 750);
    SceanIndex* home = SceanIndex::create();
    start(home);
    gx::Sprite* image = gx::Sprite::create();
    gx::MenuItemSprite* item = gx::MenuItemSprite::create(image, image, nullptr);
    // The item sits in no menu, so without this reference it would be gone once the frames below
    // drain the pool. The release at the end balances it.
    item->retain();
    // A tag without a route: the scene must stay, and not even the click may sound.
    item->setTag(4);
    TopBar::getInstance()->onTopIconTapped(item);
    run(0.5f);
    EXPECT_EQ(running(), home);
    EXPECT_TRUE(sounds.effects.empty());

    item->setTag(TopBar::kTagNews);
    TopBar::getInstance()->onTopIconTapped(item);
    run(0.4f);
    EXPECT_NE(runningAs<Blogs>(), nullptr);
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    // The list was not cleared earlier, so this also shows that neither the home scene nor the
    // unknown tag asked anything of the host.
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"buildWebView"});
    item->release();
}

TEST_F(TopBarTest, GoingHomeHidesTheTableAndTheBarOfAListScene)
{
    openScreen(1334, 750);
    // Any value other than 0 would do; it makes the reset on going home visible.
    Global::getInstance()->lesson = 7;
    SceanTips* tips = SceanTips::create();
    start(tips);
    run(1.0f);
    gx::Node* table = tips->getChildByTag(TopBar::kTableTag);
    gx::Node* bar = tips->getChildByTag(TopBar::kMenuTag);
    ASSERT_TRUE(table && bar);
    // Shown by force, so that finding it hidden afterwards can only be the work of the tap.
    table->setVisible(true);
    TopBar* topBar = TopBar::getInstance();
    tap(topBar->screenBackX, topBar->screenBackY);
    // Both are hidden during the tap itself, before the transition has drawn a frame.
    EXPECT_FALSE(table->isVisible());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(Global::getInstance()->lesson, 0);
    run(0.4f);
    EXPECT_NE(runningAs<SceanIndex>(), nullptr);
}

// The counterpart of the test above: the honours scene has no table to hide, so its bar stays
// visible through the change. It uses the plain back button, hence the other coordinates.
TEST_F(TopBarTest, GoingHomeFromASceneWithoutTableHidesNothing)
{
    openScreen(1334, 750);
    SceanHonor* honours = SceanHonor::create();
    start(honours);
    run(1.0f);
    gx::Node* bar = honours->getChildByTag(TopBar::kMenuTag);
    ASSERT_NE(bar, nullptr);
    TopBar* topBar = TopBar::getInstance();
    tap(topBar->plainBackX, topBar->plainBackY);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    run(0.4f);
    EXPECT_NE(runningAs<SceanIndex>(), nullptr);
}

}  // namespace top_bar_test
}  // namespace shelltest
