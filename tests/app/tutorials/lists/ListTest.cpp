// The lesson lists: their layout at several sizes, the rows with their
// marks and preview buttons, scrolling back to the lesson just left, and
// what a tap on a row or a preview does, down to a download from a local
// content server.
#include "app/core/shell/ShellFixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/TextIds.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/TopBar.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"
#include "support/ZipWriter.h"
#include "text/Label.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/lists/SceanList.h"
#include "tutorials/lists/SceanListRemote.h"
#include "tutorials/steps/LessonData.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"
#include "ui/extension/TableView.h"

namespace shelltest {
namespace list_test {

namespace fs = std::filesystem;
using Preview = SceanList::Preview;

const gxtest::Pixel kBackground = {50, 56, 64, 255};

class ListTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        settings.contentServerChinese = server.url("/cn/");
        settings.contentServerOther = server.url("/site/");
        Global::getInstance()->setHostSettings(&settings);
    }

    void TearDown() override
    {
        Global* global = Global::getInstance();
        // A download outlives its list, not the test.
        global->cancelDownload();
        global->setHostSettings(nullptr);
        global->lessonPlayerActive = false;
        // The row's bar and title of a list that has gone; an action the
        // download started on the bar would keep it alive.
        for (gx::Node* node : {static_cast<gx::Node*>(rowBar), static_cast<gx::Node*>(rowTitle)}) {
            if (node) {
                node->stopAllActions();
                node->release();
            }
        }
        ShellTest::TearDown();
    }

    template <class List = SceanList>
    List* openList(int course, int chapter, float w = 1334, float h = 750)
    {
        Global* global = Global::getInstance();
        global->course = course;
        global->chapter = chapter;
        openScreen(w, h);
        List* list = List::create();
        start(list);
        return list;
    }

    static gx::extension::TableView* table(gx::Scene* list)
    {
        return dynamic_cast<gx::extension::TableView*>(list->getChildByTag(TopBar::kTableTag));
    }

    static gx::extension::TableViewCell* row(gx::Scene* list, ssize_t index)
    {
        return table(list)->cellAtIndex(index);
    }

    // The texture file of a sprite (its base name).
    std::string textureOf(gx::Node* node) const
    {
        auto* sprite = dynamic_cast<gx::Sprite*>(node);
        if (!sprite)
            return "";
        const std::string path = director->getTextureCache()->getTextureFilePath(sprite->getTexture());
        return path.substr(path.rfind('/') + 1);
    }

    // The row's mark: the sprite standing at markPosition.
    static gx::Sprite* markOf(SceanList* list, gx::Node* cell)
    {
        for (gx::Node* child : cell->getChildren()) {
            auto* sprite = dynamic_cast<gx::Sprite*>(child);
            if (sprite && sprite->getPosition() == list->markPosition)
                return sprite;
        }
        return nullptr;
    }

    // The first child of `cell` with `tag` that is a T (a preview button
    // carries its lesson number, which the picture, title and bar share for
    // lessons 1 to 3).
    template <class T>
    static T* childOf(gx::Node* cell, int tag)
    {
        for (gx::Node* child : cell->getChildren()) {
            if (child->getTag() == tag && dynamic_cast<T*>(child))
                return dynamic_cast<T*>(child);
        }
        return nullptr;
    }

    static gx::Sprite* doneOf(gx::Node* cell)
    {
        for (gx::Node* child : cell->getChildren()) {
            auto* sprite = dynamic_cast<gx::Sprite*>(child);
            if (sprite && sprite->getSpriteFrame() && sprite->getSpriteFrame() == spriteFrame("done.png"))
                return sprite;
        }
        return nullptr;
    }

    // The centre of row `index` once the table has risen and shows its top.
    gx::Vec2 rowCentre(SceanList* list, ssize_t index) const
    {
        gx::extension::TableView* view = table(list);
        const float top = view->getPositionY() + view->getViewSize().height;
        return gx::Vec2(view->getPositionX() + 400 * list->listScale,
                        top - list->rowHeight * (static_cast<float>(index) + 0.5f));
    }

    // Frames, with the main thread's queue, until `done` holds (60 s at most).
    bool runUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::string lessonFolder(const std::string& name) const { return folder + "/documents/" + name + "/"; }

    std::vector<unsigned char> package(const std::vector<gxtest::ZipEntry>& entries)
    {
        const std::string path = folder + "/made.zip";
        EXPECT_TRUE(gxtest::writeZip(path, entries));
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(path);
        return bytes;
    }

    // A lesson folder whose step data has `entries` entries per array: the
    // lesson can be played with one per step (4 in the tests' model).
    void writeLesson(const std::string& name, size_t entries)
    {
        const Global* global = Global::getInstance();
        gx::ValueVector locations, widths, audios, tips, animations, combines;
        for (size_t i = 0; i < entries; ++i) {
            locations.emplace_back(gx::ValueVector{gx::Value("{668,375}")});
            widths.emplace_back(20);
            audios.emplace_back(0);
            tips.emplace_back("Tap here");
            animations.emplace_back(gx::ValueMap{{"aniType", gx::Value("fadeIn")}});
            combines.emplace_back(gx::ValueMap{{"backImage", gx::Value("0")}, {"frontImage", gx::Value("0")}});
        }
        gx::ValueMap root = {
            {"location", gx::Value(locations)},   {"width", gx::Value(widths)},
            {"audio", gx::Value(audios)},         {LessonData::tipKey(global->language), gx::Value(tips)},
            {"animation", gx::Value(animations)}, {"hasCombine", gx::Value(combines)}};
        fs::create_directories(lessonFolder(name));
        ASSERT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(root, lessonFolder(name) + "data.plist"));
    }

    // What downloads write while they run, in the writable folder.
    size_t partialFiles() const
    {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder + "/documents/"))
            count += entry.path().filename().string().rfind(".gxdownload-", 0) == 0 ? 1 : 0;
        return count;
    }

    std::vector<unsigned char> lessonPackage()
    {
        return package({{"data.plist", "<plist>steps</plist>"}, {"step1.png", std::string(40000, 'p'), false}});
    }

    // Opens the list of course 2, chapter 1 and taps lesson 3, whose package
    // the server sends as `delivery` says; returns once part of it has
    // arrived. The row's bar and title are kept for the test to look at.
    SceanList* startDownloadInList(const gxtest::TestHttpServer::Delivery& delivery)
    {
        Global* global = Global::getInstance();
        global->course = 2;
        lessonName = global->tutorialResourceNameOf(1, 3);
        server.put("/cn/" + lessonName + ".zip", lessonPackage(), delivery);
        SceanList* list = openList(2, 1);
        run(1.0f);
        gx::extension::TableViewCell* cell = row(list, 2);
        rowBar = childOf<gx::ProgressTimer>(cell, SceanList::kDownloadBarTag);
        rowTitle = childOf<gx::Label>(cell, SceanList::kTitleTag);
        EXPECT_TRUE(rowBar && rowTitle);
        if (!rowBar || !rowTitle) {
            rowBar = nullptr;
            rowTitle = nullptr;
            return list;
        }
        rowBar->retain();
        rowTitle->retain();
        tap(rowCentre(list, 2));
        EXPECT_TRUE(global->downloading);
        EXPECT_TRUE(runUntil([&] { return partialFiles() == 1; }));
        return list;
    }

    // Home through the top bar's back button; the list goes.
    void goHome()
    {
        TopBar* bar = TopBar::getInstance();
        tap(bar->listBackX, bar->listBackY);
        run(0.5f);
        ASSERT_NE(runningAs<SceanIndex>(), nullptr);
        drain();
        frame();
        ASSERT_TRUE(rowBar && rowTitle);
        EXPECT_FALSE(rowBar->isRunning());
        EXPECT_FALSE(rowTitle->isRunning());
    }

    // A package held by the server after 20000 bytes, until released.
    static gxtest::TestHttpServer::Delivery heldHalfway()
    {
        gxtest::TestHttpServer::Delivery held;
        held.stopAfter = 20000;
        held.holdAtStop = true;
        return held;
    }

    std::string zipPath(const std::string& name) const { return folder + "/documents/" + name + ".zip"; }

    gxtest::TestHttpServer server;
    HostSettings settings;
    std::string lessonName;
    gx::ProgressTimer* rowBar = nullptr;
    gx::Label* rowTitle = nullptr;
};

// ---- layout -------------------------------------------------------------------------------------

struct LayoutCase {
    bool remote;
    float width, height;
    const char* language;
    gx::Vec2 table;  // where it starts; it rises by 100 s in 0.9 s
    float scale;
    gx::Size view;
    float rowHeight;
    gx::Vec2 mark, title, avatar, preview;
    int fontSize;
    float barHeight;
};

TEST_F(ListTest, RowsAndTableStandWhereTheLayoutSays)
{
    const float s2388 = 2.33203125f;
    const LayoutCase cases[] = {
        // A chapter of 12 lessons on the phone: 12 rows of 90 in 1054 x 560.
        {false, 1334, 750, "cn", {234, -84}, 1, {1054, 560}, 90, {1015, 45}, {220, 45}, {70, 45}, {950, 45}, 27, 4},
        {false, 2048, 1536, "cn", {360, -140}, 2, {2048 - 430, 1536 - 380}, 152, {1560, 76}, {320, 76}, {80, 76},
         {1460, 76}, 40, 6},
        {false, 1792, 828, "en", {296, -80}, 1, {1412, 593}, 105, {1373, 52.5f}, {270, 52.5f}, {80, 52.5f},
         {1300, 52.5f}, 32, 6},
        {false, 2388, 1668, "en", {180 * s2388, -80 * s2388}, s2388, {2388 - 220 * s2388, 1668 - 373}, 76 * s2388,
         {784 * s2388, 38 * s2388}, {150 * s2388, 38 * s2388}, {40 * s2388, 38 * s2388}, {740 * s2388, 38 * s2388},
         41, 6},
        {false, 2388, 1668, "cn", {180 * s2388, -80 * s2388}, s2388, {2388 - 220 * s2388, 1668 - 373}, 76 * s2388,
         {784 * s2388, 38 * s2388}, {150 * s2388, 38 * s2388}, {40 * s2388, 38 * s2388}, {740 * s2388, 38 * s2388},
         46, 6},
        // The tools chapter: one point larger on the phone, its own marks.
        {true, 1334, 750, "cn", {234, -84}, 1, {1054, 560}, 90, {1015, 45}, {220, 45}, {70, 45}, {950, 45}, 28, 4},
        {true, 2436, 1125, "en", {380, -50}, 1, {1956, 805}, 140, {1890, 70}, {320, 70}, {90, 70}, {1800, 70}, 44, 6},
        {true, 2388, 1668, "en", {180 * s2388, -80 * s2388}, s2388, {2388 - 220 * s2388, 1668 - 373}, 76 * s2388,
         {771 * s2388, 38 * s2388}, {150 * s2388, 38 * s2388}, {40 * s2388, 38 * s2388}, {740 * s2388, 38 * s2388},
         46, 6},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.remote ? "tools " : "") + std::to_string(static_cast<int>(c.width)) + " " +
                     c.language);
        useLanguage(c.language);
        SceanList* list = c.remote ? openList<SceanListRemote>(5, 10, c.width, c.height)
                                   : openList(1, 2, c.width, c.height);
        gx::extension::TableView* view = table(list);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getPosition(), c.table);
        EXPECT_FLOAT_EQ(view->getViewSize().width, c.view.width);
        EXPECT_FLOAT_EQ(view->getViewSize().height, c.view.height);
        EXPECT_FLOAT_EQ(list->listScale, c.scale);
        EXPECT_EQ(list->numberOfCellsInTableView(view), c.remote ? kLessonCounts[4][9] : 12);
        // Shown at once: the list was not entered through a cross-fade.
        EXPECT_TRUE(view->isVisible());
        run(1.0f);
        EXPECT_FLOAT_EQ(view->getPositionX(), c.table.x);
        EXPECT_FLOAT_EQ(view->getPositionY(), c.table.y + 100 * c.scale);
        gx::extension::TableViewCell* cell = row(list, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(list->tableCellSizeForIndex(view, 0), gx::Size(c.view.width, c.rowHeight));
        EXPECT_EQ(markOf(list, cell) != nullptr, true);
        EXPECT_EQ(list->markPosition, c.mark);
        auto* title = childOf<gx::Label>(cell, SceanList::kTitleTag);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getPosition(), c.title);
        EXPECT_EQ(title->getAnchorPoint(), gx::Vec2(0, 0.5f));
        EXPECT_EQ(title->getSystemFontSize(), c.fontSize);
        EXPECT_EQ(title->getColor(), gx::Color3B(235, 235, 235));
        EXPECT_EQ(title->getString(), std::string("1. ") + c.language + " 1");
        auto* picture = childOf<gx::Sprite>(cell, SceanList::kPictureTag);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->getPosition(), c.avatar);
        EXPECT_EQ(picture->getSpriteFrame(), spriteFrame(c.remote ? "menu10_avarta1.png" : "menu2_avarta1.png"));
        for (gx::Node* child : cell->getChildren()) {
            if (auto* button = dynamic_cast<gx::ui::Button*>(child)) {
                EXPECT_EQ(button->getTag(), 1);
                EXPECT_EQ(button->getPosition(), c.preview);
            }
        }
        auto* bar = childOf<gx::ProgressTimer>(cell, SceanList::kDownloadBarTag);
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(bar->getType(), gx::ProgressTimer::Type::BAR);
        EXPECT_EQ(bar->getMidpoint(), gx::Vec2(0, 0.5f));
        EXPECT_EQ(bar->getBarChangeRate(), gx::Vec2(1, 0));
        EXPECT_FLOAT_EQ(bar->getPercentage(), 0);
        EXPECT_TRUE(list->downloadBarRect.equals(gx::Rect(0, 0, c.view.width, c.barHeight)));
        // The top bar with the lists' back button.
        gx::Node* menu = list->getChildByTag(TopBar::kMenuTag);
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu->getChildByTag(TopBar::kTagHome), nullptr);
        EXPECT_NE(menu->getChildByTag(TopBar::kTagLanguage), nullptr);
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ListTest, TheRowsAreDrawn)
{
    SceanList* list = openList(1, 2);
    run(1.0f);
    // The first row's title and picture, and its separator line below.
    const gx::Vec2 centre = rowCentre(list, 0);
    bool drawn = false;
    for (float x = 234 + 70; x < 234 + 220 && !drawn; x += 1334.0f / kSurface)
        drawn = !gxtest::near(pixelAt(x, centre.y), kBackground, 40);
    EXPECT_TRUE(drawn) << "the lesson's picture";
    // Below the last row nothing stands on the background but the rows.
    EXPECT_EQ(pixelAt(60, 300), kBackground);
}

// ---- marks and previews ---------------------------------------------------------------------------

TEST_F(ListTest, MarksShowWhatATapWillDo)
{
    Global* global = Global::getInstance();
    // Course 2 is downloaded lesson by lesson: lesson 2 is on the device,
    // lesson 3 was finished but its folder deleted.
    global->course = 2;
    fs::create_directories(lessonFolder(global->tutorialResourceNameOf(1, 2)));
    global->progress().recordLessonFinished(2, 1, 3);
    SceanList* list = openList(2, 1);
    run(1.0f);
    EXPECT_EQ(textureOf(markOf(list, row(list, 0))), "rightDownload1334.png");
    EXPECT_EQ(markOf(list, row(list, 1))->getSpriteFrame(), spriteFrame("rightArrow.png"));
    EXPECT_EQ(textureOf(markOf(list, row(list, 2))), "rightDownload1334.png");
    EXPECT_EQ(doneOf(row(list, 0)), nullptr);
    gx::Sprite* done = doneOf(row(list, 2));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->getPosition(), list->donePosition);
    EXPECT_EQ(done->getAnchorPoint(), gx::Vec2(0, 0.5f));
    endDirector();
    drain();
    director = gx::Director::getInstance();

    // Built-in lessons of course 1 are always ready.
    SceanList* builtIn = openList(1, 2);
    run(1.0f);
    EXPECT_EQ(markOf(builtIn, row(builtIn, 0))->getSpriteFrame(), spriteFrame("rightArrow.png"));
}

TEST_F(ListTest, PreviewsByChapter)
{
    const struct {
        int course, chapter, lesson;
        Preview preview;
    } cases[] = {
        {5, 1, 5, Preview::Picture}, {5, 1, 6, Preview::Video},   {5, 1, 3, Preview::None},
        {2, 1, 14, Preview::Picture}, {2, 1, 15, Preview::Video}, {2, 1, 99, Preview::Video},
        {2, 1, 13, Preview::None},   {1, 3, 7, Preview::Video},   {1, 3, 8, Preview::None},
        {3, 9, 63, Preview::Video},  {3, 9, 8, Preview::Picture}, {4, 9, 15, Preview::None},
        {1, 1, 1, Preview::None},    {5, 10, 15, Preview::None},  {0, 3, 1, Preview::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.course) + "/" + std::to_string(c.chapter) + "/" + std::to_string(c.lesson));
        EXPECT_EQ(SceanList::previewOf(c.course, c.chapter, c.lesson), c.preview);
    }
    // The tools chapter's own table.
    EXPECT_EQ(SceanListRemote::previewOfLesson(15), Preview::Video);
    EXPECT_EQ(SceanListRemote::previewOfLesson(14), Preview::None);
    EXPECT_EQ(SceanListRemote::previewOfLesson(16), Preview::Picture);
    EXPECT_EQ(SceanListRemote::previewOfLesson(31), Preview::Video);
}

TEST_F(ListTest, APreviewButtonShowsItsPictureOrVideo)
{
    stubScreens();
    SceanList* list = openList(2, 1);
    run(1.0f);
    // Lesson 1 has no preview; lesson 2 a picture; lesson 5 none.
    auto button = [&](ssize_t index) {
        return childOf<gx::ui::Button>(row(list, index), static_cast<int>(index) + 1);
    };
    EXPECT_FALSE(button(0)->isVisible());
    EXPECT_TRUE(button(1)->isVisible());
    EXPECT_FALSE(button(4)->isVisible());
    EXPECT_EQ(textureOf(button(1)->getRendererNormal()), "previewResult1334.png");
    const gx::Vec2 at(list->getChildByTag(TopBar::kTableTag)->getPositionX() + list->previewPosition.x,
                      rowCentre(list, 1).y);
    // Pressed and dragged away: nothing.
    begin(at.x, at.y);
    move(at.x, at.y - 200);
    end(at.x, at.y - 200);
    frame();
    EXPECT_TRUE(bridge.calls.empty());
    tap(at);
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0], "image " + server.url("/cn/swiftuiPreview_m1l2.png"));
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    // The row under it opened nothing.
    EXPECT_EQ(running(), list);
    EXPECT_EQ(Global::getInstance()->lesson, 0);
}

TEST_F(ListTest, TheToolsChapterListsCourseFiveWhateverTheCourse)
{
    stubScreens();
    useLanguage("en");
    // Entered from the hand-over scene with another course's state.
    SceanListRemote* list = openList<SceanListRemote>(3, 10);
    EXPECT_EQ(list->numberOfCellsInTableView(table(list)), kLessonCounts[4][9]);
    run(1.0f);
    EXPECT_EQ(childOf<gx::Label>(row(list, 0), SceanList::kTitleTag)->getString(), "1. en 1");
    // Every lesson is a download.
    EXPECT_EQ(textureOf(markOf(list, row(list, 0))), "rightDownload1334.png");
    // The previews come from the tools course whatever the course.
    auto* picture = childOf<gx::ui::Button>(row(list, 1), 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    list->onPreviewTouched(picture, gx::ui::Widget::TouchEventType::ENDED);
    ASSERT_EQ(bridge.calls.size(), 1u);
    EXPECT_EQ(bridge.calls[0], "image " + server.url("/site/githubPreview_m10l2.png"));
}

// ---- scrolling back -------------------------------------------------------------------------------

TEST_F(ListTest, ReturningFromALaterLessonScrollsItNearTheTop)
{
    const struct {
        int lesson;
        float scrolled;
    } cases[] = {{9, 6 * 90}, {7, 4 * 90}, {6, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lesson);
        Global::getInstance()->lesson = c.lesson;
        SceanList* list = openList(1, 2);
        gx::extension::TableView* view = table(list);
        const float start = view->getContainer()->getPositionY();
        run(0.75f);
        const float halfway = view->getContainer()->getPositionY() - start;
        run(0.8f);
        EXPECT_FLOAT_EQ(view->getContainer()->getPositionY() - start, c.scrolled);
        if (c.scrolled > 0) {
            EXPECT_GT(halfway, 0);
            EXPECT_LT(halfway, c.scrolled);
        }
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

// ---- opening lessons -------------------------------------------------------------------------------

TEST_F(ListTest, ABuiltInLessonOpensInTheLessonPlayer)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->lessonDesignSize = gx::Size(2048, 1536);
    SceanList* list = openList(1, 2);
    run(1.0f);
    tap(rowCentre(list, 3));
    EXPECT_EQ(global->lesson, 4);
    EXPECT_EQ(global->savedCourseNumber(), 1);
    EXPECT_EQ(global->lessonDesignSize, gx::Size(1334, 750));
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    // The table and the bar do not show through the cross-fade.
    EXPECT_FALSE(list->getChildByTag(TopBar::kTableTag)->isVisible());
    EXPECT_FALSE(list->getChildByTag(TopBar::kMenuTag)->isVisible());
    run(0.5f);
    auto* player = runningAs<StubScreen>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->screen, Screen::LessonPlayer);
}

TEST_F(ListTest, ADownloadedLessonOnTheDeviceOpensInItsPlayer)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->course = 4;
    const std::string name = global->tutorialResourceNameOf(3, 2);
    writeLesson(name, 4);
    SceanList* list = openList(4, 3);
    run(1.0f);
    tap(rowCentre(list, 1));
    EXPECT_EQ(global->savedCourseNumber(), 4);
    run(0.5f);
    auto* player = runningAs<StubScreen>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->screen, Screen::DownloadedLessonPlayer);
    EXPECT_TRUE(server.requests().empty());
    // A lesson that can be played is never touched.
    EXPECT_TRUE(fs::exists(lessonFolder(name) + "data.plist"));
}

TEST_F(ListTest, ALessonFolderThatCannotBePlayedIsDownloadedAfresh)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->course = 2;
    const std::string name = global->tutorialResourceNameOf(1, 3);
    const auto notAPropertyList = [this, name] {
        fs::create_directories(lessonFolder(name));
        std::ofstream(lessonFolder(name) + "data.plist") << "<plist>steps</plist>";
    };
    const struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"no step data", [this, name] { fs::create_directories(lessonFolder(name)); }},
        {"step data that is not a property list", notAPropertyList},
        {"a step fewer than the lesson has", [this, name] { writeLesson(name, 3); }},
    };
    server.put("/cn/" + name + ".zip", package({{"data.plist", "fresh"}, {"step1.png", "p", false}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        std::ofstream(lessonFolder(name) + "stale.png") << "from the package before";
        const size_t before = server.requests().size();
        SceanList* list = openList(2, 1);
        run(1.0f);
        tap(rowCentre(list, 2));
        ASSERT_TRUE(runUntil([&] {
            auto* next = runningAs<StubScreen>();
            return next && next->screen == Screen::Switch;
        }));
        ASSERT_EQ(server.requests().size(), before + 1);
        // The folder is the new package's alone; nothing set aside is left.
        EXPECT_EQ(gxtest::fileText(lessonFolder(name) + "data.plist"), "fresh");
        EXPECT_FALSE(fs::exists(lessonFolder(name) + "stale.png"));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/documents/"), fs::directory_iterator()), 1);
        fs::remove_all(lessonFolder(name));
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(ListTest, ALessonNotOnTheDeviceIsDownloadedFromTheRow)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->course = 2;
    const std::string name = global->tutorialResourceNameOf(1, 3);
    server.put("/cn/" + name + ".zip",
               package({{"data.plist", "<plist>steps</plist>"}, {"step1.png", std::string(40000, 'p'), false}}));
    // A lesson whose folder was deleted is downloaded again.
    SceanList* list = openList(2, 1);
    run(1.0f);
    gx::extension::TableViewCell* cell = row(list, 2);
    auto* bar = childOf<gx::ProgressTimer>(cell, SceanList::kDownloadBarTag);
    ASSERT_NE(bar, nullptr);
    tap(rowCentre(list, 2));
    EXPECT_EQ(global->lesson, 3);
    EXPECT_TRUE(global->downloading);
    // The list stays, showing the row's bar, until the package is unpacked.
    EXPECT_EQ(running(), list);
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(runUntil([&] {
        auto* next = runningAs<StubScreen>();
        return next && next->screen == Screen::Switch;
    }));
    EXPECT_EQ(runningAs<StubScreen>()->argument, 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/cn/" + name + ".zip");
    EXPECT_TRUE(fs::exists(lessonFolder(name) + "data.plist"));
    EXPECT_FALSE(global->downloading);
}

TEST_F(ListTest, TheToolsChapterDownloadsOrOpensEveryLessonAsADownload)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->course = 5;
    writeLesson(global->tutorialResourceNameOf(10, 1), 4);
    SceanListRemote* list = openList<SceanListRemote>(5, 10);
    run(1.0f);
    EXPECT_EQ(markOf(list, row(list, 0))->getSpriteFrame(), spriteFrame("rightArrow.png"));
    // Not on the server: the list stays and the row's title comes back.
    tap(rowCentre(list, 1));
    EXPECT_TRUE(global->downloading);
    ASSERT_TRUE(runUntil([&] { return !global->downloading; }));
    EXPECT_EQ(running(), list);
    EXPECT_EQ(childOf<gx::Label>(row(list, 1), SceanList::kTitleTag)->getString(), "2. cn 2");
    // On the device: the downloaded lesson's player.
    tap(rowCentre(list, 0));
    run(0.5f);
    auto* player = runningAs<StubScreen>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->screen, Screen::DownloadedLessonPlayer);
}

// ---- leaving --------------------------------------------------------------------------------------

TEST_F(ListTest, ADownloadGoesOnAfterTheListAndOpensItsLesson)
{
    stubScreens();
    // The hand-over scene itself, in front of the stub players.
    ScreenRegistry::set(Screen::Switch, [](int mode) -> gx::Scene* {
        SceanSwitch* handOver = SceanSwitch::create();
        if (handOver)
            handOver->mode = mode;
        return handOver;
    });
    Global* global = Global::getInstance();
    startDownloadInList(heldHalfway());
    goHome();
    EXPECT_TRUE(global->downloading);
    // Home names no lesson, and the learner may look at another chapter.
    EXPECT_EQ(global->lesson, 0);
    global->course = 3;
    global->chapter = 2;

    server.release();
    SceanSwitch* handOver = nullptr;
    ASSERT_TRUE(runUntil([&] { return (handOver = runningAs<SceanSwitch>()) != nullptr; }));
    EXPECT_EQ(handOver->mode, 0);
    EXPECT_FALSE(global->downloading);
    EXPECT_TRUE(fs::exists(lessonFolder(lessonName) + "data.plist"));
    EXPECT_FALSE(fs::exists(zipPath(lessonName)));
    // The row of the list that has gone was left as it was.
    EXPECT_EQ(rowTitle->getString(), global->text(kTextDownloading));
    EXPECT_TRUE(rowBar->isVisible());
    ASSERT_TRUE(runUntil([&] {
        auto* player = runningAs<StubScreen>();
        return player && player->screen == Screen::DownloadedLessonPlayer;
    }));
    // The downloaded lesson, whatever was shown meanwhile.
    EXPECT_EQ(global->course, 2);
    EXPECT_EQ(global->chapter, 1);
    EXPECT_EQ(global->lesson, 3);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(ListTest, AFailureAfterTheListHasGoneShowsTheAlertAndFreesTheSlot)
{
    stubScreens();
    Global* global = Global::getInstance();
    // The server says more than it sends: once released, the transfer fails.
    gxtest::TestHttpServer::Delivery shortOfItsLength = heldHalfway();
    shortOfItsLength.lengthSaid = 1 << 20;
    startDownloadInList(shortOfItsLength);
    goHome();

    server.release();
    ASSERT_TRUE(runUntil([&] { return !global->downloading; }));
    EXPECT_EQ(bridge.calls, std::vector<std::string>{"info " + global->text(kTextTryAgain)});
    // Home stays; the row of the list that has gone is not touched.
    run(0.5f);
    EXPECT_NE(runningAs<SceanIndex>(), nullptr);
    EXPECT_EQ(rowTitle->getString(), global->text(kTextDownloading));
    EXPECT_TRUE(rowBar->isVisible());
    EXPECT_FALSE(fs::exists(lessonFolder(lessonName)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder + "/documents/"), fs::directory_iterator()), 0);

    // The slot is free: back in the list, the lesson downloads at once.
    server.put("/cn/" + lessonName + ".zip", lessonPackage());
    director->replaceScene(SceanList::create());
    run(1.0f);
    tap(rowCentre(runningAs<SceanList>(), 2));
    ASSERT_TRUE(runUntil([&] {
        auto* shown = runningAs<StubScreen>();
        return shown && shown->screen == Screen::Switch;
    }));
    EXPECT_EQ(runningAs<StubScreen>()->argument, 0);
    EXPECT_TRUE(fs::exists(lessonFolder(lessonName) + "data.plist"));
}

TEST_F(ListTest, APackageThatArrivesWhileALessonShowsStaysZipped)
{
    stubScreens();
    Global* global = Global::getInstance();
    global->course = 2;
    writeLesson(global->tutorialResourceNameOf(1, 2), 4);
    SceanList* list = startDownloadInList(heldHalfway());
    // Lesson 2 is on the device: its player opens while lesson 3 arrives.
    tap(rowCentre(list, 1));
    run(0.5f);
    auto* player = runningAs<StubScreen>();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->screen, Screen::DownloadedLessonPlayer);
    global->lessonPlayerActive = true;  // as a player sets it while it shows

    server.release();
    ASSERT_TRUE(runUntil([&] { return !global->downloading; }));
    run(0.5f);
    EXPECT_EQ(running(), player);
    EXPECT_EQ(global->lesson, 2);
    EXPECT_TRUE(fs::exists(zipPath(lessonName)));
    EXPECT_FALSE(fs::exists(lessonFolder(lessonName)));
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(ListTest, GoingHomeLeavesNothingOfTheListBehind)
{
    stubScreens(false);
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "tools" : "lessons");
        if (remote) {
            openList<SceanListRemote>(5, 10);
        } else {
            openList(1, 2);
        }
        run(1.0f);
        const char* picture = remote ? "menu10_avarta1.png" : "menu2_avarta1.png";
        EXPECT_NE(spriteFrame(picture), nullptr);
        TopBar* bar = TopBar::getInstance();
        tap(bar->listBackX, bar->listBackY);
        EXPECT_EQ(Global::getInstance()->lesson, 0);
        run(0.5f);
        ASSERT_NE(runningAs<SceanIndex>(), nullptr);
        drain();
        frame();
        EXPECT_EQ(spriteFrame(picture), nullptr);
        EXPECT_EQ(spriteFrame("rightArrow.png"), nullptr);
        // No texture that only the cache holds.
        EXPECT_EQ(texturesOnlyTheCacheHolds(), std::vector<std::string>{});
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

}  // namespace list_test
}  // namespace shelltest
