// The step data of one lesson: a property list whose root dictionary holds
// one array per key with one entry per step ("location", "width", "audio",
// the tips by language, "animation", "hasCombine"), with where the two
// packagings keep it, its frame sheets and its screenshots.
//
// Built-in lessons (course 1, played by SceanView) lie in the application
// package: "data_m%dl%d.plist", the frame sheet "ani_m%dl%d.plist" with its
// PNG, the screenshots "menu%dlesson%d_%d.png". Downloaded lessons (played by
// SwiftUISceanView) lie in the writable folder, in a folder named after the
// lesson's resource name: "data.plist", "ani.plist" with "ani.png" and the
// screenshots. The shared frame sheet is "ani_common2" ("ani_common_oc" in
// course 4, "ani_common5" in course 5) of the package.
//
// The data of downloaded lessons is outside input: the loader checks the
// type of every array and entry, puts the empty value of the right type in
// place of a wrong one (one log line per key), and says whether the lesson
// can be played. File names from the data resolve only inside the lesson's
// folder or the package. Main thread only.
#pragma once

#include <string>

#include "foundation/Value.h"
#include "tutorials/steps/StepAnimation.h"

class Global;

class LessonData {
public:
    enum class Packaging { BuiltIn, Downloaded };

    // The step data of Global's current lesson in the packaging: the file is
    // read (an empty dictionary when it is missing or unreadable), the tips
    // of the interface language chosen, the step count taken from the
    // course model (course 1's for built-in lessons).
    static LessonData load(const Global& global, Packaging packaging);
    // The same from a root dictionary already read; `source` names it in
    // log lines.
    static LessonData fromDictionary(const gx::ValueMap& root, const Global& global, Packaging packaging,
                                     const std::string& source);

    // The file of the step data: "data_m%dl%d.plist" of the package, or the
    // downloaded lesson's "data.plist".
    static std::string dataFile(const Global& global, Packaging packaging);
    // The key of the tips in an interface language: "tip-en" ... "tip-ja",
    // and "tip" for Chinese and any code the table does not name.
    static std::string tipKey(const std::string& language);
    // True when some step's animation has "count" above 0 and "isPng"
    // false: only then are the frame sheets needed.
    static bool hasFrameAnimations(const gx::ValueVector& animations);

    const gx::ValueVector& locations() const { return _locations; }
    const gx::ValueVector& widths() const { return _widths; }
    const gx::ValueVector& audios() const { return _audios; }
    const gx::ValueVector& tips() const { return _tips; }
    const gx::ValueVector& animations() const { return _animations; }
    const gx::ValueVector& combines() const { return _combines; }
    // The lesson's steps, the closing screen included.
    int stepCount() const { return _stepCount; }
    // True when the lesson has a step and every array has an entry for each
    // step; a lesson that is not playable logs why once, when it is loaded.
    bool isPlayable() const { return _playable; }
    // The animation of step `step` (1-based); empty for a step the data lacks.
    StepAnimation animation(int step) const;
    // The same from a lesson's "animation" array as read, unchecked: empty
    // too for an entry that is not a dictionary.
    static StepAnimation animationOf(const gx::ValueVector& animations, int step);

    // ---- frame sheets --------------------------------------------------------
    // The lesson's own sheet and the shared sheet (plist and image).
    const std::string& frameSheet() const { return _frameSheet; }
    const std::string& frameSheetImage() const { return _frameSheetImage; }
    const std::string& sharedSheet() const { return _sharedSheet; }
    const std::string& sharedSheetImage() const { return _sharedSheetImage; }
    // Adds both sheets to the sprite-frame cache when the lesson has frame
    // animations; true when it did.
    bool loadFrameSheets();
    // Removes the frames of both sheets from the sprite-frame cache.
    void removeFrameSheets() const;

    // ---- screenshots ---------------------------------------------------------
    // The file a step's screenshot is loaded from: "backImage" "0" takes the
    // step's own screenshot (for step 1 of a built-in lesson
    // "menu1lesson1_1.png" in chapter 1 lesson 1 and "menu1lesson2_1.png" in
    // every other lesson), any other name that file. Files of a built-in
    // lesson are names in the package; those of a downloaded lesson lie in
    // its folder. Empty, with one log line, for a name that is not a plain
    // file name.
    std::string backImage(int step) const;
    // The image laid over a step's screenshot: empty for "0" (none);
    // "templateHalfMask.png" from the package; other names as backImage.
    std::string frontImage(int step) const;

private:
    LessonData() = default;

    // The step's "hasCombine" entry's text for the key ("0" when missing).
    std::string combineName(int step, const char* key) const;
    // A file of the lesson: a package name, or a path in the lesson folder.
    std::string lessonFile(const std::string& name) const;

    Packaging _packaging = Packaging::BuiltIn;
    int _chapter = 0;
    int _lesson = 0;
    std::string _folder;  // downloaded lessons: the lesson's folder, with "/"
    std::string _source;
    gx::ValueVector _locations;
    gx::ValueVector _widths;
    gx::ValueVector _audios;
    gx::ValueVector _tips;
    gx::ValueVector _animations;
    gx::ValueVector _combines;
    int _stepCount = 0;
    bool _playable = false;
    std::string _frameSheet;
    std::string _frameSheetImage;
    std::string _sharedSheet;
    std::string _sharedSheetImage;
};
