/*
 * Keeps the fixed facts of the courses in one table, builds package and preview names from it, and
 * reads the outline files into checked structures. readOutlines reads one file for each course
 * number through readOutline, which walks the node tree from readSource and stops at the first
 * problem by calling fail. Rules about one entry are checked while walking. Rules about the whole
 * outline wait until the walk is over, because entries may come in any order.
 */
#include "tools/lessonkit/Course.h"

#include <cstdio>
#include <set>

#include "tutorials/lists/LessonPreviews.h"

namespace lessonkit {

namespace {

// courseInfo finds a row by its position, so row N must describe course N. Each package format
// needs exactly the two "%d" that packageName replaces, and the chapter count is what readOutline
// holds an outline to.
const CourseInfo kCourses[kCourseCount] = {
    {1, "Xcode", "", "xcode9_m%d_l%d_12", "xcode", "xcode", "ani_common2", 9, 46},
    {2, "SwiftUI", "swiftui_", "swiftui_m%d_l%d_14", "swiftui", "swiftui", "ani_common2", 9, 31},
    {3, "Swift", "swift_", "Swift_m%d_l%d_14", "swift", "swift", "ani_common2", 9, 66},
    {4, "Objective-C", "objectivec_", "objectiveC_m%d_l%d_12", "oc", "objectivec", "ani_common_oc", 9, 31},
    {5, "iOS open-source tools", "iosgithub_", "iosDevWeapons_m%d_l%d_13", "github", "iosgithub", "ani_common5", 10,
     41},
};

// One entry for each chapter of course 1. The built-in lessons are the first ones of a chapter:
// with 25 for chapter 1, lessons 1 to 25 are built in and lesson 26 is downloaded.
const int kBuiltIn[9] = {25, 12, 12, 18, 11, 17, 25, 30, 32};

}  // namespace

const CourseInfo& courseInfo(int course)
{
    // The number is not checked here, so the caller must keep it within 1 to 5.
    return kCourses[course - 1];
}

int builtInLessons(int course, int chapter)
{
    // The chapter is tested before it is used as an index, so chapter 0 or 10 gives 0 instead of
    // reading outside the array.
    return course == 1 && chapter >= 1 && chapter <= 9 ? kBuiltIn[chapter - 1] : 0;
}

std::string packageName(int course, int chapter, int lesson)
{
    // The format holds two "%d": the chapter, then the lesson.
    std::string name = courseInfo(course).packageFormat;
    // For course 1, chapter 1, lesson 26, "xcode9_m%d_l%d_12" first becomes "xcode9_m1_l%d_12",
    // then "xcode9_m1_l26_12". The chapter has to go in first, since each search takes the next
    // "%d" from the left.
    const size_t first = name.find("%d");
    name.replace(first, 2, std::to_string(chapter));
    const size_t second = name.find("%d", first);
    name.replace(second, 2, std::to_string(lesson));
    return name;
}

std::string previewName(int course, int chapter, int lesson)
{
    const LessonPreview preview = lessonPreview(course, chapter, lesson);
    if (preview == LessonPreview::None)
        return "";
    char name[64];
    // The longest word, "objectivec", with two ints of 11 characters makes 46 characters and the
    // terminator, so 64 bytes hold any name. A longer word in the table must still fit.
    std::snprintf(name, sizeof name, "%sPreview_m%dl%d.%s", courseInfo(course).previewWord, chapter, lesson,
                  preview == LessonPreview::Picture ? "png" : "mp4");
    return name;
}

CourseOutline readOutline(const std::string& path)
{
    const Node root = readSource(path);
    CourseOutline outline;
    outline.file = path;
    bool haveCourse = false;
    bool haveTitle = false;
    // Shared by all chapters, so a lesson listed again in another chapter is refused too.
    std::set<std::string> slugs;
    for (const Node& entry : root.children) {
        if (entry.key == "course") {
            // atoi gives 0 for a value that is not a number, and the range check then refuses it.
            outline.number = std::atoi(entry.value.c_str());
            if (outline.number < 1 || outline.number > kCourseCount)
                fail(path, entry.line, "the course number must be 1 to 5, not \"" + entry.value + "\"");
            haveCourse = true;
        } else if (entry.key == "title") {
            outline.title = readTexts(entry, path, "the course title");
            haveTitle = true;
        } else if (entry.key == "chapter") {
            Chapter chapter;
            chapter.number = std::atoi(entry.value.c_str());
            // The chapter is appended only after its entries are read, so with two chapters stored
            // the next must be number 3. This keeps chapter N at index N - 1.
            if (chapter.number != int(outline.chapters.size()) + 1)
                fail(path, entry.line,
                     "chapters must be numbered in order: expected chapter " +
                         std::to_string(outline.chapters.size() + 1));
            bool chapterTitle = false;
            for (const Node& c : entry.children) {
                if (c.key == "title") {
                    chapter.title = readTexts(c, path, "the title of chapter " + entry.value);
                    chapterTitle = true;
                } else if (c.key == "lesson") {
                    OutlineLesson lesson;
                    lesson.slug = c.value;
                    lesson.line = c.line;
                    if (lesson.slug.empty() || lesson.slug.find_first_of("/ .") != std::string::npos)
                        fail(path, c.line, "a lesson is named by its source's file name, without \".lesson\"");
                    if (!slugs.insert(lesson.slug).second)
                        fail(path, c.line, "the lesson \"" + lesson.slug + "\" is listed twice");
                    lesson.title = readTexts(c, path, "the title of lesson \"" + lesson.slug + "\"");
                    // Without this check, an entry wrongly indented below a lesson would be passed
                    // over in silence.
                    for (const Node& t : c.children)
                        if (!isLanguageLine(t))
                            fail(path, t.line, "a lesson holds its title's language lines only");
                    chapter.lessons.push_back(std::move(lesson));
                } else {
                    fail(path, c.line, "a chapter holds a title and lessons, not \"" + c.key + "\"");
                }
            }
            // Checked after the children, so the title may also stand below the lessons.
            if (!chapterTitle)
                fail(path, entry.line, "chapter " + entry.value + " has no title");
            outline.chapters.push_back(std::move(chapter));
        } else if (entry.key == "tip") {
            outline.tips.push_back(readTexts(entry, path, "a tip"));
        } else {
            fail(path, entry.line, "an outline holds course, title, chapter and tip entries, not \"" + entry.key + "\"");
        }
    }
    if (!haveCourse)
        fail(path, 1, "the outline does not say its course number (\"course N\")");
    if (!haveTitle)
        fail(path, 1, "the outline has no course title");
    // This must stay below the haveCourse check: without a course entry the number is still 0, and
    // courseInfo would read before the table.
    const int chapters = courseInfo(outline.number).chapters;
    if (int(outline.chapters.size()) != chapters)
        fail(path, 1,
             "course " + std::to_string(outline.number) + " has " + std::to_string(chapters) + " chapters, the outline " +
                 std::to_string(outline.chapters.size()));
    return outline;
}

std::vector<CourseOutline> readOutlines(const std::string& courseFolder)
{
    std::vector<CourseOutline> outlines;
    for (int course = 1; course <= kCourseCount; ++course) {
        const std::string path = courseFolder + "/course" + std::to_string(course) + ".outline";
        CourseOutline outline = readOutline(path);
        // An outline can be valid in itself and still lie under another course's file name.
        // Refusing that keeps course N at index N - 1 of the result.
        if (outline.number != course)
            fail(path, 1, "this file must hold course " + std::to_string(course));
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

}  // namespace lessonkit
