// The host services of the application controller on real Linux services:
// alerts and previews drawn by the engine over the scenes and taking their
// touches, addresses opened with the desktop's handler (a recording one
// here) and never through a shell, the clipboard, a video played frame by
// frame, and speech heard through the sound output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/ios/HostFixture.h"
#include "audio/AudioOutput.h"
#include "core/Global.h"
#include "core/HostBridge.h"
#include "core/HostSettings.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "host/Clipboard.h"
#include "host/OpenURL.h"
#include "ios/AppController.h"
#include "ios/HostOverlay.h"
#include "ios/HostTexts.h"
#include "ios/SpeechPlayer.h"
#include "platform/image/Image.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"
#include "scene/Sprite.h"
#include "support/AviClip.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/PngEncode.h"
#include "support/TestHttpServer.h"
#include "text/Label.h"

#include <png.h>

namespace host_services_test {

namespace fs = std::filesystem;
using gxtest::Pixel;

class HostServicesTest : public iostest::HostFixture {
protected:
    void SetUp() override
    {
        iostest::HostFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The desktop's handler: a program that writes down what it opens.
        opened = folder + "/opened.txt";
        const std::string opener = folder + "/opener";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
        ::chmod(opener.c_str(), 0755);
        host::setURLOpener(opener);

        settings.newsPageAddress = "https://ios-tutorials.example/blogsXcode.html";
        settings.questionMailRecipient = "questions@ios-tutorials.example";
        settings.reviewPageAddress = "https://ios-tutorials.example/store/ios-tutorials?action=write-review";
        settings.storePageAddresses = {{"us", "https://ios-tutorials.example/store/us"},
                                       {"cn", "https://ios-tutorials.example/store/cn"}};
        startServices();
    }

    void TearDown() override
    {
        host::setURLOpener("");
        iostest::HostFixture::TearDown();
    }

    // The addresses the desktop's handler was given, waiting for `count`.
    std::vector<std::string> openedAddresses(size_t count)
    {
        std::vector<std::string> lines;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            lines.clear();
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count || std::chrono::steady_clock::now() > until)
                return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string opened;
};

TEST_F(HostServicesTest, TheControllerIsTheHostBridgeWhileItsServicesRun)
{
    EXPECT_EQ(HostBridge::get(), &controller);
    controller.stopHostServices();
    EXPECT_NE(HostBridge::get(), &controller);
}

TEST_F(HostServicesTest, AnAlertShowsOverTheScenesUntilItsButton)
{
    // Touches the scene would hear.
    int sceneTouches = 0;
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](gx::Touch*, gx::Event*) {
        ++sceneTouches;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);

    gxtest::LogCapture log;
    controller.showInfo("Please try again~", "Network error");
    EXPECT_TRUE(log.hasLine("AppController: alert \"Network error\": Please try again~"));
    const std::vector<AlertOverlay*> alerts = shown<AlertOverlay>();
    ASSERT_EQ(alerts.size(), 1u);
    AlertOverlay* alert = alerts[0];
    EXPECT_EQ(alert->title(), "Network error");
    EXPECT_EQ(alert->message(), "Please try again~");
    EXPECT_EQ(alert->buttons(), std::vector<std::string>{"Ok"});

    // The alert stays while the scene beneath changes.
    gx::Scene* next = gx::Scene::create();
    next->addChild(gx::LayerColor::create(kSceneColor, kWidth, kHeight));
    director->replaceScene(next);
    frame();
    frame();
    const gx::Rect panel = alert->panelRect();
    const Pixel panelColour = {AlertOverlay::kPanelColor.r, AlertOverlay::kPanelColor.g, AlertOverlay::kPanelColor.b, 255};
    EXPECT_TRUE(gxtest::near(pixel(static_cast<int>(panel.getMinX()) + 2, static_cast<int>(panel.getMidY())),
                             panelColour, 2));
    const Pixel dimmed = pixel(2, 2);
    EXPECT_LT(dimmed.r, kSceneColor.r - 40);

    // A tap beside the button is the alert's, and does nothing.
    tap(gx::Vec2(4, 4));
    EXPECT_EQ(shown<AlertOverlay>().size(), 1u);
    tap(middle(alert->buttonRect(0)));
    EXPECT_TRUE(shown<AlertOverlay>().empty());
    EXPECT_EQ(sceneTouches, 0);
    frame();
    EXPECT_TRUE(gxtest::near(pixel(2, 2), Pixel{kSceneColor.r, kSceneColor.g, kSceneColor.b, 255}, 1));
}

TEST_F(HostServicesTest, TheReviewPromptOpensTheReviewPageWithItsFirstButton)
{
    setLanguage("de");
    controller.askForReview();
    ASSERT_EQ(shown<AlertOverlay>().size(), 1u);
    AlertOverlay* alert = shown<AlertOverlay>()[0];
    EXPECT_EQ(alert->title(), "Glückwunsch!");
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"Bewerte es", "NEIN"}));
    frame();
    tap(middle(alert->buttonRect(1)));
    EXPECT_TRUE(shown<AlertOverlay>().empty());

    controller.askForReview();
    frame();
    tap(middle(shown<AlertOverlay>()[0]->buttonRect(0)));
    EXPECT_EQ(openedAddresses(1), std::vector<std::string>{settings.reviewPageAddress});

    // The review after the third course and the top bar's go to the page.
    controller.askForReviewWhenEndC3();
    controller.showReview();
    EXPECT_EQ(openedAddresses(3).size(), 3u);
}

TEST_F(HostServicesTest, TheQuestionMailIsAMailtoAddressForTheDesktop)
{
    setLanguage("cn");
    Global::getInstance()->course = 2;
    controller.sendMail(3, 12);
    const std::vector<std::string> addresses = openedAddresses(1);
    ASSERT_EQ(addresses.size(), 1u);
    EXPECT_EQ(addresses[0], hosttexts::questionMailAddress(settings.questionMailRecipient, true, 2, 3, 12));
    EXPECT_EQ(addresses[0].rfind("mailto:questions@ios-tutorials.example?subject=", 0), 0u);
}

// Nothing opens the address: the question mail says it failed as a mail
// that could not be sent does, the review and news pages that the page could
// not be opened; an alert without a title.
TEST_F(HostServicesTest, AskRateUsAndTheNewsSayWhenTheAddressCannotBeOpened)
{
    const std::string failing = folder + "/failing-opener";
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";  // no handler for the address
    ::chmod(failing.c_str(), 0755);
    const std::string missing = folder + "/no-such-opener";
    const auto rateFromThePrompt = [this] {
        controller.askForReview();
        frame();
        tap(middle(shown<AlertOverlay>().at(0)->buttonRect(0)));
    };
    const auto askWithoutRecipient = [this] {
        settings.questionMailRecipient.clear();
        controller.sendMail(3, 12);
        settings.questionMailRecipient = "questions@ios-tutorials.example";
    };
    const std::string pageNotOpened = "The page could not be opened.";
    struct Case {
        const char* what;
        std::string opener;
        std::string language;
        std::function<void()> service;
        std::string message;
    };
    const Case cases[] = {
        {"ask, no opener", missing, "en", [this] { controller.sendMail(3, 12); }, "Failed."},
        {"ask, the opener fails", failing, "cn", [this] { controller.sendMail(3, 12); }, "邮件发送失败。"},
        {"ask, no recipient", folder + "/opener", "fr", askWithoutRecipient, "Failed."},
        {"rate us, no opener", missing, "cn", [this] { controller.showReview(); }, "无法打开该页面。"},
        {"rate us, the opener fails", failing, "en", [this] { controller.showReview(); }, pageNotOpened},
        {"the review prompt's rate button, the opener fails", failing, "en", rateFromThePrompt, pageNotOpened},
        {"the news page, the opener fails", failing, "es", [this] { controller.buildWebView(); },
         "No se ha podido abrir la página."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::setURLOpener(c.opener);
        setLanguage(c.language);
        gxtest::LogCapture log;
        c.service();
        ASSERT_TRUE(runUntil([this] { return !shown<AlertOverlay>().empty(); })) << "no alert";
        AlertOverlay* alert = shown<AlertOverlay>()[0];
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_TRUE(log.contains("AppController: cannot open") || log.contains("AppController: no recipient"));
        frame();
        tap(middle(alert->buttonRect(0)));
        EXPECT_TRUE(shown<AlertOverlay>().empty());
    }

    // A handler that opens the address shows nothing.
    host::setURLOpener(folder + "/opener");
    controller.sendMail(3, 12);
    ASSERT_EQ(openedAddresses(1).size(), 1u);
    for (int i = 0; i < 20; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(shown<AlertOverlay>().empty());
}

TEST_F(HostServicesTest, AnAlertKeepsItsShareOfTheScreenOnEveryPhoneAndTablet)
{
    // Design sizes, with the design units in a point of the device they are
    // chosen for.
    struct Case {
        const char* what;
        float width;
        float height;
        float pointScale;
    };
    const Case phone = {"1334 x 750 phone", 1334, 750, 2};
    const Case cases[] = {
        {"2048 x 1536 tablet", 2048, 1536, 2}, {"2388 x 1668 tablet", 2388, 1668, 2},
        {"2224 x 1668 tablet", 2224, 1668, 2}, {"2436 x 1125 phone", 2436, 1125, 3},
        {"2688 x 1242 phone", 2688, 1242, 3},  {"2208 x 1242 phone", 2208, 1242, 3},
    };
    // The share alert's panel on a screen of that design.
    const auto panelOn = [this](const Case& c) {
        director->getOpenGLView()->setDesignResolutionSize(c.width, c.height, gx::ResolutionPolicy::SHOW_ALL);
        HostServiceOptions options;
        options.pointScale = c.pointScale;
        options.settings = &settings;
        options.video.audioSink = "none";
        controller.startHostServices(options);
        controller.shareApp("I learn iOS development with this app");
        const std::vector<AlertOverlay*> alerts = shown<AlertOverlay>();
        return alerts.size() == 1 ? alerts[0]->panelRect().size : gx::Size::ZERO;
    };
    const gx::Size reference = panelOn(phone);
    ASSERT_GT(reference.width, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gx::Size panel = panelOn(c);
        ASSERT_GT(panel.width, 0.0f);
        // As large as on the phone in the screen's tighter direction (the
        // width of a tablet, the height of a longer phone), and the same
        // shape: its text grows with it.
        const bool narrower = c.width / c.height < phone.width / phone.height;
        const float share = narrower ? panel.width / c.width : panel.height / c.height;
        const float phoneShare = narrower ? reference.width / phone.width : reference.height / phone.height;
        EXPECT_NEAR(share / phoneShare, 1.0f, 0.03f);
        EXPECT_NEAR((panel.height / panel.width) / (reference.height / reference.width), 1.0f, 0.03f);
    }
}

TEST_F(HostServicesTest, AScreenshotIsOpaqueAsTheScreenShowsIt)
{
    // A translucent veil over the scene: blending leaves the frame's alpha
    // below 255 there.
    scene->addChild(gx::LayerColor::create(gx::Color4B(255, 255, 255, 128), kWidth, kHeight));
    frame();
    const std::string path = folder + "/screenshot.png";
    ASSERT_TRUE(writeScreenshot(*gxtest::GLTestContext::get(), path));
    gx::Image image;
    ASSERT_TRUE(image.initWithImageFile(path));
    ASSERT_EQ(image.getWidth(), kWidth);
    ASSERT_EQ(image.getHeight(), kHeight);
    const unsigned char* rgba = image.getData();
    size_t translucent = 0;
    for (size_t i = 3; i < static_cast<size_t>(kWidth) * kHeight * 4; i += 4)
        translucent += rgba[i] != 255;
    EXPECT_EQ(translucent, 0u);
    // The colours are those shown: the scene seen through the veil.
    const unsigned char* middle = rgba + (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    EXPECT_TRUE(gxtest::near(Pixel{middle[0], middle[1], middle[2], middle[3]}, Pixel{228, 148, 148, 255}, 2))
        << Pixel{middle[0], middle[1], middle[2], middle[3]};
}

TEST_F(HostServicesTest, OnlyWebAndMailAddressesAreOpenedAndNothingThroughAShell)
{
    const std::string made = folder + "/made";
    gxtest::LogCapture log;
    const std::string refused[] = {
        "file:///etc/passwd",
        "javascript:alert(1)",
        "https://x.example/$(touch " + made + ")",
        "itms-apps://itunes.apple.com/app/id1?action=write-review",
        "-n https://x.example/",
    };
    for (const std::string& address : refused) {
        settings.newsPageAddress = address;
        controller.buildWebView();
        EXPECT_TRUE(log.contains("AppController: cannot open \"" + address + "\"")) << address;
    }
    settings.newsPageAddress = "https://x.example/a;touch%20" + made + "`touch " + made + "`";
    controller.buildWebView();  // refused too: a space
    settings.newsPageAddress = "https://x.example/$(touch%20" + made + ")&&touch%20" + made;
    controller.buildWebView();  // printable: handed over as one argument
    controller.removeWebView();
    EXPECT_EQ(openedAddresses(1), std::vector<std::string>{settings.newsPageAddress});
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(HostServicesTest, SharingPutsTheTextOnTheClipboardAndSaysSo)
{
    controller.shareApp("I learn iOS development with this app");
    EXPECT_EQ(host::clipboardText(), "I learn iOS development with this app\nhttps://ios-tutorials.example/store/us");
    ASSERT_EQ(shown<AlertOverlay>().size(), 1u);
    EXPECT_EQ(shown<AlertOverlay>()[0]->message(), hosttexts::sharedMessage("en"));

    setLanguage("cn");
    controller.shareApp("一起学习iOS开发");
    EXPECT_EQ(host::clipboardText(), "一起学习iOS开发\nhttps://ios-tutorials.example/store/cn");
}

TEST_F(HostServicesTest, APicturePreviewIsFetchedAndShownUntilATap)
{
    gxtest::TestHttpServer server;
    std::vector<uint8_t> green(64 * 32 * 3);
    for (size_t i = 0; i < green.size(); i += 3)
        green[i + 1] = 200;
    server.put("/site/xcodePreview_m1l3.png", gxtest::encodePng(64, 32, PNG_COLOR_TYPE_RGB, green));

    controller.showRemoteImage(server.url("/site/xcodePreview_m1l3.png"));
    PreviewOverlay* preview = controller.previewContainer();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->loadingLabel()->getString(), "Loading...");
    ASSERT_TRUE(runUntil([&] { return preview->picture() != nullptr; }));
    frame();
    const gx::Vec2 centre = middle(preview->pictureArea());
    EXPECT_TRUE(gxtest::near(pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)), Pixel{0, 200, 0, 255}, 2));
    // Fitted whole: 64 x 32 into the area's width.
    EXPECT_NEAR(preview->picture()->getBoundingBox().size.width, preview->pictureArea().size.width, 0.5f);

    tap(gx::Vec2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_FALSE(preview->isVisible());

    // A second preview reuses the overlay and shows "Loading..." until its
    // picture comes: this one never does.
    gxtest::LogCapture log;
    controller.showRemoteImage(server.url("/site/missing.png"));
    EXPECT_EQ(controller.previewContainer(), preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->picture(), nullptr);
    ASSERT_TRUE(runUntil([&] { return log.contains("AppController: cannot fetch the preview"); }));
    frame();
    EXPECT_EQ(preview->picture(), nullptr);
    const Pixel veiled = pixel(static_cast<int>(centre.x), 4);
    EXPECT_LT(veiled.r, 40);
    EXPECT_LT(veiled.g, 40);
}

TEST_F(HostServicesTest, AVideoPreviewPlaysItsFramesInALoop)
{
    gxtest::AviClip clip;
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    clip.frameColors = {red, red, green, green, blue, blue};
    // Each colour shows for 0.4 s, longer than a frame of this fixture takes
    // in the slowest (ThreadSanitizer) build on a busy machine.
    clip.framesPerSecond = 5;
    const std::string path = folder + "/preview.avi";
    ASSERT_TRUE(gxtest::writeAviClip(path, clip));

    controller.showRemoteVideo(path);
    VideoPreviewOverlay* preview = controller.previewContainer2();
    ASSERT_NE(preview, nullptr);
    const gx::Vec2 centre = middle(preview->pictureArea());
    auto colour = [&] {
        const Pixel p = pixel(static_cast<int>(centre.x), static_cast<int>(centre.y));
        auto on = [](uint8_t v) { return v > 180 ? 1u : (v < 60 ? 0u : 2u); };
        return on(p.r) << 8 | on(p.g) << 4 | on(p.b);
    };
    // Red, green and blue in turn, then red again: the video loops. A slow
    // start may drop the frames that were due while the pipeline started
    // (the first red is followed by blue), so any pass of the loop counts.
    std::vector<unsigned> seen;
    const std::vector<unsigned> loop = {0x100, 0x010, 0x001, 0x100};
    ASSERT_TRUE(runUntil([&] {
        const unsigned now = colour();
        if ((now == 0x100 || now == 0x010 || now == 0x001) && (seen.empty() || seen.back() != now))
            seen.push_back(now);
        return std::search(seen.begin(), seen.end(), loop.begin(), loop.end()) != seen.end();
    })) << ::testing::PrintToString(seen);

    tap(gx::Vec2(kWidth / 2.0f, kHeight / 2.0f));
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(preview->player()->moviePlayer()->state(), host::VideoPlayer::State::Paused);
}

TEST_F(HostServicesTest, AVideoPreviewRedirectedToPlainHttpElsewhereKeepsLoading)
{
    // The preview's address answers with a redirect to plain http on
    // another host: the redirect is refused before it is made, once, and
    // the preview goes on saying "Loading...".
    gxtest::TestHttpServer server;
    const std::string elsewhere = "http://videos.example:" + std::to_string(server.port()) + "/preview.avi";
    gxtest::LogCapture log;
    controller.showRemoteVideo(server.url("/goto?" + elsewhere));
    VideoPreviewOverlay* preview = controller.previewContainer2();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(runUntil([&] { return log.contains("refused the redirect"); }));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->picture(), nullptr);
    ASSERT_NE(preview->loadingLabel(), nullptr);
    EXPECT_TRUE(preview->loadingLabel()->isVisible());
    EXPECT_EQ(preview->loadingLabel()->getString(), "Loading...");
    std::vector<std::string> lines;  // of the video (the fixture has no close icon to load)
    for (const std::string& line : log.lines())
        if (line.find("VideoPlayer") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_NE(lines.front().find("refused the redirect from " + server.url("/goto?" + elsewhere) + " to " + elsewhere),
              std::string::npos)
        << lines.front();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().path, "/goto?" + elsewhere);
}

class SpeechServiceTest : public HostServicesTest {
protected:
    void SetUp() override
    {
        GxSound::AudioOutput::select(GxSound::AudioOutputKind::Loopback);
        HostServicesTest::SetUp();
    }
    void TearDown() override
    {
        HostServicesTest::TearDown();
        GxSound::AudioOutput::select(GxSound::AudioOutputKind::System);
    }

    static double rms(const std::vector<float>& stereo)
    {
        double sum = 0.0;
        for (float v : stereo)
            sum += static_cast<double>(v) * v;
        return stereo.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(stereo.size()));
    }
    static std::vector<float> render(int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_TRUE(GxSound::AudioOutput::render(out.data(), frames));
        return out;
    }
};

TEST_F(SpeechServiceTest, ATipIsHeardUntilSpeechIsStopped)
{
    setLanguage("cn");
    controller.say("点击重新运行按钮||运行,执行");
    EXPECT_EQ(controller.speech()->state(), SpeechPlayer::State::Synthesising);
    ASSERT_TRUE(runUntil([&] { return controller.speech()->state() == SpeechPlayer::State::Speaking; }));
    const double heard = rms(render(8820));
    EXPECT_GT(heard, 0.01);
    EXPECT_LT(heard, 0.8);

    // Stopped at once: the utterance and its hold on the output are gone.
    controller.shutUp();
    EXPECT_EQ(controller.speech()->state(), SpeechPlayer::State::Idle);
    EXPECT_FALSE(GxSound::AudioOutput::isOpen());
}

TEST_F(SpeechServiceTest, ANewTextReplacesTheOneOnItsWay)
{
    controller.say("First, open the project navigator and select the main storyboard file.");
    controller.say("Run.");
    ASSERT_TRUE(runUntil([&] { return controller.speech()->state() == SpeechPlayer::State::Speaking; }));
    // Only the short text: it ends within a second and a half.
    render(44100 + 22050);
    EXPECT_EQ(rms(render(4410)), 0.0);
}

TEST_F(SpeechServiceTest, ATextWithShellCharactersIsOnlySpoken)
{
    const std::string made = folder + "/made";
    controller.say("$(touch " + made + "); `touch " + made + "` | touch " + made + " && touch " + made);
    ASSERT_TRUE(runUntil([&] { return controller.speech()->state() == SpeechPlayer::State::Speaking; }));
    EXPECT_GT(rms(render(8820)), 0.01);
    EXPECT_FALSE(fs::exists(made));
}

}  // namespace host_services_test
