/*
 * Splits source lines of Swift, Objective-C and C into coloured spans, one line at a time.
 * declaredTypes gathers the type names that a project's files declare, colorize uses them to tell
 * the project's types from others, and tokenColor turns a span's token into its colour. Lines have
 * to be passed in order with the same CodeState, which remembers a block comment or multiline
 * string left open by the line before. String literals and colorize call each other, so that code
 * inside an interpolation is coloured as code.
 */
#include "tools/lessonkit/screen/Syntax.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace lessonkit::screen {

// Colours are 0xRRGGBB. Plain leaves the switch and takes the near-black at the end.
uint32_t tokenColor(Token t)
{
    switch (t) {
    case Token::Keyword: return 0x9B2393;
    case Token::String: return 0xC41A16;
    case Token::Number: return 0x1C00CF;
    case Token::Comment: return 0x5D6C79;
    case Token::Type: return 0x3900A0;
    case Token::ProjectType: return 0x0B4F79;
    case Token::Attribute: return 0x815F03;
    case Token::Call: return 0x6C36A9;
    case Token::Preprocessor: return 0x643820;
    case Token::Plain: break;
    }
    return 0x1D1D1F;
}

namespace {

const std::set<std::string>& keywords()
{
    // Built once, on the first call. One set serves all the languages, so a C word such as "id" is
    // a keyword in Swift code too. Words with @ are stored with the sign because colorize looks
    // them up that way, and a word listed twice is kept once.
    static const std::set<std::string> k = {
        // Swift
        "import", "struct", "class", "enum", "protocol", "extension", "func", "var", "let", "if", "else", "guard",
        "return", "for", "in", "while", "repeat", "switch", "case", "default", "break", "continue", "some", "any",
        "private", "fileprivate", "public", "internal", "open", "static", "self", "Self", "true", "false", "nil",
        "init", "deinit", "throws", "throw", "try", "catch", "do", "async", "await", "mutating", "override", "final",
        "weak", "unowned", "lazy", "where", "as", "is", "inout", "typealias", "associatedtype", "defer", "super",
        "actor",
        // Objective-C and C
        "@interface", "@implementation", "@end", "@property", "@protocol", "@synthesize", "@class", "@autoreleasepool",
        "nonatomic", "strong", "copy", "assign", "readonly", "readwrite", "atomic", "id", "void", "int", "float",
        "double", "char", "BOOL", "YES", "NO", "const", "unsigned", "long", "return", "instancetype", "nullable",
        "nonnull", "NULL"};
    return k;
}

// A string literal from `start` (its opening quotes) whose text begins at i,
// up to its closing quotes ('"', or '"""' for a multiline literal): coloured
// as a string, except the expressions of its interpolations ("\(name)"),
// which are coloured as code. Gives the index after the literal, or the
// line's end with *open set if the literal goes on.
size_t stringLiteral(const std::string& s, size_t start, size_t i, bool multiline,
                     const std::set<std::string>& projectTypes, std::vector<Span>& spans, bool* open)
{
    const size_t n = s.size();
    // from marks the start of the string-coloured part that has not been pushed yet.
    size_t from = start;
    while (i < n) {
        // Has to come before the test for a plain escape, which would step over the parenthesis
        // and miss the interpolation.
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '(') {
            // The expression runs to the matching parenthesis; string
            // literals inside it may hold parentheses of their own.
            size_t j = i + 2;
            // depth starts at 1 for the parenthesis already passed. Without a matching one, j ends
            // at n.
            for (int depth = 1; j < n; ++j) {
                if (s[j] == '"') {
                    const size_t close = s.find('"', j + 1);
                    j = close == std::string::npos ? n - 1 : close;
                } else if (s[j] == '(') {
                    ++depth;
                } else if (s[j] == ')' && --depth == 0) {
                    break;
                }
            }
            // For "a\(b)c" with its quotes, the string spans are 0 to 4, up to and including the
            // opening parenthesis, and 5 to 8, from the closing one on. The b at 4 is left to
            // colorize.
            spans.push_back({from, i + 2, Token::String});
            // A state of its own keeps whatever the expression leaves open from reaching the
            // following lines.
            CodeState inner;
            for (const Span& sp : colorize(s.substr(i + 2, j - (i + 2)), projectTypes, &inner))
                spans.push_back({sp.from + i + 2, sp.to + i + 2, sp.token});
            // The closing parenthesis is the string's again.
            from = std::min(j, n);
            // If the expression never closed, from is n and i is n + 1, so the loop ends and no
            // empty span is added.
            i = from + 1;
            continue;
        }
        // Skips the escaped character as well, so that \" does not end the literal. A backslash at
        // the line's end takes i past n, which is why the end of the function returns n and not i.
        if (s[i] == '\\') {
            i += 2;
            continue;
        }
        if (multiline ? s.compare(i, 3, "\"\"\"") == 0 : s[i] == '"') {
            const size_t to = i + (multiline ? 3 : 1);
            spans.push_back({from, to, Token::String});
            *open = false;
            return to;
        }
        ++i;
    }
    if (from < n)
        spans.push_back({from, n, Token::String});
    *open = true;
    return n;
}

}  // namespace

// The spans come in order and do not overlap; text without a span is plain. state must not be
// null, and it is both read and updated.
std::vector<Span> colorize(const std::string& s, const std::set<std::string>& projectTypes, CodeState* state)
{
    std::vector<Span> spans;
    size_t i = 0;
    const size_t n = s.size();
    if (state->comment) {
        const size_t end = s.find("*/");
        const size_t to = end == std::string::npos ? n : end + 2;
        spans.push_back({0, to, Token::Comment});
        if (end == std::string::npos)
            return spans;
        state->comment = false;
        i = to;
    } else if (state->multilineString) {
        // The literal was opened on an earlier line, so there are no opening quotes to skip and
        // both indexes are 0.
        i = stringLiteral(s, 0, 0, true, projectTypes, spans, &state->multilineString);
    }
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            spans.push_back({i, n, Token::Comment});
            break;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t to = end == std::string::npos ? n : end + 2;
            spans.push_back({i, to, Token::Comment});
            if (end == std::string::npos)
                state->comment = true;
            i = to;
            continue;
        }
        // Tested before the single quote, which would otherwise read the first two quotes as an
        // empty string.
        if (s.compare(i, 3, "\"\"\"") == 0) {
            i = stringLiteral(s, i, i + 3, true, projectTypes, spans, &state->multilineString);
            continue;
        }
        if (c == '"' || (c == '@' && i + 1 < n && s[i + 1] == '"')) {
            // open is dropped on purpose: a one-line literal without its closing quote is coloured
            // to the line's end, and the next line starts afresh.
            bool open = false;
            i = stringLiteral(s, i, i + (c == '@' ? 2 : 1), false, projectTypes, spans, &open);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '_'))
                ++j;
            spans.push_back({i, j, Token::Number});
            i = j;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#') {
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            const std::string word = s.substr(i, j - i);
            Token t = Token::Plain;
            // The order decides: "@interface" is found among the keywords before the @ test makes
            // other such words attributes, and a project type is recognised before the capital
            // letter would make it a general type. A call needs a dot before and a parenthesis
            // after, so padding in ".padding(" is one and a bare "print(" stays plain.
            if (c == '#')
                t = word == "#Preview" ? Token::Attribute : Token::Preprocessor;
            else if (keywords().count(word))
                t = Token::Keyword;
            else if (c == '@')
                t = Token::Attribute;
            else if (projectTypes.count(word))
                t = Token::ProjectType;
            else if (std::isupper(static_cast<unsigned char>(c)))
                t = Token::Type;
            else if (j < n && s[j] == '(' && i > 0 && s[i - 1] == '.')
                t = Token::Call;
            if (c == '#' && t == Token::Preprocessor) {
                // The rest of the directive line.
                spans.push_back({i, n, t});
                break;
            }
            if (t != Token::Plain)
                spans.push_back({i, j, t});
            // Moves past the whole word even when it is plain, so "myString" is not read again
            // from its capital S.
            i = j;
            continue;
        }
        ++i;
    }
    return spans;
}

std::set<std::string> declaredTypes(const std::map<std::string, std::vector<std::string>>& files)
{
    std::set<std::string> types;
    for (const auto& [name, lines] : files) {
        for (const std::string& l : lines) {
            for (const char* kw : {"struct ", "class ", "enum ", "protocol ", "@interface ", "@implementation "}) {
                size_t at = l.find(kw);
                // Rejects a keyword that is the tail of a longer word, as in "subclass ". Only the
                // first occurrence of each keyword in a line is looked at.
                if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(l[at - 1]))))
                    continue;
                at += std::strlen(kw);
                size_t end = at;
                while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_'))
                    ++end;
                // In "struct Card: View" the name runs from 7 to 11, giving "Card". With "enum {"
                // no name follows and nothing is added. "class func" adds "func", which colorize
                // still colours as a keyword because it tests those first.
                if (end > at)
                    types.insert(l.substr(at, end - at));
            }
        }
    }
    return types;
}

}  // namespace lessonkit::screen
