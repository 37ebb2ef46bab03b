// The main thread's run loop: a thread-safe queue of functions, one-shot
// timers, refresh sources that tick with the display, and the application's
// lifecycle (active, inactive, background) with its observers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

// Seconds on a monotonic time base.
class Clock {
public:
    virtual ~Clock();
    virtual double now() const = 0;
};

// CLOCK_MONOTONIC.
class MonotonicClock : public Clock {
public:
    double now() const override;
};

// A clock that moves only when told: the run loop under test.
class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 0.0) : _now(start) {}
    double now() const override { return _now; }
    void advance(double seconds) { _now += seconds; }
    void set(double seconds) { _now = seconds; }

private:
    double _now;
};

// Seconds of CLOCK_MONOTONIC.
double monotonicSeconds();

enum class ApplicationState {
    Active,      // in front and receiving events
    Inactive,    // launching, or in front but not receiving events
    Background,  // not on screen
};

enum class LifecycleEvent {
    DidBecomeActive,
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
};

class RunLoop {
public:
    using Id = std::uint64_t;

    // The display refreshes this many times per second.
    static constexpr double kRefreshRate = 60.0;

    // A loop on the given clock (CLOCK_MONOTONIC when null). The application
    // starts Inactive, as it is while launching.
    explicit RunLoop(std::shared_ptr<Clock> clock = nullptr);
    ~RunLoop();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop of the main thread: the one installed with setMain, else one
    // on CLOCK_MONOTONIC made on first use.
    static RunLoop& main();
    // Installs `loop` as the main loop (not owned); null restores the
    // default one.
    static void setMain(RunLoop* loop);

    const Clock& clock() const { return *_clock; }
    double now() const { return _clock->now(); }

    // Any thread: runs `fn` on the loop's thread in a later pass, in the
    // order posted, and wakes the loop.
    void post(std::function<void()> fn);

    // A one-shot timer: `fn` runs once, `seconds` from now. Ids are never 0.
    Id addTimer(double seconds, std::function<void()> fn);
    // False when the timer already fired or never existed.
    bool cancelTimer(Id id);

    // A refresh source calls back every `frameInterval` display refreshes
    // (values below 1 count as 1) with the time of the refresh. Refreshes
    // fall on a fixed grid of 1/kRefreshRate seconds; when the loop comes
    // late, the missed refreshes are skipped and the callback runs once.
    Id addRefreshSource(int frameInterval, std::function<void(double timestamp)> callback);
    void removeRefreshSource(Id id);
    bool hasRefreshSource(Id id) const;
    std::size_t refreshSourceCount() const;

    // The lifecycle. Observers are called on the loop's thread, in the order
    // they were added, for each step of a state change.
    ApplicationState applicationState() const { return _state; }
    Id addLifecycleObserver(std::function<void(LifecycleEvent)> observer);
    void removeLifecycleObserver(Id id);
    // Moves to `state` through the steps between: Inactive <-> Active
    // (DidBecomeActive / WillResignActive) and Inactive <-> Background
    // (DidEnterBackground / WillEnterForeground).
    void setApplicationState(ApplicationState state);

    // Called at the start of every pass, for example to read window and
    // input events. While a pump is set, the loop sleeps at most
    // `pollInterval` seconds at a time.
    void setEventPump(std::function<void()> pump, double pollInterval = 0.004);

    // Runs passes until quit().
    void run();
    // Any thread: makes run() return after the current pass. Refresh
    // sources do not fire once a quit is asked (no frame after the last).
    void quit();
    bool isQuitting() const;

    // One pass without waiting: the event pump, the functions posted before
    // the pass, the due timers and the due refresh sources. Returns how many
    // functions, timers and refresh callbacks ran.
    int runOnce();
    // Seconds until the next timer or refresh is due (0 when something is
    // due or posted, a large value when nothing is waiting).
    double timeUntilNextWork() const;

private:
    struct Timer {
        Id id;
        double deadline;
        std::function<void()> fn;
    };
    struct RefreshSource {
        Id id;
        int frameInterval;
        std::int64_t nextRefresh;  // index on the refresh grid
        std::function<void(double)> callback;
    };
    struct Observer {
        Id id;
        std::function<void(LifecycleEvent)> fn;
    };

    std::int64_t refreshIndexAt(double time) const;
    double refreshTime(std::int64_t index) const;
    void emit(LifecycleEvent event);

    std::shared_ptr<Clock> _clock;
    double _epoch;

    mutable std::mutex _mutex;  // guards _posted and _quit
    std::condition_variable _wake;
    std::vector<std::function<void()>> _posted;
    bool _quit = false;

    Id _nextId = 1;
    std::vector<Timer> _timers;
    std::vector<RefreshSource> _sources;
    std::vector<Observer> _observers;
    ApplicationState _state = ApplicationState::Inactive;
    std::function<void()> _pump;
    double _pollInterval = 0.004;
};

}  // namespace host
