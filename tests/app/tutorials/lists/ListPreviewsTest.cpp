// The previews of a lesson list as the learner opens them: the row's preview
// button, the application controller's preview drawn over the list, and the
// picture or the video the build made for the site, served on 127.0.0.1; a
// video held back by the server, and videos the server refuses. What shows
// is read back from the screen; a tap closes each preview.
#include "app/core/shell/ShellFixture.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/shell/TopBar.h"
#include "host/VideoPlayer.h"
#include "ios/AppController.h"
#include "ios/HostOverlay.h"
#include "platform/image/Image.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"
#include "text/Label.h"
#include "tutorials/lists/SceanList.h"
#include "ui/extension/TableView.h"

namespace shelltest {
namespace list_previews_test {

using gxtest::Pixel;

// The lesson lists of the phone's design, the controller's host services
// over them (a screen of 667 x 375 points) and the content servers at the
// test's server, which serves the site's files.
class ListPreviewsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        if (HasFatalFailure())
            return;
        useLanguage("en");
        openScreen(1334, 750);
        settings.contentServerChinese = server.url("/site/");
        settings.contentServerOther = server.url("/site/");
        Global::getInstance()->setHostSettings(&settings);
        HostServiceOptions options;
        options.pointScale = 2.0f;
        options.settings = &settings;
        options.video.audioSink = "none";
        controller.startHostServices(options);
    }

    void TearDown() override
    {
        controller.stopHostServices();
        Global::getInstance()->setHostSettings(nullptr);
        ShellTest::TearDown();
    }

    // Serves the site's file where the content server's address leads.
    void serve(const std::string& file, const gxtest::TestHttpServer::Delivery& delivery = {})
    {
        server.put("/site/" + file, gxtest::fileBytes(std::string(GX_SITE_DIR) + "/" + file), delivery);
    }

    // Opens the chapter's lesson list and lets its table rise into place.
    SceanList* openList(int course, int chapter)
    {
        Global* global = Global::getInstance();
        global->course = course;
        global->chapter = chapter;
        SceanList* list = SceanList::create();
        start(list);
        run(1.5f);
        return list;
    }

    // Taps the preview button of the row of `lesson` (among the top rows).
    void tapPreviewButton(SceanList* list, int lesson)
    {
        auto* table = dynamic_cast<gx::extension::TableView*>(list->getChildByTag(TopBar::kTableTag));
        ASSERT_NE(table, nullptr);
        const float top = table->getPositionY() + table->getViewSize().height;
        tap(table->getPositionX() + list->previewPosition.x,
            top - list->rowHeight * (static_cast<float>(lesson) - 0.5f));
    }

    // Frames, 5 ms of real time apart, until `done` holds (60 s at most).
    bool runUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static int brightness(const Pixel& p) { return (p.r + p.g + p.b) / 3; }

    // Course 2, chapter 2, whose lessons 1 and 2 have video previews: the
    // server sends the first video whole and holds the second back, not a
    // byte of it, until the test lets it go. Opens the list and taps lesson
    // 1's preview button; videoPreview is the preview that opens.
    SceanList* openTwoVideos()
    {
        serve(kFirstVideo);
        gxtest::TestHttpServer::Delivery held;
        held.stopAfter = 0;
        held.holdAtStop = true;
        serve(kSecondVideo, held);
        SceanList* list = openList(2, 2);
        tapPreviewButton(list, 1);
        videoPreview = controller.previewContainer2();
        return list;
    }

    // Whether a point of the video preview's picture area away from
    // "Loading..." is lit: the lesson's light screen while a video plays,
    // the dark veil without it.
    bool lit()
    {
        const gx::Rect area = videoPreview->pictureArea();
        return brightness(pixelAt(area.getMidX(), area.getMinY() + area.size.height / 4.0f)) > 150;
    }

    static constexpr const char* kFirstVideo = "swiftuiPreview_m2l1.mp4";
    static constexpr const char* kSecondVideo = "swiftuiPreview_m2l2.mp4";

    gxtest::TestHttpServer server;
    HostSettings settings;
    AppController controller;
    VideoPreviewOverlay* videoPreview = nullptr;
};

TEST_F(ListPreviewsTest, APicturePreviewShowsTheLessonsPictureUntilATap)
{
    // Course 2, chapter 1: lesson 2's preview is a picture.
    const std::string file = "swiftuiPreview_m1l2.png";
    serve(file);
    gx::Image expected;
    ASSERT_TRUE(expected.initWithImageFile(std::string(GX_SITE_DIR) + "/" + file));
    SceanList* list = openList(2, 1);
    tapPreviewButton(list, 2);
    PreviewOverlay* preview = controller.previewContainer();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr; }));
    EXPECT_EQ(server.requests().back().path, "/site/" + file);
    frame(kFrame);

    // The picture's middle, drawn in the middle of the preview's area.
    const auto bytes = static_cast<int>(expected.getDataLen() / (expected.getWidth() * expected.getHeight()));
    const unsigned char* middle =
        expected.getData() + (expected.getHeight() / 2 * expected.getWidth() + expected.getWidth() / 2) * bytes;
    const gx::Rect area = preview->pictureArea();
    const Pixel shown = pixelAt(area.getMidX(), area.getMidY());
    EXPECT_TRUE(gxtest::near(shown, Pixel{middle[0], middle[1], middle[2], 255}, 24)) << shown;

    tap(width / 2, height / 2);
    EXPECT_FALSE(preview->isVisible());
    frame(kFrame);
    EXPECT_FALSE(gxtest::near(pixelAt(area.getMidX(), area.getMidY()), shown, 24));
}

TEST_F(ListPreviewsTest, AVideoPreviewPlaysTheLessonsVideoUntilATap)
{
    // Course 2, chapter 2: lesson 1's preview is a video.
    const std::string file = "swiftuiPreview_m2l1.mp4";
    serve(file);
    SceanList* list = openList(2, 2);
    const Pixel listShown = pixelAt(width / 2, height / 2);
    tapPreviewButton(list, 1);
    VideoPreviewOverlay* preview = controller.previewContainer2();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The video's frames come and are drawn over the veil (the lesson's light
    // screen where the veil is dark) while the video plays on. A slow
    // pipeline start only makes the wait longer.
    const gx::Rect area = preview->pictureArea();
    ASSERT_TRUE(runUntil([&] {
        const host::VideoPlayer* player = preview->player()->moviePlayer();
        return preview->picture() != nullptr && player && player->position() > 0.5 &&
               brightness(pixelAt(area.getMidX(), area.getMidY())) > 150;
    }));
    EXPECT_EQ(server.requests().back().path, "/site/" + file);

    tap(width / 2, height / 2);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->player()->moviePlayer()->state(), host::VideoPlayer::State::Paused);
    frame(kFrame);
    EXPECT_TRUE(gxtest::near(pixelAt(width / 2, height / 2), listShown, 2))
        << pixelAt(width / 2, height / 2) << " " << listShown;
}

TEST_F(ListPreviewsTest, ASecondVideoPreviewShowsLoadingUntilItsOwnFirstFrame)
{
    SceanList* list = openTwoVideos();
    VideoPreviewOverlay* preview = videoPreview;
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr && lit(); }));
    tap(width / 2, height / 2);
    EXPECT_FALSE(preview->isVisible());

    // The second preview: nothing but the veil and "Loading..." while its
    // video has not come, in every frame drawn until the server has been
    // asked for it and for a few frames after.
    tapPreviewButton(list, 2);
    EXPECT_TRUE(preview->isVisible());
    frame(kFrame);
    int stale = 0;
    auto loadingOnly = [&] {
        if (preview->picture() != nullptr || lit())
            ++stale;
        return preview->loadingLabel() && preview->loadingLabel()->isVisible();
    };
    ASSERT_TRUE(runUntil(
        [&] { return loadingOnly() && server.requests().back().path == std::string("/site/") + kSecondVideo; }));
    for (int i = 0; i < 10; ++i) {
        frame(kFrame);
        EXPECT_TRUE(loadingOnly());
    }
    EXPECT_EQ(stale, 0) << "frames that showed the previous video";

    // Let go, the second video shows.
    server.release();
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr && lit(); }));
    tap(width / 2, height / 2);
}

TEST_F(ListPreviewsTest, AClosedVideoPreviewFetchesNothingMoreAndItsButtonStartsItAfresh)
{
    // The first video played, then the second, stalled.
    SceanList* list = openTwoVideos();
    VideoPreviewOverlay* preview = videoPreview;
    ASSERT_NE(preview, nullptr);
    const std::string played = std::string("/site/") + kFirstVideo;
    const std::string stalled = std::string("/site/") + kSecondVideo;
    ASSERT_TRUE(runUntil([&] {
        const host::VideoPlayer* player = preview->player()->moviePlayer();
        return player && player->position() > 0.5 && lit();
    }));
    tap(width / 2, height / 2);
    const size_t playedAsked = server.requestsFor(played);

    // The stalled video, closed while it loads: it hangs up, which only a
    // source taken down does (one that went on would wait for the server,
    // which gives up first, and would then ask again).
    tapPreviewButton(list, 2);
    ASSERT_TRUE(runUntil([&] { return server.requestsFor(stalled) == 1; }));
    tap(width / 2, height / 2);
    EXPECT_FALSE(preview->isVisible());
    ASSERT_TRUE(runUntil([&] { return server.abandoned() == 1; }));
    EXPECT_EQ(server.requestsFor(stalled), 1u);

    // Its button again: asked for afresh, and it plays.
    tapPreviewButton(list, 2);
    EXPECT_TRUE(preview->isVisible());
    ASSERT_TRUE(runUntil([&] { return server.requestsFor(stalled) == 2; }));
    server.release();
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr && lit(); }));
    // Whatever the first video's player sent as it was let go was sent
    // before any of the second video's requests.
    EXPECT_EQ(server.requestsFor(played), playedAsked);
    tap(width / 2, height / 2);
}

TEST_F(ListPreviewsTest, AFailedVideoPreviewShowsLoadingOnlyAndClosingItFetchesNothing)
{
    // Course 2, chapter 2, its content server under /loop/: lesson 1's video
    // redirects to itself for ever; lesson 2's is refused with a reason
    // phrase that would clear a terminal, ring and back over the line's
    // start. Each is opened, and closed, twice.
    settings.contentServerOther = server.url("/loop/site/");
    gxtest::TestHttpServer::Delivery refusal;
    refusal.status = "403 Go\x1b[2J\x07\b\baway";
    const std::string refused = "swiftuiPreview_m2l2.mp4";
    server.put("/loop/site/" + refused, gxtest::fileBytes(std::string(GX_SITE_DIR) + "/" + refused), refusal);
    SceanList* list = openList(2, 2);
    const struct Case {
        int lesson;
        size_t requests;  // per open
        std::string line;
    } cases[] = {
        {1, 11,
         "UIVideoViewWrapperIos: VideoPlayer: more than 10 redirects, the last from " +
             server.url("/loop/site/swiftuiPreview_m2l1.mp4") + "\n"},
        {2, 1, "UIVideoViewWrapperIos: VideoPlayer: Go?[2J???away\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson);
        gxtest::LogCapture log;
        auto said = [&] {
            std::vector<std::string> lines;
            for (const std::string& line : log.lines())
                if (line.find("VideoPlayer") != std::string::npos)
                    lines.push_back(line);
            return lines;
        };
        const size_t before = server.requests().size();
        for (size_t open = 1; open <= 2; ++open) {
            tapPreviewButton(list, c.lesson);
            VideoPreviewOverlay* preview = controller.previewContainer2();
            ASSERT_NE(preview, nullptr);
            ASSERT_TRUE(runUntil([&] { return said().size() == open; }));
            EXPECT_EQ(server.requests().size(), before + open * c.requests);
            frame(kFrame);
            EXPECT_TRUE(preview->isVisible());
            EXPECT_EQ(preview->picture(), nullptr);
            ASSERT_NE(preview->loadingLabel(), nullptr);
            EXPECT_TRUE(preview->loadingLabel()->isVisible());

            // Closed, the preview leaves its failed video as it is.
            tap(width / 2, height / 2);
            EXPECT_FALSE(preview->isVisible());
            EXPECT_EQ(preview->player()->moviePlayer()->state(), host::VideoPlayer::State::Stopped);
        }
        EXPECT_EQ(said(), std::vector<std::string>(2, c.line));
        EXPECT_EQ(server.requests().size(), before + 2 * c.requests);
    }
}

}  // namespace list_previews_test
}  // namespace shelltest
