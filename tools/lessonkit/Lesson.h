// A lesson source (resources/lessons/<course folder>/<name>.lesson): the
// project the lesson works on, the screens the learner sees and the steps.
// The format is described in resources/lessons/README.md.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/Source.h"

namespace lessonkit {

// An item of the project navigator: a folder, a source file or an asset
// catalogue, with the source file's text.
struct ProjectItem {
    enum class Kind { Folder, File, Asset };
    Kind kind = Kind::File;
    std::string name;
    std::vector<std::string> text;
    std::vector<ProjectItem> children;
};

struct Project {
    std::string name;  // the app's name ("HelloWorld")
    std::vector<ProjectItem> items;
};

// One element of what the running app shows, top to bottom.
struct AppElement {
    std::string kind;  // "text", "title", "symbol", "button", "field", "row", "image", "spacer", "shape", "tab", ...
    std::string value;
    bool off = false;     // a toggle switched off ("toggle Label off")
    bool sliding = false; // a toggle whose knob the learner slides: drawn without it ("toggle Label off sliding")
    double size = 0;      // a symbol's, shape's or image's height in points (0: the default)
    bool stroke = false;  // a shape outlined rather than filled
    bool circle = false;  // an image clipped to a circle
    bool plain = false;   // a list row without a disclosure chevron
    std::string color;    // a shape's colour ("blue" by default)
    std::string detail;   // a picker's selected value
    bool filled = false;  // a field holding typed text, not its placeholder ("field Text filled")
    std::string symbol;     // a tab's symbol ("tab Label star")
    bool selected = false;  // the selected tab ("tab Label star selected")
};

// A screen state: the values of the screen keys (see Screen.h). A step's
// screen is the previous step's with the step's changes applied.
using ScreenState = std::map<std::string, std::string>;

// A place on the screen: an element of the rendered screen ("toolbar.run")
// or a point in design units ("{667,375}", origin bottom left).
struct Ref {
    std::string text;
    int line = 0;
};

struct Target {
    enum class Kind { Tap, Double, Long, Keys, Stroke, TipButton };
    Kind kind = Kind::Tap;
    std::vector<Ref> places;        // one, or 2 to 10 for a stroke
    std::vector<std::string> keys;  // Keys
    bool bar = false;               // a bar as wide as the element, not a star
    int line = 0;
};

// A value of the step's animation dictionary as written: a word, a number,
// true or false, a point, or a list in brackets; values starting with "@"
// are worked out by the builder (see resources/lessons/README.md).
struct AnimationEntry {
    std::string key;
    std::string value;
    int line = 0;
};

struct Animation {
    std::string kind;  // "aniType", or a builder form ("type", "run", "highlight")
    std::string argument;
    std::vector<AnimationEntry> entries;
    int line = 0;
};

struct Step {
    int line = 0;
    bool closing = false;  // the closing screen (the lesson's last step)
    std::vector<std::pair<std::string, std::string>> screenChanges;
    std::map<std::string, std::vector<std::string>> codeChanges;  // file name -> new text
    std::vector<std::string> console;                           // the debug console's text from this step on
    bool consoleChanged = false;
    std::vector<std::string> terminal;                          // the terminal's text from this step on
    bool terminalChanged = false;
    Target target;
    bool hasTarget = false;
    Texts tip;
    bool hasTip = false;
    int audio = 0;  // 0 click, 3 tap3, 4 alert
    int bubble = 0;  // the tip bubble's placement kind
    Animation animation;
    bool hasAnimation = false;
    std::vector<AnimationEntry> options;  // further keys of the step's dictionary ("isTipHidden", ...)
};

struct Lesson {
    std::string file;
    Project project;
    std::map<std::string, std::vector<AppElement>> apps;  // named app screens
    std::string firstApp;
    std::vector<std::string> terminal;  // the terminal's text at the start
    ScreenState start;                  // the first step's screen before its changes
    std::vector<Step> steps;            // the last one is the closing screen
    int previewStep = 0;                // the step whose screenshot is the preview (0: the last)
};

// Reads and checks a lesson source. Throws SourceError.
Lesson readLesson(const std::string& path);

// The key names a key step may ask for.
bool isKeyName(const std::string& name);

}  // namespace lessonkit
