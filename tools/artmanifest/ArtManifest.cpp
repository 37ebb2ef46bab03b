/*
 * Reads the text that lists the package's art and sound files, and answers queries about the
 * result. load() hands a file's content to parse(), which takes one statement a line, acts on its
 * first word and sends names with braces through expandBraces(). Sheet statements fill the sheet
 * opened last, so the order of lines matters, and the first error ends the parse. The Manifest
 * keeps sheets in compact form; framesOf() and sheetFiles() work out the full lists on each call.
 * What sheetFiles() and findSheet() return points into the Manifest, which must outlive it
 * unchanged.
 */
#include "tools/artmanifest/ArtManifest.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/InterfaceLanguages.h"

namespace artmanifest {

namespace {

// Returns false in every case, so a caller can report and leave in one statement; a null error
// drops the message.
bool fail(std::string* error, const std::string& message)
{
    if (error)
        *error = message;
    return false;
}

std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Takes plain digits only, so a sign or a space is refused, and leaves out alone on failure. The
// limit of nine digits keeps the value at 999999999 or less, which a 32-bit int holds, so atoi
// cannot overflow.
bool parseInt(const std::string& text, int& out)
{
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    out = std::atoi(text.c_str());
    return true;
}

// "a..b" of two numbers or two letters.
bool expandRange(const std::string& body, std::vector<std::string>& out)
{
    // The first ".." splits the body, so "1...3" leaves ".3" as its end and is refused.
    const size_t dots = body.find("..");
    if (dots == std::string::npos)
        return false;
    const std::string from = body.substr(0, dots);
    const std::string to = body.substr(dots + 2);
    int a = 0;
    int b = 0;
    if (parseInt(from, a) && parseInt(to, b)) {
        if (a > b)
            return false;
        // The numbers are written anew without leading zeros: "08..10" gives 8, 9, 10.
        for (int i = a; i <= b; ++i)
            out.push_back(std::to_string(i));
        return true;
    }
    // Both ends must have the same case, since in ASCII a range such as "Z..a" would take in the
    // punctuation between the two alphabets.
    if (from.size() == 1 && to.size() == 1 && std::isalpha(static_cast<unsigned char>(from[0])) &&
        std::isalpha(static_cast<unsigned char>(to[0])) && from[0] <= to[0] &&
        std::islower(static_cast<unsigned char>(from[0])) == std::islower(static_cast<unsigned char>(to[0]))) {
        for (char c = from[0]; c <= to[0]; ++c)
            out.emplace_back(1, c);
        return true;
    }
    return false;
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& allLanguages()
{
    static const std::vector<std::string> codes(std::begin(kLanguageCodes), std::end(kLanguageCodes));
    return codes;
}

std::string languagePrefix(const std::string& language)
{
    return language == "cn" ? std::string() : language;
}

std::string avatarFrame(int chapter, int lesson)
{
    return "menu" + std::to_string(chapter) + "_avarta" + std::to_string(lesson) + ".png";
}

std::vector<std::string> Manifest::framesOf(const Sheet& sheet) const
{
    std::vector<std::string> frames = sheet.frames;
    for (const Avatars& a : sheet.avatars) {
        const auto counts = lessonCounts.find(a.course);
        // parse() refuses avatars without lesson counts or past the last chapter; this test and
        // the one on the chapter cover a Manifest filled in some other way.
        if (counts == lessonCounts.end())
            continue;
        for (int chapter = a.firstChapter; chapter <= a.lastChapter; ++chapter) {
            if (chapter < 1 || chapter > static_cast<int>(counts->second.size()))
                continue;
            // With "course 1 lessons 3 2" and "avatars 1 1..2" this adds menu1_avarta1 to
            // menu1_avarta3, then menu2_avarta1 and menu2_avarta2. A chapter with a count of 0
            // adds nothing.
            for (int lesson = 1; lesson <= counts->second[chapter - 1]; ++lesson)
                frames.push_back(avatarFrame(chapter, lesson));
        }
    }
    return frames;
}

std::vector<SheetFile> Manifest::sheetFiles() const
{
    std::vector<SheetFile> files;
    for (const Sheet& sheet : sheets) {
        for (const SheetSize& size : sheet.sizes) {
            // A sheet of two sizes and three languages gives six entries. The language code goes
            // straight before the stem, with no separator.
            for (const std::string& language : sheet.languages)
                files.push_back({&sheet, &size, language, languagePrefix(language) + size.stem});
        }
    }
    return files;
}

// Reads the size class through the pointer, so size must be set; it is null in a default
// SheetFile.
std::string SheetFile::framesFile() const
{
    return stem + (size->sizeClass == "lesson" ? ".plist" : ".pv.plist");
}

std::string SheetFile::textureFile() const
{
    return stem + (size->sizeClass == "lesson" ? ".png" : ".pvr.gxz");
}

// Null when no sheet has the name. parse() keeps names unique, so the first match is the only one.
const Sheet* Manifest::findSheet(const std::string& name) const
{
    for (const Sheet& sheet : sheets) {
        if (sheet.name == name)
            return &sheet;
    }
    return nullptr;
}

// Expands the first brace and leaves the others to the recursion, so the first one varies slowest:
// "a{1,2}{x,y}" gives a1x, a1y, a2x, a2y.
bool expandBraces(const std::string& word, std::vector<std::string>& out, std::string* error)
{
    const size_t open = word.find('{');
    if (open == std::string::npos) {
        // A "}" before the first "{" ends up here as well: "a}{1,2}" first becomes "a}1", which
        // has no "{" left.
        if (word.find('}') != std::string::npos)
            return fail(error, "a \"}\" without its \"{\" in " + word);
        out.push_back(word);
        return true;
    }
    const size_t close = word.find('}', open);
    if (close == std::string::npos)
        return fail(error, "an unclosed \"{\" in " + word);
    const std::string body = word.substr(open + 1, close - open - 1);
    std::vector<std::string> choices;
    // Two dots anywhere make the body a range, so a list cannot hold a word with ".." in it:
    // "{a..b,c}" is refused because "b,c" is not a single letter.
    if (body.find("..") != std::string::npos) {
        if (!expandRange(body, choices))
            return fail(error, "the range {" + body + "} is not two numbers or two letters in order");
    } else {
        size_t start = 0;
        while (true) {
            const size_t comma = body.find(',', start);
            const std::string choice = body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // The body ends at the first "}", so "{a,{b}}" is cut to "a,{b" and its second choice
            // shows the nesting. "{}" and "{a,}" fail as empty choices.
            if (choice.empty() || choice.find('{') != std::string::npos)
                return fail(error, "an empty or nested choice in " + word);
            choices.push_back(choice);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    const std::string head = word.substr(0, open);
    const std::string tail = word.substr(close + 1);
    for (const std::string& choice : choices) {
        // No choice contains a "{", so each call has one brace fewer to expand and the recursion
        // ends.
        if (!expandBraces(head + choice + tail, out, error))
            return false;
    }
    return true;
}

bool parse(const std::string& text, Manifest& out, std::string* error)
{
    Manifest manifest;
    // The open sheet, or null outside one. It points into manifest.sheets, whose growth may move
    // the elements, so it is taken again after each addition.
    Sheet* sheet = nullptr;
    // Stems and file names must be unique in the whole manifest, frames only within their sheet,
    // which is why sheetFrames is cleared for each new one.
    std::set<std::string> stems;
    std::set<std::string> fileNames;
    std::set<std::string> sheetFrames;
    // One entry a sheet, the last for the open one. The language list itself cannot tell whether a
    // "languages" line was read, as it starts out as {"cn"}.
    std::vector<bool> sheetHasLanguages;

    // Checks made when a sheet ends.
    auto closeSheet = [&]() -> bool {
        // Names the line where the sheet began, because the lack of a size shows only at a later
        // statement or at the end of the text.
        if (sheet && sheet->sizes.empty())
            return fail(error, "line " + std::to_string(sheet->line) + ": the sheet " + sheet->name + " has no size");
        return true;
    };

    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const size_t hash = raw.find('#');
        // A "#" starts a comment even inside a word. Splitting at white space also drops the
        // carriage return of a Windows line end.
        const std::vector<std::string> words = splitWords(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (words.empty())
            continue;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        const std::string& keyword = words[0];
        std::string message;

        // A course line does not close the open sheet, so sheet lines may go on after it. Courses
        // are compared as numbers: "1" and "01" are the same one.
        if (keyword == "course") {
            int course = 0;
            if (words.size() < 4 || !parseInt(words[1], course) || course < 1 || words[2] != "lessons")
                return fail(error, at + "expected \"course C lessons N1 N2 ...\"");
            if (manifest.lessonCounts.count(course))
                return fail(error, at + "course " + words[1] + " is given twice");
            std::vector<int> counts;
            for (size_t i = 3; i < words.size(); ++i) {
                int n = 0;
                if (!parseInt(words[i], n))
                    return fail(error, at + "\"" + words[i] + "\" is not a lesson count");
                counts.push_back(n);
            }
            manifest.lessonCounts[course] = counts;
        } else if (keyword == "sheet") {
            // The previous sheet must be checked before the pointer moves on to the new one.
            if (!closeSheet())
                return false;
            if (words.size() != 2)
                return fail(error, at + "expected \"sheet NAME\"");
            for (const Sheet& s : manifest.sheets) {
                if (s.name == words[1])
                    return fail(error, at + "the sheet " + words[1] + " is given twice");
            }
            manifest.sheets.emplace_back();
            sheet = &manifest.sheets.back();
            sheet->name = words[1];
            sheet->line = lineNumber;
            sheet->languages = {"cn"};
            sheetFrames.clear();
            sheetHasLanguages.push_back(false);
        } else if (keyword == "size" || keyword == "languages" || keyword == "frames" || keyword == "avatars") {
            if (!sheet)
                return fail(error, at + "\"" + keyword + "\" outside a sheet");
            if (keyword == "size") {
                static const std::set<std::string> classes = {"1334", "1792", "hd", "one", "lesson"};
                if (words.size() != 3 || !classes.count(words[1]))
                    return fail(error, at + "expected \"size 1334|1792|hd|one|lesson STEM\"");
                for (const SheetSize& s : sheet->sizes) {
                    if (s.sizeClass == words[1])
                        return fail(error, at + "the size " + words[1] + " of " + sheet->name + " is given twice");
                }
                if (!stems.insert(words[2]).second)
                    return fail(error, at + "the stem " + words[2] + " is given twice");
                sheet->sizes.push_back({words[1], words[2]});
            } else if (keyword == "languages") {
                if (sheetHasLanguages.back())
                    return fail(error, at + "the languages of " + sheet->name + " are given twice");
                sheetHasLanguages.back() = true;
                // The given codes replace the default, so a sheet that also wants "cn" has to list
                // it.
                sheet->languages.clear();
                for (size_t i = 1; i < words.size(); ++i) {
                    bool known = false;
                    for (const std::string& code : allLanguages())
                        known = known || code == words[i];
                    if (!known)
                        return fail(error, at + "\"" + words[i] + "\" is not a language code");
                    sheet->languages.push_back(words[i]);
                }
                if (sheet->languages.empty())
                    return fail(error, at + "expected \"languages CODE...\"");
            } else if (keyword == "frames") {
                for (size_t i = 1; i < words.size(); ++i) {
                    std::vector<std::string> names;
                    if (!expandBraces(words[i], names, &message))
                        return fail(error, at + message);
                    for (const std::string& name : names) {
                        // Names are compared after expansion, so "a{1,1}.png" is refused as well
                        // as a repeat on another line.
                        if (!sheetFrames.insert(name).second)
                            return fail(error, at + "the frame " + name + " is given twice in " + sheet->name);
                        sheet->frames.push_back(name);
                    }
                }
            } else {
                Avatars a;
                const size_t dots = words.size() == 3 ? words[2].find("..") : std::string::npos;
                // The tests run from left to right: the word count and the dots are checked before
                // words[2] is cut at them.
                if (words.size() != 3 || !parseInt(words[1], a.course) || dots == std::string::npos ||
                    !parseInt(words[2].substr(0, dots), a.firstChapter) ||
                    !parseInt(words[2].substr(dots + 2), a.lastChapter) || a.firstChapter < 1 ||
                    a.firstChapter > a.lastChapter)
                    return fail(error, at + "expected \"avatars COURSE FIRST..LAST\"");
                // The counts have to stand above this line because the chapters are checked at
                // once. Testing the last chapter is enough, as the first is not above it.
                const auto counts = manifest.lessonCounts.find(a.course);
                if (counts == manifest.lessonCounts.end())
                    return fail(error, at + "course " + words[1] + " has no lesson counts above this line");
                if (a.lastChapter > static_cast<int>(counts->second.size()))
                    return fail(error, at + "course " + words[1] + " has no chapter " + std::to_string(a.lastChapter));
                sheet->avatars.push_back(a);
            }
        } else if (keyword == "picture" || keyword == "sound" || keyword == "particles") {
            if (!closeSheet())
                return false;
            // A file statement ends the sheet: a later "size" or "frames" line is refused until
            // another sheet starts.
            sheet = nullptr;
            File file;
            file.line = lineNumber;
            if (keyword == "sound") {
                if (words.size() != 3 || (words[2] != "mp3" && words[2] != "wav16"))
                    return fail(error, at + "expected \"sound NAME mp3|wav16\"");
                file.kind = FileKind::Sound;
                file.format = words[2];
            } else {
                if (words.size() != 2)
                    return fail(error, at + "expected \"" + keyword + " NAME\"");
                file.kind = keyword == "picture" ? FileKind::Picture : FileKind::Particles;
            }
            std::vector<std::string> names;
            if (!expandBraces(words[1], names, &message))
                return fail(error, at + message);
            for (const std::string& name : names) {
                if (!fileNames.insert(name).second)
                    return fail(error, at + "the file " + name + " is given twice");
                // One record serves all names of the word; each stored copy differs only in its
                // name. Pictures, sounds and particles share one set of names.
                file.name = name;
                manifest.files.push_back(file);
            }
        } else {
            return fail(error, at + "unknown statement \"" + keyword + "\"");
        }
    }
    // The last sheet may have no statement after it to trigger its check.
    if (!closeSheet())
        return false;
    // The caller's manifest is replaced only here, after every check, so a failed parse leaves it
    // as it was.
    out = std::move(manifest);
    return true;
}

bool load(const std::string& path, Manifest& out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail(error, path + ": " + std::strerror(errno));
    std::ostringstream text;
    // An empty file yields an empty text, which parses as a manifest without entries and is no
    // error.
    text << in.rdbuf();
    // The message is collected here first so that the path can go in front of it.
    std::string message;
    if (!parse(text.str(), out, &message))
        return fail(error, path + ": " + message);
    return true;
}

}  // namespace artmanifest
