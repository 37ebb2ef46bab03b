/*
 * Carries named announcements between parts of the audio layer, and turns the platform's
 * interruption and lifecycle events into the same form. An observer registers under a name and
 * gets an id for removal. A post picks the matching observers under the mutex, then calls them on
 * the posting thread once the mutex is free.
 */
#include "audio/NotificationCenter.h"

#include <algorithm>

namespace GxSound {

const char* const kGSN_BadAlContext = "kGSN_BadAlContext";
const char* const kGSN_AsynchLoadComplete = "kGSN_AsynchLoadComplete";
const char* const kGSN_AudioManagerInitialised = "kGSN_AudioManagerInitialised";

const char* const AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
const char* const AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
const char* const UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const UIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

Notification interruptionNotification(std::optional<long> type)
{
    Notification notification{AVAudioSessionInterruptionNotification, std::nullopt};
    if (type) {
        gx::ValueMap info;
        // The type is stored as an int because interruptionType reads it back with asInt.
        info[AVAudioSessionInterruptionTypeKey] = gx::Value(static_cast<int>(*type));
        notification.userInfo = std::move(info);
    }
    return notification;
}

std::optional<int> interruptionType(const Notification& notification)
{
    // Missing user information and a missing key both give none, which keeps them apart from a
    // carried type of 0.
    if (!notification.userInfo) return std::nullopt;
    const auto found = notification.userInfo->find(AVAudioSessionInterruptionTypeKey);
    if (found == notification.userInfo->end()) return std::nullopt;
    return found->second.asInt();
}

std::optional<Notification> lifecycleNotification(host::LifecycleEvent event)
{
    switch (event) {
    case host::LifecycleEvent::WillResignActive: return Notification{UIApplicationWillResignActiveNotification, std::nullopt};
    case host::LifecycleEvent::DidBecomeActive: return Notification{UIApplicationDidBecomeActiveNotification, std::nullopt};
    default: return std::nullopt;
    }
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Kept for the life of the process: the audio engine's teardown at exit
    // still removes its observers.
    static NotificationCenter* center = new NotificationCenter();
    return *center;
}

NotificationCenter::Id NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Ids count up from 1 and are not reused after a removal, so a stale id cannot remove a later
    // observer.
    const Id id = _nextId++;
    _entries.push_back({id, name, std::move(observer)});
    return id;
}

void NotificationCenter::removeObserver(Id id)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // An unknown id matches no entry and changes nothing. A post already under way works on its
    // own copies, so a removed observer may still be called by it.
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; }),
                   _entries.end());
}

void NotificationCenter::post(const std::string& name, std::optional<gx::ValueMap> userInfo)
{
    // The functions are copied so that the calls run without the mutex, which is not recursive: an
    // observer that adds, removes or posts would otherwise deadlock. One added during a post first
    // hears the next post.
    std::vector<Observer> observers;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        for (const Entry& e : _entries)
            if (e.name == name) observers.push_back(e.fn);
    }
    const Notification notification{name, std::move(userInfo)};
    for (const Observer& fn : observers) fn(notification);
}

}  // namespace GxSound
