/*
 * Keeps the fixed constants of the courses and turns the dictionary of config.plist into arrays
 * per course, from which it answers questions about lessons, titles, steps and what comes next.
 * The loaders fill _courses and _tips and may run in any order and again, since each replaces what
 * it loaded before. Courses, chapters and lessons count from 1 in calls and from 0 in the arrays.
 * lessonCount needs both the counts and the titles, so lessonTitle and nextLesson find nothing
 * until both are loaded.
 */
#include "core/CourseModel.h"

#include "foundation/Log.h"

namespace {

// Row n - 1 is course n, so rows can't be reordered without renumbering the courses. The closing
// numbers are the chapters, the last chapter and the last lesson: course 5 has ten chapters, but
// its last lesson is lesson 41 of chapter 9.
const CourseInfo kCourses[CourseModel::kCourseCount] = {
    {"Xcode", "", "xcode9_m%d_l%d_12", "xcode", 9, 9, 46},
    {"SwiftUI", "swiftui_", "swiftui_m%d_l%d_14", "swiftui", 9, 9, 31},
    {"Swift", "swift_", "Swift_m%d_l%d_14", "swift", 9, 9, 66},
    {"Objective-C", "objectivec_", "objectiveC_m%d_l%d_12", "oc", 9, 9, 31},
    {"iOS open-source tools", "iosgithub_", "iosDevWeapons_m%d_l%d_13", "github", 10, 9, 41},
};

// Lessons 1 to n of chapters 1 to 9 of course 1 are in the package.
const int kBuiltInLessons[CourseModel::kCommonChapters] = {25, 12, 12, 18, 11, 17, 25, 30, 32};

enum class Element { Count, Text };

// The array under `key` whose every element is a count (an integer of at
// least 0) or a text; empty, with one log line, when it is not there.
gx::ValueVector arrayAt(const gx::ValueMap& config, const std::string& key, Element element)
{
    // No file at all: its reader has said so once.
    if (config.empty())
        return gx::ValueVector();
    const auto found = config.find(key);
    if (found == config.end()) {
        gx::log("CourseModel: config.plist has no key \"%s\"", key.c_str());
        return gx::ValueVector();
    }
    const char* expected = element == Element::Count ? "an array of counts" : "an array of texts";
    if (found->second.getType() != gx::Value::Type::VECTOR) {
        gx::log("CourseModel: config.plist key \"%s\" is not %s", key.c_str(), expected);
        return gx::ValueVector();
    }
    const gx::ValueVector& values = found->second.asValueVector();
    // One bad element rejects the whole array. Dropping just that element would shift the later
    // ones, and counts or titles would then belong to the wrong chapter or lesson.
    for (size_t i = 0; i < values.size(); ++i) {
        const gx::Value& value = values[i];
        // The type must match exactly: a count written as the text "12" is refused, not converted.
        const bool ok = element == Element::Count
                            ? value.getType() == gx::Value::Type::INTEGER && value.asInt() >= 0
                            : value.getType() == gx::Value::Type::STRING;
        if (!ok) {
            gx::log("CourseModel: config.plist key \"%s\" is not %s (item %zu)", key.c_str(), expected, i);
            return gx::ValueVector();
        }
    }
    return values;
}

std::string chapterKey(const std::string& prefix, const char* name, int chapter)
{
    // Prefix "swift_", name "quantityOfPagesOfLeftMenu" and chapter 3 give
    // "swift_quantityOfPagesOfLeftMenu3".
    return prefix + name + std::to_string(chapter);
}

// The chapters whose arrays config.plist holds per course: 1 to 9, and 10
// for course 5.
template <typename Visit>
void forEachChapter(Visit visit)
{
    // Chapters rise within a course, and chapter 10 of course 5 comes after that course's other
    // nine. The loaders append in this order and rely on it to put chapter c at index c - 1.
    for (int course = 1; course <= CourseModel::kCourseCount; ++course) {
        for (int chapter = 1; chapter <= CourseModel::kCommonChapters; ++chapter)
            visit(course, chapter);
    }
    visit(5, 10);
}

}  // namespace

const CourseInfo* CourseModel::info(int course)
{
    if (course < 1 || course > kCourseCount)
        return nullptr;
    return &kCourses[course - 1];
}

std::string CourseModel::keyPrefix(int course)
{
    const CourseInfo* constants = info(course);
    return constants ? constants->keyPrefix : "";
}

std::string CourseModel::packageName(int course, int chapter, int lesson)
{
    const CourseInfo* constants = info(course);
    if (!constants)
        return "";
    // The format's two "%d" take the chapter and the lesson.
    const int numbers[2] = {chapter, lesson};
    // Counts the numbers already used; the test against 2 keeps the index inside the array. Course
    // 2, chapter 3, lesson 5 turns "swiftui_m%d_l%d_14" into "swiftui_m3_l5_14".
    int next = 0;
    std::string name;
    for (const char* c = constants->packageFormat; *c; ++c) {
        if (c[0] == '%' && c[1] == 'd' && next < 2) {
            name += std::to_string(numbers[next++]);
            ++c;
        } else {
            name += *c;
        }
    }
    return name;
}

// Reads the name against each course's format, then builds the name again from the numbers found
// and compares. The second step refuses other spellings of the same numbers: "xcode9_m03_l5_12"
// reads as 3 and 5, but packageName writes "xcode9_m3_l5_12".
bool CourseModel::isPackageName(const std::string& name)
{
    for (int course = 1; course <= kCourseCount; ++course) {
        const CourseInfo* constants = info(course);
        // The numbers where the format's two "%d" stand; packageName then
        // tells whether they are written as it writes them.
        int numbers[2] = {0, 0};
        int next = 0;
        size_t at = 0;
        bool fits = true;
        for (const char* c = constants->packageFormat; *c && fits; ++c) {
            if (c[0] == '%' && c[1] == 'd' && next < 2) {
                size_t digits = 0;
                // Four digits at most keep the number far from overflow. A fifth digit is left
                // over and fails against the "_" that follows in the format.
                for (; digits < 4 && at < name.size() && name[at] >= '0' && name[at] <= '9'; ++digits, ++at)
                    numbers[next] = numbers[next] * 10 + (name[at] - '0');
                fits = digits > 0;
                ++next;
                ++c;
            } else {
                fits = at < name.size() && name[at++] == *c;
            }
        }
        // The whole name must be used up, so a longer name that merely starts like a package name
        // is refused. The chapter is held to the course's range, but the lesson has no upper limit
        // from the course.
        if (fits && at == name.size() && numbers[0] >= 1 && numbers[0] <= constants->chapters && numbers[1] >= 1 &&
            packageName(course, numbers[0], numbers[1]) == name)
            return true;
    }
    return false;
}

int CourseModel::builtInLessons(int chapter)
{
    if (chapter < 1 || chapter > kCommonChapters)
        return 0;
    return kBuiltInLessons[chapter - 1];
}

int CourseModel::lessonNeedsDownload(int course, int chapter, int lesson)
{
    // Chapter 10 has 0 built-in lessons, so the range is empty there and the answer is 1. In
    // chapter 1 of course 1, lesson 25 gives 0 and lesson 26 gives 1.
    const bool builtIn = course == 1 && lesson >= 1 && lesson <= builtInLessons(chapter);
    return builtIn ? 0 : 1;
}

const CourseModel::Course* CourseModel::course(int number) const
{
    if (number < 1 || number > kCourseCount)
        return nullptr;
    return &_courses[number - 1];
}

void CourseModel::loadLessonCounts(const gx::ValueMap& config, const std::string& language)
{
    const bool chinese = language == "cn";
    // Course 1 alone has a key that depends on the language; the others use one key for all
    // languages.
    for (int number = 1; number <= kCourseCount; ++number) {
        std::string key;
        if (number == 1)
            key = chinese ? "quantityOfLessonsOfLeftMenus" : "EnQuantityOfLessonsOfLeftMenus";
        else
            key = keyPrefix(number) + "quantityOfLessonsOfLeftMenus";
        _courses[number - 1].lessonCounts = arrayAt(config, key, Element::Count);
    }
    _tips = arrayAt(config, chinese ? std::string("tips") : "tips_" + language, Element::Text);
}

void CourseModel::loadPageCounts(const gx::ValueMap& config)
{
    // The visits below append, so without clearing, a second load would leave the old arrays at
    // the indexes that are read. A missing key still appends an empty array, which keeps later
    // chapters in place.
    for (Course& each : _courses)
        each.stepCounts.clear();
    forEachChapter([&](int number, int chapter) {
        const std::string key = chapterKey(keyPrefix(number), "quantityOfPagesOfLeftMenu", chapter);
        _courses[number - 1].stepCounts.emplace_back(arrayAt(config, key, Element::Count));
    });
}

void CourseModel::loadTutorialTitles(const gx::ValueMap& config, const std::string& language)
{
    // The language stands between the course prefix and the name, and Chinese has none: course 3,
    // chapter 2 in "cn" is "swift_TutorialNameOfMenu2".
    const std::string infix = language == "cn" ? "" : language;
    for (Course& each : _courses)
        each.lessonTitles.clear();
    forEachChapter([&](int number, int chapter) {
        const std::string key = chapterKey(keyPrefix(number) + infix, "TutorialNameOfMenu", chapter);
        _courses[number - 1].lessonTitles.emplace_back(arrayAt(config, key, Element::Text));
    });
}

const gx::ValueVector& CourseModel::lessonCounts(int number) const
{
    // The result refers to the model's own array, so a later load changes what the caller sees.
    const Course* found = course(number);
    return found ? found->lessonCounts : gx::ValueVectorNull;
}

const gx::ValueVector& CourseModel::lessonTitles(int number) const
{
    const Course* found = course(number);
    return found ? found->lessonTitles : gx::ValueVectorNull;
}

const gx::ValueVector& CourseModel::stepCounts(int number) const
{
    const Course* found = course(number);
    return found ? found->stepCounts : gx::ValueVectorNull;
}

int CourseModel::lessonCount(int number, int chapter) const
{
    const Course* found = course(number);
    if (!found || chapter < 1)
        return 0;
    const size_t index = static_cast<size_t>(chapter - 1);
    // The chapter must be in both arrays, because they come from different keys and either may be
    // empty.
    if (index >= found->lessonCounts.size() || index >= found->lessonTitles.size())
        return 0;
    const int listed = found->lessonCounts[index].asInt();
    const int titled = static_cast<int>(found->lessonTitles[index].asValueVector().size());
    // The smaller number wins: 12 lessons listed with 10 titles gives 10, so lessonTitle can index
    // the titles without a check of its own.
    return listed < titled ? listed : titled;
}

std::string CourseModel::lessonTitle(int number, int chapter, int lesson) const
{
    // This also covers an unknown course, for which lessonCount is 0, so course(number) below is
    // not null.
    if (lesson < 1 || lesson > lessonCount(number, chapter))
        return "";
    return course(number)->lessonTitles[chapter - 1].asValueVector()[lesson - 1].asString();
}

int CourseModel::stepCount(int number, int chapter, int lesson) const
{
    const Course* found = course(number);
    if (!found || chapter < 1 || lesson < 1 || static_cast<size_t>(chapter) > found->stepCounts.size())
        return 0;
    const gx::ValueVector& steps = found->stepCounts[chapter - 1].asValueVector();
    if (static_cast<size_t>(lesson) > steps.size())
        return 0;
    return steps[lesson - 1].asInt();
}

bool CourseModel::isLastLesson(int number, int chapter, int lesson) const
{
    const CourseInfo* constants = info(number);
    if (!constants || chapter != constants->lastChapter)
        return false;
    // The end can come before the fixed last lesson: if config.plist lists 40 lessons for chapter
    // 9 of course 1, lesson 40 is already the last, not 46. With nothing listed the count is 0,
    // and every lesson from 0 up is the last.
    return lesson == constants->lastLesson || lesson >= lessonCount(number, chapter);
}

bool CourseModel::nextLesson(int number, int chapter, int lesson, int* nextChapter, int* nextLessonNumber) const
{
    if (!info(number) || chapter < 1 || isLastLesson(number, chapter, lesson))
        return false;
    int toChapter = 0;
    int toLesson = 0;
    // Lesson 0 is allowed and leads to lesson 1 of the same chapter.
    if (lesson >= 0 && lesson < lessonCount(number, chapter)) {
        toChapter = chapter;
        toLesson = lesson + 1;
    } else if (chapter < kCommonChapters && lessonCount(number, chapter + 1) >= 1) {
        // Chapter 8 can lead to 9, but 9 never leads to 10. A next chapter with no lessons ends
        // the search; it is not skipped.
        toChapter = chapter + 1;
        toLesson = 1;
    } else {
        return false;
    }
    // Either output may be null, and both stay untouched when the result is false.
    if (nextChapter)
        *nextChapter = toChapter;
    if (nextLessonNumber)
        *nextLessonNumber = toLesson;
    return true;
}
