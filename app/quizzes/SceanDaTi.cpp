/*
 * Runs practice within one category: it picks the category's questions, finds the round that holds
 * the saved position and writes position and counts back as the learner goes. filterQuestionsByTag
 * must run before startRound, which caps the round by the number of questions found.
 * willShowQuestion saves the position, answered the counts, and endBlock sets both up for the next
 * round before it opens the result page.
 */
#include "quizzes/SceanDaTi.h"

#include <new>

#include "core/Global.h"
#include "core/TextIds.h"
#include "quizzes/SceanShuaTiResult.h"

namespace {

// At 1792 the submit and share buttons are drawn smaller (their touch
// rectangles keep the unscaled size).
constexpr int kSmallButtonsWidth = 1792;
constexpr float kSmallButtonScale = 0.9f;

}  // namespace

SceanDaTi::SceanDaTi() : QuestionScreen(Variant::Practice) {}

SceanDaTi* SceanDaTi::create()
{
    auto* scene = new (std::nothrow) SceanDaTi();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

std::string SceanDaTi::shareTitle() const
{
    return Global::getInstance()->text(kTextShare);
}

float SceanDaTi::buttonScale() const
{
    return static_cast<int>(visibleSize().width) == kSmallButtonsWidth ? kSmallButtonScale : 1.0f;
}

void SceanDaTi::initDataAndUI(float)
{
    filterQuestionsByTag();
    startRound();
    listenForTouches();
}

void SceanDaTi::filterQuestionsByTag()
{
    const Global* global = Global::getInstance();
    _rightCount = global->groupCorrectCount(global->quizCategory);
    _wrongCount = global->groupWrongCount(global->quizCategory);
    for (int number : QuizBank::numbersTagged(global->questionBank, global->quizCategoryName))
        appendQuestion(global->questionBank, number);
}

void SceanDaTi::startRound()
{
    // A saved position past the category ends the round at once: its
    // position and counts are saved in one write.
    const SavedProgress::Batch batch(Global::getInstance()->progress());
    const int saved = Global::getInstance()->currentPracticeQuestion(Global::getInstance()->quizCategory);
    const int a = saved < 1 ? 1 : saved;
    _current = a;
    // Integer division finds where the round starts: with 14 questions, a saved 12 gives 11 / 10 *
    // 10 = 10, so the round is 11 to 20, cut to 14 below.
    const int b = (a - 1) / kRoundSize * kRoundSize;
    _first = b + 1;
    _last = b + kRoundSize;
    if (_last > static_cast<int>(_questions.size()))
        _last = static_cast<int>(_questions.size());
    showQuestion(a);
}

void SceanDaTi::willShowQuestion(int n)
{
    Global::getInstance()->setCurrentPracticeQuestion(Global::getInstance()->quizCategory, n);
}

// Saves just the count that this answer changed, as it stands, so the count must already include
// the answer.
void SceanDaTi::answered(bool right)
{
    Global* global = Global::getInstance();
    if (right)
        global->setGroupCorrectCount(global->quizCategory, _rightCount);
    else
        global->setGroupWrongCount(global->quizCategory, _wrongCount);
}

// n is the position to resume at: with 23 questions, 21 is kept while 24 becomes 1.
void SceanDaTi::endBlock(int n)
{
    Global* global = Global::getInstance();
    const int category = global->quizCategory;
    // Past the category's last question it starts over.
    global->setCurrentPracticeQuestion(category, n > static_cast<int>(_questions.size()) ? 1 : n);
    global->setGroupCorrectCount(category, 0);
    global->setGroupWrongCount(category, 0);
    showResult(SceanShuaTiResult::kPractice);
}
