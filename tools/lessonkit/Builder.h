// Turns the course outlines and the lesson sources into what the
// application reads: config.plist; for every built-in lesson its step data
// "data_m<chapter>l<lesson>.plist", its step screenshots
// "menu<chapter>lesson<lesson>_<step>.png" and its frame sheet
// "ani_m<chapter>l<lesson>.plist" + ".png" in the application package; for
// every downloaded lesson a flat zip package ("data.plist", the
// screenshots, "ani.plist" + "ani.png") on the content-server site; and on
// the site the preview picture of every lesson whose preview in the lesson
// lists is a picture (the videos are filmed by previewvideo).
#pragma once

#include <string>
#include <vector>

#include "tools/lessonkit/Course.h"
#include "tools/lessonkit/Lesson.h"
#include "tools/lessonkit/Screen.h"

namespace lessonkit {

struct BuildOptions {
    std::string sources;  // the repository's resources/ folder
    std::string package;  // the application package
    std::string site;     // the content-server site
};

struct BuildReport {
    std::vector<std::string> files;  // every file written, full paths
    int lessons = 0;
};

// Builds everything. Throws SourceError (one message naming the source file
// and line) on the first problem.
BuildReport buildAll(const BuildOptions& options);

// The property list of config.plist for the outlines and the step counts of
// their lessons (stepCounts[course - 1][chapter - 1][lesson - 1]).
std::string configPlist(const std::vector<CourseOutline>& outlines,
                        const std::vector<std::vector<std::vector<int>>>& stepCounts);

// Where a lesson stands.
struct LessonPlace {
    int course = 1;
    int chapter = 1;
    int lesson = 1;
    bool builtIn() const { return isBuiltIn(course, chapter, lesson); }
};

struct LessonOutput {
    std::vector<std::string> files;  // the names of the files written to the folder
    Image preview;                   // the screenshot of the preview step
};

// Builds one lesson into the folder (the package for a built-in lesson, a
// staging folder for a downloaded one).
LessonOutput buildLesson(const Lesson& lesson, const LessonPlace& place, const std::string& folder);

// Writes a zip archive of the named files of the folder, all at its root.
void writeZip(const std::string& folder, const std::vector<std::string>& names, const std::string& zipPath);

}  // namespace lessonkit
