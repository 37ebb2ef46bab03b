// The steps a test takes on the application's screens through an AppDriver:
// waiting for a node to be shown and at rest, and finding the top bar's
// items, the home page's chapters, the player's panel and the question of
// the bank a question screen shows. Failures are reported to GoogleTest
// where they happen.
#pragma once

#include <functional>
#include <string>

#include "foundation/Value.h"
#include "road/AppDriver.h"

namespace roadtest {

// Far beyond what a busy machine makes of them: a lesson's steps load their
// pictures, which takes the longer the busier the machine is.
constexpr double kSceneWait = 180;    // a screen change, under the sanitizers
constexpr double kLessonWait = 900;   // a whole lesson
constexpr const char* kGxSprite = "gx::Sprite";
constexpr const char* kGxLabel = "gx::Label";
constexpr const char* kMenuItem = "gx::MenuItemSprite";

class RoadSteps {
public:
    // The application on a screen of width x height pixels.
    RoadSteps(AppDriver& app, float width, float height) : _app(app), _width(width), _height(height) {}

    // Waits for the node `find` picks to be shown and at rest (two reads in
    // a row at the same place: what slides or fades in on a straight way has
    // arrived; what jumps or swings past its place can be at one place in
    // two reads on its way, and needs a wait of its own, as the course dots
    // have). Only for what then stays: what moves on by itself (a
    // watch-mode cursor, a message that fades) can be gone before any read
    // finds it at rest.
    NodeInfo waitForNode(const std::function<const NodeInfo*(const Nodes&)>& find, const std::string& what);

    // Whether the node's centre lies on the screen.
    bool inside(const NodeInfo& n) const { return n.x >= 0 && n.x < _width && n.y >= 0 && n.y < _height; }

    // The top bar's item of that tag (it slides in).
    NodeInfo topItem(int tag);
    void tapTopItem(int tag) { _app.tap(topItem(tag)); }

    // A label with the text (or a part of it), shown.
    NodeInfo waitForLabel(const std::string& text, bool part = false);

    // The node of the scene with that tag (and class), shown.
    NodeInfo waitForTag(int tag, const std::string& type = std::string(), int minOpacity = 1);

    // A chapter icon of the home page shown now, once it has faded in.
    NodeInfo chapterIcon(int chapter);

    // The home page's dot of a course (not the top bar's item of that tag),
    // once all five dots have landed.
    NodeInfo courseDot(int course);
    // Shows the home page of a course the way a learner does, with a tap on
    // its dot, and waits for the tap's effect: the course's title (in the
    // interface language `language`) and its dot lit, and the pages at rest
    // on its page. A tap that changed nothing fails here, not at a later
    // screen of the wrong course.
    void showCourse(int course, const std::string& language);

    // Opens the player's panel: taps its button until the panel shows (the
    // button moves aside for a step that needs its place, in watch mode
    // while the test looks). The panel stays until the next touch.
    void openPanel();
    // Closes the open panel with a touch beside its buttons; again until it
    // has gone (the touch is not taken while the panel still slides).
    void closePanel();
    // Opens the player's panel and taps one of its icons.
    void tapPanelIcon(int tag);

    // The line of the player's end strip that names the lesson after the
    // one shown, as the player was built (it is there from the start).
    std::string nextLessonLine();
    // Waits for the player `scene` to show the lesson after the one whose
    // line was `before`: a player whose own line names yet another lesson
    // (not the download's progress, which the line shows meanwhile).
    bool waitForNextLesson(const std::string& scene, const std::string& before);

    // Waits for the screen of that class; a failure names the screen shown.
    bool waitForScene(const std::string& name);

    // Runs `take` (the screenshot of a picture of what a learner sees) once
    // the animations of the screen shown have ended (AppDriver::waitForRest)
    // and, unless `blinking` is 0, with the director paused at a moment the
    // node of that tag, which blinks for ever, shows at (nearly) full
    // opacity. A screen that does not come to rest or a node that never
    // shows fails, named `screen`; `take` runs anyway.
    void takeAtRest(const std::string& screen, int blinking, const std::function<void()>& take);

private:
    AppDriver& _app;
    float _width;
    float _height;
};

// The question of a bank's file ("quiz" entries) whose text the question
// label shows; null when none.
const gx::ValueMap* questionShown(const gx::ValueMap& bank, const std::string& label);

}  // namespace roadtest
