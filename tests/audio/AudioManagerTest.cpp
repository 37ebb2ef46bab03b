// The audio manager on the loopback device: modes, background music on
// channel 0 (heard, looped, stopped, muted), the application's active state
// and audio-session interruptions injected through the host's session.
#include "AudioTestSupport.h"

#include "audio/AudioManager.h"
#include "audio/SoundEngine.h"
#include "support/LogCapture.h"

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace audio_manager_test {

using namespace audiotest;
using GxSound::GSAudioManager;

// Drives the shared audio manager without hardware: render() pulls a number of frames from the
// loopback device, advance() moves the main loop's time, and the host's session injects
// interruptions, other audio and activation failures. Tests compare what the manager reports with
// what is heard in the rendered frames. Playback moves on only by rendering, so positions follow
// from frame counts: 4410 frames are 0.1 s. The manager, the session and the notification center
// are shared objects, so conditions that matter at creation are set before the manager is first
// asked for.
class AudioManagerTest : public LoopbackTest {
protected:
    void TearDown() override
    {
        // The hook is static and may hold a lambda that refers to a finished test's local
        // variables, so it is cleared before anything else is torn down.
        GSAudioManager::setRetryPause(nullptr);
        LoopbackTest::TearDown();
    }

    GSAudioManager* manager()
    {
        // The first call in a test creates the manager with the settings in force at that moment;
        // later calls return the same one.
        GSAudioManager* m = GSAudioManager::sharedManager();
        EXPECT_TRUE(m->soundEngine()->functioning());
        return m;
    }

    // A mono tone of `seconds` in the package.
    std::string music(const std::string& name, double seconds, double amplitude = 0.5)
    {
        // The length in frames is the seconds times the rate, so 0.1 s becomes 4410 frames.
        return putSound(name, host::SoundFileType::Wav16, sine(static_cast<int>(seconds * kRate), 1, 441.0, amplitude),
                        1);
    }

    // The host's side of the session: interrupt(1) begins an interruption and interrupt(0) ends
    // it.
    host::AudioSession& session() { return host::AudioSession::shared(); }
};

// Mode 2 alone in the table depends on other audio: it plays music as solo ambient, or gives way
// and falls back to ambient. Numbers outside the known modes are accepted too: 9 acts like mode 0,
// and -1 here like mode 2 with no other audio.
TEST_F(AudioManagerTest, ModesChooseTheCategoryAndWhetherMusicPlays)
{
    GSAudioManager* m = manager();
    EXPECT_EQ(m->mode(), GxSound::GSAudioModeMusicUnlessOtherAudio);
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool willPlay;
    } cases[] = {
        {0, false, GxSound::AVAudioSessionCategoryAmbient, false},
        {1, true, GxSound::AVAudioSessionCategorySoloAmbient, true},
        {2, false, GxSound::AVAudioSessionCategorySoloAmbient, true},
        {2, true, GxSound::AVAudioSessionCategoryAmbient, false},
        {3, true, GxSound::AVAudioSessionCategoryPlayback, true},
        {4, false, GxSound::AVAudioSessionCategoryPlayAndRecord, true},
        {9, true, GxSound::AVAudioSessionCategoryAmbient, false},
        {-1, false, GxSound::AVAudioSessionCategorySoloAmbient, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The flag is set before the mode, because the mode's choice depends on it. Mode 2 comes
        // twice in a row with different flags, so setting the same mode again still has to give a
        // fresh choice.
        session().setOtherAudioPlaying(c.otherAudio);
        m->setMode(c.mode);
        EXPECT_EQ(m->audioSessionCategory(), c.category);
        // The manager's own record and the session have to agree; checking one would miss a
        // category that was chosen but not applied.
        EXPECT_EQ(session().category(), c.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.willPlay);
    }
}

TEST_F(AudioManagerTest, BackgroundMusicIsHeardLoopsAndStops)
{
    GSAudioManager* m = manager();
    m->playBackgroundMusic(music("step.wav", 0.1), true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    std::vector<float> out = render(20000);  // the 0.1 s file four times over
    // Four passes of 4410 frames end at 17640, so frames 18000 to 20000 lie in the fifth pass and
    // are silent unless the music loops.
    EXPECT_GT(rms(out, 0, 18000, 20000), 0.1);
    // A count of -1 means looping without end.
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);

    m->stopBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(soundEnd(render(2000)), 0u);
    m->resumeBackgroundMusic();  // stopped: resuming does nothing
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MusicPlayedOnceEndsWithTheFileAndTellsTheListener)
{
    GSAudioManager* m = manager();
    int finished = 0;
    m->setBackgroundMusicCompletionListener([&] { ++finished; });
    m->playBackgroundMusic(music("once.wav", 0.1), false);
    // Rendering 8000 frames runs well past the file's 4410, so the end of the sound can be
    // located; the 8 frames of tolerance allow for the mixer.
    const std::vector<float> out = render(8000);
    EXPECT_NEAR(static_cast<double>(soundEnd(out)), 4410.0, 8.0);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(finished, 0);  // told on the main loop
    // The player notices its end by polling, so one poll interval on the main loop is enough to
    // deliver the call.
    advance(GxSound::AudioPlayer::kPollInterval);
    EXPECT_EQ(finished, 1);
    // Further polls must not report the same ending again.
    advance(1.0);
    EXPECT_EQ(finished, 1);
}

// The player object is kept across pause, resume and a second play of the same path, which is why
// its pointer can be held through the whole test and compared.
TEST_F(AudioManagerTest, PauseKeepsThePlaceAndPlayingTheSameFileAgainRestartsIt)
{
    GSAudioManager* m = manager();
    const std::string path = music("long.wav", 2.0);
    m->playBackgroundMusic(path, true);
    render(22050);
    GxSound::AudioPlayer* player = m->backgroundMusic()->audioSourcePlayer();
    ASSERT_NE(player, nullptr);
    // 22050 frames at 44100 Hz are half a second.
    EXPECT_NEAR(player->currentTime(), 0.5, 0.03);

    m->pauseBackgroundMusic();
    EXPECT_TRUE(m->backgroundMusic()->paused());
    EXPECT_EQ(soundEnd(render(2000)), 0u);
    m->resumeBackgroundMusic();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Nothing is lost to the pause: the 2000 silent frames rendered meanwhile do not move the
    // position.
    EXPECT_NEAR(player->currentTime(), 0.5, 0.03);

    m->playBackgroundMusic(path, true);
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), player);  // not decoded again
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_NEAR(player->currentTime(), 0.0, 0.03);

    m->rewindBackgroundMusic();
    render(4410);
    // Rewinding leaves the music running, so 4410 frames later it stands at 0.1 s.
    EXPECT_NEAR(player->currentTime(), 0.1, 0.03);
}

TEST_F(AudioManagerTest, WhileOtherAudioPlaysMusicIsLoadedButNotStarted)
{
    // Set before the manager exists, so it already finds other audio playing when it first decides
    // about music.
    session().setOtherAudioPlaying(true);
    GSAudioManager* m = manager();
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    m->playBackgroundMusic(music("step.wav", 0.5), true);
    EXPECT_EQ(m->backgroundMusic()->state(), 1);
    // State 1 alone does not prove that a player exists, since a file that cannot be played gives
    // it too; the pointer shows that this one was loaded.
    EXPECT_NE(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(soundEnd(render(2000)), 0u);
}

// Muting has two effects: a start asked for while muted is dropped, and music already running goes
// on without being heard. Only the second kind returns on unmuting.
TEST_F(AudioManagerTest, AMutedManagerLoadsMusicButNeverStartsIt)
{
    GSAudioManager* m = manager();
    const std::string path = music("step.wav", 0.5);
    m->setMute(true);
    EXPECT_TRUE(m->soundEngine()->mute());
    m->playBackgroundMusic(path, true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->playBackgroundMusic(path, true);  // the same file again
    m->preloadBackgroundMusic(path);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setMute(false);
    // Unmuting does not make up for the starts that were dropped; the music has to be played
    // again.
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(soundEnd(render(2000)), 0u);

    // Muted while playing, the music is silent, and heard again unmuted.
    m->playBackgroundMusic(path, true);
    ASSERT_TRUE(m->isBackgroundMusicPlaying());
    m->setMute(true);
    EXPECT_EQ(soundEnd(render(2000)), 0u);
    m->setMute(false);
    EXPECT_GT(rms(render(2000), 0), 0.1);
}

TEST_F(AudioManagerTest, TheMusicVolumeIsItsOwn)
{
    GSAudioManager* m = manager();
    m->playBackgroundMusic(music("step.wav", 1.0), true);
    const double full = rms(render(4000), 0);
    // The level is the divisor of the ratios below, so a silent start has to end the test here.
    ASSERT_GT(full, 0.1);
    // Effects at zero gain leave the music's ratio at 1, whereas the music's own volume of 0.5
    // halves it.
    m->soundEngine()->setMasterGain(0.0f);  // the effects' gain
    render(2000);
    EXPECT_NEAR(rms(render(4000), 0) / full, 1.0, 0.02);
    m->backgroundMusic()->setVolume(0.5f);
    EXPECT_FLOAT_EQ(m->backgroundMusic()->volume(), 0.5f);
    render(2000);  // the mixer moves to a new gain over a few milliseconds
    EXPECT_NEAR(rms(render(4000), 0) / full, 0.5, 0.02);
}

TEST_F(AudioManagerTest, AMusicFileThatCannotBePlayedLeavesTheChannelSilent)
{
    GSAudioManager* m = manager();
    // The capture has to exist before the load, as the one expected line is written during it.
    gxtest::LogCapture log;
    const std::string path = put("garbage.mp3", "no sound in here, only text\n");
    m->playBackgroundMusic(path, true);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("GSLongAudioSource: cannot play " + path));
    EXPECT_EQ(m->backgroundMusic()->state(), 1);
    // With no player on the channel, the pause, resume and volume calls that follow have to do
    // without one and leave it silent.
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    m->backgroundMusic()->setVolume(0.3f);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(soundEnd(render(1000)), 0u);

    // Then a good file plays.
    m->playBackgroundMusic(music("step.wav", 0.5), true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

// Follows one interruption from start to end: the context is released and the session goes
// inactive, then both return and the music that was playing goes on.
TEST_F(AudioManagerTest, AnInterruptionGivesUpTheContextAndItsEndRestoresIt)
{
    GSAudioManager* m = manager();
    const std::vector<int16_t> tone = sine(4000, 1);
    // The effect is loaded while the context is current, so that its buffer can be tried after the
    // context has been given up and restored. 4000 mono frames of 16 bits are 8000 bytes.
    ASSERT_TRUE(m->soundEngine()->loadBufferFromData(0, tone.data(), AL_FORMAT_MONO16, 8000, kRate));
    m->playBackgroundMusic(music("step.wav", 1.0), true);
    ASSERT_TRUE(m->audioSessionSetActive(true));

    session().interrupt(1);
    EXPECT_TRUE(m->interrupted());
    // While interrupted no context is current, so OpenAL calls have nothing to act on until it is
    // restored.
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(session().isActive());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());  // the platform pauses the player
    session().interrupt(1);                        // already interrupted: nothing more
    EXPECT_EQ(session().activationRequests(), 2);

    session().interrupt(0);
    EXPECT_FALSE(m->interrupted());
    EXPECT_TRUE(session().isActive());
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
    EXPECT_TRUE(m->isBackgroundMusicPlaying());  // channel 0 plays again
    // The music is stopped first, so that the loudness measured next can come only from the
    // effect.
    m->stopBackgroundMusic();
    EXPECT_NE(m->soundEngine()->playSound(0, 0, 1, 0, 1, false), GxSound::kGSNoSource);
    EXPECT_GT(rms(render(4000), 0), 0.1);
}

// The conditions change during the interruption. Its end looks at whether music will play now, not
// only at whether it was playing before.
TEST_F(AudioManagerTest, MusicStaysPausedAfterAnInterruptionWhenItWillNotPlay)
{
    GSAudioManager* m = manager();
    m->playBackgroundMusic(music("step.wav", 1.0), true);
    session().interrupt(1);
    session().setOtherAudioPlaying(true);
    m->setMode(GxSound::GSAudioModeMusicUnlessOtherAudio);
    session().interrupt(0);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

// Playing an effect also ends an interruption whose end was never announced. The first request is
// spent on restoring the context and returns no source; only the next one sounds.
TEST_F(AudioManagerTest, AnEffectPlayedWhileInterruptedBringsTheContextBack)
{
    GSAudioManager* m = manager();
    const std::vector<int16_t> tone = sine(4000, 1);
    ASSERT_TRUE(m->soundEngine()->loadBufferFromData(0, tone.data(), AL_FORMAT_MONO16, 8000, kRate));
    session().interrupt(1);
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_EQ(m->soundEngine()->playSound(0, 0, 1, 0, 1, false), GxSound::kGSNoSource);
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
    EXPECT_NE(m->soundEngine()->playSound(0, 0, 1, 0, 1, false), GxSound::kGSNoSource);
}

// One attempt is followed by up to ten retries with a pause before each. Three failures give 4
// requests and 3 pauses; twenty give 11 requests and 10 pauses, and the session stays inactive.
TEST_F(AudioManagerTest, ReactivationIsTriedElevenTimesHalfASecondApart)
{
    GSAudioManager* m = manager();
    std::vector<double> pauses;
    // The hook records each pause in place of waiting, which for a full run would take 5 seconds.
    GSAudioManager::setRetryPause([&](double seconds) { pauses.push_back(seconds); });
    struct Case {
        int failures;
        size_t pauses;
        bool active;
    } cases[] = {{0, 0, true}, {3, 3, true}, {10, 10, true}, {20, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        pauses.clear();
        session().interrupt(1);
        session().failNextActivations(c.failures);
        // Counted after the interruption has begun, so the difference holds only the requests made
        // at its end.
        const int before = session().activationRequests();
        session().interrupt(0);
        EXPECT_EQ(pauses.size(), c.pauses);
        for (double p : pauses) EXPECT_EQ(p, 0.5);
        EXPECT_EQ(session().activationRequests() - before, std::min(c.failures + 1, 11));
        EXPECT_EQ(m->audioSessionActive(), c.active);
        // The context comes back even when the session could not be activated.
        EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
        // After twenty failures were ordered and eleven used, nine are left over; they are dropped
        // so that they cannot reach a later activation.
        session().failNextActivations(0);
    }
}

TEST_F(AudioManagerTest, OnlyInterruptionsOfAKnownTypeAreActedOn)
{
    GSAudioManager* m = manager();
    gxtest::LogCapture log;
    session().interrupt(7);
    EXPECT_TRUE(log.hasLine("Audio Session Interruption Notification case default."));
    session().interrupt(std::nullopt);  // no user information: ignored
    // This one carries a valid type under a foreign name, so it is the name that makes the manager
    // ignore it. The log still holds the single line from type 7.
    m->handleInterruption(GxSound::Notification{"SomethingElse", gx::ValueMap{{GxSound::AVAudioSessionInterruptionTypeKey, gx::Value(1)}}});
    EXPECT_EQ(log.count(), 1u);
    EXPECT_FALSE(m->interrupted());
    // The same type under the proper name does interrupt.
    m->handleInterruption(GxSound::interruptionNotification(1));
    EXPECT_TRUE(m->interrupted());
}

TEST_F(AudioManagerTest, ResigningPausesOrStopsTheChannelsAsAsked)
{
    // The application starts out active, so that going inactive later is a real change of state.
    loop->setApplicationState(host::ApplicationState::Active);
    GSAudioManager* m = manager();
    m->playBackgroundMusic(music("step.wav", 1.0), true);
    // Channel 1 is loaded but not played. Resigning must not mark it as paused by the system, and
    // returning must not start it.
    m->audioSourceLoad(music("other.wav", 1.0), 1);
    m->setResignBehavior(GxSound::GSResignPause, true);
    render(4410);

    loop->setApplicationState(host::ApplicationState::Inactive);
    EXPECT_TRUE(m->resigned());
    // The category drops to ambient while resigned and returns to the mode's own choice
    // afterwards.
    EXPECT_EQ(session().category(), GxSound::AVAudioSessionCategoryAmbient);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->systemPaused());
    // The place is recorded at the pause: 4410 rendered frames are 0.1 s.
    EXPECT_NEAR(m->backgroundMusic()->systemPauseLocation(), 0.1, 0.03);
    EXPECT_FALSE(m->audioSourceForChannel(1)->systemPaused());
    EXPECT_TRUE(m->audioSourceForChannel(1)->stopped());

    loop->setApplicationState(host::ApplicationState::Active);
    EXPECT_FALSE(m->resigned());
    EXPECT_EQ(session().category(), GxSound::AVAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->backgroundMusic()->systemPaused());
    EXPECT_FALSE(m->audioSourceForChannel(1)->isPlaying());

    // Stopped channels, unlike paused ones, are not started again when the application returns.
    m->setResignBehavior(GxSound::GSResignStop, true);
    loop->setApplicationState(host::ApplicationState::Inactive);
    EXPECT_TRUE(m->backgroundMusic()->stopped());
    loop->setApplicationState(host::ApplicationState::Active);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    // Without the automatic handling, the lifecycle is not followed.
    m->setResignBehavior(GxSound::GSResignDoNothing, false);
    m->playBackgroundMusic(music("step.wav", 1.0), true);
    loop->setApplicationState(host::ApplicationState::Inactive);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Called directly, since with the automatic handling off a change of state no longer reaches
    // the manager. Termination still stops the music.
    m->applicationWillTerminate(GxSound::Notification{GxSound::UIApplicationWillTerminateNotification, std::nullopt});
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, TheSharedManagerCanBeMadeOnAWorkerThread)
{
    EXPECT_EQ(GSAudioManager::sharedManagerState(), GxSound::GSManagerStateUninitialised);
    // Atomic, because the notification may arrive on the worker thread while this thread waits.
    std::atomic<bool> announced{false};
    auto& center = GxSound::NotificationCenter::defaultCenter();
    const auto id = center.addObserver(GxSound::kGSN_AudioManagerInitialised,
                                       [&](const GxSound::Notification&) { announced = true; });
    GSAudioManager::initAsynchronously(GxSound::GSAudioModeEffectsOnly);
    // The state has to change before the call returns; otherwise the second call could not tell
    // that creation is under way and might start another.
    EXPECT_NE(GSAudioManager::sharedManagerState(), GxSound::GSManagerStateUninitialised);
    GSAudioManager::initAsynchronously(GxSound::GSAudioModeMediaPlayback);  // already under way: ignored
    // Waits at most 2000 times 2 ms, about 4 seconds, so a stuck worker fails the test and does
    // not hang it.
    for (int i = 0; i < 2000 && GSAudioManager::sharedManagerState() != GxSound::GSManagerStateInitialised; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The observer refers to a local flag and so goes before the ASSERT, which would leave the
    // function on failure and skip the removal.
    center.removeObserver(id);
    ASSERT_EQ(GSAudioManager::sharedManagerState(), GxSound::GSManagerStateInitialised);
    EXPECT_TRUE(announced);
    GSAudioManager* m = GSAudioManager::sharedManager();
    EXPECT_EQ(m->mode(), GxSound::GSAudioModeEffectsOnly);
    EXPECT_FALSE(m->willPlayBackgroundMusic());
    // A configured mode is read when the manager is made, so it has no effect on one that exists.
    // After end() it counts for the next one.
    GSAudioManager::configure(GxSound::GSAudioModeMediaPlayback);  // too late
    EXPECT_EQ(GSAudioManager::sharedManager(), m);
    EXPECT_EQ(m->mode(), GxSound::GSAudioModeEffectsOnly);

    GSAudioManager::end();
    EXPECT_EQ(GSAudioManager::existingManager(), nullptr);
    EXPECT_FALSE(session().isActive());
    GSAudioManager::configure(GxSound::GSAudioModeMediaPlayback);
    EXPECT_EQ(GSAudioManager::sharedManager()->mode(), GxSound::GSAudioModeMediaPlayback);
}

// There are two channels, 0 for the background music and 1 for a second source; numbers outside
// that range give null.
TEST_F(AudioManagerTest, ChannelsAndTheEnabledState)
{
    GSAudioManager* m = manager();
    EXPECT_EQ(m->audioSourceForChannel(0), m->backgroundMusic());
    EXPECT_TRUE(m->backgroundMusic()->backgroundMusic());
    EXPECT_FALSE(m->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(m->audioSourceForChannel(2), nullptr);
    EXPECT_EQ(m->audioSourceForChannel(-1), nullptr);
    auto second = m->audioSourceLoad(music("two.wav", 1.0), 1);
    ASSERT_EQ(second, m->audioSourceForChannel(1));
    second->play();
    render(4410);

    m->setEnabled(false);
    EXPECT_FALSE(m->soundEngine()->enabled());
    EXPECT_FALSE(second->isPlaying());
    // Disabling stops the channel and takes it back to the start, from the 0.1 s it had reached.
    EXPECT_NEAR(second->audioSourcePlayer()->currentTime(), 0.0, 0.001);
    second->play();  // disabled: does not play
    EXPECT_FALSE(second->isPlaying());
    m->setEnabled(true);
    // Enabling alone starts nothing; the channel has to be played again.
    second->play();
    EXPECT_TRUE(second->isPlaying());
    EXPECT_TRUE(m->isDeviceMuted() == false);
    // Whether the device is muted is worked out from the session's route when asked, so a change
    // of route shows at once.
    session().setRouteName("");
    EXPECT_TRUE(m->isDeviceMuted());
}

}  // namespace audio_manager_test
