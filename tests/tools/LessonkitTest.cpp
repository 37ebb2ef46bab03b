// The lesson builder: its source formats and their errors, where the drawn
// elements lie, the step data it writes and the packages it makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "host/PropertyList.h"
#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/lessonkit/Builder.h"
#include "tools/lessonkit/Course.h"
#include "tools/lessonkit/Lesson.h"
#include "tools/lessonkit/Screen.h"
#include "tools/sheetpack/SheetPacker.h"
#include "tools/sheetreader/SheetReader.h"

namespace fs = std::filesystem;
using namespace lessonkit;

namespace lessonkit_test {

using toolstest::smallLesson;

// A step's head followed by its seven texts.
std::string withTexts(const std::string& head, const char* indent = "  ")
{
    return head + toolstest::texts("Click.", indent);
}

// Gives the path it wrote, so that the call can stand directly inside readLesson(). The folder
// must already exist. A file of the same name is overwritten, which the tests that write several
// sources under one name rely on.
std::string writeTemp(const std::string& dir, const std::string& name, const std::string& content)
{
    const std::string path = dir + "/" + name;
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file. A named stream would still be open when the path is returned, and a reader
    // called before it closed could see an incomplete file.
    std::ofstream(path) << content;
    return path;
}

using toolstest::readPlist;

// Reads the shared small lesson back field by field: a step aimed at a named element, one answered
// with keys, one marking a menu item with a bar, and the closing screen. Other tests here index
// into the same fixture, so a change to smallLesson() has to be followed through in each of them.
TEST(LessonSource, ReadsStepsTargetsAndTexts)
{
    const std::string dir = gxtest::tempDir("lessonkit-read");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    // The closing screen counts as a step: three steps and the end make 4. The check is an ASSERT
    // because the lines below index up to steps[3].
    ASSERT_EQ(lesson.steps.size(), 4u);
    EXPECT_EQ(lesson.project.name, "Demo");
    EXPECT_EQ(lesson.steps[0].target.places[0].text, "navigator:ContentView.swift");
    EXPECT_EQ(lesson.steps[1].target.kind, Target::Kind::Keys);
    // The keys are kept as separate names in the order written, modifier first; a comparison of
    // whole vectors also catches a key too many.
    EXPECT_EQ(lesson.steps[1].target.keys, (std::vector<std::string>{"command", "r"}));
    EXPECT_TRUE(lesson.steps[2].target.bar);
    EXPECT_EQ(lesson.steps[2].target.places[0].text, "menu:Run");
    // Index 5 is the Arabic text. The texts are held by position, in the one order of languages
    // that kLanguageCodes also follows, so reordering the languages moves this index.
    EXPECT_EQ(lesson.steps[0].tip[5], "Click. (ar)");
    // The closing screen comes from the "end" entry. Here nothing is written under it, so it is
    // marked as closing and has no explanation, which is allowed for it although an ordinary step
    // must have one.
    EXPECT_TRUE(lesson.steps[3].closing);
    EXPECT_FALSE(lesson.steps[3].hasTip);
}

// Each bad source names its line and what is wrong.
struct BadSource {
    // Becomes the last part of the test's name through the generator at the end of the table, so
    // it must be unique in the table and hold only letters and digits.
    const char* name;
    std::string source;
    // Starts with the line number, since the test puts the path and a colon in front: "2: tabs are
    // not allowed" is looked for as "<path>:2: tabs are not allowed". It may be just the beginning
    // of the message.
    const char* message;
};

// Has no set-up of its own; it is only there to hand each BadSource to the test body.
class LessonSourceErrors : public ::testing::TestWithParam<BadSource> {};

// Writes the source to a file and reads it, expecting a SourceError. An exception of another type
// is not caught here and fails the case through the test framework.
TEST_P(LessonSourceErrors, NameTheLine)
{
    const std::string dir = gxtest::tempDir("lessonkit-errors");
    const std::string path = writeTemp(dir, "bad.lesson", GetParam().source);
    try {
        readLesson(path);
        // FAIL() records the failure and returns from the test body, so a source that is read
        // without complaint ends here and never reaches the catch block's comparison.
        FAIL() << "no error";
    } catch (const SourceError& e) {
        // Searching for the text instead of comparing the whole message lets a case quote only the
        // part it cares about, while the path in front still ties the number to the place where
        // the line number stands.
        EXPECT_NE(std::string(e.what()).find(path + ":" + GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LessonSourceErrors,
    ::testing::Values(
        BadSource{"Tab", "step\n\ttap toolbar.run\n", "2: tabs are not allowed"},
        BadSource{"MissingLanguage", "step\n  tap toolbar.run\n  en Click.\n",
                  "1: the step's explanation lacks its \"cn\" text"},
        BadSource{"NoTarget", withTexts("step\n", "  ") + "end\n", "1: the step has no target"},
        BadSource{"BadKey", withTexts("step\n  keys command period\n", "  ") + "end\n",
                  "2: \"period\" is not a key name"},
        BadSource{"ShortStroke", withTexts("step\n  stroke {1,1}\n", "  ") + "end\n",
                  "2: a stroke passes over 2 to 10 places"},
        BadSource{"NoEnd", withTexts("step\n  tap toolbar.run\n", "  "), "1: the lesson must end"},
        BadSource{"UnknownEntry", "step\n  click toolbar.run\n", "2: a step does not know \"click\""},
        BadSource{"LooseText", "| text\n", "1: a text line (\"|\") must be indented"},
        BadSource{"UnknownFile", "step\n  code Missing.swift\n    | x\n", "2: the project has no file \"Missing.swift\""},
        BadSource{"ToggleNeitherOnNorOff", "app main\n  toggle Wi-Fi maybe\n",
                  "2: a toggle takes its label, perhaps followed by off"},
        BadSource{"UnknownShape", "app main\n  shape star\n",
                  "2: a shape is a circle, capsule, rounded or rectangle"},
        BadSource{"SliderPastItsEnd", "app main\n  slider 1.5\n", "2: a slider's value is a fraction from 0 to 1"},
        BadSource{"PickerWithoutSelection", "app main\n  picker Size\n",
                  "2: a picker takes its label and its selected value"},
        BadSource{"SegmentsWithoutSeparators", "app main\n  segmented Small\n",
                  "2: a segmented control lists its segments"},
        BadSource{"WordAfterASymbol", "app main\n  symbol star huge\n", "2: \"huge\" means nothing after \"symbol\""},
        BadSource{"FieldNeitherFilledNorNot", "app main\n  field Search typed\n",
                  "2: \"typed\" means nothing after \"field\""},
        BadSource{"TabWithoutSymbol", "app main\n  tab Home\n", "2: a tab takes its label and a symbol"},
        BadSource{"TabWithUnknownSymbol", "app main\n  tab Home house\n", "2: a tab takes its label and a symbol"},
        BadSource{"TabNeitherSelectedNorNot", "app main\n  tab Home star chosen\n",
                  "2: a tab takes its label and a symbol"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.name); });

// Fills a map by hand, with no screen drawn, so the expected numbers follow from the input alone.
// It covers both kinds of entry: elements with a name and a rectangle, and code lines whose pieces
// are looked up by their text.
TEST(ElementMap, FindsNamesLooselyAndCodeByText)
{
    ElementMap map;
    // The three bytes are the UTF-8 form of the ellipsis character. The lookup below leaves it
    // out, writes other capitals and adds spaces round the colon, and must still find the entry.
    map.add("menu:Create New Project\xe2\x80\xa6", Rect{10, 20, 30, 40});
    std::vector<double> x;
    // A line of 12 characters needs 13 edges, one before each character and one after the last:
    // 100, 108 and so on up to 196. With one edge fewer the end of the line would have no
    // position.
    for (int i = 0; i <= 12; ++i)
        x.push_back(100 + 8 * i);
    // Four spaces and "Text(" put "hi" at character 9, so it starts at 100 + 8 * 9 = 172 and its
    // two characters are 16 wide. The numbers checked below are worked out from this line's text,
    // so changing the text changes them.
    map.addCodeLine(3, "    Text(hi)", x, 200, 24);
    Rect r;
    ASSERT_TRUE(map.find("MENU : create new project", &r));
    EXPECT_EQ(r.x, 10);
    ASSERT_TRUE(map.find("code:3:hi", &r));
    EXPECT_EQ(r.x, 100 + 8 * 9);
    EXPECT_EQ(r.w, 16);
    EXPECT_EQ(r.y, 200);
    ASSERT_TRUE(map.find("line:3", &r));
    EXPECT_EQ(r.x, 100 + 8 * 4);  // from the first character that is not a space
    ASSERT_TRUE(map.find("end:3", &r));
    EXPECT_EQ(r.x, 100 + 8 * 12);
    // Two ways to find nothing: text that the line does not hold, and a line number that was never
    // added. Both give false and neither falls back to the whole line.
    EXPECT_FALSE(map.find("code:3:nothere", &r));
    EXPECT_FALSE(map.find("code:4:hi", &r));
}

// Builds the small lesson and checks the written step data against a screen the test draws itself,
// so that positions are compared with where elements really lie and not with fixed numbers.
TEST(LessonBuild, WritesAnEntryPerStepAndTargetsWhereTheElementsAre)
{
    const std::string dir = gxtest::tempDir("lessonkit-build");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    const std::string out = dir + "/package";
    fs::create_directories(out);
    // Chapter 2, lesson 1: built in, and its first screenshot is not the
    // players' default one.
    const LessonOutput built = buildLesson(lesson, LessonPlace{1, 2, 1}, out);
    // A built-in lesson's data file carries its chapter and lesson in its name, here m2 and l1;
    // the course does not appear in it.
    host::PlistNode data = readPlist(out + "/data_m2l1.plist");
    // Each of these keys holds a list running parallel to the steps, so a step's index finds its
    // entry in any of them. The list has to be full length, closing screen included, even where a
    // step has nothing to say, or the entries after a gap would belong to the wrong step.
    for (const char* key : {"location", "width", "audio", "tip", "tip-ja", "animation", "hasCombine"}) {
        const host::PlistNode* a = data.find(key);
        ASSERT_NE(a, nullptr) << key;
        EXPECT_EQ(a->children.size(), 4u) << key;
    }
    // Screenshot files are numbered from 1, whereas the lists in the step data are indexed from 0:
    // children[0] belongs to the file ending in _1.png.
    for (int step = 1; step <= 4; ++step)
        EXPECT_TRUE(fs::exists(out + "/menu2lesson1_" + std::to_string(step) + ".png")) << step;

    // The tap lands in the middle of the row, in design units from the bottom left.
    ScreenInput input;
    // Repeats by hand the state of the first step's screen: the defaults, the open file and that
    // file's text. The row's rectangle is only comparable with the built location while both
    // screens are alike, so a change to the fixture's first screen belongs here too.
    input.lesson = &lesson;
    input.state = defaultScreenState();
    input.state["editor"] = "ContentView.swift";
    // items[0] is the project's folder and children[0] its first file; its lines are what the
    // editor draws.
    input.files["ContentView.swift"] = lesson.project.items[0].children[0].text;
    ElementMap map;
    renderScreen(input, &map);
    Rect row;
    ASSERT_TRUE(map.find("navigator:ContentView.swift", &row));
    const std::vector<host::PlistNode>& location = data.find("location")->children;
    // Drawn rectangles count y down from the top, the step data counts it up from the bottom,
    // hence 750 minus the centre: a row centred at y 200 is written as 550. The point is text of
    // the form "{x,y}", rounded to whole units and without a space.
    EXPECT_EQ(location[0].children[0].text, "{" + std::to_string(long(std::lround(row.centerX()))) + "," +
                                                std::to_string(long(std::lround(750 - row.centerY()))) + "}");
    // For a step answered with keys the location list holds the key names in place of points, in
    // the order pressed.
    EXPECT_EQ(location[1].children[0].text, "command");
    EXPECT_GE(data.find("width")->children[2].integer, 21);  // the bar is as wide as the menu item

    const std::vector<host::PlistNode>& combine = data.find("hasCombine")->children;
    // The first step names its own file because this lesson's first screenshot is not the default.
    // The second has "0", which leaves the player to its default picture, and the third names the
    // screenshot of the step before it.
    EXPECT_EQ(combine[0].find("backImage")->text, "menu2lesson1_1.png");
    EXPECT_EQ(combine[1].find("backImage")->text, "0");
    // The revealed menu is drawn over the previous step's screenshot.
    EXPECT_EQ(combine[2].find("backImage")->text, "menu2lesson1_2.png");
    // Index 2 is the third step, whose menu is revealed. The lesson's reveal is written out for
    // the player as a plain "frame" animation with a prefix for its pictures.
    const host::PlistNode& reveal = data.find("animation")->children[2];
    EXPECT_EQ(reveal.find("aniType")->text, "frame");
    EXPECT_EQ(reveal.find("count")->integer, 1);
    const host::PlistNode sheet = readPlist(out + "/ani_m2l1.plist");
    // The frames are found under the prefix plus a number and ".png". Number 5 is the last of a
    // reveal's series, so finding it shows that the prefix in the step data and the names in the
    // sheet agree.
    EXPECT_NE(sheet.find("frames")->find(reveal.find("imgPrefix")->text + "5.png"), nullptr);
    EXPECT_EQ(built.preview.width, kDesignWidth);
}

// Covers places written as numbers and animations written out entry by entry, where the "@"
// helpers in the source must be replaced in the step data by the frame names and points they stand
// for.
TEST(LessonBuild, RectanglesAndFrameSeriesForDragSteps)
{
    const std::string dir = gxtest::tempDir("lessonkit-drag");
    // The first step takes a bare rectangle with a bar. The second opens a menu and drags along
    // it, its picture series, drag image and starting point all given through helpers that refer
    // to elements of its own screen.
    const std::string source = "project Demo\n"
                               "  folder Demo\n"
                               "    file A.swift\n"
                               "      | let a = 1\n"
                               "step\n"
                               "  tap {100,200,300,40} bar\n" +
                               toolstest::texts("Tap.") +
                               "step\n"
                               "  screen\n"
                               "    menu Product\n"
                               "  animation dragFrame\n"
                               "    imgPrefix @reveal(menu, 3)\n"
                               "    frameCount 3\n"
                               "    dragImage @frame(menu:Run)\n"
                               "    dragStartLocation @point(menu:Run)\n"
                               "  stroke menu:Run menu:Test\n" +
                               toolstest::texts("Drag.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "drag.lesson", source));
    const std::string out = dir + "/package";
    fs::create_directories(out);
    buildLesson(lesson, LessonPlace{1, 1, 2}, out);
    host::PlistNode data = readPlist(out + "/data_m1l2.plist");
    // The rectangle's centre, and a bar as wide as the rectangle.
    EXPECT_EQ(data.find("location")->children[0].children[0].text, "{250,220}");
    EXPECT_EQ(data.find("width")->children[0].integer, 300);
    // A stroke over two places gives the step two points in one location entry; a tap gives one.
    EXPECT_EQ(data.find("location")->children[1].children.size(), 2u);
    const host::PlistNode& drag = data.find("animation")->children[1];
    EXPECT_EQ(drag.find("aniType")->text, "dragFrame");
    EXPECT_EQ(drag.find("frameCount")->integer, 3);
    // Compared as text, so the helper must round and format the point exactly as the stroke does.
    // Any difference would start the dragged picture beside the point where the finger has to
    // begin.
    EXPECT_EQ(drag.find("dragStartLocation")->text, data.find("location")->children[1].children[0].text);
    const host::PlistNode sheet = readPlist(out + "/ani_m1l2.plist");
    const host::PlistNode* frames = sheet.find("frames");
    ASSERT_NE(frames, nullptr);
    // The count asked for in @reveal(menu, 3) and the frameCount of 3 have to match the frames in
    // the sheet, numbered from 1.
    for (int i = 1; i <= 3; ++i)
        EXPECT_NE(frames->find(drag.find("imgPrefix")->text + std::to_string(i) + ".png"), nullptr) << i;
    // A drag image is a single picture, so its value is the complete frame name and is looked up
    // as it is, without a number or ".png" added as for a series.
    EXPECT_NE(frames->find(drag.find("dragImage")->text), nullptr);
}

// A drag image shown as its step begins takes the step's opacity: one shown
// without an opacity the player can draw is refused, naming the lesson, the
// step and the line that shows it.
TEST(LessonBuild, AShownDragImageNeedsAnOpacity)
{
    const std::string dir = gxtest::tempDir("lessonkit-drag-opacity");
    // The opacities tried sit at the limits of the allowed range of 1 to 255: 0 and 256 are
    // refused, 128 and 255 build. Hidden images and the fading drag build without an opacity at
    // all, so the rule must look at the kind of animation and at dragImageVisible before it looks
    // at the number.
    const struct {
        const char* what;
        // Pasted after "animation " in the source. The cases use several kinds of drag, so the
        // rule is checked across them and not only for one.
        const char* kind;
        std::string entries;  // below the animation, from line 20 on
        std::string option;   // a step option, on the line after them
        const char* error;    // empty: the lesson builds
    } cases[] = {
        {"shown without an opacity", "dragFrameLimit", "    dragImageVisible true\n", "",
         "drag.lesson:20: step 2's drag image is shown (dragImageVisible true) without a dragImageOpacity"},
        {"shown at opacity 0", "dragFree", "    dragImageVisible true\n    dragImageOpacity 0\n", "",
         "drag.lesson:20: step 2's drag image is shown (dragImageVisible true) at dragImageOpacity 0: its opacity "
         "is a whole number from 1 to 255"},
        {"an opacity whose low bits are 0", "dragScale", "    dragImageVisible true\n    dragImageOpacity 256\n", "",
         "drag.lesson:20: step 2's drag image is shown (dragImageVisible true) at dragImageOpacity 256"},
        {"an opacity that is not a number", "dragFree", "    dragImageVisible true\n    dragImageOpacity full\n", "",
         "drag.lesson:20: step 2's drag image is shown (dragImageVisible true) with a dragImageOpacity that is not "
         "a whole number"},
        {"shown by a step option", "dragFreeInMask", "    dragImageOpacity 0\n", "  option dragImageVisible true\n",
         "drag.lesson:21: step 2's drag image is shown (dragImageVisible true) at dragImageOpacity 0"},
        {"shown whole", "dragFrameLimit", "    dragImageVisible true\n    dragImageOpacity 255\n", "", ""},
        {"shown half faded", "dragScale", "    dragImageVisible true\n    dragImageOpacity 128\n", "", ""},
        {"hidden, the screen showing what is dragged", "dragFrame", "    dragImageVisible false\n", "", ""},
        {"hidden, written as the players read a number", "dragFrameLimit", "    dragImageVisible 0\n", "", ""},
        // The fading drag sets its image's opacity as the finger moves.
        {"faded in by the drag", "dragOpacity", "    dragImageVisible true\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = "project Demo\n"
                                   "  folder Demo\n"
                                   "    file A.swift\n"
                                   "      | let a = 1\n"
                                   "step\n"
                                   "  tap {100,200,300,40}\n" +
                                   toolstest::texts("Tap.") +
                                   "step\n"
                                   "  screen\n"
                                   "    menu Product\n"
                                   "  animation " + c.kind + "\n"
                                   "    dragImage @crop(menu:Run)\n"
                                   "    dragStartLocation @corner(menu:Run)\n" +
                                   c.entries + c.option + "  stroke menu:Run menu:Test\n" + toolstest::texts("Drag.") +
                                   "end\n";
        const Lesson lesson = readLesson(writeTemp(dir, "drag.lesson", source));
        const std::string out = dir + "/package";
        // The cases share one output folder, so it is emptied first; otherwise pictures and data
        // left by the case before could stand in for files this one did not write.
        fs::remove_all(out);
        fs::create_directories(out);
        try {
            buildLesson(lesson, LessonPlace{1, 1, 2}, out);
            // Reached only when the lesson builds. For a case that expects an error the text is
            // not empty, so the comparison fails and names the case through the trace.
            EXPECT_STREQ(c.error, "") << "no error";
        } catch (const SourceError& e) {
            // Needed besides the search below: for a case that should build, the search would only
            // look for the folder's path, which an error naming the file contains anyway, and the
            // unexpected error would pass unnoticed.
            EXPECT_NE(std::string(c.error), "") << e.what();
            EXPECT_NE(std::string(e.what()).find(dir + "/" + c.error), std::string::npos) << e.what();
        }
    }
}

// Element names are only looked up once the step's screen is drawn. The misspelt source therefore
// reads without an error, outside the try block, and it is buildLesson() that must refuse it while
// still knowing the step and its line.
TEST(LessonBuild, AnUnknownElementNamesTheStepAndItsLine)
{
    const std::string dir = gxtest::tempDir("lessonkit-unknown");
    std::string source = smallLesson();
    // 27 is the length of the name replaced: 10 for "navigator:" and 17 for "ContentView.swift".
    // The first occurrence is the target of step 1; should the fixture lose that name, find()
    // gives npos and replace() throws.
    source.replace(source.find("navigator:ContentView.swift"), 27, "navigator:Missing.swift");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", source));
    try {
        buildLesson(lesson, LessonPlace{1, 1, 1}, dir);
        FAIL() << "no error";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("demo.lesson:12: step 1's screen has no element \"navigator:Missing.swift\""),
                  std::string::npos)
            << e.what();
    }
}

// Course 3 is not built in, so the same lesson is written as a package to download. The files then
// have other names, lie side by side in one folder and are packed from the list the builder
// returns.
TEST(LessonBuild, ADownloadedLessonIsAFlatPackage)
{
    const std::string dir = gxtest::tempDir("lessonkit-zip");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    const std::string staging = dir + "/staging";
    fs::create_directories(staging);
    const LessonOutput built = buildLesson(lesson, LessonPlace{3, 2, 4}, staging);
    // The step data and the sheet lose the chapter and lesson from their names in a package, while
    // the screenshots keep theirs: "data.plist" and "ani.plist", but "menu2lesson4_1.png".
    EXPECT_NE(std::find(built.files.begin(), built.files.end(), "data.plist"), built.files.end());
    EXPECT_NE(std::find(built.files.begin(), built.files.end(), "ani.plist"), built.files.end());
    EXPECT_NE(std::find(built.files.begin(), built.files.end(), "menu2lesson4_1.png"), built.files.end());
    // A slash would mean a file in a subfolder. The same names are handed to writeZip() below, so
    // this is also what keeps the archive flat.
    for (const std::string& f : built.files)
        EXPECT_EQ(f.find('/'), std::string::npos) << f;
    // Every step of a downloaded lesson takes its own screenshot by default.
    EXPECT_EQ(readPlist(staging + "/data.plist").find("hasCombine")->children[0].find("backImage")->text, "0");
    // The staging folder is only where the files are read from; the archive receives the files
    // listed in built.files and is written outside that folder.
    writeZip(staging, built.files, dir + "/" + packageName(3, 2, 4) + ".zip");
    EXPECT_TRUE(fs::exists(dir + "/Swift_m2_l4_14.zip"));
}

// Tries the limits of what is built in and the fixed spelling of package and preview names.
// Packages and previews are found by these exact names, so a change in the spelling is a change
// for whoever looks them up.
TEST(Course, NamesAndBuiltInLessons)
{
    // The limits from both sides: in course 1, chapter 1, lesson 25 is built in and 26 is not;
    // chapter 10 is not, and neither is the first lesson of course 2.
    EXPECT_TRUE(isBuiltIn(1, 1, 25));
    EXPECT_FALSE(isBuiltIn(1, 1, 26));
    EXPECT_FALSE(isBuiltIn(1, 10, 1));
    EXPECT_FALSE(isBuiltIn(2, 1, 1));
    // Both the word in front and the number at the end depend on the course: course 1 ends in 12,
    // course 3 in 14 and course 5 in 13. Chapter and lesson stand between them without padding, as
    // in m3_l5.
    EXPECT_EQ(packageName(1, 3, 5), "xcode9_m3_l5_12");
    EXPECT_EQ(packageName(5, 10, 31), "iosDevWeapons_m10_l31_13");
    EXPECT_EQ(previewName(4, 7, 2), "ocPreview_m7l2.png");
}

// Gives the config writer every course but only one lesson, then reads the result back as a
// property list. That shows how keys are spelt by course and language, and that chapters without
// lessons still get their keys.
TEST(Course, ConfigHoldsEveryKeyTheModelReads)
{
    std::vector<CourseOutline> outlines;
    // Steps per lesson, indexed by course, chapter and lesson, each from 0. It must keep the same
    // shape as the outlines, since the two are matched by position alone.
    std::vector<std::vector<std::vector<int>>> steps;
    // Course numbers start at 1, so course c is found at index c - 1 in both lists; pushing the
    // courses in order is what keeps this true.
    for (int c = 1; c <= kCourseCount; ++c) {
        CourseOutline o;
        o.number = c;
        o.chapters.resize(size_t(courseInfo(c).chapters));
        for (size_t ch = 0; ch < o.chapters.size(); ++ch)
            o.chapters[ch].number = int(ch + 1);
        // Adds one empty list of lessons for each chapter, so that courses without lessons still
        // have a place for every chapter.
        steps.emplace_back(o.chapters.size());
        // Only the first chapter of course 1 gets a lesson, titled "title-" and the language's
        // code so that a title under the wrong language shows at once. Its 7 steps are entered
        // beside it, one number for one lesson.
        if (c == 1) {
            OutlineLesson l;
            for (int i = 0; i < kLanguageCount; ++i)
                l.title[i] = std::string("title-") + kLanguageCodes[i];
            o.chapters[0].lessons.push_back(l);
            steps[0][0] = {7};
            Texts tip;
            tip.fill("tip");
            o.tips.push_back(tip);
        }
        outlines.push_back(o);
    }
    const std::string xml = configPlist(outlines, steps);
    host::PlistNode root;
    ASSERT_TRUE(host::parsePropertyList(xml.data(), xml.size(), &root));
    // Course 1's keys have no word in front, and neither have its Chinese texts:
    // "TutorialNameOfMenu1" holds "title-cn" where the Arabic key begins with "ar". Other courses
    // put theirs first and the language after it, as in "objectivec_jaTutorialNameOfMenu9".
    EXPECT_EQ(root.find("quantityOfLessonsOfLeftMenus")->children[0].integer, 1);
    // Nine entries although only chapter 1 has a lesson: the list has one number per chapter,
    // empty chapters included.
    EXPECT_EQ(root.find("EnQuantityOfLessonsOfLeftMenus")->children.size(), 9u);
    EXPECT_EQ(root.find("quantityOfPagesOfLeftMenu1")->children[0].integer, 7);
    EXPECT_EQ(root.find("TutorialNameOfMenu1")->children[0].text, "title-cn");
    EXPECT_EQ(root.find("arTutorialNameOfMenu1")->children[0].text, "title-ar");
    // This course was given no lessons at all, yet its ten chapters are listed and the pages key
    // of the tenth exists. A reader that asks for a chapter's key must find one even when the
    // chapter is empty.
    EXPECT_EQ(root.find("iosgithub_quantityOfLessonsOfLeftMenus")->children.size(), 10u);
    EXPECT_NE(root.find("iosgithub_quantityOfPagesOfLeftMenu10"), nullptr);
    EXPECT_NE(root.find("objectivec_jaTutorialNameOfMenu9"), nullptr);
    EXPECT_EQ(root.find("tips_ja")->children.size(), 1u);
    EXPECT_EQ(root.find("tips")->children.size(), 1u);
}

}  // namespace lessonkit_test

namespace lessonkit_test {

// Draws the small lesson's project window with some screen keys changed and
// gives the elements it drew.
ElementMap drawn(const Lesson& lesson, const std::vector<std::pair<std::string, std::string>>& changes)
{
    // Starts from the default state with the fixture's file open, and lays the changes over it in
    // the order given, so a later change of the same key wins. The picture itself is dropped;
    // tests that need pixels draw for themselves.
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    input.state["editor"] = "ContentView.swift";
    for (const auto& [k, v] : changes) {
        // The same check that a value passes when it is written in a lesson. It comes before the
        // value is stored, and both it and the drawing below may throw a SourceError, so callers
        // see one kind of error wherever the fault is noticed. The 1 is merely the line number to
        // report.
        checkScreenChange(k, v, lesson, lesson.file, 1);
        input.state[k] = v;
    }
    // The editor draws from the texts handed in here, so the open file needs its lines under the
    // same name as the "editor" key.
    input.files["ContentView.swift"] = lesson.project.items[0].children[0].text;
    ElementMap map;
    renderScreen(input, &map);
    return map;
}

// One screen described by its keys, with element names that must and must not be found on it.
struct ScreenCase {
    // Becomes part of the test's name, so letters and digits only, and different from the other
    // cases.
    const char* name;
    // Screen keys with their values spelt as in a lesson. They form a list, not a map, so they are
    // applied and checked in the order written.
    std::vector<std::pair<std::string, std::string>> changes;
    std::vector<std::string> present;
    // What must not be there: mostly parts of another state of the same screen, such as the file's
    // first line when a build log fills the document area. Without them a case could pass although
    // the key had replaced nothing.
    std::vector<std::string> absent;
};

// Carries the table's cases. With their instantiation they run under the suite name
// "Screens/ScreenElements", so the plain tests below that also say ScreenElements form a suite
// apart and do not derive from this class.
class ScreenElements : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenElements, AreDrawnAndNamed)
{
    const std::string dir = gxtest::tempDir("lessonkit-elements");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    const ElementMap map = drawn(lesson, GetParam().changes);
    // find() needs somewhere to put the rectangle; only its answer counts here. Positions and
    // colours are checked by the separate tests further down.
    Rect r;
    for (const std::string& name : GetParam().present)
        EXPECT_TRUE(map.find(name, &r)) << name;
    for (const std::string& name : GetParam().absent)
        EXPECT_FALSE(map.find(name, &r)) << name;
}

// Elements go by their plain label, with the marks used in the values taken off: "*Delete" is
// found as "menu:Delete", "feature*" as "branch:feature", "-3" as "breakpoint:3" and "Alamofire
// 5.9.1" as "navigator:Alamofire". A package is named by the last part of its address, without a
// closing slash or ".git". A "-" in a menu is a separator and gets no name. Lists are split at "|"
// or at a comma, depending on the key, and the fields within an entry at "~", "=" or ":".
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenElements,
    ::testing::Values(
        ScreenCase{"ShortcutMenu",
                   {{"list-at", "navigator:ContentView.swift"}, {"list", "Show in Finder|-|*Delete"}},
                   {"menu", "menu:Show in Finder", "menu:Delete"},
                   {"menu:-"}},
        ScreenCase{"OpenQuicklyFindsFilesAndTypes",
                   {{"open-quickly", "yes"}, {"quick-query", "content"}},
                   {"open-quickly", "result:ContentView.swift", "result:ContentView"},
                   {}},
        ScreenCase{"HiddenItem", {{"hidden", "ContentView.swift"}}, {"navigator:Demo"}, {"navigator:ContentView.swift"}},
        ScreenCase{"FilterKeepsMatchesAndTheirFolders",
                   {{"filter", "content"}},
                   {"navigator:Demo", "navigator:ContentView.swift"},
                   {}},
        ScreenCase{"FilterDropsTheRest", {{"filter", "xyz"}}, {"navigator.filter"}, {"navigator:ContentView.swift"}},
        ScreenCase{"FindAndReplaceIgnoringCase",
                   {{"navigator", "find"}, {"find", "text"}, {"find-mode", "replace"}},
                   {"find.mode", "navigator.replace-field", "button:Replace All", "match:ContentView.swift:2"},
                   {"match:ContentView.swift:1"}},
        ScreenCase{"FileTemplates", {{"sheet", "new-file"}}, {"template:SwiftUI View", "template:Swift File"},
                   {"template:Game"}},
        ScreenCase{"NewFilePanel", {{"sheet", "save-file"}, {"file-name", "Detail"}},
                   {"field:Save As", "popup:Group", "checkbox:Demo", "button:Create"}, {"button:Previous"}},
        ScreenCase{"IssuesAndAFixIt",
                   {{"issues", "ContentView.swift:2:error:Oops|ContentView.swift:3:warning:Hmm; really"},
                    {"fixit-line", "2"},
                    {"fixit", "Do this"}},
                   {"issue:2", "issue:3", "banner:3", "button:Fix", "toolbar.issues"},
                   {"issue:1"}},
        ScreenCase{"IssueNavigator",
                   {{"navigator", "issues"}, {"issues", "ContentView.swift:3:warning:Hmm"}},
                   {"issue-row:ContentView.swift:3"},
                   {"navigator:ContentView.swift"}},
        ScreenCase{"CompletionAtTheCaret",
                   {{"caret", "2:20"}, {"completion", "S:Text(_:)|M:textCase(_:)"}},
                   {"completion", "completion:Text(_:)", "completion:textCase(_:)"},
                   {}},
        ScreenCase{"QuickHelpPopover",
                   {{"quick-help", "Text|struct Text|A view."}, {"quick-help-at", "code:2:Text"}},
                   {"quick-help", "link:Open in Developer Documentation"},
                   {}},
        ScreenCase{"QuickHelpInspector",
                   {{"right", "inspector"}, {"inspector", "quick-help"}, {"quick-help", "Text|struct Text|A view."}},
                   {"inspector.quick-help", "inspector.attributes", "link:Open in Developer Documentation"},
                   {"inspector:Name"}},
        ScreenCase{"SeveralSelections", {{"selection", "2:var;3;1-2"}}, {"editor"}, {}},
        ScreenCase{"LibrarySearch",
                   {{"library", "views"}, {"library-search", "te"}},
                   {"library", "library.search", "library:Text", "library:Text Field", "library.modifiers"},
                   {"library:Button"}},
        ScreenCase{"CanvasBesideTheAttributesInspector",
                   {{"right", "both"},
                    {"inspector", "attributes"},
                    {"inspect", "Text"},
                    {"attributes", "Font=Body|Weight=Bold"},
                    {"canvas-mode", "selectable"},
                    {"canvas-selected", "Hi"}},
                   {"canvas", "canvas:Hi", "inspector:Font", "inspector:Weight", "inspector:Add Modifier"},
                   {"inspector:Name"}},
        ScreenCase{"DeviceSettings",
                   {{"canvas-settings", "open"}, {"dynamic-type", "5"}},
                   {"canvas.settings", "canvas.device-settings", "knob:Dynamic Type", "tick:0", "tick:6"},
                   {}},
        ScreenCase{"ReportsAndTheBuildLog",
                   {{"navigator", "reports"}, {"reports", "Build Demo|Run Demo"}, {"document", "build-log"},
                    {"log", "Compile A.swift|Link Demo"}},
                   {"report:Build Demo", "report:Run Demo", "log:1", "log:2", "tab:Build Demo"},
                   {"line:1"}},
        ScreenCase{"Alert", {{"sheet", "alert"}, {"alert-title", "Sure?"}, {"alert-buttons", "Cancel|Clean"}},
                   {"button:Cancel", "button:Clean"}, {}},
        ScreenCase{"SchemeArguments",
                   {{"sheet", "scheme"}, {"scheme-tab", "Arguments"}, {"env", "APP_MODE=demo"}, {"arguments", "-v"}},
                   {"scheme:Run", "scheme:Archive", "scheme-tab:Info", "env:APP_MODE", "arguments:-v", "env.add",
                    "button:Close"},
                   {"popup:Executable"}},
        ScreenCase{"PausedAtABreakpoint",
                   {{"breakpoints", "2,-3"}, {"stopped", "2"}, {"debug", "shown"}, {"variables", "sum = 4|price = 8"}},
                   {"breakpoint:2", "breakpoint:3", "stopped", "debug.continue", "debug.step-over", "debug.step-into",
                    "debug.step-out", "variable:sum", "variable:price", "debug.variables", "debug.console"},
                   {"breakpoint:1"}},
        ScreenCase{"RunningWithoutAPause", {{"debug", "shown"}}, {"debug.continue", "debug.console"},
                   {"debug.step-over", "debug.variables"}},
        ScreenCase{"BreakpointEditor",
                   {{"breakpoints", "2"}, {"edit-breakpoint", "2"}, {"condition", "i == 3"}},
                   {"breakpoint-editor", "field:Condition", "field:Ignore", "button:Add Action"},
                   {}},
        ScreenCase{"BreakpointNavigator",
                   {{"navigator", "breakpoints"}, {"breakpoints", "2,3"}},
                   {"bp:ContentView.swift:2", "bp:ContentView.swift:3"},
                   {"navigator:ContentView.swift"}},
        ScreenCase{"InstrumentsTemplates",
                   {{"window", "instruments"}, {"template", "Time Profiler"}},
                   {"menubar:Instruments", "template:Time Profiler", "template:Leaks", "button:Choose",
                    "instruments.record"},
                   {"toolbar.run"}},
        ScreenCase{"InstrumentsTrace",
                   {{"window", "instruments"}, {"instruments", "trace"}, {"trace", "0.5"},
                    {"calltree", "1 s 100%~0 ms=Main Thread|0.9 s 90%~0.9 s=work()"}},
                   {"instruments.record", "instruments.timer", "track:Time Profiler", "track:Hangs",
                    "calltree:Main Thread", "calltree:work()"},
                   {"template:Leaks"}},
        ScreenCase{"SourceControlChanges",
                   {{"navigator", "source-control"}, {"modified", "ContentView.swift"}},
                   {"scm.changes", "scm.repositories", "change:ContentView.swift", "toolbar.branch"},
                   {"branch:main"}},
        ScreenCase{"SourceControlBranches",
                   {{"navigator", "source-control"}, {"scm-tab", "repositories"}, {"branches", "main,feature*"},
                    {"remotes", "origin"}, {"current-branch", "feature"}},
                   {"branch:main", "branch:feature", "remote:origin"},
                   {"change:ContentView.swift"}},
        ScreenCase{"CommitSheet",
                   {{"sheet", "commit"}, {"modified", "ContentView.swift"}, {"focus", "Commit message"}},
                   {"commit-file:ContentView.swift", "commit.diff", "field:Commit message", "button:Commit 1 File",
                    "button:Cancel"},
                   {}},
        ScreenCase{"BranchHistory",
                   {{"document", "history"}, {"commits", "Second~Jane Appleseed~Today|First~Jane Appleseed~Monday"}},
                   {"commit:1", "commit:2", "tab:main"},
                   {"commit:3", "line:1"}},
        ScreenCase{"NewBranchSheet", {{"sheet", "new-branch"}, {"branch-name", "feature"}},
                   {"field:Branch name", "button:Create"}, {}},
        ScreenCase{"CloneDialog",
                   {{"window", "welcome"}, {"sheet", "clone"}, {"clone-url", "https://example.com/team/Demo.git"},
                    {"clone-progress", "0.5"}},
                   {"field:Repository URL", "clone.progress", "button:Clone"},
                   {"toolbar.run"}},
        ScreenCase{"SigningWithoutATeam",
                   {{"document", "project-settings"}, {"settings-tab", "Signing & Capabilities"},
                    {"capabilities", "Background Modes"}},
                   {"navigator.root", "target:Demo", "popup:Team", "button:+ Capability", "setting:Status",
                    "capability:Background Modes", "checkbox:Remote notifications"},
                   {"line:1", "field:Version"}},
        ScreenCase{"SigningWithATeam",
                   {{"document", "project-settings"}, {"settings-tab", "Signing & Capabilities"},
                    {"team", "Jane Appleseed (Personal Team)"}},
                   {"checkbox:Automatically manage signing", "setting:Signing Certificate"},
                   {"setting:Status", "capability:Background Modes"}},
        ScreenCase{"GeneralSettings", {{"document", "project-settings"}},
                   {"settings-tab:General", "settings-tab:Build Settings", "field:Bundle Identifier", "field:Version"},
                   {"button:+ Capability"}},
        ScreenCase{"OrganizerArchives",
                   {{"window", "organizer"}, {"archives", "Demo~Today~1.0 (2)|Demo~Monday~1.0 (1)"},
                    {"selected", "archive:1"}},
                   {"organizer", "organizer:Archives", "archive:1", "archive:2", "button:Distribute App"},
                   {"toolbar.run", "method:Custom"}},
        ScreenCase{"DistributionMethods",
                   {{"window", "organizer"}, {"sheet", "distribute"}},
                   {"method:TestFlight & App Store", "method:Custom", "button:Distribute"},
                   {"button:Distribute App", "distribute.result"}},
        ScreenCase{"DistributionUploaded",
                   {{"window", "organizer"}, {"sheet", "distribute"}, {"distribute-status", "uploaded"}},
                   {"distribute.result", "button:Done"},
                   {"method:Custom"}},
        ScreenCase{"AddPackageBeforeASearch", {{"sheet", "add-package"}},
                   {"field:Search or Enter Package URL", "button:Add Package", "button:Cancel"},
                   {"popup:Dependency Rule", "field:Version"}},
        ScreenCase{"AddPackageFoundByItsAddress",
                   {{"sheet", "add-package"},
                    {"package-search", "https://github.com/Alamofire/Alamofire.git"},
                    {"package-version", "5.9.1"}},
                   {"package:Alamofire", "popup:Dependency Rule", "field:Version", "popup:Add to Project",
                    "button:Add Package"},
                   {"package:Alamofire.git", "product:Alamofire"}},
        ScreenCase{"APackageFollowingACommitHasNoVersion",
                   {{"sheet", "add-package"}, {"package-search", "https://example.com/team/Kit/"},
                    {"package-rule", "Commit"}},
                   {"package:Kit", "popup:Dependency Rule"},
                   {"field:Version"}},
        ScreenCase{"PackageProducts",
                   {{"sheet", "package-products"}, {"package-search", "https://github.com/Alamofire/Alamofire.git"},
                    {"list", "Alamofire|AlamofireDynamic"}},
                   {"product:Alamofire", "product:AlamofireDynamic", "target-popup:Alamofire", "button:Add Package"},
                   {"package:Alamofire"}},
        ScreenCase{"PackageDependenciesInTheNavigator", {{"packages", "Alamofire 5.9.1,SnapKit 5.7.1"}},
                   {"navigator:Package Dependencies", "navigator:Alamofire", "navigator:SnapKit",
                    "navigator:ContentView.swift"},
                   {"navigator:Alamofire 5.9.1"}},
        ScreenCase{"NoPackagesNoSection", {}, {"navigator:ContentView.swift"}, {"navigator:Package Dependencies"}},
        ScreenCase{"EmbeddedFrameworks",
                   {{"document", "project-settings"}, {"frameworks", "Alamofire.xcframework=Embed & Sign,SnapKit"}},
                   {"frameworks", "frameworks.add", "framework:Alamofire.xcframework", "embed:Alamofire.xcframework",
                    "framework:SnapKit"},
                   {"embed:SnapKit"}},
        ScreenCase{"FinderOverTheProjectWindow",
                   {{"document", "project-settings"}, {"finder", "~/Developer/Weather/Carthage/Build|Alamofire.xcframework"}},
                   {"finder", "finder:Alamofire.xcframework", "frameworks"},
                   {"finder:Build"}}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// Both menus are given through the same two keys; where the menu opens depends on the element that
// "list-at" names. A navigator row opens it at the row's middle, as if clicked there, and the
// scheme button opens it underneath.
TEST(ScreenElements, AShortcutMenuOpensWhereTheElementWasClicked)
{
    const std::string dir = gxtest::tempDir("lessonkit-menu");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    const ElementMap shortcut = drawn(lesson, {{"list-at", "navigator:ContentView.swift"}, {"list", "Delete"}});
    Rect row;
    Rect menu;
    ASSERT_TRUE(shortcut.find("navigator:ContentView.swift", &row));
    ASSERT_TRUE(shortcut.find("menu", &menu));
    // The menu's top left corner, not its middle, lies on the row's centre. The tolerance of 1
    // leaves room for rounding to whole units.
    EXPECT_NEAR(menu.x, row.centerX(), 1);
    EXPECT_NEAR(menu.y, row.centerY(), 1);
    // A pop-up menu opens below its button.
    const ElementMap popup = drawn(lesson, {{"list-at", "toolbar.scheme"}, {"list", "Edit Scheme…"}});
    Rect button;
    ASSERT_TRUE(popup.find("toolbar.scheme", &button));
    ASSERT_TRUE(popup.find("menu", &menu));
    // Aligned with the button's left edge and strictly below its lower edge, y growing downwards,
    // so the button stays uncovered.
    EXPECT_NEAR(menu.x, button.x, 1);
    EXPECT_GT(menu.y, button.y + button.h);
}

// The head of a lesson whose project has one file, open in the editor.
const std::string kOneFileInTheEditor = "project Demo\n"
                                        "  folder Demo\n"
                                        "    file A.swift\n"
                                        "      | let a = 1\n"
                                        "screen\n"
                                        "  editor A.swift\n";

// Builds a lesson as a built-in one into the folder; gives its step data.
host::PlistNode builtInPackage(const Lesson& lesson, const LessonPlace& place, const std::string& out)
{
    fs::create_directories(out);
    buildLesson(lesson, place, out);
    // Only right for places that are built in: the file name is put together from chapter and
    // lesson, whereas a downloaded package calls it "data.plist". The course is left out of the
    // name.
    return readPlist(out + "/data_m" + std::to_string(place.chapter) + "l" + std::to_string(place.lesson) + ".plist");
}

// The screen input of that lesson's first screen.
ScreenInput oneFileScreen(const Lesson& lesson)
{
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    // State and text are restated by hand to match the lesson head above. If that source opens
    // another file or changes its line, this has to change with it, or the tests compare the
    // builder's pictures with a different screen.
    input.state["editor"] = "A.swift";
    input.files["A.swift"] = {"let a = 1"};
    return input;
}

// Builds one lesson that uses the picture, distance and variation helpers together, then checks
// for each what it left in the step data and whether the picture it names exists, in the sheet or
// as a file.
TEST(LessonBuild, HelpersMakeDragFramesCoversAndSeries)
{
    const std::string dir = gxtest::tempDir("lessonkit-helpers");
    // The drag step uses @move for a series, @cover for a picture of the place under another
    // screen state, and @dx and @dy for how far the finger may go. The second step closes the
    // menu, then crops the progress bar as it would look when full and varies the activity view,
    // once into sheet frames and once into separate files.
    const std::string source = kOneFileInTheEditor +
                               "step\n"
                               "  screen\n"
                               "    menu Product\n"
                               "  animation dragFrameLimit\n"
                               "    imgPrefix @move(menu:Run, menu:Test, 4)\n"
                               "    frameCount 4\n"
                               "    dragImage @cover(menu:Run with menu=none)\n"
                               "    maxX @dx(menu:Run, menu:Test)\n"
                               "    maxY @dy(menu:Run, menu:Test)\n"
                               "  stroke menu:Run menu:Test\n" +
                               toolstest::texts("Drag.") +
                               "step\n"
                               "  screen\n"
                               "    menu none\n"
                               "    progress 0\n"
                               "  animation progressBar\n"
                               "    barName @crop(toolbar.progress with progress=1)\n"
                               "    barPosition @corner(toolbar.progress)\n"
                               "  option steps @vary(progress=0.5|1 in toolbar.activity)\n"
                               "  option files @varyfiles(status=One|Two|Three in toolbar.activity)\n"
                               "  keys command b\n" +
                               toolstest::texts("Build.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "helpers.lesson", source));
    const std::string out = dir + "/package";
    fs::create_directories(out);
    buildLesson(lesson, LessonPlace{1, 2, 3}, out);
    host::PlistNode data = readPlist(out + "/data_m2l3.plist");
    const host::PlistNode& drag = data.find("animation")->children[0];
    // Distances between the items' centres, in design units (y up).
    EXPECT_EQ(drag.find("maxX")->kind, host::PlistNode::Kind::Integer);
    // The two menu items lie in one column, so their centres have the same x and the distance is
    // 0. The check above makes sure that it is written as a number and not as text.
    EXPECT_EQ(drag.find("maxX")->integer, 0);
    // "Test" lies below "Run" and y counts upwards in the step data, so the distance is negative.
    // More than 10 units shows that it spans a menu row and is not a rounding remainder.
    EXPECT_LT(drag.find("maxY")->integer, -10);
    const host::PlistNode sheet = readPlist(out + "/ani_m2l3.plist");
    const host::PlistNode* frames = sheet.find("frames");
    ASSERT_NE(frames, nullptr);
    // Four frames, as the last argument of @move asks and frameCount repeats.
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(frames->find(drag.find("imgPrefix")->text + std::to_string(i) + ".png"), nullptr) << i;
    EXPECT_NE(frames->find(drag.find("dragImage")->text), nullptr);
    const host::PlistNode& build = data.find("animation")->children[1];
    // The value is a complete frame name, so it is looked up as it stands.
    const host::PlistNode* bar = frames->find(build.find("barName")->text);
    ASSERT_NE(bar, nullptr);
    // The bar's frame is the bar alone, not a whole screen.
    EXPECT_EQ(bar->find("spriteSourceSize")->text, "{320,3}");
    // One frame for each value listed: "0.5|1" gives two, numbered from 1 in the order written.
    for (int i = 1; i <= 2; ++i)
        EXPECT_NE(frames->find(build.find("steps")->text + std::to_string(i) + ".png"), nullptr) << i;
    // Image files of the place's own size.
    for (int i = 1; i <= 3; ++i) {
        // @varyfiles leaves a name prefix like @vary does, but its pictures are files in the
        // package folder and not frames in the sheet. Three statuses make files 1 to 3.
        const std::string file = out + "/" + build.find("files")->text + std::to_string(i) + ".png";
        std::ifstream f(file, std::ios::binary);
        ASSERT_TRUE(f) << file;
        // A PNG file opens with an 8-byte signature, then the length and type of its first chunk,
        // 4 bytes each, and then the picture's width. Bytes 16 to 19 are therefore the width, and
        // 24 bytes are enough to take in the height as well.
        unsigned char header[24];
        f.read(reinterpret_cast<char*>(header), 24);
        // The width is stored with its highest byte first, so it is put together by shifts, which
        // give the same result on any machine. 340 is the width of the activity view and not of a
        // whole screen.
        EXPECT_EQ((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19], 340) << file;
    }
}

TEST(LessonBuild, TheFixedProgressAnimationGetsItsFramesUnderTheirNames)
{
    const std::string dir = gxtest::tempDir("lessonkit-m1l8");
    // The screen is Instruments with a trace open, because both series below are cut from elements
    // that exist only there. The animation's line comes last, so that its entries can be joined on
    // by each variant.
    const std::string head = "project Demo\n"
                             "  folder Demo\n"
                             "    file A.swift\n"
                             "      | let a = 1\n"
                             "screen\n"
                             "  window instruments\n"
                             "  instruments trace\n"
                             "step\n"
                             "  animation m1l8_ani1\n";
    // Thirteen values: 0 to 0.9 in tenths are ten, and 0.95, 0.98 and 1 make up the rest. The
    // animation asks for exactly that many, so a value taken out must be replaced by another.
    const std::string progress = "    progress @vary(trace=0|0.1|0.2|0.3|0.4|0.5|0.6|0.7|0.8|0.9|0.95|0.98|1 in "
                                 "instruments.tracks)\n";
    const std::string tail = "  tap instruments.record\n" + toolstest::texts("Stop.") + "end\n";
    const Lesson lesson = readLesson(
        writeTemp(dir, "m.lesson", head + progress + "    loop @vary(recording=yes|dim in instruments.record)\n" + tail));
    const std::string out = dir + "/package";
    const host::PlistNode data = builtInPackage(lesson, LessonPlace{1, 6, 3}, out);
    const host::PlistNode& a = data.find("animation")->children[0];
    EXPECT_EQ(a.find("aniType")->text, "m1l8_ani1");
    // "progress" and "loop" are instructions to the builder. Their frames are put into the sheet
    // under fixed names, so the entries themselves must not be passed on to the player.
    EXPECT_EQ(a.find("progress"), nullptr);
    EXPECT_EQ(a.find("loop"), nullptr);
    const host::PlistNode sheet = readPlist(out + "/ani_m6l3.plist");
    // The names stay the same whatever the lesson's place, here chapter 6, lesson 3. The step data
    // holds no prefix that would lead to them, so any other spelling would leave the animation
    // without pictures.
    for (int i = 1; i <= 13; ++i)
        EXPECT_NE(sheet.find("frames")->find("progressBar" + std::to_string(i) + ".png"), nullptr) << i;
    for (int i = 1; i <= 2; ++i)
        EXPECT_NE(sheet.find("frames")->find("ani_m1l9_a" + std::to_string(i) + ".png"), nullptr) << i;

    // Both series are needed, and 13 progress frames.
    const Lesson noLoop = readLesson(writeTemp(dir, "n.lesson", head + progress + tail));
    EXPECT_THROW(buildLesson(noLoop, LessonPlace{1, 6, 3}, out), SourceError);
    // Two progress values where thirteen are needed; the lesson is read without complaint and
    // refused only when it is built.
    const Lesson shortSeries = readLesson(writeTemp(
        dir, "s.lesson",
        head + "    progress @vary(trace=0|1 in instruments.tracks)\n    loop @vary(recording=yes|dim)\n" + tail));
    EXPECT_THROW(buildLesson(shortSeries, LessonPlace{1, 6, 3}, out), SourceError);
}

// A crop of an element drawn rounded (the simulated device, its screen) is
// the element alone: transparent outside its rounded corners, and a device's
// screen without the island the device draws over it, so that, shrunk away
// from its place, it shows nothing of the device around it or over it. The
// app opening from its icon as it runs grows the same picture of its screen,
// the device's island laid over it where it stays. A square place keeps its
// corners.
TEST(LessonBuild, ACropOfARoundedElementLeavesOutWhatLiesOutsideItsCorners)
{
    const std::string dir = gxtest::tempDir("lessonkit-rounded-crop");
    // The first step crops the simulated screen, the whole device and a plain square; the first
    // crop is taken "with simulator=app" although the step itself shows the home screen, so the
    // builder has to draw that state specially. The second step runs the app, whose growing
    // picture the builder makes without being asked for a crop.
    const std::string source = kOneFileInTheEditor +
                               "  simulator home\n"
                               "app main\n"
                               "  text Hi\n"
                               "step\n"
                               "  option screenImage @crop(sim:screen with simulator=app)\n"
                               "  option deviceImage @crop(sim:device)\n"
                               "  option squareImage @crop({600,300,40,40})\n"
                               "  tap sim:icon\n" +
                               toolstest::texts("Tap.") +
                               "step\n"
                               "  animation run\n"
                               "  tap toolbar.run\n" +
                               toolstest::texts("Run.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "rounded.lesson", source));
    const host::PlistNode data = builtInPackage(lesson, LessonPlace{1, 2, 3}, dir + "/package");
    // The frames are read back with the sheet reader, which gives each picture at its untrimmed
    // size. That matters here: the transparent corners are what is tested, and a trimmed picture
    // could have lost them.
    sheetreader::FrameList frames;
    sheetreader::Texture sheet;
    ASSERT_TRUE(sheetreader::readFrameList(dir + "/package/ani_m2l3.plist", frames));
    ASSERT_TRUE(sheetreader::readTexture(dir + "/package/ani_m2l3.png", sheet));
    const std::vector<host::PlistNode>& steps = data.find("animation")->children;
    // Guards steps[1] below and the step indices in the table.
    ASSERT_GE(steps.size(), 2u);
    const host::PlistNode* island = steps[1].find("needDynamicIsland");
    ASSERT_NE(island, nullptr) << "the running app's screen grows under no island";
    EXPECT_TRUE(island->kind == host::PlistNode::Kind::Boolean && island->boolean);

    // The island's middle, 24.5 below the screen's top (the device's is
    // 13 higher): the app's white screen, or the device's black island.
    const struct {
        // Index into the animation list, counted from 0, so 1 is the step that runs the app.
        size_t step;
        const char* key;
        // The untrimmed size. The device is 26 wider and higher than its screen, 13 on each side,
        // which is also why its island lies at 24.5 + 13 = 37.5.
        int width, height;
        double radius;  // 0: square corners
        double islandY;  // 0: no island's place
        // Expected in red, green and blue alike, so 255 is white and 0 is black.
        int islandGrey;
    } cases[] = {{0, "screenImage", 306, 664, 42, 24.5, 255},
                 {0, "deviceImage", 332, 690, 54, 37.5, 0},
                 {0, "squareImage", 40, 40, 0, 0, 0},
                 {1, "moniqiScreen", 306, 664, 42, 24.5, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const sheetreader::Frame* f = frames.find(steps[c.step].find(c.key)->text);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->sourceWidth, c.width);
        ASSERT_EQ(f->sourceHeight, c.height);
        const std::vector<unsigned char> rgba = sheetreader::framePixels(sheet, *f);
        ASSERT_EQ(rgba.size(), size_t(c.width) * c.height * 4);
        // Reads one channel of the pixel nearest to a point. lround() takes halves away from zero,
        // so the island's 24.5 reads row 25 and the device's 37.5 row 38.
        const auto at = [&](double x, double y, int channel) {
            return int(rgba[(size_t(std::lround(y)) * c.width + size_t(std::lround(x))) * 4 + size_t(channel)]);
        };
        const auto alpha = [&](double x, double y) { return at(x, y, 3); };
        // Each corner, from its own two edges: the corner pixel and one well
        // inside the rounding's cut; the rounding's centre; the middles of
        // the edges, the one the finger holds among them.
        const double near = c.radius * 0.2;
        for (const double x : {0.0, double(c.width - 1)})
            for (const double y : {0.0, double(c.height - 1)}) {
                SCOPED_TRACE("corner " + std::to_string(int(x)) + "," + std::to_string(int(y)));
                // The direction from this corner into the picture, so one set of offsets serves
                // all four corners: on the right edge x has to shrink, on the left it has to grow.
                const double inX = x == 0 ? 1 : -1;
                const double inY = y == 0 ? 1 : -1;
                EXPECT_EQ(alpha(x, y), c.radius > 0 ? 0 : 255);
                EXPECT_EQ(alpha(x + inX * near, y + inY * near), c.radius > 0 ? 0 : 255);
                // The centre of the rounding is inside the shape for the rounded crops, and for a
                // radius of 0 it is the corner itself, so 255 is right for both kinds.
                EXPECT_EQ(alpha(x + inX * c.radius, y + inY * c.radius), 255);
            }
        EXPECT_EQ(alpha(c.width / 2, 0), 255);
        EXPECT_EQ(alpha(c.width / 2, c.height - 1), 255);
        EXPECT_EQ(alpha(0, c.height / 2), 255);
        EXPECT_EQ(alpha(c.width - 1, c.height / 2), 255);
        // Three points across the width of the island, not just its middle, so that a leftover end
        // of it would be noticed too. On a bare screen they must be the app's white, on the device
        // crop the island's black.
        if (c.islandY > 0)
            for (const double dx : {-40.0, 0.0, 40.0}) {
                const double x = c.width / 2.0 + dx;
                SCOPED_TRACE("the island's place at x " + std::to_string(int(x)));
                EXPECT_EQ(alpha(x, c.islandY), 255);
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_EQ(at(x, c.islandY, channel), c.islandGrey);
            }
    }
}

TEST(LessonBuild, HelperMistakesNameTheLine)
{
    const std::string dir = gxtest::tempDir("lessonkit-helper-errors");
    // Each value departs from a form that builds elsewhere here: @move without its number of
    // frames, @cover without a changed state, @vary with a single value, @vary with an unknown
    // key, and @dx with one place in place of two.
    for (const char* value : {"@move(menu:Run, menu:Test)", "@cover(menu:Run)", "@vary(progress=1)",
                              "@vary(nokey=1|2)", "@dx(menu:Run)"}) {
        const std::string source = "project Demo\n"
                                   "  folder Demo\n"
                                   "    file A.swift\n"
                                   "      | let a = 1\n"
                                   "step\n"
                                   "  screen\n"
                                   "    menu Product\n"
                                   "  option x " + std::string(value) + "\n"
                                   "  tap menu:Run\n" +
                                   toolstest::texts("Tap.") + "end\n";
        const Lesson lesson = readLesson(writeTemp(dir, "bad.lesson", source));
        try {
            buildLesson(lesson, LessonPlace{1, 2, 3}, dir);
            // ADD_FAILURE() notes the failure and goes on, so the other values are still tried;
            // FAIL() would leave the test at the first value accepted.
            ADD_FAILURE() << value << ": no error";
        } catch (const SourceError& e) {
            EXPECT_NE(std::string(e.what()).find("bad.lesson:8:"), std::string::npos) << e.what();
        }
    }
}

// A picture file of a built lesson.
Image pngFile(const std::string& path)
{
    sheetpack::Picture p;
    std::string error;
    // An EXPECT and not an ASSERT, because an ASSERT returns without a value and so cannot be used
    // in a function that returns an Image. The test is marked as failed and carries on with
    // whatever was read.
    EXPECT_TRUE(sheetpack::readPng(path, p, &error)) << path << ": " << error;
    return Image{p.width, p.height, p.rgba};
}

// A frame of the lesson's sheet as the player places it: on a transparent
// screen, where its untrimmed picture had it.
Image sheetFrame(const std::string& folder, const std::string& sheetName, const std::string& frame)
{
    const host::PlistNode plist = readPlist(folder + "/" + sheetName + ".plist");
    // Looks in two stages, so a sheet without a "frames" entry is reported like a missing frame
    // and no null pointer is followed.
    const host::PlistNode* entry = plist.find("frames") ? plist.find("frames")->find(frame) : nullptr;
    // Starts out with every byte 0, that is fully transparent, so whatever the frame does not
    // cover leaves a picture underneath unchanged in laidOver().
    Image out{kDesignWidth, kDesignHeight, std::vector<unsigned char>(size_t(kDesignWidth) * kDesignHeight * 4, 0)};
    if (!entry) {
        // The transparent picture is still returned, so a caller can go on; calling the function
        // just to see whether a frame exists is enough to fail the test when it does not.
        ADD_FAILURE() << "the sheet has no frame " << frame;
        return out;
    }
    const Image texture = pngFile(folder + "/" + sheetName + ".png");
    int tx = 0, ty = 0, w = 0, h = 0;
    double ox = 0, oy = 0;
    // Where the trimmed picture lies in the sheet and how large it is, written as "{{x,y},{w,h}}".
    // The rows are later copied as they lie, so the frame is taken to be stored unturned.
    std::sscanf(entry->find("textureRect")->text.c_str(), "{{%d,%d},{%d,%d}}", &tx, &ty, &w, &h);
    std::sscanf(entry->find("spriteOffset")->text.c_str(), "{%lf,%lf}", &ox, &oy);
    // The offset leads from the middle of the untrimmed picture to the middle of the trimmed one,
    // with y upwards, so it is added across and subtracted downwards. A frame 40 high with offset
    // {0,100} starts 120 units above the screen's middle. The untrimmed picture is taken to be as
    // large as the screen, which holds for reveals and @frame but not for a crop.
    const int left = int(std::lround(kDesignWidth / 2.0 + ox - w / 2.0));
    const int top = int(std::lround(kDesignHeight / 2.0 - oy - h / 2.0));
    for (int y = 0; y < h; ++y)
        std::copy_n(&texture.rgba[(size_t(ty + y) * texture.width + tx) * 4], size_t(w) * 4,
                    &out.rgba[(size_t(top + y) * out.width + left) * 4]);
    return out;
}

// The picture with the frame laid over it (the frames' pixels are opaque
// or empty).
Image laidOver(Image under, const Image& frame)
{
    // Steps through both pictures pixel by pixel with one index, so they must have the same size.
    // The lower picture came in by value, so the caller's copy stays as it was and can be compared
    // with the result.
    for (size_t i = 0; i < under.rgba.size(); i += 4)
        if (frame.rgba[i + 3] == 255)
            std::copy_n(&frame.rgba[i], 4, &under.rgba[i]);
    return under;
}

// Where two pictures differ, for messages.
std::string firstDifference(const Image& a, const Image& b)
{
    // Bytes are compared, but the place is given in pixels: i / 4 is the pixel's number, its
    // remainder by the width is x and the quotient y. In a picture 100 wide, byte 1210 belongs to
    // pixel 302, which is (2,3). Only the part both pictures have is looked at, so the sizes are
    // compared at the end.
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i])
            return "differ at (" + std::to_string(i / 4 % size_t(a.width)) + "," +
                   std::to_string(i / 4 / size_t(a.width)) + ")";
    return a.rgba.size() == b.rgba.size() ? "equal" : "differ in size";
}

// Two steps showing the same menu with different pictures get frames of
// their own; a step showing the same picture again shares them. Every
// reveal's background with its last frame laid over it is its step's
// screenshot.
TEST(LessonBuild, AFrameNameStandsForOnePicture)
{
    const std::string dir = gxtest::tempDir("lessonkit-frame-names");
    // Makes a step that opens the Product menu with one item highlighted, or none for an empty
    // name. It takes the same element three ways, as a reveal series, a still frame and a ring, so
    // that sharing can be checked for each.
    const auto menuStep = [](const std::string& highlighted) {
        return "step\n"
               "  screen\n"
               "    menu Product\n"
               "    menu-item \"" + highlighted + "\"\n"
               "  animation reveal menu\n"
               "  option still @frame(menu)\n"
               "  option ring @ring(menu)\n"
               "  tap menu:Run\n" +
               toolstest::texts("Choose.");
    };
    // Closes the menu between two openings. Each menu step then follows a screen that differs from
    // it by the menu alone, which is what lets the previous screenshot serve as its background.
    const std::string closeStep = "step\n"
                                  "  screen\n"
                                  "    menu none\n"
                                  "  tap menubar:Product\n" +
                                  toolstest::texts("Open.");
    const std::string source = kOneFileInTheEditor +
                               closeStep + menuStep("") + closeStep + menuStep("Test") + closeStep + menuStep("") +
                               "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "names.lesson", source));
    const std::string out = dir + "/package";
    const host::PlistNode data = builtInPackage(lesson, LessonPlace{1, 2, 3}, out);
    // Takes the step's number from 1, as the screenshots are numbered, and turns it into the
    // list's index.
    const auto entry = [&](int step, const char* key) {
        return data.find("animation")->children[size_t(step - 1)].find(key)->text;
    };
    // Steps 2 and 6 show the same menu, step 4 one with "Test" highlighted.
    EXPECT_NE(entry(2, "imgPrefix"), entry(4, "imgPrefix"));
    EXPECT_EQ(entry(2, "imgPrefix"), entry(6, "imgPrefix"));
    EXPECT_NE(entry(2, "still"), entry(4, "still"));
    EXPECT_EQ(entry(2, "still"), entry(6, "still"));
    // The ring's picture is the same: one frame.
    EXPECT_EQ(entry(2, "ring"), entry(4, "ring"));
    for (int step : {2, 4, 6}) {
        SCOPED_TRACE("step " + std::to_string(step));
        const Image shot = pngFile(out + "/menu2lesson3_" + std::to_string(step) + ".png");
        // A series keeps one prefix: its frames 1 to 5 are all there.
        for (int i = 1; i <= 5; ++i)
            sheetFrame(out, "ani_m2l3", entry(step, "imgPrefix") + std::to_string(i) + ".png");
        const Image still = sheetFrame(out, "ani_m2l3", entry(step, "still"));
        // Laying the still frame over its own step's screenshot must change nothing. For steps 2
        // and 6 this also proves that the frame they share is right for both, and for step 4 that
        // it did not get theirs.
        EXPECT_EQ(laidOver(shot, still).rgba, shot.rgba) << firstDifference(laidOver(shot, still), shot);
        std::string back = data.find("hasCombine")->children[size_t(step - 1)].find("backImage")->text;
        // Nothing but the menu changed since the previous step.
        EXPECT_EQ(back, "menu2lesson3_" + std::to_string(step - 1) + ".png");
        // What the player shows when the animation ends: the background with the last frame on it.
        // If it differed from the screenshot, the picture would jump as the step settles.
        const Image composed = laidOver(pngFile(out + "/" + back),
                                        sheetFrame(out, "ani_m2l3", entry(step, "imgPrefix") + "5.png"));
        EXPECT_EQ(composed.rgba, shot.rgba) << firstDifference(composed, shot);
    }
}

// A sheet faded in on a step that also closes a menu: the menu is not
// behind it, the window around and under the sheet is dimmed alike, and
// the background with the last frame is the step's screenshot. The same
// for a panel no screen key removes (Instruments' template chooser).
TEST(LessonBuild, ARevealIsDrawnOverTheStepsOwnScreen)
{
    const std::string dir = gxtest::tempDir("lessonkit-reveal-back");
    // Steps 1 and 3 leave a menu open, and steps 2 and 4 close it as they bring in a panel. The
    // screenshot before each reveal therefore shows something that must no longer be there, and
    // cannot be used as the background.
    const std::string source = kOneFileInTheEditor +
                               "step\n"
                               "  screen\n"
                               "    menu Product\n"
                               "  tap menu:Run\n" +
                               toolstest::texts("Choose.") +
                               "step\n"
                               "  screen\n"
                               "    menu none\n"
                               "    sheet alert\n"
                               "    alert-title \"Run it?\"\n"
                               "  animation fade sheet\n"
                               "  tap button:OK\n" +
                               toolstest::texts("Confirm.") +
                               "step\n"
                               "  screen\n"
                               "    sheet none\n"
                               "    menu Product\n"
                               "  tap menu:Profile\n" +
                               toolstest::texts("Profile.") +
                               "step\n"
                               "  screen\n"
                               "    menu none\n"
                               "    window instruments\n"
                               "  animation reveal sheet\n"
                               "  tap button:Choose\n" +
                               toolstest::texts("Choose.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "back.lesson", source));
    const std::string out = dir + "/package";
    const host::PlistNode data = builtInPackage(lesson, LessonPlace{1, 4, 2}, out);

    // These screens are drawn apart from the builder, to have something to compare its background
    // with. The order matters, since all of them share one input: the menu open, then closed for
    // the plain screen, and the sheet's keys set only after that.
    ScreenInput input = oneFileScreen(lesson);
    input.state["menu"] = "Product";
    ElementMap withMenu;
    const Image menuOpen = renderScreen(input, &withMenu);
    Rect menu;
    ASSERT_TRUE(withMenu.find("menu", &menu));
    input.state["menu"] = "none";
    ElementMap plainMap;
    // The plain window darkened as it is behind a sheet, but with no sheet on it. This is how the
    // background of step 2 should look even in the part that the sheet will cover.
    const Image dimmed = dimmedUnderSheet(renderScreen(input, &plainMap));
    input.state["sheet"] = "alert";
    input.state["alert-title"] = "Run it?";
    ElementMap sheetMap;
    renderScreen(input, &sheetMap);
    Rect sheet;
    // The sheet's place is needed for picking a pixel under its middle; the picture drawn with it
    // is not used.
    ASSERT_TRUE(sheetMap.find("sheet", &sheet));

    for (int step : {2, 4}) {
        SCOPED_TRACE("step " + std::to_string(step));
        const host::PlistNode& a = data.find("animation")->children[size_t(step - 1)];
        const std::string back = data.find("hasCombine")->children[size_t(step - 1)].find("backImage")->text;
        // Not the screenshot of the step before, which still has the menu open. The builder must
        // have written a background of its own, and the next line checks that the file it names
        // exists.
        EXPECT_NE(back, "menu4lesson2_" + std::to_string(step - 1) + ".png");
        ASSERT_TRUE(fs::exists(out + "/" + back)) << back;
        const Image background = pngFile(out + "/" + back);
        const Image shot = pngFile(out + "/menu4lesson2_" + std::to_string(step) + ".png");
        const Image composed =
            laidOver(background, sheetFrame(out, "ani_m4l2", a.find("imgPrefix")->text + "5.png"));
        EXPECT_EQ(composed.rgba, shot.rgba) << firstDifference(composed, shot);
        // No open menu behind the element: where the menu was, the
        // background is not the menu's picture.
        const size_t inMenu = (size_t(menu.centerY()) * kDesignWidth + size_t(menu.x + 30)) * 4;
        EXPECT_FALSE(std::equal(&background.rgba[inMenu], &background.rgba[inMenu] + 4, &menuOpen.rgba[inMenu]));
        // Only step 2 can be compared this way, because the darkened picture is of the project
        // window; step 4 shows Instruments.
        if (step == 2) {
            // Under the sheet the editor is dimmed as around it.
            const size_t middle = (size_t(sheet.centerY()) * kDesignWidth + size_t(sheet.centerX())) * 4;
            EXPECT_TRUE(std::equal(&background.rgba[middle], &background.rgba[middle] + 4, &dimmed.rgba[middle]));
        }
    }
}

// Frames of a varied place that stay shown play over the place as the
// previous step left it, and end on the step's own screenshot.
TEST(LessonBuild, VariedFramesPlayOverThePlaceAsThePreviousStepLeftIt)
{
    const std::string dir = gxtest::tempDir("lessonkit-varied-back");
    // The second step changes two things at once: the status, which the frames play, and a
    // highlighted line in the editor, which they do not. Its background must already have the new
    // highlight but still the old status, so neither step's screenshot would do.
    const std::string source = kOneFileInTheEditor +
                               "step\n"
                               "  screen\n"
                               "    status \"Build Failed\"\n"
                               "  tap toolbar.run\n" +
                               toolstest::texts("Build.") +
                               "step\n"
                               "  screen\n"
                               "    status \"Build Succeeded\"\n"
                               "    highlight 1\n"
                               "  animation frameAppend\n"
                               "    imgPrefix @vary(status=Compiling A.swift|Build Succeeded in toolbar.activity)\n"
                               "    imgCount 2\n"
                               "  tap toolbar.activity\n" +
                               toolstest::texts("Done.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "varied.lesson", source));
    const std::string out = dir + "/package";
    const host::PlistNode data = builtInPackage(lesson, LessonPlace{1, 4, 3}, out);
    const host::PlistNode& a = data.find("animation")->children[1];
    const std::string back = data.find("hasCombine")->children[1].find("backImage")->text;
    ASSERT_TRUE(fs::exists(out + "/" + back)) << back;
    const Image background = pngFile(out + "/" + back);
    const Image before = pngFile(out + "/menu4lesson3_1.png");
    const Image shot = pngFile(out + "/menu4lesson3_2.png");
    // Frame 2 is the last of the two, "Build Succeeded", the status the step ends on. With it in
    // place, background and screenshot must be the same to the last pixel, the highlight in the
    // editor included.
    const Image composed = laidOver(background, sheetFrame(out, "ani_m4l3", a.find("imgPrefix")->text + "2.png"));
    EXPECT_EQ(composed.rgba, shot.rgba) << firstDifference(composed, shot);

    // The activity view under the frames reads as the previous step left it.
    ScreenInput input = oneFileScreen(lesson);
    // Drawn just to find where the activity view lies. The status is not set here, since only the
    // rectangle is needed.
    ElementMap map;
    renderScreen(input, &map);
    Rect activity;
    ASSERT_TRUE(map.find("toolbar.activity", &activity));
    size_t differing = 0;
    size_t changed = 0;
    // Stays one pixel inside the rectangle on each side, so that pixels on its border, which may
    // be blended with what lies around it, are not counted.
    for (int y = int(activity.y) + 1; y < int(activity.y + activity.h) - 1; ++y)
        for (int x = int(activity.x) + 1; x < int(activity.x + activity.w) - 1; ++x) {
            const size_t i = (size_t(y) * kDesignWidth + size_t(x)) * 4;
            // Two counts in one pass: how often the background departs from the previous
            // screenshot, and how often this step's screenshot does. Each comparison takes all
            // four channels of a pixel and adds 0 or 1.
            differing += !std::equal(&background.rgba[i], &background.rgba[i] + 4, &before.rgba[i]);
            changed += !std::equal(&shot.rgba[i], &shot.rgba[i] + 4, &before.rgba[i]);
        }
    EXPECT_EQ(differing, 0u);
    // Keeps the check above meaningful: if both statuses were drawn alike, the background would
    // match the previous step whichever of them it showed.
    EXPECT_GT(changed, 0u) << "the fixture's two statuses should look different";
}

// Draws the small lesson's project window with ContentView.swift holding
// the lines in the editor.
Image drawnCode(const std::string& dirName, const std::vector<std::string>& lines, ElementMap* map)
{
    const std::string dir = gxtest::tempDir(dirName);
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    input.state["editor"] = "ContentView.swift";
    // The given lines stand in for the file's own text in the lesson; only the name has to be one
    // the project knows.
    input.files["ContentView.swift"] = lines;
    return renderScreen(input, map);
}

TEST(ScreenElements, PlaceholdersShowOnlyTheirName)
{
    ElementMap map;
    // Both lines have the same text before the token, so the name starts at the same x in both
    // only if the "<#" and "#>" marks take up no room.
    drawnCode("lessonkit-placeholder", {"Text(<#content#>)", "Text(content)"}, &map);
    Rect token;
    Rect plain;
    // The token is still looked up by its source text, marks included, although they are not
    // drawn. A lesson therefore refers to it just as it is written in the code.
    ASSERT_TRUE(map.find("code:1:<#content#>", &token));
    ASSERT_TRUE(map.find("code:2:content", &plain));
    EXPECT_NEAR(token.x, plain.x, 0.5);
    EXPECT_NEAR(token.w, plain.w, 0.5);
    ASSERT_TRUE(map.find("end:1", &token));
    ASSERT_TRUE(map.find("end:2", &plain));
    // The ends of the lines agree as well, so what follows a placeholder is moved up and no gap is
    // left for the hidden marks.
    EXPECT_NEAR(token.x, plain.x, 0.5);
}

// String literals are coloured as strings to their closing quotes, over
// several lines for a multiline literal, but the expressions interpolated
// into them are coloured as code.
TEST(ScreenElements, StringLiteralsAndTheirInterpolations)
{
    ElementMap map;
    const Image image = drawnCode("lessonkit-strings",
                                  {"let card = \"\"\"",
                                   "    Title: \\(person)",
                                   "    Size: \\(sizes[\"(big)\"])",
                                   "    \"\"\"",
                                   "let line = \"Hi \\(name)! (\\(count))\"",
                                   "let Total = count"},
                                  &map);
    enum class Ink { String, Dark, Other };
    // The colour of the darkest pixel of an element: its glyphs' ink.
    const auto ink = [&](const std::string& name) {
        // Smoothed edges mix the ink with the ground and come out lighter, so the pixel with the
        // smallest sum of red, green and blue is the one closest to the true colour of the text.
        Rect r;
        EXPECT_TRUE(map.find(name, &r)) << name;
        const unsigned char* best = nullptr;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x) {
                const unsigned char* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
                if (!best || p[0] + p[1] + p[2] < best[0] + best[1] + best[2])
                    best = p;
            }
        // Nothing was looked at, because the element was not found or its rectangle is empty.
        // Other is returned, which none of the cases in the table expects.
        if (!best)
            return Ink::Other;
        // Strong red with little green and blue is the colour of strings, and all three low is
        // plain code. Whatever is neither, such as the colour of a type, is Other.
        if (best[0] > 150 && best[1] < 80 && best[2] < 80)
            return Ink::String;
        if (best[0] < 80 && best[1] < 80 && best[2] < 80)
            return Ink::Dark;
        return Ink::Other;
    };
    const struct {
        const char* element;
        Ink expected;
    } cases[] = {
        {"code:2:Title", Ink::String},  // inside the multiline literal, not a type
        {"code:2:person", Ink::Dark},   // the interpolated expression
        {"code:3:big", Ink::String},   // a literal inside an interpolation
        {"code:3:Size", Ink::String},
        {"code:5:Hi", Ink::String},
        {"code:5:name", Ink::Dark},
        {"code:5:count", Ink::Dark},
        {"code:5:!", Ink::String},
        {"code:6:count", Ink::Dark},  // the multiline literal closed on line 4
    };
    for (const auto& c : cases)
        EXPECT_EQ(ink(c.element), c.expected) << c.element;
    // A capitalised name after the literals is a type again.
    EXPECT_EQ(ink("code:6:Total"), Ink::Other);
}

// A test file: its diamonds in the gutter and its rows in the Test
// navigator, coloured by the last results.
TEST(ScreenElements, TestDiamondsShowTheResults)
{
    const std::string dir = gxtest::tempDir("lessonkit-tests");
    const Lesson lesson = readLesson(writeTemp(dir, "t.lesson",
                                               "project Demo\n"
                                               "  folder DemoTests\n"
                                               "    file DemoTests.swift\n"
                                               "      | final class DemoTests: XCTestCase {\n"
                                               "      |     func testA() {}\n"
                                               "      |     func testB() {}\n"
                                               "      | }\n"
                                               "step\n"
                                               "  tap editor\n" +
                                                   toolstest::texts("Tap.") + "end\n"));
    // Draws the test file with the results given as "name:state" pairs parted by commas. The
    // picture goes out through the pointer and the elements are returned, since a check needs the
    // place from one and the colour from the other.
    const auto render = [&](const std::string& results, Image* image) {
        ScreenInput input;
        input.lesson = &lesson;
        input.state = defaultScreenState();
        input.state["editor"] = "DemoTests.swift";
        input.state["navigator"] = "tests";
        input.state["test-results"] = results;
        input.files["DemoTests.swift"] = lesson.project.items[0].children[0].text;
        ElementMap map;
        *image = renderScreen(input, &map);
        return map;
    };
    // Looks at a single pixel, the middle of the diamond, which is filled with the colour of the
    // result.
    const auto green = [](const Image& image, const Rect& r) {
        const unsigned char* p =
            &image.rgba[(size_t(std::lround(r.centerY())) * image.width + size_t(std::lround(r.centerX()))) * 4];
        return p[1] > 140 && p[0] < 100 && p[2] < 120;
    };
    Image image;
    // testB is still running, so its diamond and the class's must not be green although testA's
    // already is.
    const ElementMap map = render("testA:passed,testB:running", &image);
    Rect r;
    for (const char* name : {"test:DemoTests", "test:testA", "test:testB", "diamond:1", "diamond:2", "diamond:3"})
        EXPECT_TRUE(map.find(name, &r)) << name;
    ASSERT_TRUE(map.find("diamond:2", &r));
    EXPECT_TRUE(green(image, r));
    ASSERT_TRUE(map.find("diamond:3", &r));
    EXPECT_FALSE(green(image, r));
    // The class passes only once every test has passed.
    ASSERT_TRUE(map.find("diamond:1", &r));
    EXPECT_FALSE(green(image, r));
    // The elements of this second drawing are not kept: r still holds the class's diamond from the
    // first, and the results change its colour but not its place.
    render("testA:passed,testB:passed", &image);
    EXPECT_TRUE(green(image, r));
}

// A lesson whose only file is a one-line view, with the given app screens.
Lesson appLesson(const std::string& dirName, const std::string& apps)
{
    // The app screens are set between the project and the only step, so the text passed in must
    // end with a newline. The step is there because a lesson needs one to be read; the tests draw
    // the apps directly.
    const std::string dir = gxtest::tempDir(dirName);
    return readLesson(writeTemp(dir, "t.lesson",
                                "project Demo\n"
                                "  file ContentView.swift\n"
                                "    | struct ContentView: View {}\n" +
                                    apps + "step\n  tap editor\n" + toolstest::texts("Tap.") + "end\n"));
}

// The project window with the canvas previewing one of the lesson's apps.
Image preview(const Lesson& lesson, const std::string& app, ElementMap* map)
{
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    // The canvas has to be opened on the right, as otherwise the app would not be drawn; "preview"
    // then picks which of the lesson's app screens it shows.
    input.state["right"] = "canvas";
    input.state["preview"] = app;
    return renderScreen(input, map);
}

TEST(ScreenElements, AToggleIsOnOrOffAndItsKnobIsLeftOutWhileSlid)
{
    // Three app screens with the same toggle, so that the same points on the switch can be
    // compared in each state.
    const Lesson lesson = appLesson("lessonkit-toggle",
                                    "app on\n"
                                    "  toggle Wi-Fi\n"
                                    "app off\n"
                                    "  toggle Wi-Fi off\n"
                                    "app sliding\n"
                                    "  toggle Wi-Fi off sliding\n");
    // The colour at the switch's middle, `along` its width from its left end.
    const auto colourAt = [&](const std::string& app, double along) {
        ElementMap map;
        const Image image = preview(lesson, app, &map);
        Rect r;
        EXPECT_TRUE(map.find("canvas:Wi-Fi", &r));
        const unsigned char* p = &image.rgba[(size_t(std::lround(r.centerY())) * image.width +
                                              size_t(std::lround(r.x + r.w * along))) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The left end: green when on, under the white knob when off.
    const auto leftEndIsGreen = [&](const std::string& app) {
        // Green has to stand out from red and blue. The white knob also has much green in it, and
        // fails on the other two limits.
        const std::array<int, 3> c = colourAt(app, 0.12);
        return c[1] > 150 && c[0] < 120 && c[2] < 140;
    };
    // The off knob's middle: white, and the track's grey where the player's
    // drag image shows the knob instead.
    const auto knobIsWhite = [&](const std::string& app) {
        // Close to pure white in all three channels, which the track's grey does not reach.
        const std::array<int, 3> c = colourAt(app, 0.3);
        return c[0] > 250 && c[1] > 250 && c[2] > 250;
    };
    EXPECT_TRUE(leftEndIsGreen("on"));
    EXPECT_FALSE(leftEndIsGreen("off"));
    EXPECT_TRUE(knobIsWhite("off"));
    // While it slides, the place of the knob shows the bare track. A knob drawn here as well would
    // stay behind as a second one when the dragged picture moves away.
    EXPECT_FALSE(knobIsWhite("sliding"));
    EXPECT_FALSE(leftEndIsGreen("sliding"));
}

// The Background Modes ticked are those named, commas in their names and
// all ("Audio, AirPlay, and Picture in Picture"); the others stay empty.
TEST(ScreenElements, BackgroundModesTickTheModesNamed)
{
    const std::string dir = gxtest::tempDir("lessonkit-background-modes");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    // The modes are parted by "|", because a comma can belong to a mode's name. Splitting at
    // commas would turn the first one into three names that match no box.
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"document", "project-settings"},
             {"settings-tab", "Signing & Capabilities"},
             {"capabilities", "Background Modes"},
             {"background-modes", "Audio, AirPlay, and Picture in Picture|Background fetch"}}) {
        // Checked in the same way as in drawn(), which cannot be used here because it gives no
        // picture.
        checkScreenChange(k, v, lesson, lesson.file, 1);
        input.state[k] = v;
    }
    ElementMap map;
    const Image image = renderScreen(input, &map);
    // The box is the left 20 units of the checkbox's place; a ticked one is
    // filled blue.
    const auto ticked = [&](const std::string& mode) {
        Rect r;
        EXPECT_TRUE(map.find("checkbox:" + mode, &r)) << mode;
        int blue = 0;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + 20); ++x) {
                const unsigned char* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
                blue += p[2] > 180 && p[0] < 60 && p[1] < 140 ? 1 : 0;
            }
        return blue > 100;
    };
    EXPECT_TRUE(ticked("Audio, AirPlay, and Picture in Picture"));
    EXPECT_TRUE(ticked("Background fetch"));
    // Modes that were not named must still have their boxes, found by name, but unfilled.
    EXPECT_FALSE(ticked("Location updates"));
    EXPECT_FALSE(ticked("Remote notifications"));
}

// Shapes, sized symbols and images, a slider, and a form under a navigation
// title: drawn where their names say, filled or hollow as written.
TEST(ScreenElements, ShapesControlsAndForms)
{
    const std::string dir = gxtest::tempDir("lessonkit-shapes");
    // Four app screens: filled shapes, hollow and clipped ones with a slider, a form, and a view
    // that was pushed and has a back button. Each is drawn on its own below by its name.
    const Lesson lesson = readLesson(writeTemp(dir, "s.lesson",
                                               "project Demo\n"
                                               "  file ContentView.swift\n"
                                               "    | struct ContentView: View {}\n"
                                               "app filled\n"
                                               "  shape circle orange 80\n"
                                               "  symbol star 90\n"
                                               "app outlined\n"
                                               "  shape circle stroke orange 80\n"
                                               "  image circle 120\n"
                                               "  slider 0.25\n"
                                               "app form\n"
                                               "  grouped\n"
                                               "  navtitle Settings\n"
                                               "  field Name\n"
                                               "  picker Paper A4\n"
                                               "  stepper \"Copies: 2\"\n"
                                               "  segmented \"Small|*Medium|Large\"\n"
                                               "app pushed\n"
                                               "  back Fruits\n"
                                               "  navtitle Apple\n"
                                               "  text Red\n"
                                               "step\n"
                                               "  tap editor\n" +
                                                   toolstest::texts("Tap.") + "end\n"));
    // Keeps a picture together with the places found in it, so that a place is not looked up in
    // one drawing and its colour read from another.
    struct Drawn {
        Image image;
        ElementMap map;
    };
    const auto draw = [&](const std::string& app) {
        ScreenInput input;
        input.lesson = &lesson;
        input.state = defaultScreenState();
        input.state["right"] = "canvas";
        // Shows the canvas in its live mode for all four apps, so their screens lie at the same
        // place and can be compared with each other.
        input.state["canvas"] = "live";
        input.state["preview"] = app;
        Drawn d;
        d.image = renderScreen(input, &d.map);
        return d;
    };
    const auto pixel = [](const Image& image, double x, double y) {
        const unsigned char* p =
            &image.rgba[(size_t(std::lround(y)) * image.width + size_t(std::lround(x))) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The limits are wide enough for the shade in which the orange is drawn but leave out white,
    // grey and black.
    const auto orange = [](std::array<int, 3> p) { return p[0] > 220 && p[1] > 110 && p[1] < 180 && p[2] < 60; };
    const auto white = [](std::array<int, 3> p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; };
    Rect r;

    Drawn filled = draw("filled");
    ASSERT_TRUE(filled.map.find("canvas:circle", &r));
    Rect c = r;
    EXPECT_TRUE(orange(pixel(filled.image, c.centerX(), c.centerY())));
    EXPECT_NEAR(r.w, r.h, 0.5);
    Rect star;
    ASSERT_TRUE(filled.map.find("canvas:star", &star));
    // The star is given as 90 and the circle as 80. As both are scaled alike, the star must come
    // out higher; a symbol that ignored its size would not.
    EXPECT_GT(star.h, r.h);  // sized in points, like the circle

    Drawn outlined = draw("outlined");
    ASSERT_TRUE(outlined.map.find("canvas:circle", &r));
    c = r;
    EXPECT_TRUE(white(pixel(outlined.image, c.centerX(), c.centerY())));  // hollow
    // One unit in from the left edge at half height, the point where a circle touches its
    // rectangle, so the sample falls on the line and not outside it.
    EXPECT_TRUE(orange(pixel(outlined.image, c.x + 1, c.centerY())));     // its outline
    ASSERT_TRUE(outlined.map.find("canvas:image", &r));
    c = r;
    EXPECT_TRUE(white(pixel(outlined.image, c.x + 2, c.y + 2)));  // clipped to a circle: no corner
    EXPECT_FALSE(white(pixel(outlined.image, c.centerX(), c.centerY())));
    Rect slider, knob;
    ASSERT_TRUE(outlined.map.find("canvas:slider", &slider));
    ASSERT_TRUE(outlined.map.find("canvas:knob", &knob));
    // The knob's middle divides the track by the value: on a track from 100 to 300, a value of
    // 0.25 puts it at 150.
    EXPECT_NEAR(knob.centerX(), slider.x + slider.w * 0.25, 1.0);
    ASSERT_TRUE(outlined.map.find("canvas:slider-start", &r));
    // The start and end are elements of their own, centred on the ends of the track, so that a
    // lesson can drag the knob to them by name.
    EXPECT_NEAR(r.centerX(), slider.x, 1.0);
    ASSERT_TRUE(outlined.map.find("canvas:slider-end", &r));
    EXPECT_NEAR(r.centerX(), slider.x + slider.w, 1.0);

    // A form: its rows start under the title, on white over a grey ground.
    Drawn form = draw("form");
    Rect title, name, size, copies, screen;
    ASSERT_TRUE(form.map.find("canvas:Settings", &title));
    ASSERT_TRUE(form.map.find("canvas:Name", &name));
    ASSERT_TRUE(form.map.find("canvas:Paper", &size));
    ASSERT_TRUE(form.map.find("canvas:Copies: 2", &copies));
    ASSERT_TRUE(form.map.find("canvas:screen", &screen));
    EXPECT_GE(name.y, title.y + title.h);
    // The next row begins where the one before it ends, give or take 5 units for a dividing line.
    EXPECT_NEAR(size.y, name.y + name.h, 5.0);  // one under the other, no gap
    // The third row is still in the upper half of the screen: a form fills from the top and is not
    // centred like other content.
    EXPECT_LT(copies.y, screen.centerY());
    EXPECT_TRUE(form.map.find("canvas:A4", &r));
    EXPECT_TRUE(form.map.find("canvas:+", &r));
    EXPECT_TRUE(form.map.find("canvas:-", &r));
    c = screen;
    // Six units in from the screen's edge is beside the card that holds the rows, so the ground
    // shows there.
    EXPECT_FALSE(white(pixel(form.image, c.x + 6, c.centerY())));  // the grey ground beside the card
    c = size;
    EXPECT_TRUE(white(pixel(form.image, c.x + c.w * 0.6, c.centerY())));
    // A segmented control: the chosen segment on white, the others on grey.
    Rect small, medium;
    ASSERT_TRUE(form.map.find("canvas:Small", &small));
    ASSERT_TRUE(form.map.find("canvas:Medium", &medium));
    EXPECT_TRUE(form.map.find("canvas:Large", &r));
    // The segments share the width equally, whatever the length of their labels.
    EXPECT_NEAR(small.w, medium.w, 0.5);
    EXPECT_LT(small.x, medium.x);
    // Sampled near the left edge of each segment, so that the ground is read and not the label.
    // The "*" in the source chose Medium, and the star is not part of the element's name.
    EXPECT_TRUE(white(pixel(form.image, medium.x + 6, medium.centerY())));
    EXPECT_FALSE(white(pixel(form.image, small.x + 6, small.centerY())));

    // A pushed view: the back button above its title; its content centred below.
    Drawn pushed = draw("pushed");
    Rect back, red;
    ASSERT_TRUE(pushed.map.find("canvas:back", &back));
    ASSERT_TRUE(pushed.map.find("canvas:Apple", &title));
    ASSERT_TRUE(pushed.map.find("canvas:Red", &red));
    EXPECT_LT(back.y, title.y);
    // The screen's rectangle is the one found in the form; it can be used here because the device
    // is drawn at the same place for each app. The allowance of 60 is for the title above, which
    // pushes the content a little below the middle.
    EXPECT_LT(std::abs(red.centerY() - screen.centerY()), 60);
}

// A field shows its placeholder in light grey, and typed text in black.
TEST(ScreenElements, AFieldShowsItsPlaceholderOrWhatWasTyped)
{
    // The same field twice, once empty and once with "filled" after its label. Both are found
    // under the label, so the name does not tell the two states apart and the ink has to.
    const Lesson lesson = appLesson("lessonkit-field",
                                    "app empty\n"
                                    "  field Search\n"
                                    "app typed\n"
                                    "  field Search filled\n");
    // Gives the darkest value in the left half of the field, where the text begins, keeping 2
    // units away from the border so that its line is not taken for ink. Only red is read, which is
    // enough to tell black from grey.
    const auto darkestInField = [&](const std::string& app) {
        ElementMap map;
        const Image image = preview(lesson, app, &map);
        Rect r;
        EXPECT_TRUE(map.find("canvas:Search", &r));
        int darkest = 255;
        for (long y = std::lround(r.y + 2); y < std::lround(r.y + r.h - 2); ++y)
            for (long x = std::lround(r.x + 2); x < std::lround(r.x + r.w * 0.5); ++x)
                darkest = std::min<int>(darkest, image.rgba[(size_t(y) * image.width + size_t(x)) * 4]);
        return darkest;
    };
    // The two limits are far apart, 150 and 80, so small changes in how the text is smoothed do
    // not turn one result into the other.
    EXPECT_GT(darkestInField("empty"), 150);
    EXPECT_LT(darkestInField("typed"), 80);
}

// A tab bar sits at the bottom of the app's screen, its selected tab tinted;
// a plain list row has no disclosure chevron.
TEST(ScreenElements, TabBarsAndPlainRows)
{
    const Lesson lesson = appLesson("lessonkit-tabs",
                                    "app main\n"
                                    "  row Apples\n"
                                    "  row Pears plain\n"
                                    "  tab Explore globe selected\n"
                                    "  tab Favorites star\n");
    ElementMap map;
    const Image image = preview(lesson, "main", &map);
    const auto pixel = [&](double x, double y) {
        return &image.rgba[(size_t(std::lround(y)) * image.width + size_t(std::lround(x))) * 4];
    };
    // Counts the pixels of a colour family in a rectangle.
    const auto count = [&](const Rect& r, bool (*match)(const unsigned char*)) {
        int n = 0;
        for (double y = r.y; y < r.y + r.h; y += 1)
            for (double x = r.x; x < r.x + r.w; x += 1)
                n += match(pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto blue = [](const unsigned char* p) { return p[2] > 200 && p[0] < 80 && p[1] < 160; };
    // A middle grey: the channels lie close together, and the limits of 110 and 180 leave out both
    // the black of a label and the light ground.
    const auto grey = [](const unsigned char* p) {
        return p[0] > 110 && p[0] < 180 && std::abs(p[0] - p[2]) < 20 && std::abs(p[0] - p[1]) < 20;
    };

    Rect explore, favorites, screen, apples, pears;
    ASSERT_TRUE(map.find("canvas:Explore", &explore));
    ASSERT_TRUE(map.find("canvas:Favorites", &favorites));
    ASSERT_TRUE(map.find("canvas:screen", &screen));
    // Side by side at the bottom of the screen, below the rows.
    EXPECT_LT(explore.x + explore.w, favorites.x + 1);
    EXPECT_NEAR(explore.y, favorites.y, 0.5);
    // The tabs start in the lowest fifth of the screen, although the two rows above would leave
    // them room to follow on directly.
    EXPECT_GT(explore.y, screen.y + screen.h * 0.8);
    EXPECT_GT(count(explore, blue), 5);
    // No blue at all in the tab that is not selected, and some grey instead: this catches a tint
    // that is given to each tab as well as one that spills over from the neighbour.
    EXPECT_EQ(count(favorites, blue), 0);
    EXPECT_GT(count(favorites, grey), 5);

    // The chevron sits at the right end of a row; a plain row leaves it out.
    ASSERT_TRUE(map.find("canvas:Apples", &apples));
    ASSERT_TRUE(map.find("canvas:Pears", &pears));
    // A strip from 85 to 97 percent of the screen's width, and the middle three fifths of the
    // row's height, so that the lines between rows are left out. On a screen 300 wide it runs from
    // 255 to 291.
    const auto rightEnd = [&](const Rect& row) {
        return Rect{screen.x + screen.w * 0.85, row.y + row.h * 0.2, screen.w * 0.12, row.h * 0.6};
    };
    const auto lightGrey = [](const unsigned char* p) { return p[0] > 170 && p[0] < 215 && p[2] > 170; };
    EXPECT_GT(count(rightEnd(apples), lightGrey), 0);
    // Exactly 0 is asked for, so the strip must stay clear of everything else that is drawn in
    // light grey.
    EXPECT_EQ(count(rightEnd(pears), lightGrey), 0);
}

// A configuration file is shown as Xcode shows it: plain text under a
// document icon, where a Swift file gets colours and the Swift icon.
TEST(ScreenElements, DataFilesArePlainTextWithADocumentIcon)
{
    const std::string dir = gxtest::tempDir("lessonkit-datafile");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    const auto count = [](const Image& image, const Rect& r, const std::function<bool(const unsigned char*)>& is) {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x)
                n += is(&image.rgba[(size_t(y) * image.width + size_t(x)) * 4]) ? 1 : 0;
        return n;
    };
    const auto blueDigits = [](const unsigned char* p) { return p[2] > 150 && p[0] < 100 && p[1] < 100; };
    const auto swiftRed = [](const unsigned char* p) { return p[0] > 200 && p[1] < 120 && p[2] < 100; };
    // A file to open and whether its text is shown without colours. The icon is checked apart from
    // that, since the two do not go together.
    struct Case {
        const char* file;
        bool plain;
    };
    // The Podfile shows why colours and icon are separate questions: its text is coloured as code,
    // but its tab does not have the Swift icon.
    for (const Case& c : {Case{"Settings.swift", false}, Case{".swiftlint.yml", true}, Case{"Podfile", false},
                          Case{"Package.resolved", true}}) {
        ScreenInput input;
        input.lesson = &lesson;
        input.state = defaultScreenState();
        input.state["editor"] = c.file;
        // The same line for each file, so that only the name decides how it is shown. The files
        // are not part of the project; giving their text here is enough for the editor to draw
        // them.
        input.files[c.file] = {"warning: 120"};
        ElementMap map;
        const Image image = renderScreen(input, &map);
        Rect number;
        Rect tab;
        ASSERT_TRUE(map.find("code:1:120", &number)) << c.file;
        ASSERT_TRUE(map.find(std::string("tab:") + c.file, &tab)) << c.file;
        // Compares two truth values: there is no blue in the number exactly when the file is meant
        // to be plain. One line thus covers both directions.
        EXPECT_EQ(count(image, number, blueDigits) == 0, c.plain) << c.file;
        // Where the icon sits in the tab: 6 units from its left edge and 16 high around its
        // middle. If the tab's layout changes, this box has to move with it.
        const Rect icon{tab.x + 6, tab.centerY() - 8, 20, 16};
        EXPECT_EQ(count(image, icon, swiftRed) > 0, std::string(c.file) == "Settings.swift") << c.file;
    }
}

// Each line draws the small lesson with one mistake in its keys. It does not matter whether the
// check of the value or the drawing notices it, since drawn() does both, but it must be a
// SourceError, which a lesson's author can be shown.
TEST(ScreenElements, KeysNamingWhatTheScreenLacksAreErrors)
{
    const std::string dir = gxtest::tempDir("lessonkit-bad-keys");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    EXPECT_THROW(drawn(lesson, {{"hidden", "Missing.swift"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"list-at", "navigator:Missing.swift"}, {"list", "Delete"}}), SourceError);
    // The element exists here, but the menu would have no items.
    EXPECT_THROW(drawn(lesson, {{"list-at", "toolbar.run"}, {"list", ""}}), SourceError);
    // A range is allowed as such, "1-2" being drawn in the table above, and so is text within a
    // line, as in "2:var". Here the range and the text name what the file does not have.
    EXPECT_THROW(drawn(lesson, {{"selection", "2-5"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"selection", "2:nothere"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"issues", "ContentView.swift:9:error:Past the end"}}), SourceError);
    // The place in the file is one that other cases use; the kind is what is refused, being
    // neither "error" nor "warning".
    EXPECT_THROW(drawn(lesson, {{"issues", "ContentView.swift:2:note:Neither"}}), SourceError);
    // A fix belongs to an issue on its line, and no issue is given.
    EXPECT_THROW(drawn(lesson, {{"fixit-line", "2"}, {"fixit", "No issue there"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"completion", "S:Text"}}), SourceError);  // no caret
    // Now there is a caret, but the entry lacks the letter and colon that stand before a name, as
    // in "S:Text(_:)".
    EXPECT_THROW(drawn(lesson, {{"caret", "2:3"}, {"completion", "Text"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"breakpoints", "two"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"edit-breakpoint", "2"}}), SourceError);  // no breakpoint there
    // The table of results knows words such as "passed" and "running"; a colour is not a result.
    EXPECT_THROW(drawn(lesson, {{"test-results", "testA:green"}}), SourceError);
    EXPECT_THROW(drawn(lesson, {{"sheet", "commit"}}), SourceError);  // nothing to commit
}

}  // namespace lessonkit_test

namespace lessonkit_test {

// Typing in the terminal covers only what follows the shell prompt, and
// "terminal-lines" holds back the output still to come.
TEST(LessonBuild, TerminalTypingStartsAfterThePrompt)
{
    const std::string dir = gxtest::tempDir("lessonkit-terminal");
    const std::string source = "project Demo\n"
                               "  folder Demo\n"
                               "    file A.swift\n"
                               "      | let a = 1\n"
                               "terminal\n"
                               "  | Last login: Mon Dec 14 09:12:03 on ttys000\n"
                               "screen\n"
                               "  window terminal\n"
                               "step\n"
                               "  terminal\n"
                               "    | Last login: Mon Dec 14 09:12:03 on ttys000\n"
                               "    | anna@MacBook-Pro Demo % brew install swiftlint\n"
                               "    | ==> Pouring swiftlint--0.54.0.arm64_sonoma.bottle.tar.gz\n"
                               "  screen\n"
                               "    terminal-lines 2\n"
                               "  animation type terminal 2\n"
                               "  keys enter\n" +
                               toolstest::texts("Type.") + "end\n";
    const Lesson lesson = readLesson(writeTemp(dir, "terminal.lesson", source));
    ScreenInput input;
    input.lesson = &lesson;
    input.state = defaultScreenState();
    input.state["window"] = "terminal";
    // Takes the lines as the step has them but leaves "terminal-lines" unset at first, so this
    // drawing shows all three.
    input.terminal = lesson.steps[0].terminal;
    ElementMap all;
    renderScreen(input, &all);
    Rect line;
    Rect typed;
    ASSERT_TRUE(all.find("terminal:2", &line));
    ASSERT_TRUE(all.find("terminal-input:2", &typed));
    // The typed part starts well to the right of the line's beginning, past the prompt, and ends
    // with the line, 4 units short of its rectangle's right edge.
    EXPECT_GT(typed.x, line.x + 100);
    EXPECT_NEAR(typed.x + typed.w, line.x + line.w - 4, 2);
    // The login message has no prompt, so nothing in it counts as typed and it has no input
    // element.
    EXPECT_FALSE(all.find("terminal-input:1", &typed));
    EXPECT_TRUE(all.find("terminal:3", &line));
    // Two lines remain. The third must have no element either, as a lesson could otherwise point
    // at something that is not on the screen.
    input.state["terminal-lines"] = "2";
    ElementMap two;
    renderScreen(input, &two);
    EXPECT_FALSE(two.find("terminal:3", &line));

    const std::string out = dir + "/package";
    fs::create_directories(out);
    // Course 5 is not built in, which is why the step data is read from "data.plist" below.
    buildLesson(lesson, LessonPlace{5, 9, 1}, out);
    const host::PlistNode data = readPlist(out + "/data.plist");
    const host::PlistNode& typing = data.find("animation")->children[0];
    EXPECT_EQ(typing.find("aniType")->text, "slideAndCursor");
    ASSERT_TRUE(two.find("terminal-input:2", &typed));
    // Typing starts 3 units to the left of the first typed character, rounded down so that no part
    // of it shows early: from 250.6 it becomes 247. The place is taken from the drawing with two
    // lines, the screen that the step shows.
    EXPECT_EQ(typing.find("posXFrom")->integer, long(std::floor(typed.x - 3)));
    EXPECT_EQ(typing.find("colors")->text, "255,255,255");
}

TEST(ScreenElements, BuildPhasesShowARunScript)
{
    const std::string dir = gxtest::tempDir("lessonkit-phases");
    const Lesson lesson = readLesson(writeTemp(dir, "demo.lesson", smallLesson()));
    Rect r;
    // Without a "run-script" key the list holds only the usual phases and the button that adds
    // one.
    const ElementMap folded = drawn(lesson, {{"document", "project-settings"}, {"settings-tab", "Build Phases"}});
    EXPECT_TRUE(folded.find("phase:Compile Sources", &r));
    EXPECT_TRUE(folded.find("button:+", &r));
    EXPECT_FALSE(folded.find("phase:Run Script", &r));
    const ElementMap open = drawn(lesson, {{"document", "project-settings"},
                                           {"settings-tab", "Build Phases"},
                                           {"run-script", "if which swiftlint >/dev/null; then|  swiftlint|fi"}});
    Rect script;
    Rect compile;
    EXPECT_TRUE(open.find("script:2", &r));
    EXPECT_FALSE(open.find("script:4", &r));
    ASSERT_TRUE(open.find("phase:Run Script", &script));
    ASSERT_TRUE(open.find("phase:Compile Sources", &compile));
    // A new phase goes to the end of the list, below Compile Sources, as long as nothing else is
    // asked for.
    EXPECT_GT(script.y, compile.y);
    // Moved before Compile Sources (y grows downwards here).
    const ElementMap moved = drawn(lesson, {{"document", "project-settings"},
                                            {"settings-tab", "Build Phases"},
                                            {"run-script", "swiftlint"},
                                            {"run-script-before", "Compile Sources"}});
    ASSERT_TRUE(moved.find("phase:Run Script", &script));
    ASSERT_TRUE(moved.find("phase:Compile Sources", &compile));
    EXPECT_LT(script.y, compile.y);
}

}  // namespace lessonkit_test
