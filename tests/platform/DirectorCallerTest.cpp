// The display-link driver: frames per refresh by the frame interval, only
// while the application is active, with the delta time of the display's
// clock; and the application's launch, background and foreground driving it.
#include "platform/GXDirectorCaller.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/RunLoop.h"
#include "platform/Application.h"
#include "platform/GLView.h"
#include "scene/Scene.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"

namespace director_caller_test {

using gx::Director;
using gx::GXDirectorCaller;
using host::ApplicationState;

// One refresh of a 60 Hz display, in seconds; the tests move the manual clock by this or by half
// of it.
constexpr double kPeriod = 1.0 / 60.0;

using gxtest::TestGLView;

// Launches as the application's delegate does: 60 frames per second and a
// first scene; stops and starts the animation with the background.
class CallerApplication : public gx::Application {
public:
    bool applicationDidFinishLaunching() override
    {
        Director* director = Director::getInstance();
        director->setAnimationInterval(1.0f / 60.0f);
        director->runWithScene(gx::Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }
};

class DirectorCallerTest : public gxtest::DirectorFixture {
protected:
    // The loop is made the main one before the base fixture and the view are set up, so code that
    // asks for the main loop during setup finds this one with its manual clock.
    void SetUp() override
    {
        host::RunLoop::setMain(&loop);
        gxtest::DirectorFixture::SetUp();
        setView(64, 64);
        // The platform relays the lifecycle to the application.
        loop.addLifecycleObserver([this](host::LifecycleEvent event) {
            // Only these two events are passed on; any other lifecycle event ends here without a
            // call to the application.
            if (event == host::LifecycleEvent::DidEnterBackground)
                app.applicationDidEnterBackground();
            else if (event == host::LifecycleEvent::WillEnterForeground)
                app.applicationWillEnterForeground();
        });
    }

    // The driver goes first, while the loop its display link sits on is still the main one. The
    // main loop pointer is cleared last, because `loop` is a member and dies with the fixture.
    void TearDown() override
    {
        GXDirectorCaller::destroy();
        gxtest::DirectorFixture::TearDown();
        host::RunLoop::setMain(nullptr);
    }

    // `count` display refreshes; returns the frames drawn meanwhile.
    unsigned refresh(int count)
    {
        // The result is a difference of totals, so frames drawn earlier in a test do not count.
        const unsigned before = director->getTotalFrames();
        for (int i = 0; i < count; ++i) {
            // The clock moves before the pass, so each tick sees a time one period later than the
            // last.
            clock->advance(kPeriod);
            loop.runOnce();
        }
        return director->getTotalFrames() - before;
    }

    // Must stay declared before `loop`, which takes it in its initializer: members are built in
    // the order they are declared.
    std::shared_ptr<host::ManualClock> clock = std::make_shared<host::ManualClock>(50.0);
    host::RunLoop loop{clock};
    CallerApplication app;
};

TEST_F(DirectorCallerTest, TheIntervalIsTheSecondsTimesSixtyTruncated)
{
    struct Case {
        float seconds;
        int interval;
    };
    // The floats nearest 1/60, 1/30 and 0.05 lie slightly above the exact values, so times sixty
    // they come to just over 1, 2 and 3, and truncation does not drop them to the number below.
    // 0.25 gives exactly 15.
    for (const Case& c : {Case{1.0f / 60.0f, 1}, Case{0.25f, 15}, Case{0.05f, 3}, Case{1.0f / 30.0f, 2}}) {
        app.setAnimationInterval(c.seconds);
        EXPECT_EQ(GXDirectorCaller::sharedDirectorCaller()->interval(), c.interval) << c.seconds;
        EXPECT_EQ(loop.refreshSourceCount(), 1u);
    }
}

TEST_F(DirectorCallerTest, SettingTheIntervalStartsTheLoopAndStartingAgainKeepsOneLink)
{
    GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(caller->isRunning());
    // Setting the interval is enough to start the loop; nobody has called startMainLoop yet.
    caller->setAnimationInterval(1.0 / 60.0);
    EXPECT_TRUE(caller->isRunning());
    // Starting a running loop must leave a single source, or each refresh would tick twice.
    caller->startMainLoop();
    EXPECT_EQ(loop.refreshSourceCount(), 1u);
    caller->stopMainLoop();
    EXPECT_EQ(loop.refreshSourceCount(), 0u);
    EXPECT_FALSE(caller->isRunning());
}

TEST_F(DirectorCallerTest, AnInactiveApplicationDrawsNothingAndKeepsItsClock)
{
    EXPECT_EQ(app.run(), 0);
    GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller();
    EXPECT_FALSE(caller->isAppActive()) << "launching is not active yet";
    // The link already ticks after the launch, so the five refreshes below reach the driver's
    // loop; the unchanged time shows that idle ticks leave it alone.
    const double before = caller->lastDisplayTime();
    EXPECT_EQ(refresh(5), 0u);
    EXPECT_EQ(caller->lastDisplayTime(), before);
}

TEST_F(DirectorCallerTest, TheApplicationDrawsOneFramePerIntervalWhileActive)
{
    app.run();
    EXPECT_EQ(loop.refreshSourceCount(), 1u) << "the launch's link was replaced, not added to";
    GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller();

    // Halfway between two refreshes the application becomes active.
    clock->advance(kPeriod / 2);
    loop.setApplicationState(ApplicationState::Active);
    // Becoming active sets the last display time one period back from now, as if a frame had just
    // been shown.
    EXPECT_NEAR(caller->lastDisplayTime(), clock->now() - kPeriod, 1e-9);
    const double armed = caller->lastDisplayTime();
    clock->advance(kPeriod / 2);
    loop.runOnce();
    EXPECT_EQ(director->getTotalFrames(), 1u);
    // The first delta is one period plus the wait for the refresh.
    const double firstDt = caller->lastDisplayTime() - armed;
    // Half a period was already behind the activation and half follows it, so the clock now stands
    // 1.5 periods after `armed`, inside the accepted range of one to two.
    EXPECT_GE(firstDt, kPeriod - 1e-9);
    EXPECT_LE(firstDt, 2 * kPeriod + 1e-9);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "the director's first frame after a start is zero";

    EXPECT_EQ(refresh(6), 6u);
    EXPECT_NEAR(director->getDeltaTime(), kPeriod, 1e-6);

    director->setAnimationInterval(1.0f / 30.0f);
    EXPECT_EQ(caller->interval(), 2);
    // With an interval of 2 every second refresh draws, so six refreshes give three frames.
    EXPECT_EQ(refresh(6), 3u);
    director->setAnimationInterval(1.0f / 60.0f);
    EXPECT_EQ(refresh(6), 6u);

    // Paused, the director draws four frames a second.
    director->pause();
    EXPECT_EQ(caller->interval(), 15);
    // An interval of 15 refreshes is a quarter of a second, and 60 / 15 = 4.
    EXPECT_EQ(refresh(60), 4u);
    director->resume();
    // Resuming brings back the interval that was set before the pause, again on a single link.
    EXPECT_EQ(caller->interval(), 1);
    EXPECT_EQ(loop.refreshSourceCount(), 1u);
}

TEST_F(DirectorCallerTest, TheBackgroundStopsFramesAndTheForegroundResumesWithoutAHugeDelta)
{
    app.run();
    loop.setApplicationState(ApplicationState::Active);
    EXPECT_EQ(refresh(3), 3u);

    loop.setApplicationState(ApplicationState::Background);
    EXPECT_FALSE(GXDirectorCaller::sharedDirectorCaller()->isAppActive());
    EXPECT_EQ(refresh(30), 0u);

    // Ten seconds away.
    clock->advance(10.0);
    loop.setApplicationState(ApplicationState::Active);
    GXDirectorCaller* caller = GXDirectorCaller::sharedDirectorCaller();
    // Taken after the activation, which must have set the time anew. Measured from the last frame
    // before the background, the next delta would be more than ten seconds.
    const double armed = caller->lastDisplayTime();
    EXPECT_EQ(refresh(1), 1u);
    EXPECT_LE(caller->lastDisplayTime() - armed, 2 * kPeriod + 1e-9);
    EXPECT_EQ(refresh(5), 5u);
    for (int i = 0; i < 3; ++i)
        refresh(1);
    EXPECT_LT(director->getDeltaTime(), 2 * kPeriod);
    EXPECT_EQ(loop.refreshSourceCount(), 1u);

    // Resigning without going to the background idles the ticks too.
    loop.setApplicationState(ApplicationState::Inactive);
    EXPECT_EQ(refresh(5), 0u);
}

TEST_F(DirectorCallerTest, DestroyingTheDriverStopsTheDisplayLink)
{
    app.run();
    loop.setApplicationState(ApplicationState::Active);
    EXPECT_EQ(refresh(2), 2u);
    // Destroyed while active and running, the driver must take its link off the loop itself.
    // TearDown destroys it once more, so a second call has to be harmless.
    GXDirectorCaller::destroy();
    EXPECT_EQ(loop.refreshSourceCount(), 0u);
    EXPECT_EQ(refresh(5), 0u);
}

}  // namespace director_caller_test
