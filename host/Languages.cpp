/*
 * Works out the user's languages from the locale environment variables, as a list of tags with the
 * most preferred first. preferredLanguages reads the variables, has languageTagFromLocale turn
 * each locale name into a tag or refuse it with an empty string, and collects the results through
 * addTag.
 */
#include "host/Languages.h"

#include <algorithm>
#include <cstdlib>

namespace host {

namespace {

// Plain range checks do not depend on the C library's current locale, and bytes of UTF-8 sequences
// simply fail them.
bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The locale of messages: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty.
std::string messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

bool isPosixLocale(const std::string& locale)
{
    // The codeset and modifier are cut off first, so "C.UTF-8" counts as "C".
    const std::string base = locale.substr(0, locale.find_first_of(".@"));
    return base == "C" || base == "POSIX";
}

void addTag(std::vector<std::string>& tags, const std::string& tag)
{
    // A repeated tag keeps its earlier, more preferred place.
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
}

}  // namespace

// "pt_BR.UTF-8" gives "pt-BR", "zh_hant_tw" gives "zh-Hant-TW" and "sr_RS@latin" gives "sr-RS".
// One bad piece refuses the whole name.
std::string languageTagFromLocale(const std::string& locale)
{
    // Tested first, since the single letter "C" would fail the length check below.
    if (isPosixLocale(locale)) return "en";
    const std::string base = locale.substr(0, locale.find_first_of(".@"));
    std::string tag;
    size_t start = 0;
    for (int part = 0;; ++part) {
        size_t end = base.find_first_of("_-", start);
        const std::string piece = base.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == 0) {
            if (piece.size() < 2 || piece.size() > 3 || !std::all_of(piece.begin(), piece.end(), isAsciiLetter))
                return "";
            for (char c : piece) tag += lower(c);
        } else {
            // A trailing separator, as in "en_", leaves an empty last piece and is refused here.
            if (piece.empty() || piece.size() > 8) return "";
            if (!std::all_of(piece.begin(), piece.end(), [](char c) { return isAsciiLetter(c) || isAsciiDigit(c); }))
                return "";
            tag += '-';
            // Two characters, or three digits as in "es_419".
            if (piece.size() == 2 || (piece.size() == 3 && std::all_of(piece.begin(), piece.end(), isAsciiDigit))) {
                for (char c : piece) tag += upper(c);  // a region
            } else if (piece.size() == 4 && std::all_of(piece.begin(), piece.end(), isAsciiLetter)) {
                tag += upper(piece[0]);  // a script
                for (size_t i = 1; i < piece.size(); ++i) tag += lower(piece[i]);
            } else {
                for (char c : piece) tag += lower(c);
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return tag;
}

std::vector<std::string> preferredLanguages()
{
    std::vector<std::string> tags;
    const std::string locale = messagesLocale();
    // LANGUAGE counts only beside a real locale; with none set, or with "C", it is ignored.
    const bool posix = locale.empty() || isPosixLocale(locale);
    if (!posix) {
        const char* list = std::getenv("LANGUAGE");
        if (list != nullptr) {
            std::string entries = list;
            size_t start = 0;
            // For "de:fr" start goes 0, 3, 6 and the loop ends; a start equal to the size yields
            // just an empty entry, which is skipped.
            while (start <= entries.size()) {
                size_t end = entries.find(':', start);
                if (end == std::string::npos) end = entries.size();
                const std::string entry = entries.substr(start, end - start);
                if (!entry.empty()) addTag(tags, languageTagFromLocale(entry));
                start = end + 1;
            }
        }
    }
    // The locale comes after the list: LANGUAGE "de:fr" with LANG "fr_FR.UTF-8" gives de, fr,
    // fr-FR.
    if (!locale.empty()) addTag(tags, languageTagFromLocale(locale));
    // Reached when no variable is set or each name was refused, so callers always get at least one
    // tag.
    if (tags.empty()) tags.push_back("en");
    return tags;
}

}  // namespace host
