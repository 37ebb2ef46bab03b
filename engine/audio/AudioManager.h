// The one owner of the system's sound: the audio-session category of its
// mode, the sound-effect engine, two long-audio channels (channel 0 plays
// the background music), and what it does when the application resigns the
// active state or the audio session is interrupted.
#pragma once

#include "audio/AudioProtocols.h"
#include "audio/LongAudioSource.h"
#include "audio/NotificationCenter.h"

#include "host/AudioSession.h"
#include "host/RunLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GxSound {

class GSSoundEngine;

enum GSAudioMode : std::int32_t {
    GSAudioModeEffectsOnly = 0,
    GSAudioModeEffectsAndMusic = 1,
    GSAudioModeMusicUnlessOtherAudio = 2,  // the default; unknown values act as this one
    GSAudioModeMediaPlayback = 3,
    GSAudioModePlayAndRecord = 4,
};

enum GSResignBehavior : std::int32_t {
    GSResignDoNothing = 0,
    GSResignPause = 1,
    GSResignStop = 2,
};

enum GSManagerState : std::int32_t {
    GSManagerStateUninitialised = 0,
    GSManagerStateInitialising = 1,
    GSManagerStateInitialised = 2,
};

// The audio-session categories.
extern const char* const AVAudioSessionCategoryAmbient;
extern const char* const AVAudioSessionCategorySoloAmbient;
extern const char* const AVAudioSessionCategoryPlayback;
extern const char* const AVAudioSessionCategoryPlayAndRecord;

class GSAudioManager : public GSLongAudioSourceDelegate, public GSAudioInterruptProtocol {
public:
    // The manager, made on first use in the configured mode (else mode 2);
    // posts kGSN_AudioManagerInitialised when it is made.
    static GSAudioManager* sharedManager();
    // The manager if it exists; never makes one.
    static GSAudioManager* existingManager();
    // The mode the manager is made in; only before it exists.
    static void configure(int mode);
    // Makes the manager on a worker thread (only while uninitialised).
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    // Deletes the manager: the music stops, the engine and the channels go,
    // the session is deactivated. A later sharedManager makes a new one.
    static void end();

    // ---- modes and the session ---------------------------------------------

    void setMode(int mode);
    int mode() const { return _mode; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionActive() const { return _audioSessionActive; }

    // ---- channels and background music ------------------------------------

    // Channel 0 or 1; null for any other.
    std::shared_ptr<GSLongAudioSource> audioSourceForChannel(int channel) const;
    std::shared_ptr<GSLongAudioSource> audioSourceLoad(const std::string& filePath, int channel);
    void preloadBackgroundMusic(const std::string& filePath);
    // Loads the file into channel 0 and plays it when music will play and
    // the manager is not muted.
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called when the background music has played to its end.
    void setBackgroundMusicCompletionListener(std::function<void()> completion);

    // ---- the application's active state -------------------------------------

    // With autoHandle, the first call follows the main run loop's lifecycle.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillResignActive(const Notification& notification);
    void applicationDidBecomeActive(const Notification& notification);
    void applicationWillTerminate(const Notification& notification);
    bool resigned() const { return _resigned; }

    // ---- interruptions --------------------------------------------------------

    void handleInterruption(const Notification& notification);
    void audioSessionInterrupted();
    // Activates the session again (up to 11 attempts, 0.5 s apart) and makes
    // the engine's context current again.
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return _interrupted; }
    // Replaces the pause between two activation attempts (tests).
    static void setRetryPause(std::function<void(double seconds)> pause);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    const std::shared_ptr<GSSoundEngine>& soundEngine() const { return _soundEngine; }
    const std::shared_ptr<GSLongAudioSource>& backgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    void gsAudioSourceDidFinishPlaying(GSLongAudioSource* source) override;

private:
    explicit GSAudioManager(int mode);
    ~GSAudioManager() override;

    std::shared_ptr<GSSoundEngine> _soundEngine;
    std::shared_ptr<GSLongAudioSource> _backgroundMusic;
    std::vector<std::shared_ptr<GSLongAudioSource>> _audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = GSAudioModeMusicUnlessOtherAudio;
    std::function<void()> _backgroundMusicCompletion;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = GSResignDoNothing;

    host::AudioSession::Id _interruptionObserver = 0;
    NotificationCenter::Id _badContextObserver = 0;
    host::RunLoop* _lifecycleLoop = nullptr;
    host::RunLoop::Id _lifecycleObserver = 0;
};

}  // namespace GxSound
