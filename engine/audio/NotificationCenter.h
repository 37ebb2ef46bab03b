// Named notifications of the audio layer: what the sound engine, the audio
// manager and the session handler announce to whoever listens, and the
// platform's session and application announcements turned into the same
// form.
#pragma once

#include "foundation/Value.h"
#include "host/RunLoop.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace GxSound {

// Posted by the sound engine when a play fails while no OpenAL context is
// current.
extern const char* const kGSN_BadAlContext;
// Posted by the asynchronous buffer loader, on its thread, when it is done.
extern const char* const kGSN_AsynchLoadComplete;
// Posted when the audio manager has been made.
extern const char* const kGSN_AudioManagerInitialised;

// The platform's announcements.
extern const char* const AVAudioSessionInterruptionNotification;
extern const char* const AVAudioSessionInterruptionTypeKey;  // in the user information: 1 began, 0 ended
extern const char* const UIApplicationWillResignActiveNotification;
extern const char* const UIApplicationDidBecomeActiveNotification;
extern const char* const UIApplicationWillTerminateNotification;

struct Notification {
    std::string name;
    std::optional<gx::ValueMap> userInfo;
};

// The interruption announcement for a type (none: no user information).
Notification interruptionNotification(std::optional<long> type);
// The type an interruption announcement carries; none without one.
std::optional<int> interruptionType(const Notification& notification);
// The application's announcement of a change of its active state: will
// resign or did become active; none for the other steps.
std::optional<Notification> lifecycleNotification(host::LifecycleEvent event);

class NotificationCenter {
public:
    using Id = std::uint64_t;
    using Observer = std::function<void(const Notification&)>;

    // The process's centre, made on first use and kept until exit.
    static NotificationCenter& defaultCenter();

    // Observes the notifications of one name. Ids are never 0.
    Id addObserver(const std::string& name, Observer observer);
    void removeObserver(Id id);

    // Any thread: calls the observers of the name on this thread, in the
    // order they were added, before returning.
    void post(const std::string& name, std::optional<gx::ValueMap> userInfo = std::nullopt);

private:
    NotificationCenter() = default;

    struct Entry {
        Id id;
        std::string name;
        Observer fn;
    };

    std::mutex _mutex;
    Id _nextId = 1;
    std::vector<Entry> _entries;
};

}  // namespace GxSound
