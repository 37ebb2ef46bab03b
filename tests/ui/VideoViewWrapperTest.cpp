// The video player wrapper on small clips made by the test: the events it
// reports, the frames it hands over as a texture (drawn and read back), a
// source in place of another, the sources it refuses and a server's refusal.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "support/AviClip.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace video_view_wrapper_test {

using gx::ui::UIVideoViewWrapperIos;
using Event = gx::ui::VideoPlayer::EventType;

class RecordingPlayer : public gx::ui::VideoPlayer {
public:
    void onPlayEvent(int event) override { events.push_back(static_cast<Event>(event)); }
    std::vector<Event> events;
};

class VideoViewWrapperTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        wrapper = makeWrapper();
        AviClip clip;
        clip.frameColors = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF};
        path = tempDir("video-wrapper") + "/clip.avi";
        ASSERT_TRUE(writeAviClip(path, clip));
    }

    // Its players drop the sound.
    std::unique_ptr<UIVideoViewWrapperIos> makeWrapper()
    {
        host::VideoPlayer::Options options;
        options.audioSink = "none";
        return std::make_unique<UIVideoViewWrapperIos>(&player, options);
    }

    void TearDown() override
    {
        wrapper.reset();
        UiTest::TearDown();
    }

    // Updates the wrapper every few milliseconds until `done` or 60 s.
    template <class Done>
    bool until(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            wrapper->update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The texture drawn over the window's lower-left 64 x 64 points.
    Pixel shown()
    {
        auto* sprite = gx::Sprite::createWithTexture(wrapper->getTexture());
        sprite->setAnchorPoint(gx::Vec2(0, 0));
        sprite->setScale(4.0f);
        scene->addChild(sprite);
        frame(kFrame);
        const Pixel p = pixel(32, 32);
        sprite->removeFromParent();
        return p;
    }

    RecordingPlayer player;
    std::unique_ptr<UIVideoViewWrapperIos> wrapper;
    std::string path;
};

TEST_F(VideoViewWrapperTest, PlaysToTheEndReportingEachChangeAndShowingTheFrames)
{
    wrapper->setFrame(10, 20, 160, 90);
    EXPECT_TRUE(wrapper->getFrame().equals(gx::Rect(10, 20, 160, 90)));
    wrapper->setURL(0, path);
    ASSERT_NE(wrapper->moviePlayer(), nullptr);
    ASSERT_TRUE(until([&] { return wrapper->getTexture() != nullptr; }));
    EXPECT_EQ(wrapper->getTexture()->getPixelsWide(), 16);
    EXPECT_EQ(shown(), kRedPixel);

    wrapper->play();
    ASSERT_TRUE(until([&] { return !player.events.empty() && player.events.back() == Event::COMPLETED; }));
    EXPECT_EQ(player.events, (std::vector<Event>{Event::PLAYING, Event::COMPLETED}));
    EXPECT_EQ(shown(), kBluePixel);

    // Stopped by hand, a video reports STOPPED and no completion.
    wrapper->stop();
    wrapper->resume();  // not paused: nothing
    wrapper->pause();
    wrapper->resume();
    EXPECT_EQ(player.events, (std::vector<Event>{Event::PLAYING, Event::COMPLETED, Event::STOPPED, Event::PAUSED,
                                                 Event::PLAYING}));
    wrapper->stop();
    EXPECT_EQ(player.events.back(), Event::STOPPED);
}

TEST_F(VideoViewWrapperTest, ANewSourceShowsNothingOfTheLastOneBeforeItsOwnFirstFrame)
{
    wrapper->setURL(0, path);
    ASSERT_TRUE(until([&] { return wrapper->getTexture() != nullptr; }));
    EXPECT_EQ(shown(), kRedPixel);

    AviClip blue;
    blue.frameColors = {0x0000FF, 0x0000FF};
    const std::string second = tempDir("video-wrapper-second") + "/blue.avi";
    ASSERT_TRUE(writeAviClip(second, blue));
    wrapper->setURL(0, second);
    EXPECT_EQ(wrapper->getTexture(), nullptr);
    ASSERT_TRUE(until([&] { return wrapper->getTexture() != nullptr; }));
    EXPECT_EQ(shown(), kBluePixel);
}

TEST_F(VideoViewWrapperTest, AServersRefusalIsLoggedOnceWithoutItsControlBytes)
{
    // The reason phrase would clear a terminal, ring and back over the
    // line's start.
    TestHttpServer server;
    TestHttpServer::Delivery refusal;
    refusal.status = "500 Go\x1b[2J\x07\b\baway";
    server.put("/clip.avi", fileBytes(path), refusal);
    LogCapture log;
    wrapper->setURL(1, server.url("/clip.avi"));
    wrapper->play();
    ASSERT_TRUE(until([&] { return log.contains("VideoPlayer:"); }));
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines.front(), "UIVideoViewWrapperIos: VideoPlayer: Go?[2J???away\n");
}

TEST_F(VideoViewWrapperTest, APlayedAddressLetGoIsNotFetchedAgain)
{
    // The clip played to its end from the server, then let go: for another
    // address, or with the wrapper (as the application quits).
    TestHttpServer server;
    server.put("/played.avi", fileBytes(path));
    AviClip blue;
    blue.frameColors = std::vector<uint32_t>(6, 0x0000FF);
    const std::string next = tempDir("video-wrapper-next") + "/blue.avi";
    ASSERT_TRUE(writeAviClip(next, blue));
    server.put("/next.avi", fileBytes(next));
    for (const bool wrapperGoes : {false, true}) {
        SCOPED_TRACE(wrapperGoes ? "the wrapper let go" : "another address");
        player.events.clear();
        wrapper->setURL(1, server.url("/played.avi"));
        wrapper->play();
        ASSERT_TRUE(until([&] { return !player.events.empty() && player.events.back() == Event::COMPLETED; }));
        const size_t asked = server.requestsFor("/played.avi");
        const size_t nextAsked = server.requestsFor("/next.avi");

        if (wrapperGoes) {
            wrapper.reset();
            wrapper = makeWrapper();
        }
        player.events.clear();
        wrapper->setURL(1, server.url("/next.avi"));
        wrapper->play();
        // A request of the player let go would have been sent as it went,
        // before the new address was asked for; the new video played to its
        // end has been fetched whole since.
        ASSERT_TRUE(until([&] { return !player.events.empty() && player.events.back() == Event::COMPLETED; }));
        EXPECT_GT(server.requestsFor("/next.avi"), nextAsked);
        EXPECT_EQ(shown(), kBluePixel);
        EXPECT_EQ(server.requestsFor("/played.avi"), asked);
    }
}

TEST_F(VideoViewWrapperTest, SettingsAndRefusedSources)
{
    EXPECT_FALSE(wrapper->isFullScreenEnabled());  // no player yet
    wrapper->setKeepRatioEnabled(true);
    EXPECT_EQ(wrapper->scalingMode(), 1);
    wrapper->setKeepRatioEnabled(false);
    EXPECT_EQ(wrapper->scalingMode(), 3);
    wrapper->setVisible(false);
    EXPECT_FALSE(wrapper->isVisible());

    LogCapture log;
    wrapper->setURL(1, "http://cdn.example.org/Preview_m1l1.mp4");  // not secure, not the loopback
    EXPECT_EQ(wrapper->moviePlayer(), nullptr);
    EXPECT_TRUE(log.contains("UIVideoViewWrapperIos: cannot play http://cdn.example.org/Preview_m1l1.mp4"));
    wrapper->setURL(0, path + ".missing");
    EXPECT_EQ(wrapper->moviePlayer(), nullptr);
    wrapper->play();  // nothing to play: nothing happens
    EXPECT_TRUE(player.events.empty());

    wrapper->setURL(0, path);
    wrapper->setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper->isFullScreenEnabled());
}

}  // namespace video_view_wrapper_test
}  // namespace gxtest
