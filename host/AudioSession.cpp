/*
 * Keeps the session's state in plain fields and answers requests from them. Failure counters set
 * beforehand make the next requests fail, and each refused request uses one up. The mutex guards
 * the observer list and its id counter, not the other fields. An announcement first takes a
 * snapshot of the ids, then looks each one up again just before its call.
 */
#include "host/AudioSession.h"

#include <algorithm>

namespace host {

AudioSession& AudioSession::shared()
{
    // Kept for the life of the process: the audio engine's teardown at exit
    // still removes its observers.
    static AudioSession* session = new AudioSession();
    return *session;
}

bool AudioSession::setCategory(const std::string& category)
{
    if (_categoryFailures > 0) {
        --_categoryFailures;
        return false;
    }
    _category = category;
    return true;
}

bool AudioSession::setActive(bool active, int* errorCode)
{
    ++_activationRequests;
    if (_activationFailures > 0) {
        // A refused request leaves _active as it was, so a failed deactivation keeps an active
        // session active.
        --_activationFailures;
        if (errorCode != nullptr) *errorCode = 561017449;  // the platform's "insufficient priority"
        return false;
    }
    _active = active;
    if (errorCode != nullptr) *errorCode = 0;
    return true;
}

AudioSession::Id AudioSession::addInterruptionObserver(InterruptionObserver observer)
{
    std::lock_guard<std::mutex> lock(_observersMutex);
    const Id id = _nextId++;
    _observers.push_back({id, std::move(observer)});
    return id;
}

void AudioSession::removeInterruptionObserver(Id id)
{
    std::lock_guard<std::mutex> lock(_observersMutex);
    _observers.erase(std::remove_if(_observers.begin(), _observers.end(), [id](const Observer& o) { return o.id == id; }),
                     _observers.end());
}

void AudioSession::interrupt(std::optional<long> type)
{
    // Observers may remove themselves (or others) while being called.
    std::vector<Id> ids;
    {
        std::lock_guard<std::mutex> lock(_observersMutex);
        for (const Observer& o : _observers) ids.push_back(o.id);
    }
    // Observers added during the announcement are not called. With ids 1, 2 and 3, if 1 removes 2,
    // the lookup of 2 finds nothing and 3 still runs.
    for (Id id : ids) {
        InterruptionObserver fn;
        {
            std::lock_guard<std::mutex> lock(_observersMutex);
            auto it = std::find_if(_observers.begin(), _observers.end(), [id](const Observer& o) { return o.id == id; });
            if (it == _observers.end()) continue;
            // The copy outlives the observer's own removal, and it is called after the lock is
            // released: the mutex is not recursive, so adding or removing from a callback would
            // otherwise deadlock.
            fn = it->fn;
        }
        fn(type);
    }
}

std::size_t AudioSession::interruptionObserverCount() const
{
    std::lock_guard<std::mutex> lock(_observersMutex);
    return _observers.size();
}

// _nextId is left alone, so ids of surviving observers stay unique.
void AudioSession::reset()
{
    _category.clear();
    _active = false;
    _otherAudioPlaying = false;
    _routeName = "Speaker";
    _activationFailures = 0;
    _categoryFailures = 0;
    _activationRequests = 0;
}

}  // namespace host
