/*
 * Drives everything that runs over time: one update call scales dt, runs the per-frame callbacks
 * by priority, then the timers of targets that are not paused, then the queued functions.
 * Per-frame entries sit in three lists and are found by target through a hash; timers hang off a
 * second hash of targets. Callbacks may unschedule during a pass, so freeing is deferred: list
 * entries wait in _updateDeleteList, a running timer gets an extra reference, and the current
 * target's emptied entry stays until the pass leaves it. The mutex guards the function queue
 * alone.
 */
#include "foundation/Scheduler.h"

#include <algorithm>

#include <uthash.h>
#include <utlist.h>

#include "foundation/RefArray.h"

namespace gx {

namespace detail {

// A per-frame update, linked into one of the three priority lists.
struct SchedulerListEntry {
    // Links for utlist's DL_ macros: the first entry's prev is the last entry and the last entry's
    // next is null, so appending needs no walk.
    SchedulerListEntry* prev = nullptr;
    SchedulerListEntry* next = nullptr;
    std::function<void(float)> callback;
    void* target = nullptr;  // not retained
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
    // Link in the deferred-deletion list. Kept apart from `next`, so a walk
    // standing on an entry that was unlinked can still follow it.
    SchedulerListEntry* nextDeleted = nullptr;
};

// Target -> its per-frame update entry and the list holding it.
struct SchedulerUpdateEntry {
    SchedulerListEntry** list = nullptr;
    SchedulerListEntry* entry = nullptr;
    void* target = nullptr;
    UT_hash_handle hh;
};

// Target -> its timers.
struct SchedulerTimerEntry {
    RefArray* timers = nullptr;
    void* target = nullptr;
    // The pass's position in timers, kept here rather than in a local so that unschedule can
    // correct it when items move down.
    int timerIndex = 0;
    // Set only around a timer's own update call; null tells the unschedule functions that no timer
    // here is in mid-step.
    Timer* currentTimer = nullptr;
    bool paused = false;
    UT_hash_handle hh;
};

}  // namespace detail

using detail::SchedulerListEntry;
using detail::SchedulerTimerEntry;
using detail::SchedulerUpdateEntry;

// ---------------------------------------------------------------- Timer

void Timer::setup(float interval, unsigned int repeat, float delay)
{
    // -1 marks a clock that has not started; update turns it into 0 on its next call and ignores
    // that call's dt.
    _elapsed = -1.0f;
    _interval = interval;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == REPEAT_FOREVER;
    _timesExecuted = 0;
    // Lets update notice that a callback armed this same timer again: it compares the count from
    // before and after the call.
    ++_setupCount;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        // The first step after a set-up only starts the clock.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    // After each firing: a callback that removed this timer (aborted) or
    // armed it again (a new set-up) has the last word, so the step ends
    // without touching the clock or the counters.
    if (_useDelay) {
        if (_elapsed < _delay)
            return;
        const uint32_t setupCount = _setupCount;
        // Counted before the callback, so code reached from it finds this firing included.
        ++_timesExecuted;
        trigger(_delay);
        if (_aborted || _setupCount != setupCount)
            return;
        // Time beyond the delay carries over to the interval: a delay of 1 reached at 1.25 leaves
        // 0.25 on the clock.
        _elapsed -= _delay;
        _useDelay = false;
        if (isExhausted()) {
            cancel();
            return;
        }
    }

    // An interval of 0 fires once per step with the whole elapsed time as its dt. A positive one
    // catches up after a long step: with 0.5 and 1.25 elapsed it fires twice and keeps 0.25.
    const float interval = _interval > 0.0f ? _interval : _elapsed;
    while (_elapsed >= interval && !_aborted) {
        const uint32_t setupCount = _setupCount;
        ++_timesExecuted;
        trigger(interval);
        if (_aborted || _setupCount != setupCount)
            return;
        const float before = _elapsed;
        _elapsed -= interval;
        if (isExhausted()) {
            cancel();
            return;
        }
        // An interval too small to change the elapsed time would never let
        // the loop end.
        if (_elapsed <= 0.0f || _elapsed == before)
            break;
    }
}

TimerTargetSelector::TimerTargetSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target)
    : _target(target), _selector(selector)
{
    _scheduler = scheduler;
}

void TimerTargetSelector::trigger(float dt)
{
    if (_target && _selector)
        (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel()
{
    // Comes back through the scheduler during this timer's own step. unschedule sees it as the
    // current timer and retains it, so the object outlives its removal from the array until update
    // has returned.
    _scheduler->unschedule(_selector, _target);
}

// ---------------------------------------------------------------- Scheduler

Scheduler::Scheduler()
{
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
    // Entries land here only while _updateHashLocked is set; those no pass has freed are freed
    // now.
    while (_updateDeleteList) {
        SchedulerListEntry* entry = _updateDeleteList;
        _updateDeleteList = entry->nextDeleted;
        delete entry;
    }
}

void Scheduler::removeTimerEntry(SchedulerTimerEntry* entry)
{
    refArrayFree(entry->timers);
    // Must precede the delete, since uthash reads the links stored inside the entry.
    HASH_DEL(_hashForTimers, entry);
    delete entry;
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, REPEAT_FOREVER, 0.0f, paused);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    void* key = target;
    SchedulerTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element) {
        element = new SchedulerTimerEntry();
        // The key has to be in place before the add, which hashes the pointer value stored in this
        // field.
        element->target = key;
        HASH_ADD_PTR(_hashForTimers, target, element);
        // Only a new entry takes the paused state; an existing one keeps its.
        element->paused = paused;
    }

    if (!element->timers) {
        element->timers = refArrayNew(10);
    } else {
        for (int64_t i = 0; i < element->timers->count; ++i) {
            auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
            // One live timer per selector and target: scheduling it again restarts the timer with
            // the new values. An exhausted one is passed over and a fresh timer is appended behind
            // it.
            if (timer && timer->getSelector() == selector && !timer->isExhausted()) {
                timer->setup(interval, repeat, delay);
                return;
            }
        }
        refArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TimerTargetSelector(this, selector, target);
    timer->setup(interval, repeat, delay);
    refArrayAppendObject(element->timers, timer);
    // Drops the creator's reference: the count goes 1, 2 on append, 1 here, which leaves the array
    // as sole owner.
    timer->release();
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target)
{
    if (!target || !selector)
        return;

    void* key = target;
    SchedulerTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, element);
    if (!element)
        return;

    for (int64_t i = 0; i < element->timers->count; ++i) {
        auto* timer = dynamic_cast<TimerTargetSelector*>(element->timers->items[i]);
        if (!timer || timer->getSelector() != selector)
            continue;

        // A timer removed inside its own step stays alive until the pass
        // is done with it.
        if (timer == element->currentTimer && !timer->isAborted()) {
            timer->retain();
            timer->setAborted();
        }
        refArrayRemoveObjectAtIndex(element->timers, i);
        // Later timers have moved down by one. If the timer at index 1 of three removes itself,
        // the index drops to 0 and the loop's increment brings it to 1, where the next timer now
        // is.
        if (element->timerIndex >= i)
            --element->timerIndex;

        if (element->timers->count == 0) {
            // The pass still reads this entry after the callback returns, so for the current
            // target only a flag is set and update removes the entry.
            if (_currentTarget == element)
                _currentTargetSalvaged = true;
            else
                removeTimerEntry(element);
        }
        return;
    }
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;

    SchedulerTimerEntry* element = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, element);
    if (element) {
        Timer* current = element->currentTimer;
        // update gives back one reference for an aborted timer, so a timer that unschedule has
        // already removed and retained must not be retained again.
        if (current && refArrayContainsObject(element->timers, current) && !current->isAborted()) {
            current->retain();
            current->setAborted();
        }
        refArrayRemoveAllObjects(element->timers);
        if (_currentTarget == element)
            _currentTargetSalvaged = true;
        else
            removeTimerEntry(element);
    }

    unscheduleUpdate(target);
}

void Scheduler::appendIn(SchedulerListEntry** list, const std::function<void(float)>& callback, void* target,
                         bool paused)
{
    auto* entry = new SchedulerListEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = 0;
    entry->paused = paused;
    DL_APPEND(*list, entry);

    auto* hashElement = new SchedulerUpdateEntry();
    hashElement->target = target;
    // The head is kept by address because DL_DELETE has to rewrite it when the first entry goes.
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::priorityIn(SchedulerListEntry** list, const std::function<void(float)>& callback, void* target,
                           int priority, bool paused)
{
    auto* entry = new SchedulerListEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;

    // Before the first entry of a strictly greater priority: equal
    // priorities keep the order in which they were scheduled.
    SchedulerListEntry* before = *list;
    // Adding priority 3 to 1, 3, 3, 5 stops at the 5 and places the entry after both 3s.
    while (before && before->priority <= priority)
        before = before->next;
    DL_PREPEND_ELEM(*list, before, entry);  // appends when `before` is null

    auto* hashElement = new SchedulerUpdateEntry();
    hashElement->target = target;
    hashElement->list = list;
    hashElement->entry = entry;
    HASH_ADD_PTR(_hashForUpdates, target, hashElement);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                                 bool paused)
{
    SchedulerUpdateEntry* hashElement = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, hashElement);
    if (hashElement) {
        // The same priority leaves the existing entry as it is, with its old callback and paused
        // state; a different one removes it and inserts a new entry.
        if (hashElement->entry->priority == priority)
            return;
        unscheduleUpdate(target);
    }

    if (priority == 0)
        appendIn(&_updates0List, callback, target, paused);
    else if (priority < 0)
        priorityIn(&_updatesNegList, callback, target, priority, paused);
    else
        priorityIn(&_updatesPosList, callback, target, priority, paused);
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;

    SchedulerUpdateEntry* element = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, element);
    if (!element)
        return;

    SchedulerListEntry* entry = element->entry;
    DL_DELETE(*element->list, entry);
    if (_updateHashLocked) {
        // A pass may be standing on this entry: free it at the pass's end.
        entry->markedForDeletion = true;
        LL_PREPEND2(_updateDeleteList, entry, nextDeleted);
    } else {
        delete entry;
    }

    // No pass walks this table, so its element can go at once even while the list entry waits. The
    // target can then be scheduled again within the same pass.
    HASH_DEL(_hashForUpdates, element);
    delete element;
}

void Scheduler::unscheduleAll()
{
    unscheduleByMinPriority(SYSTEM_PRIORITY);
}

void Scheduler::unscheduleByMinPriority(int minPriority)
{
    SchedulerTimerEntry* element = nullptr;
    SchedulerTimerEntry* nextElement = nullptr;
    HASH_ITER(hh, _hashForTimers, element, nextElement)
    {
        // Timers carry no priority, so they go for every target whatever minPriority is. HASH_ITER
        // has fetched the next element beforehand, which allows the current one to be deleted.
        unscheduleAllForTarget(element->target);
    }

    SchedulerListEntry* entry = nullptr;
    SchedulerListEntry* nextEntry = nullptr;
    // A list that lies wholly below minPriority is skipped: for 2, only the positive list is
    // walked and its entries of 2 and up go.
    if (minPriority < 0) {
        DL_FOREACH_SAFE(_updatesNegList, entry, nextEntry)
        {
            if (entry->priority >= minPriority)
                unscheduleUpdate(entry->target);
        }
    }
    if (minPriority <= 0) {
        DL_FOREACH_SAFE(_updates0List, entry, nextEntry)
        {
            unscheduleUpdate(entry->target);
        }
    }
    DL_FOREACH_SAFE(_updatesPosList, entry, nextEntry)
    {
        if (entry->priority >= minPriority)
            unscheduleUpdate(entry->target);
    }
}

void Scheduler::pauseTarget(void* target)
{
    SchedulerTimerEntry* timers = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, timers);
    // A paused target's timers get no update calls, so their clocks stand still and go on from the
    // same point after resumeTarget.
    if (timers)
        timers->paused = true;

    SchedulerUpdateEntry* update = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, update);
    if (update)
        update->entry->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    SchedulerTimerEntry* timers = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, timers);
    if (timers)
        timers->paused = false;

    SchedulerUpdateEntry* update = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, update);
    if (update)
        update->entry->paused = false;
}

void Scheduler::performFunctionInGxThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back({function, false});
    // Set while the mutex is held, so it cannot be overwritten by a consumer that emptied the
    // queue earlier. The flag lets the consumers skip the lock when nothing waits.
    _hasFunctionsToPerform.store(true, std::memory_order_release);
}

void Scheduler::performFunctionInGxThreadWhilePaused(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back({function, true});
    _hasFunctionsToPerform.store(true, std::memory_order_release);
}

void Scheduler::runFunctionsWhilePaused(const std::function<bool()>& stopWhen)
{
    if (!_hasFunctionsToPerform.load(std::memory_order_acquire))
        return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        // Moves the functions to run now behind those that stay, both in queued order: a, B, c, D
        // with B and D marked whilePaused becomes a, c, B, D.
        auto waiting = std::stable_partition(_functionsToPerform.begin(), _functionsToPerform.end(),
                                             [](const QueuedFunction& queued) { return !queued.whilePaused; });
        for (auto it = waiting; it != _functionsToPerform.end(); ++it)
            functions.push_back(std::move(it->function));
        _functionsToPerform.erase(waiting, _functionsToPerform.end());
        _hasFunctionsToPerform.store(!_functionsToPerform.empty(), std::memory_order_relaxed);
    }
    // Runs without the lock, so a function may queue another without blocking on the mutex.
    for (const auto& function : functions) {
        if (stopWhen && stopWhen())
            return;
        function();
    }
}

void Scheduler::update(float dt)
{
    // From here to the end of the timers, unscheduleUpdate parks list entries instead of deleting
    // them.
    _updateHashLocked = true;
    if (_timeScale != 1.0f)
        dt *= _timeScale;

    // Per-frame updates. The next link is taken before each call; entries
    // unlinked meanwhile are only marked, so their links stay valid.
    for (SchedulerListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        for (SchedulerListEntry *entry = *list, *next = nullptr; entry; entry = next) {
            next = entry->next;
            if (!entry->paused && !entry->markedForDeletion)
                entry->callback(dt);
        }
    }

    // Timers, target by target in table order.
    for (SchedulerTimerEntry* element = _hashForTimers; element;) {
        _currentTarget = element;
        _currentTargetSalvaged = false;

        // Read once per target: a timer that pauses its own target does not hold back that
        // target's remaining timers in this pass.
        if (!element->paused) {
            // Count and items are read afresh each round, since a callback may add timers and so
            // move the array. A timer added here may be reached in this pass, but its first step
            // only starts its clock.
            for (element->timerIndex = 0; element->timerIndex < element->timers->count; ++element->timerIndex) {
                element->currentTimer = static_cast<Timer*>(element->timers->items[element->timerIndex]);
                element->currentTimer->update(dt);
                // Gives back the reference taken when the running timer was removed, which may
                // delete it; the pointer is cleared right after.
                if (element->currentTimer->isAborted())
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        // The next entry is read only now: the callbacks may have removed
        // any entry but this one.
        auto* next = static_cast<SchedulerTimerEntry*>(element->hh.next);
        // The count is checked again because the callback may have scheduled new timers after
        // emptying the list; the entry then stays.
        if (_currentTargetSalvaged && element->timers->count == 0)
            removeTimerEntry(element);
        element = next;
    }

    // No walk stands on a list entry any more, so the parked ones can be freed.
    while (_updateDeleteList) {
        SchedulerListEntry* entry = _updateDeleteList;
        _updateDeleteList = entry->nextDeleted;
        delete entry;
    }
    _updateHashLocked = false;
    _currentTarget = nullptr;

    // Functions queued for the main thread: swap the queue out under the
    // lock, run them after unlocking. What they queue waits for the next pass.
    if (!_hasFunctionsToPerform.load(std::memory_order_acquire))
        return;
    std::vector<QueuedFunction> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
        _hasFunctionsToPerform.store(false, std::memory_order_relaxed);
    }
    for (const auto& queued : functions)
        queued.function();
}

}  // namespace gx
