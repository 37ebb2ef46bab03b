// The question bank: the kind of a question, its type text and points, the
// answer check, the counts per category and the menu's entries, and a bank
// file that is missing or lacks its questions.
#include "QuizFixture.h"

#include "core/Global.h"
#include "platform/FileUtils.h"
#include "quizzes/QuizBank.h"
#include "support/LogCapture.h"

namespace quiztest {
namespace quiz_bank_test {

// The third option settles true/false first, so a fourth option "Maybe" behind an absent third
// changes nothing. With a third option, one number in the right list makes single choice, and two
// or none make multiple choice. Points follow the numbers rather than the kind: "1,4" gives 10,
// while the empty list is multiple choice too but gives 5.
TEST(QuizQuestionTest, KindTypeTextAndPointsFollowTheRightListAndTheThirdOption)
{
    const struct {
        const char* name;
        std::vector<std::string> answers;
        const char* right;
        QuestionKind kind;
        int typeText;
        int points;
    } cases[] = {
        {"true/false", {"Yes", "No", "0", "0"}, "2", kTrueFalse, 21, 5},
        {"third option absent, fourth present", {"Yes", "No", "0", "Maybe"}, "1", kTrueFalse, 21, 5},
        {"single choice", {"A", "B", "C", "D"}, "2", kSingleChoice, 21, 5},
        {"fourth option absent", {"A", "B", "C", "0"}, "3", kSingleChoice, 21, 5},
        {"multiple choice", {"A", "B", "C", "D"}, "1,4", kMultipleChoice, 20, 10},
        {"empty pieces dropped", {"A", "B", "C", "D"}, ",2,,", kSingleChoice, 21, 5},
        {"no right number", {"A", "B", "C", "D"}, "", kMultipleChoice, 20, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gx::ValueMap q = question("Q", c.answers, c.right, {}).asValueMap();
        EXPECT_EQ(QuizQuestion::kind(q), c.kind);
        EXPECT_EQ(QuizQuestion::kindText(QuizQuestion::kind(q)), c.typeText);
        EXPECT_EQ(QuizQuestion::points(q), c.points);
    }
    // Options are numbered from 1, and trueFalse() writes "0" in places 3 and 4, so 2 is the last
    // one that exists.
    const gx::ValueMap tf = trueFalse("Q", "2", {}).asValueMap();
    EXPECT_FALSE(QuizQuestion::hasOption(tf, 3));
    EXPECT_FALSE(QuizQuestion::hasOption(tf, 4));
    EXPECT_TRUE(QuizQuestion::hasOption(tf, 2));
    // A short "answers" array: the missing options do not exist.
    const gx::ValueMap shortOne = question("Q", {"A", "B"}, "1", {}).asValueMap();
    EXPECT_FALSE(QuizQuestion::hasOption(shortOne, 3));
    // An array that ends after two options gives the same kind as one that holds "0" in the third
    // place.
    EXPECT_EQ(QuizQuestion::kind(shortOne), kTrueFalse);
}

// The selection is compared with the right list as a set: {3, 1} matches "1,3", but one number too
// many or too few is wrong, and so is an empty selection for a question with a right option.
TEST(QuizQuestionTest, AnAnswerIsRightOnlyWithExactlyTheRightOptions)
{
    const gx::ValueMap one = single("Q", "2", {}).asValueMap();
    const gx::ValueMap two = multiple("Q", "1,3", {}).asValueMap();
    // With no right number, selecting options 1 and 2 is still wrong.
    const gx::ValueMap none = multiple("Q", "", {}).asValueMap();
    const struct {
        const gx::ValueMap* question;
        std::vector<int> selected;
        bool right;
    } cases[] = {
        {&one, {2}, true},      {&one, {3}, false},        {&one, {}, false},     {&one, {2, 3}, false},
        {&two, {1, 3}, true},   {&two, {3, 1}, true},      {&two, {1, 2, 3}, false}, {&two, {1}, false},
        {&none, {1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.selected));
        EXPECT_EQ(QuizQuestion::isRightAnswer(*c.question, c.selected), c.right);
    }
}

using QuizBankTest = QuizTest;

TEST_F(QuizBankTest, CategoriesCountEveryTagEqualToTheirNameByteForByte)
{
    // The language comes before the questions are built, because category() reads its names in the
    // interface language and those names become the tags.
    useLanguage("en");
    EXPECT_EQ(category(1), "Grammar");
    EXPECT_EQ(category(10), "Security");
    gx::ValueVector questions = {
        single("in two", "1", {category(1), category(3)}),
        single("tagged twice", "1", {category(2), category(2)}),
        single("other tags", "1", {"grammar", "Grammar ", "Swift"}),
        single("no tags", "1", {}),
        single("one", "1", {category(10)}),
    };
    writeBank("en", questions);
    // The bare file name is enough: SetUp() puts the test's bank folder first among the search
    // paths.
    const QuizBank bank = QuizBank::load("quiz-en.plist");
    ASSERT_EQ(bank.questions().size(), 5u);
    const gx::ValueVector counts = bank.menuCounts("en");
    // A wrong size ends the test here, before the loop below could read past the end of the
    // vector.
    ASSERT_EQ(counts.size(), 10u);
    const int expected[10] = {1, 2, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ(counts[size_t(c)].asInt(), expected[c]) << c + 1;
    // numbersTagged() gives question numbers from 1, one for each matching tag. The second
    // question carries category 2 twice, so it is listed twice, in step with the count of 2 above.
    EXPECT_EQ(QuizBank::numbersTagged(bank.questions(), category(2)), (std::vector<int>{2, 2}));
    EXPECT_EQ(QuizBank::numbersTagged(bank.questions(), category(1)), (std::vector<int>{1}));
}

TEST_F(QuizBankTest, TheChineseMenuAddsTheInterviewSetsWithTheirSizes)
{
    // The three interview sets hold one, no and three entries. Those of the third have no "answer"
    // and are counted all the same.
    writeBank("cn", {single("问", "1", {category(4)})},
              {{gx::Value(gx::ValueMap{{"question", gx::Value("a")}, {"answer", gx::Value("b")}})},
               {},
               gx::ValueVector(3, gx::Value(gx::ValueMap{{"question", gx::Value("c")}}))});
    const gx::ValueVector entries = QuizBank::menuEntries("cn");
    // Ten categories, three interview sets and the two buttons for the wrong book and the random
    // quiz make 15.
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries[10].asString(), "面试题一");
    EXPECT_EQ(entries[12].asString(), "面试题三");
    EXPECT_EQ(entries[13].asString(), text(kTextWrongBookButton));
    EXPECT_EQ(entries[14].asString(), text(kTextRandomQuizButton));
    const gx::ValueVector counts = QuizBank::load("quiz.plist").menuCounts("cn");
    // The last two entries have no count, so there are 13 counts for 15 entries, and indexes 10 to
    // 12 are the interview sets.
    ASSERT_EQ(counts.size(), 13u);
    EXPECT_EQ(counts[3].asInt(), 1);
    EXPECT_EQ(counts[10].asInt(), 1);
    EXPECT_EQ(counts[11].asInt(), 0);
    EXPECT_EQ(counts[12].asInt(), 3);

    // text() follows the interface language, so it has to change along with the code passed to
    // menuEntries().
    useLanguage("en");
    const gx::ValueVector english = QuizBank::menuEntries("en");
    ASSERT_EQ(english.size(), 12u);
    EXPECT_EQ(english[10].asString(), text(kTextWrongBookButton));
    EXPECT_EQ(english[11].asString(), text(kTextRandomQuizButton));
}

TEST_F(QuizBankTest, AMissingFileOrQuestionArrayGivesAnEmptyBankSaidOnce)
{
    {
        gxtest::LogCapture log;
        const QuizBank bank = QuizBank::load("quiz-xx.plist");
        EXPECT_TRUE(bank.questions().empty());
        EXPECT_TRUE(bank.interviewSet(1).empty());
        // Checked after both getters, so a line logged by either of them would also break the
        // count of one.
        ASSERT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("quiz-xx.plist"));
    }
    {
        // Written by hand because writeBank() always stores "quiz" as an array, and here it must
        // be a string. The folder is created first, as SetUp() only names it.
        gx::FileUtils::getInstance()->createDirectory(bankFolder);
        gx::ValueMap root{{"quiz", gx::Value("not an array")}};
        ASSERT_TRUE(gx::FileUtils::getInstance()->writeValueMapToFile(root, bankFolder + "/quiz-de.plist"));
        // Starts after the file is written, so that only lines from the load and the getter are
        // counted.
        gxtest::LogCapture log;
        const QuizBank bank = QuizBank::load("quiz-de.plist");
        EXPECT_TRUE(bank.questions().empty());
        ASSERT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.hasLine("QuizBank: quiz-de.plist: no \"quiz\" array of questions"));
    }
}

TEST_F(QuizBankTest, ThePackageBanksLoadForEveryLanguage)
{
    // The banks the build made: each fills every category of its language.
    for (const char* language : {"cn", "en", "fr", "de", "es", "ar", "ja"}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        // No bank is written in this test, so the name leads past the test's folder to the
        // package's file.
        const QuizBank bank = QuizBank::load(QuizBank::fileName(language));
        EXPECT_GE(bank.questions().size(), 250u);
        // For "cn" the counts include the interview sets, so each of those needs at least 20
        // entries as well.
        for (const gx::Value& count : bank.menuCounts(language))
            EXPECT_GE(count.asInt(), 20);
    }
}

}  // namespace quiz_bank_test
}  // namespace quiztest
