// The quiz menu: the entry screen of the quizzes, reached from the top bar's
// quiz icon and the back buttons of every quiz screen. It loads the question
// bank of the interface language into Global, shows two title lines and a
// grid of buttons in rows of five: the ten practice categories with their
// question counts, in the Chinese interface the three interview sets with
// their sizes, then the wrong-answer book and the random quiz. Its own back
// button leads home.
#pragma once

#include "foundation/Value.h"
#include "quizzes/QuizScene.h"

struct QuizMenuLayout {
    int nameFontSize = 0;   // category names and the first title line
    int countFontSize = 0;  // counts and the second title line
    int buttonGap = 0;      // between the buttons
    float scale = 1;        // factor of the slide distance
    float titleX = 0, titleY = 0;
    float subtitleX = 0, subtitleY = 0;
    float gridX = 0, gridY = 0;  // top-left corner of the first button
    float backX = 0, backY = 0;
};

class SceanShuaTi : public QuizScene {
public:
    // The tag of menu button i (counted from 1) is i + 10.
    static constexpr int kFirstButtonTag = 11;
    static constexpr int kButtonsPerRow = 5;

    static SceanShuaTi* create();

    // The layout for a design width in an interface language.
    static QuizMenuLayout layoutFor(float width, const std::string& language);

    // The background, the back button and the title lines; the bank and the
    // buttons follow 0.3 s later. No touch counts before then.
    bool init() override;
    void computeLayout();
    // Loads the bank, builds the buttons and starts listening for touches.
    void initDataAndUI(float);
    // Fills Global's question bank from the bank of the interface language,
    // and the menu's entries and counts.
    void loadQuestionBank();
    void buildMenuButtons();

    const QuizMenuLayout& layout() const { return _layout; }
    const gx::ValueVector& menuEntries() const { return _entries; }
    const gx::ValueVector& menuCounts() const { return _counts; }

protected:
    SceanShuaTi();
    void touchEnded(const gx::Vec2& location) override;

private:
    // What menu button `index` (1-based) opens.
    void open(int index);

    QuizMenuLayout _layout;
    gx::ValueVector _entries;  // QuizMenuEntries
    gx::ValueVector _counts;   // QuizMenuCounts
};
