// The source of the interface texts (resources/texts/interface.txt): blocks
// "[n] what it is for", one line "code = text" per language in each, or
// "[n] unused" for a number no screen shows. Read by the generator that
// compiles the texts into the application and by the resource check.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace texts {

constexpr int kTextCount = 73;
constexpr int kLanguageCount = 7;
// The interface languages, in the order of the table.
extern const char* const kLanguages[kLanguageCount];

struct Translation {
    bool present = false;
    int line = 0;      // 1-based line of the file
    std::string text;  // UTF-8, escapes resolved
};

struct Text {
    bool present = false;  // a block of this number exists
    bool unused = false;   // "[n] unused"
    int line = 0;          // line of the block's header
    std::array<Translation, kLanguageCount> translations;
};

// One problem found in the source, at a line of the file (0 for the file as
// a whole).
struct Problem {
    int line = 0;
    std::string message;
};

struct Source {
    std::array<Text, kTextCount> texts;
};

// Reads the contents of a source file. Every problem of form (a line that
// is neither a header, a translation, a comment nor blank; an unknown
// language; a number out of range or repeated; a translation repeated or
// outside a block; a bad escape; bytes that are not UTF-8) is added to
// `problems`; the rest of the file is still read.
Source parse(const std::string& contents, std::vector<Problem>& problems);

// Adds a problem for every number without a block and for every used text
// that lacks a translation (missing or empty), at the line of its block.
void checkComplete(const Source& source, std::vector<Problem>& problems);

// parse then checkComplete on the file at `path`; a file that cannot be read
// is one problem. The problems come sorted by line.
Source readFile(const std::string& path, std::vector<Problem>& problems);

// The text conventions, shared with the question banks' source: true when
// the bytes are well-formed UTF-8; "\n", "\\" and "\uXXXX" resolved, false
// with the reason on a bad escape.
bool validUtf8(const std::string& s);
bool unescape(const std::string& in, std::string& out, std::string& why);

}  // namespace texts
