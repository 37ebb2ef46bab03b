// The lesson players' tip bubble against the texts it shows: every step's
// explanation, in every language and at every design width, must fit the
// label's box of the bubble (above the bubble's button where it shows one)
// without shrinking below the smallest size the players allow.
#pragma once

#include <string>
#include <vector>

#include "tools/lessonkit/Lesson.h"

namespace rescheck {

// A tip's text as the players lay it out in the bubble at a design width:
// the size it is drawn at, its width and height there (units), and whether
// it is drawn from the box's top (above the bubble's button) rather than
// centred. When it fits only below the smallest size the players allow
// (`fits` false), its lines and height at that size say how far it is over.
struct TipText {
    int size = 0;
    double width = 0;
    double height = 0;
    bool fromTop = false;
    bool fits = true;
    int lines = 0;
    double smallestHeight = 0;
};

// Lays `text` out (in the rules of `language`) as the player of a built-in
// lesson (or, `downloaded`, of a downloaded one) does at `designWidth`, on a
// step that shows the bubble's button or not. The same text in the same box
// is measured once, whichever check asks; safe from several threads.
TipText layOutTipText(const std::string& text, const std::string& language, int designWidth, bool downloaded,
                      bool button);

// The steps of one lesson whose explanations do not fit, one line each,
// starting "FILE:LINE: WHERE step N (LANGUAGE): ". `downloaded`: the lesson
// is played by the downloaded-lesson player, with its own tip font sizes.
std::vector<std::string> tipFitProblems(const std::string& file, const std::string& where,
                                        const lessonkit::Lesson& lesson, bool downloaded);

}  // namespace rescheck
