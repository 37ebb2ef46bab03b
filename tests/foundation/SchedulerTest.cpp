#include "foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace scheduler_test {

using gx::REPEAT_FOREVER;
using gx::Scheduler;
using gx::scheduleSelector;
using gx::SYSTEM_PRIORITY;

// A scheduling target whose members record each call ("name.member") in a
// shared log, keep the dt of each call, and run an optional hook.
class Target : public gx::Ref {
public:
    Target(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}

    void tick(float dt) { call("tick", dt, onTick); }
    void tock(float dt) { call("tock", dt, onTock); }
    void tack(float dt) { call("tack", dt, onTack); }
    void update(float dt) { call("update", dt, onUpdate); }

    std::function<void(float)> onTick, onTock, onTack, onUpdate;
    std::vector<float> tickDts, tockDts, tackDts, updateDts;

private:
    void call(const char* member, float dt, const std::function<void(float)>& hook)
    {
        _log->push_back(_name + "." + member);
        std::string m = member;
        (m == "tick" ? tickDts : m == "tock" ? tockDts : m == "tack" ? tackDts : updateDts).push_back(dt);
        if (hook)
            hook(dt);
    }

    std::string _name;
    std::vector<std::string>* _log;
};

const gx::ScheduleSelector kTick = scheduleSelector(&Target::tick);
const gx::ScheduleSelector kTock = scheduleSelector(&Target::tock);
const gx::ScheduleSelector kTack = scheduleSelector(&Target::tack);

class SchedulerTest : public ::testing::Test {
protected:
    ~SchedulerTest() override
    {
        scheduler->release();
        for (Target* t : targets)
            t->release();
    }

    Target* target(const std::string& name)
    {
        targets.push_back(new Target(name, &log));
        return targets.back();
    }

    // Runs one pass and returns what it logged.
    std::vector<std::string> pass(float dt)
    {
        log.clear();
        scheduler->update(dt);
        return log;
    }

    Scheduler* scheduler = new Scheduler();
    std::vector<std::string> log;
    std::vector<Target*> targets;
};

using Log = std::vector<std::string>;

// ---------------------------------------------------------------- timer steps

struct TimerCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> steps;  // dt of each pass; the first only starts the clock
    std::vector<float> fired;  // dt of each firing, over all the passes
};

class SchedulerTimerSteps : public SchedulerTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(SchedulerTimerSteps, FiresWithTheExpectedDts)
{
    const TimerCase& c = GetParam();
    Target* a = target("a");
    scheduler->schedule(kTick, a, c.interval, c.repeat, c.delay, false);
    for (float dt : c.steps)
        scheduler->update(dt);

    ASSERT_EQ(a->tickDts.size(), c.fired.size());
    for (size_t i = 0; i < c.fired.size(); ++i)
        EXPECT_FLOAT_EQ(a->tickDts[i], c.fired[i]) << "firing " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTimerSteps,
    ::testing::Values(
        // Fires after 0.5, 1.0 and 1.5 s of counted time, then is gone.
        TimerCase{"Repeat2", 0.5f, 2, 0.0f, {9.0f, .25f, .25f, .25f, .25f, .25f, .25f, .25f, .25f, 1.0f, 1.0f},
                  {.5f, .5f, .5f}},
        // The delay firing carries the delay; with repeat 0 it is the only one.
        TimerCase{"DelayOnce", 0.5f, 0, 1.0f, {.5f, .5f, .5f, .5f, .5f, 2.0f}, {1.0f}},
        TimerCase{"DelayThenInterval", 0.25f, 2, 1.0f, {.5f, .5f, .25f, .25f, .25f, .25f, 1.0f},
                  {1.0f, .25f, .25f}},
        // A long frame fires once per whole interval and keeps the rest:
        // 1.0 - 3 x 0.3 leaves about 0.1, so 0.25 more is enough again.
        TimerCase{"CatchUp", 0.3f, REPEAT_FOREVER, 0.0f, {0.0f, 1.0f, .25f}, {.3f, .3f, .3f, .3f}},
        TimerCase{"CatchUpStopsAtRepeat", 0.25f, 1, 0.0f, {0.0f, 1.0f, 1.0f}, {.25f, .25f}},
        // Interval 0: once per pass with the whole elapsed time, even 0.
        TimerCase{"EveryFrame", 0.0f, REPEAT_FOREVER, 0.0f, {.5f, .25f, 0.0f, .5f}, {.25f, 0.0f, .5f}},
        TimerCase{"EveryFrameOnce", 0.0f, 0, 0.0f, {.5f, .25f, .5f}, {.25f}},
        // An interval too small to ever use up the elapsed time fires once
        // per pass instead of looping for ever.
        TimerCase{"VanishingInterval", 1e-12f, REPEAT_FOREVER, 0.0f, {0.0f, 1.0f}, {1e-12f}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, SchedulingAgainReArmsTheSameTimer)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.5f, false);
    pass(0.0f);
    pass(0.25f);
    // New interval, and the clock starts again: the 0.25 s counted so far
    // are forgotten and the next pass only starts the clock.
    scheduler->schedule(kTick, a, 0.25f, 1, 0.0f, false);
    EXPECT_EQ(pass(0.25f), Log{});
    EXPECT_EQ(pass(0.25f), Log{"a.tick"});
    // One timer, repeat 1: two firings in all, then nothing.
    EXPECT_EQ(pass(1.0f), Log{"a.tick"});
    EXPECT_EQ(pass(1.0f), Log{});
}

// ---------------------------------------------------------------- changes made by callbacks

TEST_F(SchedulerTest, TimerReArmedInItsOwnCallbackStartsAfresh)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.5f, false);
    a->onTick = [&](float) {
        if (a->tickDts.size() == 1)
            scheduler->schedule(kTick, a, 0.25f, false);
    };
    pass(0.0f);
    pass(0.5f);  // fires, re-armed at 0.25 s
    EXPECT_EQ(pass(0.25f), Log{});  // starts the new clock
    EXPECT_EQ(pass(0.25f), Log{"a.tick"});
    EXPECT_EQ(pass(0.25f), Log{"a.tick"});
    for (float dt : a->tickDts)
        EXPECT_GT(dt, 0.0f);
}

TEST_F(SchedulerTest, EveryFrameTimerReArmedInItsCallbackNeverGetsANegativeDt)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, false);
    a->onTick = [&](float) { scheduler->schedule(kTick, a, 0.0f, false); };
    for (int i = 0; i < 6; ++i)
        pass(0.25f);
    ASSERT_FALSE(a->tickDts.empty());
    for (float dt : a->tickDts)
        EXPECT_GE(dt, 0.0f);
}

TEST_F(SchedulerTest, OneShotScheduledAgainFromItsCallbackKeepsFiring)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, 0, 0.5f, false);
    a->onTick = [&](float) { scheduler->schedule(kTick, a, 0.0f, 0, 0.5f, false); };
    pass(0.0f);
    for (int i = 0; i < 6; ++i)
        pass(0.25f);
    // Each new one-shot starts its clock in the pass that made it, so it
    // fires every 0.5 s like the first one.
    EXPECT_EQ(a->tickDts, (std::vector<float>{.5f, .5f, .5f}));
}

TEST_F(SchedulerTest, OneShotReplacedFromItsCallbackAfterRemovingEverything)
{
    // The callback removes all of the target's timers and schedules a new
    // one with the same selector: the old timer's end must not take the new
    // one with it.
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, 0, 0.5f, false);
    a->onTick = [&](float) {
        if (a->tickDts.size() == 1) {
            scheduler->unscheduleAllForTarget(a);
            scheduler->schedule(kTick, a, 0.0f, 0, 0.5f, false);
        }
    };
    pass(0.0f);
    pass(0.5f);
    pass(0.0f);
    pass(0.5f);
    EXPECT_EQ(a->tickDts.size(), 2u);
}

TEST_F(SchedulerTest, TimerRemovingItselfLetsTheNextTimerOfItsTargetRun)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTock, a, 0.0f, false);
    a->onTick = [&](float) { scheduler->unschedule(kTick, a); };
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"a.tick", "a.tock"}));
    EXPECT_EQ(pass(0.25f), (Log{"a.tock"}));
}

TEST_F(SchedulerTest, RemovingAnEarlierTimerDoesNotSkipTheNextOne)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTock, a, 0.0f, false);
    scheduler->schedule(kTack, a, 0.0f, false);
    a->onTock = [&](float) { scheduler->unschedule(kTick, a); };
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"a.tick", "a.tock", "a.tack"}));
    EXPECT_EQ(pass(0.25f), (Log{"a.tock", "a.tack"}));
}

TEST_F(SchedulerTest, TargetLosingItsLastTimerMidPassIsLeftSafely)
{
    Target* a = target("a");
    Target* b = target("b");
    Target* c = target("c");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    scheduler->schedule(kTick, c, 0.0f, false);
    // a drops its only timer, then removes b, the next target in the walk.
    a->onTick = [&](float) {
        scheduler->unschedule(kTick, a);
        scheduler->unscheduleAllForTarget(b);
    };
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"a.tick", "c.tick"}));
    EXPECT_EQ(pass(0.25f), (Log{"c.tick"}));
    // a's entry went at the end of its turn; a new timer starts a new one.
    scheduler->schedule(kTock, a, 0.0f, false);
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"c.tick", "a.tock"}));
}

TEST_F(SchedulerTest, TimerAddedDuringThePassStartsInIt)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->schedule(kTick, a, 0.0f, false);
    a->onTick = [&](float) {
        if (a->tickDts.size() == 1) {
            scheduler->schedule(kTock, a, 0.0f, false);  // same target, later index
            scheduler->schedule(kTick, b, 0.0f, false);  // new target, later in the table
        }
    };
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), Log{"a.tick"});  // the new ones start their clocks here
    EXPECT_EQ(pass(0.25f), (Log{"a.tick", "a.tock", "b.tick"}));
}

TEST_F(SchedulerTest, UnscheduleAllFromACallbackEndsEverythingSafely)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 1, false);
    a->onTick = [&](float) { scheduler->unscheduleAll(); };
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "b.update", "a.tick"}));
    EXPECT_EQ(pass(0.25f), Log{});
}

// ---------------------------------------------------------------- per-frame updates

TEST_F(SchedulerTest, UpdatesRunByPriorityThenTimersThenQueuedFunctions)
{
    Target* a = target("a");
    Target* b = target("b");
    Target* c = target("c");
    Target* d = target("d");
    Target* e = target("e");
    Target* f = target("f");
    Target* sys = target("sys");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->scheduleUpdate(d, 3, false);
    scheduler->scheduleUpdate(c, 0, false);
    scheduler->scheduleUpdate(a, -5, false);
    scheduler->scheduleUpdate(e, 1, false);
    scheduler->scheduleUpdate(sys, SYSTEM_PRIORITY, false);
    scheduler->scheduleUpdate(b, -5, false);
    scheduler->scheduleUpdate(f, 0, false);
    pass(0.25f);
    scheduler->performFunctionInGxThread([&] { log.push_back("queued"); });
    EXPECT_EQ(pass(0.25f), (Log{"sys.update", "a.update", "b.update", "c.update", "f.update", "e.update",
                                "d.update", "a.tick", "queued"}));
}

TEST_F(SchedulerTest, SchedulingAnUpdateAgain)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 1, false);
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "b.update"}));

    // Same priority: ignored, even the paused flag.
    scheduler->scheduleUpdate(a, 0, true);
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "b.update"}));

    // Another priority: moved.
    scheduler->scheduleUpdate(a, 2, false);
    EXPECT_EQ(pass(0.25f), (Log{"b.update", "a.update"}));
    scheduler->scheduleUpdate(b, -1, true);
    EXPECT_EQ(pass(0.25f), (Log{"a.update"}));
}

TEST_F(SchedulerTest, UpdateRemovedDuringThePassIsSkippedAndTheWalkGoesOn)
{
    Target* a = target("a");
    Target* b = target("b");
    Target* c = target("c");
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->scheduleUpdate(c, 0, false);
    // a removes itself and b, the next entry of the walk.
    a->onUpdate = [&](float) {
        scheduler->unscheduleUpdate(a);
        scheduler->unscheduleUpdate(b);
    };
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "c.update"}));
    EXPECT_EQ(pass(0.25f), (Log{"c.update"}));
}

TEST_F(SchedulerTest, UpdateMovedDuringThePassRunsAgainInItsNewList)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->scheduleUpdate(a, -1, false);
    scheduler->scheduleUpdate(b, 0, false);
    // Removing and adding again in the same pass is allowed; the new entry
    // is further on in the walk, so it runs in this pass too.
    a->onUpdate = [&](float) {
        if (a->updateDts.size() == 1)
            scheduler->scheduleUpdate(a, 1, false);
    };
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "b.update", "a.update"}));
    EXPECT_EQ(pass(0.25f), (Log{"b.update", "a.update"}));
}

TEST_F(SchedulerTest, UpdateAddedFurtherOnDuringThePassRunsInIt)
{
    Target* a = target("a");
    Target* b = target("b");
    Target* c = target("c");
    scheduler->scheduleUpdate(a, 1, false);
    scheduler->scheduleUpdate(b, 5, false);
    // Linked in after b, which the walk has not reached yet.
    a->onUpdate = [&](float) {
        if (a->updateDts.size() == 1)
            scheduler->scheduleUpdate(c, 7, false);
    };
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "b.update", "c.update"}));
}

TEST_F(SchedulerTest, PerFrameCallbackGetsTheTargetsDt)
{
    Target* a = target("a");
    std::vector<float> dts;
    scheduler->schedulePerFrame([&](float dt) { dts.push_back(dt); }, a, 0, false);
    pass(0.25f);
    pass(0.0f);
    pass(2.5f);
    EXPECT_EQ(dts, (std::vector<float>{.25f, 0.0f, 2.5f}));
    scheduler->unscheduleUpdate(a);
    pass(0.25f);
    EXPECT_EQ(dts.size(), 3u);
}

// ---------------------------------------------------------------- pausing and removal

TEST_F(SchedulerTest, PausedTargetKeepsItsTimersAndUpdate)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->schedule(kTick, a, 0.5f, false);
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->schedule(kTick, b, 0.0f, false);
    pass(0.0f);
    pass(0.25f);

    scheduler->pauseTarget(a);
    EXPECT_EQ(pass(1.0f), Log{"b.tick"});
    // Its clock stood still while paused.
    scheduler->resumeTarget(a);
    EXPECT_EQ(pass(0.125f), (Log{"a.update", "b.tick"}));
    EXPECT_EQ(pass(0.125f), (Log{"a.update", "a.tick", "b.tick"}));
}

TEST_F(SchedulerTest, PausedFlagComesOnlyWithTheFirstTimer)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->schedule(kTick, a, 0.0f, true);
    scheduler->schedule(kTock, a, 0.0f, false);  // the target stays paused
    scheduler->schedule(kTick, b, 0.0f, false);
    scheduler->schedule(kTock, b, 0.0f, true);  // the target stays running
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"b.tick", "b.tock"}));
}

TEST_F(SchedulerTest, NullArgumentsOfRemovalsAreIgnored)
{
    Target* a = target("a");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->unschedule(nullptr, a);
    scheduler->unschedule(kTick, nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unschedule(kTock, a);  // not scheduled
    pass(0.25f);
    EXPECT_EQ(pass(0.25f), (Log{"a.update", "a.tick"}));
}

TEST_F(SchedulerTest, UnscheduleAllForTargetRemovesTimersAndUpdate)
{
    Target* a = target("a");
    Target* b = target("b");
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->schedule(kTock, a, 0.0f, false);
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    pass(0.25f);
    scheduler->unscheduleAllForTarget(a);
    EXPECT_EQ(pass(0.25f), Log{"b.update"});
}

TEST_F(SchedulerTest, UnscheduleByMinPriorityZeroKeepsNegativeUpdatesOfTimerlessTargets)
{
    Target* manager = target("manager");  // like the action manager
    Target* low = target("low");
    Target* withTimers = target("timed");
    Target* zero = target("zero");
    Target* high = target("high");
    scheduler->scheduleUpdate(manager, SYSTEM_PRIORITY, false);
    scheduler->scheduleUpdate(low, -3, false);
    scheduler->scheduleUpdate(withTimers, -2, false);
    scheduler->schedule(kTick, withTimers, 0.0f, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(high, 4, false);
    pass(0.25f);

    scheduler->unscheduleByMinPriority(0);
    EXPECT_EQ(pass(0.25f), (Log{"manager.update", "low.update"}));

    scheduler->scheduleUpdate(high, 4, false);
    scheduler->unscheduleByMinPriority(-3);
    EXPECT_EQ(pass(0.25f), Log{"manager.update"});

    scheduler->unscheduleAll();
    EXPECT_EQ(pass(0.25f), Log{});
}

TEST_F(SchedulerTest, DestroyingTheSchedulerFreesEverythingAndDropsTheQueue)
{
    // Run under the leak checker: nothing may stay behind.
    Target* a = target("a");
    auto* own = new Scheduler();
    bool ran = false;
    own->schedule(kTick, a, 0.5f, false);
    own->scheduleUpdate(a, -1, false);
    own->performFunctionInGxThread([&] { ran = true; });
    own->release();
    EXPECT_FALSE(ran);
    EXPECT_EQ(a->getReferenceCount(), 1u);  // timers never retain their target
}

// ---------------------------------------------------------------- main-thread queue

TEST_F(SchedulerTest, FunctionsQueuedByQueuedFunctionsWaitForTheNextPass)
{
    scheduler->performFunctionInGxThread([&] {
        log.push_back("first");
        scheduler->performFunctionInGxThread([&] { log.push_back("later"); });
    });
    scheduler->performFunctionInGxThread([&] { log.push_back("second"); });
    EXPECT_EQ(pass(0.0f), (Log{"first", "second"}));
    EXPECT_EQ(pass(0.0f), Log{"later"});
    EXPECT_EQ(pass(0.0f), Log{});
}

TEST_F(SchedulerTest, FunctionsQueuedFromOtherThreadsRunOnTheMainThreadBetweenPasses)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 200;

    Target* a = target("a");
    bool inCallbacks = false;
    scheduler->schedulePerFrame([&](float) { inCallbacks = true; }, a, 0, false);
    a->onTick = [&](float) { inCallbacks = false; };
    scheduler->schedule(kTick, a, 0.0f, false);
    scheduler->update(0.0f);  // starts the timer's clock

    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kProducers);  // touched on the main thread only
    int wrongThread = 0;
    int duringCallbacks = 0;

    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerProducer; ++i) {
                scheduler->performFunctionInGxThread([&, p, i] {
                    if (std::this_thread::get_id() != mainThread)
                        ++wrongThread;
                    if (inCallbacks)
                        ++duringCallbacks;
                    seen[p].push_back(i);
                });
            }
        });
    }
    go = true;

    auto total = [&] {
        size_t n = 0;
        for (auto& s : seen)
            n += s.size();
        return n;
    };
    for (int i = 0; i < 100000 && total() < size_t(kProducers * kPerProducer); ++i) {
        scheduler->update(0.0f);
        if (i % 64 == 63)
            std::this_thread::yield();
    }
    for (auto& t : producers)
        t.join();
    scheduler->update(0.0f);

    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(duringCallbacks, 0);
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(seen[p].size(), size_t(kPerProducer)) << "producer " << p;
        for (int i = 0; i < kPerProducer; ++i)
            EXPECT_EQ(seen[p][i], i) << "producer " << p;  // each producer's order kept
    }
}

}  // namespace scheduler_test
