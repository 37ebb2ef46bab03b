// The layering check: dependencies between the folders of host/, engine/ and
// app/ point down, in the order of the design, and members are defined
// beside their class; those folders and tools/ keep the house style of
// includes, headers and constants. What the design lets a lower layer reach
// upward is listed, one line each with its reason, in
// tests/layering/exceptions.txt.
#pragma once

#include <string>
#include <vector>

namespace layering {

// A file of the tree: its path from the project root ("engine/scene/Node.h")
// and its text.
struct SourceFile {
    std::string path;
    std::string text;
};

// One broken rule: where (a path with a line number) and what.
struct Finding {
    std::string where;
    std::string message;
};

// The rank of the folder a file belongs to; folders of equal rank are
// siblings and never include each other. -1 for files of no layer.
int rankOf(const std::string& path);
// The layer folder of a file ("engine/scene" for
// "engine/scene/actions/Action.h"); empty for files of no layer.
std::string layerOf(const std::string& path);

// Checks every file of `files` (headers and .cpp files of host/, engine/,
// app/ and tools/) against the rules, allowing what `exceptions` (the
// text of the exceptions file, named `exceptionsPath` in findings) lists:
// - a header never includes a header of a higher layer or a sibling;
// - a .cpp file does so only where the exceptions list the include;
// - a quoted include names its header by its path from engine/ or app/
//   (the engine's and the application's headers) or from the project root
//   (host/'s and the tools': "tools/lessonkit/Lesson.h", also in tools/),
//   never relative to the including file ("../Lesson.h") or from a folder
//   that is no include root ("lessonkit/Lesson.h");
// - only host/ (and the tools, which stand above every layer) includes the
//   headers of SDL, EGL, curl, Pango, Cairo, libplist, libsndfile, espeak-ng
//   and GStreamer;
// - a .cpp file defines members only of classes whose header is in its own
//   folder, unless the exceptions list the member;
// - a constant of a .cpp file's own (at namespace scope) is kCamelCase;
// - a header opens with a comment line saying what it holds;
// - every line of the exceptions names a .cpp file, what it includes or
//   defines and a reason, and still matches the tree.
std::vector<Finding> check(const std::vector<SourceFile>& files, const std::string& exceptions,
                           const std::string& exceptionsPath);

// Reads every .h and .cpp file under root/host, root/engine, root/app and
// root/tools, with paths from `root`.
std::vector<SourceFile> readTree(const std::string& root);

// Checks the .cpp files of the test programs (under tests/, but for the
// support library, this check, and the fuzz harnesses and sanitizer probes,
// which are programs of their own): they compile in unity batches, so a file
// keeps its own names in a namespace named after it, never an anonymous one,
// where they would meet another file's.
std::vector<Finding> checkTests(const std::vector<SourceFile>& files);

// Reads every .cpp file under root/tests, with paths from `root`.
std::vector<SourceFile> readTests(const std::string& root);

}  // namespace layering
