// The "languages" check: every text the learner reads is there, not empty,
// in each of the seven languages: the course, chapter and lesson titles and
// the tips of the outlines, the explanation of every step the learner plays
// (the closing screen's texts are optional, but all or none), the texts of
// the art, and every question of the question banks, which a language must
// not leave to be read in English. The interface texts are the "texts"
// check's.
#include <algorithm>
#include <array>
#include <map>

#include "tools/resource-check/Check.h"
#include "tools/resource-check/CourseSources.h"
#include "tools/quiz/QuizSource.h"
#include "tools/artgen/Texts.h"
#include "tools/lessonkit/Course.h"

namespace rescheck {
namespace {

using lessonkit::Node;

// What the language lines among a node's children lack; nothing when
// `optional` and the node has none of them.
void checkLanguages(const Node& node, const std::string& file, const std::string& what, bool optional,
                    Problems& problems)
{
    std::array<const Node*, kLanguageCount> found{};
    bool any = false;
    for (const Node& child : node.children) {
        const int language = languageIndex(child.key);
        if (language >= 0 && !found[size_t(language)]) {
            found[size_t(language)] = &child;
            any = true;
        }
    }
    if (optional && !any)
        return;
    for (int l = 0; l < kLanguageCount; ++l) {
        const std::string code = inQuotes(kLanguageCodes[size_t(l)]);
        const Node* line = found[size_t(l)];
        if (!line)
            problems.add(lessonkit::where(file, node.line) + ": " + what + " has no " + code + " text");
        else if (line->value.empty())
            problems.add(lessonkit::where(file, line->line) + ": " + what + " has an empty " + code + " text");
    }
}

// The player shows a step's text up to "||"; in Chinese, pairs "from,to"
// separated by "|" may follow for the speech. Anything else after "||" would
// be cut from the explanation the learner reads.
void checkSpeechHints(const Node& step, const std::string& file, const std::string& what, Problems& problems)
{
    for (const Node& child : step.children) {
        const int language = languageIndex(child.key);
        const size_t bar = child.value.find("||");
        if (language < 0 || bar == std::string::npos)
            continue;
        const std::string at =
            lessonkit::where(file, child.line) + ": " + what + ": the " + inQuotes(child.key) + " text ";
        if (bar == 0) {
            problems.add(at + "shows nothing: it begins with \"||\"");
            continue;
        }
        // Every piece after "||" that is not empty and not a Chinese pair is
        // text the learner loses.
        const std::string hints = child.value.substr(bar + 2);
        bool lost = false;
        for (size_t start = 0; start <= hints.size();) {
            const size_t end = std::min(hints.find('|', start), hints.size());
            const std::string piece = hints.substr(start, end - start);
            if (piece.find_first_not_of(' ') != std::string::npos &&
                (language != 0 || piece.find(',') == std::string::npos))
                lost = true;
            start = end + 1;
        }
        if (lost)
            problems.add(at + "holds \"||\": the player shows only what comes before it" +
                         (language == 0 ? " (speech pairs \"from,to|...\" may follow it)" : ""));
    }
}

void checkOutline(const SourceTree& tree, Problems& problems)
{
    bool title = false;
    for (const Node& entry : tree.root.children) {
        title |= entry.key == "title";
        if (entry.key == "chapter" && !entry.child("title"))
            problems.add(lessonkit::where(tree.file, entry.line) + ": chapter " + entry.value + " has no title");
    }
    if (!title)
        problems.add(tree.file + ": the course has no title");
}

void checkTreeTexts(const SourceTree& tree, Problems& problems)
{
    for (const TextNode& text : textNodes(tree)) {
        checkLanguages(*text.node, tree.file, tree.lesson ? text.what + "'s explanation" : text.what, text.optional,
                       problems);
        if (tree.lesson)
            checkSpeechHints(*text.node, tree.file, text.what, problems);
    }
}

void checkArtTexts(const std::string& sources, Problems& problems)
{
    artgen::Texts texts;
    std::string error;
    const std::string path = sources + "/art/texts.txt";
    if (!texts.load(path, &error)) {
        problems.add("art/texts.txt" + error.substr(path.size()));
        return;
    }
    for (const std::string& key : texts.keys()) {
        for (const std::string& line : texts.missing({key}))
            problems.add("art/texts.txt:" + std::to_string(texts.line(key)) + ": " + line);
    }
}

// Questions a language's folder lacks are read from the reference
// language's: named per file.
void checkQuestionFiles(const std::string& sources, Problems& problems)
{
    const std::string reference = std::string("quiz/") + quiz::kReferenceLanguage + "/";
    for (const char* language : kLanguageCodes) {
        if (language == std::string(quiz::kReferenceLanguage))
            continue;
        std::vector<quiz::Problem> ignored;  // the "quiz" check reports them
        std::map<std::string, int> untranslated;
        for (const quiz::Question& q : quiz::readBank(sources, language, ignored).questions) {
            if (q.where.file.rfind(reference, 0) == 0)
                ++untranslated[q.where.file];
        }
        for (const auto& [file, count] : untranslated)
            problems.add(std::string("quiz/") + language + ": " + file.substr(reference.size()) +
                         " is missing: the bank reads its " +
                         (count == 1 ? std::string("1 question") : std::to_string(count) + " questions") +
                         " in English from " + file);
    }
}

void checkAllLanguages(const Inputs& inputs, Problems& problems)
{
    for (const SourceTree& tree : readCourseSources(inputs.sources, problems)) {
        if (!tree.lesson)
            checkOutline(tree, problems);
        checkTreeTexts(tree, problems);
    }
    checkArtTexts(inputs.sources, problems);
    checkQuestionFiles(inputs.sources, problems);
}

const bool languagesRegistered = registerCheck("languages", checkAllLanguages);

}  // namespace
}  // namespace rescheck
