/*
 * Turns the text source into a table indexed by text number and collects what is wrong with it
 * instead of stopping at the first problem. readFile loads the bytes, parse goes through them line
 * by line, and checkComplete then looks for what is absent or shared between blocks, which can be
 * judged only once the whole file is read. Inside parse, a header line selects the block that the
 * translation lines after it fill. A Source is returned even when there are problems, so callers
 * must look at the problem list before relying on it.
 */
#include "tools/texts/TextSource.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace texts {

namespace {

// Carriage returns count as blanks, so files with CRLF line ends parse the same as those with LF.
std::string trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    const size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

}  // namespace

// Takes the payload bits of the lead byte, adds six from each following byte, then checks the
// resulting code. E2 82 AC, for instance, gives 0x2, 0x82 and at last 0x20AC. An empty string is
// valid.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence is at i + extra, so this must come before the loop that
        // reads it; it catches a character cut off by the end.
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        // `min` rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence
        // must reach. Lead bytes F5 to F7 pass the mask above but end up over 0x10FFFF, and
        // surrogates are not characters.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// Three bytes are the most needed, as the caller passes four hexadecimal digits at most. 0xE9
// becomes C3 A9.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

// On failure `out` holds the part resolved so far and `why` the reason; `why` is left alone on
// success.
bool unescape(const std::string& in, std::string& out, std::string& why)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        if (i + 1 >= in.size()) {
            why = "a backslash ends the text";
            return false;
        }
        const char kind = in[++i];
        if (kind == 'n') {
            out += '\n';
        } else if (kind == '\\') {
            out += '\\';
        } else if (kind == 'u') {
            // substr stops at the end of the text, so a short escape is caught by the size test.
            const std::string digits = in.substr(i + 1, 4);
            const bool hex = digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            });
            if (!hex) {
                why = "\\u needs four hexadecimal digits";
                return false;
            }
            const unsigned code = static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 16));
            if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
                why = "\\u" + digits + " is not a character";
                return false;
            }
            appendUtf8(out, code);
            // Skips the four digits; the loop's own step then moves past the last of them.
            i += 4;
        } else {
            why = std::string("unknown escape \\") + kind;
            return false;
        }
    }
    return true;
}

namespace {

// "[n Name] what it is for" or "[n] unused": false when the line is not a
// header. `number` is -1 (and `why` says why) when it is a header of no use.
bool parseHeader(const std::string& line, int& number, std::string& name, std::string& rest, std::string& why)
{
    if (line.empty() || line[0] != '[')
        return false;
    const size_t close = line.find(']');
    if (close == std::string::npos) {
        why = "a header needs a closing \"]\"";
        number = -1;
        return true;
    }
    const std::string inside = line.substr(1, close - 1);
    const size_t space = inside.find(' ');
    const std::string digits = inside.substr(0, space);
    // Three digits at most keep the number under 1000, which bounds the table parse grows to fit
    // it. "[ 5]" fails here, because nothing stands before the space.
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        why = "\"" + digits + "\" is not a text number";
        number = -1;
        return true;
    }
    name = space == std::string::npos ? std::string() : trim(inside.substr(space + 1));
    const bool letters = std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
    // A space promises a name, so "[12 ]" is an error while "[12]" passes with an empty name,
    // which checkComplete reports later if the text is used.
    if (space != std::string::npos && (name.empty() || name[0] < 'A' || name[0] > 'Z' || !letters)) {
        why = "\"" + name + "\" is not a text name: letters and digits, starting with a capital";
        number = -1;
        return true;
    }
    if (name == "Count") {
        why = "\"Count\" is not a text name: kTextCount is the number of texts";
        number = -1;
        return true;
    }
    number = std::atoi(digits.c_str());
    rest = trim(line.substr(close + 1));
    return true;
}

}  // namespace

Source parse(const std::string& contents, std::vector<Problem>& problems)
{
    Source source;
    Text* current = nullptr;
    int currentNumber = -1;
    std::istringstream stream(contents);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(stream, raw)) {
        ++lineNumber;
        auto problem = [&](const std::string& message) { problems.push_back({lineNumber, message}); };
        if (!validUtf8(raw)) {
            problem("the line is not UTF-8");
            continue;
        }
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;

        int number = -1;
        std::string name;
        std::string rest;
        std::string why;
        if (parseHeader(line, number, name, rest, why)) {
            // Cleared before anything can fail, so translations under a rejected or repeated
            // header are not added to the previous block. The resize below may also move the
            // texts, which would leave the old pointer dangling.
            current = nullptr;
            currentNumber = -1;
            if (number < 0) {
                problem(why);
                continue;
            }
            // Numbers skipped on the way become entries with `present` false, which is how
            // checkComplete finds gaps. Blocks may therefore come in any order.
            if (static_cast<size_t>(number) >= source.texts.size())
                source.texts.resize(static_cast<size_t>(number) + 1);
            Text& text = source.texts[static_cast<size_t>(number)];
            if (text.present) {
                problem("text " + std::to_string(number) + " is repeated (first at line " + std::to_string(text.line) +
                        ")");
                continue;
            }
            text.present = true;
            text.line = lineNumber;
            text.unused = rest == "unused";
            if (text.unused && !name.empty())
                problem("text " + std::to_string(number) + " is marked unused but has a name");
            else
                text.name = name;
            text.purpose = rest;
            current = &text;
            currentNumber = number;
            continue;
        }

        // "code = text"; "code =" is a translation left empty.
        size_t equals = line.find(" = ");
        // trim has removed the blank after a final "=", so an empty translation no longer contains
        // " = ".
        if (equals == std::string::npos && line.size() >= 2 && line.compare(line.size() - 2, 2, " =") == 0)
            equals = line.size() - 2;
        const std::string code = equals == std::string::npos ? "" : line.substr(0, equals);
        // The first " = " splits the line, so the text may contain others; a code with a space in
        // it is taken for a stray line.
        if (equals == std::string::npos || code.empty() || code.find(' ') != std::string::npos) {
            problem("expected \"[n]\" or \"code = text\"");
            continue;
        }
        const int language = languageIndex(code);
        if (language < 0) {
            problem("\"" + code + "\" is not an interface language");
            continue;
        }
        if (!current) {
            problem("a translation outside a text block");
            continue;
        }
        const std::string label = "text " + std::to_string(currentNumber);
        // Only the block's header decides this, so the translation is reported and dropped.
        if (current->unused) {
            problem(label + " is marked unused but has a " + code + " translation");
            continue;
        }
        Translation& translation = current->translations[language];
        if (translation.present) {
            problem(label + " has a second " + code + " translation (first at line " +
                    std::to_string(translation.line) + ")");
            continue;
        }
        std::string text;
        // For "code =" equals is 4 and the size 6; substr(7) would throw, so the length is tested
        // first.
        const std::string written = equals + 3 <= line.size() ? line.substr(equals + 3) : "";
        if (!unescape(trim(written), text, why)) {
            problem(label + " " + code + ": " + why);
            continue;
        }
        translation.present = true;
        translation.line = lineNumber;
        translation.text = text;
    }
    return source;
}

void checkComplete(const Source& source, std::vector<Problem>& problems)
{
    if (source.texts.empty())
        problems.push_back({0, "there are no texts"});
    // Maps each name to the first text that has it; emplace leaves that entry in place, so every
    // later duplicate is reported against the same number.
    std::map<std::string, size_t> named;
    for (size_t n = 0; n < source.texts.size(); ++n) {
        const Text& text = source.texts[n];
        const std::string label = "text " + std::to_string(n);
        if (!text.present) {
            problems.push_back({0, label + " is missing"});
            continue;
        }
        if (text.unused)
            continue;
        if (text.name.empty()) {
            problems.push_back({text.line, label + " has no name"});
        } else {
            const auto first = named.emplace(text.name, n);
            if (!first.second)
                problems.push_back({text.line, label + " has the name " + text.name + " of text " +
                                                   std::to_string(first.first->second)});
        }
        for (int l = 0; l < kLanguageCount; ++l) {
            // A missing translation is reported at the block's header, an empty one at its own
            // line.
            const Translation& translation = text.translations[l];
            if (!translation.present)
                problems.push_back({text.line, label + " has no " + kLanguageCodes[l] + " translation"});
            else if (translation.text.empty())
                problems.push_back({translation.line, label + " has an empty " + kLanguageCodes[l] + " translation"});
        }
    }
}

Source readFile(const std::string& path, std::vector<Problem>& problems)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problems.push_back({0, "cannot be read"});
        return Source();
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // Collected apart, so that sorting leaves alone the problems the caller already had.
    std::vector<Problem> found;
    Source source = parse(contents.str(), found);
    checkComplete(source, found);
    std::stable_sort(found.begin(), found.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    problems.insert(problems.end(), found.begin(), found.end());
    return source;
}

}  // namespace texts
