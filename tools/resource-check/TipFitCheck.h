// The lesson players' tip bubble against the texts it shows: every step's
// explanation, in every language and at every design width, must fit the
// label's box of the bubble (above the bubble's button where it shows one)
// without shrinking below the smallest size the players allow.
#pragma once

#include <string>
#include <vector>

#include "tools/lessonkit/Lesson.h"

namespace rescheck {

// The steps of one lesson whose explanations do not fit, one line each,
// starting "FILE:LINE: WHERE step N (LANGUAGE): ". `downloaded`: the lesson
// is played by the downloaded-lesson player, with its own tip font sizes.
std::vector<std::string> tipFitProblems(const std::string& file, const std::string& where,
                                        const lessonkit::Lesson& lesson, bool downloaded);

}  // namespace rescheck
