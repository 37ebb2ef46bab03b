// The whole-sound player made from samples in memory (as speech is played):
// it is heard at its volume for the samples' length, and stops when asked.
#include "AudioTestSupport.h"

#include "audio/AudioPlayer.h"

namespace audio_player_test {

using namespace audiotest;
using GxSound::AudioPlayer;

// Makes players directly from arrays of 16-bit samples, plays them into the loopback device and
// measures the frames that come out. Sound moves on only when a test renders, so lengths can be
// checked in frames and loudness as a ratio of two renders. Bad arguments must give no player and
// leave the output closed.
class AudioPlayerTest : public LoopbackTest {};

TEST_F(AudioPlayerTest, SamplesInMemoryPlayForTheirLengthAtTheirVolume)
{
    const std::vector<int16_t> tone = sine(4410, 1);  // 0.1 s
    std::string error;
    std::unique_ptr<AudioPlayer> player = AudioPlayer::createWithSamples(tone.data(), tone.size(), 1, kRate, &error);
    ASSERT_NE(player, nullptr) << error;
    EXPECT_NEAR(player->duration(), 0.1, 1e-6);
    ASSERT_TRUE(player->play());
    const std::vector<float> full = render(8820);
    // Twice the tone's 4410 frames are mixed, so silence follows it and soundEnd can find where it
    // stops.
    EXPECT_NEAR(static_cast<double>(soundEnd(full)), 4410.0, 8.0);
    const double loud = rms(full, 0, 0, 4000);

    player->setVolume(0.8f);
    player->setCurrentTime(0.0);
    ASSERT_TRUE(player->play());
    // Both measurements cover the first 4000 frames, 40 whole periods of 441 Hz, so the device's
    // own gain cancels out and only the volume remains.
    EXPECT_NEAR(rms(render(4000), 0) / loud, 0.8, 0.01);
    player->stop();
    EXPECT_EQ(rms(render(2000), 0), 0.0);
}

TEST_F(AudioPlayerTest, StereoSamplesKeepTheirChannels)
{
    std::vector<int16_t> leftOnly = sine(2205, 2);
    // Frames are interleaved, so the odd indices are the right channel.
    for (size_t i = 1; i < leftOnly.size(); i += 2) leftOnly[i] = 0;
    std::unique_ptr<AudioPlayer> player = AudioPlayer::createWithSamples(leftOnly.data(), leftOnly.size(), 2, kRate, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->play());
    const std::vector<float> out = render(2000);
    EXPECT_GT(rms(out, 0), 0.1);
    EXPECT_LT(rms(out, 1), 0.01);
}

TEST_F(AudioPlayerTest, NoSamplesOrTooManyChannelsMakeNoPlayer)
{
    const std::vector<int16_t> tone = sine(100, 1);
    std::string error;
    EXPECT_EQ(AudioPlayer::createWithSamples(tone.data(), 0, 1, kRate, &error), nullptr);
    EXPECT_EQ(error, "no samples");
    EXPECT_EQ(AudioPlayer::createWithSamples(nullptr, 100, 1, kRate, &error), nullptr);
    EXPECT_EQ(AudioPlayer::createWithSamples(tone.data(), tone.size(), 3, kRate, &error), nullptr);
    EXPECT_EQ(error, "only one or two channels");
    EXPECT_EQ(AudioPlayer::createWithSamples(tone.data(), tone.size(), 1, 0, &error), nullptr);
    EXPECT_FALSE(GxSound::AudioOutput::isOpen());
}

}  // namespace audio_player_test
