/*
 * Drives a director by hand, one mainLoop call per frame, and checks frames, scene switches,
 * pauses, view use and teardown. Recording scenes, a recording GL view and event listeners append
 * short strings to one log, so a single comparison checks both which calls happened and in what
 * order. A new scene or a request to end takes effect in a later mainLoop call, so the tests often
 * clear the log, make a request, run a frame and compare. Once the director has been ended its
 * pointer is stale, and a new instance must be fetched before more frames run.
 */
#include "foundation/Director.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RefProbe.h"
#include "foundation/BackgroundTaskQueue.h"
#include "foundation/Configuration.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/FrameDriver.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/ReleasePool.h"
#include "foundation/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/GLProgramCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/AnimationCache.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"
#include "scene/TransitionScene.h"
#include "support/DirectorFixture.h"
#include "support/GLTestContext.h"

namespace director_test {

using gx::Director;
using gx::SetIntervalReason;
using gxtest::RefProbe;

using Log = std::vector<std::string>;

// Records its lifecycle calls, its renders and its deletion as "name.call".
template <class Base>
class Recording : public Base {
public:
    // The log is borrowed and the destructor still writes to it, so it must outlive the object
    // that records into it.
    Recording(std::string name, Log* log) : _name(std::move(name)), _log(log) {}
    // Runs before the base destructor, so this entry precedes whatever Base lets go of as it is
    // destroyed.
    ~Recording() override { record("deleted"); }

    // Base runs first in these overrides, so calls it makes on other recorded scenes are logged
    // ahead of this one. When transition T enters over scene A, the log reads
    // A.onExitTransitionDidStart and then T.onEnter, although T.onEnter was called first.
    void onEnter() override
    {
        Base::onEnter();
        record("onEnter");
    }
    void onEnterTransitionDidFinish() override
    {
        Base::onEnterTransitionDidFinish();
        record("onEnterTransitionDidFinish");
    }
    void onExitTransitionDidStart() override
    {
        Base::onExitTransitionDidStart();
        record("onExitTransitionDidStart");
    }
    void onExit() override
    {
        Base::onExit();
        record("onExit");
    }
    void cleanup() override
    {
        Base::cleanup();
        record("cleanup");
    }
    using Base::render;
    // Overriding one overload hides the others of the same name, hence the using-declaration
    // above. Only calls that reach this overload are recorded.
    void render(gx::Renderer* renderer, const gx::Mat4* eyeTransforms, const gx::Mat4* eyeProjections,
                unsigned int viewCount) override
    {
        Base::render(renderer, eyeTransforms, eyeProjections, viewCount);
        record("render");
    }

private:
    void record(const char* call) { _log->push_back(_name + "." + call); }

    std::string _name;
    Log* _log;
};

using TestScene = Recording<gx::Scene>;
using TestTransition = Recording<gx::TransitionScene>;

// Autoreleased, as a create function makes them.
TestScene* makeScene(const std::string& name, Log* log)
{
    // A new object starts with one reference, which autorelease hands to the current pool. The
    // caller owns nothing: a scene that nobody else retains is deleted when that pool is next
    // cleared.
    auto* scene = new TestScene(name, log);
    scene->autorelease();
    return scene;
}

// Initialised by hand because the recording type is built with new and its own constructor. At 100
// seconds, a test that runs a few frames of 0.1 seconds stays far from the end of the fade.
TestTransition* makeTransition(const std::string& name, Log* log)
{
    auto* scene = new TestTransition(name, log);
    // A long fade into an unrecorded scene: the frames of a test never end it.
    scene->initWithDuration(100.0f, gx::Scene::create());
    scene->autorelease();
    return scene;
}

// A GL view over the tests' headless surface that records what the director
// asks of it.
class RecordingGLView : public gx::GLView {
public:
    // Both sizes are set alike, so the window size the director reports equals the arguments, as
    // the 200 by 100 check below expects.
    RecordingGLView(float width, float height, Log* log) : _log(log)
    {
        _screenSize = gx::Size(width, height);
        _designResolutionSize = gx::Size(width, height);
    }
    ~RecordingGLView() override { _log->push_back("view.deleted"); }

    // Gives up one reference, normally the director's, because the tests release their own right
    // after setOpenGLView. That release can delete the view, so it comes last and no member may be
    // touched after it. The log then shows view.end followed by view.deleted.
    void end() override
    {
        _log->push_back("view.end");
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override
    {
        _log->push_back("view.swapBuffers");
        // The hook is optional, and calling an empty std::function would throw. It runs after the
        // log entry and inside the frame, so it sees the state at the moment of presenting.
        if (onSwap)
            onSwap();
    }
    void setIMEKeyboardState(bool) override {}
    void pollInputEvents() override { _log->push_back("view.poll"); }

    std::function<void()> onSwap;

private:
    Log* _log;
};

// The application's frame driver: records each interval it is given and
// why, while it is installed.
class TestFrameDriver : public gx::FrameDriver {
public:
    // Installs itself for its own lifetime. It must be declared before the call that starts the
    // animation, or the first interval goes unrecorded. The destructor sets the driver to null
    // rather than restoring an earlier one, so instances must not be nested.
    TestFrameDriver() { gx::setFrameDriver(this); }
    ~TestFrameDriver() override { gx::setFrameDriver(nullptr); }

    void setAnimationInterval(float interval, SetIntervalReason reason) override
    {
        intervals.emplace_back(interval, reason);
    }

    std::vector<std::pair<float, SetIntervalReason>> intervals;
};

// The parts of a frame that anyone can observe: the director's events,
// per-frame updates and timers, and main-thread functions.
const char* const kFrameEvents[] = {
    Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE,          Director::EVENT_BEFORE_DRAW,
    Director::EVENT_BEFORE_SET_NEXT_SCENE, Director::EVENT_AFTER_SET_NEXT_SCENE, Director::EVENT_AFTER_VISIT,
    Director::EVENT_AFTER_DRAW,
};

// Each test gets a fresh director, purged at the end; a GL context is
// current because the director's renderer clears the frame.
class DirectorTest : public gxtest::DirectorFixture {
protected:

    // Records the director's frame events in `log` (enables the dispatcher,
    // which a GL view would otherwise do).
    void listenToFrameEvents()
    {
        director->getEventDispatcher()->setEnabled(true);
        for (const char* name : kFrameEvents) {
            std::string event = name;
            // The listeners belong to the current director's dispatcher and go when it is purged,
            // so a test that fetches a new director would have to call this again.
            director->getEventDispatcher()->addCustomEventListener(
                event, [this, event](gx::EventCustom*) { log.push_back(event); });
        }
    }

    // Filters out scene, view and update entries so that a test can compare the director's own
    // events alone.
    std::vector<std::string> eventsOnly() const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: director_before_draw is kept, A.onEnter is not.
        for (const auto& entry : log)
            if (entry.rfind("director_", 0) == 0)
                out.push_back(entry);
        return out;
    }

    Log log;
};

// --- creation ---------------------------------------------------------------

TEST_F(DirectorTest, CreationMakesEveryPartWithTheConfiguredDefaults)
{
    // Asserted rather than expected, because the checks that follow dereference the pointer.
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(Director::getInstance(), director);

    EXPECT_NE(director->getScheduler(), nullptr);
    EXPECT_NE(director->getActionManager(), nullptr);
    ASSERT_NE(director->getEventDispatcher(), nullptr);
    // The dispatcher starts disabled and drops events until a GL view is set or a test enables it.
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_NE(director->getRenderer(), nullptr);
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(gx::RenderState::StateBlock::getDefaultState(), nullptr);
    // The console receives the log from creation on.
    EXPECT_NE(gx::getLogConsole(), nullptr);

    EXPECT_EQ(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_FALSE(director->isPaused());
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(director->getProjection(), Director::Projection::ThreeD);
    EXPECT_EQ(gx::Texture2D::getDefaultAlphaPixelFormat(), gx::Texture2D::PixelFormat::RGBA8888);
    // No view has been set, so there is no size to report yet.
    EXPECT_EQ(director->getWinSize(), gx::Size::ZERO);
    EXPECT_FLOAT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director->getTotalFrames(), 0u);

    for (auto type : {Director::MatrixStackType::ModelView, Director::MatrixStackType::Projection,
                      Director::MatrixStackType::Texture})
        EXPECT_TRUE(director->getMatrix(type).isIdentity());
}

// Neither startAnimation nor runWithScene is called, so no zero-delta frame is armed and the
// caller's 0.5 is taken as given.
TEST_F(DirectorTest, ADirectorDrawsFramesWithoutStartingTheAnimation)
{
    listenToFrameEvents();
    director->mainLoop(0.5f);
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.5f);
}

// --- one frame --------------------------------------------------------------

TEST_F(DirectorTest, AFrameRunsUpdatesTimersAndQueuedFunctionsInOrder)
{
    listenToFrameEvents();
    gx::Scheduler* scheduler = director->getScheduler();

    // The low, mid and high probes are the targets under which the per-frame callbacks are
    // registered and later removed.
    RefProbe low("low"), mid("mid"), high("high"), timer("timer");
    std::vector<float> dts;
    // Registered as 3, 0, -5, the reverse of the expected running order, so that the result can
    // come only from sorting by priority and not from the order of registration.
    scheduler->schedulePerFrame([&](float dt) { log.push_back("update 3"); dts.push_back(dt); }, &high, 3, false);
    scheduler->schedulePerFrame([&](float) { log.push_back("update 0"); }, &mid, 0, false);
    scheduler->schedulePerFrame([&](float) { log.push_back("update -5"); }, &low, -5, false);

    // A member function timer needs a target that has the method, so the ticker is a probe of its
    // own. It keeps the deltas it receives apart from those of the per-frame update.
    struct Ticker : RefProbe {
        Log* log = nullptr;
        std::vector<float> dts;
        void tick(float dt)
        {
            log->push_back("timer");
            dts.push_back(dt);
        }
    };
    auto* ticker = new Ticker();
    ticker->log = &log;
    scheduler->schedule(gx::scheduleSelector(&Ticker::tick), ticker, 0.05f, false);

    // A function queued from another thread runs on this one, at the end of
    // the scheduler's pass.
    std::thread::id ranOn;
    // The worker only queues the function and does not run it, so ranOn is written later, when the
    // frame reaches the queue.
    std::thread worker([&] {
        scheduler->performFunctionInGxThread([&] {
            log.push_back("queued");
            ranOn = std::this_thread::get_id();
        });
    });
    // Joining before the first frame makes sure the function is already queued, which fixes its
    // place in the expected log.
    worker.join();

    // Running a scene starts the animation and so arms a zero-delta first frame. That is why the
    // 0.1 passed below reaches the callbacks as 0.
    director->runWithScene(makeScene("A", &log));

    // First frame: zero delta; the timer's clock starts; the scene enters.
    director->mainLoop(0.1f);
    const Log firstFrame = {
        "director_before_update", "update -5", "update 0", "update 3", "queued", "director_after_update",
        "director_before_draw", "director_before_set_next_scene", "A.onEnter", "A.onEnterTransitionDidFinish",
        "director_after_set_next_scene", "director_after_visit", "director_after_draw",
    };
    EXPECT_EQ(log, firstFrame);
    // Compares the thread that ran the function with this one, since the log alone would not show
    // where it ran.
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    // Second frame: 0.1 s fire the 0.05 s timer twice, after the updates.
    log.clear();
    director->mainLoop(0.1f);
    const Log secondFrame = {
        "director_before_update", "update -5", "update 0", "update 3", "timer", "timer",
        "director_after_update", "director_before_draw", "director_after_visit", "director_after_draw",
    };
    // No scene is pending any more, so the two events around a scene switch are absent from this
    // frame.
    EXPECT_EQ(log, secondFrame);
    // The update callback sees whole frames, 0 and then 0.1. The timer sees its own interval
    // instead: 0.1 holds two steps of 0.05, and each firing is given 0.05.
    EXPECT_EQ(dts, (std::vector<float>{0.0f, 0.1f}));
    EXPECT_EQ(ticker->dts, (std::vector<float>{0.05f, 0.05f}));

    // The callbacks write to locals of this test, so they are removed before those locals go out
    // of scope. The ticker is unscheduled first and then loses the reference it got from new.
    scheduler->unscheduleAllForTarget(ticker);
    scheduler->unscheduleAllForTarget(&low);
    scheduler->unscheduleAllForTarget(&mid);
    scheduler->unscheduleAllForTarget(&high);
    ticker->release();
}

TEST_F(DirectorTest, TheEventsCarryTheDirectorExceptReset)
{
    gx::EventDispatcher* dispatcher = director->getEventDispatcher();
    // There is no view in this test, so the dispatcher has to be enabled by hand for the events to
    // be delivered.
    dispatcher->setEnabled(true);
    std::vector<std::pair<std::string, void*>> seen;
    for (const char* name :
         {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_DRAW, Director::EVENT_RESET}) {
        dispatcher->addCustomEventListener(
            name, [&seen](gx::EventCustom* event) { seen.emplace_back(event->getEventName(), event->getUserData()); });
    }
    director->mainLoop(0.1f);
    endDirector();

    // Three entries are one from the start of the frame, one from its end and one from the reset.
    // A further frame drawn while ending would have added two more.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, "director_before_update");
    EXPECT_NE(seen[0].second, nullptr);
    EXPECT_EQ(seen[1].first, "director_after_draw");
    EXPECT_EQ(seen[1].second, seen[0].second);
    EXPECT_EQ(seen[2].first, "director_reset");
    EXPECT_EQ(seen[2].second, nullptr);
}

TEST_F(DirectorTest, AnObjectAutoreleasedDuringAFrameIsReleasedAfterTheSwap)
{
    auto* view = new RecordingGLView(64, 64, &log);
    director->setOpenGLView(view);
    // Drops the reference from new, so the director's is the only one left and the view goes away
    // with the director.
    view->release();

    std::vector<std::string> deleted;
    RefProbe target;
    RefProbe* kept = nullptr;
    director->getScheduler()->schedulePerFrame(
        [&](float) {
            // The update runs in each frame but must create the two objects only once; kept
            // doubles as the marker that it has done so.
            if (kept)
                return;
            (new RefProbe("temporary", &deleted))->autorelease();
            // Creation gives one reference, autorelease passes it to the pool and retain adds a
            // second. Clearing the pool takes the first away, which leaves the count of 1 checked
            // below.
            kept = new RefProbe("kept", &deleted);
            kept->autorelease();
            kept->retain();
        },
        &target, 0, false);
    bool aliveAtSwap = false;
    // Reads the deletion list at the moment of the swap. An object released any earlier in the
    // frame would already be in it.
    view->onSwap = [&] { aliveAtSwap = deleted.empty(); };

    director->mainLoop(0.1f);
    EXPECT_TRUE(aliveAtSwap);
    EXPECT_EQ(deleted, std::vector<std::string>{"temporary"});
    EXPECT_EQ(kept->getReferenceCount(), 1u);

    // The callback captures locals by reference, so it must be removed before they go.
    director->getScheduler()->unscheduleUpdate(&target);
    kept->release();
    EXPECT_EQ(deleted, (std::vector<std::string>{"temporary", "kept"}));
}

// --- delta time -------------------------------------------------------------

TEST_F(DirectorTest, ACallersDeltaIsUsedUnchangedButNeverBelowZero)
{
    struct Case {
        float given;
        float expected;
    };
    const Case cases[] = {
        {0.25f, 0.25f},
        {-0.5f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {1.0e6f, 1.0e6f},  // no upper bound
        {0.0f, 0.0f},
    };
    std::vector<float> seen;
    RefProbe target;
    // The animation is deliberately not started: that would turn the first case's 0.25 into a
    // zero-delta frame.
    director->getScheduler()->schedulePerFrame([&](float dt) { seen.push_back(dt); }, &target, 0, false);
    for (const Case& c : cases) {
        seen.clear();
        director->mainLoop(c.given);
        // Compared exactly and not within a tolerance, because a valid delta must pass through
        // without any arithmetic.
        EXPECT_EQ(director->getDeltaTime(), c.expected) << "given " << c.given;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.expected) << "given " << c.given;
    }
    director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, TheFirstFrameAfterStartOrResumeHasZeroDelta)
{
    // Starting arms one zero-delta frame, so the first 0.5 is discarded and the second is used.
    // The deltas here are exact in binary, which allows exact comparison.
    director->startAnimation();
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.5f);

    director->pause();
    director->mainLoop(0.25f);  // pausing re-arms the driver: zero again
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(0.25f);
    EXPECT_EQ(director->getDeltaTime(), 0.25f);

    director->resume();
    // Resuming clears the stored delta at once, before any frame has run, and the frame after it
    // is still a zero-delta one.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.5f);
}

TEST_F(DirectorTest, WithoutACallersDeltaTheSteadyClockIsMeasured)
{
    // A fresh director: no delta has been passed by a caller yet.
    director->startAnimation();
    // Called without an argument, so the director has to measure the time itself.
    director->mainLoop();
    EXPECT_EQ(director->getDeltaTime(), 0.0f);

    // The zero-delta frame did not move the clock: the next one measures
    // from the start.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    director->mainLoop();
    const float first = director->getDeltaTime();
    // A sleep lasts at least as long as asked, so 3 ms is a firm lower bound. The upper bound is
    // loose, so that a busy machine passes while a reading not taken from the start of the
    // animation would stand out.
    EXPECT_GE(first, 0.003f);
    EXPECT_LT(first, 5.0f);

    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    director->mainLoop();
    EXPECT_GE(director->getDeltaTime(), 0.002f);
}

TEST_F(DirectorTest, AZeroDeltaFrameHasAFrameRateOfZero)
{
    // The rate is the inverse of the delta: 1 / 0.25 gives 4 on the second frame. The first
    // frame's delta is zero, where dividing would give infinity, so zero is reported instead.
    director->startAnimation();
    director->mainLoop(0.25f);
    EXPECT_EQ(director->getFrameRate(), 0.0f);
    EXPECT_FALSE(std::isinf(director->getFrameRate()));
    director->mainLoop(0.25f);
    EXPECT_FLOAT_EQ(director->getFrameRate(), 4.0f);
}

// --- pause, interval, stop --------------------------------------------------

TEST_F(DirectorTest, WhilePausedFramesAreDrawnButNothingIsUpdated)
{
    listenToFrameEvents();
    int updates = 0;
    RefProbe target;
    director->getScheduler()->schedulePerFrame([&](float) { ++updates; }, &target, 0, false);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    director->mainLoop(0.25f);
    director->mainLoop(0.25f);
    EXPECT_EQ(updates, 0);
    // Paused frames still count towards the total, so the counter measures frames drawn and not
    // updates run.
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // A paused frame sends just these two events. With no update there are no update events, and
    // with no scene there is no visit or switch to report, so two frames give four entries.
    const Log pausedFrame = {"director_before_draw", "director_after_draw"};
    EXPECT_EQ(eventsOnly(), (Log{pausedFrame[0], pausedFrame[1], pausedFrame[0], pausedFrame[1]}));

    log.clear();
    director->resume();
    director->mainLoop(0.1f);
    // The frame after resuming has a zero delta, yet updates still run in it: zero time does not
    // mean the update is skipped.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(eventsOnly().front(), "director_before_update");
    director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, IntervalChangesReachTheFrameDriverWithTheirReason)
{
    // Created before the animation starts, so that the default 1/60 is the first interval it
    // records.
    TestFrameDriver driver;
    director->startAnimation();
    director->setAnimationInterval(1.0f / 30.0f);
    // Pausing lowers the rate to four frames a second, an interval of 0.25, and remembers the
    // interval in force before.
    director->pause();
    director->pause();  // already paused: nothing
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    // Restores the remembered 1/30 set by the application, not the 1/60 default. The six calls
    // from startAnimation on therefore leave four records, since the repeated pause and resume add
    // none.
    director->resume();
    director->resume();  // not paused: nothing

    const std::vector<std::pair<float, SetIntervalReason>> expected = {
        {1.0f / 60.0f, SetIntervalReason::BY_ENGINE},
        {1.0f / 30.0f, SetIntervalReason::BY_APPLICATION},
        {0.25f, SetIntervalReason::BY_DIRECTOR_PAUSE},
        {1.0f / 30.0f, SetIntervalReason::BY_ENGINE},
    };
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(driver.intervals.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(driver.intervals[i].first, expected[i].first) << i;
        EXPECT_EQ(driver.intervals[i].second, expected[i].second) << i;
    }
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30.0f);

    // A stopped director keeps the interval and tells nobody until started.
    driver.intervals.clear();
    director->stopAnimation();
    director->setAnimationInterval(0.05f);
    EXPECT_TRUE(driver.intervals.empty());
    director->startAnimation();
    ASSERT_EQ(driver.intervals.size(), 1u);
    EXPECT_FLOAT_EQ(driver.intervals[0].first, 0.05f);
}

TEST_F(DirectorTest, AStoppedDirectorDrawsNothingUntilStarted)
{
    listenToFrameEvents();
    director->mainLoop(0.1f);
    director->stopAnimation();
    // Clears what the one running frame logged, so an empty log afterwards proves that the stopped
    // frames sent no events at all.
    log.clear();
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getTotalFrames(), 1u);

    director->startAnimation();
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    // Starting again arms a zero-delta frame, so the time spent stopped is not handed to the
    // updates as one large step.
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
}

// --- scenes -----------------------------------------------------------------

TEST_F(DirectorTest, ARunSceneIsEnteredInTheFirstFrameAndReplacedInTheNext)
{
    TestFrameDriver driver;
    TestScene* a = makeScene("A", &log);
    director->runWithScene(a);
    EXPECT_FALSE(director->isSendCleanupToScene());
    // The scene is only pending here; the switch happens inside the next frame.
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // A single interval shows that running the first scene also started the animation.
    ASSERT_EQ(driver.intervals.size(), 1u);
    EXPECT_EQ(driver.intervals[0].second, SetIntervalReason::BY_ENGINE);

    director->mainLoop(0.1f);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(log, (Log{"A.onEnter", "A.onEnterTransitionDidFinish"}));

    log.clear();
    TestScene* b = makeScene("B", &log);
    director->replaceScene(b);
    // Replacing marks the outgoing scene for cleanup, but that scene stays the running one until
    // the next frame makes the switch.
    EXPECT_TRUE(director->isSendCleanupToScene());
    EXPECT_EQ(director->getRunningScene(), a);
    director->mainLoop(0.1f);
    EXPECT_EQ(director->getRunningScene(), b);
    // The old scene is exited, cleaned up and, held by nobody else, deleted.
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.deleted", "B.onEnter",
                        "B.onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, ReplacingWithThePendingSceneDoesNothing)
{
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    TestScene* b = makeScene("B", &log);
    // The test's own reference keeps B valid for reading its count whatever the director does with
    // its references.
    b->retain();
    director->replaceScene(b);
    const unsigned int count = b->getReferenceCount();
    // B is already pending, so this call must neither retain it again nor clean it up as a dropped
    // scene. An unchanged count covers the first part, and the normal entry of B below covers the
    // second.
    director->replaceScene(b);
    EXPECT_EQ(b->getReferenceCount(), count);
    log.clear();
    director->mainLoop(0.1f);
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.deleted", "B.onEnter",
                        "B.onEnterTransitionDidFinish"}));
    b->release();
}

TEST_F(DirectorTest, ReplacingWithoutARunningSceneRunsTheScene)
{
    TestFrameDriver driver;
    TestScene* a = makeScene("A", &log);
    // With no scene running there is nothing to replace, so the call acts like runWithScene: no
    // cleanup is due, the driver gets one interval, and the 0.3 passed below is turned into a zero
    // delta.
    director->replaceScene(a);
    EXPECT_FALSE(director->isSendCleanupToScene());
    EXPECT_EQ(driver.intervals.size(), 1u);
    director->mainLoop(0.3f);
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);  // the animation was started
}

TEST_F(DirectorTest, ASecondReplacementBeforeTheSwitchDropsTheFirst)
{
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    log.clear();
    director->replaceScene(makeScene("B", &log));
    // Takes the place of B at once, without waiting for a frame, which is why B's cleanup is
    // already in the log on the next check.
    director->replaceScene(makeScene("C", &log));
    // B never ran: it is cleaned up (not exited) and let go.
    EXPECT_EQ(log, (Log{"B.cleanup"}));
    // The pool still holds B from makeScene, so its deletion shows only once the pool has been
    // cleared.
    drain();
    EXPECT_EQ(log, (Log{"B.cleanup", "B.deleted"}));
    log.clear();
    director->mainLoop(0.1f);
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.deleted", "C.onEnter",
                        "C.onEnterTransitionDidFinish"}));
}

TEST_F(DirectorTest, TransitionsHandTheLifecycleOverThemselves)
{
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    // The cast holds because the running scene was made by makeScene.
    TestScene* a = static_cast<TestScene*>(director->getRunningScene());
    a->retain();  // a transition would hold the outgoing scene

    // To a transition: the director leaves the outgoing scene to the
    // transition, which starts its exit when it enters.
    log.clear();
    TestTransition* t = makeTransition("T", &log);
    director->replaceScene(t);
    director->mainLoop(0.1f);
    // A has only begun to leave: A.onExit and A.cleanup are missing because the transition now
    // decides when they happen. A's entry stands before T.onEnter because the call is made inside
    // the base class's onEnter.
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "T.onEnter", "T.onEnterTransitionDidFinish"}));

    // A plain change asked for while the transition runs waits for its end
    // (the scene tests follow it there): the transition runs on meanwhile.
    log.clear();
    director->replaceScene(makeScene("B", &log));
    director->mainLoop(0.1f);
    EXPECT_EQ(log, Log{});
    EXPECT_EQ(director->getRunningScene(), t);
    EXPECT_TRUE(t->isRunning());

    a->release();
}

TEST_F(DirectorTest, ReplacingTheRunningSceneWithItselfReentersIt)
{
    TestScene* a = makeScene("A", &log);
    director->runWithScene(a);
    director->mainLoop(0.1f);
    log.clear();
    // The same scene goes through a full exit and cleanup and then enters again. There is no
    // A.deleted entry, so a reference to it is held across the switch.
    director->replaceScene(a);
    director->mainLoop(0.1f);
    EXPECT_EQ(log, (Log{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.onEnter",
                        "A.onEnterTransitionDidFinish"}));
    EXPECT_EQ(director->getRunningScene(), a);
    EXPECT_TRUE(a->isRunning());
}

// --- the GL view ------------------------------------------------------------

TEST_F(DirectorTest, TheViewIsPolledRendersTheSceneAndPresentsEachFrame)
{
    auto* view = new RecordingGLView(200, 100, &log);
    director->setOpenGLView(view);
    EXPECT_EQ(director->getOpenGLView(), view);
    // One reference comes from new and one from the director.
    EXPECT_EQ(view->getReferenceCount(), 2u);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director->getWinSize(), gx::Size(200, 100));
    // A size above zero shows that the GPU limits had been read by the time the view was set.
    EXPECT_GT(gx::Configuration::getInstance()->getMaxTextureSize(), 0);
    EXPECT_TRUE(director->getRenderer()->isGLViewAssigned());

    director->setOpenGLView(view);  // the same view again: nothing
    EXPECT_EQ(view->getReferenceCount(), 2u);
    view->release();

    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    director->mainLoop(0.1f);
    // Input is polled before the pending scene enters, and the swap comes after rendering. The
    // second frame has no lifecycle entries because the scene is already running.
    EXPECT_EQ(log, (Log{"view.poll", "A.onEnter", "A.onEnterTransitionDidFinish", "A.render", "view.swapBuffers",
                        "view.poll", "A.render", "view.swapBuffers"}));

    // The renderer's clear left a black frame and depth writes off.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(1, 1), (gxtest::Pixel{0, 0, 0, 255}));
    // Starts as the value the check rejects, so a query that wrote nothing would fail the test
    // instead of passing it.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
}

// --- end and reset ----------------------------------------------------------

TEST_F(DirectorTest, EndPurgesTheDirectorOnTheNextTick)
{
    auto* view = new RecordingGLView(64, 64, &log);
    director->setOpenGLView(view);
    view->release();
    gx::EventDispatcher* dispatcher = director->getEventDispatcher();
    // Setting the view has enabled the dispatcher, so the listener will be reached.
    dispatcher->addCustomEventListener(Director::EVENT_RESET, [this](gx::EventCustom*) { log.push_back("reset"); });
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    director->replaceScene(makeScene("B", &log));  // pending: held by the stack only
    // Clears the pool's reference to B, so that the time of its deletion below depends on the
    // director alone.
    drain();

    log.clear();
    director->end();
    // Asking for the end only records the request. The count is unchanged, and the purge happens
    // in the mainLoop call that follows.
    EXPECT_EQ(director->getTotalFrames(), 1u);
    director->mainLoop(0.1f);
    // The old pointer must not be used after the purge.
    director = nullptr;

    // No frame is drawn: the running scene leaves, the pending one is cleaned
    // up (whatever it runs stops), the events say reset, the pending scene
    // goes with the stack, and the view is ended.
    EXPECT_EQ(log, (Log{"A.onExit", "A.cleanup", "B.cleanup", "A.deleted", "reset", "B.deleted", "view.end",
                        "view.deleted"}));
    EXPECT_EQ(gx::getLogConsole(), nullptr);
    EXPECT_EQ(gx::RenderState::StateBlock::getDefaultState(), nullptr);

    // The next request builds a fresh director.
    director = Director::getInstance();
    EXPECT_EQ(director->getTotalFrames(), 0u);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_NE(director->getTextureCache(), nullptr);
    EXPECT_NE(gx::getLogConsole(), nullptr);
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
}

TEST_F(DirectorTest, AStoppedDirectorStillHonoursEnd)
{
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    director->stopAnimation();
    log.clear();
    director->end();
    // A stopped director draws nothing, but this call must still carry out the requested end, or a
    // stopped application could not shut down.
    director->mainLoop();
    director = nullptr;
    EXPECT_EQ(log, (Log{"A.onExit", "A.cleanup", "A.deleted"}));
}

TEST_F(DirectorTest, PurgingDropsTimersListenersAndTheConfiguration)
{
    // Fills in the GPU data by hand, since no view is set. The assertion below gives the later
    // zero its meaning: without it, a configuration that was never filled would pass as well.
    gx::Configuration::getInstance()->gatherGPUInfo();
    ASSERT_GT(gx::Configuration::getInstance()->getMaxTextureSize(), 0);

    int calls = 0;
    RefProbe target;
    // Left scheduled on purpose. The purge has to remove it, which the frame of the new director
    // confirms by leaving the count at 0.
    director->getScheduler()->schedulePerFrame([&](float) { ++calls; }, &target, 0, false);
    gx::EventListener* listener =
        director->getEventDispatcher()->addCustomEventListener("anything", [](gx::EventCustom*) {});
    // Keeps the listener alive so that its state can be read after the dispatcher has let go of
    // it.
    listener->retain();
    EXPECT_TRUE(listener->isRegistered());
    endDirector();
    drain();

    // The listener was let go, and the configuration went with the director:
    // a new one has no GPU data.
    EXPECT_FALSE(listener->isRegistered());
    // The pool was cleared too, so the one reference left is the test's own.
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    listener->release();
    EXPECT_EQ(gx::Configuration::getInstance()->getMaxTextureSize(), 0);

    director = Director::getInstance();
    director->mainLoop(0.1f);
    EXPECT_EQ(calls, 0);
}

TEST_F(DirectorTest, RegisteredPurgesRunOnceAtEachResetAfterTheScenesAreGone)
{
    director->runWithScene(makeScene("A", &log));
    director->mainLoop(0.1f);
    {
        // The function stays registered for the life of this object. The first reset falls inside
        // the block and runs it; the second comes after the block and must not.
        gx::PurgeRegistration registration(gx::PurgeStage::Application, [this] { log.push_back("purge"); });
        log.clear();
        endDirector();
        EXPECT_EQ(log, (Log{"A.onExit", "A.cleanup", "A.deleted", "purge"}));
        // The old pointer is stale after ending, and the second endDirector below needs a live
        // director.
        director = Director::getInstance();
    }
    log.clear();
    endDirector();
    EXPECT_TRUE(log.empty());
}

TEST_F(DirectorTest, ResetLetsGoOfTheEngineCachesSoTheNextDirectorBuildsNewOnes)
{
    // Held here, the old caches stay alive, so new ones cannot take their
    // address.
    gx::Ref* const old[] = {gx::SpriteFrameCache::getInstance(), gx::AnimationCache::getInstance(),
                            gx::GLProgramCache::getInstance()};
    for (gx::Ref* cache : old)
        cache->retain();
    // A made-up path that serves as a marker: finding it after the reset would mean the old
    // settings had survived.
    gx::FileUtils::getInstance()->setSearchPaths({"/purged/by/reset"});

    endDirector();
    director = Director::getInstance();

    const gx::Ref* const fresh[] = {gx::SpriteFrameCache::getInstance(), gx::AnimationCache::getInstance(),
                                    gx::GLProgramCache::getInstance()};
    for (size_t i = 0; i < std::size(old); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(fresh[i], old[i]);
        // Only the reference taken above remains, so the reset gave up the one held for the shared
        // instance. The release below then frees the old cache.
        EXPECT_EQ(old[i]->getReferenceCount(), 1u);
        old[i]->release();
    }
    for (const std::string& path : gx::FileUtils::getInstance()->getSearchPaths())
        EXPECT_EQ(path.find("/purged/by/reset"), std::string::npos) << path;
}

TEST_F(DirectorTest, ResetDestroysTheWorkerQueueSoANewDirectorGetsANewOne)
{
    // A queue made for this director hands its results to this director's
    // scheduler; after the purge a new queue must serve the new director.
    ASSERT_NE(gx::BackgroundTaskQueue::getInstance(), nullptr);
    endDirector();
    director = Director::getInstance();

    bool done = false;
    // The task itself does nothing. What matters is the callback, which sets done only if the new
    // director's scheduler delivers it.
    gx::BackgroundTaskQueue::getInstance()->enqueue(
        gx::BackgroundTaskQueue::FILE_TASKS, [&done](void*) { done = true; }, nullptr, [] {});
    // The callback arrives during a mainLoop call, so frames have to keep running while waiting.
    // The 500 rounds bound the wait, and a lost callback ends in a failed check instead of a hang.
    for (int i = 0; i < 500 && !done; ++i) {
        director->mainLoop(0.001f);
        if (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done);
}

}  // namespace director_test
