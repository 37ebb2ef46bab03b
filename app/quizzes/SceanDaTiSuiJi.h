// The random quiz: ten distinct questions drawn from the whole bank,
// whatever their category, then the result page. Each visit draws a new
// set; only the answers' effect on the wrong-answer book and the score
// outlives it. A bank of fewer than ten questions gives a shorter quiz, an
// empty one the result page at once.
#pragma once

#include "quizzes/QuestionScreen.h"

class SceanDaTiSuiJi : public QuestionScreen {
public:
    static constexpr int kQuestionCount = 10;

    static SceanDaTiSuiJi* create();

    void initDataAndUI(float) override;
    // Draws the questions from Global's bank.
    void drawQuestions();

protected:
    SceanDaTiSuiJi();
    std::string shareTitle() const override;
    void endBlock(int n) override;
};
