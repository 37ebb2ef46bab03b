/*
 * Turns indented text into a tree of nodes and helps callers take values out of it. readSource
 * loads a whole file and hands it to parseSource, which attaches each entry to the nearest earlier
 * entry that is indented less. splitWords and readTexts then interpret a node's value or its
 * children; they take the file name again because a Node stores just its line. Bad input ends in
 * fail, which throws SourceError naming both.
 */
#include "tools/lessonkit/Source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace lessonkit {

const Node* Node::child(const std::string& childKey) const
{
    for (const Node& c : children)
        if (c.key == childKey)
            return &c;
    return nullptr;
}

std::string where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line);
}

void fail(const std::string& file, int line, const std::string& message)
{
    throw SourceError(where(file, line) + ": " + message);
}

namespace {

std::string trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

}  // namespace

Node parseSource(const std::string& content, const std::string& fileName)
{
    Node root;
    // The open entries and their indentation; the root sits at -1.
    std::vector<std::pair<Node*, int>> open{{&root, -1}};
    std::istringstream in(content);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // Without this, a blank line in a file with CRLF endings would become an entry whose key
        // is "\r".
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        size_t indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        // Runs before the blank and comment test, so a tab right after the leading spaces is
        // refused on those lines too.
        if (indent < raw.size() && raw[indent] == '\t')
            fail(fileName, lineNumber, "tabs are not allowed for indentation; use spaces");
        const std::string body = raw.substr(indent);
        if (body.empty() || body[0] == '#')
            continue;
        if (body[0] == '|') {
            // Verbatim text belongs to the last entry indented less than it.
            while (open.size() > 1 && open.back().second >= int(indent))
                open.pop_back();
            Node* owner = open.back().first;
            if (owner == &root)
                fail(fileName, lineNumber, "a text line (\"|\") must be indented below an entry");
            std::string text = body.substr(1);
            // Drops one space at most, so "|   x" keeps two spaces of its own indentation and a
            // bare "|" gives an empty line.
            if (!text.empty() && text[0] == ' ')
                text.erase(0, 1);
            owner->text.push_back(text);
            owner->textLines.push_back(lineNumber);
            continue;
        }
        // The root's -1 stops this loop, as an indent is at least 0. With indents 0, 2, 4, 2 the
        // last line closes the 4 and the first 2 and becomes a child of the 0.
        while (open.back().second >= int(indent))
            open.pop_back();
        Node node;
        const size_t space = body.find(' ');
        node.key = body.substr(0, space);
        node.value = space == std::string::npos ? std::string() : trim(body.substr(space + 1));
        node.line = lineNumber;
        Node* parent = open.back().first;
        // push_back may move the siblings in memory, but pointers to them have just been popped;
        // those left in open point to the parent and its ancestors, which stay put.
        parent->children.push_back(std::move(node));
        open.emplace_back(&parent->children.back(), int(indent));
    }
    return root;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw SourceError(path + ": cannot be read: " + std::strerror(errno));
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFileAtomically(const std::string& path, const std::string& bytes)
{
    // The same directory means the same file system, which rename needs to swap the file in one
    // step.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        if (!f)
            throw SourceError(path + ": cannot be written: " + std::strerror(errno));
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f.flush())
            throw SourceError(path + ": cannot be written");
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw SourceError(path + ": cannot be written: " + std::strerror(errno));
    }
}

Node readSource(const std::string& path)
{
    return parseSource(readFile(path), path);
}

std::vector<std::string> splitWords(const std::string& value, const std::string& file, int line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        // A quote opens a quoted word just at the word's start: "a b" c gives a b and c, while x"y
        // stays as it is. Two quotes with nothing between them give an empty word.
        if (value[i] == '"') {
            const size_t end = value.find('"', i + 1);
            if (end == std::string::npos)
                fail(file, line, "a quoted word is not closed: " + value);
            word = value.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const size_t end = value.find(' ', i);
            word = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? value.size() : end;
        }
        words.push_back(word);
    }
    return words;
}

bool isLanguageLine(const Node& node)
{
    return languageIndex(node.key) >= 0;
}

Texts readTexts(const Node& node, const std::string& file, const std::string& what)
{
    Texts texts;
    std::array<bool, kLanguageCount> seen{};
    for (const Node& c : node.children) {
        const int index = languageIndex(c.key);
        if (index < 0)
            continue;
        if (seen[index])
            fail(file, c.line, what + " has two \"" + c.key + "\" texts");
        if (c.value.empty())
            fail(file, c.line, what + ": the \"" + c.key + "\" text is empty");
        seen[index] = true;
        texts[index] = c.value;
    }
    // A missing text has no line of its own, so the parent's line is reported.
    for (int i = 0; i < kLanguageCount; ++i)
        if (!seen[i])
            fail(file, node.line, what + " lacks its \"" + std::string(kLanguageCodes[i]) + "\" text");
    return texts;
}

}  // namespace lessonkit
