// The step's explanation bubble: one of four bubble images chosen by where
// the step's target lies (or by the step's placement kind), placed next to
// the target and inside the screen (TipPlacement.h), filled with the step's
// tip and animated in. The player makes the nodes once (the bubble 3003 on
// the content layer with its text label 3002, its button label 3004 and
// button background 3005); these functions only fill, place and show or hide
// them. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "foundation/Value.h"
#include "foundation/Vec2.h"
#include "tutorials/player/TipPlacement.h"

namespace gx {
class Label;
class Node;
}  // namespace gx

class Global;
struct TipBubbleRow;

class StepTip {
public:
    // Shows tip `step` (1-based) of `tips` next to `target` (layer units; it
    // may be adjusted for explanation steps) on `screen`. `isTip`: a step
    // that only explains, whose bubble shows even with the explanations
    // switched off and may carry the tip button; `keyStep`: the target is the
    // key row; `placement`: 0 automatic, 1 to 4 a fixed image; `markers`:
    // what the bubble must leave in sight; `font`: the player's tip font.
    static void show(Global& global, gx::Node* layer, const TipScreen& screen, const gx::ValueVector& tips, int step,
                     gx::Vec2* target, bool isTip, bool keyStep, int placement, const std::vector<StepMarker>& markers,
                     float font);
    // Lays tip `step` out in the bubble's label as show would for the same
    // arguments, without showing it: a step renders its text with its
    // screenshot, not in the middle of the step when the bubble shows.
    static void prepare(Global& global, gx::Node* layer, const gx::ValueVector& tips, int step, bool isTip,
                        int placement, float font);
    // Hides the bubble, its text and its button label.
    static void hide(gx::Node* layer);

    // While the learner drags, the bubble steps aside so that nothing of
    // what is dragged goes under it: it is hidden, and true is returned
    // when it was shown. `comeBack` shows it again, fading in, where it
    // stood (a drag that did not complete its step).
    static bool stepAside(gx::Node* layer);
    static void comeBack(gx::Node* layer);

    // Lays `text` out in the bubble's label: in the row's box, at `font`
    // shrunk by whole sizes until the text fits; with the button
    // (`withButton`), shrunk until the text fits above the button's top, and
    // drawn from the box's top when, centred, it would reach down to the
    // button.
    static void layOutText(gx::Label* label, const std::string& text, const TipBubbleRow& row, float font,
                           bool withButton);
};
