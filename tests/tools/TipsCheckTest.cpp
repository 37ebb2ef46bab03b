// resource-check's "tips" check on a small course whose lesson has a tip
// aimed at the toolbar's activity view, one at the code's first line and a
// drag near the screen's right edge: as built it passes, the player keeping
// each bubble on the screen; a bubble too big for the screen is named, and
// so is one that the player moved onto the point the step asks the learner
// to tap.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/lessonkit/Builder.h"

namespace fs = std::filesystem;

namespace tips_check_test {

using toolstest::CheckRun;

// The small lesson with two explanations high on the screen and, `dragged`,
// a drag whose end lies where a bubble moved off the right edge at 2208
// units comes to stand.
std::string tipLesson(bool dragged)
{
    std::string lesson = toolstest::smallLesson();
    std::string steps = "step\n"
                        "  tip-button toolbar.activity\n" +
                        toolstest::texts("Read.") +
                        "step\n"
                        "  tip-button code:1:struct\n" +
                        toolstest::texts("Read on.");
    if (dragged)
        steps += "step\n"
                 "  stroke {900,450} {930,520}\n" +
                 toolstest::texts("Drag.");
    lesson.insert(lesson.find("end\n"), steps);
    return lesson;
}

class TipsCheck : public ::testing::Test {
protected:
    void build(bool dragged)
    {
        root = gxtest::tempDir("tips-check");
        sources = root + "/sources";
        package = root + "/package";
        toolstest::writeSmallCourse(sources);
        for (const char* folder : {"xcode", "swiftui"})
            toolstest::writeText(sources + "/lessons/" + folder + "/demo1.lesson", tipLesson(dragged));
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

TEST_F(TipsCheck, PassesWhereThePlayerKeepsEveryTipOnTheScreen)
{
    build(false);
    const CheckRun run = check();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "resource-check: the package is complete\n");
}

TEST_F(TipsCheck, NamesABubbleMovedOntoThePointToTap)
{
    build(true);
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_EQ(run.lines().size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_match(
        run.lines()[0],
        std::regex(std::regex_replace(prefix("xcode", 6, "2208 x 1242"), std::regex(R"([()])"), R"(\$&)") +
                   R"(the tip's bubble \{\d+,\d+,778,300\} \(tip2\.png\), )"
                   R"(moved to stay on the screen, covers the point \{1540,861\} the step asks the learner to tap)")))
        << run.lines()[0];
}

// Bubble images as large as the phone's screen fit nowhere on it: every
// step's bubble there is named, with its text and its button.
TEST_F(TipsCheck, NamesATipThatCannotStayOnTheScreen)
{
    build(false);
    const std::string list = package + "/SceanView1334.pv.plist";
    host::PlistNode sheet = toolstest::readPlist(list);
    host::PlistNode& frames = *toolstest::member(sheet, "frames");
    for (const char* name : {"tip.png", "tip2.png", "tip3.png", "tip4.png"}) {
        host::PlistNode* frame = toolstest::member(frames, name);
        ASSERT_NE(frame, nullptr) << name;
        host::PlistNode* source = toolstest::member(*frame, "spriteSourceSize");
        ASSERT_NE(source, nullptr) << name;
        source->text = "{1400,800}";
    }
    ASSERT_TRUE(host::writePropertyListFile(list, sheet));
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string expected = prefix("xcode", 4, "1334 x 750") + "the tip's bubble {";
    bool named = false;
    for (const std::string& line : run.lines()) {
        EXPECT_NE(line.find(" at 1334 x 750 ("), std::string::npos) << "only the phone's size: " << line;
        named = named || (line.compare(0, expected.size(), expected) == 0 &&
                          line.find("does not lie in the screen's visible part {0,0,1334,750}") != std::string::npos);
    }
    EXPECT_TRUE(named) << run.output;
}

}  // namespace tips_check_test
