// Keeps a shared OpenAL context usable across audio-session interruptions
// and changes of the application's active state, for the audio path that
// owns that context. Nothing in the application makes one: its sound goes
// through SimpleAudioEngine.
#pragma once

#include "audio/NotificationCenter.h"

#include "host/AudioSession.h"
#include "host/RunLoop.h"

#include <AL/alc.h>

namespace GxSound {

// The context made current again after an interruption (null unless the
// owning audio path sets it).
extern ALCcontext* s_ALContext;

// The process-wide flags the handler keeps.
struct AudioSessionFlags {
    bool audioSessionInterrupted = false;  // an interruption began and has not ended
    bool resumeOnBecomingActive = false;   // an interruption ended while the application was not active
    bool pauseOnResignActive = false;      // an interruption began while the application was active
};
AudioSessionFlags& audioSessionFlags();

// The legacy interruption listener: state 1 (begins) makes no context
// current; state 0 (ends) activates the session and makes s_ALContext
// current.
void sessionInterruptionListener(void* userData, unsigned int state);

class AudioEngineSessionHandler {
public:
    // Observes the session's interruptions and the application's active
    // state (on systems before version 6, the legacy listener instead), and
    // sets the ambient category.
    AudioEngineSessionHandler();
    ~AudioEngineSessionHandler();
    AudioEngineSessionHandler(const AudioEngineSessionHandler&) = delete;
    AudioEngineSessionHandler& operator=(const AudioEngineSessionHandler&) = delete;

    void handleInterruption(const Notification& notification);

private:
    host::AudioSession::Id _interruptionObserver = 0;
    host::RunLoop* _lifecycleLoop = nullptr;
    host::RunLoop::Id _lifecycleObserver = 0;
};

}  // namespace GxSound
