// Syntax colouring of Swift and Objective-C for the code the lesson screens
// show: the spans of a line and their colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lessonkit::screen {

enum class Token { Plain, Keyword, String, Number, Comment, Type, ProjectType, Attribute, Call, Preprocessor };

struct Span {
    size_t from;
    size_t to;
    Token token;
};

// Where a line of code starts: inside a block comment or inside a multiline
// string literal that an earlier line opened.
struct CodeState {
    bool comment = false;
    bool multilineString = false;
};

uint32_t tokenColor(Token t);
std::vector<Span> colorize(const std::string& s, const std::set<std::string>& projectTypes, CodeState* state);
std::set<std::string> declaredTypes(const std::map<std::string, std::vector<std::string>>& files);

}  // namespace lessonkit::screen
