// The five courses: their fixed names (as the application knows them) and
// their outlines (chapters, lesson titles and tips in every language), read
// from resources/course/course<N>.outline.
#pragma once

#include <string>
#include <vector>

#include "tools/lessonkit/Source.h"

namespace lessonkit {

// What the application fixes for a course.
struct CourseInfo {
    int number;
    const char* subject;           // "Xcode"
    const char* keyPrefix;         // config.plist and saved-progress prefix ("" for course 1)
    const char* packageFormat;     // the downloaded lesson's name, with (chapter, lesson)
    const char* previewWord;       // starts the preview names on the content server
    const char* lessonFolder;      // the folder of its lesson sources under resources/lessons/
    const char* sharedSheet;       // the frame sheet shared by its downloaded lessons
    int chapters;
    int lastLesson;                // the course's last lesson, in chapter 9
};

constexpr int kCourseCount = 5;
const CourseInfo& courseInfo(int course);  // 1 to 5

// How many of course 1's lessons of a chapter (1 to 9) are built into the
// application package; 0 for every other course and chapter.
int builtInLessons(int course, int chapter);
inline bool isBuiltIn(int course, int chapter, int lesson)
{
    return lesson >= 1 && lesson <= builtInLessons(course, chapter);
}
// The downloaded lesson's package name ("xcode9_m1_l26_12").
std::string packageName(int course, int chapter, int lesson);
// The name of the lesson's preview on the content server as the lesson lists
// ask for it: a picture ("swiftuiPreview_m1l2.png") or a looping video
// ("swiftuiPreview_m1l2.mp4"); empty for a lesson the lists show no preview
// of (tutorials/lists/LessonPreviews.h).
std::string previewName(int course, int chapter, int lesson);

struct OutlineLesson {
    std::string slug;  // the lesson source: resources/lessons/<folder>/<slug>.lesson
    Texts title;
    int line = 0;
};

struct Chapter {
    int number = 0;
    Texts title;
    std::vector<OutlineLesson> lessons;
};

struct CourseOutline {
    int number = 0;
    std::string file;
    Texts title;
    std::vector<Chapter> chapters;
    std::vector<Texts> tips;
};

// Reads and checks one outline (every chapter present in order, every text
// in every language, no lesson listed twice). Throws SourceError.
CourseOutline readOutline(const std::string& path);
// Reads course1.outline to course5.outline from the folder.
std::vector<CourseOutline> readOutlines(const std::string& courseFolder);

}  // namespace lessonkit
