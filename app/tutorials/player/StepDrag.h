// What a drag step shows while the finger (or the watch-mode cursor) moves:
// the drag image follows, changes frames, fades in or shrinks as the step's
// animation dictionary says ("aniType" "dragFrame", "dragFreeInMask",
// "dragFrameLimit", "dragFree", "dragFreeMask", "dragOpacity",
// "dragScale"), and the clean-up of the target markers and key buttons
// between steps. Nothing happens while the first marker (2021) shows: the
// drag has not reached its start. Main thread only.
#pragma once

#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "tutorials/steps/StepAnimation.h"

namespace gx {
class Node;
class Sprite;
}  // namespace gx

class Global;
class StepAnimationEngine;

class StepDrag {
public:
    // A touch moved to `point` (content-layer coordinates) by `delta` since
    // the last event; `entries` is the number of the step's locations.
    static void update(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                       gx::Sprite* dragImage, int entries, gx::Vec2 point, gx::Vec2 delta);
    // The watch-mode cursor (2002) stands where the finger would be.
    static void updateWatch(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                            gx::Sprite* dragImage, int entries);

    // Sets the drag image as the step shows it before the finger takes it:
    // the frame "dragImage" with its visibility and opacity (hidden without
    // one), or the first frame "imgPrefix" shown transparent for
    // "dragOpacity"; the design scale, the anchor ("anchorPoint" for
    // "dragScale") and the place "dragStartLocation". The built-in player
    // draws the frame with nearest filtering.
    static void setUpImage(Global& global, const StepAnimation& a, gx::Sprite* dragImage, bool builtIn);

    // Hides the demonstration hand and every target marker, stopping them.
    static void hideTargetMarkers(gx::Node* layer);
    // Hides the key buttons, pressed keys and captions, unless the previous
    // step (of `step`, 1-based) held a modifier (holdsModifier,
    // StepMarkers.h).
    static void releaseKeyButtons(gx::Node* layer, const gx::ValueVector& locations, int step);

private:
    static void apply(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                      gx::Sprite* dragImage, int entries, gx::Vec2 point, gx::Vec2 delta, bool watch);
};
