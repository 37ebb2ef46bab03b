// What a lesson step shows over its screenshot for the learner to see and
// use: the stars of its points, the bar of a row, the key caps. One rule,
// without a scene: the players draw a step's markers from it, and the tip
// placement and the resource check read it to keep every one of them in
// sight.
#pragma once

#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/Value.h"
#include "tutorials/player/PlayerScreen.h"
#include "tutorials/steps/StepAnimation.h"

struct StepMarker {
    enum class Kind { Star, Bar, Key };
    Kind kind = Kind::Star;
    int tag = 0;    // the content layer's node that draws it
    int index = 0;  // which point of the step, or which key cap, from 0
    gx::Vec2 point; // its centre (layer units)
    gx::Size size;  // what is drawn around it (layer units)

    gx::Rect area() const;
};

// A lesson's steps as its data gives them: each step's location strings,
// animation and marker width (20 where a step has none).
struct LessonSteps {
    const gx::ValueVector& locations;
    const gx::ValueVector& animations;
    const gx::ValueVector& widths;

    std::vector<std::string> location(int step) const;
    StepAnimation animation(int step) const;
    int width(int step) const;
};

// The markers step `step` (from 1) shows once it takes input:
// - a double tap or a long press: one star, on its point;
// - a key step: its key caps;
// - any other step, for each point, a star (stars 1 to 9, then the bar's
//   node with its own image), none on a step that only explains; or, for a
//   marker width above 20, the one bar, stretched to the width, where the
//   last point puts it (on a step that only explains too);
// - and, pressed, the caps of the step before while it holds a modifier
//   down (and of the one before that while that one does too), even under
//   the step's own caps.
std::vector<StepMarker> stepMarkers(const TipScreen& screen, const LessonSteps& steps, int step);

// The step before `step` pressed a modifier that stays down through it
// ("shift", "ctrl" or "alt" alone, or "shift" then "alt"): its key caps stay
// up.
bool holdsModifier(const gx::ValueVector& locations, int step);

// Where a lesson's key row starts (design units): the players place the
// key caps once, for the lesson's first step.
int lessonKeyRowX(const TipScreen& screen, const gx::ValueVector& animations);
