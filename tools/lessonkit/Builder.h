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

// What every step's screen is drawn from, in order: the lesson's start with
// each step's screen keys, code, console and terminal applied in turn. The
// inputs point at the lesson. Throws SourceError (naming the file and line)
// for an unknown screen key or value.
std::vector<ScreenInput> stepScreens(const Lesson& lesson);

// Finds a place on a drawn screen: an element by name, a point "{x,y}" or a
// rectangle "{x,y,w,h}" (lower left corner and size, design units from the
// bottom left). False when it is not there; `error` then says why for a
// point or rectangle and is empty for a name the map lacks.
bool findPlace(const ElementMap& map, const std::string& place, Rect* rect, std::string* error);

// A cut's argument "PLACE" or "PLACE with KEY=VALUE" (@crop, @cover): the
// place and the change, empty when there is none.
struct CutArgument {
    std::string place;
    std::string change;
};
CutArgument cutArgument(const std::string& argument);

// The screen with a change "KEY=VALUE" made. Throws SourceError (naming the
// lesson's file and the line) for a change of another form or an unknown
// key or value.
ScreenInput changedScreen(const ScreenInput& input, const std::string& change, int line);

// The picture a cut takes of a step's drawn screen at a place: the place as
// drawn, on a transparent picture of the screen's size ("frame", "cover"),
// the place alone at its own size ("crop"; an element drawn rounded keeps
// its rounded corners and nothing outside them, a device's screen is drawn
// without the device's island over it), or a ring around it ("ring"). `shape`
// is how the painter drew the place. A change "KEY=VALUE" (of "crop" and
// "cover") is made to the screen first. Throws SourceError (naming the
// lesson's file and the line) for a change the screen cannot take.
Image cutPicture(const std::string& helper, const ScreenInput& input, const Image& screen, const Rect& place,
                 const Shape& shape, const std::string& change, int line);

// The items of a list value "[a, b, {x,y}]", each without its quotes.
std::vector<std::string> listItems(const std::string& value);

}  // namespace lessonkit
