/*
 * Reads the text file into two maps with the same keys, one holding the texts and one the line
 * numbers they came from. load takes in the whole file and hands it to parse, which goes line by
 * line and remembers the current key for the language lines under it. The lookups then only read
 * the maps, and missing is built on find, so a gap in the translations is reported there and not
 * as a parse error.
 */
#include "tools/artgen/Texts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/artmanifest/ArtManifest.h"

namespace artgen {

namespace {

// Only a backslash followed by n is replaced; any other backslash, even a last one, is kept as it
// stands.
std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

bool Texts::load(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string message;
    if (!parse(text.str(), &message)) {
        if (error)
            *error = path + ": " + message;
        return false;
    }
    return true;
}

// Adds to what is already loaded and stops at the first bad line, keeping the entries read before
// it.
bool Texts::parse(const std::string& text, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    std::string key;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary mode, so a CRLF ending leaves its CR here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string at = "line " + std::to_string(number) + ": ";
        if (first == 0) {
            key = line;
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
                key.pop_back();
            // Creates the key even if no text follows, so that keys() lists it and missing() can
            // report it.
            _texts[key];
            // emplace keeps the first number when a key is repeated; its later language lines join
            // the same entry.
            _lines[key].emplace("", number);
            continue;
        }
        if (key.empty()) {
            if (error)
                *error = at + "a text before any key";
            return false;
        }
        // In "  cn Hello" first is 2 and blank is 4, giving the code "cn" and the text "Hello".
        // Further blanks belong to the text.
        const size_t blank = line.find(' ', first);
        const std::string code = line.substr(first, blank == std::string::npos ? std::string::npos : blank - first);
        bool known = false;
        for (const std::string& c : artmanifest::allLanguages())
            known = known || c == code;
        if (!known || blank == std::string::npos) {
            if (error)
                *error = at + "expected a language code and a text";
            return false;
        }
        // emplace does not overwrite, so a second text in the same language shows up as a failed
        // insertion.
        if (!_texts[key].emplace(code, unescape(line.substr(blank + 1))).second) {
            if (error)
                *error = at + key + " has two texts in " + code;
            return false;
        }
        _lines[key][code] = number;
    }
    return true;
}

const std::string* Texts::find(const std::string& key, const std::string& language) const
{
    const auto k = _texts.find(key);
    if (k == _texts.end())
        return nullptr;
    const auto l = k->second.find(language);
    // The pointer leads into the map and stays good as long as the entry and this object exist.
    return l == k->second.end() ? nullptr : &l->second;
}

int Texts::line(const std::string& key, const std::string& language) const
{
    const auto k = _lines.find(key);
    if (k == _lines.end())
        return 0;
    const auto l = k->second.find(language);
    // at("") finds an entry because parse stores the key's own line before any language line.
    return l == k->second.end() ? k->second.at("") : l->second;
}

// Sorted by the map's string order, not in the order of the file.
std::vector<std::string> Texts::keys() const
{
    std::vector<std::string> all;
    for (const auto& entry : _texts)
        all.push_back(entry.first);
    return all;
}

// A key that is not in the file gives one problem for each language.
std::vector<std::string> Texts::missing(const std::vector<std::string>& keys) const
{
    std::vector<std::string> problems;
    for (const std::string& key : keys) {
        for (const std::string& language : artmanifest::allLanguages()) {
            const std::string* text = find(key, language);
            if (!text || text->empty())
                problems.push_back("the text " + key + " has no " + language + " version");
        }
    }
    return problems;
}

}  // namespace artgen
