// The resource check: proves the application package complete and consistent.
// Each concern (art, course and lessons, interface texts, question banks) adds
// its checks in a file of its own and registers them here.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {
struct PlistNode;
}

namespace rescheck {

// Where the check looks.
struct Inputs {
    std::string package;  // the built application package (the resources folder)
    std::string sources;  // the repository's resources/ folder (content sources)
    std::string site;     // the content-server site laid out by the build ("" when not given)
};

// Problems found: one clear line each.
class Problems {
public:
    void add(const std::string& line) { _lines.push_back(line); }
    const std::vector<std::string>& lines() const { return _lines; }
    bool empty() const { return _lines.empty(); }

private:
    std::vector<std::string> _lines;
};

using CheckFunction = std::function<void(const Inputs&, Problems&)>;

// Registers a check under a name; used from static initialisers of the
// check files (the program links them directly, so none is dropped).
bool registerCheck(const char* name, CheckFunction check);

// The text in double quotes, as problem lines show names and values.
inline std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

// The text of a dictionary's string entry `key`; null when the dictionary
// has no such entry or it is not a string.
const std::string* stringEntry(const host::PlistNode& dict, const char* key);
// The same as a text: empty when there is none.
std::string textEntry(const host::PlistNode& dict, const char* key);
// A number entry, or a text read as atol reads it; 0 when there is none.
long integerEntry(const host::PlistNode& dict, const char* key);
// A boolean entry, a number other than 0, or a text other than "0" and
// "false"; false when there is none.
bool flagEntry(const host::PlistNode& dict, const char* key);

// Runs every registered check (or only those named) and returns the problems.
Problems runChecks(const Inputs& inputs, const std::vector<std::string>& only = {});

}  // namespace rescheck
