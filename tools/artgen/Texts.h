// The texts that the art carries (chapter names, captions), in the seven
// interface languages, read from resources/art/texts.txt:
//
//   key                  a line that starts in the first column
//     cn text            then one line per language: the code, a blank and
//     en text            the text ("\n" in it breaks the line)
//
// "#" at the start of a line makes it a comment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace artgen {

class Texts {
public:
    // False with "path: line N: message" for a language line before any key,
    // an unknown language code or a language given twice for a key.
    bool load(const std::string& path, std::string* error);
    bool parse(const std::string& text, std::string* error);

    // The text of a key in a language; null when missing.
    const std::string* find(const std::string& key, const std::string& language) const;

    // The line of a key's text in a language, or of the key itself when
    // `language` is empty or the key has no text in it; 0 for an unknown key.
    int line(const std::string& key, const std::string& language = "") const;

    // Every key, in order.
    std::vector<std::string> keys() const;
    // The problems of the keys that lack a language or whose text in it is
    // empty: one line each.
    std::vector<std::string> missing(const std::vector<std::string>& keys) const;

private:
    std::map<std::string, std::map<std::string, std::string>> _texts;
    std::map<std::string, std::map<std::string, int>> _lines;  // per key: "" for the key's line, then per language
};

}  // namespace artgen
