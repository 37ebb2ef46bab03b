/*
 * Gives up and restores the current OpenAL context as session interruptions and application state
 * changes arrive. On systems from version 6, both kinds of event are turned into a Notification
 * and pass through handleInterruption; older systems feed the plain listener instead. An
 * interruption can begin or end on either side of an activity change, so the process-wide flags
 * carry unfinished work from one notification to the next. Whoever owns the context must set
 * s_ALContext, since restoring makes that pointer current.
 */
#include "audio/AudioSessionHandler.h"

#include "audio/AudioManager.h"

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "host/DeviceProfile.h"

#include <string>
#include <unordered_map>

namespace GxSound {

// While this is null, a restore leaves no context current, because alcMakeContextCurrent(nullptr)
// only detaches the present one.
ALCcontext* s_ALContext = nullptr;

namespace {

// The audio layer's three process-wide tables, made at start-up and gone at
// exit; nothing reads or writes them.
using AudioTable = std::unordered_map<std::string, int>;
AudioTable makeTable()
{
    AudioTable table;
    table.max_load_factor(1.0f);
    return table;
}
AudioTable audioTables[3] = {makeTable(), makeTable(), makeTable()};

bool applicationIsActive() { return host::RunLoop::main().applicationState() == host::ApplicationState::Active; }

// Undoes the pause that handleInterruption gives the director when the application becomes active
// during an interruption. A running director is left alone.
void resumeDirectorIfPaused()
{
    gx::Director* director = gx::Director::getInstance();
    if (director != nullptr && director->isPaused()) director->resume();
}

}  // namespace

// The function-local static is made on the first call, so it does not depend on the order of
// static initialisation. Its values outlive any one handler.
AudioSessionFlags& audioSessionFlags()
{
    static AudioSessionFlags flags;
    return flags;
}

void sessionInterruptionListener(void* /*userData*/, unsigned int state)
{
    if (state == 1) {
        alcMakeContextCurrent(nullptr);
    } else if (state == 0) {
        int error = 0;
        // A failed activation is only logged; the context is made current all the same.
        if (!host::AudioSession::shared().setActive(true, &error)) gx::log("Error setting audio session active! %d", error);
        alcMakeContextCurrent(s_ALContext);
    }
}

AudioEngineSessionHandler::AudioEngineSessionHandler()
{
    (void)audioTables;
    if (host::currentDeviceProfile().systemMajorVersion() < 6) {
        _interruptionObserver = host::AudioSession::shared().addInterruptionObserver([](std::optional<long> type) {
            // Negative types are dropped before the cast, which would turn -1 into 4294967295.
            if (type && *type >= 0) sessionInterruptionListener(nullptr, static_cast<unsigned int>(*type));
        });
    } else {
        _interruptionObserver = host::AudioSession::shared().addInterruptionObserver(
            [this](std::optional<long> type) { handleInterruption(interruptionNotification(type)); });
        _lifecycleLoop = &host::RunLoop::main();
        _lifecycleObserver = _lifecycleLoop->addLifecycleObserver([this](host::LifecycleEvent event) {
            // Lifecycle events without a matching notification are dropped here.
            if (const std::optional<Notification> notification = lifecycleNotification(event))
                handleInterruption(*notification);
        });
    }
    if (!host::AudioSession::shared().setCategory(AVAudioSessionCategoryAmbient))
        gx::log("AudioEngineSessionHandler: the audio session could not be set to the ambient category");
}

AudioEngineSessionHandler::~AudioEngineSessionHandler()
{
    host::AudioSession::shared().removeInterruptionObserver(_interruptionObserver);
    // The loop pointer is set only on the version 6 path, so null means that no lifecycle observer
    // was added.
    if (_lifecycleLoop != nullptr) _lifecycleLoop->removeLifecycleObserver(_lifecycleObserver);
}

// A typical path: an interruption begins while the application is active and sets
// pauseOnResignActive; resigning then detaches the context; the end arrives while inactive and
// sets resumeOnBecomingActive; becoming active activates the session and restores the context.
void AudioEngineSessionHandler::handleInterruption(const Notification& notification)
{
    AudioSessionFlags& flags = audioSessionFlags();
    if (notification.name == AVAudioSessionInterruptionNotification) {
        // A notification without a type becomes -1 and ends in the branch that only logs.
        const int type = interruptionType(notification).value_or(-1);
        if (type == 1) {
            flags.audioSessionInterrupted = true;
            if (applicationIsActive()) {
                gx::log("AudioEngineSessionHandler: interruption began while active; pausing when the application resigns");
                // The context stays current for now; the resign notification is what detaches it.
                flags.pauseOnResignActive = true;
            } else {
                gx::log("AudioEngineSessionHandler: interruption began while inactive; giving up the OpenAL context");
                alcMakeContextCurrent(nullptr);
            }
        } else if (type == 0) {
            flags.audioSessionInterrupted = false;
            if (!applicationIsActive()) {
                gx::log("AudioEngineSessionHandler: interruption ended while inactive; resuming when the application is active");
                // Session and context are left as they are until the application is active again.
                flags.resumeOnBecomingActive = true;
            } else {
                gx::log("AudioEngineSessionHandler: interruption ended while active; restoring the OpenAL context");
                (void)host::AudioSession::shared().setActive(true);
                // The session is activated before the context returns, and the director resumes
                // last, once sound can be made again.
                alcMakeContextCurrent(s_ALContext);
                resumeDirectorIfPaused();
            }
        } else {
            gx::log("AudioEngineSessionHandler: interruption of unknown type %d; nothing done", type);
        }
    } else if (notification.name == UIApplicationWillResignActiveNotification) {
        if (flags.pauseOnResignActive) {
            gx::log("AudioEngineSessionHandler: resigning active during an interruption; giving up the OpenAL context");
            flags.pauseOnResignActive = false;
            alcMakeContextCurrent(nullptr);
        } else {
            gx::log("AudioEngineSessionHandler: resigning active; nothing done");
        }
    } else if (notification.name == UIApplicationDidBecomeActiveNotification) {
        if (flags.resumeOnBecomingActive) {
            // Cleared before the attempt, so each deferred end leads to one try at restoring.
            flags.resumeOnBecomingActive = false;
            if (host::AudioSession::shared().setCategory(AVAudioSessionCategoryAmbient)) {
                gx::log("AudioEngineSessionHandler: active again after an interruption; restoring the OpenAL context");
                (void)host::AudioSession::shared().setActive(true);
                alcMakeContextCurrent(s_ALContext);
            } else {
                gx::log("AudioEngineSessionHandler: the audio session could not be set to the ambient category");
            }
        } else if (flags.audioSessionInterrupted) {
            gx::log("AudioEngineSessionHandler: active during an interruption; pausing the director");
            gx::Director* director = gx::Director::getInstance();
            // The director stays paused until the interruption ends while the application is
            // active, where resumeDirectorIfPaused starts it again.
            if (director != nullptr) director->pause();
        } else {
            gx::log("AudioEngineSessionHandler: active; nothing done");
        }
    } else {
        gx::log("AudioEngineSessionHandler: %s; nothing done", notification.name.c_str());
    }
}

}  // namespace GxSound
