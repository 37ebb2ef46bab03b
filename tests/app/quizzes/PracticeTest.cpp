// Practice rounds: rounds of ten within a category, the position and the
// counts of a round kept across leaving and a restart of the store, the
// end of a round on the result page, an empty category, and a saved
// position that a shorter bank of another language no longer holds; each
// answer saved in one write.
#include "QuizFixture.h"

#include "core/Global.h"
#include "foundation/UserDefault.h"
#include "host/Preferences.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanShuaTi.h"
#include "quizzes/SceanShuaTiResult.h"
#include "support/FileWrites.h"
#include "support/KillAtChange.h"
#include "text/Label.h"

namespace quiztest {
namespace practice_test {

class PracticeTest : public QuizTest {
protected:
    // `count` single-choice questions of category 5, right answer 1, after
    // two of other categories.
    void bankWith(const std::string& language, int count)
    {
        useLanguage(language);
        gx::ValueVector questions = {single("other", "1", {category(1)}), single("other", "1", {category(2)})};
        for (int i = 1; i <= count; ++i)
            questions.push_back(single("Q" + std::to_string(i), "1", {category(5)}));
        writeBank(language, questions);
        loadBank();
        Global* global = Global::getInstance();
        global->quizCategory = 5;
        global->quizCategoryName = category(5);
    }
    SceanDaTi* open()
    {
        SceanDaTi* scene = SceanDaTi::create();
        show(scene);
        wait(1.2f);
        return scene;
    }
    // Answers the question on screen: right or wrong.
    void answer(bool right)
    {
        tapNode(label(right ? 12 : 13));
        tapTag(2);
    }
    std::string questionLabel() const { return textOf(11); }
};

TEST_F(PracticeTest, RoundsOfTenEndOnTheResultPageAndTheCategoryStartsOver)
{
    bankWith("en", 23);
    openScreen(1334, 750);
    SceanDaTi* scene = open();
    EXPECT_EQ(scene->first(), 1);
    EXPECT_EQ(scene->last(), 10);
    EXPECT_EQ(questionLabel().rfind("[1/10] Q1 [", 0), 0u) << questionLabel();
    // The question numbers are the bank's.
    EXPECT_EQ(scene->numbers()[0].asInt(), 3);

    Global* global = Global::getInstance();
    global->setCurrentPracticeQuestion(5, 21);
    scene = open();
    EXPECT_EQ(scene->first(), 21);
    EXPECT_EQ(scene->last(), 23);
    answer(true);
    EXPECT_EQ(questionLabel().rfind("[22/23] Q22 [", 0), 0u) << questionLabel();
    answer(false);
    answer(true);
    EXPECT_EQ(global->currentPracticeQuestion(5), 1);
    EXPECT_EQ(global->groupCorrectCount(5), 0);
    EXPECT_EQ(global->groupWrongCount(5), 0);
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 66);
    EXPECT_EQ(result->mode(), SceanShuaTiResult::kPractice);
    // Built from its sheet although the round's scene let unused frames go
    // when it went.
    run(0.1f);
    EXPECT_NE(node(1), nullptr);
    EXPECT_NE(node(2), nullptr);
    EXPECT_EQ(textsUnder(node(2)), (std::vector<std::string>{text(kTextNextRound)}));
}

TEST_F(PracticeTest, ARoundLeftAndResumedAfterARestartKeepsItsQuestionAndCounts)
{
    bankWith("en", 12);
    openScreen(1334, 750);
    open();
    for (int i = 1; i <= 9; ++i)
        answer(i % 4 != 0);  // 4 and 8 wrong
    EXPECT_EQ(questionLabel().rfind("[10/10] Q10", 0), 0u) << questionLabel();
    tapTag(1);
    settle();
    ASSERT_NE(runningAs<SceanShuaTi>(), nullptr);

    restartStore();
    open();
    EXPECT_EQ(questionLabel().rfind("[10/10] Q10", 0), 0u) << questionLabel();
    EXPECT_EQ(textOf(20), text(kTextCorrect) + ": 7     " + text(kTextIncorrect) + ": 2");
    answer(true);
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 80);
    // The next visit starts the second round.
    EXPECT_EQ(Global::getInstance()->currentPracticeQuestion(5), 11);
}

// An answer changes the wrong-answer book, the score (a right one), the
// round's count and the position, or ends the round: all of it reaches the
// store's file in one write, so that a run ended at any moment has the whole
// answer saved or none of it.
TEST_F(PracticeTest, EachAnswerIsSavedInOneWrite)
{
    bankWith("en", 12);
    openScreen(1334, 750);
    Global* global = Global::getInstance();
    // Q9 (bank number 11) is in the book: answered rightly, it leaves it.
    global->addToWrongBook(11);
    global->setCurrentPracticeQuestion(5, 8);
    open();
    const struct {
        const char* what;
        bool right;
        int number;  // the question's bank number
        bool inBook;
        int score;
        int position;
        int correct;
        int wrong;
    } answers[] = {
        {"a wrong answer", false, 10, true, 0, 9, 0, 1},
        {"a right answer", true, 11, false, 5, 10, 1, 1},
        // The round's last: the next round's position and no counts.
        {"the round's last answer", false, 12, true, 5, 11, 0, 0},
    };
    const auto disk = [](const std::string& key) {
        host::Preferences fresh(host::Preferences::standardPath());
        host::PlistNode node;
        fresh.get(key, &node);
        return node;
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        gxtest::FileWrites writes(host::Preferences::standardPath());
        ASSERT_TRUE(writes.watching());
        answer(a.right);
        EXPECT_EQ(writes.count(), 1);
        EXPECT_EQ(disk("CuotTi_" + std::to_string(a.number)).boolean, a.inBook);
        EXPECT_EQ(disk("TotalScore").integer, a.score);
        EXPECT_EQ(disk("ShuaTi_5_current").integer, a.position);
        EXPECT_EQ(disk("currentGroupCorrectNum_5").integer, a.correct);
        EXPECT_EQ(disk("currentGroupWrongNum_5").integer, a.wrong);
    }
    settle();
    EXPECT_NE(runningAs<SceanShuaTiResult>(), nullptr);
}

// A learner of an older version, whose score, wrong-answer book and credits
// are still in the old settings file, answers rightly a question in the book;
// the run is killed at each moment a file is written: as the store's new
// file is begun, as it is put in place, and as the old file is rewritten.
// The next run finds every old value, and the answer saved whole or not at
// all.
TEST_F(PracticeTest, AnAnswerKilledAtAnyWriteKeepsTheOldSettingsAndIsSavedWholeOrNotAtAll)
{
    bankWith("en", 12);
    openScreen(1334, 750);
    struct Progress {
        int score;
        bool inBook;  // Q1, bank number 3
        int credits;
        int position;
        int correct;
        bool operator==(const Progress& o) const
        {
            return score == o.score && inBook == o.inBook && credits == o.credits && position == o.position &&
                   correct == o.correct;
        }
        std::string text() const
        {
            return "score " + std::to_string(score) + ", in book " + std::to_string(inBook) + ", credits " +
                   std::to_string(credits) + ", position " + std::to_string(position) + ", right " +
                   std::to_string(correct);
        }
    };
    const Progress before{100, true, 7, 0, 0};
    const Progress after{105, false, 7, 2, 1};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string fixturePreferences = folder + "/preferences/";
    int n = 0;
    for (const gxtest::SaveMoment& moment : gxtest::kSaveMoments) {
        SCOPED_TRACE(std::string("killed ") + moment.what);
        ::setenv("GX_PREFERENCES_PATH", fixturePreferences.c_str(), 1);
        restartStore();
        open();
        // The answer is given on a store this process has not read.
        const gxtest::OldSettingsFolders folders = gxtest::useOldSettings(
            std::string("shell/") + info->test_suite_name() + "/" + info->name() + "/kill-" + std::to_string(++n),
            "<TotalScore>100</TotalScore><CuotTi_3>true</CuotTi_3><ViewAnswerCount>7</ViewAnswerCount>");
        restartStore();
        EXPECT_TRUE(gxtest::killedAt(folders.of(moment), moment.events, [this] { answer(true); }))
            << "the moment never came";

        // The next run reads it all before its first write.
        restartStore();
        Global* global = Global::getInstance();
        gx::UserDefault* store = gx::UserDefault::getInstance();
        store->beginBatch();
        const Progress found{global->totalScore(), global->isInWrongBook(3), store->getIntegerForKey("ViewAnswerCount"),
                             global->currentPracticeQuestion(5), global->groupCorrectCount(5)};
        store->endBatch();
        const Progress& expected = moment.saved ? after : before;
        EXPECT_TRUE(found == expected) << "found " << found.text() << "; expected " << expected.text();
    }
    ::setenv("GX_PREFERENCES_PATH", fixturePreferences.c_str(), 1);
    ::unsetenv("GX_CACHE_PATH");
    restartStore();
}

TEST_F(PracticeTest, AnEmptyCategoryEndsAtOnceAtNoPercent)
{
    bankWith("en", 0);
    openScreen(1334, 750);
    show(SceanDaTi::create());
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 0);
    EXPECT_EQ(Global::getInstance()->currentPracticeQuestion(5), 1);
}

TEST_F(PracticeTest, APositionPastAShorterBankEndsTheRoundWithItsSavedCounts)
{
    bankWith("en", 20);
    openScreen(1334, 750);
    Global* global = Global::getInstance();
    global->setCurrentPracticeQuestion(5, 15);
    global->setGroupCorrectCount(5, 3);
    global->setGroupWrongCount(5, 1);

    // The Chinese bank holds only five questions of the category.
    bankWith("cn", 5);
    gxtest::FileWrites writes(host::Preferences::standardPath());
    ASSERT_TRUE(writes.watching());
    show(SceanDaTi::create());
    settle();
    auto* result = runningAs<SceanShuaTiResult>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->percent(), 75);
    EXPECT_EQ(global->currentPracticeQuestion(5), 1);
    // The position and both counts in one write.
    EXPECT_EQ(writes.count(), 1);

    // Back in English the category starts over.
    bankWith("en", 20);
    open();
    EXPECT_EQ(questionLabel().rfind("[1/10] Q1", 0), 0u) << questionLabel();
}

}  // namespace practice_test
}  // namespace quiztest
