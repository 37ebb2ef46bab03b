// The interview questions: paging with wrap-around, each set's position
// kept across a restart, answers revealed against the credits and shown
// again for free, and the messages when nothing is revealed.
#include "QuizFixture.h"

#include "core/Global.h"
#include "host/Preferences.h"
#include "quizzes/SceanMianShiTi.h"
#include "support/FileWrites.h"
#include "text/Label.h"

namespace quiztest {
namespace interview_test {

// Tags by which the tests find the screen's nodes; they must match the numbers the screen gives
// them. The first three are buttons to tap, the last three labels whose text and opacity are read.
constexpr int kAnswer = 2;
constexpr int kPrevious = 3;
constexpr int kNext = 4;
constexpr int kQuestion = 11;
constexpr int kShown = 12;
constexpr int kMessage = 20;

// The texts carry the set's name and a number counted from 1, so set("乙", 2) ends with 乙 问2 and 乙
// 答2, and an expected text pins down both the set and the question.
gx::ValueVector set(const std::string& name, int size)
{
    gx::ValueVector entries;
    for (int i = 1; i <= size; ++i) {
        entries.emplace_back(gx::ValueMap{{"question", gx::Value(name + " 问" + std::to_string(i))},
                                          {"answer", gx::Value(name + " 答" + std::to_string(i))}});
    }
    return entries;
}

class InterviewTest : public QuizTest {
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the bank would be written on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Three sets of sizes 3, 2 and 1, chosen by numbers from 1: interviewSet 2 is 乙.
        writeBank("cn", {single("一", "1", {})}, {set("甲", 3), set("乙", 2), set("丙", 1)});
        openScreen(1334, 750);
    }
    SceanMianShiTi* open(int interviewSet)
    {
        // The set is chosen before the scene is created, so that the scene can go by it from the
        // start.
        Global::getInstance()->interviewSet = interviewSet;
        auto* scene = SceanMianShiTi::create();
        show(scene);
        wait(1.2f);
        return scene;
    }
    // at(0) throws when the button has no text, so a missing title fails the test instead of
    // reading past the end.
    std::string answerTitle() { return textsUnder(node(kAnswer)).at(0); }
};

TEST_F(InterviewTest, PagingWrapsAndEachSetKeepsItsPosition)
{
    open(1);
    EXPECT_EQ(textOf(kQuestion), "[1/3] 甲 问1");
    EXPECT_EQ(textOf(kShown), "甲 答1");
    // The answer's text is already in the label before a reveal; only opacity 0 hides it, so the
    // text alone proves nothing about a reveal.
    EXPECT_EQ(label(kShown)->getOpacity(), 0);
    tapTag(kPrevious);
    EXPECT_EQ(textOf(kQuestion), "[3/3] 甲 问3");
    tapTag(kNext);
    EXPECT_EQ(textOf(kQuestion), "[1/3] 甲 问1");
    tapTag(kNext);
    EXPECT_EQ(textOf(kQuestion), "[2/3] 甲 问2");
    EXPECT_TRUE(sounds.effects.empty());

    open(2);
    EXPECT_EQ(textOf(kQuestion), "[1/2] 乙 问1");
    tapTag(kPrevious);
    // Set 1 was left on question 2, and set 2 wrapped back from 1 to 2. After the restart both
    // positions can come only from what was saved.
    restartStore();
    open(1);
    EXPECT_EQ(textOf(kQuestion), "[2/3] 甲 问2");
    open(2);
    EXPECT_EQ(textOf(kQuestion), "[2/2] 乙 问2");
    // Set 3 of one question: both ways lead to it.
    open(3);
    tapTag(kNext);
    EXPECT_EQ(textOf(kQuestion), "[1/1] 丙 问1");
}

TEST_F(InterviewTest, ARevealCostsOneCreditOnceAndShowsAgainForFree)
{
    Global* global = Global::getInstance();
    open(1);
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + ":[50]");
    EXPECT_EQ(node(kAnswer)->getOpacity(), 255);
    {
        // The credit and the revealed flag go out in one write.
        gxtest::FileWrites writes(host::Preferences::standardPath());
        tapTag(kAnswer);
        EXPECT_EQ(writes.count(), 1);
    }
    EXPECT_EQ(global->answerViewCredits(), 49);
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + ":[49]");
    // The button is dimmed although 49 credits remain, because this question's answer is already
    // open.
    EXPECT_EQ(node(kAnswer)->getOpacity(), 50);
    run(0.35f);
    EXPECT_EQ(label(kShown)->getOpacity(), 255);

    tapTag(kAnswer);
    EXPECT_EQ(textOf(kMessage), "已经显示了当前问题的答案。");
    EXPECT_EQ(global->answerViewCredits(), 49);
    run(0.65f);
    EXPECT_EQ(label(kMessage)->getOpacity(), 255);

    tapTag(kNext);
    // Paging clears the message, hides the next answer and enables the button again.
    EXPECT_EQ(textOf(kMessage), "");
    EXPECT_EQ(textOf(kShown), "甲 答2");
    EXPECT_EQ(label(kShown)->getOpacity(), 0);
    EXPECT_EQ(node(kAnswer)->getOpacity(), 255);

    restartStore();
    open(1);
    // The saved position is question 2, so one step back reaches the revealed question 1. Its
    // answer fades in without a tap on the answer button.
    tapTag(kPrevious);
    EXPECT_EQ(textOf(kShown), "甲 答1");
    run(0.35f);
    EXPECT_EQ(label(kShown)->getOpacity(), 255);
    EXPECT_EQ(global->answerViewCredits(), 49);
    EXPECT_EQ(node(kAnswer)->getOpacity(), 50);
}

TEST_F(InterviewTest, WithoutCreditsTheAnswerStaysHidden)
{
    Global* global = Global::getInstance();
    // The credits are used up before the scene opens, so the button has to start dimmed.
    while (global->answerViewCredits() > 0)
        global->useAnswerViewCredit();
    open(2);
    EXPECT_EQ(node(kAnswer)->getOpacity(), 50);
    EXPECT_EQ(answerTitle(), text(kTextAnswerButton) + ":[0]");
    tapTag(kAnswer);
    EXPECT_EQ(textOf(kMessage), text(kTextNoAnswerCredits));
    run(0.65f);
    EXPECT_EQ(label(kShown)->getOpacity(), 0);
    EXPECT_FALSE(global->isInterviewAnswerOpen(1));
}

TEST_F(InterviewTest, ASavedPositionPastAShorterSetShowsItsLastQuestion)
{
    Global* global = Global::getInstance();
    global->interviewSet = 1;
    global->setInterviewPosition(9);
    open(1);
    EXPECT_EQ(textOf(kQuestion), "[3/3] 甲 问3");
    // The saved 9 is itself corrected to 3, not just the question on screen.
    EXPECT_EQ(global->interviewPosition(), 3);
}

}  // namespace interview_test
}  // namespace quiztest
