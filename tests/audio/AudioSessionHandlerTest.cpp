// The session handler of the second audio path, driven by injected
// interruptions and changes of the application's active state: its flags,
// the context it gives up and restores, and the director it pauses.
#include "AudioTestSupport.h"

#include "audio/AudioManager.h"
#include "audio/AudioSessionHandler.h"
#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/DeviceProfile.h"
#include "support/LogCapture.h"

namespace audio_session_handler_test {

using namespace audiotest;
using GxSound::audioSessionFlags;
using GxSound::AudioEngineSessionHandler;
using host::ApplicationState;

// Injects interruptions (1 begins one, 0 ends it) and application states, then looks at the shared
// flags, the current OpenAL context and the director. Two contexts are made on one loopback
// device: `context` is handed to the handler through s_ALContext, and `other` is current
// beforehand. The current context therefore tells what the handler did: `other` means untouched,
// null means given up, and `context` means restored. The flags are shared by the whole process, so
// they are reset both before and after each test.
class AudioSessionHandlerTest : public LoopbackTest {
protected:
    void SetUp() override
    {
        // The base comes first: it makes the run loop and selects the loopback output, which has
        // to be chosen before the device is acquired.
        LoopbackTest::SetUp();
        ASSERT_NE(gxtest::GLTestContext::get(), nullptr) << gxtest::GLTestContext::lastError();
        director = gx::Director::getInstance();
        audioSessionFlags() = GxSound::AudioSessionFlags();
        device = GxSound::AudioOutput::acquire(kRate);
        ASSERT_NE(device, nullptr);
        const std::vector<ALCint> attributes = GxSound::AudioOutput::contextAttributes();
        context = alcCreateContext(device, attributes.data());
        ASSERT_NE(context, nullptr);
        GxSound::s_ALContext = context;
        other = alcCreateContext(device, attributes.data());
        alcMakeContextCurrent(other);
    }

    void TearDown() override
    {
        // The shared pointer is cleared before its context is destroyed, and both contexts go
        // before the device they were made on is released.
        GxSound::s_ALContext = nullptr;
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcDestroyContext(other);
        GxSound::AudioOutput::release(device);
        audioSessionFlags() = GxSound::AudioSessionFlags();
        director->end();
        director->mainLoop();
        gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        // Undoes the old system version one test sets, which would otherwise put later tests on
        // the legacy path.
        host::setCurrentDeviceProfile(host::DeviceProfile());
        // The base goes last because it destroys the run loop.
        LoopbackTest::TearDown();
    }

    void setState(ApplicationState state) { loop->setApplicationState(state); }

    gx::Director* director = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;  // the one the handler restores
    ALCcontext* other = nullptr;    // current before the events
};

TEST_F(AudioSessionHandlerTest, AnInterruptionWhileActiveWaitsForTheResignAndTheReturn)
{
    setState(ApplicationState::Active);
    AudioEngineSessionHandler handler;
    EXPECT_EQ(host::AudioSession::shared().category(), GxSound::AVAudioSessionCategoryAmbient);
    gxtest::LogCapture log;

    host::AudioSession::shared().interrupt(1);
    EXPECT_TRUE(audioSessionFlags().audioSessionInterrupted);
    EXPECT_TRUE(audioSessionFlags().pauseOnResignActive);
    EXPECT_EQ(alcGetCurrentContext(), other);  // kept until the application resigns

    setState(ApplicationState::Inactive);
    EXPECT_FALSE(audioSessionFlags().pauseOnResignActive);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // The interruption ends while the application is inactive, so the handler only notes that it
    // must resume; the context stays given up until the return.
    host::AudioSession::shared().interrupt(0);
    EXPECT_FALSE(audioSessionFlags().audioSessionInterrupted);
    EXPECT_TRUE(audioSessionFlags().resumeOnBecomingActive);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // The category is blanked so that finding Ambient again below proves the handler set it on
    // resuming, not just at construction.
    host::AudioSession::shared().setCategory("");
    setState(ApplicationState::Active);
    EXPECT_FALSE(audioSessionFlags().resumeOnBecomingActive);
    EXPECT_EQ(host::AudioSession::shared().category(), GxSound::AVAudioSessionCategoryAmbient);
    EXPECT_TRUE(host::AudioSession::shared().isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_FALSE(director->isPaused());
    // The capture began after the handler was made, so the four are the two interruptions and the
    // two state changes.
    EXPECT_EQ(log.count(), 4u);  // one line per event
}

TEST_F(AudioSessionHandlerTest, AnInterruptionWhileInactivePausesTheDirectorUntilItEnds)
{
    // No state has been set, so the application is not active and the interruption gives the
    // context up at once, without waiting for a resign.
    AudioEngineSessionHandler handler;
    host::AudioSession::shared().interrupt(1);
    EXPECT_TRUE(audioSessionFlags().audioSessionInterrupted);
    EXPECT_FALSE(audioSessionFlags().pauseOnResignActive);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    setState(ApplicationState::Active);
    // The application became active with the interruption still on, so the director is held until
    // it ends.
    EXPECT_TRUE(director->isPaused());

    // Ending while active restores everything at once; no resume flag is needed.
    host::AudioSession::shared().interrupt(0);
    EXPECT_FALSE(audioSessionFlags().audioSessionInterrupted);
    EXPECT_FALSE(director->isPaused());
    EXPECT_TRUE(host::AudioSession::shared().isActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(AudioSessionHandlerTest, OtherEventsOnlySaySo)
{
    setState(ApplicationState::Active);
    AudioEngineSessionHandler handler;
    gxtest::LogCapture log;
    // 5 is neither a beginning nor an end, and the next interruption carries no value at all. With
    // the unknown notification and two state changes that have nothing pending, that makes five
    // events and five lines.
    host::AudioSession::shared().interrupt(5);
    host::AudioSession::shared().interrupt(std::nullopt);
    handler.handleInterruption(GxSound::Notification{"SomeOtherNotification", std::nullopt});
    setState(ApplicationState::Inactive);
    setState(ApplicationState::Active);
    EXPECT_EQ(log.count(), 5u);
    EXPECT_TRUE(log.contains("AudioEngineSessionHandler: "));
    EXPECT_EQ(audioSessionFlags().audioSessionInterrupted, false);
    EXPECT_EQ(alcGetCurrentContext(), other);
    EXPECT_FALSE(director->isPaused());
}

TEST_F(AudioSessionHandlerTest, ACategoryThatCannotBeSetIsSaid)
{
    gxtest::LogCapture log;
    // Set before the handler is made, because the constructor sets the category and uses up this
    // one failure.
    host::AudioSession::shared().failNextCategories(1);
    {
        AudioEngineSessionHandler handler;
        EXPECT_TRUE(log.contains("could not be set"));
        host::AudioSession::shared().interrupt(1);
        host::AudioSession::shared().interrupt(0);  // inactive: waits
        host::AudioSession::shared().failNextCategories(1);
        setState(ApplicationState::Active);
        // The flag is cleared even though resuming failed, so it does not ask for another try.
        EXPECT_FALSE(audioSessionFlags().resumeOnBecomingActive);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);  // not restored
        // One line from the construction and one from each of the three events.
        EXPECT_EQ(log.count(), 4u);
    }
    // Released, it hears nothing more.
    EXPECT_EQ(host::AudioSession::shared().interruptionObserverCount(), 0u);
    // The flag was already cleared when the earlier interruption ended, so it would turn true here
    // if a handler were still listening.
    host::AudioSession::shared().interrupt(1);
    EXPECT_FALSE(audioSessionFlags().audioSessionInterrupted);
}

TEST_F(AudioSessionHandlerTest, BeforeVersion6TheLegacyListenerIsInstalled)
{
    host::DeviceProfile old;
    old.systemVersion = "5.1";
    // The profile has to be in place before the handler is made, since the version decides which
    // path it installs.
    host::setCurrentDeviceProfile(old);
    setState(ApplicationState::Active);
    AudioEngineSessionHandler handler;
    host::AudioSession::shared().interrupt(1);
    // Unlike the newer path, the listener gives the context up at once even though the application
    // is active.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(audioSessionFlags().audioSessionInterrupted);  // the flags are the newer path's
    gxtest::LogCapture log;
    host::AudioSession::shared().failNextActivations(1);
    host::AudioSession::shared().interrupt(0);
    EXPECT_TRUE(log.hasLine("Error setting audio session active! 561017449"));
    // A failed activation is logged but does not keep the context from being restored.
    EXPECT_EQ(alcGetCurrentContext(), context);
    setState(ApplicationState::Inactive);  // not observed on this path
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_EQ(log.count(), 1u);
}

}  // namespace audio_session_handler_test
