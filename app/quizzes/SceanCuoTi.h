// The wrong-answer book: the questions answered wrongly and not yet answered
// rightly since, in bank order, one at a time with their options. The
// learner reveals the right options by spending an answer credit (a budget
// shared with the interview questions: 50 granted on first use, one more per
// finished lesson), removes a question from the book, or goes on to the
// next. Every visit starts at the book's first question.
#pragma once

#include "foundation/Value.h"
#include "quizzes/QuestionScreen.h"

// The wrong-answer book is laid out like the question screens, from a table
// of its own.
using WrongBookLayout = QuestionScreenLayout;

class SceanCuoTi : public QuizScene {
public:
    static constexpr int kAnswerTag = 2;
    static constexpr int kRemoveTag = 3;
    static constexpr int kNextTag = 4;
    static constexpr int kQuestionTag = 11;
    static constexpr int kFirstOptionTag = 12;  // options 1 to 4: tags 12 to 15
    static constexpr int kMessageTag = 20;

    static SceanCuoTi* create();

    static WrongBookLayout layoutFor(float width, const std::string& language);

    bool init() override;
    // The book: every question of Global's bank whose wrong-answer flag is set.
    void collectWrongQuestions();
    // Shows the current position and listens for touches.
    void initDataAndUI();
    void showWrongQuestion(int n);
    void nextWrongQuestion();
    // The answer button's title with the credits left.
    void refreshAnswerTitle();
    // The message line blinks kTextNoAnswerCredits.
    void showCreditsEmpty();

    int current() const { return _current; }
    const gx::ValueVector& numbers() const { return _numbers; }
    const WrongBookLayout& layout() const { return _layout; }

protected:
    SceanCuoTi();
    void touchEnded(const gx::Vec2& location) override;

private:
    void revealAnswer();
    void removeQuestion();
    // Marks the right options of the current question.
    void markRightOptions();
    gx::Label* optionLabel(int number) const;

    WrongBookLayout _layout;
    int _current = 1;
    gx::ValueVector _questions;
    gx::ValueVector _numbers;
};
