// The lesson players' tip bubble against the texts it shows: every step's
// explanation, in every language and at every design width, must fit the
// bubble's body and keep clear of the bubble's button where it shows one.
#pragma once

#include <string>
#include <vector>

#include "lessonkit/Lesson.h"

namespace rescheck {

// The steps of one lesson whose explanations do not fit, one line each,
// starting "FILE:LINE: WHERE step N (LANGUAGE): ". `downloaded`: the lesson
// is played by the downloaded-lesson player, with its own tip font sizes.
std::vector<std::string> tipFitProblems(const std::string& file, const std::string& where,
                                        const lessonkit::Lesson& lesson, bool downloaded);

}  // namespace rescheck
