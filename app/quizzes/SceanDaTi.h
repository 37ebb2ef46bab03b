// Practice by category in rounds of ten questions. The quiz menu (or the
// result page's continue button) has set Global's category and its name;
// the questions are the bank's questions tagged with that name, in bank
// order. The position in the category and the counts of the unfinished
// round are saved progress: leaving keeps them and the next visit resumes
// at the same question. A round ends on the result page.
#pragma once

#include "quizzes/QuestionScreen.h"

class SceanDaTi : public QuestionScreen {
public:
    static constexpr int kRoundSize = 10;

    static SceanDaTi* create();

    void initDataAndUI(float) override;
    // The category's questions and the saved counts of its round.
    void filterQuestionsByTag();
    // The round of ten that holds the saved position, from that position.
    void startRound();

protected:
    SceanDaTi();
    std::string shareTitle() const override;
    float buttonScale() const override;
    void willShowQuestion(int n) override;
    void answered(bool right) override;
    void endBlock(int n) override;
};
