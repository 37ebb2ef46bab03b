// The source of the interface texts (resources/texts/interface.txt): blocks
// "[n Name] what it is for", one line "code = text" per language in each,
// or "[n] unused" for a number no screen shows. The numbers run from 0
// without a gap; their count and the names are the source's own. Read by
// the generator that compiles the texts and their names into the
// application and by the resource check.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/InterfaceLanguages.h"

namespace texts {

struct Translation {
    bool present = false;
    int line = 0;      // 1-based line of the file
    std::string text;  // UTF-8, escapes resolved
};

struct Text {
    bool present = false;  // a block of this number exists
    bool unused = false;   // "[n] unused"
    int line = 0;          // line of the block's header
    std::string name;      // the name the code knows the text by
    std::string purpose;   // what the header says the text is for
    std::array<Translation, kLanguageCount> translations;
};

// One problem found in the source, at a line of the file (0 for the file as
// a whole).
struct Problem {
    int line = 0;
    std::string message;
};

struct Source {
    // Indexed by text number, up to the highest number the source has.
    std::vector<Text> texts;
};

// Reads the contents of a source file. Every problem of form (a line that
// is neither a header, a translation, a comment nor blank; an unknown
// language; a number or a name that is not one; a number repeated; a name
// or a translation on an unused text; a translation repeated or outside a
// block; a bad escape; bytes that are not UTF-8) is added to `problems`;
// the rest of the file is still read.
Source parse(const std::string& contents, std::vector<Problem>& problems);

// Adds a problem for every number below the highest without a block, for
// every used text without a name or with another text's name, and for
// every used text that lacks a translation (missing or empty), at the line
// of its block.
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
