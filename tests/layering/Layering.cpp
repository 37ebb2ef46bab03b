/*
 * Checks a source tree against its layering and naming rules by scanning the text line by line,
 * without a C++ parser, and returns the breaches as findings. check() first gathers the file
 * paths, then the exceptions, then the folders of the headers that define each class; the pass
 * over the files needs all three. During that pass allow() marks the exceptions that were needed,
 * so the report of unused ones has to come last. checkTests() applies a separate rule to test
 * files. readTree() and readTests() load both kinds from disk, with paths relative to the root,
 * which is the form the layer table and the prefixes expect.
 */
#include "layering/Layering.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace layering {

namespace {

// The order of the design: dependencies point from a higher rank to a lower
// one; host/ is under all. Subfolders belong to their folder's layer.
struct Layer {
    // Without a closing slash; layerOf() adds one before it compares.
    const char* folder;
    int rank;
};
// Folders that share a rank are siblings and may not include each other: app/tutorials and
// app/quizzes both have 9, and checkIncludes() accepts a target only if its rank is strictly
// lower.
const Layer kLayers[] = {
    {"host", 0},         {"engine/foundation", 1}, {"engine/platform", 2}, {"engine/renderer", 3},
    {"engine/scene", 4}, {"engine/text", 5},       {"engine/ui", 6},       {"engine/audio", 7},
    {"app/core", 8},     {"app/tutorials", 9},     {"app/quizzes", 9},     {"app/ios", 10},
};

// Where quoted includes are looked up, after which no other place is
// allowed: the include roots of the build.
const char* const kIncludeRoots[] = {"engine/", "app/", ""};

// The headers of the libraries that only host/ may use.
const char* const kHostOnlyHeaders[] = {"SDL",    "EGL/",    "curl/",  "pango", "cairo",
                                        "plist/", "sndfile", "espeak", "gst/"};

bool startsWith(const std::string& s, const std::string& prefix)
{
    // compare() clamps the count to the length of s, so a string shorter than the prefix simply
    // compares unequal.
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size test must come first: the sizes are unsigned, so for a longer suffix the
    // subtraction would wrap and compare() would throw std::out_of_range.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string directoryOf(const std::string& path)
{
    // The slash stays on the result, so a file name can be appended directly; a path without a
    // slash gives an empty string, to which the same applies.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A newline at the end of the text adds no empty last line, and an empty text gives no lines
    // at all. With CRLF endings the '\r' stays on the line until trim() removes it.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The lines with the inside of raw string literals (shader sources) blanked:
// they are not C++.
std::vector<std::string> codeLinesOf(const std::vector<std::string>& lines)
{
    // Lines are cleared or cut but never removed, so an index into the result is still the line's
    // index in the file, which where() relies on.
    std::vector<std::string> code = lines;
    // The text that ends the literal being skipped, carried from line to line; empty means the
    // scan is outside a literal.
    std::string closing;
    for (std::string& line : code) {
        if (!closing.empty()) {
            const size_t end = line.find(closing);
            if (end == std::string::npos) {
                line.clear();
                continue;
            }
            // What follows the end of the literal is code again, and goes on to be searched for
            // the start of another one.
            line = line.substr(end + closing.size());
            closing.clear();
        }
        const size_t start = line.find("R\"");
        if (start == std::string::npos)
            continue;
        // The delimiter lies between the quote and the parenthesis. Without a parenthesis on the
        // line the match is no raw literal, for instance the end of an ordinary string such as
        // "COLOR".
        const size_t open = line.find('(', start);
        if (open == std::string::npos)
            continue;
        // For R"glsl( the delimiter is "glsl" and the closing text is )glsl" while for R"( it is
        // just )" with nothing between.
        closing = ")" + line.substr(start + 2, open - start - 2) + "\"";
        // A literal that also ends on this line leaves the line as it is; otherwise the line is
        // cut where the literal starts and the following lines are skipped up to the closing text.
        const size_t end = line.find(closing, open);
        if (end != std::string::npos)
            closing.clear();
        else
            line = line.substr(0, start);
    }
    return code;
}

std::string trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    // The cast matters: std::isspace is undefined for negative values, which bytes of non-ASCII
    // text have where char is signed. The bound b < e makes a string of nothing but spaces come
    // out empty.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string where(const std::string& path, size_t lineIndex)
{
    // Indexes count from 0 and reports from 1: index 0 of "a.cpp" is shown as "a.cpp:1".
    return path + ":" + std::to_string(lineIndex + 1);
}

// One include directive: the zero-based index of its line, whether it uses quotes or angle
// brackets, and the name without them.
struct Include {
    size_t line;
    bool quoted;
    std::string name;
};

std::vector<Include> includesOf(const std::vector<std::string>& lines)
{
    std::vector<Include> includes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (!startsWith(line, "#"))
            continue;
        // Trimmed again after the '#', so that "#  include" is recognised as well.
        const std::string directive = trim(line.substr(1));
        if (!startsWith(directive, "include"))
            continue;
        const std::string rest = trim(directive.substr(7));
        if (rest.empty())
            continue;
        const char open = rest[0];
        // Anything but a quote or '<' gets no closing character and is skipped below. That covers
        // an include through a macro and also "include_next", whose rest starts with '_'.
        const char close = open == '"' ? '"' : open == '<' ? '>' : '\0';
        const size_t end = close ? rest.find(close, 1) : std::string::npos;
        if (end == std::string::npos)
            continue;
        // For "a/B.h" followed by a comment, the closing quote is at 6 and the name is the 5
        // characters from 1; the comment is ignored.
        includes.push_back(Include{i, open == '"', rest.substr(1, end - 1)});
    }
    return includes;
}

// The classes and structs a header defines (not those it only declares).
std::vector<std::string> classesDefinedIn(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    for (const std::string& raw : lines) {
        // Trimming lets indented definitions match too, so a nested class is listed under its own
        // simple name.
        const std::string line = trim(raw);
        std::string rest;
        if (startsWith(line, "class "))
            rest = line.substr(6);
        else if (startsWith(line, "struct "))
            rest = line.substr(7);
        else
            continue;
        if (line.find(';') != std::string::npos && line.find('{') == std::string::npos)
            continue;  // a declaration
        // The name stops at the first character that cannot belong to it: "class Panel final :
        // public View {" gives "Panel".
        size_t end = 0;
        while (end < rest.size() && isIdentifierChar(rest[end]))
            ++end;
        if (end > 0)
            names.push_back(rest.substr(0, end));
    }
    return names;
}

// A definition such as "void Panel::draw()": the zero-based index of its line, the simple class
// name without template arguments, and the member's name.
struct MemberDefinition {
    size_t line;
    std::string className;
    std::string member;
};

// Reads the qualified name that ends just before `end` in `line`
// ("Class::member", "Class<T>::member", "Class::operator+"): the class and
// the member, or false.
bool qualifiedNameBefore(const std::string& line, size_t end, std::string* className, std::string* member)
{
    // Works backwards from `end`: spaces, the member's name, "::", template arguments if there are
    // some, then the class name. The outputs are written on the way, so they count only when the
    // result is true.
    size_t e = end;
    while (e > 0 && line[e - 1] == ' ')
        --e;
    size_t b = e;
    while (b > 0 && isIdentifierChar(line[b - 1]))
        --b;
    // An operator: "operator" followed by its symbol.
    if (b == e) {
        // In "bool A::operator==(" the text before the parenthesis ends in '=', so no identifier
        // is found. The search goes back to "operator" at 8, and the member becomes the 10
        // characters "operator==". The second test below makes sure that the whole word lies
        // before the end of the name.
        const size_t op = line.rfind("operator", e);
        if (op == std::string::npos || op + 8 > e)
            return false;
        b = op;
    } else if (b >= 1 && line[b - 1] == '~') {
        // The tilde belongs to the name, so a destructor is listed as "Panel::~Panel".
        --b;
    }
    // Without "::" directly before the name this is a free function, even if its return type is
    // qualified, as in "std::string trim(". Testing b < 2 first keeps b - 2 from wrapping.
    if (b < 2 || line.compare(b - 2, 2, "::") != 0)
        return false;
    *member = line.substr(b, e - b);
    size_t c = b - 2;
    // Template arguments of the class.
    if (c > 0 && line[c - 1] == '>') {
        // Counts brackets from right to left so that nested arguments are passed as a whole. In
        // "Map<K, V<T>>::get" the depth rises to 2, falls to 1 at the inner '<' and to 0 at the
        // outer one, leaving c just after "Map". Unbalanced brackets run c down to 0, and then no
        // class name is found.
        int depth = 0;
        while (c > 0) {
            const char ch = line[--c];
            if (ch == '>')
                ++depth;
            else if (ch == '<' && --depth == 0)
                break;
        }
    }
    // Takes the innermost name alone: "Outer::Inner::f" gives "Inner", which is also how
    // classesDefinedIn() lists a nested class.
    size_t cb = c;
    while (cb > 0 && isIdentifierChar(line[cb - 1]))
        --cb;
    if (cb == c)
        return false;
    *className = line.substr(cb, c - cb);
    return true;
}

// Member functions and static data defined at namespace scope, where this
// code base starts a definition: at the first column.
std::vector<MemberDefinition> membersDefinedIn(const std::vector<std::string>& lines)
{
    std::vector<MemberDefinition> members;
    // Set by a line that starts a block comment without ending it; the lines up to and including
    // the one with the end mark are skipped.
    bool inBlockComment = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (inBlockComment) {
            if (line.find("*/") != std::string::npos)
                inBlockComment = false;
            continue;
        }
        if (startsWith(trim(line), "/*") && line.find("*/") == std::string::npos) {
            inBlockComment = true;
            continue;
        }
        // An indented line belongs to a body or continues a statement; the other forms listed here
        // start no member definition.
        if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || line[0] == '#' ||
            startsWith(line, "//") || startsWith(line, "using ") || startsWith(line, "typedef ") ||
            startsWith(line, "namespace") || startsWith(line, "}") || startsWith(line, "template"))
            continue;
        std::string className;
        std::string member;
        // Whichever comes first decides where the name ends. In "void A::f(int n = 1)" and
        // "A::A(const A&) = default;" it is the parenthesis, a function; in "int A::count =
        // next(3);" it is the equals sign, static data. A line with neither is passed over.
        const size_t paren = line.find('(');
        const size_t equals = line.find(" = ");
        bool found = false;
        if (paren != std::string::npos && (equals == std::string::npos || paren < equals))
            found = qualifiedNameBefore(line, paren, &className, &member);
        else if (equals != std::string::npos)
            found = qualifiedNameBefore(line, equals, &className, &member);
        if (found)
            members.push_back(MemberDefinition{i, className, member});
    }
    return members;
}

bool isAllCaps(const std::string& name)
{
    bool letter = false;
    for (char c : name) {
        if (std::islower(static_cast<unsigned char>(c)))
            return false;
        letter = letter || std::isupper(static_cast<unsigned char>(c));
    }
    // Digits and underscores are allowed beside the capitals, so "MAX_2" counts, while "_1" has no
    // letter and "N" is too short.
    return letter && name.size() > 1;
}

// Constants of a .cpp file of its own (declared at namespace scope, where
// this code base starts them: the first column) whose names are ALL_CAPS.
std::vector<std::pair<size_t, std::string>> allCapsLocalConstants(const std::vector<std::string>& lines)
{
    std::vector<std::pair<size_t, std::string>> found;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        // Stripped one after the other in this order, so "static inline const" loses both words.
        for (const char* prefix : {"static ", "inline "}) {
            if (startsWith(line, prefix))
                line = line.substr(std::string(prefix).size());
        }
        if (!startsWith(line, "const ") && !startsWith(line, "constexpr "))
            continue;
        // The first of these characters ends the declared name: "const int MAX_ROWS = 4;" stops at
        // '=' and "const char* const NAMES[] = {" at '['. A parenthesis means a function that
        // returns a const value or a constant initialised with parentheses; both are left alone.
        size_t end = line.find_first_of("=[{;(");
        if (end == std::string::npos || line[end] == '(')
            continue;
        while (end > 0 && line[end - 1] == ' ')
            --end;
        size_t begin = end;
        while (begin > 0 && isIdentifierChar(line[begin - 1]))
            --begin;
        if (begin >= 2 && line.compare(begin - 2, 2, "::") == 0)
            continue;  // a class's constant, defined here
        const std::string name = line.substr(begin, end - begin);
        if (isAllCaps(name))
            found.emplace_back(i, name);
    }
    return found;
}

// One entry of the exceptions file: a .cpp file and the include name or "Class::member" it is
// allowed.
struct Exception {
    size_t line;
    std::string file;
    std::string item;
    // Set by allow() on a match; check() reports the entries where it is still false.
    bool used = false;
};

}  // namespace

std::string layerOf(const std::string& path)
{
    std::string best;
    for (const Layer& layer : kLayers) {
        const std::string folder = std::string(layer.folder) + "/";
        // The longest matching folder wins. The slash keeps "engine/uikit/A.h" out of "engine/ui",
        // and the + 1 makes up for `best` being stored without its slash.
        if (startsWith(path, folder) && folder.size() > best.size() + 1)
            best = layer.folder;
    }
    return best;
}

int rankOf(const std::string& path)
{
    const std::string folder = layerOf(path);
    for (const Layer& layer : kLayers) {
        if (folder == layer.folder)
            return layer.rank;
    }
    // No layer. checkIncludes() leaves files and targets without a layer aside before it compares
    // ranks, so this value does not count as a rank below host/.
    return -1;
}

namespace {

// The tools build the application's resources: they stand above every layer,
// may include any header and use any library, and keep the rest of the
// house style.
bool isTool(const std::string& path)
{
    // No entry of kLayers lies under tools/, so layerOf() gives an empty layer for these files.
    // That is what exempts them from the rank and library rules in checkIncludes(), while the
    // rules on how an include is written still apply.
    return startsWith(path, "tools/");
}

// A path with its "." and ".." steps taken ("tools/a/b/../C.h" is
// "tools/a/C.h").
std::string normalized(const std::string& path)
{
    std::vector<std::string> parts;
    std::istringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
        if (part == "..") {
            // A ".." with nothing left to remove is dropped, so the result never climbs above the
            // root: "../a" becomes "a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

// How a quoted include names a file of the tree: by its path from engine/ or
// app/, else from the project root.
std::string includeName(const std::string& path)
{
    for (const char* root : kIncludeRoots) {
        // "engine/ui/Button.h" becomes "ui/Button.h", while a path under host/ matches no named
        // root and stays whole.
        if (*root && startsWith(path, root))
            return path.substr(std::string(root).size());
    }
    return path;
}

// The entries of the exceptions file; a broken line is a finding.
std::vector<Exception> readExceptions(const std::string& exceptions, const std::string& exceptionsPath,
                                      const std::set<std::string>& paths, std::vector<Finding>* findings)
{
    std::vector<Exception> allowed;
    const std::vector<std::string> exceptionLines = linesOf(exceptions);
    for (size_t i = 0; i < exceptionLines.size(); ++i) {
        const std::string line = trim(exceptionLines[i]);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        Exception entry;
        entry.line = i;
        std::string reason;
        in >> entry.file >> entry.item;
        // Takes the rest of the line. If the file or the item is missing, the stream has already
        // failed and the reason stays empty, so the one test below covers all three parts.
        std::getline(in, reason);
        if (trim(reason).empty()) {
            findings->push_back({where(exceptionsPath, i), "needs a file, what it includes or defines, and a reason"});
            continue;
        }
        if (!endsWith(entry.file, ".cpp")) {
            findings->push_back(
                {where(exceptionsPath, i), entry.file + ": only .cpp files may reach upward; a header never does"});
            continue;
        }
        // An entry for a file that was renamed or deleted is caught here.
        if (!paths.count(entry.file)) {
            findings->push_back({where(exceptionsPath, i), entry.file + " is not a file of the tree"});
            continue;
        }
        // Refused entries are left out, so check() does not report them a second time as unused.
        allowed.push_back(entry);
    }
    return allowed;
}

// Whether the exceptions list what a file includes or defines; marks the
// entry used.
bool allow(std::vector<Exception>& allowed, const std::string& file, const std::string& item)
{
    // Stops at the first match, so a repeated entry is never marked and ends up in the report of
    // unused ones.
    for (Exception& entry : allowed) {
        if (entry.file == file && entry.item == item) {
            entry.used = true;
            return true;
        }
    }
    return false;
}

// The file of the tree a quoted include names, or empty (a generated header):
// from an include root, else (a finding) relative to the including file's
// folder or from a folder that is no include root.
std::string resolveQuoted(const std::string& path, const std::string& name, const std::set<std::string>& paths,
                          const std::string& at, std::vector<Finding>* findings)
{
    // The order of the roots decides: "ui/Button.h" is tried as "engine/ui/Button.h", then
    // "app/ui/Button.h", then as it stands. A match here is the accepted spelling and adds no
    // finding.
    for (const char* root : kIncludeRoots) {
        if (paths.count(root + name))
            return root + name;
    }
    // Both fallbacks add a finding but still return the file, so that the caller can check its
    // layer as well.
    const std::string relative = normalized(directoryOf(path) + name);
    if (paths.count(relative)) {
        findings->push_back(
            {at, "includes \"" + name + "\" relative to its folder: write \"" + includeName(relative) + "\""});
        return relative;
    }
    // The leading slash makes the match start at a whole path step: "/Button.h" fits
    // "engine/ui/Button.h" but not "engine/ui/IconButton.h".
    const std::string tail = "/" + normalized(name);
    // The set is sorted, so if several files fit, the first by path is taken on every run.
    for (const std::string& other : paths) {
        if (endsWith(other, tail)) {
            findings->push_back({at, "includes \"" + name + "\" named from a folder that is no include root: write \"" +
                                         includeName(other) + "\""});
            return other;
        }
    }
    // layerOf() finds no layer for an empty path, so the caller lets the include pass.
    return std::string();
}

// The rules of a file's includes (see check()).
void checkIncludes(const SourceFile& file, const std::vector<std::string>& lines, const std::set<std::string>& paths,
                   std::vector<Exception>& allowed, const std::string& exceptionsPath, std::vector<Finding>* findings)
{
    const std::string layer = layerOf(file.path);
    const int rank = rankOf(file.path);
    const bool header = endsWith(file.path, ".h");
    for (const Include& include : includesOf(lines)) {
        const std::string at = where(file.path, include.line);
        if (!include.quoted) {
            // A header of the tree in angle brackets would pass unchecked.
            const bool ours = std::any_of(std::begin(kIncludeRoots), std::end(kIncludeRoots),
                                          [&](const char* root) { return paths.count(root + include.name) > 0; });
            if (ours) {
                findings->push_back({at, "includes <" + include.name + ">: a header of the project is included as \"" +
                                             include.name + "\""});
                continue;
            }
            if (layer == "host" || layer.empty())
                continue;
            // These are prefixes, not whole names: "SDL" covers both "SDL.h" and "SDL2/SDL.h". The
            // loop stops at the first match, which gives one finding per include.
            for (const char* prefix : kHostOnlyHeaders) {
                if (startsWith(include.name, prefix)) {
                    findings->push_back({at, "includes <" + include.name + ">: only host/ uses that library"});
                    break;
                }
            }
            continue;
        }
        // Resolved before the layer tests, so that a badly written include is also reported in
        // files that have no layer.
        const std::string resolved = resolveQuoted(file.path, include.name, paths, at, findings);
        const std::string target = layerOf(resolved);
        if (layer.empty() || target.empty() || target == layer)
            continue;
        const int targetRank = rankOf(resolved);
        // From engine/ui (6), an include of engine/scene (4) passes here; app/core (8) is higher
        // and goes on to be reported or excused.
        if (targetRank < rank)
            continue;
        const std::string what = targetRank == rank ? "its sibling " : "the higher layer ";
        if (header) {
            findings->push_back({at, "a header includes " + include.name + " of " + what + target +
                                         ": a lower layer owns a small interface that " + target + " fills"});
            allow(allowed, file.path, include.name);  // listed or not, it is reported once
        } else if (!allow(allowed, file.path, include.name)) {
            findings->push_back({at, "includes " + include.name + " of " + what + target +
                                         ": reach it through an interface " + layer +
                                         " owns, or list the include with its reason in " + exceptionsPath});
        }
    }
}

}  // namespace

std::vector<Finding> check(const std::vector<SourceFile>& files, const std::string& exceptions,
                           const std::string& exceptionsPath)
{
    std::vector<Finding> findings;
    std::set<std::string> paths;
    // Holds the files without a layer too, so that includes of them can be resolved and exceptions
    // can name them.
    for (const SourceFile& file : files)
        paths.insert(file.path);

    // The exceptions: "<file> <include or Class::member> <reason>".
    std::vector<Exception> allowed = readExceptions(exceptions, exceptionsPath, paths, &findings);

    // Where each class is defined: the folders of the headers that define it.
    std::map<std::string, std::set<std::string>> classFolders;
    // Has to finish before the main pass, because a .cpp file may come before the header of its
    // class. One name may be defined in several folders, hence the set.
    for (const SourceFile& file : files) {
        if (!endsWith(file.path, ".h"))
            continue;
        for (const std::string& name : classesDefinedIn(linesOf(file.text)))
            classFolders[name].insert(directoryOf(file.path));
    }

    for (const SourceFile& file : files) {
        if (layerOf(file.path).empty() && !isTool(file.path))
            continue;
        const bool header = endsWith(file.path, ".h");
        const std::vector<std::string> lines = codeLinesOf(linesOf(file.text));
        // Tested at the first column of the first line, so a blank line or an include guard before
        // the comment is reported, and so is an empty header.
        if (header && (lines.empty() || !startsWith(lines[0], "//")))
            findings.push_back({where(file.path, 0), "a header opens with a comment line saying what it holds"});

        checkIncludes(file, lines, paths, allowed, exceptionsPath, &findings);

        if (header)
            continue;
        for (const auto& constant : allCapsLocalConstants(lines)) {
            // One a header declares (extern) is not the file's own.
            const bool declared = std::any_of(files.begin(), files.end(), [&constant](const SourceFile& other) {
                // A plain search in the header's whole text, over all the files given: the name
                // appearing there is enough.
                return endsWith(other.path, ".h") && other.text.find(constant.second) != std::string::npos;
            });
            if (declared)
                continue;
            findings.push_back({where(file.path, constant.first),
                                "the constant " + constant.second +
                                    " is the file's own: name it kCamelCase (ALL_CAPS is for the engine's "
                                    "public names, which a header declares)"});
        }
        const std::string folder = directoryOf(file.path);
        for (const MemberDefinition& definition : membersDefinedIn(lines)) {
            const auto found = classFolders.find(definition.className);
            // A class that no header defines, such as one local to a .cpp file, has no home folder
            // to compare with. If several folders define the name, being in one of them is enough.
            if (found == classFolders.end() || found->second.count(folder))
                continue;
            const std::string item = definition.className + "::" + definition.member;
            if (!allow(allowed, file.path, item))
                findings.push_back({where(file.path, definition.line),
                                    "defines " + item + " away from its class (" + *found->second.begin() +
                                        "): define it there, or list it with its reason in " + exceptionsPath});
        }
    }

    // Runs after all files are checked, since an entry counts as unused only once no include or
    // definition has asked for it.
    for (const Exception& entry : allowed) {
        if (!entry.used)
            findings.push_back({where(exceptionsPath, entry.line),
                                entry.file + " no longer includes or defines " + entry.item + ": remove the line"});
    }
    return findings;
}

std::vector<Finding> checkTests(const std::vector<SourceFile>& files)
{
    std::vector<Finding> findings;
    for (const SourceFile& file : files) {
        if (!endsWith(file.path, ".cpp") || startsWith(file.path, "tests/support/") ||
            startsWith(file.path, "tests/layering/") || startsWith(file.path, "tests/fuzz/") ||
            startsWith(file.path, "tests/sanitizer/"))
            continue;
        const std::vector<std::string> lines = codeLinesOf(linesOf(file.text));
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = trim(lines[i]);
            // "namespace" has 9 characters; if just a brace follows, the namespace has no name. In
            // a unity batch several files form one translation unit, where their unnamed
            // namespaces are the same one and equal names in them collide.
            if (startsWith(line, "namespace") && trim(line.substr(9)) == "{")
                findings.push_back({where(file.path, i),
                                    "an anonymous namespace: test files compile in unity batches; keep the file's "
                                    "names in a namespace named after it (namespace sprite_test {)"});
        }
    }
    return findings;
}

namespace {

std::vector<SourceFile> readFiles(const std::string& root, std::initializer_list<const char*> tops,
                                  std::initializer_list<const char*> extensions)
{
    namespace fs = std::filesystem;
    std::vector<SourceFile> files;
    for (const char* top : tops) {
        const fs::path base = fs::path(root) / top;
        // A top folder that does not exist is passed over, so a partial tree can be read.
        if (!fs::is_directory(base))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                continue;
            // Binary mode keeps the bytes as they are on disk. A file that cannot be opened is
            // still listed, with an empty text.
            std::ifstream in(entry.path(), std::ios::binary);
            SourceFile file;
            // generic_string() gives forward slashes on every platform, which the layer folders
            // and the path prefixes are written with.
            file.path = fs::relative(entry.path(), root).generic_string();
            file.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            files.push_back(std::move(file));
        }
    }
    // Directory iteration has no specified order; sorting keeps the order of the findings the same
    // between runs and machines.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace

std::vector<SourceFile> readTree(const std::string& root)
{
    // The folders given to check(): the layers and the tools, headers included, since the classes
    // and the include targets are found in them.
    return readFiles(root, {"host", "engine", "app", "tools"}, {".h", ".cpp"});
}

std::vector<SourceFile> readTests(const std::string& root)
{
    // Reads .cpp files alone, the one kind checkTests() looks at.
    return readFiles(root, {"tests"}, {".cpp"});
}

}  // namespace layering
