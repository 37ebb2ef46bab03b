// The host's video player on small clips the test writes: the first frame
// before playing, frames and sound while playing, the end, stopping and
// seeking, the addresses it refuses, and the redirects of addresses on an
// http and an https server on this machine.
#include "host/VideoPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "host/HttpSession.h"
#include "support/AviClip.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "support/TestHttpServer.h"
#include "support/TestTlsServer.h"

namespace video_player_test {

using host::VideoPlayer;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
// A clip whose first frame a test must catch while it plays: a second of red
// frames at the clip's 20 a second, which a test slowed by a busy machine
// still catches, then blue ones, more of them than red so that the clip's
// second half is blue: played on from its middle instead of from its start,
// it shows blue first.
constexpr int kLongRed = 20;
constexpr int kLongBlue = 25;

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = gxtest::tempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        VideoPlayer::Options options;
        options.audioSink = "none";
        std::string error;
        player = VideoPlayer::create(options, &error);
        ASSERT_NE(player, nullptr) << error;
        player->setOnEnd([this] { ++ends; });
        player->setOnError([this](const std::string& text) { errors.push_back(text); });
    }

    // Half a second unless said: 5 red frames, then 5 blue ones, with a
    // tone.
    std::string clip(int red = 5, int blue = 5)
    {
        gxtest::AviClip clip;
        clip.frameColors.assign(static_cast<size_t>(red), kRed);
        clip.frameColors.insert(clip.frameColors.end(), static_cast<size_t>(blue), kBlue);
        const std::string path = folder + "/clip.avi";
        EXPECT_TRUE(gxtest::writeAviClip(path, clip));
        return path;
    }

    // Polls until `done` or `seconds` (sixty unless said) pass.
    template <class Done>
    bool waitFor(Done done)
    {
        return waitFor(*player, done);
    }
    template <class Done>
    static bool waitFor(VideoPlayer& player, Done done, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            player.poll();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The same, without polling the player.
    template <class Done>
    static bool waitUnpolled(Done done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Polls until the clip ends; the colour of the first frame taken on the
    // way, 0 when none came.
    uint32_t firstColorToTheEnd()
    {
        VideoPlayer::Frame frame;
        uint32_t first = 0;
        EXPECT_TRUE(waitFor([&] {
            if (first == 0 && player->takeFrame(&frame))
                first = colorOf(frame);
            return ends > 0;
        }));
        return first;
    }

    // Whether the player has closed every connection the server took (each
    // asking for one of `paths`), with or without the whole answer.
    static bool allLetGo(gxtest::TestHttpServer& server, const std::vector<std::string>& paths)
    {
        size_t closed = 0;
        for (const std::string& path : paths)
            closed += server.hangUps(path);
        return closed == static_cast<size_t>(server.connectionCount());
    }

    static uint32_t colorOf(const VideoPlayer::Frame& frame)
    {
        const size_t middle = (size_t(frame.height / 2) * size_t(frame.width) + size_t(frame.width / 2)) * 4;
        return uint32_t(frame.rgba[middle]) << 16 | uint32_t(frame.rgba[middle + 1]) << 8 | frame.rgba[middle + 2];
    }

    std::string folder;
    std::unique_ptr<VideoPlayer> player;
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, TheFirstFrameComesBeforePlayingAndTheRestWhilePlaying)
{
    ASSERT_TRUE(player->open(clip()));
    EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
    VideoPlayer::Frame frame;
    ASSERT_TRUE(waitFor([&] { return player->takeFrame(&frame); }));
    EXPECT_EQ(frame.width, 16);
    EXPECT_EQ(frame.height, 16);
    EXPECT_EQ(frame.rgba.size(), 16u * 16u * 4u);
    EXPECT_EQ(colorOf(frame), kRed);
    EXPECT_EQ(frame.rgba[3], 255);
    EXPECT_FALSE(player->takeFrame(&frame));  // nothing new while paused
    EXPECT_TRUE(player->hasVideo());
    EXPECT_TRUE(player->hasAudio());
    EXPECT_NEAR(player->duration(), 0.5, 0.06);

    player->play();
    EXPECT_EQ(player->state(), VideoPlayer::State::Playing);
    uint32_t last = kRed;
    ASSERT_TRUE(waitFor([&] {
        if (player->takeFrame(&frame))
            last = colorOf(frame);
        return ends > 0;
    }));
    EXPECT_EQ(last, kBlue);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, StopReturnsToTheStartAndSeekMoves)
{
    ASSERT_TRUE(player->open(clip()));
    VideoPlayer::Frame frame;
    ASSERT_TRUE(waitFor([&] { return player->takeFrame(&frame); }));
    player->seek(0.4);
    ASSERT_TRUE(waitFor([&] { return player->takeFrame(&frame) && colorOf(frame) == kBlue; }));
    player->stop();
    EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
    ASSERT_TRUE(waitFor([&] { return player->takeFrame(&frame) && colorOf(frame) == kRed; }));
    player->pause();
    EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
}

TEST_F(VideoPlayerTest, OnlyFilesSecureAddressesAndTheLoopbackArePlayed)
{
    struct Case {
        const char* address;
        bool playable;
    };
    const Case cases[] = {
        {"/tmp/clip.mp4", true},
        {"file:///tmp/clip.mp4", true},
        {"https://cdn.example.org/Preview_m1l2.mp4", true},
        {"http://127.0.0.1:8080/Preview_m1l2.mp4", true},
        {"http://localhost/clip.mp4", true},
        {"http://[::1]:80/clip.mp4", true},
        {"http://cdn.example.org/clip.mp4", false},
        {"http://127.0.0.1.example.org/clip.mp4", false},
        {"http://user@evil.example/@127.0.0.1/x", false},
        {"rtsp://camera.example/stream", false},
        {"smb://share/clip.mp4", false},
        {"https://", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::isPlayableAddress(c.address), c.playable) << c.address;

    std::string error;
    EXPECT_FALSE(player->open("rtsp://camera.example/stream", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(player->open(folder + "/missing.avi", &error));
    EXPECT_EQ(error, "no such file");
}

TEST_F(VideoPlayerTest, EveryAddressAVideoReachesIsHttpsOrOnThisMachine)
{
    // The clip on an http server and, through a TLS server in front of it,
    // on an https one. "videos.example" is this machine to the player and
    // is named by the https server's certificate, so that an address the
    // rule let through would be fetched and seen.
    gxtest::TestHttpServer server;
    const std::string clipPath = clip();
    std::ifstream in(clipPath, std::ios::binary);
    server.put("/clip.avi", std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
    gxtest::TestTlsServer tls(server.port(), {"localhost", "videos.example"});
    VideoPlayer::Options options;
    options.audioSink = "none";
    options.caFile = folder + "/authority.pem";
    options.resolve = {"videos.example:127.0.0.1"};
    ASSERT_TRUE(tls.writeAuthorityFile(options.caFile));
    std::string error;
    std::unique_ptr<VideoPlayer> networked = VideoPlayer::create(options, &error);
    ASSERT_NE(networked, nullptr) << error;
    std::vector<std::string> failures;
    networked->setOnError([&](const std::string& text) { failures.push_back(text); });

    const std::string port = std::to_string(server.port());
    const std::string elsewhere = "http://videos.example:" + port + "/clip.avi";
    const std::string secureElsewhere = tls.url("videos.example", "/clip.avi");
    std::vector<std::string> tooFar = {"/clip.avi"};
    for (int i = 0; i < 11; ++i)
        tooFar.insert(tooFar.begin(), "/redirect" + tooFar.front());
    tooFar.pop_back();  // the clip itself is never asked for
    const std::string refused = ": only https, or http to this machine, is played";
    const struct Case {
        const char* what;
        std::string address;
        bool plays;
        // When it does not play: the error, or empty for GStreamer's own.
        std::string failure;
        std::vector<std::string> seen;
    } cases[] = {
        {"a redirect on this machine",
         server.url("/goto?" + server.url("/clip.avi")),
         true,
         "",
         {"/goto?" + server.url("/clip.avi"), "/clip.avi"}},
        {"a relative redirect", server.url("/redirect/clip.avi"), true, "", {"/redirect/clip.avi", "/clip.avi"}},
        {"a redirect to plain http elsewhere",
         server.url("/goto?" + elsewhere),
         false,
         "VideoPlayer: refused the redirect from " + server.url("/goto?" + elsewhere) + " to " + elsewhere + refused,
         {"/goto?" + elsewhere}},
        {"https, then plain http elsewhere",
         tls.url("localhost", "/goto?" + elsewhere),
         false,
         "VideoPlayer: refused the redirect from " + tls.url("localhost", "/goto?" + elsewhere) + " to " + elsewhere +
             refused,
         {"/goto?" + elsewhere}},
        {"https, then https elsewhere",
         tls.url("localhost", "/goto?" + secureElsewhere),
         true,
         "",
         {"/goto?" + secureElsewhere, "/clip.avi"}},
        {"eleven redirects", server.url(tooFar.front()), false,
         "VideoPlayer: more than 10 redirects, the last from " + server.url(tooFar.back()), tooFar},
        // Certificates stay checked: this one does not name the address.
        {"https to a name the certificate does not hold", tls.url("127.0.0.1", "/clip.avi"), false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        failures.clear();
        const size_t before = server.requests().size();
        ASSERT_TRUE(networked->open(c.address, &error)) << error;
        VideoPlayer::Frame frame;
        if (c.plays) {
            ASSERT_TRUE(waitFor(*networked, [&] { return networked->takeFrame(&frame); }));
            EXPECT_EQ(colorOf(frame), kRed);
            EXPECT_EQ(failures, std::vector<std::string>{});
        } else {
            ASSERT_TRUE(waitFor(*networked, [&] { return !failures.empty(); }));
            // Said once, whatever else the failure stopped.
            for (int i = 0; i < 20; ++i) {
                networked->poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(failures.size(), 1u);
            if (!c.failure.empty()) {
                EXPECT_EQ(failures.front(), c.failure);
            }
            EXPECT_FALSE(networked->takeFrame(&frame));
        }
        const std::vector<gxtest::TestHttpServer::Seen> all = server.requests();
        std::vector<std::string> seen;
        for (size_t i = before; i < all.size(); ++i)
            seen.push_back(all[i].path);
        // A playing source may ask for the clip again, in parts.
        while (c.plays && seen.size() > c.seen.size() && seen.back() == "/clip.avi")
            seen.pop_back();
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(VideoPlayerTest, AFailedSourceIsSaidOnceWithoutControlBytesAndNotFetchedAgainUntilOpened)
{
    // A server that refuses the clip with a reason phrase that would steer
    // a terminal, and an address that redirects to itself for ever.
    gxtest::TestHttpServer server;
    gxtest::TestHttpServer::Delivery refusal;
    refusal.status = "403 Go\x1b[2J\x07\b\baway";
    server.put("/refused.avi", gxtest::fileBytes(clip()), refusal);
    const struct Case {
        const char* what;
        std::string address;
        size_t requests;  // per open
        std::string failure;
    } cases[] = {
        {"a refusal", server.url("/refused.avi"), 1, "VideoPlayer: Go?[2J???away"},
        {"a redirect loop", server.url("/loop/clip.avi"), 11,
         "VideoPlayer: more than 10 redirects, the last from " + server.url("/loop/clip.avi")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = server.requests().size();
        for (size_t open = 1; open <= 2; ++open) {
            errors.clear();
            ASSERT_TRUE(player->open(c.address));
            ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
            EXPECT_EQ(errors, std::vector<std::string>{c.failure});
            EXPECT_EQ(server.requests().size(), before + open * c.requests);

            // What a preview does when it is closed, or played again: the
            // source that failed stays as it is.
            player->stop();
            player->pause();
            player->seek(0.1);
            player->play();
            EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
            // Nothing more is asked for, nor said (given a few seconds to
            // show itself, far more than a request takes; once a case).
            if (open == 1) {
                EXPECT_FALSE(waitFor(
                    *player, [&] { return server.requests().size() > before + c.requests || errors.size() > 1; }, 3));
                EXPECT_EQ(errors.size(), 1u);
            }
        }
    }
}

TEST_F(VideoPlayerTest, ANetworkSourcePausedWhileLoadingFetchesNothingMoreUntilPlayedAfresh)
{
    // The server stalls on the clip, the connection open, until the test
    // lets it go on: before its first byte, while the player plays, or
    // halfway, the player paused at its first frame.
    const std::vector<unsigned char> bytes = gxtest::fileBytes(clip(kLongRed, kLongBlue));
    const struct Case {
        const char* what;
        int64_t stallAfter;
        bool playing;
    } cases[] = {
        {"playing, before the first frame", 0, true},
        {"at the first frame, halfway fetched", static_cast<int64_t>(bytes.size() / 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gxtest::TestHttpServer server;
        gxtest::TestHttpServer::Delivery stalled;
        stalled.stopAfter = c.stallAfter;
        stalled.holdAtStop = true;
        server.put("/clip.avi", bytes, stalled);
        ends = 0;
        ASSERT_TRUE(player->open(server.url("/clip.avi")));
        if (c.playing)
            player->play();
        VideoPlayer::Frame frame;
        ASSERT_TRUE(
            waitFor([&] { return c.playing ? server.requestsFor("/clip.avi") > 0 : player->takeFrame(&frame); }));

        // Paused, it hangs up, which only a source taken down does: one that
        // went on would wait for the server (which gives up first, and it
        // would then ask again).
        player->pause();
        EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
        ASSERT_TRUE(waitFor([&] { return server.abandoned() == 1; }));
        EXPECT_EQ(server.requestsFor("/clip.avi"), 1u);
        player->seek(0.2);
        player->stop();
        EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);

        // Played, it asks afresh and plays from the start to the end.
        player->play();
        ASSERT_TRUE(waitFor([&] { return server.requestsFor("/clip.avi") == 2; }));
        server.release();
        EXPECT_EQ(firstColorToTheEnd(), kRed);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    // A source fetched to its end stays where it is when paused.
    gxtest::TestHttpServer server;
    server.put("/clip.avi", bytes);
    ends = 0;
    ASSERT_TRUE(player->open(server.url("/clip.avi")));
    player->play();
    ASSERT_TRUE(waitFor([&] { return ends > 0; }));
    player->pause();
    EXPECT_EQ(player->state(), VideoPlayer::State::Paused);
    EXPECT_NEAR(player->position(), (kLongRed + kLongBlue) / 20.0, 0.06);
}

TEST_F(VideoPlayerTest, ASourcePausedAnywhereInItsRedirectsFetchesNothingMoreUntilPlayedAfresh)
{
    // Three redirects to the clip. The server holds one answer until the
    // test lets it go on, so that the player is paused, opened or playing,
    // exactly there: while the first address's answer is awaited, once a
    // redirect has been answered and before poll() has followed it, and
    // while the clip loads (held halfway).
    const std::vector<unsigned char> bytes = gxtest::fileBytes(clip(kLongRed, kLongBlue));
    const std::vector<std::string> chain = {"/a.avi", "/b.avi", "/c.avi", "/clip.avi"};
    const struct Point {
        const char* what;
        std::ptrdiff_t at;  // in the chain
        // Paused once the player has read the held answer, or while it
        // waits for it.
        bool answered;
    } points[] = {
        {"the first address asked for", 0, false},
        {"a redirect in the middle answered", 1, true},
        {"the last redirect answered", 2, true},
        {"the clip halfway", 3, false},
    };
    for (const Point& point : points) {
        for (const bool playing : {false, true}) {
            SCOPED_TRACE(std::string(point.what) + (playing ? ", playing" : ", opened"));
            const std::string pausedAt = chain.begin()[point.at];
            gxtest::TestHttpServer server;
            for (size_t i = 0; i + 1 < chain.size(); ++i) {
                gxtest::TestHttpServer::Delivery redirect;
                redirect.status = "302 Found";
                redirect.location = chain[i + 1];
                redirect.holdBeforeAnswer = chain[i] == pausedAt;
                server.put(chain[i], {'m', 'o', 'v', 'e', 'd'}, redirect);
            }
            gxtest::TestHttpServer::Delivery halfway;
            halfway.stopAfter = static_cast<int64_t>(bytes.size() / 2);
            halfway.holdAtStop = true;
            server.put(chain.back(), bytes, pausedAt == chain.back() ? halfway : gxtest::TestHttpServer::Delivery());
            const auto seen = [&] {
                std::vector<std::string> paths;
                for (const gxtest::TestHttpServer::Seen& request : server.requests())
                    paths.push_back(request.path);
                return paths;
            };

            ends = 0;
            errors.clear();
            ASSERT_TRUE(player->open(server.url(chain.front())));
            if (playing)
                player->play();
            ASSERT_TRUE(waitFor([&] { return server.requestsFor(pausedAt) == 1; }));
            if (point.answered) {
                server.release();
                ASSERT_TRUE(waitUnpolled([&] { return server.hangUps(pausedAt) == 1; }));
            }
            player->pause();
            EXPECT_EQ(player->state(), VideoPlayer::State::Paused);

            // It lets go of the address (a held answer is hung up on) and,
            // polled on, asks for nothing more: each address up to there was
            // asked for once.
            ASSERT_TRUE(waitFor([&] { return allLetGo(server, chain); }));
            std::vector<std::string> expected(chain.begin(), chain.begin() + point.at + 1);
            EXPECT_EQ(seen(), expected);

            // Played, it asks again for the address it had reached, goes on
            // from there and plays the clip from its first frame to its end.
            VideoPlayer::Frame frame;
            player->takeFrame(&frame);  // one that came before the pause
            server.release();
            player->play();
            expected.insert(expected.end(), chain.begin() + point.at, chain.end());
            ASSERT_TRUE(waitFor([&] { return seen().size() >= expected.size(); }));
            std::vector<std::string> asked = seen();
            // A playing source may ask for the clip again, in parts.
            while (asked.size() > expected.size() && asked.back() == chain.back())
                asked.pop_back();
            EXPECT_EQ(asked, expected);
            EXPECT_EQ(firstColorToTheEnd(), kRed);
            EXPECT_EQ(errors, std::vector<std::string>{});
        }
    }
}

TEST_F(VideoPlayerTest, ASourceControlledBeforeItsFailureIsSaidIsNotAskedForAgain)
{
    // The server redirects to the clip and refuses it; the player, opened or
    // playing, is paused or played once it has read the refusal and before
    // poll() has said it (a preview opens and plays in one go, and a busy
    // machine can let the refusal in between).
    const struct Case {
        const char* what;
        bool playing;
        bool pause;
        bool redirected;
    } cases[] = {
        {"opened, paused", false, true, true},
        {"playing, paused", true, true, true},
        {"opened, played", false, false, true},
        {"opened, played, not redirected", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gxtest::TestHttpServer server;
        gxtest::TestHttpServer::Delivery refusal;
        refusal.status = "403 Forbidden";
        refusal.holdBeforeAnswer = true;
        server.put("/clip.avi", {'n', 'o'}, refusal);
        errors.clear();
        ASSERT_TRUE(player->open(server.url(c.redirected ? "/redirect/clip.avi" : "/clip.avi")));
        if (c.playing)
            player->play();
        ASSERT_TRUE(waitFor([&] { return server.requestsFor("/clip.avi") == 1; }));
        server.release();
        ASSERT_TRUE(waitUnpolled([&] { return server.hangUps("/clip.avi") == 1; }));
        if (c.pause)
            player->pause();
        else
            player->play();

        // The next poll() says it, once, and played again it stays as it
        // is: the two addresses were asked for once each.
        ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
        player->play();
        EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
        ASSERT_TRUE(waitFor([&] { return allLetGo(server, {"/redirect/clip.avi", "/clip.avi"}); }));
        EXPECT_EQ(server.requests().size(), c.redirected ? 2u : 1u);
        EXPECT_EQ(errors, std::vector<std::string>{"VideoPlayer: Forbidden"});
    }
}

TEST_F(VideoPlayerTest, AnUnreadableFileIsReportedAsAnError)
{
    // Bytes no demuxer claims. (An AVI cut off inside its header is not
    // used: GStreamer's decodebin at times drops the demuxer's error while
    // it sets the demuxer up, and the source then never starts nor fails.)
    const std::string path = folder + "/broken.avi";
    std::ofstream(path) << "this is not a video, only a few words of text";
    ASSERT_TRUE(player->open(path));
    ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
    EXPECT_EQ(errors.front().rfind("VideoPlayer: ", 0), 0u) << errors.front();
    EXPECT_EQ(player->state(), VideoPlayer::State::Stopped);
    EXPECT_EQ(ends, 0);
}

}  // namespace video_player_test
