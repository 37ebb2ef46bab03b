// The lesson step data in both packagings: where it is read from, the tips
// by language, the step count from the course model, what a malformed file
// gives, the frame sheets only when some step needs them, and the
// screenshots by their rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "StepsFixture.h"
#include "app/core/CoreFixture.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "tutorials/steps/LessonData.h"

namespace lesson_data_test {

using stepstest::dict;
using stepstest::list;
using stepstest::V;

// Makes step data in memory, which a test then spoils in one place and either hands straight to
// LessonData or writes to the place load() reads from.
class LessonDataTest : public stepstest::StepsTest {
protected:
    // A well-formed step data of `steps` steps: step n taps {n,n}, its tips
    // say "<language> n", its animation is `animation`.
    gx::ValueMap lesson(int steps, const gx::ValueMap& animation = gx::ValueMap())
    {
        gx::ValueMap root;
        const char* tipKeys[] = {"tip", "tip-en", "tip-fr", "tip-de", "tip-es", "tip-ar", "tip-ja"};
        for (int n = 1; n <= steps; ++n) {
            const std::string point = "{" + std::to_string(n) + "," + std::to_string(n) + "}";
            // Each step's entry is itself a list of points. The outer lists are not made
            // beforehand: the first push_back on a key starts its list.
            root["location"].asValueVector().push_back(list({point.c_str()}));
            root["width"].asValueVector().push_back(V(20));
            root["audio"].asValueVector().push_back(V(3));
            // The text begins with the key itself, as in "tip-en 3", so a test can tell from a tip
            // which list it came from.
            for (const char* key : tipKeys)
                root[key].asValueVector().push_back(V(std::string(key) + " " + std::to_string(n)));
            root["animation"].asValueVector().push_back(gx::Value(animation));
            // "0" stands for no picture of its own: the back image then takes the default name and
            // the front image is empty.
            root["hasCombine"].asValueVector().push_back(
                gx::Value(dict({{"backImage", V("0")}, {"frontImage", V("0")}})));
        }
        return root;
    }

    void write(const gx::ValueMap& root, const std::string& path)
    {
        // The folder of a downloaded lesson need not exist yet.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        gx::ValueMap copy = root;
        ASSERT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(copy, path));
    }

    LessonData fromDictionary(const gx::ValueMap& root, LessonData::Packaging packaging)
    {
        return LessonData::fromDictionary(root, *global, packaging, "test data");
    }
};

TEST_F(LessonDataTest, BothPackagingsAreReadFromTheirPlaces)
{
    // Built-in: chapter 2, lesson 3 of course 1, in the package.
    global->course = 1;
    global->chapter = 2;
    global->lesson = 3;
    write(lesson(4), packageDir + "data_m2l3.plist");
    // A built-in file is a bare name in the package, a downloaded one the whole path below the
    // writable folder.
    EXPECT_EQ(LessonData::dataFile(*global, LessonData::Packaging::BuiltIn), "data_m2l3.plist");
    LessonData builtIn = LessonData::load(*global, LessonData::Packaging::BuiltIn);
    EXPECT_TRUE(builtIn.isPlayable());
    // The count comes from the course model and not from the length of the lists, so a lesson
    // written here needs as many steps as the model gives it.
    EXPECT_EQ(builtIn.stepCount(), 4);
    ASSERT_EQ(builtIn.locations().size(), 4u);
    // The lists count from 0 and the steps from 1: index 2 is step 3, whose point is {3,3}.
    EXPECT_EQ(builtIn.locations()[2].asValueVector()[0].asString(), "{3,3}");
    EXPECT_EQ(builtIn.widths()[0].asInt(), 20);
    EXPECT_EQ(builtIn.audios()[0].asInt(), 3);
    // This test sets no language, so the one of the fixture decides, and it leads to the plain
    // "tip" list.
    EXPECT_EQ(builtIn.tips()[1].asString(), "tip 2");
    EXPECT_EQ(builtIn.frameSheet(), "ani_m2l3.plist");
    EXPECT_EQ(builtIn.frameSheetImage(), "ani_m2l3.png");
    EXPECT_EQ(builtIn.sharedSheet(), "ani_common2.plist");

    // Downloaded: the lesson's folder in the writable folder; the shared
    // sheet by course.
    const struct {
        // The names are spelt out and not put together by the code under test: a lesson is looked
        // for under exactly this folder name, so a change to the naming has to show here. Courses
        // 1 to 3 share one sheet, 4 and 5 have their own.
        int course;
        const char* folder;
        const char* shared;
    } downloaded[] = {{1, "xcode9_m9_l40_12", "ani_common2"},  {2, "swiftui_m9_l40_14", "ani_common2"},
                      {3, "Swift_m9_l40_14", "ani_common2"},   {4, "objectiveC_m9_l40_12", "ani_common_oc"},
                      {5, "iosDevWeapons_m9_l40_13", "ani_common5"}};
    // A model in which lesson 40 has 5 steps, matching the lesson(5) written below.
    config = coretest::makeConfig(40, 5);
    for (const auto& d : downloaded) {
        SCOPED_TRACE(d.course);
        // A fresh Global for each course, so that no state of the course before carries over; its
        // readConfig hands out the config set above.
        global = std::make_unique<Global>(Global::Services{gx::UserDefault::getInstance(), nullptr,
                                                           [this] { return config; }, nullptr, nullptr, &sound});
        global->course = d.course;
        global->chapter = 9;
        global->lesson = 40;
        const std::string folder = writableDir + d.folder + "/";
        write(lesson(5), folder + "data.plist");
        EXPECT_EQ(LessonData::dataFile(*global, LessonData::Packaging::Downloaded), folder + "data.plist");
        LessonData data = LessonData::load(*global, LessonData::Packaging::Downloaded);
        EXPECT_TRUE(data.isPlayable());
        EXPECT_EQ(data.stepCount(), 5);
        EXPECT_EQ(data.frameSheet(), folder + "ani.plist");
        EXPECT_EQ(data.frameSheetImage(), folder + "ani.png");
        EXPECT_EQ(data.sharedSheet(), std::string(d.shared) + ".plist");
        EXPECT_EQ(data.sharedSheetImage(), std::string(d.shared) + ".png");
    }
}

TEST_F(LessonDataTest, TipsOfTheInterfaceLanguage)
{
    const struct {
        const char* language;
        const char* key;
    } cases[] = {{"cn", "tip"},       {"en", "tip-en"}, {"fr", "tip-fr"}, {"de", "tip-de"},
                 {"es", "tip-es"},    {"ar", "tip-ar"}, {"ja", "tip-ja"}, {"xx", "tip"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LessonData::tipKey(c.language), c.key);
        global->language = c.language;
        // The language has to be set before the data is made, since tips() gives the list of one
        // language only. Index 3 is step 4.
        LessonData data = fromDictionary(lesson(4), LessonData::Packaging::Downloaded);
        EXPECT_EQ(data.tips()[3].asString(), std::string(c.key) + " 4") << c.language;
    }
}

TEST_F(LessonDataTest, ALessonThatCannotBePlayed)
{
    // Each case breaks a good lesson in one way and names a part of the line the log must hold.
    // The lambdas are called on the spot, so the table stores the finished dictionaries.
    const struct {
        const char* what;
        gx::ValueMap root;
        const char* line;
    } cases[] = {
        {"no file", gx::ValueMap(), "FileUtils: cannot open"},
        {"short arrays", lesson(3), "\"location\" has 3 entries for 4 steps"},
        {"no animations", [this] {
             gx::ValueMap root = lesson(4);
             root.erase("animation");
             return root;
         }(),
         "no \"animation\" list"},
        {"tips of the wrong type", [this] {
             gx::ValueMap root = lesson(4);
             // A string where a list belongs counts as a missing list, hence the same wording as
             // for a key that is absent.
             root["tip"] = V("all in one");
             return root;
         }(),
         "no \"tip\" list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the case before, so that "no file" holds wherever it stands in
        // the table. Removing a file that is not there is no error.
        std::filesystem::remove(lessonFolder() + "data.plist");
        // An empty dictionary means that nothing is written, which is what makes the "no file"
        // case.
        if (!c.root.empty())
            write(c.root, lessonFolder() + "data.plist");
        gxtest::LogCapture log;
        LessonData data = LessonData::load(*global, LessonData::Packaging::Downloaded);
        EXPECT_FALSE(data.isPlayable());
        EXPECT_TRUE(log.contains(c.line));
        // Reading past the end gives the empty values.
        EXPECT_TRUE(data.animation(4).values().empty());
        // Steps count from 1, so 0 lies before the first entry and has to be caught as well as a
        // step past the end.
        EXPECT_TRUE(data.animation(0).values().empty());
    }
    // A lesson the course model does not list.
    global->lesson = 99;
    gxtest::LogCapture log;
    // The lists are complete this time; without a step count from the model the lesson is still
    // not playable.
    EXPECT_FALSE(fromDictionary(lesson(4), LessonData::Packaging::Downloaded).isPlayable());
    EXPECT_TRUE(log.contains("lists no steps"));
}

TEST_F(LessonDataTest, EntriesOfTheWrongTypeReadAsEmptyWithOneLinePerKey)
{
    gx::ValueMap root = lesson(4);
    // A string in place of a list of points is not taken as a single point: the step ends up with
    // no points.
    root["location"].asValueVector()[1] = V("{5,5}");
    root["location"].asValueVector()[2] = list({"{1,1}"});
    // The list is right and only a point in it is a number; it is kept and turned into the text
    // "7".
    root["location"].asValueVector()[2].asValueVector().push_back(V(7));
    // A second bad entry under the same key, to show that the log still gets one line for
    // "location".
    root["location"].asValueVector()[3] = gx::Value(dict({}));
    // A list cannot be read as a number, so the width becomes 0, although the list holds "20".
    root["width"].asValueVector()[0] = list({"20"});
    root["tip"].asValueVector()[2] = V(12);
    root["animation"].asValueVector()[1] = V("frame");
    root["animation"].asValueVector()[2] = list({"frame"});
    root["hasCombine"].asValueVector()[0] = V(0);
    gxtest::LogCapture log;
    LessonData data = fromDictionary(root, LessonData::Packaging::Downloaded);
    // A wrong entry costs only its own step's value; a list that is missing or too short costs the
    // whole lesson.
    EXPECT_TRUE(data.isPlayable());
    EXPECT_TRUE(data.locations()[1].asValueVector().empty());
    EXPECT_EQ(data.locations()[2].asValueVector()[1].asString(), "7");
    EXPECT_TRUE(data.locations()[3].asValueVector().empty());
    EXPECT_EQ(data.widths()[0].asInt(), 0);
    // The type is checked too, because asString() on a number would give "12" even if the entry
    // had been left as it was.
    EXPECT_EQ(data.tips()[2].getType(), gx::Value::Type::STRING);
    EXPECT_EQ(data.tips()[2].asString(), "12");
    // The string "frame" has been replaced by an empty dictionary, so code that reads the entry as
    // one finds the type it expects.
    EXPECT_EQ(data.animations()[1].getType(), gx::Value::Type::MAP);
    EXPECT_TRUE(data.animation(2).values().empty());
    // With hasCombine unreadable the step is treated as having no picture of its own and takes the
    // default name.
    EXPECT_EQ(data.backImage(1), lessonFolder() + "menu1lesson1_1.png");
    // location, width, tip, animation and hasCombine: one line each.
    EXPECT_EQ(log.count(), 5u);
    // Steps 2 and 4 both have a bad location; the line names the first.
    EXPECT_TRUE(log.contains("\"location\" of step 2"));
}

TEST_F(LessonDataTest, FrameSheetsOnlyWhenAStepNeedsThem)
{
    // A step needs the sheets when it has at least one frame and its frames are not single files.
    // Count 0 and isPng true therefore need none, and strings count like values: "2" is two frames
    // and "0" is not png.
    const struct {
        gx::ValueMap animation;
        bool needed;
    } cases[] = {
        {dict({}), false},
        {dict({{"aniType", V("frame")}, {"count", V(0)}}), false},
        {dict({{"aniType", V("framePng")}, {"count", V(1)}, {"isPng", V(true)}}), false},
        {dict({{"aniType", V("frame")}, {"count", V(1)}}), true},
        {dict({{"aniType", V("dragFrame")}, {"count", V("2")}, {"isPng", V("0")}}), true},
    };
    for (const auto& c : cases) {
        const gx::ValueMap root = lesson(4, c.animation);
        EXPECT_EQ(LessonData::hasFrameAnimations(root.at("animation").asValueVector()), c.needed)
            << gx::Value(c.animation).getDescription();
    }

    // The lesson's own sheet and the shared one are added, and removed again.
    std::filesystem::create_directories(lessonFolder());
    std::filesystem::copy_file(packageDir + "frames.png", lessonFolder() + "ani.png");
    gx::ValueMap sheet = gx::FileUtils::getInstance()->getValueMapFromFile(packageDir + "frames.plist");
    // A new name for the picture of a1.png. The fixture's own sheet has a1.png already, so finding
    // that one would not show that anything was loaded.
    sheet["frames"].asValueMap()["lessonOwn.png"] = sheet["frames"].asValueMap()["a1.png"];
    write(sheet, lessonFolder() + "ani.plist");
    gx::ValueMap shared = sheet;
    // Only the shared sheet has this name, so finding it proves that the second sheet was loaded
    // as well.
    shared["frames"].asValueMap()["sharedOwn.png"] = sheet["frames"].asValueMap()["a1.png"];
    write(shared, packageDir + "ani_common2.plist");
    std::filesystem::copy_file(packageDir + "frames.png", packageDir + "ani_common2.png");

    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    LessonData none = fromDictionary(lesson(4), LessonData::Packaging::Downloaded);
    // Both sheets are on disk by now, so the false and the missing frame come from the steps
    // needing none, not from a missing file.
    EXPECT_FALSE(none.loadFrameSheets());
    EXPECT_EQ(frames->getSpriteFrameByName("lessonOwn.png"), nullptr);

    LessonData data =
        fromDictionary(lesson(4, dict({{"aniType", V("frame")}, {"count", V(1)}})), LessonData::Packaging::Downloaded);
    EXPECT_TRUE(data.loadFrameSheets());
    EXPECT_NE(frames->getSpriteFrameByName("lessonOwn.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("sharedOwn.png"), nullptr);
    // One call takes out both sheets, the lesson's and the shared one, and their frames go with
    // them.
    data.removeFrameSheets();
    EXPECT_EQ(frames->getSpriteFrameByName("lessonOwn.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("sharedOwn.png"), nullptr);
}

TEST_F(LessonDataTest, Screenshots)
{
    gx::ValueMap root = lesson(4);
    // Index n is step n + 1. Step 1 keeps its "0" pair, step 2 names both pictures, step 3 only
    // the front one, and step 4 has a path that climbs out of the folder and an absolute one.
    gx::ValueVector& combines = root["hasCombine"].asValueVector();
    combines[1] = gx::Value(dict({{"backImage", V("other.png")}, {"frontImage", V("templateHalfMask.png")}}));
    combines[2] = gx::Value(dict({{"backImage", V("0")}, {"frontImage", V("over.png")}}));
    combines[3] = gx::Value(dict({{"backImage", V("../../../etc/x.png")}, {"frontImage", V("/tmp/y.png")}}));

    // Built-in: names in the package; step 1's own rule.
    global->course = 1;
    // In the package only lesson 1 of chapter 1 opens with its own first picture; the two other
    // lessons, even lesson 5 of chapter 3, open with that of lesson 2 of chapter 1.
    const struct {
        int chapter;
        int lesson;
        const char* first;
    } firsts[] = {{1, 1, "menu1lesson1_1.png"}, {1, 2, "menu1lesson2_1.png"}, {3, 5, "menu1lesson2_1.png"}};
    for (const auto& f : firsts) {
        global->chapter = f.chapter;
        global->lesson = f.lesson;
        const LessonData data = fromDictionary(root, LessonData::Packaging::BuiltIn);
        EXPECT_EQ(data.backImage(1), f.first);
        EXPECT_EQ(data.frontImage(1), "");
    }
    // Set again, so that the names below do not hang on which row of the table came last.
    global->chapter = 3;
    global->lesson = 5;
    const LessonData builtIn = fromDictionary(root, LessonData::Packaging::BuiltIn);
    EXPECT_EQ(builtIn.backImage(2), "other.png");
    EXPECT_EQ(builtIn.frontImage(2), "templateHalfMask.png");
    EXPECT_EQ(builtIn.backImage(3), "menu3lesson5_3.png");
    EXPECT_EQ(builtIn.frontImage(3), "over.png");
    // A step the data lacks takes the default screenshot.
    EXPECT_EQ(builtIn.backImage(9), "menu3lesson5_9.png");

    // Downloaded: every file in the lesson folder, step 1 included, but the
    // package's half mask.
    global->course = 2;
    const LessonData downloaded = fromDictionary(root, LessonData::Packaging::Downloaded);
    // Asked for only now, since the folder's name depends on the course, chapter and lesson set
    // above.
    const std::string folder = lessonFolder();
    // The same dictionary gives another first picture here: step 1 follows the ordinary rule, with
    // the lesson's own chapter and number.
    EXPECT_EQ(downloaded.backImage(1), folder + "menu3lesson5_1.png");
    EXPECT_EQ(downloaded.backImage(2), folder + "other.png");
    // The mask belongs to the package and is not in the lesson's folder, so its name stays bare.
    EXPECT_EQ(downloaded.frontImage(2), "templateHalfMask.png");
    EXPECT_EQ(downloaded.frontImage(3), folder + "over.png");

    // Names that leave the folder are refused, each with a line.
    gxtest::LogCapture log;
    EXPECT_EQ(downloaded.backImage(4), "");
    EXPECT_EQ(downloaded.frontImage(4), "");
    // Built-in lessons refuse such a name too, though they have no folder of their own.
    EXPECT_EQ(builtIn.backImage(4), "");
    // One line for each of the three calls above. The capture began after the data was made, so
    // the names are refused when a picture is asked for.
    EXPECT_EQ(log.count(), 3u);
}

}  // namespace lesson_data_test
