// The "languages" check on a small course, the art's texts and two question
// banks: complete sources pass; each text taken out or emptied in one
// language is named on its line, every one of them and not only the first;
// an explanation the player would cut at "||" and a question file left to be
// read in English are named too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/resource-check/Check.h"
#include "support/GLTestContext.h"
#include "tools/ToolsFixtures.h"

namespace languages_check_test {

using toolstest::lineOf;
using toolstest::replaceIn;

const char* const kQuestion = "[q-001]\ncategory = grammar\nquestion = Q?\n1 = a\n2 = b\nright = 1\n";

// Sources that pass: the small course, two art texts and the English and
// French banks of two files each.
std::string completeSources(const std::string& name)
{
    const std::string sources = gxtest::tempDir("languages-check/" + name);
    toolstest::writeSmallCourse(sources);
    std::filesystem::create_directories(sources + "/art");
    toolstest::writeText(sources + "/art/texts.txt",
                         "chapter.1.1\n" + toolstest::texts("Start") + "top.quiz\n" + toolstest::texts("Quiz"));
    for (const char* language : {"en", "fr"}) {
        std::filesystem::create_directories(sources + "/quiz/" + language);
        toolstest::writeText(sources + "/quiz/" + language + "/01-grammar.txt", kQuestion);
        toolstest::writeText(sources + "/quiz/" + language + "/02-general.txt",
                             std::string(kQuestion).replace(3, 3, "002"));
    }
    return sources;
}

std::vector<std::string> check(const std::string& sources)
{
    return rescheck::runChecks({"", sources, ""}, {"languages"}).lines();
}

TEST(LanguagesCheckTest, CompleteSourcesPass)
{
    EXPECT_EQ(check(completeSources("complete")), std::vector<std::string>{});
}

// Each case spoils a copy of the complete sources and gives the line the
// check must print (or its beginning).
using Spoil = std::function<std::string(const std::string& sources)>;

struct Fault {
    const char* name;
    Spoil spoil;
};

// Replaces `from` by `to` in the file; the check names it at the `nth` line
// reading `at`.
Spoil change(const std::string& file, const std::string& from, const std::string& to, const std::string& at, int nth,
             const std::string& message)
{
    return [=](const std::string& sources) {
        const std::string path = sources + "/" + file;
        EXPECT_TRUE(replaceIn(path, from, to)) << file;
        return file + ":" + std::to_string(lineOf(path, at, nth)) + ": " + message;
    };
}

// The same for a problem of the file as a whole.
Spoil changeFile(const std::string& file, const std::string& from, const std::string& to, const std::string& message)
{
    return [=](const std::string& sources) {
        EXPECT_TRUE(replaceIn(sources + "/" + file, from, to)) << file;
        return message;
    };
}

const Fault kFaults[] = {
    {"LessonTitleWithoutALanguage", change("course/course1.outline", "    fr Lesson (fr)\n", "", "  lesson demo1", 1,
                                           "the title of lesson \"demo1\" has no \"fr\" text")},
    {"EmptyChapterTitle", change("course/course2.outline", "    de Chapter (de)\n", "    de\n", "    de", 1,
                                 "the title of chapter 1 has an empty \"de\" text")},
    {"TipWithoutALanguage",
     change("course/course3.outline", "  ja Tip (ja)\n", "", "tip", 1, "a tip has no \"ja\" text")},
    {"CourseTitleWithoutALanguage",
     change("course/course4.outline", "  ar Course (ar)\n", "", "title", 1, "the course title has no \"ar\" text")},
    {"NoCourseTitle",
     changeFile("course/course5.outline", "title\n", "", "course/course5.outline: the course has no title")},
    {"StepWithoutALanguage", change("lessons/xcode/demo2.lesson", "  es Press. (es)\n", "", "step", 2,
                                    "step 2's explanation has no \"es\" text")},
    {"EmptyExplanation", change("lessons/swiftui/demo1.lesson", "  en Choose. (en)\n", "  en\n", "  en", 1,
                                "step 3's explanation has an empty \"en\" text")},
    {"ClosingScreenInOneLanguage", change("lessons/xcode/demo3.lesson", "end\n", "end\n  cn 完成\n", "end", 1,
                                          "the closing screen's explanation has no \"ja\" text")},
    {"ExplanationCutAtTheSpeechMark",
     change("lessons/xcode/demo1.lesson", "  fr Click. (fr)\n", "  fr && veut dire « et ». || veut dire « ou ».\n",
            "  fr && veut dire « et ». || veut dire « ou ».", 1,
            "step 1: the \"fr\" text holds \"||\": the player shows only what comes before it")},
    {"ChineseTextAfterTheSpeechMark",
     change("lessons/xcode/demo1.lesson", "  cn Press. (cn)\n", "  cn && 表示“并且”。|| 表示“或者”。\n",
            "  cn && 表示“并且”。|| 表示“或者”。", 1,
            "step 2: the \"cn\" text holds \"||\": the player shows only what comes before it (speech pairs")},
    {"ExplanationThatShowsNothing",
     change("lessons/xcode/demo1.lesson", "  de Choose. (de)\n", "  de ||Wähle.\n", "  de ||Wähle.", 1,
            "step 3: the \"de\" text shows nothing: it begins with \"||\"")},
    {"ArtTextWithoutALanguage",
     change("art/texts.txt", "  es Quiz (es)\n", "", "top.quiz", 1, "the text top.quiz has no es version")},
    {"EmptyArtText", change("art/texts.txt", "  ja Start (ja)\n", "  ja \n", "chapter.1.1", 1,
                            "the text chapter.1.1 has no ja version")},
    {"QuestionFileLeftInEnglish",
     [](const std::string& sources) {
         std::filesystem::remove(sources + "/quiz/fr/02-general.txt");
         return std::string("quiz/fr: 02-general.txt is missing: the bank reads its 1 question in English from "
                            "quiz/en/02-general.txt");
     }},
};

class LanguagesCheckFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(LanguagesCheckFaults, NamesTheMissingText)
{
    const std::string sources = completeSources(GetParam().name);
    const std::string expected = GetParam().spoil(sources);
    const std::vector<std::string> problems = check(sources);
    bool found = false;
    for (const std::string& line : problems)
        found = found || line.rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << "expected: " << expected << "\nfound: " << ::testing::PrintToString(problems);
}

INSTANTIATE_TEST_SUITE_P(Sources, LanguagesCheckFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST(LanguagesCheckTest, EveryMissingTextIsNamedAndSpeechPairsPass)
{
    const std::string sources = completeSources("all");
    const std::string lesson = sources + "/lessons/xcode/demo1.lesson";
    // Two steps lack a language each; Chinese speech pairs after "||" are
    // not shown and lose nothing.
    ASSERT_TRUE(replaceIn(lesson, "  en Click. (en)\n", ""));
    ASSERT_TRUE(replaceIn(lesson, "  ar Choose. (ar)\n", ""));
    ASSERT_TRUE(replaceIn(lesson, "  cn Press. (cn)\n", "  cn 按 QQ 键。||QQ,抠抠|键,件\n"));
    const std::vector<std::string> expected = {
        "lessons/xcode/demo1.lesson:" + std::to_string(lineOf(lesson, "step", 1)) +
            ": step 1's explanation has no \"en\" text",
        "lessons/xcode/demo1.lesson:" + std::to_string(lineOf(lesson, "step", 3)) +
            ": step 3's explanation has no \"ar\" text",
    };
    EXPECT_EQ(check(sources), expected);
}

}  // namespace languages_check_test
