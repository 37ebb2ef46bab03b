// The result page that closes a practice round or a random quiz: the
// percentage of right answers as a filling ring with a grade word and a
// percentage line, fireworks from 90 % on, and two buttons: back to the quiz
// menu, or continue with the next round or a new random quiz. The page is
// built once the cross-fade into it has finished.
#pragma once

#include "quizzes/QuizScene.h"

struct ResultLayout {
    int gradeFontSize = 0;
    int textFontSize = 0;
    float scale = 1;
    // The buttons' lower edge (a share of the visible height) and their
    // distance from the middle.
    float buttonsYShare = 0.2f;
    float buttonOffset = 0;
    // The top of the percentage line (a share of the visible height).
    float percentYShare = 0.6f;
};

class SceanShuaTiResult : public QuizScene {
public:
    // After what the page comes.
    static constexpr int kPractice = 0;
    static constexpr int kRandomQuiz = 1;

    static constexpr int kContinueTag = 2;

    // The page for `percent` (0 to 100) after a practice round or a random
    // quiz.
    static SceanShuaTiResult* create(int percent, int mode);

    static ResultLayout layoutFor(float width, const std::string& language);
    // The text of the grade: 29 below 50 %, 30 to 59 %, 31 to 79 %, else 32.
    static int gradeText(int percent);

    bool init() override;
    void onEnterTransitionDidFinish() override;
    // The page, then the touch listener.
    void initDataAndUI();
    void showResult();

    int percent() const { return _percent; }
    int mode() const { return _mode; }
    const ResultLayout& layout() const { return _layout; }

protected:
    SceanShuaTiResult(int percent, int mode);
    void touchEnded(const gx::Vec2& location) override;

private:
    void startFireworks(float);

    int _percent;
    int _mode;
    ResultLayout _layout;
    bool _shown = false;
};
