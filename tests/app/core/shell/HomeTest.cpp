// The home scene: its pages, rings, dots and title at several design sizes,
// the progress it shows, the review request, and what swipes and taps do.
#include "ShellFixture.h"

#include "core/Global.h"
#include "core/LocalizedTextTable.h"
#include "core/shell/SceanIndex.h"
#include "foundation/UserDefault.h"
#include "renderer/TextureCache.h"
#include "scene/Layer.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "text/Label.h"

namespace shelltest {
namespace home_test {

const gxtest::Pixel kBackground = {50, 56, 64, 255};
const gxtest::Pixel kStrip = {82, 86, 91, 255};

class HomeTest : public ShellTest {
protected:
    SceanIndex* startHome(float w = 1334, float h = 750)
    {
        openScreen(w, h);
        SceanIndex* home = SceanIndex::create();
        start(home);
        return home;
    }

    static gx::Node* pages(SceanIndex* home) { return home->getChildByTag(SceanIndex::kPagesTag); }

    // The ring that stands smallStep above the icon at `icon`.
    static gx::ProgressTimer* ringAbove(SceanIndex* home, const gx::Vec2& icon)
    {
        const gx::Vec2 at(icon.x, icon.y + static_cast<float>(home->smallStep));
        for (gx::Node* child : pages(home)->getChildren()) {
            auto* ring = dynamic_cast<gx::ProgressTimer*>(child);
            if (ring && ring->getPosition() == at)
                return ring;
        }
        return nullptr;
    }

    // The icon of `chapter` on page `course`.
    static gx::Node* icon(SceanIndex* home, int course, int chapter)
    {
        const float w = gx::Director::getInstance()->getVisibleSize().width;
        for (gx::Node* child : pages(home)->getChildren()) {
            if (child->getTag() == chapter && dynamic_cast<gx::Sprite*>(child) &&
                child->getPositionX() >= w * static_cast<float>(course - 1) &&
                child->getPositionX() < w * static_cast<float>(course))
                return child;
        }
        return nullptr;
    }

    // Marks `count` lessons of a chapter as finished.
    static void finish(int course, int chapter, int count)
    {
        for (int lesson = 1; lesson <= count; ++lesson)
            Global::getInstance()->progress().recordLessonFinished(course, chapter, lesson);
    }

    static int lessonCount(int course, int chapter)
    {
        return Global::getInstance()->lessonCounts(course)[chapter - 1].asInt();
    }
};

struct HomeCase {
    float width, height;
    float firstColumnX, row1Y, row2Y;
    int columnStep, smallStep, titleDrop, titleFontSize;
    float dotY;
};

TEST_F(HomeTest, PagesDotsAndTitleStandWhereTheLayoutSays)
{
    const HomeCase cases[] = {
        {1334, 750, 185, 416, 193, 240, 24, 200, 24, 36},
        {2048, 1536, 270, 910, 442, 374, 40, 370, 40, 92},   // a tablet: k = 2
        {2436, 1125, 340, 645, 285, 437, 39, 275, 38, 73},   // 1125 x 54 / 828
        {2208, 1242, 316, 685, 315, 394, 39, 330, 42, 66},   // 1242 x 44 / 828
        {1792, 828, 268, 465, 195, 314, 29, 210, 26, 54},
        {2266, 1488, 322, 850, 412, 405, 40, 400, 42, 89},   // 1488 x 50 / 828
    };
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.width);
        SceanIndex* home = startHome(c.width, c.height);
        EXPECT_EQ(home->firstColumnX, c.firstColumnX);
        EXPECT_EQ(home->columnStep, c.columnStep);
        EXPECT_EQ(home->titleFontSize, c.titleFontSize);
        // Every page's icons, one screen width apart; chapter 10 on page 5.
        for (int course = 1; course <= 5; ++course) {
            for (int chapter = 1; chapter <= 9; ++chapter) {
                const int column = chapter <= 5 ? chapter - 1 : chapter - 6;
                const gx::Vec2 at(c.width * static_cast<float>(course - 1) + c.firstColumnX +
                                      static_cast<float>(c.columnStep * column),
                                  chapter <= 5 ? c.row1Y : c.row2Y);
                gx::Node* node = icon(home, course, chapter);
                ASSERT_NE(node, nullptr) << course << "." << chapter;
                EXPECT_EQ(node->getPosition(), at) << course << "." << chapter;
                EXPECT_NE(ringAbove(home, at), nullptr) << course << "." << chapter;
            }
        }
        const gx::Vec2 tools(4 * c.width + c.firstColumnX + static_cast<float>(4 * c.columnStep), c.row2Y);
        ASSERT_NE(icon(home, 5, 10), nullptr);
        EXPECT_EQ(icon(home, 5, 10)->getPosition(), tools);
        EXPECT_NE(ringAbove(home, tools), nullptr);
        EXPECT_EQ(icon(home, 4, 10), nullptr);

        gx::Label* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getPosition(), gx::Vec2(c.width / 2, c.height));
        wait(2.0f);
        EXPECT_FLOAT_EQ(title->getPositionY(), c.height - static_cast<float>(c.titleDrop));
        gx::Node* dots = home->getChildByTag(SceanIndex::kDotsTag);
        ASSERT_NE(dots, nullptr);
        for (int dot = 1; dot <= 5; ++dot) {
            gx::Node* node = dots->getChildByTag(dot);
            ASSERT_NE(node, nullptr) << dot;
            EXPECT_FLOAT_EQ(node->getPositionX(), c.width / 2 + static_cast<float>((dot - 3) * c.smallStep)) << dot;
            EXPECT_FLOAT_EQ(node->getPositionY(), c.dotY) << dot;
        }
        wait(4.8f);
        EXPECT_FLOAT_EQ(title->getPositionY(), c.height - static_cast<float>(c.titleDrop / 2));
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(HomeTest, TheFirstPageAtThePhoneSize)
{
    // The positions of the home page as a learner sees them.
    SceanIndex* home = startHome();
    const float xs[] = {185, 425, 665, 905, 1145};
    for (int chapter = 1; chapter <= 9; ++chapter) {
        const gx::Vec2 at(xs[chapter <= 5 ? chapter - 1 : chapter - 6], chapter <= 5 ? 416.0f : 193.0f);
        EXPECT_EQ(icon(home, 1, chapter)->getPosition(), at) << chapter;
    }
    run(2.0f);
    gx::Node* dots = home->getChildByTag(SceanIndex::kDotsTag);
    const float dotXs[] = {619, 643, 667, 691, 715};
    for (int dot = 1; dot <= 5; ++dot)
        EXPECT_EQ(dots->getChildByTag(dot)->getPosition(), gx::Vec2(dotXs[dot - 1], 36)) << dot;
}

TEST_F(HomeTest, TheCurrentCoursesIconsAndDotFadeIn)
{
    Global::getInstance()->saveCourseNumber(3);
    SceanIndex* home = startHome();
    EXPECT_EQ(home->currentCourse, 3);
    EXPECT_EQ(Global::getInstance()->course, 3);
    EXPECT_EQ(pages(home)->getPositionX(), -2 * 1334.0f);
    EXPECT_EQ(icon(home, 3, 1)->getOpacity(), 0);
    EXPECT_EQ(icon(home, 2, 1)->getOpacity(), 255);
    gx::Node* dots = home->getChildByTag(SceanIndex::kDotsTag);
    for (int dot = 1; dot <= 5; ++dot)
        EXPECT_EQ(dots->getChildByTag(dot)->getOpacity(), dot == 3 ? 255 : 40) << dot;
    // Chapter 1 fades in from 0.4 s to 0.7 s, chapter 9 from 1.2 s to 1.5 s.
    run(0.75f);
    EXPECT_EQ(icon(home, 3, 1)->getOpacity(), 255);
    EXPECT_LT(icon(home, 3, 9)->getOpacity(), 255);
    run(0.8f);
    EXPECT_EQ(icon(home, 3, 9)->getOpacity(), 255);
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse3Title, "cn"));
}

TEST_F(HomeTest, RingsShowTheFinishedLessonsOfEveryPage)
{
    finish(1, 2, lessonCount(1, 2));      // 100 %
    finish(1, 3, lessonCount(1, 3) / 2);  // 50 % (12 lessons)
    finish(3, 4, 3);                      // a chapter without lessons
    finish(2, 1, 1);                      // 1 of 18: 5 %
    finish(5, 10, lessonCount(5, 10));    // the tools chapter, 100 %
    ASSERT_EQ(lessonCount(1, 3), 12);
    ASSERT_EQ(lessonCount(3, 4), 0);
    ASSERT_EQ(lessonCount(2, 1), 18);
    EXPECT_EQ(SceanIndex::chapterProgress(1, 3), 50);
    EXPECT_EQ(SceanIndex::chapterProgress(3, 4), 0);
    EXPECT_EQ(SceanIndex::chapterProgress(2, 1), 5);
    EXPECT_EQ(SceanIndex::chapterProgress(1, 11), 0);  // no such chapter

    SceanIndex* home = startHome();
    auto ring = [&](int course, int chapter) {
        return ringAbove(home, icon(home, course, chapter)->getPosition());
    };
    // Other pages show their progress at once; the current page's rings
    // fill after 1.8 s, for 1.5 s.
    EXPECT_EQ(ring(2, 1)->getPercentage(), 5);
    EXPECT_EQ(ring(5, 10)->getPercentage(), 100);
    EXPECT_EQ(ring(2, 2)->getPercentage(), 0);
    EXPECT_EQ(ring(1, 2)->getPercentage(), 0);
    EXPECT_EQ(ring(1, 2)->getType(), gx::ProgressTimer::Type::RADIAL);
    run(1.8f);
    EXPECT_EQ(ring(1, 2)->getPercentage(), 0);
    run(1.6f);
    EXPECT_EQ(ring(1, 2)->getPercentage(), 100);
    EXPECT_EQ(ring(1, 3)->getPercentage(), 50);
    EXPECT_EQ(ring(1, 1)->getPercentage(), 0);
    EXPECT_EQ(ring(3, 4)->getPercentage(), 0);

    // On screen: the background, the strip, and the full ring of chapter 2
    // where chapter 1 shows its faint track only.
    EXPECT_EQ(pixelAt(20, 20), kBackground);
    EXPECT_EQ(pixelAt(667, 745), kStrip);
    const float ringTop = 416 + 24 + 76;  // icon, smallStep, ring radius
    const gxtest::Pixel full = pixelAt(425, ringTop);
    const gxtest::Pixel empty = pixelAt(185, ringTop);
    EXPECT_FALSE(gxtest::near(full, empty, 30)) << full << " " << empty;
    EXPECT_FALSE(gxtest::near(full, kBackground, 30)) << full;
}

TEST_F(HomeTest, IconsAppearOnScreenAsTheyFadeIn)
{
    startHome();
    // The disc of chapter 1 stands smallStep above the icon's centre.
    const gxtest::Pixel before = pixelAt(185, 440);
    run(1.0f);
    const gxtest::Pixel after = pixelAt(185, 440);
    EXPECT_EQ(before, kBackground);
    EXPECT_FALSE(gxtest::near(after, kBackground, 40)) << after;
}

TEST_F(HomeTest, TheReviewIsAskedOnceByTheFirstCoursesProgress)
{
    const struct {
        const char* name;
        bool allOfCourseOne;
        bool chapterOne;
        bool askedBefore;
        std::vector<std::string> first;
    } cases[] = {
        {"nothing finished", false, false, false, {}},
        {"every lesson of course 1", true, true, false, {"askForReview"}},
        {"chapter 1 of course 1", false, true, false, {"askForReviewWhenEndC3"}},
        {"asked before", true, true, true, {}},
    };
    openScreen(1334, 750);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gx::UserDefault::destroyInstance();
        ::setenv("GX_PREFERENCES_PATH", gxtest::tempDir(std::string("shell/review/") + c.name).c_str(), 1);
        if (c.allOfCourseOne) {
            for (int chapter = 1; chapter <= 9; ++chapter)
                finish(1, chapter, lessonCount(1, chapter));
        } else if (c.chapterOne) {
            finish(1, 1, lessonCount(1, 1));
        }
        if (c.askedBefore)
            Global::getInstance()->markReviewAsked();
        // Scenes made and never run: their actions must go with them.
        auto visit = [] {
            SceanIndex* home = SceanIndex::create();
            ASSERT_NE(home, nullptr);
            home->cleanup();
        };
        bridge.calls.clear();
        visit();
        EXPECT_EQ(bridge.calls, c.first);
        // Later visits ask nothing.
        bridge.calls.clear();
        visit();
        EXPECT_TRUE(bridge.calls.empty());
        drain();
    }
}

TEST_F(HomeTest, ATapOpensTheChapterUnderIt)
{
    stubScreens();
    startHome();
    run(1.0f);
    // Within 5 units the finger still taps.
    begin(665, 416);
    move(668, 418);
    end(669, 418);
    EXPECT_EQ(Global::getInstance()->chapter, 3);
    EXPECT_EQ(sounds.effects, std::vector<std::string>{"click.mp3"});
    // A second tap before the cross-fade opens nothing.
    tap(185, 416);
    EXPECT_EQ(Global::getInstance()->chapter, 3);
    EXPECT_EQ(sounds.effects.size(), 1u);
    run(0.4f);
    auto* list = runningAs<StubScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->screen, Screen::LessonList);
}

TEST_F(HomeTest, ATapBesideEveryIconOpensNothing)
{
    stubScreens();
    SceanIndex* home = startHome();
    run(1.0f);
    tap(1300, 300);  // right of the last column
    tap(545, 416);   // between columns 2 and 3
    run(0.4f);
    EXPECT_EQ(running(), home);
    EXPECT_FALSE(home->leaving);
    EXPECT_TRUE(sounds.effects.empty());
}

TEST_F(HomeTest, TheToolsChapterOpensOnlyOnTheFifthPage)
{
    stubScreens();
    // Where chapter 10 stands on page 5: column 5 of the second row.
    const gx::Vec2 tools(185 + 4 * 240, 193);
    Global::getInstance()->saveCourseNumber(4);
    SceanIndex* home = startHome();
    run(1.5f);
    tap(tools);
    run(0.4f);
    EXPECT_EQ(running(), home);

    home->goToCourse(5);
    run(1.0f);
    tap(tools);
    EXPECT_EQ(Global::getInstance()->chapter, 10);
    run(0.4f);
    auto* list = runningAs<StubScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->screen, Screen::LessonListRemote);
}

TEST_F(HomeTest, SwipesTurnThePagesAndSaveTheCourse)
{
    SceanIndex* home = startHome();
    gx::Node* layer = pages(home);
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    run(1.0f);

    // Between 5 units and a sixth of the width the pages spring back.
    swipe(700, 600, 300);
    EXPECT_NEAR(layer->getPositionX(), -100, 0.01);
    run(0.4f);
    EXPECT_NEAR(layer->getPositionX(), 0, 0.01);
    EXPECT_EQ(home->currentCourse, 1);

    // Further to the left: the next course.
    swipe(900, 600, 300);
    run(1.0f);
    EXPECT_EQ(home->currentCourse, 2);
    EXPECT_EQ(layer->getPositionX(), -1334);
    EXPECT_EQ(Global::getInstance()->course, 2);
    EXPECT_EQ(Global::getInstance()->savedCourseNumber(), 2);
    EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse2Title, "cn"));
    EXPECT_EQ(home->getChildByTag(SceanIndex::kDotsTag)->getChildByTag(2)->getOpacity(), 255);
    EXPECT_EQ(home->getChildByTag(SceanIndex::kDotsTag)->getChildByTag(1)->getOpacity(), 40);

    // To the right: back to the first course; further right it stays.
    swipe(600, 900, 300);
    run(1.0f);
    EXPECT_EQ(home->currentCourse, 1);
    swipe(600, 900, 300);
    run(1.0f);
    EXPECT_EQ(home->currentCourse, 1);
    EXPECT_EQ(layer->getPositionX(), 0);
}

TEST_F(HomeTest, TheLastPageSpringsBackWithoutRestartingTheTitle)
{
    Global::getInstance()->saveCourseNumber(5);
    SceanIndex* home = startHome();
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    run(2.0f);
    ASSERT_EQ(title->getPositionY(), 750 - 200);
    swipe(900, 500, 300);
    frame(kFrame);
    EXPECT_EQ(title->getPositionY(), 750 - 200);
    run(1.0f);
    EXPECT_EQ(home->currentCourse, 5);
    EXPECT_EQ(pages(home)->getPositionX(), -4 * 1334);
}

TEST_F(HomeTest, ADotShowsItsCourse)
{
    SceanIndex* home = startHome();
    run(2.0f);
    tap(691, 36);  // dot 4
    run(1.5f);
    EXPECT_EQ(home->currentCourse, 4);
    EXPECT_EQ(pages(home)->getPositionX(), -3 * 1334);
    EXPECT_EQ(Global::getInstance()->savedCourseNumber(), 4);
    // The title drops in again.
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse4Title, "cn"));
    EXPECT_FLOAT_EQ(title->getPositionY(), 750 - 200);
}

TEST_F(HomeTest, ATouchWhileThePagesSlideEndsOnAPage)
{
    // Each case from the page the one before left, at rest: a dot tapped,
    // then a tenth of a second later, while the pages still slide, a second
    // dot (or the same) or a short drag that lets the pages spring back.
    const struct {
        const char* name;
        int firstDot;
        int secondDot;  // 0: a drag of 100 units instead
        int course;     // the page the pages come to rest on
    } cases[] = {
        {"the same dot twice", 2, 2, 2},
        {"another dot", 4, 3, 3},
        {"a short drag", 2, 0, 2},
        {"back to the first page", 1, 1, 1},
    };
    const auto dotX = [](int dot) { return 619.0f + 24.0f * static_cast<float>(dot - 1); };
    SceanIndex* home = startHome();
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    run(2.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tap(dotX(c.firstDot), 36);
        run(0.1f);
        if (c.secondDot)
            tap(dotX(c.secondDot), 36);
        else
            swipe(700, 600, 300);
        run(1.5f);
        EXPECT_EQ(home->currentCourse, c.course);
        EXPECT_EQ(pages(home)->getPositionX(), -1334.0f * static_cast<float>(c.course - 1));
        EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse1Title + c.course - 1, "cn"));
    }
}

TEST_F(HomeTest, ATapThatSlidesALittleLeavesThePagesOnTheirPage)
{
    // Within 5 units a touch is a tap, but the pages follow its moves on the
    // way: at its end they go back to their page, so slides do not add up.
    // An empty place: right of the last column, between the two rows.
    const struct {
        float width, height;
        int course;
        float rowsMidY;
    } sizes[] = {{1334, 750, 1, 304}, {2048, 1536, 3, 676}};
    stubScreens();
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        Global::getInstance()->saveCourseNumber(size.course);
        SceanIndex* home = startHome(size.width, size.height);
        const float page = -size.width * static_cast<float>(size.course - 1);
        const float x = size.width - 30;
        run(2.0f);
        for (const float slide : {3.0f, 5.0f, -4.0f, 2.0f}) {
            SCOPED_TRACE(slide);
            begin(x, size.rowsMidY);
            move(x + slide / 2, size.rowsMidY);
            move(x + slide, size.rowsMidY);
            EXPECT_NEAR(pages(home)->getPositionX(), page + slide, 0.01);
            end(x + slide, size.rowsMidY);
            run(0.5f);
            EXPECT_EQ(pages(home)->getPositionX(), page);
        }
        // The same while a dot's page move is under way: it ends on that page.
        const gx::Node* dot = home->getChildByTag(SceanIndex::kDotsTag)->getChildByTag(size.course + 1);
        tap(dot->getPosition());
        run(0.1f);
        begin(x, size.rowsMidY);
        move(x + 3, size.rowsMidY);
        end(x + 3, size.rowsMidY);
        run(1.5f);
        EXPECT_EQ(home->currentCourse, size.course + 1);
        EXPECT_EQ(pages(home)->getPositionX(), page - size.width);
        EXPECT_EQ(running(), home);
        EXPECT_TRUE(sounds.effects.empty());
        endDirector();
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(HomeTest, ASwipeTheHostTakesBackLeavesThePagesOnTheirPage)
{
    // The window loses the focus with the finger on the pages: short or
    // long, to either side, the swipe turns no page and the pages go back to
    // theirs; a touch on an icon taken back opens nothing.
    stubScreens();
    Global::getInstance()->saveCourseNumber(2);
    SceanIndex* home = startHome();
    const gx::Node* layer = pages(home);
    run(2.0f);
    ASSERT_EQ(layer->getPositionX(), -1334);
    // Between the two rows of icons.
    const float y = 304;
    const struct {
        float fromX, toX;
    } swipes[] = {{1300, 1150}, {1300, 900}, {100, 250}, {100, 500}};
    for (const auto& s : swipes) {
        SCOPED_TRACE(s.toX - s.fromX);
        swipe(s.fromX, s.toX, y, true);
        EXPECT_NEAR(layer->getPositionX(), -1334 + (s.toX - s.fromX), 0.01) << "the pages followed the finger";
        run(1.0f);
        EXPECT_EQ(layer->getPositionX(), -1334);
        EXPECT_EQ(home->currentCourse, 2);
        EXPECT_EQ(Global::getInstance()->savedCourseNumber(), 2);
    }
    const gx::Vec2 at = icon(home, 2, 1)->getPosition() - gx::Vec2(1334, 0);
    begin(at.x, at.y);
    cancel(at.x, at.y);
    run(1.0f);
    EXPECT_EQ(running(), home);
    EXPECT_TRUE(sounds.effects.empty());
}

TEST_F(HomeTest, OtherLanguagesLoadTheirOwnSheets)
{
    useLanguage("fr");
    SceanIndex* home = startHome(2436, 1125);
    auto* title = static_cast<gx::Label*>(home->getChildByTag(SceanIndex::kTitleTag));
    EXPECT_EQ(title->getString(), LocalizedTextTable::text(kTextCourse1Title, "fr"));
    gx::SpriteFrame* icon = spriteFrame("icon1.png");
    ASSERT_NE(icon, nullptr);
    const std::string texture = director->getTextureCache()->getTextureFilePath(icon->getTexture());
    EXPECT_EQ(texture.substr(texture.rfind('/') + 1), "frSceanIndex-hd.pvr.gxz");
    gx::SpriteFrame* top = spriteFrame("topIconLanguage.png");
    ASSERT_NE(top, nullptr);
    const std::string topTexture = director->getTextureCache()->getTextureFilePath(top->getTexture());
    EXPECT_EQ(topTexture.substr(topTexture.rfind('/') + 1), "frSceanTop-hd.pvr.gxz");
}

}  // namespace home_test
}  // namespace shelltest
