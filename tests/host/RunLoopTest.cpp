// The main run loop: posted functions from any thread, one-shot timers,
// refresh sources on the display's grid, and the lifecycle's steps.
#include "host/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace run_loop_test {

using host::ApplicationState;
using host::LifecycleEvent;
using host::ManualClock;
using host::RunLoop;

constexpr double kPeriod = 1.0 / 60.0;

class ManualRunLoopTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0);
    RunLoop loop{clock};

    // Advances one display refresh and runs one pass.
    int refresh(int count = 1)
    {
        int ran = 0;
        for (int i = 0; i < count; ++i) {
            clock->advance(kPeriod);
            ran += loop.runOnce();
        }
        return ran;
    }
};

TEST_F(ManualRunLoopTest, PostedFunctionsRunInOrderInTheNextPass)
{
    std::vector<int> order;
    loop.post([&] {
        order.push_back(1);
        // Posted while the pass runs: waits for the next pass.
        loop.post([&] { order.push_back(3); });
    });
    loop.post([&] { order.push_back(2); });
    EXPECT_EQ(loop.runOnce(), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(loop.runOnce(), 1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(ManualRunLoopTest, TimersFireOnceAtTheirDeadlineInDeadlineOrder)
{
    std::vector<std::string> fired;
    loop.addTimer(0.5, [&] { fired.push_back("late"); });
    loop.addTimer(0.2, [&] { fired.push_back("early"); });
    const RunLoop::Id cancelled = loop.addTimer(0.3, [&] { fired.push_back("cancelled"); });
    EXPECT_TRUE(loop.cancelTimer(cancelled));
    EXPECT_FALSE(loop.cancelTimer(cancelled));

    clock->advance(0.1);
    loop.runOnce();
    EXPECT_TRUE(fired.empty());
    EXPECT_NEAR(loop.timeUntilNextWork(), 0.1, 1e-9);

    clock->advance(1.0);  // both are due now
    loop.runOnce();
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
    loop.runOnce();
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(ManualRunLoopTest, ARefreshSourceTicksEveryIntervalRefreshesOnTheGrid)
{
    struct Case {
        int frameInterval;
        int refreshes;
        int expectedTicks;
    };
    for (const Case& c : {Case{1, 6, 6}, Case{2, 6, 3}, Case{15, 60, 4}, Case{0, 6, 6}, Case{-3, 6, 6}}) {
        std::vector<double> stamps;
        const RunLoop::Id id = loop.addRefreshSource(c.frameInterval, [&](double t) { stamps.push_back(t); });
        refresh(c.refreshes);
        loop.removeRefreshSource(id);
        EXPECT_EQ(static_cast<int>(stamps.size()), c.expectedTicks) << "interval " << c.frameInterval;
        const int interval = c.frameInterval < 1 ? 1 : c.frameInterval;
        for (size_t i = 1; i < stamps.size(); ++i)
            EXPECT_NEAR(stamps[i] - stamps[i - 1], interval * kPeriod, 1e-9) << "interval " << c.frameInterval;
        // A timestamp is the refresh's time, never later than now.
        if (!stamps.empty()) {
            EXPECT_LE(stamps.back(), clock->now() + 1e-9);
        }
    }
    EXPECT_EQ(loop.refreshSourceCount(), 0u);
}

TEST_F(ManualRunLoopTest, NoRefreshFiresOnceAQuitIsAsked)
{
    // The last frame may be drawn by posted work (a layout pass) or by a
    // refresh source; either way no due refresh draws one more in that pass.
    int ticks = 0;
    bool quitOnTick = true;
    loop.addRefreshSource(1, [&](double) {
        ++ticks;
        if (quitOnTick)
            loop.quit();
    });
    loop.addRefreshSource(1, [&](double) { ++ticks; });
    clock->advance(kPeriod);
    loop.run();
    EXPECT_EQ(ticks, 1);

    loop.post([&] { loop.quit(); });
    clock->advance(kPeriod);
    loop.run();
    EXPECT_EQ(ticks, 1);

    // A later pass draws again.
    quitOnTick = false;
    EXPECT_EQ(refresh(), 2);
    EXPECT_EQ(ticks, 3);
}

TEST_F(ManualRunLoopTest, ALateLoopSkipsMissedRefreshesAndTicksOnce)
{
    std::vector<double> stamps;
    loop.addRefreshSource(1, [&](double t) { stamps.push_back(t); });
    clock->advance(5.5 * kPeriod);
    loop.runOnce();
    ASSERT_EQ(stamps.size(), 1u);
    // The latest refresh that has passed, not the first missed one.
    EXPECT_LE(stamps[0], clock->now());
    EXPECT_GT(stamps[0], clock->now() - kPeriod);
    loop.runOnce();
    EXPECT_EQ(stamps.size(), 1u);
    refresh();
    EXPECT_EQ(stamps.size(), 2u);
}

TEST_F(ManualRunLoopTest, ASourceMayRemoveItselfOrAnotherWhileTicking)
{
    int first = 0, second = 0;
    RunLoop::Id secondId = 0;
    RunLoop::Id firstId = loop.addRefreshSource(1, [&](double) {
        ++first;
        loop.removeRefreshSource(firstId);
        loop.removeRefreshSource(secondId);
    });
    secondId = loop.addRefreshSource(1, [&](double) { ++second; });
    refresh(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(loop.hasRefreshSource(firstId));
}

TEST_F(ManualRunLoopTest, LifecycleChangesPassThroughEachStep)
{
    std::vector<LifecycleEvent> events;
    const RunLoop::Id observer = loop.addLifecycleObserver([&](LifecycleEvent e) { events.push_back(e); });
    EXPECT_EQ(loop.applicationState(), ApplicationState::Inactive);

    loop.setApplicationState(ApplicationState::Active);
    loop.setApplicationState(ApplicationState::Active);  // no change, no event
    loop.setApplicationState(ApplicationState::Background);
    loop.setApplicationState(ApplicationState::Active);
    EXPECT_EQ(events, (std::vector<LifecycleEvent>{
                          LifecycleEvent::DidBecomeActive, LifecycleEvent::WillResignActive,
                          LifecycleEvent::DidEnterBackground, LifecycleEvent::WillEnterForeground,
                          LifecycleEvent::DidBecomeActive}));

    loop.removeLifecycleObserver(observer);
    loop.setApplicationState(ApplicationState::Inactive);
    EXPECT_EQ(events.size(), 5u);
}

TEST(RunLoopThreads, PostFromAnotherThreadWakesTheLoopAndQuitEndsIt)
{
    RunLoop loop;
    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            loop.post([&] { ++ran; });
        loop.post([&] { loop.quit(); });
    });
    // Nothing else is waiting: without the wake-up, run() would sleep for an
    // hour.
    loop.run();
    worker.join();
    EXPECT_EQ(ran.load(), 100);
}

TEST(RunLoopThreads, TheMainLoopCanBeReplacedAndRestored)
{
    RunLoop& standard = RunLoop::main();
    {
        RunLoop mine(std::make_shared<ManualClock>());
        RunLoop::setMain(&mine);
        EXPECT_EQ(&RunLoop::main(), &mine);
    }
    // A loop that goes away stops being the main one.
    EXPECT_EQ(&RunLoop::main(), &standard);
}

}  // namespace run_loop_test
