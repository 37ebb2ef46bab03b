// Where a lesson step's tip bubble stands, without a scene: the point it
// points at (from the step's data), the bubble image chosen for that point,
// and the bubble's place on the screen. The players place their bubble with
// it, and the resource check proves with it that every step's bubble, text
// and button can be read and tapped at every design size.
//
// A bubble stands next to its anchor as its image's offsets put it. Where
// that would put any of the bubble, its text's box or its button outside the
// visible screen or under the screen's bars, a bubble drawn above its anchor
// goes below it when it fits there; otherwise the bubble moves by the least
// distance that brings it inside. A bubble that fits stays where it is.
//
// Nor may a bubble hide a marker the step shows (StepMarkers.h): a star, the
// bar, a key cap. Where the bubble's drawn pixels would lie over the point
// of one, another of the four images that leaves each such marker whole in
// sight, and the point of every other, takes its place; where none does, the
// bubble moves by the least distance that does, still inside the screen. A
// bubble that hides no marker stays where it is.
#pragma once

#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "tutorials/player/PlayerScreen.h"
#include "tutorials/player/StepMarkers.h"

class StepAnimation;
struct TipBubbleArt;
struct TipBubbleRow;

// Where and how a step's tip shows.
struct TipRequest {
    gx::Vec2 anchor;  // layer units
    bool isTip = false;
    bool keyStep = false;
    int placement = 0;  // 0 automatic, 1 to 4 a fixed image
    std::vector<StepMarker> markers;  // what the bubble must leave in sight
};

// The tip of step `step` (from 1) of the lesson; false when the step shows
// none.
bool tipRequestFor(const TipScreen& screen, const LessonSteps& steps, int step, TipRequest* request);

// Explanation steps aimed at two old places of the key row point past it.
gx::Vec2 adjustedTipTarget(int course, bool isTip, gx::Vec2 target);

// The bubble image for a target, its offset (the bubble is placed at
// target - offset) and the text label's place in it.
struct TipChoice {
    int image = 0;  // 0 to 3: "tip.png" to "tip4.png"
    gx::Vec2 offset;
    gx::Vec2 label;
    const char* name() const;
};
// The sprite frame of bubble image `image` (0 to 3).
const char* tipImageName(int image);
TipChoice chooseTipImage(float designWidth, int course, gx::Vec2 target, bool keyStep, int placement,
                         gx::Vec2 designScale);

// How far the bubble rises while it fades in.
constexpr float kTipRise = 30.0f;

// The bubble's place (layer units) for a target already adjusted.
struct TipPlace {
    TipChoice choice;
    gx::Vec2 position;  // where the bubble starts; it ends kTipRise higher
    bool moved = false; // not where the image's offset alone puts it
    gx::Rect bubble;    // the image, risen
    gx::Rect box;       // the text label's box, risen
    gx::Rect button;    // the button's background, risen (empty without it)
};
// `withButton`: the bubble carries the tip button; `markers`: what it must
// leave in sight (none: only the screen's bounds count).
TipPlace placeTip(const TipScreen& screen, gx::Vec2 target, bool keyStep, int placement, bool withButton,
                  const std::vector<StepMarker>& markers);

// Whether the drawn pixels (body, tail and their outline) of bubble image
// `image` with its bottom left at `origin` reach into `area` (a point when
// it is empty).
bool tipBubbleTouches(const TipBubbleArt& art, int image, gx::Vec2 origin, const gx::Rect& area);

// The rectangle (layer units) that a text `textSize` big takes in the label's
// box, centred on it or, with `fromTop`, from its top.
gx::Rect tipTextRect(const gx::Rect& box, gx::Size textSize, bool fromTop);

// The screen less its bars in layer units: where every part of a bubble must lie.
gx::Rect tipRoom(const TipScreen& screen);

// All of `r` lies in `room` (edges included).
bool liesInside(const gx::Rect& r, const gx::Rect& room);
