// The preview videos' encoder: frames in, an MP4 file out that the host's
// video player plays with the frames at their times (rows bottom up when the
// encoder is told so); a failed video leaves no file.
#include "tools/previewvideo/VideoEncoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/VideoPlayer.h"
#include "support/GLTestContext.h"

namespace video_encoder_test {

using previewvideo::VideoEncoder;

constexpr int kWidth = 64;
constexpr int kHeight = 32;
constexpr int kFramesPerSecond = 10;

// A frame whose top half is one colour and its bottom half another.
std::vector<uint8_t> frame(uint32_t top, uint32_t bottom)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t colour = y < kHeight / 2 ? top : bottom;
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
            p[3] = 255;
        }
    }
    return rgba;
}

// The colour of a decoded frame at (x, y), as 0xRRGGBB with each channel
// rounded to 0 or 0xFF.
uint32_t colourAt(const host::VideoPlayer::Frame& f, int x, int y)
{
    const uint8_t* p = &f.rgba[static_cast<size_t>((y * f.width + x) * 4)];
    const auto on = [](uint8_t v) { return v > 127 ? 0xFFu : 0u; };
    return on(p[0]) << 16 | on(p[1]) << 8 | on(p[2]);
}

class VideoEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = gxtest::tempDir(std::string("video-encoder/") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = folder + "/preview.mp4";
    }

    // Plays the file to `seconds`; the frame shown there.
    host::VideoPlayer::Frame frameAt(double seconds)
    {
        host::VideoPlayer::Options options;
        options.audioSink = "none";
        std::string error;
        std::unique_ptr<host::VideoPlayer> player = host::VideoPlayer::create(options, &error);
        EXPECT_NE(player, nullptr) << error;
        host::VideoPlayer::Frame shown;
        if (!player || !player->open(path, &error))
            return shown;
        const auto frameComes = [&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < until) {
                player->poll();
                if (player->takeFrame(&shown))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return false;
        };
        EXPECT_TRUE(frameComes());
        duration = player->duration();
        if (seconds > 0) {
            player->seek(seconds);
            EXPECT_TRUE(frameComes());
        }
        return shown;
    }

    std::string folder;
    std::string path;
    double duration = 0;
};

TEST_F(VideoEncoderTest, TheFramesPlayAtTheirTimes)
{
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    for (const bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "rows bottom up" : "rows top down");
        std::filesystem::remove(path);
        VideoEncoder::Settings settings;
        settings.width = kWidth;
        settings.height = kHeight;
        settings.framesPerSecond = kFramesPerSecond;
        settings.bottomRowFirst = bottomUp;
        std::string error;
        std::unique_ptr<VideoEncoder> encoder = VideoEncoder::open(path, settings, &error);
        ASSERT_NE(encoder, nullptr) << error;
        // A second of red over green, then a second of blue over green (as
        // the rows come in).
        const std::vector<uint8_t> first = frame(red, green);
        const std::vector<uint8_t> second = frame(blue, green);
        for (int i = 0; i < 2 * kFramesPerSecond; ++i)
            ASSERT_TRUE(encoder->push(i < kFramesPerSecond ? first.data() : second.data()));
        EXPECT_FALSE(std::filesystem::exists(path));  // not before it is complete
        ASSERT_TRUE(encoder->finish(&error)) << error;
        encoder.reset();

        const uint32_t top = bottomUp ? green : red;
        const uint32_t bottom = bottomUp ? red : green;
        const host::VideoPlayer::Frame start = frameAt(0);
        ASSERT_EQ(start.width, kWidth);
        ASSERT_EQ(start.height, kHeight);
        EXPECT_NEAR(duration, 2.0, 0.01);
        EXPECT_EQ(colourAt(start, kWidth / 2, kHeight / 4), top);
        EXPECT_EQ(colourAt(start, kWidth / 2, kHeight * 3 / 4), bottom);
        const host::VideoPlayer::Frame later = frameAt(1.5);
        EXPECT_EQ(colourAt(later, kWidth / 2, bottomUp ? kHeight * 3 / 4 : kHeight / 4), blue);
    }
}

TEST_F(VideoEncoderTest, AVideoWithoutFramesOrOfOddSizeLeavesNoFile)
{
    VideoEncoder::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    std::string error;
    std::unique_ptr<VideoEncoder> encoder = VideoEncoder::open(path, settings, &error);
    ASSERT_NE(encoder, nullptr) << error;
    EXPECT_FALSE(encoder->finish(&error));
    EXPECT_EQ(error, path + ": no frames");
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    settings.width = kWidth + 1;
    EXPECT_EQ(VideoEncoder::open(path, settings, &error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace video_encoder_test
