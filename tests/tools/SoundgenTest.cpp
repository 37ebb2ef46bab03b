// The interface sounds: each holds sound at a set level, starts and ends in
// silence (no click at either edge), and lasts what its use allows; the MP3
// files of the package decode to the length they were written with.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/soundgen/Sounds.h"

namespace soundgen_test {

float peakOf(const soundgen::Buffer& b, size_t from, size_t to)
{
    float peak = 0.0f;
    for (size_t i = from; i < std::min(to, b.size()); ++i)
        peak = std::max(peak, std::fabs(b[i]));
    return peak;
}

TEST(Soundgen, EverySoundHasItsLengthLevelAndQuietEdges)
{
    const struct {
        const char* name;
        double shortest;  // seconds
        double longest;
    } sounds[] = {
        {"click.mp3", 0.02, 0.08}, {"tap3.mp3", 0.1, 0.4}, {"alert.mp3", 0.3, 1.0},
        {"button.mp3", 0.04, 0.2}, {"end.wav", 0.8, 2.0},
    };
    for (const auto& s : sounds) {
        soundgen::Buffer b;
        ASSERT_TRUE(soundgen::makeSound(s.name, b)) << s.name;
        const double seconds = static_cast<double>(b.size()) / soundgen::kSampleRate;
        EXPECT_GE(seconds, s.shortest) << s.name;
        EXPECT_LE(seconds, s.longest) << s.name;
        EXPECT_NEAR(peakOf(b, 0, b.size()), 0.7f, 0.06f) << s.name;
        EXPECT_LT(std::fabs(b.front()), 0.05f) << s.name;
        // The last millisecond fades out.
        EXPECT_LT(peakOf(b, b.size() - soundgen::kSampleRate / 1000, b.size()), 0.02f) << s.name;
    }
    soundgen::Buffer none;
    EXPECT_FALSE(soundgen::makeSound("whistle.mp3", none));
}

TEST(Soundgen, PackagedSoundsDecodeToTheirWrittenLength)
{
    const std::string package = GX_PACKAGE_DIR;
    for (const char* name : {"click.mp3", "tap3.mp3", "alert.mp3", "button.mp3", "end.wav"}) {
        soundgen::Buffer written;
        ASSERT_TRUE(soundgen::makeSound(name, written));
        SF_INFO info{};
        SNDFILE* file = sf_open((package + "/" + name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        std::vector<float> decoded(written.size() * 2 + 8192);
        const sf_count_t frames = sf_readf_float(file, decoded.data(), static_cast<sf_count_t>(decoded.size()));
        sf_close(file);
        EXPECT_EQ(info.channels, 1) << name;
        EXPECT_EQ(info.samplerate, soundgen::kSampleRate) << name;
        // MPEG frames are 1152 samples: the decoder may pad the last one.
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(written.size()), 1152.0) << name;
    }
}

}  // namespace soundgen_test
