// The screens of the road in each of the seven interface languages at a
// phone's and a tablet's size: no label's text runs outside its box, the
// screen, or across its scrolling out of the area a scroll view (a table)
// holding it shows; no two labels' texts cover each other, and no label's
// text runs over a picture (a sprite: a button, an icon, a tile) it is not
// drawn on, save where the design lays one over the other
// (kDesignedOverlays). A label is drawn on the pictures it is a child of.
// The boxes and the
// laid-out texts are those the debug console's `nodes` command gives; one
// run of the application per language and size visits every screen.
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

#include "core/shell/SceanHonor.h"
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
#include "tutorials/player/PlayerNodes.h"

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

std::string describePicture(const NodeInfo& picture)
{
    char place[160];
    std::snprintf(place, sizeof place, "%s tag %d (box %.0fx%.0f at %.0f,%.0f; drawn %.0fx%.0f at %.0f,%.0f)",
                  picture.type.c_str(), picture.tag, picture.w, picture.h, picture.x, picture.y, picture.drawnW,
                  picture.drawnH, picture.drawnX, picture.drawnY);
    return place;
}

// What a label's text is laid over: another label or a picture.
bool isPicture(const NodeInfo& n)
{
    return n.type == "gx::Sprite" || n.type == "gx::ProgressTimer" || n.type == "gx::ui::Button" ||
           n.type == "gx::ui::ImageView" || n.type == "gx::ui::Scale9Sprite";
}

// A label's text and something else that the design lays over each other,
// on a screen (its name starts with `screen`), and why.
struct DesignedOverlay {
    const char* screen;
    const char* why;
    bool (*matches)(const Nodes& nodes, const NodeInfo& label, const NodeInfo& other);
};

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::vector<DesignedOverlay> kDesignedOverlays = {
    {"SceanHonor",
     "the Chinese titles end in a full-width colon, whose empty right half their numbers' places reach into",
     [](const Nodes&, const NodeInfo& label, const NodeInfo& other) {
         const float overlap = label.textX + label.textW / 2 - (other.textX - other.textW / 2);
         return endsWith(label.text, "：") && allDigits(other.text) && overlap <= 0.4f * label.textH;
     }},
    {"SceanHonor", "the scoring rules run across the tree's foot, which is drawn dark for them",
     [](const Nodes& nodes, const NodeInfo& label, const NodeInfo& other) {
         const NodeInfo* layer = nodes.parent(other);
         return label.tag == SceanHonor::kRulesTag && layer && layer->tag == SceanHonor::kTreeTag;
     }},
    {"result", "the grade and the percentage line stand in the ring's hole",
     [](const Nodes&, const NodeInfo& label, const NodeInfo& other) {
         // The ring's stroke is its outer tenth: the hole is the circle of
         // 0.4 of its side around its centre.
         const float radius = 0.4f * std::min(other.w, other.h);
         const Box text = boxOf(label.textX, label.textY, label.textW, label.textH);
         for (float x : {text.left, text.right})
             for (float y : {text.top, text.bottom})
                 if (std::hypot(x - other.x, y - other.y) > radius)
                     return false;
         return isPicture(other);
     }},
    {"home",
     "five seconds after the course's title has dropped in, it goes back up halfway, under the top strip and the "
     "top bar's icons, which are drawn over it",
     [](const Nodes& nodes, const NodeInfo& label, const NodeInfo& other) {
         // The strip: the sprite across the top of the screen.
         const NodeInfo* strip = nodes.find([](const NodeInfo& n) {
             return n.type == "gx::Sprite" && n.tag == -1 && std::fabs(n.y - n.h / 2) < 1 && std::fabs(n.x - n.w / 2) < 1;
         });
         if (!strip || label.tag != SceanIndex::kTitleTag || label.y >= strip->h)
             return false;
         return other.y + other.h / 2 <= strip->h + kSlack;
     }},
    {"lesson step", "a step's tip bubble and its text stand on the step's screenshot",
     [](const Nodes& nodes, const NodeInfo& label, const NodeInfo& other) {
         const NodeInfo* bubble = nodes.parent(label);
         return other.tag == PlayerNodes::kScreenshotTag && bubble && bubble->tag == PlayerNodes::kTipBubbleTag;
     }},
};

bool designedOverlay(const std::string& screen, const Nodes& nodes, const NodeInfo& label, const NodeInfo& other)
{
    for (const DesignedOverlay& overlay : kDesignedOverlays)
        if (screen.rfind(overlay.screen, 0) == 0 &&
            (overlay.matches(nodes, label, other) || (other.type == kGxLabel && overlay.matches(nodes, other, label))))
            return true;
    return false;
}

// Where a picture is drawn: its frame without trimmed margins where the
// console gave it, else its box.
Box drawnBox(const NodeInfo& picture)
{
    if (picture.drawnW > 0 && picture.drawnH > 0)
        return boxOf(picture.drawnX, picture.drawnY, picture.drawnW, picture.drawnH);
    return boxOf(picture.x, picture.y, picture.w, picture.h);
}

// Whether `ancestor` is `node`'s parent, or its parent's, and so on.
bool drawnOn(const Nodes& nodes, const NodeInfo& node, const NodeInfo& ancestor)
{
    for (const NodeInfo* n = nodes.parent(node); n; n = nodes.parent(*n))
        if (n == &ancestor)
            return true;
    return false;
}

// The scroll views that hold a node and clip it to the area they show:
// its parent, its parent's parent and so on.
std::vector<const NodeInfo*> scrollViewsHolding(const Nodes& nodes, const NodeInfo& node)
{
    std::vector<const NodeInfo*> views;
    for (const NodeInfo* n = nodes.parent(node); n; n = nodes.parent(*n))
        if (n->viewW > 0 && n->viewH > 0)
            views.push_back(n);
    return views;
}

// Whether what is drawn of a text leaves the area a scroll view shows on an
// axis it does not scroll along: the part that leaves is never shown. Along
// its scrolling, a row partly scrolled out is what a list shows.
bool leavesScrollView(const Box& drawn, const NodeInfo& view)
{
    const Box shown = boxOf(view.viewX, view.viewY, view.viewW, view.viewH);
    return (!view.scrollsX && (drawn.left < shown.left - kSlack || drawn.right > shown.right + kSlack)) ||
           (!view.scrollsY && (drawn.top < shown.top - kSlack || drawn.bottom > shown.bottom + kSlack));
}

std::string describeScrollView(const NodeInfo& view)
{
    char place[160];
    std::snprintf(place, sizeof place, "%s tag %d (shows %.0fx%.0f at %.0f,%.0f)", view.type.c_str(), view.tag,
                  view.viewW, view.viewH, view.viewX, view.viewY);
    return place;
}

// What is wrong with the labels of a screen of width x height pixels: one
// line per fault.
std::vector<std::string> layoutFaults(const std::string& screen, const Nodes& nodes, float width, float height)
{
    std::vector<const NodeInfo*> labels;
    std::vector<const NodeInfo*> pictures;
    for (const NodeInfo& n : nodes.all()) {
        if (n.type == kGxLabel && n.opacity > 0 && n.textW > 0 && n.textH > 0 &&
            n.text.find_first_not_of(' ') != std::string::npos)
            labels.push_back(&n);
        else if (isPicture(n) && n.opacity > 0 && n.w > 0 && n.h > 0)
            pictures.push_back(&n);
    }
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
        for (const NodeInfo* view : scrollViewsHolding(nodes, *label))
            if (leavesScrollView(drawn, *view))
                faults.push_back(screen + ": runs out of its scroll view: " + describe(*label) + " in " +
                                 describeScrollView(*view));
        shown.push_back(drawn);
    }
    auto covers = [](const Box& a, const Box& b) {
        const Box both = intersection(a, b);
        return both.width() > kSlack && both.height() > kSlack;
    };
    for (size_t i = 0; i < labels.size(); ++i) {
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (covers(shown[i], shown[j]) && !designedOverlay(screen, nodes, *labels[i], *labels[j]))
                faults.push_back(screen + ": overlap: " + describe(*labels[i]) + " and " + describe(*labels[j]));
        for (const NodeInfo* picture : pictures)
            if (covers(shown[i], drawnBox(*picture)) &&
                !drawnOn(nodes, *labels[i], *picture) && !designedOverlay(screen, nodes, *labels[i], *picture))
                faults.push_back(screen + ": runs over a picture: " + describe(*labels[i]) + " and " +
                                 describePicture(*picture));
    }
    return faults;
}

// The check itself, on boxes made up for it.
TEST(LayoutCheck, FindsTextOutsideItsBoxTheScreenOrItsScrollViewOverlapsAndTextOverPictures)
{
    auto node = [](const std::string& type, int opacity, float x, float y, float w, float h) {
        NodeInfo n;
        n.type = type;
        n.opacity = opacity;
        n.x = x;
        n.y = y;
        n.w = w;
        n.h = h;
        return n;
    };
    auto label = [&](const char* text, float x, float y, float w, float h, float tw, float th, int parent = -1) {
        NodeInfo n = node(kGxLabel, 255, x, y, w, h);
        n.text = text;
        n.textX = x;
        n.textY = y;
        n.textW = tw;
        n.textH = th;
        n.parent = parent;
        return n;
    };
    auto picture = [&](float x, float y, float w, float h, int opacity = 255) {
        return node("gx::Sprite", opacity, x, y, w, h);
    };
    // The label's text at its box's right end.
    auto alignedRight = [](NodeInfo n) {
        n.textX = n.x + n.w / 2 - n.textW / 2;
        return n;
    };
    auto trimmed = [](NodeInfo n, float x, float y, float w, float h) {
        n.drawnX = x;
        n.drawnY = y;
        n.drawnW = w;
        n.drawnH = h;
        return n;
    };
    // A scroll view showing 200 x 100 around (200, 150) whose content
    // (its box, as the console gives it) is larger, scrolling up and down
    // or across; the labels after it are its content's.
    auto scrollView = [&](bool across) {
        NodeInfo n = node("gx::extension::TableView", 255, 200, 200, 200, 200);
        n.viewX = 200;
        n.viewY = 150;
        n.viewW = 200;
        n.viewH = 100;
        n.scrollsX = across;
        n.scrollsY = !across;
        return n;
    };
    struct Example {
        const char* what;
        std::vector<NodeInfo> nodes;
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
        // A button and the label drawn on it, as its child.
        {"a label on its own button", {picture(100, 100, 120, 120), label("a", 100, 100, 100, 40, 90, 30, 0)}, nullptr},
        // Two lines of a text under a row of buttons, the first line's top
        // cutting into the buttons' bottom edge.
        {"text cutting into a button above it",
         {picture(100, 100, 120, 120), label("a", 150, 180, 200, 50, 200, 50)},
         "runs over a picture"},
        {"a label on another button than its own",
         {picture(100, 100, 120, 120), picture(300, 100, 120, 120), label("a", 300, 100, 100, 40, 90, 30, 0)},
         "runs over a picture"},
        // A box over the button, its text beside it.
        {"a box over a button, its text clear of it",
         {picture(100, 100, 120, 120), label("a", 200, 100, 200, 40, 40, 30)},
         nullptr},
        {"a faded-out picture under a text", {picture(100, 100, 120, 120, 0), label("a", 100, 100, 80, 40, 80, 40)},
         nullptr},
        // The picture's frame is larger than what it draws (the sheet
        // trimmed its empty margins): what is drawn counts.
        {"a text over a picture's empty margin",
         {trimmed(picture(100, 100, 120, 120), 80, 100, 40, 120), label("a", 140, 100, 30, 40, 30, 40)},
         nullptr},
        {"a text over what a trimmed picture draws",
         {trimmed(picture(100, 100, 120, 120), 80, 100, 40, 120), label("a", 100, 100, 30, 40, 30, 40)},
         "runs over a picture"},
        {"a row's text inside the area its table shows",
         {scrollView(false), label("a", 200, 150, 180, 40, 160, 30, 0)},
         nullptr},
        // A row's box reaches past the table's right edge and its text,
        // aligned right in it, ends there: on the screen, cut by the table.
        {"a row's text past the right edge of its table",
         {scrollView(false), alignedRight(label("a", 230, 150, 200, 40, 40, 30, 0))},
         "runs out of its scroll view"},
        {"a row's text past the left edge of its table",
         {scrollView(false), label("a", 120, 150, 80, 40, 80, 30, 0)},
         "runs out of its scroll view"},
        // Rows partly scrolled out at the top and the bottom of a list.
        {"rows partly scrolled out of a list",
         {scrollView(false), label("a", 200, 100, 180, 40, 160, 30, 0), label("b", 200, 200, 180, 40, 160, 30, 0)},
         nullptr},
        {"a text past the bottom of a view that scrolls across",
         {scrollView(true), label("a", 200, 200, 180, 40, 160, 30, 0)},
         "runs out of its scroll view"},
        // A text beside a table, not in it.
        {"a text outside a table it is not in", {scrollView(false), label("a", 200, 250, 180, 40, 160, 30)}, nullptr},
    };
    for (const Example& c : examples) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = layoutFaults("screen", Nodes(c.nodes), 400, 300);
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
    // GX_ROAD_PICTURES=<folder> the screen, once its animations have ended
    // (with the node of tag `blinking`, unless 0, caught as it shows), is
    // kept there as <width>x<height>-<language>-<nn>-<screen>.png.
    void check(const std::string& screen, int blinking = 0)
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
            steps.takeAtRest(screen, blinking, [&] {
                EXPECT_TRUE(app.screenshot(std::string(pictures) + "/" + std::to_string(c.width) + "x" +
                                               std::to_string(c.height) + "-" + c.language + "-" + numbered + name +
                                               ".png",
                                           &image));
            });
        }
        const bool laidOut = last.find([](const NodeInfo& n) { return n.type == kGxLabel && n.textW > 0; });
        EXPECT_TRUE(laidOut) << screen << ": no label's laid-out text\n" << last.texts();
        std::fprintf(stderr, "%s %s %s: checked at %.1f s\n", GetParam().language, GetParam().size, screen.c_str(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        for (const std::string& fault : layoutFaults(screen, last, width(), height()))
            ADD_FAILURE() << GetParam().language << " " << GetParam().size << ": " << fault;
    }

    // Waits for the course's title to drop in from under the top strip (it
    // goes back halfway five seconds later, which a busy machine can let
    // pass before the labels are read).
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
        steps.showCourse(4, GetParam().language);
        steps.chapterIcon(1);
        courseTitleDown();
        check("home course 4");
        steps.showCourse(1, GetParam().language);
        steps.chapterIcon(1);
    }
    app.tap(firstChapter);
    ASSERT_TRUE(steps.waitForScene("SceanList"));
    const NodeInfo firstLesson = steps.waitForTag(SceanList::kTitleTag, kGxLabel, 255);
    check("lesson list");
    app.tap(firstLesson);
    ASSERT_TRUE(steps.waitForScene("SceanView"));
    // The step's marker (it blinks) or the tip's button.
    int marker = 0;
    EXPECT_TRUE(app.waitForNodes(
        [&](const Nodes& nodes) {
            const NodeInfo* found = nodes.find([&](const NodeInfo& n) {
                return (n.tag >= LessonPlayer::kFirstStarTag && n.tag <= LessonPlayer::kBarTag && steps.inside(n)) ||
                       n.tag == LessonPlayer::kTipButtonBgTag;
            });
            marker = found ? found->tag : 0;
            return found != nullptr;
        },
        roadtest::kSceneWait))
        << "the first step";
    check("lesson step", marker == LessonPlayer::kTipButtonBgTag ? 0 : marker);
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
