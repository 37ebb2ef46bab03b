// The interview questions: one of the three interview sets of the Chinese
// bank, a question at a time with a hidden answer that the learner reveals
// by spending an answer credit. Each set remembers its position and its
// revealed answers in saved progress; a revealed answer shows again at no
// cost. Offered by the quiz menu in the Chinese interface only.
#pragma once

#include "foundation/Value.h"
#include "quizzes/QuizScene.h"

struct InterviewLayout {
    int questionFontSize = 0;
    int textFontSize = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    float scale = 1;
    float questionX = 0, questionY = 0;
    float buttonsX = 0, buttonsY = 0;
    float backX = 0, backY = 0;
};

class SceanMianShiTi : public QuizScene {
public:
    static constexpr int kAnswerTag = 2;
    static constexpr int kPreviousTag = 3;
    static constexpr int kNextTag = 4;
    static constexpr int kQuestionTag = 11;
    static constexpr int kAnswerLabelTag = 12;
    static constexpr int kMessageTag = 20;

    // The set comes from Global's interview set.
    static SceanMianShiTi* create();

    static InterviewLayout layoutFor(float width);

    bool init() override;
    // The set, the question at the saved position, then the touch listener.
    void initDataAndUI();
    // Reads the set from the Chinese bank, whatever the interface language.
    void loadInterviewSet();
    void showInterviewQuestion(int n);
    void refreshAnswerButton();
    // The message line blinks why no answer is revealed.
    void showAnswerMessage();

    int position() const { return _position; }
    const gx::ValueVector& entries() const { return _entries; }
    const InterviewLayout& layout() const { return _layout; }

protected:
    SceanMianShiTi();
    void touchEnded(const gx::Vec2& location) override;

private:
    void revealAnswer();
    void move(int step);
    void clearMessage();
    // The saved position of the set, kept within it.
    int savedPosition() const;

    InterviewLayout _layout;
    gx::ValueVector _entries;
    int _position = 1;
};
