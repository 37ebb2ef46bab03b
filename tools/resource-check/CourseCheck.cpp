// Checks of the course outline and the lessons: config.plist holds every key
// the course model reads, with arrays as long as the chapters' lesson counts;
// every lesson's step data has an entry per step in every array, targets the
// players can hit, and names only files and frames that exist; every
// downloaded lesson is a flat zip package on the site; every preview the
// lesson lists ask for is on the site (PreviewCheck.h).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "host/PropertyList.h"
#include "tools/lessonkit/Course.h"
#include "tools/lessonkit/Lesson.h"
#include "tools/resource-check/Check.h"
#include "tools/resource-check/LessonFiles.h"
#include "tools/resource-check/PreviewCheck.h"

namespace {

using host::PlistNode;
using lessonkit::CourseInfo;

// Wraps the parser with the one demand shared by the files read here, a dictionary at the root. On
// that failure it sets the error text itself, so callers can print `error` in both cases.
bool parse(const std::string& bytes, PlistNode* root, std::string* error)
{
    if (!host::parsePropertyList(bytes.data(), bytes.size(), root, error))
        return false;
    if (root->kind != PlistNode::Kind::Dictionary) {
        *error = "its root is not a dictionary";
        return false;
    }
    return true;
}

using rescheck::flagEntry;
using rescheck::inQuotes;
using rescheck::integerEntry;
using rescheck::LessonFiles;
using rescheck::PackageFiles;
using rescheck::readBytes;
using rescheck::readZip;
using rescheck::textEntry;
using rescheck::ZipFiles;

// What config.plist says of one course, filled by ConfigCheck and walked by the lesson and preview
// checks. Vector positions start at 0 while chapters and lessons count from 1, so lesson 2 of
// chapter 3 has its step count at steps[2][1]. An entry that could not be used is kept as 0 to
// hold its place.
struct Course {
    int number;
    const CourseInfo* info;
    std::vector<int> lessons;                // per chapter
    std::vector<std::vector<int>> steps;     // per chapter, per lesson
};

// Checks config.plist and hands on its outline in one pass. `run` parses the file into `_root`
// first, because the helpers look their keys up there. It returns false only when the file is
// missing or does not parse; wrong entries are reported and the courses are still filled in, so
// that the other checks can go on with the usable part.
class ConfigCheck {
public:
    ConfigCheck(const rescheck::Inputs& in, rescheck::Problems& problems) : _in(in), _problems(problems) {}

    // Checks config.plist; fills the courses it describes.
    bool run(std::vector<Course>* courses)
    {
        std::string bytes;
        std::string error;
        if (!readBytes(_in.package + "/config.plist", &bytes)) {
            problem("is missing from the package");
            return false;
        }
        if (!parse(bytes, &_root, &error)) {
            problem("cannot be read: " + error);
            return false;
        }
        for (int c = 1; c <= lessonkit::kCourseCount; ++c) {
            Course course{c, &lessonkit::courseInfo(c), {}, {}};
            const std::string p = course.info->keyPrefix;
            course.lessons = counts(p + "quantityOfLessonsOfLeftMenus", course.info->chapters);
            // Only course 1 has a separate list of counts for the other languages; for the rest
            // both counts are the same.
            std::vector<int> other = course.lessons;
            if (c == 1)
                other = counts("EnQuantityOfLessonsOfLeftMenus", course.info->chapters);
            for (int ch = 1; ch <= course.info->chapters; ++ch) {
                const std::string n = std::to_string(ch);
                // The list of counts may be shorter than the number of chapters, or empty when its
                // key is missing; the chapters it leaves out count as having no lessons. `counts`
                // has already reported the difference.
                const int count = ch <= int(course.lessons.size()) ? course.lessons[size_t(ch - 1)] : 0;
                const int otherCount = ch <= int(other.size()) ? other[size_t(ch - 1)] : 0;
                // The step counts are shared by all languages, so they must cover the longer list:
                // with 8 lessons in one and 10 in the other, 10 step counts are needed.
                const int most = std::max(count, otherCount);
                const std::string stepsKey = p + "quantityOfPagesOfLeftMenu" + n;
                std::vector<int> steps;
                if (const PlistNode* a = array(stepsKey)) {
                    if (int(a->children.size()) < most)
                        problem(inQuotes(stepsKey) + " has " + std::to_string(a->children.size()) +
                                " step counts, chapter " + n + " has " + std::to_string(most) + " lessons");
                    for (size_t i = 0; i < a->children.size(); ++i) {
                        const PlistNode& v = a->children[i];
                        // At least 2, because the last step of a lesson is not played (see
                        // `playable` in LessonCheck): a single step would leave the learner
                        // nothing to do.
                        if (v.kind != PlistNode::Kind::Integer || v.integer < 2) {
                            problem(inQuotes(stepsKey) + " entry " + std::to_string(i + 1) +
                                    " is not a step count of 2 or more");
                            // The 0 keeps the later entries at their lesson's position, and
                            // checkLessons skips a lesson with fewer than 2 steps.
                            steps.push_back(0);
                        } else {
                            steps.push_back(int(v.integer));
                        }
                    }
                }
                // Added even when the array is missing or faulty, so that position ch - 1 stays
                // the place of chapter ch.
                course.steps.push_back(steps);
                for (int l = 0; l < kLanguageCount; ++l) {
                    // The first language has no code in its key; for the others the code stands
                    // between the course's prefix and "TutorialNameOfMenu".
                    const std::string key = p + (l == 0 ? "" : kLanguageCodes[l]) + "TutorialNameOfMenu" + n;
                    // The first language's titles are held against the main counts, those of the
                    // other languages against the second list, which differs only in course 1.
                    // Titles beyond the needed number are accepted.
                    const int needed = l == 0 ? count : otherCount;
                    if (const PlistNode* a = array(key)) {
                        if (int(a->children.size()) < needed)
                            problem(inQuotes(key) + " has " + std::to_string(a->children.size()) +
                                    " titles, chapter " + n + " has " + std::to_string(needed) + " lessons");
                        strings(key, *a);
                    }
                }
            }
            courses->push_back(std::move(course));
        }
        // Set by the first language in the loop, so that language has to come first; the other tip
        // lists must then have exactly as many entries, neither fewer nor more.
        size_t tips = 0;
        for (int l = 0; l < kLanguageCount; ++l) {
            const std::string key = l == 0 ? std::string("tips") : std::string("tips_") + kLanguageCodes[l];
            if (const PlistNode* a = array(key)) {
                strings(key, *a);
                if (l == 0)
                    tips = a->children.size();
                else if (a->children.size() != tips)
                    problem(inQuotes(key) + " has " + std::to_string(a->children.size()) + " tips, \"tips\" has " +
                            std::to_string(tips));
            }
        }
        return true;
    }

private:
    void problem(const std::string& line) { _problems.add("config.plist: " + line); }

    // Finds an array and reports why there is none, so callers only test for null and add no line
    // of their own. The pointer leads into `_root` and holds as long as this object lives and is
    // not run again.
    const PlistNode* array(const std::string& key)
    {
        const PlistNode* v = _root.find(key);
        if (!v) {
            problem("has no key " + inQuotes(key));
            return nullptr;
        }
        if (v->kind != PlistNode::Kind::Array) {
            problem(inQuotes(key) + " is not an array");
            return nullptr;
        }
        return v;
    }

    // Returns one number per entry of the array, with 0 in place of a bad one, so positions still
    // match the chapters. A wrong length is reported but does not stop the reading.
    std::vector<int> counts(const std::string& key, int chapters)
    {
        std::vector<int> out;
        const PlistNode* a = array(key);
        if (!a)
            return out;
        if (int(a->children.size()) != chapters)
            problem(inQuotes(key) + " has " + std::to_string(a->children.size()) + " entries, the course has " +
                    std::to_string(chapters) + " chapters");
        for (size_t i = 0; i < a->children.size(); ++i) {
            const PlistNode& v = a->children[i];
            if (v.kind != PlistNode::Kind::Integer || v.integer < 0) {
                problem(inQuotes(key) + " entry " + std::to_string(i + 1) + " is not a lesson count");
                out.push_back(0);
            } else {
                out.push_back(int(v.integer));
            }
        }
        return out;
    }

    // Positions are reported counting from 1, as lessons are numbered.
    void strings(const std::string& key, const PlistNode& a)
    {
        for (size_t i = 0; i < a.children.size(); ++i)
            if (a.children[i].kind != PlistNode::Kind::String || a.children[i].text.empty())
                problem(inQuotes(key) + " entry " + std::to_string(i + 1) + " is not a text");
    }

    // Both are references, so the inputs and the problem list must outlive the object.
    const rescheck::Inputs& _in;
    rescheck::Problems& _problems;
    PlistNode _root;
};

// The frame names of a sheet's frame list; empty when it cannot be read.
std::set<std::string> frameNames(const std::string& bytes)
{
    std::set<std::string> names;
    PlistNode root;
    std::string error;
    // An unreadable list gives no names and no problem line here; the frames a step then looks for
    // in it are reported one by one.
    if (!parse(bytes, &root, &error))
        return names;
    if (const PlistNode* frames = root.find("frames"))
        for (const std::string& k : frames->keys)
            names.insert(k);
    return names;
}

bool isPoint(const std::string& s)
{
    double x = 0;
    double y = 0;
    char end = 0;
    // The third conversion takes the character right after the second number, which proves that
    // the brace is there. "{120,45}" gives three conversions and passes, "{120,45" gives two and
    // fails, and "{120,45}x" fails on its last character. An empty text converts nothing, so
    // back() is not called on it.
    return std::sscanf(s.c_str(), "{%lf,%lf%c", &x, &y, &end) == 3 && end == '}' && s.back() == '}';
}

// What a step's animation reads only from the lesson's folder in the writable
// path, where downloaded lessons are unpacked: a built-in lesson has no such
// folder, so the step would play without it. Empty when nothing.
std::string readFromLessonFolder(const std::string& kind, const PlistNode& a)
{
    // The texts returned here are the first half of a sentence that `step` completes with "from
    // the lesson's folder in the writable path". A new case must be worded to fit it.
    if (kind == "framePng2")
        return "\"framePng2\" shows its first image";
    if (kind == "moniqi" && flagEntry(a, "isOnlyBuild") && flagEntry(a, "shouldChangeBackground"))
        return "\"moniqi\" with \"shouldChangeBackground\" reads its new background";
    // The two "moniqi" cases exclude each other through "isOnlyBuild", so the order of these tests
    // does not matter.
    if (kind == "moniqi" && !flagEntry(a, "isOnlyBuild") && flagEntry(a, "afterLauch") &&
        integerEntry(a, "animationType") == 4 && flagEntry(a, "isPng"))
        return "\"moniqi\" with \"isPng\" reads the app's images";
    if (kind == "slideAndCursor" && flagEntry(a, "shouldShowPreBg"))
        return "\"slideAndCursor\" with \"shouldShowPreBg\" reads the previous screenshot";
    return std::string();
}

// Checks the step data of one lesson, built-in or downloaded. `run` first makes sure that every
// array has an entry for each step, then loads the lesson's frame sheet, then goes through the
// steps. That order is needed: `entry` looks up arrays without testing them, and `frame` searches
// the names that loadSheet collected. What differs between the two kinds of lesson is the file
// source passed in and the `_builtIn` flag.
class LessonCheck {
public:
    LessonCheck(const std::string& label, const LessonFiles& files, const std::set<std::string>& sharedFrames,
                int course, int chapter, int lesson, bool builtIn, int steps, rescheck::Problems& problems)
        : _label(label), _files(files), _shared(sharedFrames), _course(course), _chapter(chapter), _lesson(lesson),
          _builtIn(builtIn), _steps(steps), _problems(problems)
    {
    }

    void run(const std::string& dataName)
    {
        std::string bytes;
        std::string error;
        if (!_files.read(dataName, &bytes)) {
            problem("is missing");
            return;
        }
        if (!parse(bytes, &_data, &error)) {
            problem("cannot be read: " + error);
            return;
        }
        // Every key that `entry` is called with has to stand in this list, since it is what proves
        // that the array exists and is long enough. A key used in `step` but left out here could
        // be read through a null pointer.
        static const char* const keys[] = {"location", "width",  "audio",  "tip",       "tip-en",     "tip-fr",
                                           "tip-de",   "tip-es", "tip-ar", "tip-ja",    "animation", "hasCombine"};
        // The loop goes on after a fault, so one run names all the missing and short arrays.
        // Arrays longer than the lesson are accepted.
        bool complete = true;
        for (const char* k : keys) {
            const PlistNode* a = _data.find(k);
            if (!a || a->kind != PlistNode::Kind::Array) {
                problem("has no array " + inQuotes(k));
                complete = false;
            } else if (int(a->children.size()) < _steps) {
                problem(inQuotes(k) + " has " + std::to_string(a->children.size()) + " entries, the lesson has " +
                        std::to_string(_steps) + " steps");
                complete = false;
            }
        }
        // Going on would make `entry` follow a null pointer or read past the end of an array.
        if (!complete)
            return;
        loadSheet();
        for (int s = 1; s <= _steps; ++s)
            step(s);
    }

private:
    void problem(const std::string& line) { _problems.add(_label + ": " + line); }
    void stepProblem(int s, const std::string& line) { problem("step " + std::to_string(s) + ": " + line); }

    // Steps count from 1, so step 1 is at position 0. There is no test here: it may be called only
    // once `run` has found all the arrays complete, and with `s` from 1 to `_steps`.
    const PlistNode& entry(const char* key, int s) const { return _data.find(key)->children[size_t(s - 1)]; }

    void loadSheet()
    {
        bool frames = false;
        // A lesson needs its own sheet only if one of its animations is switched on ("count" above
        // 0) and is not marked "isPng". Otherwise a missing sheet is no problem, and `_frames`
        // stays empty.
        for (const PlistNode& a : _data.find("animation")->children)
            if (a.kind == PlistNode::Kind::Dictionary && integerEntry(a, "count") > 0 && !flagEntry(a, "isPng"))
                frames = true;
        if (!frames)
            return;
        // Built-in lessons lie side by side in the package, so the name carries the numbers:
        // "ani_m3l2" for chapter 3, lesson 2. A downloaded lesson has its own archive and calls
        // its sheet "ani".
        const std::string base = _builtIn ? "ani_m" + std::to_string(_chapter) + "l" + std::to_string(_lesson) : "ani";
        std::string bytes;
        // Without the frame list `_frames` stays empty, so this line is followed by one for each
        // frame the steps name that is not in the shared sheet either.
        if (!_files.read(base + ".plist", &bytes)) {
            problem("its frame animations need the frame sheet " + base + ".plist, which is missing");
            return;
        }
        if (!_files.has(base + ".png"))
            problem("the frame sheet's texture " + base + ".png is missing");
        _frames = frameNames(bytes);
    }

    // The screenshot of a step whose "backImage" is "0". Step 4 of chapter 3, lesson 2 shows
    // "menu3lesson2_4.png".
    std::string defaultScreenshot(int s) const
    {
        // The first step of a built-in lesson does not follow the numbering: lesson 1 of chapter 1
        // has a picture of its own, and the other built-in lessons share "menu1lesson2_1.png".
        if (s == 1 && _builtIn)
            return _chapter == 1 && _lesson == 1 ? "menu1lesson1_1.png" : "menu1lesson2_1.png";
        return "menu" + std::to_string(_chapter) + "lesson" + std::to_string(_lesson) + "_" + std::to_string(s) +
               ".png";
    }

    // `what` opens the problem line, as in "the screenshot", so it is written to be followed by
    // the name or by "names no file". An empty name has its own line because no file can be looked
    // up for it.
    void file(int s, const std::string& name, const std::string& what)
    {
        if (name.empty())
            stepProblem(s, what + " names no file");
        else if (!_files.has(name))
            stepProblem(s, what + " " + inQuotes(name) + " is missing");
    }

    // A frame may come from the lesson's own sheet or from the sheet shared by the course, and
    // being in one of them is enough.
    void frame(int s, const std::string& name, const std::string& what)
    {
        if (!_frames.count(name) && !_shared.count(name))
            stepProblem(s, what + " " + inQuotes(name) + " is in no frame sheet the player loads");
    }

    void step(int s)
    {
        // The target.
        const PlistNode& location = entry("location", s);
        // The last step only closes the lesson: its "location" must still be a list that is not
        // empty, but what the list holds is not judged.
        const bool playable = s < _steps;
        if (location.kind != PlistNode::Kind::Array || location.children.empty()) {
            stepProblem(s, "\"location\" is not a list of places or keys");
        } else if (playable) {
            // An entry that is not a text becomes an empty one, so the number of entries and their
            // positions stay as in the file.
            std::vector<std::string> l;
            for (const PlistNode& v : location.children)
                l.push_back(v.kind == PlistNode::Kind::String ? v.text : std::string());
            // The first entry decides how the list is read: "long" or "double" takes one point
            // after it, an opening brace means a stroke of points, and anything else means keys to
            // press. So "long" with "{120,45}" passes, and "long" with two points does not.
            if (l[0] == "long" || l[0] == "double") {
                if (l.size() != 2 || !isPoint(l[1]))
                    stepProblem(s, inQuotes(l[0]) + " must be followed by one point");
            } else if (!l[0].empty() && l[0][0] == '{') {
                if (l.size() > 10)
                    stepProblem(s, "a stroke passes over at most 10 points");
                for (const std::string& p : l)
                    if (!isPoint(p))
                        stepProblem(s, inQuotes(p) + " is not a point {x,y}");
            } else {
                if (l.size() > 4)
                    stepProblem(s, "a key step asks for at most 4 keys");
                for (const std::string& k : l)
                    if (!lessonkit::isKeyName(k))
                        stepProblem(s, inQuotes(k) + " is not a key name");
            }
        }
        // Unlike the target, the width is judged on the last step too.
        const PlistNode& width = entry("width", s);
        if (width.kind != PlistNode::Kind::Integer || width.integer < 20)
            stepProblem(s, "\"width\" must be 20 (a star) or more (a bar); a smaller target cannot be tapped");
        // Only the kind of the entry is tested; whether a sound exists for the number is not
        // looked up here.
        if (entry("audio", s).kind != PlistNode::Kind::Integer)
            stepProblem(s, "\"audio\" is not a number");
        for (const char* k : {"tip", "tip-en", "tip-fr", "tip-de", "tip-es", "tip-ar", "tip-ja"}) {
            const PlistNode& t = entry(k, s);
            if (t.kind != PlistNode::Kind::String || t.text.empty())
                stepProblem(s, inQuotes(k) + " is not a text");
        }
        // The screenshots.
        const PlistNode& combine = entry("hasCombine", s);
        if (combine.kind != PlistNode::Kind::Dictionary || !combine.find("backImage") || !combine.find("frontImage")) {
            stepProblem(s, "\"hasCombine\" lacks \"backImage\" or \"frontImage\"");
        } else {
            // "0" has two meanings in these entries: as "backImage" it stands for the step's
            // default screenshot, as "frontImage" for no picture at all. An entry that is not a
            // text reads as empty and is reported as naming no file.
            const std::string back = textEntry(combine, "backImage");
            file(s, back == "0" ? defaultScreenshot(s) : back, "the screenshot");
            const std::string front = textEntry(combine, "frontImage");
            if (front != "0")
                file(s, front, "the front image");
        }
        // The animation's files and frames.
        const PlistNode& a = entry("animation", s);
        if (a.kind != PlistNode::Kind::Dictionary) {
            stepProblem(s, "\"animation\" is not a dictionary");
            return;
        }
        // A "count" below 1 means that the step plays no animation, so nothing that follows is
        // looked at, the exit frames and the drag image included.
        if (integerEntry(a, "count") < 1)
            return;
        const std::string kind = textEntry(a, "aniType");
        if (_builtIn) {
            const std::string reads = readFromLessonFolder(kind, a);
            if (!reads.empty())
                stepProblem(s, reads + " from the lesson's folder in the writable path, which only a downloaded "
                                       "lesson has: a built-in lesson cannot use it");
        }
        // Looks for the numbered pictures of an animation, counting from 1 without leading zeros:
        // prefix "run" with count 3 asks for "run1.png", "run2.png" and "run3.png". `files`
        // chooses between single files and frames of a sheet. A count of 0 asks for nothing and so
        // reports nothing.
        const auto sequence = [&](const std::string& prefix, long count, bool files, const std::string& what) {
            for (long i = 1; i <= count; ++i) {
                const std::string name = prefix + std::to_string(i) + ".png";
                if (files)
                    file(s, name, what);
                else
                    frame(s, name, what);
            }
        };
        // The flag is spelled "isPNG" for this kind and for the exit frames, but "isPng" for the
        // others. They are different keys, so the spelling has to stay as it is in each branch.
        if (kind == "frame")
            sequence(textEntry(a, "imgPrefix"), integerEntry(a, "imgCount"), flagEntry(a, "isPNG"), "the frame");
        else if (kind == "framePng" || kind == "framePng2")
            sequence(textEntry(a, "imgPrefix"), integerEntry(a, "imgCount"), true, "the image");
        else if (kind == "frameAppend")
            sequence(textEntry(a, "imgPrefix"), integerEntry(a, "imgCount"), false, "the frame");
        else if (kind == "fadeIn" || kind == "fadeOut") {
            // With the flag the image is a file of its own; without it, a frame of a sheet.
            if (flagEntry(a, "isPng"))
                file(s, textEntry(a, "image"), "the image");
            else
                frame(s, textEntry(a, "image"), "the image");
        } else if (kind == "rotate" || kind == "fadeInOut" || kind == "moveInMask" || kind == "moveAndScale") {
            frame(s, textEntry(a, "image"), "the image");
        } else if (kind == "moniqi") {
            // An empty or missing prefix falls back to "moniqiBar", so the seven pictures looked
            // for below are "moniqiBar1.png" to "moniqiBar7.png".
            const std::string bar =
                textEntry(a, "buildingBarPrefix").empty() ? "moniqiBar" : textEntry(a, "buildingBarPrefix");
            sequence(bar, 7, false, "the build bar");
            // A step that only builds shows a notice after the bar, "runSuccess.png" unless it
            // names another. The full form needs a background file and a device frame, and also an
            // app screen unless "onlyShowMoniqi" is set.
            if (flagEntry(a, "isOnlyBuild")) {
                frame(s, textEntry(a, "buildImage").empty() ? "runSuccess.png" : textEntry(a, "buildImage"),
                      "the notice");
            } else {
                file(s, textEntry(a, "moniqiBackScreen"), "the background");
                frame(s, textEntry(a, "moniqi"), "the device");
                if (!flagEntry(a, "onlyShowMoniqi"))
                    frame(s, textEntry(a, "moniqiScreen"), "the app screen");
            }
        } else if (kind == "resumeCanvas" || kind == "resumeLivePreview") {
            frame(s, textEntry(a, "resumingImage"), "the canvas being resumed");
            // The frames after resuming are optional here, so an empty prefix is no problem, while
            // the canvas image above is always required.
            if (!textEntry(a, "imgPrefix").empty())
                sequence(textEntry(a, "imgPrefix"), integerEntry(a, "imgCount"), flagEntry(a, "isPng"), "the frame");
        } else if (kind == "runAndStop") {
            file(s, textEntry(a, "frame"), "the running app's screen");
        } else if (kind == "slideAndCursor" && !textEntry(a, "cursorImage").empty()) {
            // The cursor is optional: without "cursorImage" this kind matches no branch and needs
            // no frame.
            frame(s, textEntry(a, "cursorImage"), "the cursor");
        }
        else if (kind == "frameBlink" && !textEntry(a, "imgPrefix").empty())
            frame(s, textEntry(a, "imgPrefix"), "the blinking image");
        else if (kind == "progressBar")
            frame(s, textEntry(a, "barName"), "the bar");
        else if (kind == "moveInOneSequence") {
            // In this branch "imgPrefix" holds the whole name of one frame, so no number or ".png"
            // is added to it; "frameBlink" and "dragOpacity" use it the same way.
            frame(s, textEntry(a, "imgPrefix"), "the moving image");
            if (!textEntry(a, "maskImage").empty())
                frame(s, textEntry(a, "maskImage"), "the mask");
        } else if (kind == "dragOpacity")
            frame(s, textEntry(a, "imgPrefix"), "the fading drag image");
        else if (kind == "m1l8_ani1") {
            // This kind names no pictures in its entry, so the names and counts are fixed here:
            // "progressBar1.png" to "progressBar13.png" and "ani_m1l9_a1.png" and
            // "ani_m1l9_a2.png".
            sequence("progressBar", 13, false, "the progress frame");
            sequence("ani_m1l9_a", 2, false, "the looping frame");
        }
        // The exit frames played when the step is left, files unless
        // "isPNG" says otherwise.
        if (integerEntry(a, "type") == 99) {
            // flagEntry returns false both for a missing key and for one set to false, but here
            // the two differ: a missing "isPNG" means files, a false one means frames. Hence the
            // separate look for the key.
            const PlistNode* png = a.find("isPNG");
            sequence(textEntry(a, "prefixName"), integerEntry(a, "aniCount"), !png || flagEntry(a, "isPNG"),
                     "the exit frame");
        }
        // Stands outside the chain above because it comes in addition to the frames of a "frame"
        // animation, not in place of them.
        if (kind == "frame" && flagEntry(a, "changeBg"))
            file(s, textEntry(a, "background"), "the new background");
        // Tested for every kind of animation, since the entry does not depend on "aniType".
        if (!textEntry(a, "dragImage").empty())
            frame(s, textEntry(a, "dragImage"), "the drag image");
    }

    std::string _label;
    // This and `_shared` are references, so the file source and the set of shared names must live
    // until `run` returns.
    const LessonFiles& _files;
    const std::set<std::string>& _shared;
    int _course;
    int _chapter;
    int _lesson;
    bool _builtIn;
    // At least 2, as checkLessons passes over lessons with fewer.
    int _steps;
    rescheck::Problems& _problems;
    PlistNode _data;
    // Filled by loadSheet; empty when the lesson needs no sheet or its list cannot be read.
    std::set<std::string> _frames;
};

std::set<std::string> sharedFrames(const std::string& package, const std::string& sheet)
{
    std::string bytes;
    // A sheet that cannot be read adds no problem here and gives an empty set, which shows later
    // as frames found in no sheet.
    if (!readBytes(package + "/" + sheet + ".plist", &bytes))
        return {};
    return frameNames(bytes);
}

void checkLessons(const rescheck::Inputs& in, rescheck::Problems& problems)
{
    std::vector<Course> courses;
    // ConfigCheck runs again here only to fill the courses. Its problems go into a list that is
    // thrown away, otherwise a full run would show each of them more than once.
    rescheck::Problems ignored;
    if (!ConfigCheck(in, ignored).run(&courses))
        return;  // the config check says why
    // Made once, outside the loops, because the built-in lessons are read from it and the
    // archives' file sources are built with it.
    const PackageFiles package(in.package);
    for (const Course& course : courses) {
        const std::set<std::string> shared = sharedFrames(in.package, course.info->sharedSheet);
        for (int ch = 1; ch <= int(course.lessons.size()); ++ch) {
            for (int l = 1; l <= course.lessons[size_t(ch - 1)]; ++l) {
                const std::vector<int>& steps = course.steps[size_t(ch - 1)];
                if (l > int(steps.size()) || steps[size_t(l - 1)] < 2)
                    continue;  // the config check reports it
                const int stepCount = steps[size_t(l - 1)];
                // Built-in lessons are checked even when no site is given; their data lies in the
                // package under a name like "data_m3l2.plist" for chapter 3, lesson 2.
                if (lessonkit::isBuiltIn(course.number, ch, l)) {
                    const std::string name = "data_m" + std::to_string(ch) + "l" + std::to_string(l) + ".plist";
                    LessonCheck(name, package, shared, course.number, ch, l, true, stepCount, problems).run(name);
                    continue;
                }
                // Without a site there are no archives to open, so downloaded lessons are passed
                // over without a problem.
                if (in.site.empty())
                    continue;
                const std::string packageName = lessonkit::packageName(course.number, ch, l);
                const std::string zipPath = in.site + "/" + packageName + ".zip";
                const std::string label = packageName + ".zip";
                // Tested before opening so that the line can name the course, chapter and lesson,
                // which the archive's name alone may not make plain.
                if (!std::filesystem::exists(zipPath)) {
                    problems.add(label + ": the package of course " + std::to_string(course.number) + " chapter " +
                                 std::to_string(ch) + " lesson " + std::to_string(l) + " is missing from the site");
                    continue;
                }
                std::map<std::string, std::string> entries;
                std::string error;
                if (!readZip(zipPath, &entries, &error)) {
                    problems.add(label + ": " + error);
                    continue;
                }
                // All entries lying in folders are named before the lesson is given up. Its steps
                // are not checked then, as they would only add a missing file for each picture
                // that is not at the root.
                bool flat = true;
                for (const auto& [name, bytes] : entries)
                    if (name.find('/') != std::string::npos) {
                        problems.add(label + ": " + inQuotes(name) +
                                     " lies in a folder; the application unpacks only the archive's root");
                        flat = false;
                    }
                if (!flat)
                    continue;
                const ZipFiles files(std::move(entries), package);
                // The label joins the archive and the data file, since every downloaded lesson
                // calls its data "data.plist" and the bare name would not tell which one is meant.
                LessonCheck(label + ": data.plist", files, shared, course.number, ch, l, false, stepCount, problems)
                    .run("data.plist");
            }
        }
    }
}

// Every preview the lesson lists ask for, of every lesson config.plist
// lists, lies on the site, and a video plays (PreviewCheck.h).
void checkPreviews(const rescheck::Inputs& in, rescheck::Problems& problems)
{
    // The previews lie only on the site, so without one there is nothing to check.
    if (in.site.empty())
        return;
    std::vector<Course> courses;
    // Thrown away, as in checkLessons: the "course" check is the one that reports on config.plist.
    rescheck::Problems ignored;
    if (!ConfigCheck(in, ignored).run(&courses))
        return;  // the config check says why
    // One object serves all the lessons of the run and writes straight into `problems`.
    rescheck::PreviewCheck previews(in.site, problems);
    for (const Course& course : courses) {
        for (int ch = 1; ch <= int(course.lessons.size()); ++ch) {
            for (int l = 1; l <= course.lessons[size_t(ch - 1)]; ++l) {
                const std::string preview = lessonkit::previewName(course.number, ch, l);
                // An empty name means that the lesson asks for no preview. The second argument
                // says which lesson wanted the file.
                if (!preview.empty())
                    previews.check(preview, "course " + std::to_string(course.number) + " chapter " +
                                                std::to_string(ch) + " lesson " + std::to_string(l));
            }
        }
    }
}

// One initialiser registers three checks, in the order in which a full run calls them. The &&
// chain relies on registerCheck returning true: a false from one would leave those after it
// unregistered.
const bool courseRegistered = rescheck::registerCheck("course",
                                                      [](const rescheck::Inputs& in, rescheck::Problems& problems) {
                                                          // The courses are needed only as a place for `run`
                                                          // to write to; this check is after the problems
                                                          // alone.
                                                          std::vector<Course> courses;
                                                          ConfigCheck(in, problems).run(&courses);
                                                      }) &&
                              rescheck::registerCheck("lessons", checkLessons) &&
                              rescheck::registerCheck("previews", checkPreviews);

}  // namespace
