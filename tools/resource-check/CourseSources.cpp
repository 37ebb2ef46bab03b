/*
 * Loads the course outlines and their lessons as source trees and picks out the nodes that hold
 * texts for the learner. readCourseSources parses one outline at a time and follows its chapters
 * to the lesson files, so each outline's tree stands before its lessons' trees in the result.
 * textNodes then walks one such tree and labels the nodes by their keys. A source error becomes a
 * problem in the caller's list and reading goes on.
 */
#include "tools/resource-check/CourseSources.h"

#include <cstdlib>
#include <set>

#include "tools/lessonkit/Course.h"

namespace rescheck {
namespace {

bool readTree(const std::string& sources, const std::string& file, bool lesson, std::vector<SourceTree>& trees,
              Problems& problems)
{
    try {
        // Parsing finishes before push_back runs, so a SourceError adds no tree, and trees.back()
        // is this file's tree only after a true return.
        trees.push_back({file, lesson, lessonkit::parseSource(lessonkit::readFile(sources + "/" + file), file)});
        return true;
    } catch (const lessonkit::SourceError& e) {
        problems.add(e.what());
        return false;
    }
}

}  // namespace

std::vector<SourceTree> readCourseSources(const std::string& sources, Problems& problems)
{
    std::vector<SourceTree> trees;
    for (int c = 1; c <= lessonkit::kCourseCount; ++c) {
        if (!readTree(sources, "course/course" + std::to_string(c) + ".outline", false, trees, problems))
            continue;
        // A copy, because readTree appends to trees below and a reallocation would leave a
        // reference into it dangling.
        const lessonkit::Node outline = trees.back().root;
        const lessonkit::Node* number = outline.child("course");
        // atoi gives 0 for text without a leading number, which the range test rejects along with
        // a missing node.
        const int course = number ? std::atoi(number->value.c_str()) : 0;
        if (course < 1 || course > lessonkit::kCourseCount)
            continue;  // the outline's reader says why
        const std::string folder = std::string("lessons/") + lessonkit::courseInfo(course).lessonFolder + "/";
        std::set<std::string> listed;
        for (const lessonkit::Node& chapter : outline.children) {
            if (chapter.key != "chapter")
                continue;
            for (const lessonkit::Node& lesson : chapter.children) {
                // The insert comes last, so only named lessons enter the set; a slug repeated in
                // this outline gives false and is not read again.
                if (lesson.key == "lesson" && !lesson.value.empty() && listed.insert(lesson.value).second)
                    readTree(sources, folder + lesson.value + ".lesson", true, trees, problems);
            }
        }
    }
    return trees;
}

// The results point into the tree, so it must outlive them unchanged.
std::vector<TextNode> textNodes(const SourceTree& tree)
{
    std::vector<TextNode> texts;
    int step = 0;
    for (const lessonkit::Node& entry : tree.root.children) {
        if (tree.lesson) {
            if (entry.key == "step" || entry.key == "end") {
                ++step;
                const bool closing = entry.key == "end";
                texts.push_back({&entry, closing ? "the closing screen" : "step " + std::to_string(step), closing});
            }
        } else if (entry.key == "title") {
            texts.push_back({&entry, "the course title"});
        } else if (entry.key == "tip") {
            texts.push_back({&entry, "a tip"});
        } else if (entry.key == "chapter") {
            for (const lessonkit::Node& c : entry.children) {
                if (c.key == "title")
                    texts.push_back({&c, "the title of chapter " + entry.value});
                else if (c.key == "lesson")
                    texts.push_back({&c, "the title of lesson " + inQuotes(c.value)});
            }
        }
    }
    return texts;
}

}  // namespace rescheck
