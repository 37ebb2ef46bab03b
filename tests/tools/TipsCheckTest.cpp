// resource-check's "tips" check on a small course whose lesson has a tip
// aimed at the toolbar's activity view, one at the code's first line and a
// drag near the screen's right edge: as built it passes, the player keeping
// each bubble on the screen and off the drag's stars; a bubble that hides a
// star of a stroke whose stars leave it no room is named, and so is a sheet
// whose bubble images differ from the players' model of them; the parts of
// a tip outside the screen's visible part are named.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include <png.h>

#include "support/GLTestContext.h"
#include "support/PngEncode.h"
#include "tools/ToolsFixtures.h"
#include "tools/lessonkit/Builder.h"
#include "tools/resource-check/TipsCheck.h"
#include "tools/sheetreader/SheetReader.h"

namespace fs = std::filesystem;

namespace tips_check_test {

using toolstest::CheckRun;

// What the lesson's last step does besides its explanations.
enum class Last {
    Nothing,
    // A drag whose end lies where a bubble moved off the right edge at 2208
    // units would come to stand.
    Drag,
    // A stroke of ten stars in two columns and five rows, so close that no
    // bubble fits between them; the bubble beside the first hides the last.
    Crowded,
};

// The small lesson with two explanations high on the screen, then `last`.
std::string tipLesson(Last last)
{
    std::string lesson = toolstest::smallLesson();
    std::string steps = "step\n"
                        "  tip-button toolbar.activity\n" +
                        toolstest::texts("Read.") +
                        "step\n"
                        "  tip-button code:1:struct\n" +
                        toolstest::texts("Read on.");
    if (last == Last::Drag)
        steps += "step\n"
                 "  stroke {900,450} {930,520}\n" +
                 toolstest::texts("Drag.");
    if (last == Last::Crowded)
        steps += "step\n"
                 "  stroke {445,100} {889,100} {445,240} {445,380} {889,380} {445,520} {889,520} {445,660} "
                 "{889,660} {889,240}\n" +
                 toolstest::texts("Trace.");
    lesson.insert(lesson.find("end\n"), steps);
    return lesson;
}

class TipsCheck : public ::testing::Test {
protected:
    void build(Last last)
    {
        root = gxtest::tempDir("tips-check");
        sources = root + "/sources";
        package = root + "/package";
        toolstest::writeSmallCourse(sources);
        for (const char* folder : {"xcode", "swiftui"})
            toolstest::writeText(sources + "/lessons/" + folder + "/demo1.lesson", tipLesson(last));
        lessonkit::buildAll(lessonkit::BuildOptions{sources, package, root + "/site"});
        // The player's sheets, with its bubbles, from the package the build made.
        for (const char* size : {"1334", "1792", "-hd"})
            for (const char* kind : {".pv.plist", ".pvr.gxz"}) {
                const std::string name = std::string("SceanView") + size + kind;
                fs::copy_file(std::string(GX_PACKAGE_DIR) + "/" + name, package + "/" + name);
            }
    }

    CheckRun check() const
    {
        return toolstest::runCheck(
            {"--package", package, "--sources", sources, "--site", root + "/site", "--only", "tips"});
    }

    // "lessons/<folder>/demo1.lesson:LINE: step N at SIZE (every language): "
    std::string prefix(const std::string& folder, int step, const std::string& size) const
    {
        const std::string file = "lessons/" + folder + "/demo1.lesson";
        const int line = toolstest::lineOf(sources + "/" + file, "step", step);
        return file + ":" + std::to_string(line) + ": step " + std::to_string(step) + " at " + size +
               " (every language): ";
    }

    std::string root;
    std::string sources;
    std::string package;
};

TEST_F(TipsCheck, PassesWhereThePlayerKeepsEveryTipOnTheScreenAndOffItsStars)
{
    for (const Last last : {Last::Nothing, Last::Drag}) {
        build(last);
        const CheckRun run = check();
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "resource-check: the package is complete\n");
    }
}

// Where the stars leave no room, the bubble hides one, the stroke's drop:
// the check names it, whether or not the player moved the bubble.
TEST_F(TipsCheck, NamesABubbleOverTheDropStarOfAStroke)
{
    build(Last::Crowded);
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    const std::regex named(
        std::regex_replace(prefix("xcode", 6, "2048 x 1536"), std::regex(R"([()])"), R"(\$&)") +
        R"(the tip's bubble \{-?\d+,-?\d+,\d+,\d+\} \(tip\d?\.png\) covers \{\d+,\d+\}, star 10 of the stroke, )"
        R"(which the step shows the learner)");
    bool found = false;
    for (const std::string& line : run.lines()) {
        EXPECT_NE(line.find(": step 6 at "), std::string::npos) << "only the stroke is named: " << line;
        found = found || std::regex_match(line, named);
    }
    EXPECT_TRUE(found) << run.output;
}

// The players place a bubble by their table of the images' sizes and
// shapes: a sheet whose image is of another size is named, and nothing is
// placed with it.
TEST_F(TipsCheck, NamesABubbleImageOfAnotherSizeThanThePlayersPlace)
{
    build(Last::Nothing);
    const std::string list = package + "/SceanView1334.pv.plist";
    host::PlistNode sheet = toolstest::readPlist(list);
    host::PlistNode* frame = toolstest::member(*toolstest::member(sheet, "frames"), "tip2.png");
    ASSERT_NE(frame, nullptr);
    host::PlistNode* source = toolstest::member(*frame, "spriteSourceSize");
    ASSERT_NE(source, nullptr);
    source->text = "{1400,800}";
    ASSERT_TRUE(host::writePropertyListFile(list, sheet));
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "tips: the sheet SceanView1334's tip2.png is 1400 x 800, but the players place it as 474 x 170\n");
}

// The players keep bubbles off the markers by a model of each image's drawn
// pixels: a sheet whose image differs from it by one pixel is named.
TEST_F(TipsCheck, NamesABubbleImageWhosePixelsDifferFromThePlayersModel)
{
    build(Last::Nothing);
    const std::string texturePath = package + "/SceanView1334.pvr.gxz";
    sheetreader::Texture texture;
    sheetreader::FrameList list;
    ASSERT_TRUE(sheetreader::readTexture(texturePath, texture));
    ASSERT_TRUE(sheetreader::readFrameList(package + "/SceanView1334.pv.plist", list));
    const sheetreader::Frame* frame = list.find("tip2.png");
    ASSERT_NE(frame, nullptr);
    ASSERT_FALSE(texture.rgba.empty());
    // A clear pixel in the middle of the bubble's body; the texture is read
    // by its content, so a PNG stands for the container.
    const size_t at = (static_cast<size_t>(frame->y + frame->height / 2) * static_cast<size_t>(texture.width) +
                       static_cast<size_t>(frame->x + frame->width / 2)) *
                      4;
    ASSERT_EQ(texture.rgba[at + 3], 255);
    for (size_t k = 0; k < 4; ++k)
        texture.rgba[at + k] = 0;
    const std::vector<uint8_t> png = gxtest::encodePng(texture.width, texture.height, PNG_COLOR_TYPE_RGBA, texture.rgba);
    ASSERT_FALSE(png.empty());
    toolstest::writeText(texturePath, std::string(png.begin(), png.end()));
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(std::regex_match(run.output,
                                 std::regex(R"(tips: the sheet SceanView1334's tip2\.png differs from the players' )"
                                            R"(model of it: 0 pixels drawn outside it, 1 clear inside it, the first )"
                                            R"(at \{\d+,\d+\}\n)")))
        << run.output;
}

// A bubble, its button and its text that cannot lie inside the screen's
// visible part are each named (on a screen far smaller than any the
// application lays out, where none of them fits).
TEST(TipProblems, NamesEachPartOfATipOutsideTheVisibleScreen)
{
    const TipScreen screen = TipScreen::of(1, 1, 1, false, gx::Size(80, 40));
    TipRequest request;
    request.anchor = gx::Vec2(40, 20);
    request.isTip = true;
    const TipPlace tip = placeTip(screen, request.anchor, false, 0, true, request.markers);
    const std::vector<std::string> lines = rescheck::tipProblems(
        screen, request, tip, true, "Read the whole of this first.", "en", [](int, gx::Vec2) { return 0; });
    ASSERT_EQ(lines.size(), 3u);
    const char* parts[] = {"the tip's bubble ", "the tip's button ", "the tip's text "};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].rfind(parts[i], 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(" does not lie in the screen's visible part {0,0,80,40}"), std::string::npos)
            << lines[i];
    }
    // With a bubble over a marker's point, that marker is named too.
    StepMarker star;
    star.point = tip.bubble.origin + gx::Vec2(5, 5);
    request.markers = {star};
    const std::vector<std::string> covered = rescheck::tipProblems(
        screen, request, tip, true, "Read the whole of this first.", "en", [](int, gx::Vec2) { return 255; });
    ASSERT_EQ(covered.size(), 4u);
    EXPECT_NE(covered[3].find("the star to tap, which the step shows the learner"), std::string::npos) << covered[3];
}

}  // namespace tips_check_test
