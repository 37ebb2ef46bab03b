/*
 * Drives one thread through repeated passes over posted functions, one-shot timers, refresh
 * callbacks and the event pump. run() alternates runOnce(), which does the work in a fixed order,
 * with a sleep whose length comes from timeUntilNextWork(). Only the posted queue and the quit
 * flag are guarded by _mutex, so other threads may use post() and quit(), while timers, sources,
 * observers and the application state belong to the loop's thread. Callbacks run with the mutex
 * released and may call back into the loop. Timers, sources and observers draw their ids from one
 * counter, so an id is never shared between them.
 */
#include "host/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace host {

namespace {

// Tolerance for deadlines computed in floating point: a clock advanced by
// exactly one period counts as having reached the next refresh.
constexpr double kEpsilon = 1e-6;

// Not owned and read without a lock, so it has to be set before other threads call main().
RunLoop* g_installedMain = nullptr;

}  // namespace

Clock::~Clock() = default;

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double MonotonicClock::now() const { return monotonicSeconds(); }

// _clock is declared before _epoch and so is ready when the epoch is read from it. The epoch is
// refresh index 0, the origin of the grid for every source.
RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : _clock(clock ? std::move(clock) : std::make_shared<MonotonicClock>()), _epoch(_clock->now()) {}

RunLoop::~RunLoop() {
    // A destroyed loop must not stay installed; main() then falls back to the default loop instead
    // of following a dangling pointer.
    if (g_installedMain == this) g_installedMain = nullptr;
}

RunLoop& RunLoop::main() {
    if (g_installedMain) return *g_installedMain;
    // Kept for the life of the process: timers and sources may refer to it
    // from static objects.
    static RunLoop* defaultLoop = new RunLoop();
    return *defaultLoop;
}

void RunLoop::setMain(RunLoop* loop) { g_installedMain = loop; }

void RunLoop::post(std::function<void()> fn) {
    // runOnce() calls posted functions without testing them, and calling an empty std::function
    // throws, so empty ones are dropped here.
    if (!fn) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _posted.push_back(std::move(fn));
    }
    _wake.notify_one();
}

RunLoop::Id RunLoop::addTimer(double seconds, std::function<void()> fn) {
    if (!(seconds >= 0.0)) seconds = 0.0;  // negative or NaN: as soon as possible
    const Id id = _nextId++;
    _timers.push_back(Timer{id, now() + seconds, std::move(fn)});
    return id;
}

bool RunLoop::cancelTimer(Id id) {
    auto it = std::find_if(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; });
    if (it == _timers.end()) return false;
    _timers.erase(it);
    return true;
}

// Rounds down to the last refresh reached. With an epoch of 0, time 0.04 gives 2.4 and index 2,
// and time 0.05 gives index 3. The tolerance, scaled from seconds to refreshes, keeps a sum of
// periods that lands a hair below 3 from being floored to 2.
std::int64_t RunLoop::refreshIndexAt(double time) const {
    return static_cast<std::int64_t>(std::floor((time - _epoch) * kRefreshRate + kEpsilon * kRefreshRate));
}

// Computed from the epoch each time rather than by adding periods, so rounding errors do not build
// up. With an epoch of 0, index 3 is 0.05 s.
double RunLoop::refreshTime(std::int64_t index) const {
    return _epoch + static_cast<double>(index) / kRefreshRate;
}

RunLoop::Id RunLoop::addRefreshSource(int frameInterval, std::function<void(double)> callback) {
    // runOnce() divides by the interval, so it must never be 0.
    if (frameInterval < 1) frameInterval = 1;
    const Id id = _nextId++;
    // The first callback comes `frameInterval` refreshes after now.
    const std::int64_t next = refreshIndexAt(now()) + frameInterval;
    _sources.push_back(RefreshSource{id, frameInterval, next, std::move(callback)});
    return id;
}

void RunLoop::removeRefreshSource(Id id) {
    _sources.erase(std::remove_if(_sources.begin(), _sources.end(), [id](const RefreshSource& s) { return s.id == id; }),
                   _sources.end());
}

bool RunLoop::hasRefreshSource(Id id) const {
    return std::any_of(_sources.begin(), _sources.end(), [id](const RefreshSource& s) { return s.id == id; });
}

std::size_t RunLoop::refreshSourceCount() const { return _sources.size(); }

RunLoop::Id RunLoop::addLifecycleObserver(std::function<void(LifecycleEvent)> observer) {
    const Id id = _nextId++;
    _observers.push_back(Observer{id, std::move(observer)});
    return id;
}

void RunLoop::removeLifecycleObserver(Id id) {
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(), [id](const Observer& o) { return o.id == id; }),
                     _observers.end());
}

void RunLoop::emit(LifecycleEvent event) {
    // Observers may add or remove observers: call a snapshot, skipping those
    // removed meanwhile.
    std::vector<Id> ids;
    ids.reserve(_observers.size());
    for (const Observer& o : _observers) ids.push_back(o.id);
    // An observer added during this walk is not in the snapshot and first hears the next event.
    // Each id is looked up afresh because a callback may have reallocated the vector.
    for (Id id : ids) {
        auto it = std::find_if(_observers.begin(), _observers.end(), [id](const Observer& o) { return o.id == id; });
        if (it == _observers.end()) continue;
        auto fn = it->fn;  // the observer may remove itself while running
        if (fn) fn(event);
    }
}

// Takes one step per turn and sets _state before emitting, so an observer that asks sees the new
// state. Active to Background emits WillResignActive while Inactive, then DidEnterBackground while
// Background. _state is read again after each emit, so if an observer changes it, the loop carries
// on from there towards its own target.
void RunLoop::setApplicationState(ApplicationState state) {
    while (_state != state) {
        switch (_state) {
        case ApplicationState::Active:
            _state = ApplicationState::Inactive;
            emit(LifecycleEvent::WillResignActive);
            break;
        case ApplicationState::Inactive:
            if (state == ApplicationState::Active) {
                _state = ApplicationState::Active;
                emit(LifecycleEvent::DidBecomeActive);
            } else {
                _state = ApplicationState::Background;
                emit(LifecycleEvent::DidEnterBackground);
            }
            break;
        case ApplicationState::Background:
            _state = ApplicationState::Inactive;
            emit(LifecycleEvent::WillEnterForeground);
            break;
        }
    }
}

void RunLoop::setEventPump(std::function<void()> pump, double pollInterval) {
    _pump = std::move(pump);
    // A zero interval would make run() spin without sleeping; zero, negative and NaN values fall
    // back to the default.
    _pollInterval = pollInterval > 0.0 ? pollInterval : 0.004;
}

void RunLoop::quit() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the mutex so that the change cannot slip in between run() testing the flag and
        // going to sleep, which would lose the wake-up.
        _quit = true;
    }
    _wake.notify_one();
}

bool RunLoop::isQuitting() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _quit;
}

int RunLoop::runOnce() {
    int ran = 0;
    if (_pump) _pump();

    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Swapping the queue out lets the functions run without the lock, so they may post without
        // deadlock; what they post waits for the next pass.
        posted.swap(_posted);
    }
    for (auto& fn : posted) {
        fn();
        ++ran;
    }

    // Due timers, earliest first; timers added while these run wait for a
    // later pass.
    const double time = now();
    // Due timers are moved out before the first one runs, so a callback can add or cancel timers
    // without disturbing this walk.
    std::vector<Timer> due;
    for (auto it = _timers.begin(); it != _timers.end();) {
        if (it->deadline <= time + kEpsilon) {
            due.push_back(std::move(*it));
            it = _timers.erase(it);
        } else {
            ++it;
        }
    }
    // Stable, so timers with equal deadlines fire in the order they were added.
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.deadline < b.deadline; });
    for (auto& timer : due) {
        if (timer.fn) timer.fn();
        ++ran;
    }

    // Due refresh sources. A callback may add or remove sources: walk ids.
    const std::int64_t current = refreshIndexAt(now());
    std::vector<Id> ids;
    ids.reserve(_sources.size());
    for (const RefreshSource& s : _sources) ids.push_back(s.id);
    for (Id id : ids) {
        auto it = std::find_if(_sources.begin(), _sources.end(), [id](const RefreshSource& s) { return s.id == id; });
        if (it == _sources.end() || it->nextRefresh > current) continue;
        // A loop that is quitting draws no further frame.
        if (isQuitting()) break;
        // Skip the refreshes that were missed: the callback runs for the
        // latest refresh on its own grid that has passed.
        const std::int64_t behind = (current - it->nextRefresh) / it->frameInterval;
        // With an interval of 2, nextRefresh 10 and current 15, behind is 2, the callback gets
        // refresh 14 and the next one is 16. Refresh 12 is skipped.
        const std::int64_t fired = it->nextRefresh + behind * it->frameInterval;
        // Advanced before the callback, because `it` may be invalid once the callback has added or
        // removed a source.
        it->nextRefresh = fired + it->frameInterval;
        auto callback = it->callback;  // the source may be removed inside
        if (callback) callback(refreshTime(fired));
        ++ran;
    }
    return ran;
}

double RunLoop::timeUntilNextWork() const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_posted.empty() || _quit) return 0.0;
    }
    double next = std::numeric_limits<double>::infinity();
    for (const Timer& t : _timers) next = std::min(next, t.deadline);
    for (const RefreshSource& s : _sources) next = std::min(next, refreshTime(s.nextRefresh));
    if (std::isinf(next)) return 3600.0;
    return std::max(0.0, next - now());
}

void RunLoop::run() {
    for (;;) {
        runOnce();
        double wait = timeUntilNextWork();
        if (_pump) wait = std::min(wait, _pollInterval);
        // Held from these tests until wait_for releases it, so a function posted after the wait
        // was computed is either seen below or wakes the sleep.
        std::unique_lock<std::mutex> lock(_mutex);
        if (_quit) {
            // Cleared so that run() can be called again. A quit asked before run() still lets one
            // pass go by.
            _quit = false;
            return;
        }
        if (wait > 0.0 && _posted.empty()) {
            // The predicate ignores spurious wake-ups; a timeout simply leads to the next pass,
            // which finds the due timer or refresh.
            _wake.wait_for(lock, std::chrono::duration<double>(wait),
                           [this] { return _quit || !_posted.empty(); });
        }
        if (_quit) {
            _quit = false;
            return;
        }
    }
}

}  // namespace host
