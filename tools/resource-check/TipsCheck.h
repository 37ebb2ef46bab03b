// The tips check's judgement of one tip: a step's bubble placed on one
// screen, with its text in one language. Its lines are those the check
// reports after the step's place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tutorials/player/TipPlacement.h"

namespace rescheck {

// The alpha (0 to 255) of bubble image `image` at a point of it (units from
// its bottom left); 0 outside it.
using BubbleAlpha = std::function<int(int image, gx::Vec2 point)>;

// What is wrong with the tip `tip` that the players place for `request` on
// `screen`, showing `text` in `language` (with the tip button when
// `button`): any of the bubble, the button and the text lying outside the
// screen's visible part, and each marker of the step whose point lies
// under the bubble's drawn pixels (alpha 128 or more).
std::vector<std::string> tipProblems(const TipScreen& screen, const TipRequest& request, const TipPlace& tip,
                                     bool button, const std::string& text, const std::string& language,
                                     const BubbleAlpha& alpha);

}  // namespace rescheck
