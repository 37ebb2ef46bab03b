// The screens of the road in each of the seven interface languages at a
// phone's and a tablet's size: no label's text runs outside its box or the
// screen, and no two labels' texts cover each other, save where the design
// lays one over the other (kDesignedOverlays). The boxes and the laid-out
// texts are those the debug console's `nodes` command gives; one run of the
// application per language and size visits every screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/shell/SceanIndex.h"
#include "core/shell/TopBar.h"
#include "foundation/Value.h"
#include "platform/FileUtils.h"
#include "platform/image/Image.h"
#include "quizzes/QuestionScreen.h"
#include "quizzes/QuizBank.h"
#include "quizzes/QuizScene.h"
#include "quizzes/SceanCuoTi.h"
#include "quizzes/SceanShuaTi.h"
#include "road/AppDriver.h"
#include "road/RoadSteps.h"
#include "support/Files.h"
#include "support/GLTestContext.h"
#include "tutorials/lists/SceanList.h"
#include "tutorials/player/LessonPlayer.h"

namespace layout_test {

using roadtest::AppDriver;
using roadtest::kGxLabel;
using roadtest::NodeInfo;
using roadtest::Nodes;

// Rounding of the laid-out sizes to whole pixels.
constexpr float kSlack = 1.5f;

struct Box {
    float left, top, right, bottom;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
};

Box boxOf(float x, float y, float w, float h)
{
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}

Box intersection(const Box& a, const Box& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

std::string describe(const NodeInfo& label)
{
    char place[96];
    std::snprintf(place, sizeof place, " (box %.0fx%.0f at %.0f,%.0f; text %.0fx%.0f at %.0f,%.0f)", label.w, label.h,
                  label.x, label.y, label.textW, label.textH, label.textX, label.textY);
    return "\"" + label.text + "\"" + place;
}

// Two labels that the design lays over each other, on a screen (its name
// starts with `screen`), and why.
struct DesignedOverlay {
    const char* screen;
    const char* why;
    bool (*matches)(const NodeInfo& a, const NodeInfo& b);
};

// None today: no screen of the road lays one label over another, so every
// overlap of two labels' texts is a fault.
const std::vector<DesignedOverlay> kDesignedOverlays = {};

bool designedOverlay(const std::string& screen, const NodeInfo& a, const NodeInfo& b)
{
    for (const DesignedOverlay& overlay : kDesignedOverlays)
        if (screen.rfind(overlay.screen, 0) == 0 && (overlay.matches(a, b) || overlay.matches(b, a)))
            return true;
    return false;
}

// What is wrong with the labels of a screen of width x height pixels: one
// line per fault.
std::vector<std::string> layoutFaults(const std::string& screen, const Nodes& nodes, float width, float height)
{
    std::vector<const NodeInfo*> labels;
    for (const NodeInfo& n : nodes.all())
        if (n.type == kGxLabel && n.opacity > 0 && n.textW > 0 && n.textH > 0 &&
            n.text.find_first_not_of(' ') != std::string::npos)
            labels.push_back(&n);
    std::vector<std::string> faults;
    std::vector<Box> shown;
    for (const NodeInfo* label : labels) {
        const Box box = boxOf(label->x, label->y, label->w, label->h);
        const Box text = boxOf(label->textX, label->textY, label->textW, label->textH);
        if (text.left < box.left - kSlack || text.top < box.top - kSlack || text.right > box.right + kSlack ||
            text.bottom > box.bottom + kSlack)
            faults.push_back(screen + ": runs outside its box: " + describe(*label));
        // What is drawn: the text as far as the box shows it.
        const Box drawn = intersection(box, text);
        if (drawn.left < -kSlack || drawn.top < -kSlack || drawn.right > width + kSlack ||
            drawn.bottom > height + kSlack)
            faults.push_back(screen + ": runs off the screen: " + describe(*label));
        shown.push_back(drawn);
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const Box both = intersection(shown[i], shown[j]);
            if (both.width() > kSlack && both.height() > kSlack && !designedOverlay(screen, *labels[i], *labels[j]))
                faults.push_back(screen + ": overlap: " + describe(*labels[i]) + " and " + describe(*labels[j]));
        }
    return faults;
}

// The check itself, on boxes made up for it.
TEST(LayoutCheck, FindsTextOutsideItsBoxOrTheScreenAndOverlaps)
{
    auto label = [](const char* text, float x, float y, float w, float h, float tw, float th) {
        NodeInfo n;
        n.type = kGxLabel;
        n.opacity = 255;
        n.text = text;
        n.x = n.textX = x;
        n.y = n.textY = y;
        n.w = w;
        n.h = h;
        n.textW = tw;
        n.textH = th;
        return n;
    };
    struct Example {
        const char* what;
        std::vector<NodeInfo> labels;
        const char* fault;  // what the one fault says; null: none
    };
    const Example examples[] = {
        {"text inside its box, two apart",
         {label("a", 100, 100, 80, 40, 60, 30), label("b", 200, 100, 80, 40, 80, 40)},
         nullptr},
        {"text a pixel larger than its box (rounding)", {label("a", 100, 100, 80, 40, 81, 41)}, nullptr},
        {"text taller than its box", {label("a", 100, 100, 80, 40, 80, 60)}, "runs outside its box"},
        {"text wider than its box", {label("a", 100, 100, 80, 40, 90, 40)}, "runs outside its box"},
        {"a box past the right edge", {label("a", 380, 100, 80, 40, 60, 30)}, "runs off the screen"},
        {"a box past the top", {label("a", 100, 10, 80, 40, 60, 30)}, "runs off the screen"},
        {"two texts over each other",
         {label("a", 100, 100, 80, 40, 80, 40), label("b", 170, 110, 80, 40, 80, 40)},
         "overlap"},
        // Boxes overlap, the texts in them do not: what is drawn counts.
        {"two boxes over each other, their texts apart",
         {label("a", 100, 100, 120, 40, 40, 30), label("b", 180, 100, 120, 40, 40, 30)},
         nullptr},
        // Empty and faded-out labels show nothing.
        {"an empty label over another",
         {label("a", 100, 100, 80, 40, 80, 40), label(" ", 100, 100, 80, 40, 80, 40)},
         nullptr},
    };
    for (const Example& c : examples) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = layoutFaults("screen", Nodes(c.labels), 400, 300);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_NE(faults.front().find(c.fault), std::string::npos) << faults.front();
    }
}

struct Case {
    const char* language;
    const char* size;
    int width;
    int height;
};

// The practice rounds set up to end at their next answer, one per grade of
// the result page: category, right and wrong answers so far (the next
// answer is wrong).
const struct {
    int category, right, wrong;
} kRoundsToEnd[] = {{1, 9, 0}, {2, 7, 2}, {3, 5, 4}, {4, 0, 9}};
constexpr int kRoundSize = 10;

class LayoutTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        folder = gxtest::tempDir(std::string("layout/") + c.language + "-" + c.size);
        std::filesystem::create_directories(folder + "/preferences");
        std::ofstream defaults(folder + "/preferences/UserDefaults.plist");
        defaults << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                 << "<key>LocalLanguage</key><string>" << c.language << "</string>\n";
        for (const auto& round : kRoundsToEnd)
            defaults << "<key>ShuaTi_" << round.category << "_current</key><integer>" << kRoundSize
                     << "</integer>\n<key>currentGroupCorrectNum_" << round.category << "</key><integer>" << round.right
                     << "</integer>\n<key>currentGroupWrongNum_" << round.category << "</key><integer>" << round.wrong
                     << "</integer>\n";
        defaults << "</dict></plist>\n";
        defaults.close();
        bank = gx::FileUtils::getInstance()->getValueMapFromFile(std::string(GX_PACKAGE_DIR) + "/" +
                                                                 QuizBank::fileName(c.language));
    }

    float width() const { return static_cast<float>(GetParam().width); }
    float height() const { return static_cast<float>(GetParam().height); }

    // The labels once they are at rest (two reads alike), checked; with
    // GX_ROAD_PICTURES=<folder> the screen is kept there as
    // <width>x<height>-<language>-<nn>-<screen>.png.
    void check(const std::string& screen)
    {
        Nodes last;
        std::string before;
        roadtest::eventually(
            [&] {
                last = app.nodes();
                std::string now;
                for (const NodeInfo& n : last.all())
                    if (n.type == kGxLabel) {
                        char place[128];
                        std::snprintf(place, sizeof place, " %.1f %.1f %.1f %.1f %d %.1f %.1f\n", n.x, n.y, n.w, n.h,
                                      n.opacity, n.textW, n.textH);
                        now += n.text + place;
                    }
                const bool still = !now.empty() && now == before;
                before = now;
                return still;
            },
            roadtest::kSceneWait);
        if (const char* pictures = std::getenv("GX_ROAD_PICTURES"); pictures && *pictures) {
            std::filesystem::create_directories(pictures);
            std::string name = screen;
            std::replace_if(
                name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
            char numbered[16];
            std::snprintf(numbered, sizeof numbered, "%02d-", ++pictureCount);
            const Case& c = GetParam();
            gx::Image image;
            EXPECT_TRUE(app.screenshot(std::string(pictures) + "/" + std::to_string(c.width) + "x" +
                                           std::to_string(c.height) + "-" + c.language + "-" + numbered + name +
                                           ".png",
                                       &image));
        }
        const bool laidOut = last.find([](const NodeInfo& n) { return n.type == kGxLabel && n.textW > 0; });
        EXPECT_TRUE(laidOut) << screen << ": no label's laid-out text\n" << last.texts();
        std::fprintf(stderr, "%s %s %s: checked at %.1f s\n", GetParam().language, GetParam().size, screen.c_str(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        for (const std::string& fault : layoutFaults(screen, last, width(), height()))
            ADD_FAILURE() << GetParam().language << " " << GetParam().size << ": " << fault;
    }

    // Waits for the course's title to drop in from under the top strip.
    void courseTitleDown()
    {
        steps.waitForNode(
            [&](const Nodes& nodes) {
                return nodes.find([](const NodeInfo& n) {
                    return n.tag == SceanIndex::kTitleTag && n.type == kGxLabel && n.y - n.h / 2 >= 0;
                });
            },
            "the course's title");
    }

    // Answers the question shown wrong: one right option swapped for a
    // wrong one.
    void answerWrong()
    {
        Nodes nodes;
        NodeInfo question;
        ASSERT_TRUE(app.waitForNodes(
            [&](const Nodes& seen) {
                const NodeInfo* label = seen.find([](const NodeInfo& n) {
                    return n.type == kGxLabel && n.tag == QuestionScreen::kQuestionTag && n.text.rfind("[", 0) == 0 &&
                           n.opacity == 255;
                });
                if (label)
                    question = *label;
                return label != nullptr;
            },
            roadtest::kSceneWait, &nodes))
            << nodes.texts();
        const gx::ValueMap* asked = roadtest::questionShown(bank, question.text);
        ASSERT_TRUE(asked) << "not in the bank: " << question.text;
        std::vector<int> choice = QuizQuestion::rightNumbers(*asked);
        ASSERT_FALSE(choice.empty());
        for (int option = 1; option <= QuizQuestion::kOptionCount; ++option)
            if (QuizQuestion::hasOption(*asked, option) &&
                std::find(choice.begin(), choice.end(), option) == choice.end()) {
                choice.back() = option;
                break;
            }
        for (int option : choice)
            app.tap(steps.waitForTag(QuestionScreen::kFirstOptionTag + option - 1, kGxLabel));
        app.tap(steps.waitForTag(QuestionScreen::kSubmitTag, std::string(), 255));
    }

    AppDriver app;
    roadtest::RoadSteps steps{app, width(), height()};
    std::string folder;
    gx::ValueMap bank;
    int pictureCount = 0;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

TEST_P(LayoutTest, LabelsKeepToTheirBoxesAndApart)
{
    AppDriver::Launch launch;
    launch.width = GetParam().width;
    launch.height = GetParam().height;
    launch.folder = folder;
    ASSERT_TRUE(app.start(launch));

    // ---- home, a chapter's lessons, a lesson's first step -----------------------------------
    ASSERT_TRUE(steps.waitForScene("SceanIndex"));
    const NodeInfo firstChapter = steps.chapterIcon(1);
    courseTitleDown();
    check("home");
    // Course 4's home in Arabic: chapter titles that begin with a Latin word
    // ("UIKit باستخدام Objective-C"), laid out right to left.
    if (std::string(GetParam().language) == "ar") {
        app.tap(steps.courseDot(4));
        steps.chapterIcon(1);
        courseTitleDown();
        check("home course 4");
        app.tap(steps.courseDot(1));
        steps.chapterIcon(1);
    }
    app.tap(firstChapter);
    ASSERT_TRUE(steps.waitForScene("SceanList"));
    const NodeInfo firstLesson = steps.waitForTag(SceanList::kTitleTag, kGxLabel, 255);
    check("lesson list");
    app.tap(firstLesson);
    ASSERT_TRUE(steps.waitForScene("SceanView"));
    // The step's marker (it blinks) or the tip's button.
    EXPECT_TRUE(app.waitForNodes(
        [&](const Nodes& nodes) {
            return nodes.find([&](const NodeInfo& n) {
                return (n.tag >= LessonPlayer::kFirstStarTag && n.tag <= LessonPlayer::kBarTag && steps.inside(n)) ||
                       n.tag == LessonPlayer::kTipButtonBgTag;
            });
        },
        roadtest::kSceneWait))
        << "the first step";
    check("lesson step");
    steps.tapPanelIcon(LessonPlayer::kExitTag);
    ASSERT_TRUE(steps.waitForScene("SceanList"));

    // ---- the quiz menu, a question and the result page of each grade ---------------------------
    steps.tapTopItem(TopBar::kTagQuiz);
    ASSERT_TRUE(steps.waitForScene("SceanShuaTi"));
    for (const auto& round : kRoundsToEnd) {
        const NodeInfo category = steps.waitForTag(SceanShuaTi::kFirstButtonTag + round.category - 1, "", 255);
        if (round.category == 1)
            check("quiz menu");
        app.tap(category);
        ASSERT_TRUE(steps.waitForScene("SceanDaTi"));
        answerWrong();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(steps.waitForScene("SceanShuaTiResult"));
        const NodeInfo back = steps.waitForTag(QuizScene::kBackTag, std::string(), 255);
        const int percent = round.right * 100 / kRoundSize;
        check("result " + std::to_string(percent) + "%");
        app.tap(back);
        ASSERT_TRUE(steps.waitForScene("SceanShuaTi"));
    }

    // ---- the wrong-answer book, after the categories and any interview sets --------------------
    {
        const bool interviews = std::string(GetParam().language) == QuizBank::kInterviewLanguage;
        const int entries = QuizBank::kCategoryCount + (interviews ? QuizBank::kInterviewSetCount : 0) + 2;
        // The wrong-answer book comes before the random quiz, the last.
        app.tap(steps.waitForTag(SceanShuaTi::kFirstButtonTag + entries - 2, "", 255));
    }
    ASSERT_TRUE(steps.waitForScene("SceanCuoTi"));
    steps.waitForTag(SceanCuoTi::kQuestionTag, kGxLabel, 255);
    check("wrong-answer book");
    app.tap(steps.waitForTag(QuizScene::kBackTag));
    ASSERT_TRUE(steps.waitForScene("SceanShuaTi"));
    app.tap(steps.waitForTag(QuizScene::kBackTag));
    ASSERT_TRUE(steps.waitForScene("SceanIndex"));

    // ---- the top bar's screens ------------------------------------------------------------------
    const struct {
        int tag;
        const char* scene;
    } kTopScreens[] = {{TopBar::kTagHonours, "SceanHonor"},
                       {TopBar::kTagTips, "SceanTips"},
                       {TopBar::kTagProducts, "SceanProducts"},
                       {TopBar::kTagLanguage, "SceanLanguage"}};
    for (const auto& screen : kTopScreens) {
        steps.tapTopItem(screen.tag);
        ASSERT_TRUE(steps.waitForScene(screen.scene));
        const NodeInfo home = steps.topItem(TopBar::kTagHome);
        check(screen.scene);
        app.tap(home);
        ASSERT_TRUE(steps.waitForScene("SceanIndex"));
    }
    ASSERT_EQ(app.quit(), 0);
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const char* language : {"cn", "en", "fr", "de", "es", "ar", "ja"}) {
        cases.push_back({language, "phone", 1334, 750});
        cases.push_back({language, "tablet", 2048, 1536});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndSizes, LayoutTest, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.language) + "_" + info.param.size;
                         });

}  // namespace layout_test
