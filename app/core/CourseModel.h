// What the application knows about its five courses: the constants of each
// course (key prefix, package names, preview word, chapters, last lesson),
// the lessons built into the package, and what "config.plist" lists: the
// lessons per chapter, the lesson titles in the interface language, the
// steps of every lesson and the tips. No GL.
#pragma once

#include <string>

#include "foundation/Value.h"

// The fixed names and limits of one course.
struct CourseInfo {
    const char* subject;
    const char* keyPrefix;      // starts its config.plist keys and saved "readTimes" keys
    const char* packageFormat;  // the resource name of a lesson, from (chapter, lesson)
    const char* previewWord;    // starts its preview names on the content server
    int chapters;
    int lastChapter;  // the course's last lesson
    int lastLesson;
};

class CourseModel {
public:
    static constexpr int kCourseCount = 5;
    // Chapters whose lessons every course has; course 5 has a tenth.
    static constexpr int kCommonChapters = 9;

    // The constants of course 1 to 5; null for any other number.
    static const CourseInfo* info(int course);
    // The key prefix of the course; empty for course 1 and for any number
    // outside 1 to 5.
    static std::string keyPrefix(int course);
    // The package name of a lesson, such as "xcode9_m3_l5_12" for course 1,
    // chapter 3, lesson 5; empty for a course outside 1 to 5.
    static std::string packageName(int course, int chapter, int lesson);
    // Whether the name is the package name of a lesson of some course (a
    // chapter the course has, a lesson from 1), as packageName makes it.
    static bool isPackageName(const std::string& name);
    // The lessons of course 1 inside the package: lessons 1 to this number of
    // chapters 1 to 9 (0 for other chapters).
    static int builtInLessons(int chapter);
    // 0 for a built-in lesson, 1 for any other (downloaded) lesson.
    static int lessonNeedsDownload(int course, int chapter, int lesson);

    // ---- what config.plist lists ------------------------------------------
    // Every loader takes the file's root dictionary. A key that is missing,
    // is not an array, or holds an element of the wrong type gives an empty
    // array and one log line naming the key; an empty dictionary (no file)
    // gives empty arrays without a line.

    // Sets every course's lesson counts (course 1 by the interface language:
    // "quantityOfLessonsOfLeftMenus" in Chinese, else
    // "EnQuantityOfLessonsOfLeftMenus") and the tips of the language.
    void loadLessonCounts(const gx::ValueMap& config, const std::string& language);
    // Appends the step counts of chapters 1 to 9 of every course, then of
    // chapter 10 of course 5.
    void loadPageCounts(const gx::ValueMap& config);
    // Replaces every course's lesson titles with those of the language.
    void loadTutorialTitles(const gx::ValueMap& config, const std::string& language);

    // Per course (1 to 5; the empty array otherwise): entry c - 1 is the
    // lesson count of chapter c, the titles of its lessons, the step counts
    // of its lessons.
    const gx::ValueVector& lessonCounts(int course) const;
    const gx::ValueVector& lessonTitles(int course) const;
    const gx::ValueVector& stepCounts(int course) const;
    const gx::ValueVector& tips() const { return _tips; }

    // The lessons of a chapter that config.plist lists: its lesson count, but
    // never more than it has titles for. 0 when it lists none.
    int lessonCount(int course, int chapter) const;
    // The title of a lesson; empty when config.plist lists none.
    std::string lessonTitle(int course, int chapter, int lesson) const;
    // The steps of a lesson; 0 when config.plist lists none.
    int stepCount(int course, int chapter, int lesson) const;

    // True for the course's last lesson: chapter 9 and the course's last
    // lesson, or a lesson of chapter 9 at or past the last that config.plist
    // lists. False for chapter 10 and for a course outside 1 to 5.
    bool isLastLesson(int course, int chapter, int lesson) const;
    // The lesson after this one: the next lesson of the chapter, else the
    // first of the next chapter for chapters below 9; never a lesson that
    // config.plist does not list, and none after the last lesson. False when
    // there is none.
    bool nextLesson(int course, int chapter, int lesson, int* nextChapter, int* nextLessonNumber) const;

private:
    struct Course {
        gx::ValueVector lessonCounts;
        gx::ValueVector lessonTitles;
        gx::ValueVector stepCounts;
    };

    const Course* course(int number) const;

    Course _courses[kCourseCount];
    gx::ValueVector _tips;
};
