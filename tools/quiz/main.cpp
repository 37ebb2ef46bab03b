// quizgen --sources DIR --package DIR
// Writes the question banks of every interface language into the package:
// "quiz.plist" (Chinese, with the interview sets) and "quiz-<language>.plist"
// for the others, the questions tagged with the names of their categories in
// the bank's language (kTextQuizCategory1 to 10 of the interface texts).
// Fails (exit status 1, one line per problem, nothing written) when a source
// has a problem.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/TextIds.h"
#include "tools/quiz/QuizSource.h"
#include "tools/texts/TextSource.h"

int main(int argc, char** argv)
{
    std::string sources;
    std::string package;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--sources"))
            sources = argv[i + 1];
        else if (!std::strcmp(argv[i], "--package"))
            package = argv[i + 1];
    }
    if (sources.empty() || package.empty()) {
        std::fprintf(stderr, "usage: quizgen --sources DIR --package DIR\n");
        return 2;
    }

    std::vector<texts::Problem> textProblems;
    const texts::Source texts = texts::readFile(sources + "/texts/interface.txt", textProblems);
    if (!textProblems.empty()) {
        std::fprintf(stderr, "quizgen: texts/interface.txt has problems, so the category names are unknown\n");
        return 1;
    }
    if (texts.texts.size() != static_cast<size_t>(kTextCount)) {
        std::fprintf(stderr, "quizgen: texts/interface.txt has %zu texts, the application knows %d\n",
                     texts.texts.size(), kTextCount);
        return 1;
    }
    std::vector<quiz::Problem> problems;
    std::vector<quiz::Bank> banks;
    for (const char* language : kLanguageCodes)
        banks.push_back(quiz::readBank(sources, language, problems));
    if (!problems.empty()) {
        for (const quiz::Problem& problem : problems)
            std::fprintf(stderr, "%s\n", quiz::describe(problem).c_str());
        return 1;
    }
    for (int l = 0; l < kLanguageCount; ++l) {
        const std::string language = kLanguageCodes[l];
        std::array<std::string, quiz::kCategoryCount> names;
        for (int c = 0; c < quiz::kCategoryCount; ++c)
            names[size_t(c)] = texts.texts[size_t(kTextQuizCategory1 + c)].translations[size_t(l)].text;
        const std::string path = package + "/" + quiz::bankFileName(language);
        std::string error;
        if (!host::writePropertyListFile(path,
                                         quiz::bankPropertyList(banks[size_t(l)], names, language == quiz::kInterviewLanguage),
                                         host::PlistFormat::Xml, 0666, &error)) {
            std::fprintf(stderr, "quizgen: cannot write %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
