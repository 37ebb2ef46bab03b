// The audio facade: nothing before the first preload or play, clamped
// volumes, effects and music by file name, refusals and their log lines,
// and the platform side behind it.
#include "AudioTestSupport.h"

#include "audio/AudioManager.h"
#include "audio/BufferManager.h"
#include "audio/SimpleAudioEnginePlatform.h"
#include "audio/SoundEngine.h"
#include "foundation/PurgeRegistry.h"
#include "support/LogCapture.h"

#include <AL/al.h>

namespace simple_audio_engine_test {

using namespace audiotest;
using GxSound::SimpleAudioEngine;
using GxSound::SimpleAudioEnginePlatform;

// Plays effects and music by file name through the facade and checks the result at three levels:
// the facade's answers, the OpenAL sources behind the ids, and the frames mixed by the loopback
// device. The facade object exists from the start, but the engine, its device and the music
// manager are made by the first preload or play and go again when the engine is ended. Calls made
// in between change nothing. kRefused is the id a refused effect returns, and a refusal also
// writes a log line when the file is missing or cannot be loaded.
constexpr std::uint32_t kRefused = 0xFEEDBAB;

class SimpleAudioEngineTest : public LoopbackTest {
protected:
    // The base setup selects the loopback output first. Fetching the facade starts nothing, so a
    // test still begins with the engine not started.
    void SetUp() override
    {
        LoopbackTest::SetUp();
        audio = SimpleAudioEngine::getInstance();
        ASSERT_NE(audio, nullptr);
        // A tenth of a second of tone, as the interface sounds are.
        putSound("click.wav", host::SoundFileType::Wav16, sine(4410, 1), 1);
    }

    // The ids given by playEffect are OpenAL source names, so the state is read from OpenAL
    // itself. This needs the engine's context to be current; for a name OpenAL does not know the
    // value stays 0, which is no source state.
    static ALint state(std::uint32_t source)
    {
        ALint value = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &value);
        return value;
    }

    SimpleAudioEngine* audio = nullptr;
};

TEST_F(SimpleAudioEngineTest, NothingExistsBeforeTheFirstPreloadOrPlay)
{
    EXPECT_EQ(SimpleAudioEngine::getInstance(), audio);
    EXPECT_FALSE(GxSound::isAudioEngineStarted());
    audio->setEffectsVolume(0.2f);  // dropped: not started
    audio->setBackgroundMusicVolume(0.2f);
    audio->unloadEffect("click.wav");
    audio->stopBackgroundMusic();
    audio->pauseAllEffects();
    audio->rewindBackgroundMusic();
    // Without an engine the getters answer 0, not the 0.2 that was just given.
    EXPECT_EQ(audio->getEffectsVolume(), 0.0f);
    EXPECT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
    EXPECT_FALSE(audio->willPlayBackgroundMusic());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_FALSE(GxSound::AudioOutput::isOpen());
    // The existing... calls only look, where sharedEngine() would make the engine and spoil the
    // check.
    EXPECT_EQ(SimpleAudioEnginePlatform::existingEngine(), nullptr);
    EXPECT_EQ(GxSound::GSAudioManager::existingManager(), nullptr);
    EXPECT_TRUE(host::AudioSession::shared().category().empty());

    // The first play makes everything, and plays at the listener's first
    // gain: the volume set before was dropped.
    const std::uint32_t first = audio->playEffect("click.wav");
    EXPECT_NE(first, kRefused);
    EXPECT_TRUE(GxSound::isAudioEngineStarted());
    EXPECT_TRUE(GxSound::AudioOutput::isOpen());
    ASSERT_NE(SimpleAudioEnginePlatform::existingEngine(), nullptr);
    EXPECT_EQ(host::AudioSession::shared().category(), GxSound::AVAudioSessionCategorySoloAmbient);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    // The reference for the ratios below, taken from 4000 of the sound's 4410 frames.
    const double full = rms(render(4000), 0);
    EXPECT_GT(full, 0.1);
    // Plays out the last 410 frames, so the next measurement hears one sound and not two.
    render(1000);

    // One gain for every effect, kept until set again.
    audio->setEffectsVolume(0.2f);
    audio->playEffect("click.wav");
    EXPECT_NEAR(rms(render(4000), 0) / full, 0.2, 0.01);
    render(1000);
    audio->playEffect("click.wav");
    // The volume was not set again before this play, so the gain belongs to the engine and not to
    // the single sound.
    EXPECT_NEAR(rms(render(4000), 0) / full, 0.2, 0.01);

    // Ending puts the facade back as it was.
    GxSound::endAudioEngine();
    EXPECT_FALSE(GxSound::isAudioEngineStarted());
    EXPECT_FALSE(GxSound::AudioOutput::isOpen());
    EXPECT_EQ(audio->getEffectsVolume(), 0.0f);
}

TEST_F(SimpleAudioEngineTest, TheDirectorsTeardownEndsTheEngineAndTheNextSoundStartsItAgain)
{
    // Both sounds loop, so neither can end by itself and only the teardown can silence them.
    audio->playEffect("click.wav", true);
    audio->playBackgroundMusic("click.wav", true);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_GT(rms(render(2000), 0), 0.1);

    // What the director's reset runs, stage by stage.
    gx::PurgeRegistry::getInstance().run();
    EXPECT_FALSE(GxSound::isAudioEngineStarted());
    EXPECT_FALSE(GxSound::AudioOutput::isOpen());
    EXPECT_EQ(SimpleAudioEnginePlatform::existingEngine(), nullptr);
    EXPECT_EQ(GxSound::GSAudioManager::existingManager(), nullptr);

    // The same facade pointer stays good across the teardown; this play builds a new engine and
    // opens the output again.
    const std::uint32_t again = audio->playEffect("click.wav");
    EXPECT_NE(again, kRefused);
    EXPECT_TRUE(GxSound::AudioOutput::isOpen());
    EXPECT_GT(rms(render(2000), 0), 0.1);
}

TEST_F(SimpleAudioEngineTest, VolumesAreClampedToZeroToOne)
{
    // The preload starts the engine. Without it the setters would be dropped and the getters would
    // answer 0 for every case.
    audio->preloadEffect("click.wav");
    // Values are held to the nearest end of the range, so 1.7 is stored as 1 and -0.5 as 0. NaN
    // has no nearest end and becomes 1, full volume.
    struct Case {
        float given;
        float stored;
    } cases[] = {{1.7f, 1.0f}, {-0.5f, 0.0f}, {NAN, 1.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {INFINITY, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.stored);
        audio->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.stored);
    }
}

TEST_F(SimpleAudioEngineTest, AMissingFileIsRefusedAndSaidEveryTime)
{
    gxtest::LogCapture log;
    EXPECT_EQ(audio->playEffect("none.mp3"), kRefused);
    // A refusal is not remembered: the file is looked for again at each call, which gives the
    // second log line and lets the file play once it has been written.
    EXPECT_EQ(audio->playEffect("none.mp3"), kRefused);
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(log.hasLine("SimpleAudioEngine: cannot find the sound file \"none.mp3\""));
    // Once the file is there, it plays.
    putSound("none.mp3", host::SoundFileType::Mp3, sine(4410, 1), 1);
    EXPECT_NE(audio->playEffect("none.mp3"), kRefused);
}

TEST_F(SimpleAudioEngineTest, BadFilesAreRefusedWithOneLineEach)
{
    const std::string wav = wavBytes(sine(1000, 1), 1);
    // Each file fails in its own way. The first is cut after 40 bytes, just behind the word "data"
    // and before its length; the second is text under an MP3 name. The others are well formed but
    // not accepted: three channels, 32-bit float samples, and an AIFF file named .wav.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.wav", wav.substr(0, 40)},
        {"garbage.mp3", "<html>404 Not Found</html>\n"},
        {"three.wav", wavBytes(sine(300, 3), 3)},
        {"float.wav", wavBytes(sine(300, 1), 1, 32, kRate, 3)},
        {"big.wav", aiffBytes(sine(300, 1), 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.name, c.bytes);
        // A new capture for each file keeps the count to that file's own line.
        gxtest::LogCapture log;
        EXPECT_EQ(audio->playEffect(c.name), kRefused);
        EXPECT_EQ(log.count(), 1u);
        // The line gives the full path in the package; the reason after the colon is left open.
        EXPECT_TRUE(log.contains(std::string("GSSoundEngine: cannot load ") + package + c.name + ": "));
    }
    // Nothing was lost: a good file still plays.
    EXPECT_NE(audio->playEffect("click.wav"), kRefused);
}

TEST_F(SimpleAudioEngineTest, TheSameEffectTwiceIsTwoSoundsFromOneDecoding)
{
    const std::uint32_t a = audio->playEffect("click.wav");
    // The first sound has not been mixed yet and still holds its source, so the second has to get
    // another one.
    const std::uint32_t b = audio->playEffect("click.wav");
    EXPECT_NE(a, b);
    EXPECT_EQ(state(a), AL_PLAYING);
    EXPECT_EQ(state(b), AL_PLAYING);
    ::unlink((package + "click.wav").c_str());  // the decoded sound is kept
    // With the file gone, this play can only come from the decoded buffer.
    EXPECT_NE(audio->playEffect("click.wav"), kRefused);
    // The first file loaded got buffer 0, and asking for it again gives the same number instead of
    // a new decoding.
    EXPECT_EQ(SimpleAudioEnginePlatform::sharedEngine()->bufferManager()->bufferForFile(package + "click.wav", false), 0);
}

TEST_F(SimpleAudioEngineTest, EffectsArePausedResumedAndStoppedByTheirIds)
{
    // One effect loops and the other does not, and nothing is rendered, so each change of state
    // below comes from the calls alone.
    const std::uint32_t a = audio->playEffect("click.wav", true);
    const std::uint32_t b = audio->playEffect("click.wav", false, 1.0f, 0.0f, 0.5f);
    ALfloat gain = 0.0f;
    alGetSourcef(b, AL_GAIN, &gain);
    // The last argument is the effect's own gain, and it reaches the source unchanged while the
    // effects volume is still 1.
    EXPECT_FLOAT_EQ(gain, 0.5f);
    ALint looping = AL_FALSE;
    alGetSourcei(a, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);
    audio->pauseEffect(a);
    EXPECT_EQ(state(a), AL_PAUSED);
    audio->resumeEffect(a);
    EXPECT_EQ(state(a), AL_PLAYING);
    audio->pauseAllEffects();
    EXPECT_EQ(state(b), AL_PAUSED);
    audio->resumeAllEffects();
    EXPECT_EQ(state(b), AL_PLAYING);
    audio->stopEffect(b);
    EXPECT_EQ(state(b), AL_STOPPED);
    // Stopping by id must leave the other effect playing.
    EXPECT_EQ(state(a), AL_PLAYING);
    audio->stopAllEffects();
    EXPECT_EQ(state(a), AL_STOPPED);
}

TEST_F(SimpleAudioEngineTest, PreloadDecodesAndUnloadForgets)
{
    audio->preloadEffect("click.wav");
    GxSound::GSSoundEngine* engine = SimpleAudioEnginePlatform::sharedEngine()->soundEngine();
    // Buffer ids are given out from 0, so this is the buffer of the one file loaded so far.
    EXPECT_TRUE(engine->validateBufferId(0));
    audio->unloadEffect("click.wav");
    EXPECT_FALSE(engine->validateBufferId(0));
    // Unloading a file that was never loaded does nothing, and the next play works as usual.
    audio->unloadEffect("never-loaded.wav");
    EXPECT_NE(audio->playEffect("click.wav"), kRefused);  // loaded again
    // The id freed by the unload is used again for the reloaded file.
    EXPECT_TRUE(engine->validateBufferId(0));
}

TEST_F(SimpleAudioEngineTest, BackgroundMusicByFileName)
{
    putSound("music.mp3", host::SoundFileType::Mp3, sine(kRate, 2), 2);
    // The music loops, so it cannot come to its end while it is paused and resumed below.
    audio->playBackgroundMusic("music.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_GT(rms(render(4410), 0), 0.1);
    audio->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // These frames are thrown away; only the next 2000 have to be silent.
    render(2000);
    EXPECT_EQ(soundEnd(render(2000)), 0u);

    // A missing music file is said once and leaves the music silent.
    gxtest::LogCapture log;
    audio->playBackgroundMusic("missing.mp3", true);
    // The music was stopped above, so this checks that a missing file does not start it again.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.hasLine("SimpleAudioEngine: cannot find the sound file \"missing.mp3\""));
}

TEST_F(SimpleAudioEngineTest, ThePlatformSideHoldsSourcesAndPassesMuteAndEnabledOn)
{
    // The platform side is used directly here. It takes full paths, where the facade takes names
    // and finds the files in the package.
    SimpleAudioEnginePlatform* platform = SimpleAudioEnginePlatform::sharedEngine();
    EXPECT_EQ(SimpleAudioEnginePlatform::sharedEngine(), platform);
    std::shared_ptr<GxSound::GSSoundSource> held = platform->soundSourceForFile(package + "click.wav");
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->play());
    EXPECT_EQ(platform->soundSourceForFile(package + "none.wav"), nullptr);
    const std::uint32_t played = platform->playEffect(package + "click.wav", false);
    // A source somebody holds is not handed out for an effect, so the two sounds must have
    // different ids.
    EXPECT_NE(played, held->sourceId());
    ALfloat pitch = 0.0f;
    alGetSourcef(played, AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 1.0f);

    // Mute and enabled are set once here and must reach both the music manager and the sound
    // engine.
    platform->setMute(true);
    EXPECT_TRUE(platform->audioManager()->mute());
    EXPECT_TRUE(platform->soundEngine()->mute());
    platform->setEnabled(false);
    EXPECT_FALSE(platform->audioManager()->enabled());
    // While disabled, an effect is refused with the same id as a missing file, though this file is
    // there and loaded.
    EXPECT_EQ(platform->playEffect(package + "click.wav", false), kRefused);
    platform->setEnabled(true);
    platform->setMute(false);
    EXPECT_FALSE(platform->soundEngine()->mute());
    // Enabling again is enough to play; nothing has to be loaded or started anew.
    EXPECT_NE(platform->playEffect(package + "click.wav", false), kRefused);
    platform->playBackgroundMusic(package + "click.wav");  // loops
    // Called without a loop argument the music repeats, and -1 is the count that stands for
    // endless.
    EXPECT_EQ(platform->audioManager()->backgroundMusic()->numberOfLoops(), -1);
}

}  // namespace simple_audio_engine_test
