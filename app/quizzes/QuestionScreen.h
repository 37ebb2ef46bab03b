// The question screen that practice rounds (SceanDaTi) and the random quiz
// (SceanDaTiSuiJi) share: one question at a time with its four options, a
// submit button, a share button, a running score line and a back button to
// the quiz menu. Each scene supplies its questions, the block it asks, what
// it keeps after an answer and what ends the block.
//
// Colours carry an option's state (blue unselected, green selected) and the
// submit button's opacity shows whether the selection may be submitted
// (50: not yet, 255: yes).
#pragma once

#include <vector>

#include "foundation/Value.h"
#include "quizzes/QuizBank.h"
#include "quizzes/QuizScene.h"

// A row of a question screen's layout table (see quizLayoutRow).
struct QuestionScreenRow {
    int width;
    bool scaled;
    float questionFontSize, textFontSize, optionGap, boxWidth, boxHeight, scale;
    float questionX, questionY, optionsX, optionsY, buttonsX, buttonsY, backX, backY;
};

struct QuestionScreenLayout {
    int questionFontSize = 0;
    int textFontSize = 0;
    int optionGap = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    float scale = 1;
    float questionX = 0, questionY = 0;
    float optionsX = 0, optionsY = 0;  // the first option
    float buttonsX = 0, buttonsY = 0;
    float backX = 0, backY = 0;

    // What every interface language but Chinese changes: a smaller question
    // font (and the text font 2 below it), taller and wider boxes, options
    // and buttons lower.
    void adjustForLanguage(const std::string& language);
    // The row's values at a design width, adjusted for the language.
    static QuestionScreenLayout fromRow(const QuestionScreenRow& row, float width, const std::string& language);
};

class QuestionScreen : public QuizScene {
public:
    enum class Variant { Practice, RandomQuiz };

    static constexpr int kSubmitTag = 2;
    static constexpr int kShareTag = 3;
    static constexpr int kQuestionTag = 11;
    static constexpr int kFirstOptionTag = 12;  // options 1 to 4: tags 12 to 15
    static constexpr int kScoreTag = 20;
    static constexpr uint8_t kDisabledOpacity = 50;

    static QuestionScreenLayout layoutFor(float width, const std::string& language, Variant variant);

    // Builds the screen, then prepares the questions and shows the first.
    bool init() override;
    virtual void initDataAndUI(float) = 0;

    // Shows the question at position n, or ends the block when n is past
    // the last.
    void showQuestion(int n);
    // The current question's right option numbers.
    std::vector<int> rightAnswers() const;
    // The option numbers (1 to 4), in order, whose labels are selected.
    std::vector<int> selectedOptions() const;
    // "Correct: r     Incorrect: w" (kTextCorrect and kTextIncorrect).
    void refreshScoreLine();
    // The score line blinks kTextNoAnswerChosen (one right answer) or
    // kTextTooFewAnswersChosen (several).
    void showSelectWarning(int rightNumbers);

    const QuestionScreenLayout& layout() const { return _layout; }
    int first() const { return _first; }
    int last() const { return _last; }
    int current() const { return _current; }
    QuestionKind kind() const { return _kind; }
    int rightCount() const { return _rightCount; }
    int wrongCount() const { return _wrongCount; }
    const gx::ValueVector& questions() const { return _questions; }
    const gx::ValueVector& numbers() const { return _numbers; }

protected:
    explicit QuestionScreen(Variant variant);

    // The share button's title.
    virtual std::string shareTitle() const = 0;
    // The scale of the submit and share buttons.
    virtual float buttonScale() const { return 1.0f; }
    // Question n is about to be shown.
    virtual void willShowQuestion(int n) { (void)n; }
    // After a judged answer, before the next question.
    virtual void answered(bool right) { (void)right; }
    // The block ended at position n (past the last).
    virtual void endBlock(int n) = 0;

    void touchEnded(const gx::Vec2& location) override;

    // right x 100 / answers, truncated; 0 without answers.
    static int percentRight(int right, int wrong);
    // Ends the block on the result page of `mode` (a mode of
    // SceanShuaTiResult) with the share of right answers, through a 0.3 s
    // cross-fade.
    void showResult(int mode);
    // Appends a copy of bank question `number` (1-based) and its number.
    void appendQuestion(const gx::ValueVector& bank, int number);

    QuestionScreenLayout _layout;
    int _first = 1;
    int _last = 0;
    int _current = 1;
    QuestionKind _kind = kSingleChoice;
    int _wrongCount = 0;
    int _rightCount = 0;
    gx::ValueVector _questions;
    gx::ValueVector _numbers;

private:
    void submit();
    void touchOption(int number);
    void setSubmitEnabled(bool enabled);
    const gx::ValueMap* currentQuestion() const;

    Variant _variant;
    bool _submitEnabled = false;
};
