// The screen a lesson player lays its lesson out on, without a scene: the
// design size with its scale, where the content layer stands, the black bars
// over the edges and where the key row's caps stand. The step markers' rule
// and the tip placement both place what they show on it.
#pragma once

#include <vector>

#include "foundation/Geometry.h"

// The lesson and the screen a step is shown on.
struct TipScreen {
    int course = 1;
    int chapter = 1;
    int lesson = 1;
    bool downloaded = false;
    gx::Size visible;     // the design size
    gx::Vec2 scale;       // design units to screen units
    gx::Vec2 layerOffset; // where the player puts its content layer
    gx::Rect free;        // the screen less its bars, in screen units

    // The screen of a lesson at a design size, as the players lay it out.
    static TipScreen of(int course, int chapter, int lesson, bool downloaded, gx::Size visible);
};

// The black bars that the players lay over the edges of a screen (screen
// units): a tablet's top and bottom bars, a wide phone's side bars around
// downloaded course 1 lessons.
std::vector<gx::Rect> playerScreenBars(const TipScreen& screen);

// The part of a screen of the size that bars along its edges leave open.
gx::Rect screenLessBars(gx::Size visible, const std::vector<gx::Rect>& bars);

// The key row's left end (design units) in a lesson; `keyPosX`: the step's
// own, which downloaded lessons may give.
int keyRowXFor(const TipScreen& screen, int keyPosX);
// Where key cap `index` of the key row stands (layer units).
gx::Vec2 keyCapCentre(const TipScreen& screen, int keyRowX, int index);
