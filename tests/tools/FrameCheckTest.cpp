// resource-check's "frames" check on a small course whose lessons (the
// built-in course 1 lesson and the downloaded course 2 one) reveal a menu and
// crop a navigator row on two steps: as built it passes; a screenshot unlike
// the revealed menu's last frame over its background, and a crop whose
// frame was cut from another step's screen, are named with the lesson, the
// step and the rectangle that differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"
#include "tools/lessonkit/Builder.h"
#include "tools/resource-check/LessonFiles.h"
#include "tools/sheetreader/SheetReader.h"

namespace fs = std::filesystem;

namespace frame_check_test {

using toolstest::CheckRun;

// The small lesson with a crop of the same navigator row on its first two
// steps (written two ways, so that each step has a frame of its own); the
// row is selected on the second.
std::string croppingLesson()
{
    std::string lesson = toolstest::smallLesson();
    const auto insertAfter = [&lesson](const std::string& line, const std::string& added) {
        const size_t at = lesson.find(line);
        lesson.insert(at + line.size(), added);
    };
    insertAfter("  tap navigator:ContentView.swift\n", "  option dragImage @crop(navigator:ContentView.swift)\n");
    insertAfter("  keys command r\n", "  option dragImage @crop(navigator: ContentView.swift)\n");
    return lesson;
}

// Paints a rectangle ({x,y,w,h} from the bottom left, design units) of a
// PNG picture magenta.
std::string painted(const std::string& png, int x, int y, int w, int h)
{
    sheetreader::Texture texture;
    EXPECT_TRUE(sheetreader::decodeTexture(std::vector<unsigned char>(png.begin(), png.end()), "picture", texture));
    lessonkit::Image image{texture.width, texture.height, texture.rgba};
    for (int row = image.height - y - h; row < image.height - y; ++row)
        for (int column = x; column < x + w; ++column) {
            unsigned char* p = &image.rgba[(size_t(row) * image.width + column) * 4];
            p[0] = 255;
            p[1] = 0;
            p[2] = 255;
            p[3] = 255;
        }
    const std::string path = gxtest::tempDir("frame-check-paint") + "/picture.png";
    lessonkit::writePng(image, path);
    return toolstest::readText(path);
}

// A PNG picture without its rightmost column.
std::string narrowed(const std::string& png)
{
    sheetreader::Texture texture;
    EXPECT_TRUE(sheetreader::decodeTexture(std::vector<unsigned char>(png.begin(), png.end()), "picture", texture));
    lessonkit::Image image{texture.width - 1, texture.height, {}};
    for (int row = 0; row < texture.height; ++row) {
        const auto from = texture.rgba.begin() + std::ptrdiff_t(size_t(row) * texture.width * 4);
        image.rgba.insert(image.rgba.end(), from, from + std::ptrdiff_t(size_t(image.width) * 4));
    }
    const std::string path = gxtest::tempDir("frame-check-narrow") + "/picture.png";
    lessonkit::writePng(image, path);
    return toolstest::readText(path);
}

void paintFile(const std::string& path, int x, int y, int w, int h)
{
    const std::string picture = painted(toolstest::readText(path), x, y, w, h);
    std::ofstream(path, std::ios::binary) << picture;
}

// Paints a rectangle of a picture in a lesson's zip package.
void paintInZip(const std::string& zip, const std::string& name, int x, int y, int w, int h)
{
    std::map<std::string, std::string> entries;
    std::string error;
    ASSERT_TRUE(rescheck::readZip(zip, &entries, &error)) << error;
    entries[name] = painted(entries[name], x, y, w, h);
    const std::string folder = gxtest::tempDir("frame-check-zip");
    std::vector<std::string> names;
    for (const auto& [entry, bytes] : entries) {
        std::ofstream(folder + "/" + entry, std::ios::binary) << bytes;
        names.push_back(entry);
    }
    lessonkit::writeZip(folder, names, zip);
}

// The small course's sources, package and site, built once; each test
// checks a copy of them.
std::string& builtCourse()
{
    static std::string folder;
    return folder;
}

// "lessons/<folder>/demo1.lesson:LINE: step N (LABEL): ", LINE the step's
// line.
std::string stepPrefix(const std::string& folder, int step, const std::string& label)
{
    const std::string file = "lessons/" + folder + "/demo1.lesson";
    const int line = toolstest::lineOf(builtCourse() + "/sources/" + file, "step", step);
    return file + ":" + std::to_string(line) + ": step " + std::to_string(step) + " (" + label + "): ";
}

class FrameCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string& built = builtCourse();
        built = gxtest::tempDir("frame-check-built");
        toolstest::writeSmallCourse(built + "/sources");
        for (const char* folder : {"xcode", "swiftui"})
            toolstest::writeText(built + "/sources/lessons/" + folder + "/demo1.lesson", croppingLesson());
        lessonkit::buildAll(lessonkit::BuildOptions{built + "/sources", built + "/package", built + "/site"});
    }

    void SetUp() override
    {
        root = gxtest::tempDir("frame-check");
        package = root + "/package";
        site = root + "/site";
        fs::copy(builtCourse() + "/package", package, fs::copy_options::recursive);
        fs::copy(builtCourse() + "/site", site, fs::copy_options::recursive);
    }

    CheckRun check() const
    {
        return toolstest::runCheck(
            {"--package", package, "--sources", builtCourse() + "/sources", "--site", site, "--only", "frames"});
    }

    std::string root;
    std::string package;
    std::string site;
};

TEST_F(FrameCheck, PassesOnTheLessonsAsBuilt)
{
    const CheckRun run = check();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "resource-check: the package is complete\n");
}

// Each case spoils the copy of the package or the site; the check prints
// the one line, matched as a pattern.
struct Fault {
    const char* name;
    std::function<void(const std::string& package, const std::string& site)> spoil;
    std::function<std::string()> line;
};

class FrameCheckFaults : public FrameCheck, public ::testing::WithParamInterface<Fault> {};

TEST_P(FrameCheckFaults, NamesTheLessonTheStepAndTheRegion)
{
    GetParam().spoil(package, site);
    const CheckRun run = check();
    EXPECT_EQ(run.status, 1) << run.output;
    ASSERT_EQ(run.lines().size(), 1u) << run.output;
    EXPECT_TRUE(std::regex_match(run.lines()[0], std::regex(GetParam().line()))) << run.lines()[0];
}

// The pattern of a text as it stands.
std::string literal(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

const Fault kFaults[] = {
    {"BuiltInScreenshotUnlikeTheLastFrame",
     [](const std::string& p, const std::string&) { paintFile(p + "/menu1lesson1_3.png", 600, 100, 50, 30); },
     [] {
         return literal(stepPrefix("xcode", 3, "data_m1l1.plist") +
                        "the last frame of its animation (\"m1l1_reveal-menu-5.png\") over menu1lesson1_2.png differs "
                        "from the screenshot menu1lesson1_3.png in {600,100,50,30}");
     }},
    {"DownloadedLastFrameUnlikeTheScreenshot",
     [](const std::string&, const std::string& s) {
         paintInZip(s + "/swiftui_m1_l1_14.zip", "menu1lesson1_2.png", 20, 700, 10, 10);
     },
     [] {
         return literal(stepPrefix("swiftui", 3, "swiftui_m1_l1_14.zip") +
                        "the last frame of its animation (\"c2m1l1_reveal-menu-5.png\") over menu1lesson1_2.png "
                        "differs from the screenshot menu1lesson1_3.png in {20,700,10,10}");
     }},
    {"ScreenshotOfAnotherSize",
     [](const std::string& p, const std::string&) {
         const std::string path = p + "/menu1lesson1_3.png";
         const std::string picture = narrowed(toolstest::readText(path));
         std::ofstream(path, std::ios::binary) << picture;
         paintFile(path, 600, 100, 50, 30);
     },
     [] {
         return literal(stepPrefix("xcode", 3, "data_m1l1.plist") +
                        "its screenshot menu1lesson1_3.png is 1333 x 750 but the background menu1lesson1_2.png its "
                        "animation plays over is 1334 x 750");
     }},
    {"CropFromAnotherStep",
     [](const std::string& p, const std::string&) {
         const std::string path = p + "/data_m1l1.plist";
         host::PlistNode data = toolstest::readPlist(path);
         host::PlistNode& steps = *toolstest::member(data, "animation");
         *toolstest::member(steps.children[1], "dragImage") = *toolstest::member(steps.children[0], "dragImage");
         ASSERT_TRUE(host::writePropertyListFile(path, data));
     },
     [] {
         return literal(stepPrefix("xcode", 2, "data_m1l1.plist") +
                        "\"dragImage\" (@crop(navigator: ContentView.swift)) is the frame "
                        "\"m1l1_crop-navigator-ContentView-swift.png\", which differs from the picture cut from the "
                        "step's screen in ") +
                R"(\{\d+,\d+,\d+,\d+\} of the picture)";
     }},
};

INSTANTIATE_TEST_SUITE_P(Package, FrameCheckFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace frame_check_test
