// The engine's clock: per-frame updates by priority, interval timers, and the
// queue of functions that other threads hand to the main thread.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "foundation/Ref.h"

namespace gx {

class Scheduler;

// A member function of a Ref-derived target, called with the delta time.
// Make one from a member of a derived class with scheduleSelector().
using ScheduleSelector = void (Ref::*)(float);

template <class T>
constexpr ScheduleSelector scheduleSelector(void (T::*selector)(float))
{
    return static_cast<ScheduleSelector>(selector);
}

// The lowest per-frame priority; the action manager runs at it, first of all.
constexpr int SYSTEM_PRIORITY = INT_MIN;
// The repeat count of a timer that never ends.
constexpr unsigned int REPEAT_FOREVER = UINT_MAX - 1;

// A timer counts elapsed time and fires its callback with a delay, then at
// an interval, a given number of times or for ever.
class Timer : public Ref {
public:
    // Runs the callback once with `dt`.
    virtual void trigger(float dt) = 0;
    // Removes this timer from its scheduler.
    virtual void cancel() = 0;

    // Arms the timer: it fires repeat + 1 times in all (for ever with
    // REPEAT_FOREVER), first after `delay` when it is above 0, then every
    // `interval` seconds (0: every step). The next step only starts the clock.
    void setup(float interval, unsigned int repeat, float delay);

    // One step of `dt` seconds; fires the callback once per whole interval
    // contained in the accumulated time.
    void update(float dt);

    float getInterval() const { return _interval; }
    float getDelay() const { return _delay; }
    unsigned int getRepeat() const { return _repeat; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    float getElapsed() const { return _elapsed; }
    // Runs for ever, or has firings left.
    bool isExhausted() const { return !_runForever && _timesExecuted > _repeat; }
    bool isAborted() const { return _aborted; }
    void setAborted() { _aborted = true; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;  // not retained
    float _elapsed = -1.0f;           // -1: set up, clock not started
    bool _runForever = false;
    bool _useDelay = false;
    uint32_t _timesExecuted = 0;
    uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
    bool _aborted = false;

private:
    // Counts set-ups, so a step notices that its callback armed it again.
    uint32_t _setupCount = 0;
};

// A timer that calls a member function on a target (neither is retained).
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target);

    void trigger(float dt) override;
    void cancel() override;

    ScheduleSelector getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

private:
    Ref* _target;
    ScheduleSelector _selector;
};

namespace detail {
struct SchedulerListEntry;
struct SchedulerUpdateEntry;
struct SchedulerTimerEntry;
}  // namespace detail

// One per director. Everything runs on the main thread except
// performFunctionInGxThread and performFunctionInGxThreadWhilePaused, which
// any thread may call.
//
// Targets are keyed by pointer value: pass the same pointer (the object's
// own address) to every call about one target.
class Scheduler : public Ref {
public:
    Scheduler();
    ~Scheduler() override;

    // One pass: the per-frame updates by ascending priority (negative, zero,
    // positive), then every target's timers in the order the targets were
    // first scheduled, then the functions queued for the main thread.
    void update(float dt);

    // Adds a selector timer, or re-arms the target's timer with that selector
    // when it has firings left. `paused` applies only to a target that has no
    // timers yet.
    void schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    // Repeats for ever, no delay.
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);
    // Removes the target's timer with that selector. Safe inside the timer's
    // own callback. Null arguments are ignored.
    void unschedule(ScheduleSelector selector, Ref* target);

    // A per-frame update calling target->update(dt).
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // Adds a per-frame update. A target has at most one: scheduling again
    // with the same priority is ignored, with another priority moves it.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority, bool paused);
    // Removes the target's per-frame update; safe during a pass.
    void unscheduleUpdate(void* target);

    // Removes every timer of the target and its per-frame update.
    void unscheduleAllForTarget(void* target);
    // Removes every timer of every target and the per-frame updates whose
    // priority is at least `minPriority`.
    void unscheduleByMinPriority(int minPriority);
    // Removes everything.
    void unscheduleAll();

    // Pause / resume the target's timers and its per-frame update.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    // Queues `function` to run on the main thread at the end of the next
    // pass. Callable from any thread.
    void performFunctionInGxThread(const std::function<void()>& function);
    // The same for work that must also run while the director is paused,
    // when it makes no pass (the debug console's, whose "director resume"
    // could otherwise never run): a paused director runs it in every frame
    // it draws through runFunctionsWhilePaused. In a pass it runs in its
    // place among the other queued functions.
    void performFunctionInGxThreadWhilePaused(const std::function<void()>& function);
    // Runs the functions queued with performFunctionInGxThreadWhilePaused;
    // the others stay queued, in their order, for the next pass. With
    // `stopWhen`, asked before each one: once it says so, the rest of them
    // are dropped unrun (the end of a run that cannot wait for them).
    void runFunctionsWhilePaused(const std::function<bool()>& stopWhen = nullptr);

private:
    void removeTimerEntry(detail::SchedulerTimerEntry* entry);
    void appendIn(detail::SchedulerListEntry** list, const std::function<void(float)>& callback, void* target,
                  bool paused);
    void priorityIn(detail::SchedulerListEntry** list, const std::function<void(float)>& callback, void* target,
                    int priority, bool paused);

    float _timeScale = 1.0f;

    detail::SchedulerListEntry* _updatesNegList = nullptr;
    detail::SchedulerListEntry* _updates0List = nullptr;
    detail::SchedulerListEntry* _updatesPosList = nullptr;
    detail::SchedulerUpdateEntry* _hashForUpdates = nullptr;
    // Entries unscheduled during a pass, freed at its end.
    detail::SchedulerListEntry* _updateDeleteList = nullptr;

    detail::SchedulerTimerEntry* _hashForTimers = nullptr;
    detail::SchedulerTimerEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updateHashLocked = false;

    struct QueuedFunction {
        std::function<void()> function;
        bool whilePaused;
    };
    std::vector<QueuedFunction> _functionsToPerform;
    std::mutex _performMutex;
    // Set under the mutex whenever the queue is not empty, so the pass can
    // skip the lock when nothing is queued.
    std::atomic<bool> _hasFunctionsToPerform{false};
};

}  // namespace gx
