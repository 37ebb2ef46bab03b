// The hand-over scene: nothing for 0.8 s, then the player or the list the
// mode and the current lesson call for, through a 0.3 s cross-fade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "scene/Scene.h"
#include "scene/TransitionScene.h"
#include "support/DirectorFixture.h"
#include "support/LogCapture.h"
#include "tutorials/SceanSwitch.h"

namespace scean_switch_test {

// Steps the hand-over scene through its timeline with stub screens and notes which screen it asks
// for. SetUp registers factories that put the requested screen in made and the stub scene in
// scenes; the tests set Global and the mode, advance time by hand and compare the running scene
// with the newest stub. Global is a singleton that outlives a test, so the fields an outcome rests
// on must be set again in that test.
class SceanSwitchTest : public gxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        // A fatal failure inside the base SetUp leaves only that function, so it has to be asked
        // for here before anything is built on the fixture.
        if (HasFatalFailure())
            return;
        // Global's singleton reads its store once, when it is made.
        ::setenv("GX_PREFERENCES_PATH", (gxtest::tempDir("tutorials/switch") + "/").c_str(), 1);
        setView(gxtest::GLTestContext::kWidth, gxtest::GLTestContext::kHeight);
        for (Screen screen : {Screen::Home, Screen::LessonList, Screen::LessonListRemote, Screen::LessonPlayer,
                              Screen::DownloadedLessonPlayer}) {
            ScreenRegistry::set(screen, [this, screen](int) {
                made.push_back(screen);
                gx::Scene* scene = gx::Scene::create();
                // The stubs are kept without a retain; their pointers are compared later, not
                // dereferenced.
                scenes.push_back(scene);
                return scene;
            });
        }
    }

    void TearDown() override
    {
        // The factories capture this fixture, so they are dropped before it is destroyed.
        ScreenRegistry::clear();
        DirectorFixture::TearDown();
        ::unsetenv("GX_PREFERENCES_PATH");
    }

    void runFor(float seconds)
    {
        // The 0.001 margin keeps float rounding from adding a frame: 0.75 s gives 15 frames of
        // 0.05 s, 0.1 s gives 2.
        for (float t = 0.0f; t < seconds - 0.001f; t += 0.05f)
            frame(0.05f);
    }

    std::vector<Screen> made;
    std::vector<gx::Scene*> scenes;
};

TEST_F(SceanSwitchTest, HandsOverToThePlayerOrTheList)
{
    // Mode 0 leads to a player, the other modes, even -1 and 7, to a list. Lessons 32 and 33 share
    // a chapter, so the lesson number alone decides between them; chapter 10 leads to the remote
    // list in course 5 but not in course 3.
    const struct {
        int mode;
        int course;
        int chapter;
        int lesson;
        Screen next;
    } cases[] = {
        {0, 1, 1, 1, Screen::LessonPlayer},
        {0, 1, 9, 32, Screen::LessonPlayer},
        {0, 1, 9, 33, Screen::DownloadedLessonPlayer},  // past the built-in lessons
        {0, 2, 1, 1, Screen::DownloadedLessonPlayer},
        {0, 5, 10, 3, Screen::DownloadedLessonPlayer},
        {1, 1, 1, 1, Screen::LessonList},
        {1, 5, 10, 31, Screen::LessonListRemote},  // the tools chapter
        {7, 5, 9, 1, Screen::LessonList},
        {-1, 3, 10, 1, Screen::LessonList},
    };
    Global* global = Global::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.course << "." << c.chapter << "."
                                        << c.lesson);
        global->course = c.course;
        global->chapter = c.chapter;
        global->lesson = c.lesson;
        made.clear();
        SceanSwitch* hand = SceanSwitch::create();
        ASSERT_NE(hand, nullptr);
        // The mode is set after create, so the scene cannot settle its target while it is being
        // made.
        hand->mode = c.mode;
        // An empty scene: only its camera.
        EXPECT_LE(hand->getChildrenCount(), 1);
        if (director->getRunningScene())
            director->replaceScene(hand);
        else
            director->runWithScene(hand);
        frame(0.0f);
        runFor(0.75f);
        // At 0.75 s the 0.8 s wait is still running; the next two frames bring the clock to 0.85 s
        // and past it.
        EXPECT_TRUE(made.empty());
        runFor(0.1f);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], c.next);
        runFor(0.1f);
        EXPECT_NE(dynamic_cast<gx::TransitionCrossFade*>(director->getRunningScene()), nullptr);
        // This reaches 1.3 s, beyond the 0.8 s wait and the 0.3 s fade together.
        runFor(0.35f);
        EXPECT_EQ(director->getRunningScene(), scenes.back());
        EXPECT_EQ(made.size(), 1u);
    }
}

TEST_F(SceanSwitchTest, WithoutItsNextScreenItGoesHome)
{
    // A null factory stands for a screen that cannot be made. Mode 1 in course 2 asks for this
    // list, and the fallback must be the one screen recorded.
    ScreenRegistry::set(Screen::LessonList, nullptr);
    Global::getInstance()->course = 2;
    gxtest::LogCapture log;
    SceanSwitch* hand = SceanSwitch::create();
    hand->mode = 1;
    director->runWithScene(hand);
    frame(0.0f);
    runFor(1.3f);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], Screen::Home);
    EXPECT_EQ(director->getRunningScene(), scenes.back());
    EXPECT_TRUE(log.contains("SceanSwitch: the next screen cannot be made"));
}

}  // namespace scean_switch_test
