/*
 * Draws a set of questions from the bank and runs it as a single round, from question 1 to the
 * last one drawn. drawQuestions fills the list and clears both counts, so it must run before the
 * round's end is set and the first question is shown.
 */
#include "quizzes/SceanDaTiSuiJi.h"

#include <new>

#include "core/Global.h"
#include "quizzes/SceanShuaTiResult.h"

namespace {

// The share button's title in every interface language.
const char* const kShareTitle = "Share";

}  // namespace

SceanDaTiSuiJi::SceanDaTiSuiJi() : QuestionScreen(Variant::RandomQuiz) {}

SceanDaTiSuiJi* SceanDaTiSuiJi::create()
{
    auto* scene = new (std::nothrow) SceanDaTiSuiJi();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

std::string SceanDaTiSuiJi::shareTitle() const
{
    return kShareTitle;
}

void SceanDaTiSuiJi::initDataAndUI(float)
{
    drawQuestions();
    _current = 1;
    _first = 1;
    _last = static_cast<int>(_questions.size());
    showQuestion(1);
    listenForTouches();
}

// The drawn indices count from 0 and question numbers from 1, so index 0 adds question 1.
void SceanDaTiSuiJi::drawQuestions()
{
    _wrongCount = 0;
    _rightCount = 0;
    const Global* global = Global::getInstance();
    const gx::ValueVector& bank = global->questionBank;
    // Never more indices than the bank has questions.
    for (const gx::Value& index : global->randomDistinctIndices(static_cast<int>(bank.size()), kQuestionCount))
        appendQuestion(bank, index.asInt() + 1);
}

void SceanDaTiSuiJi::endBlock(int)
{
    showResult(SceanShuaTiResult::kRandomQuiz);
}
