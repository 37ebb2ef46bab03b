// The course outlines and the lesson sources they list, read as source
// trees (lessonkit/Source.h) for the checks that look at their texts only:
// they see every text of a file even where the outline or lesson reader
// would stop at the first fault.
#pragma once

#include <string>
#include <vector>

#include "tools/resource-check/Check.h"
#include "tools/lessonkit/Source.h"

namespace rescheck {

struct SourceTree {
    std::string file;  // relative to the sources folder ("lessons/swift/optionals.lesson")
    bool lesson = false;
    lessonkit::Node root;
};

// course/course1.outline to course5.outline, each followed by the lessons it
// lists (each once). A file that cannot be read or parsed is one problem and
// is left out.
std::vector<SourceTree> readCourseSources(const std::string& sources, Problems& problems);

// A node of a source tree whose language lines are one text the learner
// reads, and what that text is: "the course title", "a tip", "the title of
// chapter 2", "the title of lesson \"state\"" in an outline; "step 3" (the
// step's explanation) or "the closing screen" in a lesson.
struct TextNode {
    const lessonkit::Node* node = nullptr;
    std::string what;
    bool optional = false;  // the closing screen's texts may all be left out
};

// The texts of an outline or a lesson, in the order of the file.
std::vector<TextNode> textNodes(const SourceTree& tree);

}  // namespace rescheck
