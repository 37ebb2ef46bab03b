// Runs resource-check as built on the package and site the build made, and
// on a small course's package and site with one fault each: the right line,
// a non-zero exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/PropertyList.h"
#include "support/AviClip.h"
#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/lessonkit/Builder.h"

namespace fs = std::filesystem;

namespace resource_check_test {

using toolstest::CheckRun;

// Runs the tool with the arguments; what it prints is also kept in outPath.
CheckRun runCheck(const std::vector<std::string>& args, const std::string& outPath)
{
    // The qualified name is needed: inside this function the plain name finds the function itself,
    // which takes two arguments.
    CheckRun run = toolstest::runCheck(args);
    std::ofstream(outPath) << run.output;
    return run;
}

using toolstest::member;
using toolstest::readPlist;

// The assertion returns from this helper alone, so the calling test goes on after a failed write,
// though it is marked as failed.
void writePlist(const std::string& path, const host::PlistNode& root)
{
    ASSERT_TRUE(host::writePropertyListFile(path, root)) << path;
}

// Gives one step (1-based) of a lesson's data the animation of these keys
// and values.
void setAnimation(const std::string& path, size_t step, std::vector<std::string> keys,
                  std::vector<host::PlistNode> values)
{
    host::PlistNode data = readPlist(path);
    // A dictionary node keeps its keys and values in two parallel lists, keys[i] naming
    // children[i]. Callers must therefore pass both lists with the same length and order.
    host::PlistNode a = host::PlistNode::makeDictionary();
    a.keys = std::move(keys);
    a.children = std::move(values);
    // The step's whole animation is replaced, not merged, so keys it had before are gone. Steps
    // count from 1, so step 1 is children[0].
    member(data, "animation")->children[step - 1] = a;
    writePlist(path, data);
}

// The package and site of a small course (see ToolsFixtures.h), built once;
// each test checks a copy of them.
class ResourceCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest calls this once for each suite that uses the fixture, the derived ones
        // included. The non-empty path marks the course as built, which spares the later suites a
        // second build.
        if (!built.empty())
            return;  // both suites share it
        built = gxtest::tempDir("resource-check-built");
        toolstest::writeSmallCourse(built + "/sources");
        // Builds with the same library the content tools use, so the tests start from a package
        // and site with the layout the check is meant to read.
        lessonkit::buildAll(lessonkit::BuildOptions{built + "/sources", built + "/package", built + "/site"});
    }

    // The package and the site are copied for each test, but the sources are not: check reads them
    // from the shared folder, so a test must not change them.
    void SetUp() override
    {
        root = gxtest::tempDir("resource-check");
        package = root + "/package";
        site = root + "/site";
        fs::copy(built + "/package", package, fs::copy_options::recursive);
        fs::copy(built + "/site", site, fs::copy_options::recursive);
    }

    static std::string built;

    // Limits the run to the course and lesson checks. The small course is judged on these alone,
    // and an expected output need not allow for lines about quizzes or previews.
    CheckRun check()
    {
        return runCheck({"--package", package, "--sources", built + "/sources", "--site", site, "--only", "course",
                         "--only", "lessons"},
                        root + "/output.txt");
    }

    std::string root;
    std::string package;
    std::string site;
};

std::string ResourceCheck::built;

// The one test here that runs on the project's own built package and site, and with no --only, so
// the tool decides which checks to run. The copy made by SetUp serves only to hold the output
// file.
TEST_F(ResourceCheck, PassesOnTheBuiltPackage)
{
    const CheckRun run = runCheck({"--package", GX_PACKAGE_DIR, "--sources", GX_SOURCES_DIR, "--site", GX_SITE_DIR},
                                  root + "/output.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("the package is complete"), std::string::npos) << run.output;
}

TEST_F(ResourceCheck, AShortStepArrayIsOneLine)
{
    const std::string path = package + "/data_m1l2.plist";
    host::PlistNode data = readPlist(path);
    // member returns a pointer into `data`, so removing the last entry through it changes the tree
    // that is written back.
    host::PlistNode* tips = member(data, "tip-fr");
    ASSERT_NE(tips, nullptr);
    // Taken before the entry is removed; the expected line needs both numbers, the shortened count
    // and the full one.
    const size_t steps = tips->children.size();
    tips->children.pop_back();
    writePlist(path, data);

    const CheckRun run = check();
    EXPECT_EQ(run.status, 1);
    // The whole output is compared, so a second line caused by the same fault would fail the test,
    // which the search in the fault cases below would not notice.
    EXPECT_EQ(run.output, "data_m1l2.plist: \"tip-fr\" has " + std::to_string(steps - 1) + " entries, the lesson has " +
                              std::to_string(steps) + " steps\n");
}

// Each case spoils a copy of the package or the site and names the line the
// check must print.
struct Fault {
    const char* name;
    // Receives the two folders of the test's own copy, so a case may delete, cut or rewrite
    // anything in them.
    std::function<void(const std::string& package, const std::string& site)> spoil;
    const char* line;
};

class ResourceCheckFaults : public ResourceCheck, public ::testing::WithParamInterface<Fault> {};

// The line is searched for within the output, so a fault may cause further lines. The exit status
// must be exactly 1, which tells a reported problem from a tool that ended in another way.
TEST_P(ResourceCheckFaults, PrintsTheProblemAndFails)
{
    GetParam().spoil(package, site);
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(GetParam().line), std::string::npos) << run.output;
}

const Fault kFaults[] = {
    {"MissingConfig", [](const std::string& p, const std::string&) { fs::remove(p + "/config.plist"); },
     "config.plist: is missing from the package"},
    {"MissingKey",
     [](const std::string& p, const std::string&) {
         host::PlistNode config = readPlist(p + "/config.plist");
         for (size_t i = 0; i < config.keys.size(); ++i)
             if (config.keys[i] == "objectivec_frTutorialNameOfMenu4") {
                 // The key and its value have to go together: removing one alone would pair each
                 // later key with its neighbour's value, and the check would report those instead.
                 config.keys.erase(config.keys.begin() + long(i));
                 config.children.erase(config.children.begin() + long(i));
             }
         writePlist(p + "/config.plist", config);
     },
     "config.plist: has no key \"objectivec_frTutorialNameOfMenu4\""},
    {"MoreStepsThanTheData",
     [](const std::string& p, const std::string&) {
         host::PlistNode config = readPlist(p + "/config.plist");
         // Only the step count in the course model grows, from 4 to 5. The lesson's data keeps its
         // 4 entries, which is the mismatch the line states.
         member(config, "quantityOfPagesOfLeftMenu1")->children[0].integer += 1;
         writePlist(p + "/config.plist", config);
     },
     "data_m1l1.plist: \"location\" has 4 entries, the lesson has 5 steps"},
    {"FewerTitlesThanLessons",
     [](const std::string& p, const std::string&) {
         host::PlistNode config = readPlist(p + "/config.plist");
         // Chapter 1 has 3 lessons, so taking away the last Japanese title leaves 2.
         member(config, "jaTutorialNameOfMenu1")->children.pop_back();
         writePlist(p + "/config.plist", config);
     },
     "config.plist: \"jaTutorialNameOfMenu1\" has 2 titles, chapter 1 has 3 lessons"},
    {"MissingScreenshot", [](const std::string& p, const std::string&) { fs::remove(p + "/menu1lesson3_4.png"); },
     "data_m1l3.plist: step 4: the screenshot \"menu1lesson3_4.png\" is missing"},
    {"MissingFrameSheet", [](const std::string& p, const std::string&) { fs::remove(p + "/ani_m1l3.plist"); },
     "data_m1l3.plist: its frame animations need the frame sheet ani_m1l3.plist, which is missing"},
    {"TooNarrowATarget",
     [](const std::string& p, const std::string&) {
         host::PlistNode data = readPlist(p + "/data_m1l1.plist");
         // Index 2 is step 3, and 12 lies below the smallest allowed width of 20.
         member(data, "width")->children[2].integer = 12;
         writePlist(p + "/data_m1l1.plist", data);
     },
     "data_m1l1.plist: step 3: \"width\" must be 20 (a star) or more (a bar)"},
    {"UnknownKeyName",
     [](const std::string& p, const std::string&) {
         host::PlistNode data = readPlist(p + "/data_m1l3.plist");
         // Index 1 of "location" is step 2, and the second element of that entry holds the key's
         // name as text.
         member(data, "location")->children[1].children[1].text = "period";
         writePlist(p + "/data_m1l3.plist", data);
     },
     "data_m1l3.plist: step 2: \"period\" is not a key name"},
    {"ProgressFramesOfFixedNamesMissing",
     [](const std::string& p, const std::string&) {
         // The animation names no image itself: the frame progressBar1.png follows from the type,
         // so the check has to know which fixed names a type needs.
         setAnimation(p + "/data_m1l1.plist", 1, {"aniType", "count"},
                      {host::PlistNode::makeString("m1l8_ani1"), host::PlistNode::makeInteger(1)});
     },
     "data_m1l1.plist: step 1: the progress frame \"progressBar1.png\" is in no frame sheet the player loads"},
    {"MovingImageMissing",
     [](const std::string& p, const std::string&) {
         // The points are an array of strings such as "{40,0}". They are well formed, so the
         // missing image is what is left to report.
         host::PlistNode points = host::PlistNode::makeArray();
         points.children = {host::PlistNode::makeString("{40,0}")};
         setAnimation(p + "/data_m1l1.plist", 1, {"aniType", "count", "imgPrefix", "aniToLocations"},
                      {host::PlistNode::makeString("moveInOneSequence"), host::PlistNode::makeInteger(1),
                       host::PlistNode::makeString("ani_m1l1_gone.png"), points});
     },
     "data_m1l1.plist: step 1: the moving image \"ani_m1l1_gone.png\" is in no frame sheet the player loads"},
    {"FadingDragImageMissing",
     [](const std::string& p, const std::string&) {
         setAnimation(p + "/data_m1l1.plist", 2, {"aniType", "count", "imgPrefix"},
                      {host::PlistNode::makeString("dragOpacity"), host::PlistNode::makeInteger(1),
                       host::PlistNode::makeString("selection.png")});
     },
     "data_m1l1.plist: step 2: the fading drag image \"selection.png\" is in no frame sheet the player loads"},
    {"ResumedCanvasMissing",
     [](const std::string& p, const std::string&) {
         setAnimation(p + "/data_m1l1.plist", 2, {"aniType", "count", "resumingImage"},
                      {host::PlistNode::makeString("resumeCanvas"), host::PlistNode::makeInteger(1),
                       host::PlistNode::makeString("paused-canvas.png")});
     },
     "data_m1l1.plist: step 2: the canvas being resumed \"paused-canvas.png\" is in no frame sheet the player loads"},
    {"ExitFramesMissing",
     [](const std::string& p, const std::string&) {
         // The frame's file name is put together from the prefix, a number and the extension: with
         // "closing-" and a count of 2 the last one is closing-2.png.
         setAnimation(p + "/data_m1l1.plist", 2, {"count", "type", "prefixName", "aniCount"},
                      {host::PlistNode::makeInteger(1), host::PlistNode::makeInteger(99),
                       host::PlistNode::makeString("closing-"), host::PlistNode::makeInteger(2)});
     },
     "data_m1l1.plist: step 2: the exit frame \"closing-2.png\" is missing"},
    {"BuiltInLessonReadingTheLessonFolder",
     [](const std::string& p, const std::string&) {
         // This type is at fault for where it reads, not for a missing frame: a lesson inside the
         // package has no folder in the writable path.
         setAnimation(p + "/data_m1l1.plist", 2, {"aniType", "count", "imgPrefix", "imgCount"},
                      {host::PlistNode::makeString("framePng2"), host::PlistNode::makeInteger(1),
                       host::PlistNode::makeString("menu1lesson1_"), host::PlistNode::makeInteger(2)});
     },
     "data_m1l1.plist: step 2: \"framePng2\" shows its first image from the lesson's folder in the writable path, "
     "which only a downloaded lesson has"},
    {"BuiltInLessonCoveringWithThePreviousScreenshot",
     [](const std::string& p, const std::string&) {
         // The type alone is not what the line objects to; it names the type together with the
         // flag, so both keys are needed.
         setAnimation(p + "/data_m1l1.plist", 2, {"aniType", "count", "shouldShowPreBg"},
                      {host::PlistNode::makeString("slideAndCursor"), host::PlistNode::makeInteger(1),
                       host::PlistNode::makeBoolean(true)});
     },
     "data_m1l1.plist: step 2: \"slideAndCursor\" with \"shouldShowPreBg\" reads the previous screenshot from the "
     "lesson's folder"},
    {"MissingPackage", [](const std::string&, const std::string& s) { fs::remove(s + "/swiftui_m1_l1_14.zip"); },
     "swiftui_m1_l1_14.zip: the package of course 2 chapter 1 lesson 1 is missing from the site"},
    {"TruncatedPackage",
     [](const std::string&, const std::string& s) { fs::resize_file(s + "/swiftui_m1_l1_14.zip", 1000); },
     "swiftui_m1_l1_14.zip: cannot be opened as a zip archive"},
    {"PackageWithAFolder",
     [](const std::string&, const std::string& s) {
         // The folder is made inside the site copy and zipped over the lesson's package. The
         // result opens as an archive, so the check gets as far as the entry names and finds one
         // with a folder in it.
         const std::string folder = s + "/nested";
         fs::create_directories(folder + "/lesson");
         std::ofstream(folder + "/lesson/data.plist") << "<plist/>";
         lessonkit::writeZip(folder, {"lesson/data.plist"}, s + "/swiftui_m1_l1_14.zip");
     },
     "swiftui_m1_l1_14.zip: \"lesson/data.plist\" lies in a folder"},
};

// Each case is run as a test of its own under the name given in kFaults, so the names must differ
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Package, ResourceCheckFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// The previews of the lesson lists on the small course's site, its course
// model listing a second lesson in course 2's first chapter (a picture
// preview) and a first lesson in its second chapter (a video preview): the
// picture and a video the build filmed lie on the site.
class PreviewCheck : public ResourceCheck {
protected:
    // The numbers in the names have to agree with the lesson counts freshCopy sets: chapter 1
    // lesson 2 for the picture, chapter 2 lesson 1 for the video.
    static constexpr const char* kPicture = "swiftuiPreview_m1l2.png";
    static constexpr const char* kVideo = "swiftuiPreview_m2l1.mp4";

    // The work is in a method with a name of its own because the test with several cases calls it
    // again before each one.
    void SetUp() override { freshCopy(); }

    // A fresh copy of the package and the site, with the two previews.
    void freshCopy()
    {
        // Called by its qualified name, since SetUp is overridden here and would lead back into
        // freshCopy without end.
        ResourceCheck::SetUp();
        const std::string config = package + "/config.plist";
        host::PlistNode model = readPlist(config);
        host::PlistNode* lessons = member(model, "swiftui_quantityOfLessonsOfLeftMenus");
        ASSERT_NE(lessons, nullptr);
        // Index 0 is the first chapter, now with 2 lessons, and index 1 the second, now with 1.
        // These counts are what makes the check look for the two previews.
        lessons->children[0] = host::PlistNode::makeInteger(2);
        lessons->children[1] = host::PlistNode::makeInteger(1);
        writePlist(config, model);
        // The previews come from the project's own site, so that site has to be built before these
        // tests can run.
        for (const char* file : {kPicture, kVideo})
            fs::copy_file(std::string(GX_SITE_DIR) + "/" + file, site + "/" + file);
    }

    // Runs the previews check alone, so the raised lesson counts are judged by their previews and
    // not by lesson packages as well.
    CheckRun checkPreviews()
    {
        return runCheck({"--package", package, "--sources", built + "/sources", "--site", site, "--only", "previews"},
                        root + "/output.txt");
    }

    // A clip of the tests' own in place of the video: `frames` frames at
    // `framesPerSecond`.
    void replaceVideo(int frames, int framesPerSecond)
    {
        gxtest::AviClip clip;
        clip.framesPerSecond = framesPerSecond;
        clip.sampleRate = 0;
        // One colour per frame, so the number of entries sets the length: 10 frames at 20 per
        // second last 0.5 s, 21 frames at 1 per second last 21 s.
        clip.frameColors.assign(static_cast<size_t>(frames), 0x3060C0);
        // The clip is an AVI file under the .mp4 name the model expects. The case with 21 frames
        // still gets its length measured, so the name does not keep it from being played.
        ASSERT_TRUE(gxtest::writeAviClip(site + "/" + kVideo, clip));
    }
};

TEST_F(PreviewCheck, PassesWhenThePictureIsThereAndTheVideoPlays)
{
    const CheckRun run = checkPreviews();
    EXPECT_EQ(run.status, 0) << run.output;
    // The exact text is compared, so a warning printed beside the success line would fail the test
    // too.
    EXPECT_EQ(run.output, "resource-check: the package is complete\n");
}

TEST_F(PreviewCheck, NamesAMissingPreviewAndAVideoThatDoesNotPlay)
{
    const std::string video = std::string(kVideo);
    // Shared by four of the cases. Where the player's own reason follows, only this beginning is
    // compared.
    const std::string doesNotPlay = video + ": does not play through the video player: ";
    const struct {
        const char* what;
        // The lambdas capture by reference and read `site` when they run, so they act on the copy
        // freshCopy has just made and not on the one present when the table was built.
        std::function<void()> spoil;
        std::string line;  // the problem line, or its beginning when `prefix`
        bool prefix;
    } cases[] = {
        {"the picture missing", [&] { fs::remove(site + "/" + kPicture); },
         std::string(kPicture) + ": the preview of course 2 chapter 1 lesson 2 is missing from the site", false},
        {"the video missing", [&] { fs::remove(site + "/" + kVideo); },
         video + ": the preview of course 2 chapter 2 lesson 1 is missing from the site", false},
        {"the video cut in half", [&] { fs::resize_file(site + "/" + kVideo, fs::file_size(site + "/" + kVideo) / 2); },
         doesNotPlay, true},
        {"no video at all", [&] { std::ofstream(site + "/" + kVideo, std::ios::trunc) << "<html>Not found</html>"; },
         doesNotPlay, true},
        {"half a second of frames", [&] { replaceVideo(10, 20); }, doesNotPlay + "its frames end at 0.5 s", false},
        {"too long a video", [&] { replaceVideo(21, 1); }, video + ": lasts 21.0 s, not 6.0 s to 20.0 s", false},
    };
    // The two length cases fail in different ways: 0.5 s counts as a video that does not play,
    // while 21.0 s plays but lies above the 20.0 s limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores what the previous case removed or cut; without it the faults would pile up and
        // the single-line test below would fail.
        freshCopy();
        c.spoil();
        const CheckRun run = checkPreviews();
        EXPECT_EQ(run.status, 1);
        // An ASSERT, because the comparisons below read the first line and there must be one. If
        // it fails, the remaining cases are not run.
        ASSERT_EQ(run.lines().size(), 1u) << run.output;
        if (c.prefix)
            EXPECT_EQ(run.lines()[0].rfind(c.line, 0), 0u) << run.output;
        else
            EXPECT_EQ(run.lines()[0], c.line);
    }
}

}  // namespace resource_check_test
