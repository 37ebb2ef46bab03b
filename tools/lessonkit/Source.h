// The indented text form shared by the course outlines and the lesson
// sources: one entry a line, a keyword and its value, children indented
// below their parent, verbatim text lines starting with "|", whole-line
// comments starting with "#".
//
//   chapter 1
//     title
//       en Getting started
//     lesson create-project
//   code ContentView.swift
//     | struct ContentView: View {
//
// Problems are reported as SourceError, whose message names the file and the
// line ("file:line: message").
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/InterfaceLanguages.h"

namespace lessonkit {

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Node {
    std::string key;    // the first word
    std::string value;  // the rest of the line, trimmed
    int line = 0;
    std::vector<Node> children;
    // The verbatim lines ("| text" gives "text"), with their line numbers.
    std::vector<std::string> text;
    std::vector<int> textLines;

    // The first child with the key, or null.
    const Node* child(const std::string& childKey) const;
};

// Parses the text of a source file into a root node (key and value empty)
// whose children are the top-level entries. Throws SourceError.
Node parseSource(const std::string& content, const std::string& fileName);
// Reads and parses a file. Throws SourceError when it cannot be read.
Node readSource(const std::string& path);

// Formats "file:line: message".
std::string where(const std::string& file, int line);
[[noreturn]] void fail(const std::string& file, int line, const std::string& message);

// Splits a value into words; "double quoted" words may hold spaces.
std::vector<std::string> splitWords(const std::string& value, const std::string& file, int line);

// A text in every interface language.
using Texts = std::array<std::string, kLanguageCount>;

// Reads the language lines ("cn ...", "en ...") among the node's children.
// Other children are left to the caller. Throws when a language is missing or
// given twice, or a text is empty.
Texts readTexts(const Node& node, const std::string& file, const std::string& what);
// True when the node's key is a language code.
bool isLanguageLine(const Node& node);

// Whole-file helpers.
std::string readFile(const std::string& path);
// Writes the bytes under a temporary name and renames it into place.
void writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace lessonkit
