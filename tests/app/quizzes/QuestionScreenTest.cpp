// The question screen as practice shows it: what a question shows, the
// selection rules of each kind, the warnings of a submit that is not
// allowed yet, and how an answer is judged, scored and booked.
#include "QuizFixture.h"

#include "core/Global.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "text/Label.h"

namespace quiztest {
namespace question_screen_test {

// Tags of the screen's nodes. The options follow the question's tag, and the label with tag 20
// shows either the score line or a warning.
constexpr int kSubmit = 2;
constexpr int kShare = 3;
constexpr int kQuestion = 11;
constexpr int kScore = 20;
// The tests tell a selected option by its text colour, so these two must equal the screen's own
// colours exactly.
const gx::Color3B kUnselected(103, 181, 235);
const gx::Color3B kSelected(41, 147, 98);

class QuestionScreenTest : public QuizTest {
protected:
    void SetUp() override
    {
        QuizTest::SetUp();
        if (HasFatalFailure())
            return;
        useLanguage("en");
        const std::string c = category(1);
        // All four questions are in category 1, so a question's place in the round is also its
        // bank number, which the wrong-answer book goes by. The second argument lists the right
        // options, counted from 1.
        writeBank("en", {
                            single("Which keyword declares a constant?", "2", {c}),
                            multiple("Which are value types?", "1,3", {c}),
                            trueFalse("Structs are copied on assignment.", "1", {c}),
                            single("Last", "4", {c}),
                        });
        openScreen(1334, 750);
        // The bank must be written before it is loaded, and loaded with its category chosen before
        // the scene is created.
        loadBank();
        Global* global = Global::getInstance();
        global->quizCategory = 1;
        global->quizCategoryName = c;
        screen = SceanDaTi::create();
        show(screen);
        // The buttons have faded in.
        wait(1.2f);
    }

    // Options count from 1, so option 1 has tag 12 and option 4 has tag 15.
    gx::Label* option(int n) { return label(11 + n); }
    bool selected(int n) { return gx::Color3B(option(n)->getTextColor()) == kSelected; }
    void tapOption(int n) { tapNode(option(n)); }
    int submitOpacity() { return node(kSubmit)->getOpacity(); }
    std::string scoreLine(int right, int wrong)
    {
        return text(kTextCorrect) + ": " + std::to_string(right) + "     " + text(kTextIncorrect) + ": " +
               std::to_string(wrong);
    }

    // The scene from SetUp. A test that shows another scene must use the new pointer from then on.
    SceanDaTi* screen = nullptr;
};

TEST_F(QuestionScreenTest, AQuestionShowsItsNumberTypeAndOptions)
{
    EXPECT_EQ(textOf(kQuestion), "[1/4] Which keyword declares a constant? [" + text(kTextOneAnswer) + "]");
    for (int n = 1; n <= 4; ++n) {
        // For n = 3 this expects "3. C ", with the trailing space.
        EXPECT_EQ(option(n)->getString(), std::to_string(n) + ". " + std::string(1, char('A' + n - 1)) + " ");
        EXPECT_TRUE(gx::Color3B(option(n)->getTextColor()) == kUnselected);
        EXPECT_EQ(option(n)->getOpacity(), 255);
    }
    // 50 is the dimmed state with nothing selected; the button still takes taps, and answers them
    // with a warning.
    EXPECT_EQ(submitOpacity(), 50);
    EXPECT_EQ(node(kShare)->getOpacity(), 255);
    EXPECT_EQ(textsUnder(node(kSubmit)), (std::vector<std::string>{text(kTextSubmit)}));
    EXPECT_EQ(textsUnder(node(kShare)), (std::vector<std::string>{text(kTextShare)}));
    EXPECT_EQ(textOf(kScore), scoreLine(0, 0));

    tapTag(kShare);
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"shareApp"}));
}

TEST_F(QuestionScreenTest, OneAnswerKindsKeepOneOptionSelected)
{
    tapOption(2);
    tapOption(3);
    EXPECT_FALSE(selected(2));
    EXPECT_TRUE(selected(3));
    EXPECT_EQ(submitOpacity(), 255);
    EXPECT_EQ(screen->selectedOptions(), (std::vector<int>{3}));
    // A second tap on the selected option clears it, which dims the submit button again.
    tapOption(3);
    EXPECT_TRUE(screen->selectedOptions().empty());
    EXPECT_EQ(submitOpacity(), 50);
    // Each of the three taps made a sound, the one that cleared the option included.
    EXPECT_EQ(sounds.effects.size(), 3u);

    // Submit while disabled: text 24 blinks in, out and in, 0.2 s each.
    tapTag(kSubmit);
    EXPECT_EQ(textOf(kScore), text(kTextNoAnswerChosen));
    EXPECT_EQ(label(kScore)->getOpacity(), 0);
    // The blink starts from 0. After 0.2 s it is near full, after 0.4 s near zero, and after 0.65
    // s it is past its end at 0.6 s and stays at 255. The loose bounds of 230 and 25 leave room
    // for frame steps.
    run(0.2f);
    EXPECT_GT(label(kScore)->getOpacity(), 230);
    run(0.2f);
    EXPECT_LT(label(kScore)->getOpacity(), 25);
    run(0.25f);
    EXPECT_EQ(label(kScore)->getOpacity(), 255);
    EXPECT_EQ(textOf(kScore), text(kTextNoAnswerChosen));
    // A refused submit doesn't move on to the next question.
    EXPECT_EQ(screen->current(), 1);
    // Selecting brings the score line back.
    tapOption(1);
    EXPECT_EQ(textOf(kScore), scoreLine(0, 0));
}

TEST_F(QuestionScreenTest, SeveralAnswersNeedTwoSelectedAndAllMustBeRight)
{
    Global* global = Global::getInstance();
    tapOption(2);
    tapTag(kSubmit);  // question 1 right: 5 points
    EXPECT_EQ(screen->current(), 2);
    EXPECT_EQ(textOf(kQuestion), "[2/4] Which are value types? [" + text(kTextSeveralAnswers) + "]");
    EXPECT_EQ(textOf(kScore), scoreLine(1, 0));

    tapOption(1);
    // One option isn't enough for this kind, so the button stays dimmed where a one-answer
    // question would enable it.
    EXPECT_EQ(submitOpacity(), 50);
    tapTag(kSubmit);
    EXPECT_EQ(textOf(kScore), text(kTextTooFewAnswersChosen));
    tapOption(2);
    tapOption(3);
    EXPECT_EQ(screen->selectedOptions(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(submitOpacity(), 255);
    // Question 1 has already added points, so the check compares with the score just before this
    // submit.
    const int score = global->totalScore();
    tapTag(kSubmit);  // three selected, two right: wrong
    EXPECT_EQ(global->totalScore(), score);
    EXPECT_TRUE(global->isInWrongBook(2));
    EXPECT_FALSE(global->isInWrongBook(1));
    EXPECT_EQ(textOf(kScore), scoreLine(1, 1));
    // The saved counts of category 1 must agree with the score line on screen.
    EXPECT_EQ(global->groupCorrectCount(1), 1);
    EXPECT_EQ(global->groupWrongCount(1), 1);
}

TEST_F(QuestionScreenTest, TrueFalseShowsTwoOptionsAndTheEmptyPlacesTakeNoTouch)
{
    Global* global = Global::getInstance();
    // The position is set before a new scene is created, because the one from SetUp already stands
    // on question 1.
    global->setCurrentPracticeQuestion(1, 3);
    global->addToWrongBook(3);
    screen = SceanDaTi::create();
    show(screen);
    wait(1.2f);
    EXPECT_EQ(textOf(kQuestion), "[3/4] Structs are copied on assignment. [" + text(kTextOneAnswer) + "]");
    // The labels of options 3 and 4 still exist for a true/false question, with empty text, so
    // their positions can be used for the taps below.
    EXPECT_EQ(option(3)->getString(), "");
    EXPECT_EQ(option(4)->getString(), "");
    // Where options 3 and 4 would be.
    tap(option(3)->getPositionX() + 20, option(3)->getPositionY() + 20);
    tap(option(4)->getPositionX() + 20, option(4)->getPositionY() + 20);
    EXPECT_TRUE(screen->selectedOptions().empty());
    // No sound means the taps were not taken at all, rather than selected and cleared again.
    EXPECT_TRUE(sounds.effects.empty());

    const int score = global->totalScore();
    tapOption(1);
    tapTag(kSubmit);
    EXPECT_EQ(global->totalScore(), score + 5);
    EXPECT_FALSE(global->isInWrongBook(3));
    // The position moves on to 4, the last question, so the round has not ended yet.
    EXPECT_EQ(global->currentPracticeQuestion(1), 4);
}

TEST_F(QuestionScreenTest, ARightMultipleChoiceAnswerScoresTenAndLeavesTheBook)
{
    Global* global = Global::getInstance();
    global->setCurrentPracticeQuestion(1, 2);
    global->addToWrongBook(2);
    screen = SceanDaTi::create();
    show(screen);
    wait(1.2f);
    const int score = global->totalScore();
    // Tapped as 3, then 1, while the bank says "1,3": the order of selection must not matter.
    tapOption(3);
    tapOption(1);
    tapTag(kSubmit);
    EXPECT_EQ(global->totalScore(), score + 10);
    EXPECT_FALSE(global->isInWrongBook(2));
}

TEST_F(QuestionScreenTest, TheSubmitButtonFadesInToTheStateOfTheSelection)
{
    // A selection made while the submit button still fades in: the fade
    // ends enabled, and a submit during it with nothing selected warns.
    SceanDaTi* fresh = SceanDaTi::create();
    show(fresh);
    // There is no wait after show here, so the fade has barely begun and the opacity is below even
    // the dimmed 50.
    EXPECT_LT(submitOpacity(), 50);
    tapTag(kSubmit);
    EXPECT_EQ(textOf(kScore), text(kTextNoAnswerChosen));
    EXPECT_EQ(fresh->current(), 1);
    tapOption(2);
    // Longer than the fade, which must end at 255 for the selection made on the way and not at the
    // 50 it was heading for with nothing selected.
    run(1.2f);
    EXPECT_EQ(submitOpacity(), 255);
    tapOption(2);
    EXPECT_EQ(submitOpacity(), 50);
}

}  // namespace question_screen_test
}  // namespace quiztest
