/*
 * Keeps one audio manager behind a process-wide state record whose recursive lock covers making,
 * configuring and deleting it; the manager's own fields are not covered by that lock. A mode is
 * turned into a session category and a flag that says whether music may start, and both play and
 * resume of the background music consult that flag. Resigning and becoming active work as a pair
 * through marks left on the channels, and interruption start and end work as a pair through
 * _interrupted. A mode passed to configure counts only before the manager is made, and ending the
 * manager forgets it.
 */
#include "audio/AudioManager.h"

#include "audio/SoundEngine.h"

#include "foundation/Log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace GxSound {

const char* const AVAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const AVAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const AVAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const AVAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

namespace {

constexpr int kActivationAttempts = 11;
constexpr double kActivationRetryPause = 0.5;

// Fields are read and written with the lock held. It must be recursive because initAsynchronously
// calls configure while already holding it.
struct ClassState {
    std::recursive_mutex lock;  // the class: making, configuring and ending the manager
    GSAudioManager* instance = nullptr;
    bool configured = false;
    int configuredMode = GSAudioModeMusicUnlessOtherAudio;
    int state = GSManagerStateUninitialised;
    std::thread initialiser;
    std::function<void(double)> retryPause;
};

ClassState& classState()
{
    // Kept for the life of the process (the audio teardown at exit uses it).
    static ClassState* s = new ClassState();
    return *s;
}

void sleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace

// ---- the shared manager --------------------------------------------------------

GSAudioManager* GSAudioManager::sharedManager()
{
    ClassState& s = classState();
    // The lock is held through construction, so a second thread asking for the manager waits and
    // gets the finished one instead of making another.
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.instance == nullptr) {
        const int mode = s.configured ? s.configuredMode : GSAudioModeMusicUnlessOtherAudio;
        s.instance = new GSAudioManager(mode);
        // The instance and state are set before the notification is posted, so an observer that
        // asks for the manager on this thread finds it and does not start a second construction.
        s.state = GSManagerStateInitialised;
        NotificationCenter::defaultCenter().post(kGSN_AudioManagerInitialised);
    }
    return s.instance;
}

GSAudioManager* GSAudioManager::existingManager()
{
    ClassState& s = classState();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    return s.instance;
}

void GSAudioManager::configure(int mode)
{
    ClassState& s = classState();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // Once the manager exists its mode is changed with setMode; before that, the last configured
    // mode wins.
    if (s.instance != nullptr) return;
    s.configuredMode = mode;
    s.configured = true;
}

void GSAudioManager::initAsynchronously(int mode)
{
    ClassState& s = classState();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    if (s.state != GSManagerStateUninitialised) return;
    s.state = GSManagerStateInitialising;
    configure(mode);
    if (s.initialiser.joinable()) s.initialiser.join();
    // The worker needs the lock held here, so it starts making the manager only after this
    // function has let go. If another caller makes it first, the worker just finds it there.
    s.initialiser = std::thread([] { sharedManager(); });
}

int GSAudioManager::sharedManagerState()
{
    ClassState& s = classState();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    return s.state;
}

void GSAudioManager::end()
{
    ClassState& s = classState();
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        // The thread is taken out under the lock but joined without it: the worker takes the same
        // lock in sharedManager, so joining while holding it would deadlock.
        initialiser.swap(s.initialiser);
    }
    if (initialiser.joinable()) initialiser.join();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    delete s.instance;
    s.instance = nullptr;
    s.state = GSManagerStateUninitialised;
    s.configured = false;
    s.configuredMode = GSAudioModeMusicUnlessOtherAudio;
}

void GSAudioManager::setRetryPause(std::function<void(double)> pause)
{
    ClassState& s = classState();
    std::lock_guard<std::recursive_mutex> lock(s.lock);
    // An empty function brings back the real sleep, since audioSessionResumed falls back to
    // sleepSeconds. The setting outlives end().
    s.retryPause = std::move(pause);
}

GSAudioManager::GSAudioManager(int mode)
{
    _interruptionObserver = host::AudioSession::shared().addInterruptionObserver(
        [this](std::optional<long> type) { handleInterruption(interruptionNotification(type)); });
    _mode = mode;
    _backgroundMusicCompletion = nullptr;
    _mute = false;
    _resigned = false;
    _interrupted = false;
    _audioSessionActive = false;
    _isObservingAppEvents = false;
    _enabled = true;
    setMode(mode);

    _soundEngine = GSSoundEngine::create();

    for (int channel = 0; channel < 2; ++channel) {
        auto source = std::make_shared<GSLongAudioSource>();
        // Only channel 0 is marked as background music and given the delegate, so channel 1
        // reaching its end does not call the completion listener.
        source->setBackgroundMusic(channel == 0);
        _audioSourceChannels.push_back(source);
    }
    _backgroundMusic = _audioSourceChannels[0];
    _backgroundMusic->setDelegate(this);

    _badContextObserver = NotificationCenter::defaultCenter().addObserver(
        kGSN_BadAlContext, [this](const Notification&) { badAlContextHandler(); });
}

GSAudioManager::~GSAudioManager()
{
    stopBackgroundMusic();
    _soundEngine.reset();
    host::AudioSession::shared().removeInterruptionObserver(_interruptionObserver);
    NotificationCenter::defaultCenter().removeObserver(_badContextObserver);
    // The loop pointer is null unless setResignBehavior was called with autoHandle. The registered
    // callbacks capture this, so they have to be removed before the object goes.
    if (_lifecycleLoop != nullptr) _lifecycleLoop->removeLifecycleObserver(_lifecycleObserver);
    audioSessionSetActive(false);
    // Callers can hold shared pointers to the channels that outlive the manager, so the raw
    // delegate pointer is cleared before the channels are dropped.
    _backgroundMusic->setDelegate(nullptr);
    _backgroundMusic.reset();
    _audioSourceChannels.clear();
}

// ---- modes and the session -------------------------------------------------------

void GSAudioManager::setMode(int mode)
{
    // Decides the category and whether music may start. Music that is already playing is not
    // stopped here; the flag matters at the next play or resume.
    _mode = mode;
    const char* category = AVAudioSessionCategorySoloAmbient;
    switch (mode) {
    case GSAudioModeEffectsOnly:
        category = AVAudioSessionCategoryAmbient;
        _willPlayBackgroundMusic = false;
        break;
    case GSAudioModeEffectsAndMusic:
        category = AVAudioSessionCategorySoloAmbient;
        _willPlayBackgroundMusic = true;
        break;
    case GSAudioModeMediaPlayback:
        category = AVAudioSessionCategoryPlayback;
        _willPlayBackgroundMusic = true;
        break;
    case GSAudioModePlayAndRecord:
        category = AVAudioSessionCategoryPlayAndRecord;
        _willPlayBackgroundMusic = true;
        break;
    default:  // GSAudioModeMusicUnlessOtherAudio and unknown modes
        // This is a snapshot, taken again each time the mode is set. For example, mode 7 while
        // another application plays gives the Ambient category and no music; with silence it gives
        // SoloAmbient and music.
        if (isOtherAudioPlaying()) {
            category = AVAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
        } else {
            category = AVAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
        }
        break;
    }
    // Records the category that belongs to the mode. Resigning switches the session to Ambient
    // without changing this field.
    _audioSessionCategory = category;
    audioSessionSetCategory(category);
}

bool GSAudioManager::audioSessionSetActive(bool active)
{
    const bool ok = host::AudioSession::shared().setActive(active);
    // A refused request leaves the flag at its last known value.
    if (ok) _audioSessionActive = active;
    return ok;
}

bool GSAudioManager::audioSessionSetCategory(const std::string& category)
{
    return host::AudioSession::shared().setCategory(category);
}

bool GSAudioManager::isOtherAudioPlaying() const { return host::AudioSession::shared().isOtherAudioPlaying(); }

bool GSAudioManager::isDeviceMuted() const { return host::AudioSession::shared().routeName().empty(); }

// ---- channels and background music ----------------------------------------------

std::shared_ptr<GSLongAudioSource> GSAudioManager::audioSourceForChannel(int channel) const
{
    // Checked while still signed: -1 cast to size_t would become a huge index.
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[static_cast<size_t>(channel)];
}

std::shared_ptr<GSLongAudioSource> GSAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    std::shared_ptr<GSLongAudioSource> source = audioSourceForChannel(channel);
    // A null result means the channel number is out of range and nothing was loaded; a non-null
    // one says only that the channel exists.
    if (source) source->load(filePath);
    return source;
}

void GSAudioManager::preloadBackgroundMusic(const std::string& filePath) { _backgroundMusic->load(filePath); }

void GSAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // The file is loaded and its loop count set even when the mode or mute forbids playing; only
    // the start is held back.
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void GSAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }

void GSAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void GSAudioManager::resumeBackgroundMusic()
{
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) _backgroundMusic->resume();
}

void GSAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

bool GSAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void GSAudioManager::setBackgroundMusicCompletionListener(std::function<void()> completion)
{
    _backgroundMusicCompletion = std::move(completion);
}

void GSAudioManager::gsAudioSourceDidFinishPlaying(GSLongAudioSource* /*source*/)
{
    if (_backgroundMusicCompletion) _backgroundMusicCompletion();
}

// ---- the application's active state ----------------------------------------------

void GSAudioManager::setResignBehavior(int resignBehavior, bool autoHandle)
{
    // Registers once. Later calls change only the behavior, and passing autoHandle as false does
    // not undo an earlier registration.
    if (autoHandle && !_isObservingAppEvents) {
        _lifecycleLoop = &host::RunLoop::main();
        _lifecycleObserver = _lifecycleLoop->addLifecycleObserver([this](host::LifecycleEvent event) {
            const std::optional<Notification> notification = lifecycleNotification(event);
            if (!notification) return;
            if (notification->name == UIApplicationWillResignActiveNotification)
                applicationWillResignActive(*notification);
            else
                applicationDidBecomeActive(*notification);
        });
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void GSAudioManager::applicationWillResignActive()
{
    _resigned = true;
    audioSessionSetCategory(AVAudioSessionCategoryAmbient);
    if (_resignBehavior == GSResignStop) {
        for (const auto& channel : _audioSourceChannels) channel->stop();
    } else if (_resignBehavior == GSResignPause) {
        for (const auto& channel : _audioSourceChannels) {
            // A channel paused by an earlier resign is left alone. It is no longer playing, so a
            // second resign would otherwise take the branch below, clear its mark and stop it, and
            // it would not resume.
            if (channel->systemPaused()) continue;
            if (channel->isPlaying()) {
                channel->setSystemPaused(true);
                channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                channel->pause();
            } else {
                // A channel that is not playing is stopped and left unmarked, so becoming active
                // does not start it.
                channel->setSystemPaused(false);
                channel->stop();
            }
        }
    }
}

void GSAudioManager::applicationDidBecomeActive()
{
    if (!_resigned) return;
    _resigned = false;
    // Must come before the test below, because it restores the category and works out
    // _willPlayBackgroundMusic afresh. In mode 2, if other audio began meanwhile, the flag turns
    // false and both channels stay paused with their marks kept, so a later return to the active
    // state can still resume them.
    setMode(_mode);
    if (_resignBehavior == GSResignPause && _willPlayBackgroundMusic) {
        for (const auto& channel : _audioSourceChannels) {
            if (!channel->systemPaused()) continue;
            channel->resume();
            channel->setSystemPaused(false);
        }
    }
}

void GSAudioManager::applicationWillResignActive(const Notification& /*notification*/) { applicationWillResignActive(); }

void GSAudioManager::applicationDidBecomeActive(const Notification& /*notification*/) { applicationDidBecomeActive(); }

void GSAudioManager::applicationWillTerminate(const Notification& /*notification*/) { stopBackgroundMusic(); }

// ---- interruptions ------------------------------------------------------------------

void GSAudioManager::handleInterruption(const Notification& notification)
{
    if (notification.name != AVAudioSessionInterruptionNotification || !notification.userInfo) return;
    // Type 1 begins an interruption and 0 ends it; a missing type becomes -1 and is only logged.
    const int type = interruptionType(notification).value_or(-1);
    if (type == 1)
        audioSessionInterrupted();
    else if (type == 0)
        audioSessionResumed();
    else
        gx::log("Audio Session Interruption Notification case default.");
}

void GSAudioManager::audioSessionInterrupted()
{
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
        (void)alGetError();
    }
}

void GSAudioManager::audioSessionResumed()
{
    if (!_interrupted) return;
    // Cleared before the retries, so badAlContextHandler does nothing if it is called during them.
    _interrupted = false;
    std::function<void(double)> pause;
    {
        ClassState& s = classState();
        std::lock_guard<std::recursive_mutex> lock(s.lock);
        // Copied out so that the class lock is not held during the pauses.
        pause = s.retryPause ? s.retryPause : sleepSeconds;
    }
    // The activation is tried before the count is checked: attempt 11 is still made, but no pause
    // follows it. That is at most 11 tries and 10 pauses, or 5 seconds of blocking with the
    // default sleep. The context is restored below even if every try failed.
    for (int attempt = 1; !audioSessionSetActive(true) && attempt < kActivationAttempts; ++attempt)
        pause(kActivationRetryPause);
    if (alcGetCurrentContext() == nullptr && _soundEngine && _soundEngine->openALContext() != nullptr) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        (void)alGetError();
    }
}

void GSAudioManager::badAlContextHandler()
{
    // Recovers when the context is reported bad while an interruption is still marked as open and
    // no context is current, without waiting for the end event.
    if (_interrupted && alcGetCurrentContext() == nullptr) audioSessionResumed();
}

void GSAudioManager::setMute(bool mute)
{
    if (mute == _mute) return;
    _mute = mute;
    if (_soundEngine) _soundEngine->setMute(mute);
    // Channel 0 is the same object as _backgroundMusic, so this loop covers the music too.
    for (const auto& channel : _audioSourceChannels) channel->setMute(mute);
}

void GSAudioManager::setEnabled(bool enabled)
{
    // Unlike mute, this flag is not consulted before playing music here; it is only passed on to
    // the engine and the channels.
    if (enabled == _enabled) return;
    _enabled = enabled;
    if (_soundEngine) _soundEngine->setEnabled(enabled);
    for (const auto& channel : _audioSourceChannels) channel->setEnabled(enabled);
}

}  // namespace GxSound
