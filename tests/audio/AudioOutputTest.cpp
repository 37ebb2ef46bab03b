// The outputs: the system's device, the null output that stands in where
// no device opens (sound is mixed in real time and dropped, so sounds still
// start and end), and the shared device's life.
#include "AudioTestSupport.h"

#include "audio/SoundEngine.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

#include <AL/al.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace audio_output_test {

using namespace audiotest;
using GxSound::AudioOutput;
using GxSound::AudioOutputKind;

class AudioOutputTest : public LoopbackTest {};

TEST_F(AudioOutputTest, WithNoDeviceTheNullOutputPlaysInRealTime)
{
    AudioOutput::select(AudioOutputKind::System, "no such sound device");
    putSound("tick.wav", host::SoundFileType::Wav16, sine(441, 1), 1);  // 10 ms
    gxtest::LogCapture log;
    GxSound::SimpleAudioEngine* audio = GxSound::SimpleAudioEngine::getInstance();
    const std::uint32_t id = audio->playEffect("tick.wav");
    EXPECT_TRUE(log.hasLine("AudioOutput: no sound device could be opened; using the null output"));
    EXPECT_EQ(AudioOutput::openKind(), AudioOutputKind::Null);
    ASSERT_NE(id, GxSound::kGSPlayRefused);
    ASSERT_NE(id, GxSound::kGSNoSource);
    EXPECT_FALSE(AudioOutput::render(nullptr, 0));  // not a loopback device

    // The sound ends by itself, as it would on a sound card.
    ALint state = AL_PLAYING;
    for (int i = 0; i < 400 && state == AL_PLAYING; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alGetSourcei(id, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, AL_STOPPED);
}

TEST_F(AudioOutputTest, TheSystemsDefaultDeviceIsUsedWhenItOpens)
{
    // Under the test runner OpenAL's own null backend is the system's
    // device, so that no test is heard.
    AudioOutput::select(AudioOutputKind::System);
    auto engine = GxSound::GSSoundEngine::create();
    EXPECT_TRUE(engine->functioning());
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers != nullptr && std::strcmp(drivers, "null") == 0) {
        EXPECT_EQ(AudioOutput::openKind(), AudioOutputKind::System);
    }
    EXPECT_EQ(AudioOutput::sampleRate(), AudioOutput::openKind() == AudioOutputKind::System ? 0 : 44100);
    EXPECT_EQ(engine->sourceTotal(), 32);
}

TEST_F(AudioOutputTest, TheDeviceIsSharedAndClosedByItsLastUser)
{
    ALCdevice* first = AudioOutput::acquire(22050);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AudioOutput::sampleRate(), 22050);
    ALCdevice* second = AudioOutput::acquire(48000);
    EXPECT_EQ(second, first);
    EXPECT_EQ(AudioOutput::sampleRate(), 22050);  // opened once, at the first rate
    AudioOutput::release(first);
    EXPECT_TRUE(AudioOutput::isOpen());
    AudioOutput::release(nullptr);
    AudioOutput::release(second);
    EXPECT_FALSE(AudioOutput::isOpen());
    AudioOutput::release(second);  // once too often: nothing happens
    EXPECT_FALSE(AudioOutput::isOpen());
    EXPECT_EQ(AudioOutput::openKind(), AudioOutputKind::Loopback);
}

TEST_F(AudioOutputTest, TheMixerRateSetForEnginesIsTheLoopbackRate)
{
    GxSound::GSSoundEngine::setMixerSampleRate(22050.0f);
    {
        auto engine = GxSound::GSSoundEngine::create();
        EXPECT_EQ(AudioOutput::sampleRate(), 22050);
        const std::vector<int16_t> tone = sine(2205, 1, 441.0, 0.5, 22050);
        ASSERT_TRUE(engine->loadBufferFromData(0, tone.data(), AL_FORMAT_MONO16, 4410, 22050));
        engine->playSound(0, 0, 1, 0, 1, false);
        EXPECT_NEAR(static_cast<double>(soundEnd(render(4000))), 2205.0, 8.0);
    }
    GxSound::GSSoundEngine::setMixerSampleRate(44100.0f);
}

}  // namespace audio_output_test

namespace audio_output_test {

using namespace audiotest;

class AudioExitTest : public LoopbackTest {};

TEST_F(AudioExitTest, TheOutputIsClosedAtExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    putSound("tick.wav", host::SoundFileType::Wav16, sine(441, 1), 1);
    EXPECT_EXIT(
        {
            GxSound::AudioOutput::select(GxSound::AudioOutputKind::Null);
            GxSound::SimpleAudioEngine::getInstance()->playEffect("tick.wav", true);
            GxSound::SimpleAudioEngine::getInstance()->playBackgroundMusic("tick.wav", true);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("not closed")));
}

}  // namespace audio_output_test
