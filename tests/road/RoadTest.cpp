// A learner's whole road through the application as built, at a phone's and a
// tablet's size: home, a chapter, a built-in lesson played by hand to its end
// and the one after it, a lesson of another course downloaded from a content
// server on 127.0.0.1 and watched, with the next one downloaded at its end, a
// practice round to its result page, the wrong-answer book, the interface in
// Arabic and then Japanese; then the application is quit and started again on
// the same folders and keeps the progress, the score, the credits and the
// language. Only touches go in; every screen is checked by its scene, its
// visible nodes and its pixels.
//
// With GX_ROAD_PICTURES=<folder> the screenshots of the road are taken once
// each screen's animations have ended and kept there, named
// <width>x<height>-<nn>-<screen>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "core/CourseModel.h"
#include "core/shell/TopBar.h"
#include "foundation/Value.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "quizzes/QuestionScreen.h"
#include "quizzes/QuizBank.h"
#include "quizzes/SceanShuaTi.h"
#include "road/AppDriver.h"
#include "road/RoadSteps.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "support/TestHttpServer.h"
#include "tutorials/player/LessonPlayer.h"

namespace road_test {

using roadtest::AppDriver;
using roadtest::NodeInfo;
using roadtest::Nodes;

using roadtest::kGxLabel;
using roadtest::kGxSprite;
using roadtest::kLessonWait;
using roadtest::kSceneWait;

struct Rgb {
    int r, g, b;
};

// The shell's background and its top strip.
const Rgb kBackground = {50, 56, 64};
const Rgb kStrip = {82, 86, 91};

// A screenshot's pixels, RGBA rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    bool empty() const { return rgba.empty(); }
};

const unsigned char* pixelAt(const Picture& image, int x, int y)
{
    return image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
}

bool near(const unsigned char* pixel, const Rgb& colour, int tolerance = 2)
{
    return std::abs(pixel[0] - colour.r) <= tolerance && std::abs(pixel[1] - colour.g) <= tolerance &&
           std::abs(pixel[2] - colour.b) <= tolerance;
}

// Distinct colours on a coarse grid over the box: a drawn screen has many,
// a blank or stalled one few.
size_t coloursIn(const Picture& image, float cx, float cy, float w, float h)
{
    std::set<uint32_t> colours;
    const int left = std::max(0, static_cast<int>(cx - w / 2)),
              right = std::min(image.width - 1, static_cast<int>(cx + w / 2));
    const int top = std::max(0, static_cast<int>(cy - h / 2)),
              bottom = std::min(image.height - 1, static_cast<int>(cy + h / 2));
    for (int y = top; y <= bottom; y += 3)
        for (int x = left; x <= right; x += 3) {
            const unsigned char* p = pixelAt(image, x, y);
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

// Pixels of the box that differ between two screenshots of one size.
int changedPixels(const Picture& a, const Picture& b, const NodeInfo& box)
{
    int changed = 0;
    for (int y = static_cast<int>(box.y - box.h / 2); y < static_cast<int>(box.y + box.h / 2); ++y)
        for (int x = static_cast<int>(box.x - box.w / 2); x < static_cast<int>(box.x + box.w / 2); ++x) {
            if (x < 0 || y < 0 || x >= a.width || y >= a.height)
                continue;
            if (std::memcmp(pixelAt(a, x, y), pixelAt(b, x, y), 3) != 0)
                ++changed;
        }
    return changed;
}

struct Size {
    const char* name;
    int width;
    int height;
};

class RoadTest : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override
    {
        const Size& size = GetParam();
        folder = gxtest::tempDir(std::string("road/") + size.name);
        if (const char* keep = std::getenv("GX_ROAD_PICTURES"); keep && *keep) {
            pictures = keep;
            std::filesystem::create_directories(pictures);
        }
        // The content server: the site the build laid out.
        const std::filesystem::path site = GX_SITE_DIR;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(site))
            if (entry.is_regular_file())
                server.put("/site/" + std::filesystem::relative(entry.path(), site).generic_string(),
                           gxtest::fileBytes(entry.path().string()));
        settings = folder + "/HostSettings.plist";
        std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\"><dict>\n"
                                   "<key>contentServerChinese</key><string>"
                                << server.url("/site/") << "</string>\n<key>contentServerOther</key><string>"
                                << server.url("/site/") << "</string>\n</dict></plist>\n";
        bank = gx::FileUtils::getInstance()->getValueMapFromFile(std::string(GX_PACKAGE_DIR) + "/" +
                                                                 QuizBank::fileName("en"));
    }

    void startApp()
    {
        AppDriver::Launch launch;
        launch.width = GetParam().width;
        launch.height = GetParam().height;
        launch.folder = folder;
        launch.hostSettings = settings;
        ASSERT_TRUE(app.start(launch));
    }

    float width() const { return static_cast<float>(GetParam().width); }
    float height() const { return static_cast<float>(GetParam().height); }

    // The screenshot of the screen now; when pictures are asked for, once
    // its animations have ended, with the node of tag `blinking` (unless 0),
    // which blinks for ever, caught as it shows, and kept.
    Picture shot(const std::string& screen, int blinking = 0)
    {
        gx::Image image;
        Picture picture;
        const std::string name = std::string(GetParam().name) + "-" + screen + ".png";
        const std::string path = folder + "/" + name;
        bool saved = false;
        const auto take = [&] { saved = app.screenshot(path, &image); };
        if (pictures.empty())
            take();
        else
            steps.takeAtRest(screen, blinking, take);
        EXPECT_TRUE(saved) << screen;
        EXPECT_EQ(image.getWidth(), GetParam().width) << screen;
        EXPECT_EQ(image.getHeight(), GetParam().height) << screen;
        if (!pictures.empty() && image.getData()) {
            char numbered[16];
            std::snprintf(numbered, sizeof numbered, "%02d-", ++pictureCount);
            std::filesystem::copy_file(path,
                                       pictures + "/" + std::to_string(GetParam().width) + "x" +
                                           std::to_string(GetParam().height) + "-" + numbered + screen + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        if (!image.getData())
            return picture;
        picture.width = image.getWidth();
        picture.height = image.getHeight();
        // Screenshots are RGBA.
        picture.rgba.assign(image.getData(), image.getData() + static_cast<size_t>(picture.width) * picture.height * 4);
        return picture;
    }

    // Whole-screen check of a drawn screen.
    void expectDrawn(const Picture& image, const std::string& screen, size_t colours = 12)
    {
        if (image.empty())
            return;
        EXPECT_GE(coloursIn(image, width() / 2, height() / 2, width(), height()), colours) << screen;
    }

    NodeInfo waitForNode(const std::function<const NodeInfo*(const Nodes&)>& find, const std::string& what)
    {
        return steps.waitForNode(find, what);
    }
    void tapTopItem(int tag) { steps.tapTopItem(tag); }
    NodeInfo waitForLabel(const std::string& text, bool part = false) { return steps.waitForLabel(text, part); }
    NodeInfo waitForTag(int tag, const std::string& type = std::string(), int minOpacity = 1)
    {
        return steps.waitForTag(tag, type, minOpacity);
    }
    NodeInfo chapterIcon(int chapter) { return steps.chapterIcon(chapter); }
    void tapPanelIcon(int tag) { steps.tapPanelIcon(tag); }

    // Plays the lesson on screen by hand: taps every step's marker (or a
    // tip's button) until the lesson's end strip shows. The number of taps.
    int playByHand()
    {
        int taps = 0;
        bool ended = false;
        Nodes nodes;
        EXPECT_TRUE(roadtest::eventually(
            [&] {
                nodes = app.nodes();
                if (const NodeInfo* strip = nodes.find(
                        [](const NodeInfo& n) { return n.tag == LessonPlayer::kEndStripTag && n.opacity > 124; })) {
                    (void)strip;
                    ended = true;
                    return true;
                }
                const NodeInfo* marker = nodes.find([&](const NodeInfo& n) {
                    return n.type == kGxSprite && n.tag >= LessonPlayer::kFirstStarTag &&
                           n.tag <= LessonPlayer::kBarTag && n.x >= 0 && n.x < width() && n.y >= 0 && n.y < height();
                });
                if (!marker)
                    marker = nodes.find([](const NodeInfo& n) { return n.tag == LessonPlayer::kTipButtonBgTag; });
                if (marker) {
                    // The step's marker blinks; the tip's button does not.
                    if (taps == 0)
                        firstStep = shot("lesson-step", marker->tag == LessonPlayer::kTipButtonBgTag ? 0 : marker->tag);
                    app.tap(*marker);
                    ++taps;
                }
                return false;
            },
            kLessonWait))
            << "the lesson did not end after " << taps << " taps\n"
            << nodes.texts();
        EXPECT_TRUE(ended);
        return taps;
    }

    bool serverWasAskedFor(const std::string& file)
    {
        for (const auto& seen : server.requests())
            if (seen.path == "/site/" + file)
                return true;
        return false;
    }

    // The question bank's question whose text the question label shows.
    const gx::ValueMap* questionShown(const std::string& label) const { return roadtest::questionShown(bank, label); }

    // The saved progress as the store's file holds it.
    gx::ValueMap savedProgress() const
    {
        return gx::FileUtils::getInstance()->getValueMapFromFile(folder + "/preferences/UserDefaults.plist");
    }

    // The road's stretches, in the order the test drives them.

    // Home: the chapters of the first course; the icon of its first chapter.
    void visitHome(NodeInfo* firstChapter)
    {
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
        *firstChapter = chapterIcon(1);
        // The course dots jump in at the bottom one after the other.
        steps.courseDot(CourseModel::kCourseCount);
        const Picture home = shot("home");
        ASSERT_FALSE(home.empty());
        for (int x : {2, GetParam().width / 2, GetParam().width - 3}) {
            EXPECT_TRUE(near(pixelAt(home, x, 1), kStrip)) << "x " << x;
            EXPECT_TRUE(near(pixelAt(home, x, GetParam().height - 2), kBackground)) << "x " << x;
        }
        expectDrawn(home, "home");
    }

    // A chapter's lessons; a built-in lesson by hand, to its end, and the
    // next one, opened from its end strip.
    void playBuiltInLessons(const NodeInfo& firstChapter)
    {
        app.tap(firstChapter);
        ASSERT_TRUE(app.waitForScene("SceanList", kSceneWait)) << app.scene();
        const NodeInfo firstLesson = waitForLabel("Create your first Xcode project", true);
        expectDrawn(shot("lesson-list"), "lesson list");
        app.tap(firstLesson);

        // A built-in lesson by hand, to its end.
        ASSERT_TRUE(app.waitForScene("SceanView", kSceneWait)) << app.scene();
        EXPECT_GT(playByHand(), 3);
        expectDrawn(firstStep, "lesson step");
        expectDrawn(shot("lesson-end"), "lesson end");
        // The strip offers the next lesson of the chapter, built in too.
        const NodeInfo strip = waitForTag(LessonPlayer::kEndStripTag, std::string(), 125);
        const std::string line = steps.nextLessonLine();
        app.tap(strip);
        ASSERT_TRUE(steps.waitForNextLesson("SceanView", line));
        tapPanelIcon(LessonPlayer::kExitTag);
        ASSERT_TRUE(app.waitForScene("SceanList", kSceneWait)) << app.scene();
    }

    // A lesson of another course, downloaded and watched; the next one is
    // downloaded at its end.
    void watchDownloadedLessons()
    {
        tapTopItem(TopBar::kTagHome);
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
        steps.showCourse(2, "en");
        app.tap(chapterIcon(1));
        ASSERT_TRUE(app.waitForScene("SceanList", kSceneWait)) << app.scene();
        app.tap(waitForLabel("Write your first SwiftUI view", true));
        ASSERT_TRUE(app.waitForScene("SwiftUISceanView", kSceneWait)) << app.scene();
        EXPECT_TRUE(serverWasAskedFor("swiftui_m1_l1_14.zip"));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/documents/swiftui_m1_l1_14"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/documents/swiftui_m1_l1_14.zip"));
        const std::string line = steps.nextLessonLine();
        tapPanelIcon(LessonPlayer::kModeHandTag);
        // Watch mode: the mode button shows the eye while the panel stays.
        waitForTag(LessonPlayer::kModeEyeTag);
        expectDrawn(shot("lesson-watch"), "watch mode");
        // Any other touch closes the panel, and the cursor does every step:
        // with no other touch the lesson ends, and the next one is
        // downloaded and opened by itself.
        steps.closePanel();
        ASSERT_TRUE(roadtest::eventually([&] { return serverWasAskedFor("swiftui_m1_l2_14.zip"); }, kLessonWait))
            << app.nodes().texts();
        ASSERT_TRUE(steps.waitForNextLesson("SwiftUISceanView", line));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/documents/swiftui_m1_l2_14"));
        tapPanelIcon(LessonPlayer::kExitTag);
        ASSERT_TRUE(app.waitForScene("SceanList", kSceneWait)) << app.scene();
    }

    // A practice round to its result page, the first question answered
    // wrong: its text and the number answered right.
    void playPracticeRound(std::string* wrongQuestion, int* right)
    {
        tapTopItem(TopBar::kTagQuiz);
        ASSERT_TRUE(app.waitForScene("SceanShuaTi", kSceneWait)) << app.scene();
        const NodeInfo category = waitForTag(SceanShuaTi::kFirstButtonTag, std::string(), 255);
        expectDrawn(shot("quiz-menu"), "quiz menu");
        app.tap(category);
        ASSERT_TRUE(app.waitForScene("SceanDaTi", kSceneWait)) << app.scene();
        std::string shown;
        for (int asked = 0; asked < 12; ++asked) {
            // The next question, or the result page once the round is over.
            NodeInfo question;
            Nodes nodes;
            bool over = false;
            ASSERT_TRUE(app.waitForNodes(
                [&](const Nodes& seen) {
                    const NodeInfo* label = seen.find([](const NodeInfo& n) {
                        return n.type == kGxLabel && n.tag == QuestionScreen::kQuestionTag && n.text.rfind("[", 0) == 0;
                    });
                    if (label && label->text != shown && label->opacity == 255) {
                        question = *label;
                        return true;
                    }
                    over = app.scene() == "SceanShuaTiResult";
                    return over;
                },
                kSceneWait, &nodes))
                << nodes.texts();
            if (over)
                break;
            shown = question.text;
            const gx::ValueMap* asked_ = questionShown(question.text);
            ASSERT_TRUE(asked_) << "not in the bank: " << question.text;
            std::vector<int> choice = QuizQuestion::rightNumbers(*asked_);
            if (wrongQuestion->empty()) {
                // The first is answered wrong: one right option swapped for a wrong one.
                for (int option = 1; option <= QuizQuestion::kOptionCount; ++option)
                    if (QuizQuestion::hasOption(*asked_, option) &&
                        std::find(choice.begin(), choice.end(), option) == choice.end()) {
                        choice.back() = option;
                        break;
                    }
                *wrongQuestion = QuizQuestion::text(*asked_);
            } else {
                ++*right;
            }
            for (int option : choice)
                app.tap(waitForTag(QuestionScreen::kFirstOptionTag + option - 1, kGxLabel));
            const NodeInfo submit = waitForTag(QuestionScreen::kSubmitTag, std::string(), 255);
            if (asked == 0)
                expectDrawn(shot("question"), "question");
            app.tap(submit);
        }
        ASSERT_TRUE(app.waitForScene("SceanShuaTiResult", kSceneWait)) << app.scene();
        EXPECT_FALSE(wrongQuestion->empty());
        // The page builds its ring and buttons once the cross-fade is over.
        const NodeInfo resultBack = waitForTag(QuizScene::kBackTag, std::string(), 255);
        expectDrawn(shot("result"), "result page");
        app.tap(resultBack);
        ASSERT_TRUE(app.waitForScene("SceanShuaTi", kSceneWait)) << app.scene();
    }

    // The wrong-answer book shows the question answered wrong.
    void openWrongAnswerBook(const std::string& wrongQuestion)
    {
        // Its button follows the ten categories (no interview sets in English).
        app.tap(waitForTag(SceanShuaTi::kFirstButtonTag + QuizBank::kCategoryCount, std::string(), 255));
        ASSERT_TRUE(app.waitForScene("SceanCuoTi", kSceneWait)) << app.scene();
        // The question answered wrong, faded in.
        waitForLabel(wrongQuestion.substr(0, 30), true);
        expectDrawn(shot("wrong-answers"), "wrong-answer book");
        app.tap(waitForTag(QuizScene::kBackTag));
        ASSERT_TRUE(app.waitForScene("SceanShuaTi", kSceneWait)) << app.scene();
        app.tap(waitForTag(QuizScene::kBackTag));
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
    }

    // The interface in Arabic, then Japanese.
    void switchToArabicThenJapanese()
    {
        tapTopItem(TopBar::kTagLanguage);
        ASSERT_TRUE(app.waitForScene("SceanLanguage", kSceneWait)) << app.scene();
        const NodeInfo englishRow = waitForLabel("√ English");
        const Picture inEnglish = shot("language-en");
        const NodeInfo arabicRow = waitForLabel("عربي");
        app.tap(arabicRow);
        waitForLabel("√ عربي");
        const Picture inArabic = shot("language-ar");
        EXPECT_GT(changedPixels(inEnglish, inArabic, englishRow), 20) << "the mark left English";
        {
            // The screen's own texts turned Arabic, not only the language names.
            const Nodes nodes = app.nodes();
            const NodeInfo* arabic = nodes.find([](const NodeInfo& n) {
                return n.type == kGxLabel && n.text.find("عربي") == std::string::npos &&
                       std::any_of(n.text.begin(), n.text.end(), [](char c) {
                           return static_cast<unsigned char>(c) >= 0xD8 && static_cast<unsigned char>(c) <= 0xDB;
                       });
            });
            EXPECT_TRUE(arabic) << nodes.texts();
        }
        app.tap(waitForLabel("日本"));
        waitForLabel("√ 日本");
        const Picture inJapanese = shot("language-ja");
        EXPECT_GT(changedPixels(inArabic, inJapanese, arabicRow), 20) << "the mark left Arabic";
        tapTopItem(TopBar::kTagHome);
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
        chapterIcon(1);
        expectDrawn(shot("home-ja"), "home in Japanese");
    }

    // Quit, and start again on the same folders: the progress, the score,
    // the credits and the language are kept.
    void restartKeepsProgress(int right)
    {
        ASSERT_EQ(app.quit(), 0);
        const gx::ValueMap saved = savedProgress();
        const int score = intOf(saved, "TotalScore");
        const int credits = intOf(saved, "ViewAnswerCount");
        // Two lessons finished (40 points each) and the right answers (5 or 10 each).
        EXPECT_GE(score, 2 * 40 + right * 5);
        // The starting credits, granted at the first look at the wrong-answer book.
        EXPECT_GE(credits, 50);
        EXPECT_EQ(stringOf(saved, "LocalLanguage"), "ja");
        EXPECT_GE(intOf(saved, "readTimes_Menu1lesson1"), 1);

        startApp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
        // The honours page shows the score kept.
        tapTopItem(TopBar::kTagHonours);
        ASSERT_TRUE(app.waitForScene("SceanHonor", kSceneWait)) << app.scene();
        waitForLabel(std::to_string(score), true);
        expectDrawn(shot("honours"), "honours");
        tapTopItem(TopBar::kTagHome);
        ASSERT_TRUE(app.waitForScene("SceanIndex", kSceneWait)) << app.scene();
        // The course last shown, its chapter's lessons in Japanese, both
        // downloaded lessons kept.
        app.tap(chapterIcon(1));
        ASSERT_TRUE(app.waitForScene("SceanList", kSceneWait)) << app.scene();
        waitForLabel("最初の SwiftUI ビューを書く", true);
        expectDrawn(shot("lesson-list-ja"), "lesson list in Japanese");
        ASSERT_EQ(app.quit(), 0);
        const gx::ValueMap after = savedProgress();
        EXPECT_EQ(intOf(after, "TotalScore"), score);
        EXPECT_EQ(intOf(after, "ViewAnswerCount"), credits);
        EXPECT_EQ(stringOf(after, "LocalLanguage"), "ja");
    }

    static int intOf(const gx::ValueMap& map, const std::string& key)
    {
        const auto found = map.find(key);
        return found == map.end() ? -1 : found->second.asInt();
    }
    static std::string stringOf(const gx::ValueMap& map, const std::string& key)
    {
        const auto found = map.find(key);
        return found == map.end() ? std::string() : found->second.asString();
    }

    gxtest::TestHttpServer server;
    AppDriver app;
    roadtest::RoadSteps steps{app, static_cast<float>(GetParam().width), static_cast<float>(GetParam().height)};
    std::string folder;
    std::string settings;
    std::string pictures;
    int pictureCount = 0;
    gx::ValueMap bank;
    Picture firstStep;
};

TEST_P(RoadTest, FromHomeThroughLessonsQuizAndLanguagesToARestart)
{
    startApp();
    ASSERT_FALSE(HasFatalFailure());
    NodeInfo firstChapter;
    visitHome(&firstChapter);
    ASSERT_FALSE(HasFatalFailure());
    playBuiltInLessons(firstChapter);
    ASSERT_FALSE(HasFatalFailure());
    watchDownloadedLessons();
    ASSERT_FALSE(HasFatalFailure());
    std::string wrongQuestion;
    int right = 0;
    playPracticeRound(&wrongQuestion, &right);
    ASSERT_FALSE(HasFatalFailure());
    openWrongAnswerBook(wrongQuestion);
    ASSERT_FALSE(HasFatalFailure());
    switchToArabicThenJapanese();
    ASSERT_FALSE(HasFatalFailure());
    restartKeepsProgress(right);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoadTest, ::testing::Values(Size{"phone", 1334, 750}, Size{"tablet", 2048, 1536}),
                         [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

}  // namespace road_test
