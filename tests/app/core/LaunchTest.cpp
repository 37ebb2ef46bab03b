// Start-up: the design resolution chosen from the screen's pixel size, and
// the application's delegate launching the home screen, stopping and
// starting the animation when the application leaves and comes back.
#include <gtest/gtest.h>

#include "core/AppDelegate.h"
#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace launch_test {

using gx::ResolutionPolicy;

// A screen in pixels and the design it gets.
struct DesignCase {
    float width;
    float height;
    float designWidth;
    float designHeight;
    ResolutionPolicy policy;
};

// Every row with EXACT_FIT has a width of at least 1.6 times its height, and every row with
// SHOW_ALL at most about 1.52 (2266 by 1488). A change to the rule must keep the dividing line
// between those two figures.
TEST(DesignResolutionTest, EveryScreenGetsItsDesign)
{
    const ResolutionPolicy fit = ResolutionPolicy::EXACT_FIT;
    const ResolutionPolicy all = ResolutionPolicy::SHOW_ALL;
    const DesignCase cases[] = {
        // The ten designs keep their own size.
        {1334, 750, 1334, 750, fit},
        {1792, 828, 1792, 828, fit},
        {2208, 1242, 2208, 1242, fit},
        {2436, 1125, 2436, 1125, fit},
        {2532, 1170, 2532, 1170, fit},
        {2688, 1242, 2688, 1242, fit},
        {2048, 1536, 2048, 1536, all},
        {2224, 1668, 2224, 1668, all},
        {2266, 1488, 2266, 1488, all},
        {2388, 1668, 2388, 1668, all},
        // Other screens.
        {1136, 640, 1334, 750, fit},
        {960, 540, 1334, 750, fit},
        {2340, 1080, 2436, 1125, fit},
        {2778, 1284, 2688, 1242, fit},
        {3000, 1300, 2688, 1242, fit},
        {2556, 1179, 2532, 1170, fit},
        {1920, 1080, 2436, 1125, fit},
        {2732, 2048, 2048, 1536, all},
        {1024, 768, 2048, 1536, all},
        {2388, 1700, 2388, 1668, all},
        // 16:10 is a phone's shape: wider than 2532, narrower than 2688.
        {2560, 1600, 2436, 1125, fit},
        // A portrait screen has a tablet's shape.
        {750, 1334, 2048, 1536, all},
    };
    for (const auto& c : cases) {
        // Starting from UNKNOWN makes the check below fail if the function returns a size without
        // setting the policy.
        ResolutionPolicy policy = ResolutionPolicy::UNKNOWN;
        const gx::Size design = AppDelegate::designResolutionFor(c.width, c.height, &policy);
        EXPECT_EQ(design.width, c.designWidth) << c.width << "x" << c.height;
        EXPECT_EQ(design.height, c.designHeight) << c.width << "x" << c.height;
        EXPECT_EQ(policy, c.policy) << c.width << "x" << c.height;
        // After start-up the screen class reads the design size: same answer.
        EXPECT_EQ(Global::screenClassFor(design), Global::screenClassFor(gx::Size(c.width, c.height)))
            << c.width << "x" << c.height;
    }
}

// Launches the real delegate with a plain scene in place of the home screen. Each test sets a view
// first, then launches, then drives the director's frames by hand.
class LaunchTest : public gxtest::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        ::setenv("GX_PREFERENCES_PATH", gxtest::tempDir("core/launch").c_str(), 1);
        // The launch takes its first scene from this registration. The scene is noted in home, so
        // that a test can tell that it is the one running.
        ScreenRegistry::set(Screen::Home, [this](int) {
            home = gx::Scene::create();
            return home;
        });
    }

    void TearDown() override
    {
        // The registered function holds a pointer to this fixture, so it must go before the
        // fixture does.
        ScreenRegistry::clear();
        DirectorFixture::TearDown();
    }

    // Counts frames that were really drawn, not calls of the loop: with the animation stopped,
    // three calls give 0.
    int framesDrawn(int frames)
    {
        int drawn = 0;
        // The listener refers to the local counter, so it has to be removed before this function
        // returns.
        auto* listener = director->getEventDispatcher()->addCustomEventListener(
            gx::Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) { ++drawn; });
        for (int i = 0; i < frames; ++i)
            director->mainLoop(1.0f / 60.0f);
        director->getEventDispatcher()->removeEventListener(listener);
        return drawn;
    }

    // One application object per process, as in the application.
    static AppDelegate& sharedApplication()
    {
        // Made on first use and never deleted, so the one object serves all the tests of the
        // fixture and outlives each director they end.
        static AppDelegate* const instance = new AppDelegate();
        return *instance;
    }

    AppDelegate& application = sharedApplication();
    gx::Scene* home = nullptr;
};

// Launches three times in one process, each time on another screen and with the director ended in
// between, so nothing of an earlier launch may show in the next.
TEST_F(LaunchTest, TheHomeScreenRunsAtTheDesignResolution)
{
    const DesignCase cases[] = {
        {2436, 1125, 2436, 1125, ResolutionPolicy::EXACT_FIT},
        {2732, 2048, 2048, 1536, ResolutionPolicy::SHOW_ALL},
        {1136, 640, 1334, 750, ResolutionPolicy::EXACT_FIT},
    };
    for (const auto& c : cases) {
        gxtest::TestGLView* view = setView(c.width, c.height);
        // Cleared so that the check after the launch proves that this launch asked for a home
        // scene, not an earlier one.
        home = nullptr;
        ASSERT_TRUE(application.applicationDidFinishLaunching());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(view->getDesignResolutionSize(), gx::Size(c.designWidth, c.designHeight));
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_EQ(director->getVisibleSize(), gx::Size(c.designWidth, c.designHeight));
        EXPECT_EQ(director->getProjection(), gx::Director::Projection::TwoD);
        EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
        // The scene handed over by the launch becomes the running one only when a frame has
        // passed.
        director->mainLoop(1.0f / 60.0f);
        EXPECT_EQ(director->getRunningScene(), home);
        EXPECT_NE(Global::getInstance(), nullptr);
        // Ending is carried out by the loop, hence one more call after end. The member then has to
        // be fetched again, because the next round needs the director that follows the ended one.
        director->end();
        director->mainLoop(1.0f / 60.0f);
        drain();
        director = gx::Director::getInstance();
    }
}

TEST_F(LaunchTest, LeavingStopsTheFramesAndComingBackStartsThem)
{
    setView(1334, 750);
    ASSERT_TRUE(application.applicationDidFinishLaunching());
    // Puts the director in its animating state before the first count, so the 0 further down can
    // only come from entering the background.
    director->startAnimation();
    EXPECT_EQ(framesDrawn(3), 3);
    application.applicationDidEnterBackground();
    EXPECT_EQ(framesDrawn(3), 0);
    application.applicationWillEnterForeground();
    // All three frames are drawn again, starting with the first after the return.
    EXPECT_EQ(framesDrawn(3), 3);
}

TEST_F(LaunchTest, WithoutAHomeScreenTheLaunchFails)
{
    // Takes back what SetUp registered. The launch must then report failure through its result,
    // leaving the caller to decide.
    ScreenRegistry::clear();
    setView(1334, 750);
    EXPECT_FALSE(application.applicationDidFinishLaunching());
}

}  // namespace launch_test
