// The previews of a lesson list as the learner opens them: the row's preview
// button, the application controller's preview drawn over the list, and the
// picture or the video the build made for the site, served on 127.0.0.1.
// What shows is read back from the screen; a tap closes each preview.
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
#include "support/TestHttpServer.h"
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
    void serve(const std::string& file)
    {
        server.put("/site/" + file, gxtest::fileBytes(std::string(GX_SITE_DIR) + "/" + file));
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

    // Frames, 5 ms of real time apart, until `done` holds (20 s at most).
    bool runUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static int brightness(const Pixel& p) { return (p.r + p.g + p.b) / 3; }

    gxtest::TestHttpServer server;
    HostSettings settings;
    AppController controller;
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

}  // namespace list_previews_test
}  // namespace shelltest
