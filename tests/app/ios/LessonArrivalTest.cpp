// A lesson that is not on the device, from the content server to its player,
// as the application runs it: the package and preview the build lays out for
// ./run.sh are served on 127.0.0.1, the content servers come from a settings
// file that replaces the package's (as ./run.sh gives them), the screens are
// the application's, and the alert is the controller's, drawn over the
// scenes. A package that arrives short, oversized or malformed shows the
// alert in the interface language, leaves nothing behind, keeps the older
// copy and lets the learner try again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/ios/HostFixture.h"
#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/ScreenRegistry.h"
#include "foundation/UserDefault.h"
#include "ios/HostOverlay.h"
#include "ios/Screens.h"
#include "platform/FileUtils.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "support/AviClip.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"
#include "support/ZipWriter.h"
#include "text/Label.h"
#include "tutorials/steps/LessonData.h"

namespace lesson_arrival_test {

namespace fs = std::filesystem;
using gxtest::Pixel;
using gxtest::TestHttpServer;
using gxtest::ZipEntry;

class LessonArrivalTest : public iostest::HostFixture {
protected:
    void SetUp() override
    {
        iostest::HostFixture::SetUp();
        if (HasFatalFailure())
            return;
        documents = folder + "/documents/";
        ::setenv("GX_WRITABLE_PATH", documents.c_str(), 1);
        gx::UserDefault::destroyInstance();

        // The content servers as ./run.sh points them at its local server.
        const std::string overrides = folder + "/HostSettings.plist";
        std::ofstream(overrides) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<plist version=\"1.0\"><dict>\n"
                                    "<key>contentServerChinese</key><string>"
                                 << server.url("/cn/")
                                 << "</string>\n"
                                    "<key>contentServerOther</key><string>"
                                 << server.url("/site/") << "</string>\n</dict></plist>\n";
        settings = HostSettings::load(std::string(GX_PACKAGE_DIR) + "/HostSettings.plist", overrides);
        startServices();

        // The application's screens; the downloaded-lesson player reads the
        // lesson it is opened on.
        registerScreens();
        ScreenRegistry::set(Screen::DownloadedLessonPlayer, [this](int) {
            ++playersOpened;
            lesson = std::make_unique<LessonData>(LessonData::load(*global, LessonData::Packaging::Downloaded));
            return gx::Scene::create();
        });

        // The list's row: its download ring and its title.
        ring = gx::ProgressTimer::create(gx::Sprite::create());
        label = gx::Label::createWithSystemFont("Lesson 1", "Arial", 20);
        ring->setVisible(false);
        scene->addChild(ring);
        scene->addChild(label);
    }

    void TearDown() override
    {
        global.reset();
        ScreenRegistry::clear();
        Global* shared = Global::getInstance();
        shared->course = shared->chapter = shared->lesson = 0;
        gx::UserDefault::destroyInstance();
        ::unsetenv("GX_WRITABLE_PATH");
        iostest::HostFixture::TearDown();
    }

    // The learner's state on the first lesson of the second course, whose
    // package the build puts on the site; the hand-over scene reads the
    // application's own.
    Global& makeGlobal(gx::SystemLanguage device)
    {
        Global::Services services;
        services.store = gx::UserDefault::getInstance();
        services.deviceLanguage = [device] { return device; };
        services.readConfig = [] {
            return gx::FileUtils::getInstance()->getValueMapFromFile(std::string(GX_PACKAGE_DIR) + "/config.plist");
        };
        services.settings = &settings;
        global = std::make_unique<Global>(services);
        Global* shared = Global::getInstance();
        global->course = shared->course = 2;
        global->chapter = shared->chapter = 1;
        global->lesson = shared->lesson = 1;
        setLanguage(global->language);
        name = global->tutorialResourceName();
        return *global;
    }

    // The site's package of the lesson, served at both content servers.
    std::vector<unsigned char> servePackageOfTheSite()
    {
        const std::string site = std::string(GX_SITE_DIR) + "/" + name + ".zip";
        EXPECT_TRUE(fs::exists(site)) << site;
        std::vector<unsigned char> bytes = gxtest::fileBytes(site);
        serve(bytes);
        return bytes;
    }
    void serve(const std::vector<unsigned char>& bytes, const TestHttpServer::Delivery& delivery = {})
    {
        server.put("/site/" + name + ".zip", bytes, delivery);
        server.put("/cn/" + name + ".zip", bytes, delivery);
    }
    std::vector<unsigned char> zipOf(const std::vector<ZipEntry>& entries)
    {
        const std::vector<unsigned char> bytes = gxtest::zipBytes(entries, folder + "/made.zip");
        EXPECT_FALSE(bytes.empty());
        return bytes;
    }

    std::string lessonFolder() const { return documents + name + "/"; }

    // Frames of a tenth of a second until the player opens.
    bool runUntilThePlayerOpens()
    {
        return runUntil([this] { return playersOpened > 0; }, 0.1f);
    }

    TestHttpServer server;
    std::unique_ptr<Global> global;
    std::string documents;
    std::string name;
    gx::ProgressTimer* ring = nullptr;
    gx::Label* label = nullptr;
    int playersOpened = 0;
    std::unique_ptr<LessonData> lesson;
};

TEST_F(LessonArrivalTest, ALessonFromTheContentServerOpensInItsPlayer)
{
    Global& g = makeGlobal(gx::SystemLanguage::ENGLISH);
    servePackageOfTheSite();
    g.downloadAndEnterTutorial(name, ring, label);
    EXPECT_EQ(label->getString(), "Downloading...");
    ASSERT_TRUE(runUntilThePlayerOpens());

    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].path, "/site/" + name + ".zip");
    EXPECT_EQ(playersOpened, 1);
    ASSERT_TRUE(lesson);
    EXPECT_TRUE(lesson->isPlayable());
    EXPECT_GT(lesson->stepCount(), 1);
    // The lesson's folder is all the download leaves.
    EXPECT_TRUE(fs::exists(lessonFolder() + "data.plist"));
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
    EXPECT_FALSE(g.downloading);
    EXPECT_TRUE(shown<AlertOverlay>().empty());
}

TEST_F(LessonArrivalTest, ItsPreviewPictureComesFromTheSameServer)
{
    Global& g = makeGlobal(gx::SystemLanguage::ENGLISH);
    // The address as the lesson list forms it: the course's preview word
    // (lesson 2 of the chapter has a picture preview).
    const std::string file = "swiftuiPreview_m1l2.png";
    const std::string site = std::string(GX_SITE_DIR) + "/" + file;
    ASSERT_TRUE(fs::exists(site));
    server.put("/site/" + file, gxtest::fileBytes(site));
    // The close icon comes from the application's package.
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->setSearchPaths({std::string(GX_PACKAGE_DIR) + "/"});
    controller.showRemoteImage(g.contentAddress(file));
    files->setSearchPaths(searchPaths);
    PreviewOverlay* preview = controller.previewContainer();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr; }));
    EXPECT_EQ(server.requests()[0].path, "/site/" + file);
    // Fitted whole into the area inside the margins.
    const gx::Rect box = preview->picture()->getBoundingBox();
    const gx::Rect area = preview->pictureArea();
    EXPECT_LE(box.size.width, area.size.width + 0.5f);
    EXPECT_LE(box.size.height, area.size.height + 0.5f);
    EXPECT_TRUE(std::abs(box.size.width - area.size.width) < 0.5f || std::abs(box.size.height - area.size.height) < 0.5f);
    // The close icon over the picture's top-left corner: its white cross
    // in the middle of its dark disc.
    frame();
    const gx::Rect close = preview->fromPoints(30, 10, 48, 48);
    const Pixel cross = pixel(static_cast<int>(close.getMidX()), static_cast<int>(close.getMidY()));
    EXPECT_GT(cross.r, 200);
    EXPECT_GT(cross.g, 200);
    EXPECT_GT(cross.b, 200);
    const Pixel disc = pixel(static_cast<int>(close.getMidX() - close.size.width * 0.35f), static_cast<int>(close.getMidY()));
    EXPECT_LT(disc.r, 80);
}

TEST_F(LessonArrivalTest, ItsPreviewVideoIsStreamedFromTheSameServer)
{
    Global& g = makeGlobal(gx::SystemLanguage::ENGLISH);
    // A clip of the test's own under the preview's name: the player goes by
    // the bytes it receives.
    gxtest::AviClip clip;
    clip.frameColors = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
    const std::string made = folder + "/clip.avi";
    ASSERT_TRUE(gxtest::writeAviClip(made, clip));
    const std::string file = "swiftuiPreview_m1l1.mp4";
    server.put("/site/" + file, gxtest::fileBytes(made));
    controller.showRemoteVideo(g.contentAddress(file));
    VideoPreviewOverlay* preview = controller.previewContainer2();
    ASSERT_NE(preview, nullptr);
    const gx::Vec2 centre = middle(preview->pictureArea());
    ASSERT_TRUE(runUntil([&] {
        const Pixel p = pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        return p.r < 60 && p.g > 180 && p.b < 60;
    }));
    EXPECT_EQ(server.requests()[0].path, "/site/" + file);
    tap(gx::Vec2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(LessonArrivalTest, QuittingMidDownloadLeavesNoPartialFile)
{
    // The shared Global's download, as the list starts it, and a preview
    // picture, both held by the server halfway.
    makeGlobal(gx::SystemLanguage::ENGLISH);
    Global* shared = Global::getInstance();
    shared->setHostSettings(&settings);
    TestHttpServer::Delivery held;
    held.stopAfter = 20000;
    held.holdAtStop = true;
    const std::vector<unsigned char> bytes = zipOf({{"data.plist", "d"}, {"shot.png", std::string(40000, 'p'), false}});
    serve(bytes, held);
    server.put("/site/swiftuiPreview_m1l1.png", bytes, held);
    const std::string caches = folder + "/caches/";
    auto partialFiles = [](const std::string& in) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(in))
            count += entry.path().filename().string().rfind(".gxdownload-", 0) == 0 ? 1 : 0;
        return count;
    };
    shared->downloadAndEnterTutorial(name, ring, label);
    controller.showRemoteImage(shared->contentAddress("swiftuiPreview_m1l1.png"));
    ASSERT_TRUE(runUntil([&] { return partialFiles(documents) == 1 && partialFiles(caches) == 1; }));

    // The run ends as runApplication ends it.
    controller.applicationWillTerminate();
    controller.stopHostServices();
    EXPECT_FALSE(shared->downloading);
    EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 0);
    EXPECT_EQ(partialFiles(caches), 0u);
    shared->setHostSettings(nullptr);
}

TEST_F(LessonArrivalTest, ABadPackageShowsTheAlertKeepsTheOlderCopyAndCanBeFetchedAgain)
{
    std::vector<ZipEntry> tooMany = {{"data.plist", "d"}};
    for (int i = 1; i <= 4096; ++i)
        tooMany.push_back({"shot" + std::to_string(i) + ".png", "x", false});
    const struct Case {
        const char* what;
        gx::SystemLanguage device;
        bool nextLesson;  // the player's next lesson, else the list's row
        std::vector<unsigned char> bytes;
        bool truncated;
        const char* title;
        const char* message;
    } cases[] = {
        {"cut off midway", gx::SystemLanguage::ENGLISH, false, {}, true, "Network error", "Please try again~"},
        {"more files than a lesson has", gx::SystemLanguage::ENGLISH, true, zipOf(tooMany), false, "Network error",
         "Please try again~"},
        {"not a zip", gx::SystemLanguage::CHINESE, false, {'<', 'h', 't', 'm', 'l', '>'}, false, "网络异常",
         "请您重新尝试~"},
        {"a wrong checksum", gx::SystemLanguage::CHINESE, true,
         zipOf({ZipEntry::lying("data.plist", "steps", std::nullopt, 42u)}), false, "网络异常", "请您重新尝试~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Global& g = makeGlobal(c.device);
        fs::create_directories(lessonFolder());
        std::ofstream(lessonFolder() + "data.plist") << "older";
        if (c.truncated) {
            const std::vector<unsigned char> whole = gxtest::fileBytes(std::string(GX_SITE_DIR) + "/" + name + ".zip");
            TestHttpServer::Delivery cut;
            cut.stopAfter = static_cast<int64_t>(whole.size() / 2);
            serve(whole, cut);
        } else {
            serve(c.bytes);
        }
        if (c.nextLesson) {
            g.lessonPlayerActive = true;
            g.lessonEndShown = true;
            g.downloadAndReplaceTutorial(name, label, ring);
        } else {
            g.downloadAndEnterTutorial(name, ring, label);
        }
        ASSERT_TRUE(runUntil([&] { return !g.downloading; }));
        frame();

        // The alert, drawn over the list.
        const std::vector<AlertOverlay*> alerts = shown<AlertOverlay>();
        ASSERT_EQ(alerts.size(), 1u);
        AlertOverlay* alert = alerts[0];
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        const gx::Rect panel = alert->panelRect();
        const Pixel panelColour = {AlertOverlay::kPanelColor.r, AlertOverlay::kPanelColor.g,
                                   AlertOverlay::kPanelColor.b, 255};
        EXPECT_TRUE(gxtest::near(pixel(static_cast<int>(panel.getMinX()) + 2, static_cast<int>(panel.getMidY())),
                                 panelColour, 2));
        // Nothing lost and nothing left: the older copy as it was, no zip,
        // no partial folder; the row as it was; no hand-over.
        EXPECT_EQ(gxtest::fileText(lessonFolder() + "data.plist"), "older");
        EXPECT_EQ(std::distance(fs::directory_iterator(lessonFolder()), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(documents), fs::directory_iterator()), 1);
        EXPECT_EQ(label->getString(), "Lesson 1");
        EXPECT_FALSE(ring->isVisible());
        EXPECT_EQ(playersOpened, 0);

        tap(middle(alert->buttonRect(0)));
        EXPECT_TRUE(shown<AlertOverlay>().empty());
        fs::remove_all(lessonFolder());
    }

    // The learner taps again, and the server now has the package whole.
    Global& g = makeGlobal(gx::SystemLanguage::ENGLISH);
    fs::create_directories(lessonFolder());
    std::ofstream(lessonFolder() + "data.plist") << "older";
    servePackageOfTheSite();
    g.lessonPlayerActive = true;
    g.lessonEndShown = true;
    g.downloadAndReplaceTutorial(name, label, ring);
    ASSERT_TRUE(runUntilThePlayerOpens());
    EXPECT_NE(gxtest::fileText(lessonFolder() + "data.plist"), "older");
    ASSERT_TRUE(lesson);
    EXPECT_TRUE(lesson->isPlayable());
    EXPECT_TRUE(shown<AlertOverlay>().empty());
}

}  // namespace lesson_arrival_test
