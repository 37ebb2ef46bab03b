// The curriculum's coverage: every chapter of every course has its lessons,
// and the lessons together use every animation kind, every kind of target,
// the modifier keys, every drag mode and the exit frames at least once.
#pragma once

#include <string>
#include <vector>

#include "tools/lessonkit/Course.h"
#include "tools/lessonkit/Lesson.h"

namespace rescheck {

// The least a chapter and the whole curriculum must hold.
constexpr int kLessonsPerChapter = 2;
constexpr int kLessonsInAll = 100;

// The step-data animation kind a step plays ("" when it plays none): the
// builder's forms ("type", "run", "highlight", "reveal", "fade") name the
// kinds they set up.
std::string playedKind(const lessonkit::Animation& animation);

// What the outlines and lessons lack, one line each.
std::vector<std::string> curriculumProblems(const std::vector<lessonkit::CourseOutline>& outlines,
                                            const std::vector<const lessonkit::Lesson*>& lessons);

}  // namespace rescheck
