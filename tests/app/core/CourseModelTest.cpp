// The course model: the course constants and package names, the built-in
// lessons, config.plist read from good and broken files (every key
// type-checked, each fault said once), and the lesson rules that never step
// past what config.plist lists.
#include "CoreFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/CourseModel.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"

namespace course_model_test {

using coretest::CoreTest;

TEST(CourseConstantsTest, PackageNamesAndPrefixes)
{
    // A package name is the course's own word, then m with the chapter, l with the lesson, and a
    // closing number. The package word, key prefix and preview word are separate spellings, such
    // as objectiveC, objectivec_ and oc for course 4, so none can be derived from another. Course
    // 1 has an empty prefix.
    const struct {
        int course;
        int chapter;
        int lesson;
        const char* name;
        const char* prefix;
        const char* preview;
        int chapters;
    } cases[] = {
        {1, 3, 5, "xcode9_m3_l5_12", "", "xcode", 9},
        {2, 1, 1, "swiftui_m1_l1_14", "swiftui_", "swiftui", 9},
        {3, 9, 66, "Swift_m9_l66_14", "swift_", "swift", 9},
        {4, 2, 10, "objectiveC_m2_l10_12", "objectivec_", "oc", 9},
        {5, 10, 3, "iosDevWeapons_m10_l3_13", "iosgithub_", "github", 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CourseModel::packageName(c.course, c.chapter, c.lesson), c.name);
        EXPECT_EQ(CourseModel::keyPrefix(c.course), c.prefix);
        // Asserted rather than expected, since the next two checks read through the pointer.
        ASSERT_NE(CourseModel::info(c.course), nullptr);
        EXPECT_STREQ(CourseModel::info(c.course)->previewWord, c.preview);
        EXPECT_EQ(CourseModel::info(c.course)->chapters, c.chapters);
    }
    EXPECT_EQ(CourseModel::packageName(0, 1, 1), "");
    EXPECT_EQ(CourseModel::packageName(6, 1, 1), "");
    EXPECT_EQ(CourseModel::info(0), nullptr);
}

TEST(CourseConstantsTest, BuiltInLessonsAreTheFirstLessonsOfCourseOne)
{
    const int builtIn[] = {25, 12, 12, 18, 11, 17, 25, 30, 32};
    for (int chapter = 1; chapter <= 9; ++chapter) {
        // The array holds each chapter's last built-in lesson, at index chapter - 1. For chapter 1
        // that is 25: lessons 1 and 25 answer 0, and lesson 26 answers 1.
        const int last = builtIn[chapter - 1];
        EXPECT_EQ(CourseModel::lessonNeedsDownload(1, chapter, 1), 0) << chapter;
        EXPECT_EQ(CourseModel::lessonNeedsDownload(1, chapter, last), 0) << chapter;
        EXPECT_EQ(CourseModel::lessonNeedsDownload(1, chapter, last + 1), 1) << chapter;
        for (int course = 2; course <= 5; ++course)
            EXPECT_EQ(CourseModel::lessonNeedsDownload(course, chapter, 1), 1) << course;
    }
    // Chapter 10 has no entry among the nine built-in counts, so even course 1 must answer 1 here
    // instead of reading past them.
    for (int course = 1; course <= 5; ++course)
        EXPECT_EQ(CourseModel::lessonNeedsDownload(course, 10, 1), 1);
    // Lesson 0 lies under every built-in limit, so a test of the upper end alone would take it for
    // a built-in lesson.
    EXPECT_EQ(CourseModel::lessonNeedsDownload(1, 1, 0), 1);
}

class CourseModelTest : public CoreTest {
protected:
    // Writes the dictionary as an XML property list and reads it back as the
    // application reads config.plist.
    gx::ValueMap throughFile(gx::ValueMap map)
    {
        const std::string path = folder + "/config.plist";
        EXPECT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(map, path));
        return gx::FileUtils::getInstance()->getValueMapFromFile(path);
    }

    gx::ValueMap fromText(const std::string& text)
    {
        const std::string path = folder + "/broken.plist";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the next line reads it. A named stream could still hold the text in its
        // buffer.
        std::ofstream(path, std::ios::binary) << text;
        return gx::FileUtils::getInstance()->getValueMapFromFile(path);
    }
};

TEST_F(CourseModelTest, AGoodFileFillsEveryCourse)
{
    config = throughFile(coretest::makeConfig(6, 8));
    gxtest::LogCapture log;
    Global& g = makeGlobal();
    // The text after << is evaluated only when the check fails, and then there is at least one
    // line, so front() is not called on an empty list.
    EXPECT_EQ(log.count(), 0u) << log.lines().front();
    for (int course = 1; course <= 5; ++course) {
        const size_t chapters = course == 5 ? 10 : 9;
        EXPECT_EQ(g.lessonCounts(course).size(), chapters) << course;
        EXPECT_EQ(g.lessonTitles(course).size(), chapters) << course;
        EXPECT_EQ(g.stepCounts(course).size(), chapters) << course;
        EXPECT_EQ(g.courseModel().lessonCount(course, 1), 6);
        EXPECT_EQ(g.courseModel().stepCount(course, 2, 6), 8);
    }
    // The titles carry their chapter and lesson, so a wrong index shows up as a wrong text.
    // Arguments count from 1 while the arrays count from 0: chapter 3, lesson 2 is item 1 of array
    // 2.
    EXPECT_EQ(g.courseModel().lessonTitle(4, 3, 2), "objectivec_cn 3.2");
    EXPECT_EQ(g.courseModel().lessonTitle(5, 10, 6), "iosgithub_cn 10.6");
    EXPECT_EQ(g.courseModel().lessonTitle(5, 10, 7), "");
    EXPECT_EQ(g.courseModel().stepCount(1, 1, 7), 0);
    EXPECT_EQ(g.courseModel().stepCount(1, 11, 1), 0);
    EXPECT_EQ(g.tips().size(), 3u);
}

TEST_F(CourseModelTest, EachBrokenKeyGivesAnEmptyArrayAndOneLine)
{
    config = coretest::makeConfig(6, 8);
    gx::ValueMap notArray;
    notArray["a"] = gx::Value(1);
    config.erase("swiftui_quantityOfLessonsOfLeftMenus");                        // missing
    config["swift_quantityOfLessonsOfLeftMenus"] = gx::Value("9");               // a string
    config["objectivec_quantityOfPagesOfLeftMenu2"] = gx::Value(notArray);       // a dictionary
    // The text "4" could be converted to a number, yet the type check refuses it. One such item is
    // enough to give up the whole array, and the log line names it by its index from 0, here item
    // 3.
    gx::ValueVector counts(9, gx::Value(4));
    counts[3] = gx::Value("4");
    config["iosgithub_quantityOfPagesOfLeftMenu10"] = gx::Value(counts);        // a text among counts
    gx::ValueVector negative(9, gx::Value(4));
    negative[0] = gx::Value(-1);
    config["quantityOfLessonsOfLeftMenus"] = gx::Value(negative);               // a negative count
    gx::ValueVector titles(6, gx::Value("t"));
    titles[5] = gx::Value(6);
    config["swiftui_TutorialNameOfMenu4"] = gx::Value(titles);                  // a number among titles
    config = throughFile(config);

    gxtest::LogCapture log;
    Global& g = makeGlobal();
    const char* expected[] = {
        "CourseModel: config.plist has no key \"swiftui_quantityOfLessonsOfLeftMenus\"",
        "CourseModel: config.plist key \"swift_quantityOfLessonsOfLeftMenus\" is not an array of counts",
        "CourseModel: config.plist key \"objectivec_quantityOfPagesOfLeftMenu2\" is not an array of counts",
        "CourseModel: config.plist key \"iosgithub_quantityOfPagesOfLeftMenu10\" is not an array of counts (item 3)",
        "CourseModel: config.plist key \"quantityOfLessonsOfLeftMenus\" is not an array of counts (item 0)",
        "CourseModel: config.plist key \"swiftui_TutorialNameOfMenu4\" is not an array of texts (item 5)",
    };
    // Six lines in all, with each of the six distinct texts present, together mean that each fault
    // is logged exactly once and nothing else is logged.
    EXPECT_EQ(log.count(), std::size(expected));
    for (const char* line : expected)
        EXPECT_TRUE(log.hasLine(line)) << line;

    EXPECT_TRUE(g.lessonCounts(1).empty());
    EXPECT_TRUE(g.lessonCounts(2).empty());
    EXPECT_TRUE(g.lessonCounts(3).empty());
    EXPECT_EQ(g.lessonCounts(4).size(), 9u);
    // Index 1 is chapter 2, the one given a dictionary. An empty array takes its place instead of
    // being left out, since leaving it out would move chapter 3 into its slot.
    EXPECT_TRUE(g.stepCounts(4)[1].asValueVector().empty());
    EXPECT_EQ(g.stepCounts(4)[2].asValueVector().size(), 6u);  // the chapters stay in place
    EXPECT_TRUE(g.stepCounts(5)[9].asValueVector().empty());
    EXPECT_TRUE(g.lessonTitles(2)[3].asValueVector().empty());
    // Nothing reads past what is there.
    EXPECT_EQ(g.courseModel().lessonCount(2, 1), 0);
    EXPECT_EQ(g.courseModel().lessonCount(2, 4), 0);
    EXPECT_EQ(g.courseModel().lessonTitle(2, 4, 1), "");
    EXPECT_EQ(g.courseModel().stepCount(4, 2, 1), 0);
}

TEST_F(CourseModelTest, AFileThatIsMissingOrMalformedIsSaidOnce)
{
    const std::string good = [&] {
        const std::string path = folder + "/good.plist";
        gx::ValueMap map = coretest::makeConfig(2, 2);
        gx::FileUtils::getInstance()->writeValueMapToFile(map, path);
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    // The text "(none)" is a marker for leaving the file out, which is a different case from an
    // empty text, where a file of zero bytes is written.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"missing", "(none)"},
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"an array at the root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
        {"not a property list", "quantityOfLessonsOfLeftMenus = 5"},
    };
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    for (const auto& c : cases) {
        const std::string path = folder + "/config.plist";
        std::remove(path.c_str());
        if (c.text != "(none)") {
            // This reads the same text from broken.plist, not config.plist. It stands before the
            // log capture below, so what that read logs does not count towards the single line
            // expected there.
            ASSERT_TRUE(fromText(c.text).empty()) << c.what;
            files->writeStringToFile(c.text, path);
        }
        Global::Services services;
        services.store = store();
        services.deviceLanguage = [] { return gx::SystemLanguage::ENGLISH; };
        gxtest::LogCapture log;
        // The application's own reader of config.plist, over this file.
        files->setSearchPaths({folder + "/"});
        files->purgeCachedEntries();
        global = std::make_unique<Global>(services);
        // Restored before the checks, because a failing ASSERT leaves the test at once and the
        // file utilities are shared by the whole process.
        files->setSearchPaths(searchPaths);
        files->purgeCachedEntries();
        // Said once, by the file utilities, naming the file and the fault.
        ASSERT_EQ(log.count(), 1u) << c.what;
        EXPECT_EQ(log.lines()[0].rfind("FileUtils: ", 0), 0u) << log.lines()[0];
        EXPECT_TRUE(log.contains("config.plist")) << c.what;
        EXPECT_TRUE(global->lessonCounts(1).empty());
        // Without a file the lesson counts are empty, but the step counts still have one slot for
        // each of the nine chapters, so indexing by chapter stays valid.
        EXPECT_EQ(global->stepCounts(1).size(), 9u);
        EXPECT_FALSE(global->nextLesson(nullptr, nullptr));
    }
}

TEST_F(CourseModelTest, LastLessonsComeFromTheCourseTable)
{
    // Seventy lessons a chapter reach past the highest last lesson tested here, 66, so the lists
    // do not cut a course short and the table alone decides.
    config = coretest::makeConfig(70, 3);
    Global& g = makeGlobal();
    const CourseModel& model = g.courseModel();
    // Chapter and lesson must both match: 46 is last in chapter 9 of course 1 but not in chapter
    // 8. Course 5 ends at 9.41 although it has a tenth chapter, so neither 10.41 nor 10.70, the
    // end of its list, counts as last.
    const struct {
        int course;
        int chapter;
        int lesson;
        bool last;
    } cases[] = {
        {1, 9, 46, true},  {1, 9, 45, false}, {1, 8, 46, false}, {2, 9, 31, true},  {3, 9, 66, true},
        {3, 9, 65, false}, {4, 9, 31, true},  {5, 9, 41, true},  {5, 10, 41, false}, {5, 10, 70, false},
        {0, 9, 46, false}, {6, 9, 46, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.isLastLesson(c.course, c.chapter, c.lesson), c.last)
            << c.course << " " << c.chapter << " " << c.lesson;
    g.course = 3;
    g.chapter = 9;
    g.lesson = 66;
    EXPECT_TRUE(g.isLastLesson());
    EXPECT_FALSE(g.nextLesson(nullptr, nullptr));
}

TEST_F(CourseModelTest, TheNextLessonNeverStepsPastTheListedLessons)
{
    config = coretest::makeConfig(5, 3);
    // Chapter 9 of course 3 lists 10 lessons, fewer than the course's
    // constant last lesson (66); chapter 4 lists 3 lessons but titles 2;
    // chapter 6 lists none.
    config["swift_quantityOfLessonsOfLeftMenus"] = gx::Value(gx::ValueVector{
        gx::Value(5), gx::Value(5), gx::Value(5), gx::Value(3), gx::Value(5), gx::Value(0), gx::Value(5), gx::Value(5),
        gx::Value(10)});
    config["swift_TutorialNameOfMenu4"] = gx::Value(gx::ValueVector{gx::Value("a"), gx::Value("b")});
    gx::ValueVector chapter9;
    // Ten titles are needed to match the ten lessons: the shorter of the two lists sets the count,
    // and the default five titles would end the chapter at lesson 5.
    for (int i = 1; i <= 10; ++i)
        chapter9.emplace_back("lesson " + std::to_string(i));
    config["swift_TutorialNameOfMenu9"] = gx::Value(chapter9);
    Global& g = makeGlobal();
    const CourseModel& model = g.courseModel();
    int chapter = 0;
    int lesson = 0;
    // Within a chapter, then on to the first lesson of the next one.
    ASSERT_TRUE(model.nextLesson(3, 1, 1, &chapter, &lesson));
    EXPECT_EQ(chapter, 1);
    EXPECT_EQ(lesson, 2);
    ASSERT_TRUE(model.nextLesson(3, 1, 5, &chapter, &lesson));
    EXPECT_EQ(chapter, 2);
    EXPECT_EQ(lesson, 1);
    // Chapter 4 lists 3 lessons but has titles for 2: lesson 2 is its last.
    EXPECT_EQ(model.lessonCount(3, 4), 2);
    ASSERT_TRUE(model.nextLesson(3, 4, 2, &chapter, &lesson));
    EXPECT_EQ(chapter, 5);
    EXPECT_EQ(lesson, 1);
    // Chapter 6 lists no lesson: the end of chapter 5 leads nowhere.
    EXPECT_FALSE(model.nextLesson(3, 5, 5, &chapter, &lesson));
    // Chapter 9 ends at its tenth lesson, long before lesson 66.
    ASSERT_TRUE(model.nextLesson(3, 9, 9, &chapter, &lesson));
    EXPECT_EQ(chapter, 9);
    EXPECT_EQ(lesson, 10);
    EXPECT_TRUE(model.isLastLesson(3, 9, 10));
    EXPECT_FALSE(model.nextLesson(3, 9, 10, &chapter, &lesson));
    // Chapter 9 never leads on to chapter 10; chapter 10 ends with its list.
    EXPECT_FALSE(model.nextLesson(5, 9, 5, &chapter, &lesson));
    ASSERT_TRUE(model.nextLesson(5, 10, 4, &chapter, &lesson));
    EXPECT_EQ(chapter, 10);
    EXPECT_FALSE(model.nextLesson(5, 10, 5, &chapter, &lesson));
    // A missing next lesson is therefore not proof that the course is finished: 10.5 has no
    // successor and still is not the last lesson.
    EXPECT_FALSE(model.isLastLesson(5, 10, 5));
    // No course, no next lesson.
    EXPECT_FALSE(model.nextLesson(0, 1, 1, &chapter, &lesson));
}

TEST_F(CourseModelTest, ResourceNamesOfTheCurrentCourse)
{
    Global& g = makeGlobal();
    g.course = 4;
    g.chapter = 2;
    g.lesson = 7;
    EXPECT_EQ(g.tutorialResourceName(), "objectiveC_m2_l7_12");
    EXPECT_EQ(g.tutorialResourceNameOf(3, 1), "objectiveC_m3_l1_12");
    EXPECT_EQ(Global::lessonNeedsDownload(1, 1, 25), 0);
    EXPECT_EQ(Global::lessonNeedsDownload(1, 1, 26), 1);
}

TEST_F(CourseModelTest, PackageNamesAreKnownAsSuch)
{
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        const int chapters = CourseModel::info(course)->chapters;
        // The check is static and judges the form of a name, so lesson 120 passes whether or not
        // config.plist lists it.
        for (const auto& [chapter, lesson] : {std::pair<int, int>{1, 1}, {chapters, 9}, {3, 46}, {2, 120}})
            EXPECT_TRUE(CourseModel::isPackageName(CourseModel::packageName(course, chapter, lesson)))
                << course << " " << chapter << " " << lesson;
    }
    // The rules broken here include a chapter or lesson of 0, a leading zero, a chapter beyond the
    // course's own count (m10 for nine chapters, m11 for ten), a missing or five-digit lesson,
    // anything added before or after, and the key prefix spelling swift where the package says
    // Swift.
    for (const char* name : {"", "notes", "xcode9_m0_l1_12", "xcode9_m1_l0_12", "xcode9_m10_l1_12", "xcode9_m01_l1_12",
                             "xcode9_m1_l1_120", "xcode9_m1_l_12", "xcode9_m1_l1_12.zip", ".xcode9_m1_l1_12",
                             "swift_m1_l1_14", "iosDevWeapons_m11_l1_13", "xcode9_m1_l12345_12"})
        EXPECT_FALSE(CourseModel::isPackageName(name)) << name;
}

}  // namespace course_model_test
