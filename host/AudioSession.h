// The process's audio session: the category the application asks for, its
// activation, whether other audio plays, the output route, and the
// interruptions (a call, an alarm) that the platform announces. No
// interruption ever happens on Linux and no other application's audio is
// seen: tests inject both through this object.
//
// Main thread only, but for the observers, which any thread may add and
// remove (the audio manager may be made on a worker thread).
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host {

class AudioSession {
public:
    using Id = std::uint64_t;

    // An interruption as announced: began (1), ended (0) or another value,
    // or no type at all (the announcement carried no information).
    using InterruptionObserver = std::function<void(std::optional<long> type)>;

    // The session of the process, made on first use and kept until exit.
    static AudioSession& shared();

    // Stores the category; true unless a test said the next calls fail.
    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }

    // Activates or deactivates the session. True on success; on failure
    // *errorCode (when given) receives a non-zero code.
    bool setActive(bool active, int* errorCode = nullptr);
    bool isActive() const { return _active; }

    // Whether another application plays audio (never, unless a test says so).
    bool isOtherAudioPlaying() const { return _otherAudioPlaying; }
    // The name of the output route ("Speaker"; empty for none).
    const std::string& routeName() const { return _routeName; }

    // Observers are called on the main thread, in the order added. An id is
    // never 0.
    Id addInterruptionObserver(InterruptionObserver observer);
    void removeInterruptionObserver(Id id);
    std::size_t interruptionObserverCount() const;

    // ---- what the platform would do; used by tests ---------------------

    // Announces an interruption to every observer.
    void interrupt(std::optional<long> type);
    void setOtherAudioPlaying(bool playing) { _otherAudioPlaying = playing; }
    void setRouteName(const std::string& name) { _routeName = name; }
    // The next `count` activation requests fail (0: none fails).
    void failNextActivations(int count) { _activationFailures = count; }
    // The next `count` category requests fail.
    void failNextCategories(int count) { _categoryFailures = count; }
    // How many activation requests were made (successful or not).
    int activationRequests() const { return _activationRequests; }
    // Back to the state of a new process (observers aside).
    void reset();

private:
    AudioSession() = default;

    struct Observer {
        Id id;
        InterruptionObserver fn;
    };

    std::string _category;
    bool _active = false;
    bool _otherAudioPlaying = false;
    std::string _routeName = "Speaker";
    int _activationFailures = 0;
    int _categoryFailures = 0;
    int _activationRequests = 0;
    mutable std::mutex _observersMutex;
    Id _nextId = 1;
    std::vector<Observer> _observers;
};

}  // namespace host
