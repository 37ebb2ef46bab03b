// The question banks' source: blocks of fields, the rules of a question and
// an interview entry, and a language's bank put together from its folder,
// with the reference language standing in for files not yet translated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/GLTestContext.h"
#include "tools/quiz/QuizSource.h"

namespace fs = std::filesystem;

namespace quiz_source_test {

// Feeds small source texts to the parsers and small folders to readBank, and checks both what is
// read and what is reported. Problems do not stop the reading: they are appended to a list the
// caller passes in, while the sound blocks are still returned. The tests turn that list into text
// through lines, so they compare file, line number and message together. The folder tests write
// their files under a temporary root and may pass one list to several readBank calls, which then
// holds the problems in the order of the calls.
std::vector<std::string> lines(const std::vector<quiz::Problem>& problems)
{
    std::vector<std::string> out;
    for (const quiz::Problem& p : problems)
        out.push_back(quiz::describe(p));
    return out;
}

TEST(QuizSource, ReadsTheThreeKindsOfQuestion)
{
    const std::string file = R"(# Grammar
[grammar-001]
category = grammar
question = What does "let x = 5" declare?\nPick one.
1 = A constant
2 = A variable
3 = A type
4 = A\u00A0function
right = 1

[grammar-002]
category = grammar, thread
question = A struct is a value type.
1 = True
2 = False
right = 1

[grammar-003]
category = data
question = Which are value types?
1 = Int
2 = A class
3 = String
right = 3, 1
)";
    std::vector<quiz::Problem> problems;
    const std::vector<quiz::Question> qs = quiz::parseQuestions(file, "quiz/en/01.txt", problems);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(lines(problems));
    ASSERT_EQ(qs.size(), 3u);

    EXPECT_EQ(qs[0].id, "grammar-001");
    // The position of a question is its header line, counted from 1 with comment lines included:
    // the "# Grammar" line is 1, the header 2.
    EXPECT_EQ(qs[0].where.line, 2);
    EXPECT_EQ(qs[0].text, "What does \"let x = 5\" declare?\nPick one.");
    // The literal is split because a hex escape takes in every hex digit that follows: the "f" of
    // "function" would become part of \xA0.
    EXPECT_EQ(qs[0].options[3], "A\xC2\xA0" "function");
    EXPECT_EQ(qs[0].categories, std::vector<int>{1});
    EXPECT_EQ(qs[0].right, std::vector<int>{1});

    // A question may belong to several categories, kept in the order they are written.
    EXPECT_EQ(qs[1].categories, (std::vector<int>{1, 7}));
    EXPECT_EQ(qs[1].options[2], "");
    EXPECT_EQ(qs[1].options[3], "");

    // The right numbers keep the order of the source and are not sorted; rightText joins them with
    // a comma and drops the space.
    EXPECT_EQ(qs[2].right, (std::vector<int>{3, 1}));
    EXPECT_EQ(quiz::rightText(qs[2].right), "3,1");
    EXPECT_EQ(qs[2].options[3], "");
}

struct Malformed {
    const char* name;
    const char* block;  // follows "[q-1]\n" on line 2
    // The beginning of the described problem; the test leaves open what may follow it.
    const char* problem;
};

// A sound set of fields without its header, put behind a broken part to show that reading picks up
// again.
const char* const kValid = "category = ios\nquestion = Q?\n1 = a\n2 = b\n3 = c\nright = 2\n";

const Malformed kMalformed[] = {
    {"NoRight", "category = ios\nquestion = Q?\n1 = a\n2 = b\n", "f.txt:1: [q-1] has no \"right\""},
    {"RightOutOfRange", "category = ios\nquestion = Q?\n1 = a\n2 = b\nright = 5\n",
     "f.txt:6: [q-1] the right answer \"5\" is not an option number 1 to 4"},
    {"RightNamesAMissingOption", "category = ios\nquestion = Q?\n1 = a\n2 = b\nright = 1, 3\n",
     "f.txt:6: [q-1] the right answer 3 names an option the question does not have"},
    {"RightTwice", "category = ios\nquestion = Q?\n1 = a\n2 = b\nright = 2,2\n",
     "f.txt:6: [q-1] the right answer 2 is given twice"},
    {"OptionZero", "category = ios\nquestion = Q?\n1 = a\n2 = 0\nright = 1\n",
     "f.txt:5: [q-1] option 2 is \"0\", which the application shows as no option"},
    {"NoSecondOption", "category = ios\nquestion = Q?\n1 = a\n3 = b\nright = 1\n", "f.txt:1: [q-1] has no \"2\""},
    {"UnknownCategory", "category = swift\nquestion = Q?\n1 = a\n2 = b\nright = 1\n",
     "f.txt:2: [q-1] unknown category \"swift\""},
    {"UnknownKey", "category = ios\nquestion = Q?\n5 = e\n1 = a\n2 = b\nright = 1\n", "f.txt:4: unknown key \"5\""},
    {"RepeatedKey", "category = ios\nquestion = Q?\nquestion = R?\n1 = a\n2 = b\nright = 1\n",
     "f.txt:4: \"question\" is given twice in [q-1]"},
    {"EmptyValue", "category = ios\nquestion =\n1 = a\n2 = b\nright = 1\n", "f.txt:3: \"question\" is empty"},
    {"BadEscape", "category = ios\nquestion = Q\\t?\n1 = a\n2 = b\nright = 1\n", "f.txt:3: unknown escape \\t"},
    {"NoEquals", "category = ios\nquestion Q?\n", "f.txt:3: a line is a header \"[id]\", \"key = value\""},
    {"NotUtf8", "category = ios\nquestion = Q\xC3?\n1 = a\n2 = b\nright = 1\n", "f.txt:3: the line is not UTF-8"},
};

class QuizSourceMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(QuizSourceMalformed, NamesTheLine)
{
    std::vector<quiz::Problem> problems;
    // The faulty block comes first and a sound one follows, so a parser that gave up at the fault
    // would be found out.
    const std::string file = std::string("[q-1]\n") + GetParam().block + "[q-2]\n" + kValid;
    const std::vector<quiz::Question> qs = quiz::parseQuestions(file, "f.txt", problems);
    // One line for the fault.
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(lines(problems));
    // rfind with position 0 can match only at the start, so the result is 0 exactly when the
    // description begins with the expected text.
    EXPECT_EQ(quiz::describe(problems[0]).rfind(GetParam().problem, 0), 0u) << quiz::describe(problems[0]);
    // The next question is still read.
    ASSERT_FALSE(qs.empty());
    // Only the last question is examined; whether the faulty q-1 is also returned is left open.
    EXPECT_EQ(qs.back().id, "q-2");
}

INSTANTIATE_TEST_SUITE_P(Blocks, QuizSourceMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

// The fields below the rejected header belong to no question, yet they must not be reported one by
// one as standing before the first header. Reading resumes at "[ok]".
TEST(QuizSource, HeadersAndFieldsOutsideABlock)
{
    std::vector<quiz::Problem> problems;
    const std::vector<quiz::Question> qs =
        quiz::parseQuestions(std::string("question = Q?\n[Bad Id]\n") + kValid + "[ok]\n" + kValid, "f.txt", problems);
    EXPECT_EQ(lines(problems), (std::vector<std::string>{
                                   "f.txt:1: a field before the first header \"[id]\"",
                                   "f.txt:2: a header is \"[id]\", the id made of a-z, 0-9 and \"-\"",
                               }));
    ASSERT_EQ(qs.size(), 1u);
    EXPECT_EQ(qs[0].id, "ok");
}

TEST(QuizSource, ReadsAnInterviewSet)
{
    std::vector<quiz::Problem> problems;
    const auto entries = quiz::parseInterviews(
        "[iv-1]\nquestion = 什么是 ARC？\nanswer = 自动引用计数。\n\n[iv-2]\nquestion = 没有答案\n", "iv.txt", problems);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].question, "什么是 ARC？");
    EXPECT_EQ(entries[0].answer, "自动引用计数。");
    EXPECT_EQ(lines(problems), std::vector<std::string>{"iv.txt:5: [iv-2] has no \"answer\""});
}

class QuizBankFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = gxtest::tempDir("quiz-source");
        // readBank takes in whatever the language folders hold, so files written by an earlier
        // test would add questions or problems to this one.
        fs::remove_all(root + "/quiz");
    }
    // The name carries the language folder, as in "en/01-a.txt"; the folder is made on the first
    // write, so a language for which nothing is written has none.
    void write(const std::string& name, const std::string& text)
    {
        const fs::path path = root + "/quiz/" + name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    static std::string question(const std::string& id, const std::string& text)
    {
        return "[" + id + "]\ncategory = ios\nquestion = " + text + "\n1 = a\n2 = b\nright = 1\n";
    }
    std::string root;
};

// Files are matched by name: fr has its own 02-b.txt but no 01-a.txt, so its bank is two questions
// from en followed by one of its own. `where.file` tells which folder a question came from, and
// notes.md adds neither a question nor a problem.
TEST_F(QuizBankFolder, TakesUntranslatedFilesFromTheReferenceLanguage)
{
    write("en/01-a.txt", question("a-1", "A one") + question("a-2", "A two"));
    write("en/02-b.txt", question("b-1", "B one"));
    write("en/notes.md", "not a source");
    write("fr/02-b.txt", question("b-1", "B un"));
    write("cn/01-a.txt", question("a-1", "甲一") + question("a-2", "甲二"));
    write("cn/02-b.txt", question("b-1", "乙一"));
    write("cn/interview-2.txt", "[iv-1]\nquestion = 问\nanswer = 答\n");

    std::vector<quiz::Problem> problems;
    const quiz::Bank fr = quiz::readBank(root, "fr", problems);
    ASSERT_EQ(fr.questions.size(), 3u);
    EXPECT_EQ(fr.questions[0].text, "A one");
    EXPECT_EQ(fr.questions[0].where.file, "quiz/en/01-a.txt");
    EXPECT_EQ(fr.questions[2].text, "B un");
    EXPECT_EQ(fr.questions[2].where.file, "quiz/fr/02-b.txt");

    const quiz::Bank cn = quiz::readBank(root, "cn", problems);
    ASSERT_EQ(cn.questions.size(), 3u);
    EXPECT_EQ(cn.questions[1].text, "甲二");
    // The number in the file name chooses the slot, so interview-2.txt fills index 1 and leaves
    // index 0 empty instead of moving up.
    EXPECT_TRUE(cn.interviews[0].empty());
    ASSERT_EQ(cn.interviews[1].size(), 1u);
    EXPECT_EQ(cn.interviews[1][0].answer, "答");
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(lines(problems));

    // The cn bank is the one without a language code in its name.
    EXPECT_EQ(quiz::bankFileName("cn"), "quiz.plist");
    EXPECT_EQ(quiz::bankFileName("fr"), "quiz-fr.plist");
}

TEST_F(QuizBankFolder, ReportsFolderProblems)
{
    write("en/01-a.txt", question("a-1", "A one"));
    write("de/01-a.txt", question("a-1", "A eins"));
    // The id repeats one from another file of the same language, so the second question is dropped
    // and the bank keeps one.
    write("de/02-b.txt", question("a-1", "Noch einmal"));
    write("de/interview-1.txt", "[iv-1]\nquestion = Q\nanswer = A\n");
    write("cn/interview-4.txt", "[iv-1]\nquestion = Q\nanswer = A\n");

    std::vector<quiz::Problem> problems;
    const quiz::Bank de = quiz::readBank(root, "de", problems);
    EXPECT_EQ(de.questions.size(), 1u);
    quiz::readBank(root, "cn", problems);
    // No file was written for ja. A missing folder is a problem, unlike a folder that merely lacks
    // some files.
    quiz::readBank(root, "ja", problems);
    EXPECT_EQ(lines(problems), (std::vector<std::string>{
                                   "quiz/de/02-b.txt:1: the id [a-1] is already used at quiz/de/01-a.txt:1",
                                   "quiz/de/interview-1.txt: interview sets belong to the cn bank only",
                                   "quiz/cn/interview-4.txt: the interview sets are interview-1.txt to interview-3.txt",
                                   "quiz/ja: the language's folder is missing",
                               }));
}

}  // namespace quiz_source_test
