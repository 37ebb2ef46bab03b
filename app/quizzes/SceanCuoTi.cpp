/*
 * Shows the questions answered wrongly one at a time and lets the user reveal an answer for a
 * credit, remove a question or go on to the next. Setup gathers the questions into two parallel
 * lists, the dictionaries and their bank numbers, and creates the labels and buttons once; from
 * then on showing a question only refills those nodes, found by tag. The current position counts
 * from 1 and indexes both lists less one, so they must be changed together. Touch handling stops
 * before the question actions when the lists are empty, which the actions rely on.
 */
#include "quizzes/SceanCuoTi.h"

#include <new>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/TextIds.h"
#include "foundation/StringUtils.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace {

// Rows are chosen by quizLayoutRow: a width not listed, such as 1334, takes the last row, so that
// one must stay last. 1024 shares the scaled 2048 row, for which quizLayoutUnit gives 1 at 1024
// and 2 at 2048.
const QuestionScreenRow kWrongBookRows[] = {
    {2688, false, 54, 48, 130, 2100, 136, 2, 400, 1080, 400, 820, 400, 120, 200, 1046},
    {2532, false, 48, 42, 130, 1860, 136, 2, 400, 1020, 400, 740, 400, 132, 200, 990},
    {2436, false, 48, 42, 130, 1860, 136, 2, 400, 1020, 400, 740, 400, 132, 200, 990},
    {2388, false, 48, 42, 130, 1860, 136, 2, 400, 1440, 400, 1140, 400, 200, 200, 1411},
    {2266, false, 48, 42, 130, 1860, 136, 2, 360, 1300, 360, 1000, 360, 200, 180, 1270},
    {2224, false, 48, 42, 130, 1860, 136, 2, 360, 1440, 360, 1140, 360, 200, 180, 1411},
    {2208, false, 48, 42, 150, 1760, 136, 2, 300, 1168, 300, 832, 300, 212, 150, 1140},
    {1792, false, 38, 32, 90, 1500, 120, 1, 270, 720, 270, 516, 270, 60, 150, 693},
    {2048, true, 26, 22, 80, 780, 68, 1, 150, 684, 150, 516, 150, 106, 75, 670},
    {0, false, 28, 26, 80, 1060, 68, 1, 170, 684, 170, 516, 170, 106, 88, 670},
};

constexpr float kMessageSpacing = 15.0f;
// Where the options and buttons go once the book is empty. They stay children of the scene, so
// lookups by tag still find them.
const gx::Vec2 kAway(-1000, -1000);
const char* const kRightMark = "√ ";

}  // namespace

SceanCuoTi::SceanCuoTi() : QuizScene(Release::UnusedTextures) {}

// The scene joins the autorelease pool only after init succeeded, so the delete on failure is its
// single release. Deleting null after a failed allocation does nothing.
SceanCuoTi* SceanCuoTi::create()
{
    auto* scene = new (std::nothrow) SceanCuoTi();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

WrongBookLayout SceanCuoTi::layoutFor(float width, const std::string& language)
{
    return QuestionScreenLayout::fromRow(quizLayoutRow(kWrongBookRows, width), width, language);
}

// The order matters: the sheet must be loaded before the sprites are made, the layout known before
// anything is placed, and the questions collected before the test for an empty book.
bool SceanCuoTi::init()
{
    if (!QuizScene::init())
        return false;
    Global* global = Global::getInstance();
    loadSheet("SceanTwoButtons");
    _layout = layoutFor(visibleSize().width, global->language);
    collectWrongQuestions();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    addBackButton(_layout.backX, _layout.backY, _layout.scale);

    const gx::Size box(static_cast<float>(_layout.boxWidth), static_cast<float>(_layout.boxHeight));
    // Starts with the text for an empty book, which is all that book needs; showWrongQuestion
    // overwrites it when there are questions.
    if (gx::Label* question =
            makeLabel(global->text(kTextEmptyWrongBook), static_cast<float>(_layout.questionFontSize), kTextColor, box,
                      gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP, gx::Vec2(0, 1))) {
        Global::addChildAt(this, question, _layout.questionX, _layout.questionY, kQuestionTag, false);
    }
    if (_questions.empty()) {
        // The return below skips initDataAndUI, which otherwise adds the listener; without this
        // the back button would not react.
        listenForTouches();
        return true;
    }

    const int credits = global->answerViewCredits();
    // Index 0 is valid because the empty book has returned already. The button is dimmed when
    // pressing it could reveal nothing: no credit left, or the first answer already open.
    const bool dim = credits < 1 || global->isWrongBookAnswerOpen(_numbers[0].asInt());
    gx::Sprite* answer =
        addButton("buttonBgSmall.png", kAnswerTag, gx::Vec2::ZERO, gx::Vec2(_layout.buttonsX, _layout.buttonsY), 0);
    fadeAfter(answer, kButtonDelay, kButtonFade, dim ? 50 : 255);
    const gx::Size answerSize = frameSize(answer);
    // Each button's x depends on the frames before it, so the sizes are measured as the row is
    // built. The buttons start at opacity 0 and are fully shown after 0.5 + 0.5 = 1 s.
    gx::Sprite* remove = addButton("buttonBgSmall.png", kRemoveTag, gx::Vec2::ZERO,
                                   gx::Vec2(buttonRowX(_layout.buttonsX, {answerSize.width}, _layout.scale), _layout.buttonsY), 0);
    const gx::Size removeSize = frameSize(remove);
    gx::Sprite* next = addButton(
        "buttonBgSmall.png", kNextTag, gx::Vec2::ZERO,
        gx::Vec2(buttonRowX(_layout.buttonsX, {answerSize.width, removeSize.width}, _layout.scale), _layout.buttonsY),
        0);
    fadeAfter(remove, kButtonDelay, kButtonFade, 255);
    fadeAfter(next, kButtonDelay, kButtonFade, 255);
    const float textSize = static_cast<float>(_layout.textFontSize);
    setButtonTitle(answer, gx::StringUtils::format("%s [%d]", global->text(kTextAnswerButton).c_str(), credits),
                   textSize, answerSize);
    setButtonTitle(remove, global->text(kTextRemoveQuestion), textSize, removeSize);
    // This button bears the same frame as the remove button, so that one's size serves as its
    // title box.
    setButtonTitle(next, global->text(kTextNextQuestion), textSize, removeSize);

    // The four labels are made empty and reused for each question. Option 1 sits at optionsY with
    // the tag kFirstOptionTag, and each further one a gap lower with the next tag, which
    // optionLabel counts on.
    for (int i = 0; i < QuizQuestion::kOptionCount; ++i) {
        if (gx::Label* option = makeLabel("", textSize, kTextColor, box, gx::TextHAlignment::LEFT,
                                          gx::TextVAlignment::TOP, gx::Vec2::ZERO))
            Global::addChildAt(this, option, _layout.optionsX,
                               _layout.optionsY - static_cast<float>(i * _layout.optionGap), kFirstOptionTag + i, false);
    }
    if (gx::Label* message = makeLabel("", textSize, kTextColor, gx::Size::ZERO, gx::TextHAlignment::LEFT,
                                       gx::TextVAlignment::CENTER, gx::Vec2::ZERO)) {
        // Hidden until showCreditsEmpty blinks it.
        message->setOpacity(0);
        Global::addChildAt(this, message, _layout.buttonsX,
                           _layout.buttonsY + answerSize.height + kMessageSpacing * _layout.scale, kMessageTag, false);
    }
    // Comes last because showWrongQuestion looks up by tag the nodes made above.
    initDataAndUI();
    return true;
}

// Both lists grow in the same step, in bank order: the entry at index 6 is stored beside number 7.
// The wrong book and the opened answers are asked by that number, never by the position on this
// screen.
void SceanCuoTi::collectWrongQuestions()
{
    const Global* global = Global::getInstance();
    const gx::ValueVector& bank = global->questionBank;
    for (size_t i = 0; i < bank.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (global->isInWrongBook(number)) {
            _questions.push_back(bank[i]);
            _numbers.emplace_back(number);
        }
    }
}

void SceanCuoTi::initDataAndUI()
{
    showWrongQuestion(_current);
    listenForTouches();
}

gx::Label* SceanCuoTi::optionLabel(int number) const
{
    return dynamic_cast<gx::Label*>(getChildByTag(kFirstOptionTag + number - 1));
}

// n runs from 1 to the number of questions and must equal _current, because markRightOptions reads
// _current. The empty case is reached when the last question is removed.
void SceanCuoTi::showWrongQuestion(int n)
{
    Global* global = Global::getInstance();
    auto* question = dynamic_cast<gx::Label*>(getChildByTag(kQuestionTag));
    if (_questions.empty()) {
        for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
            if (gx::Label* option = optionLabel(i)) {
                option->setPosition(kAway);
                // Ends a reveal still running, which would otherwise bring the option's opacity
                // back up.
                setOpacityNow(option, 0);
            }
        }
        for (int tag : {kAnswerTag, kRemoveTag, kNextTag}) {
            if (gx::Node* button = getChildByTag(tag))
                button->setPosition(kAway);
        }
        if (question)
            question->setString(global->text(kTextEmptyWrongBook));
        return;
    }
    const gx::ValueMap& entry = _questions[size_t(n - 1)].asValueMap();
    const int kindText = QuizQuestion::kindText(QuizQuestion::kind(entry));
    if (question) {
        // The second of five questions reads "[2/5]", the question's text, then the kind in
        // brackets.
        question->setString(gx::StringUtils::format("[%d/%lu] %s [%s]：", n, static_cast<unsigned long>(_questions.size()),
                                                    QuizQuestion::text(entry).c_str(), global->text(kindText).c_str()));
        reveal(question, kQuestionDelay, kQuestionFade);
    }
    for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
        gx::Label* option = optionLabel(i);
        if (!option)
            continue;
        // An absent option gets an empty text, which markRightOptions takes as the sign to pass it
        // over. Rewriting the text also drops a mark left from the question before, as the colour
        // below drops its highlight.
        option->setString(QuizQuestion::hasOption(entry, i)
                              ? gx::StringUtils::format("%d. %s ", i, QuizQuestion::option(entry, i).c_str())
                              : std::string());
        option->setTextColor(gx::Color4B(kTextColor, 255));
        reveal(option, kQuestionDelay, kQuestionFade);
    }
    gx::Node* answer = getChildByTag(kAnswerTag);
    // An answer opened earlier is shown again without using a credit. The marks are put in front
    // of the option texts, so this has to follow the loop that sets them.
    if (global->isWrongBookAnswerOpen(_numbers[size_t(n - 1)].asInt())) {
        markRightOptions();
        settleOpacity(answer, 50);
    } else {
        // On the first question the button still has the fade init gave it, so settleOpacity
        // changes where that fade ends; later it sets the opacity at once.
        settleOpacity(answer, global->answerViewCredits() < 1 ? 50 : 255);
    }
}

// Adds to the present text, so it may run only once for each filling of the labels.
// showWrongQuestion rewrites the texts first, and revealAnswer returns early when the answer is
// open.
void SceanCuoTi::markRightOptions()
{
    const gx::ValueMap& entry = _questions[size_t(_current - 1)].asValueMap();
    for (int k : QuizQuestion::rightNumbers(entry)) {
        // The right numbers come unchecked from the bank: with "2,5" option 2 is marked and 5 is
        // passed over.
        gx::Label* option = k >= 1 && k <= QuizQuestion::kOptionCount ? optionLabel(k) : nullptr;
        if (!option || option->getString().empty())
            continue;
        option->setString(kRightMark + option->getString());
        option->setTextColor(gx::Color4B(kSelectedColor, 255));
    }
}

void SceanCuoTi::nextWrongQuestion()
{
    if (auto* message = dynamic_cast<gx::Label*>(getChildByTag(kMessageTag)))
        message->setString("");
    // After the last question comes the first: with three, 3 leads to 1. A single question is
    // shown anew.
    _current = _current >= static_cast<int>(_questions.size()) ? 1 : _current + 1;
    showWrongQuestion(_current);
}

void SceanCuoTi::refreshAnswerTitle()
{
    Global* global = Global::getInstance();
    const int credits = global->answerViewCredits();
    gx::Node* answer = getChildByTag(kAnswerTag);
    setButtonTitle(answer, gx::StringUtils::format("%s[%d]", global->text(kTextAnswerButton).c_str(), credits));
    // Only dims. The full opacity comes back through showWrongQuestion, when it finds a credit and
    // an answer not yet open.
    if (credits < 1)
        settleOpacity(answer, 50);
}

void SceanCuoTi::showCreditsEmpty()
{
    auto* message = dynamic_cast<gx::Label*>(getChildByTag(kMessageTag));
    if (!message)
        return;
    // The blink ends visible, so the text stays until the next question or a removal clears it.
    message->setString(Global::getInstance()->text(kTextNoAnswerCredits));
    blink(message);
}

void SceanCuoTi::revealAnswer()
{
    Global* global = Global::getInstance();
    // The credit used and the answer's flag are saved in one write.
    const SavedProgress::Batch batch(global->progress());
    // Tested before the open flag, so without credits the message appears even for an answer
    // already shown.
    if (global->answerViewCredits() < 1) {
        showCreditsEmpty();
        return;
    }
    const int number = _numbers[size_t(_current - 1)].asInt();
    // An open answer costs nothing more and is not marked twice.
    if (global->isWrongBookAnswerOpen(number))
        return;
    // Both changes fall within the life of the batch, which ends when the function returns. The
    // title is refreshed after them so that it reads the count left.
    global->useAnswerViewCredit();
    global->openWrongBookAnswer(number);
    refreshAnswerTitle();
    markRightOptions();
}

// The number is used for the saved book before the erasures, which shift the lists. The numbers of
// the other questions stay right, being bank positions.
void SceanCuoTi::removeQuestion()
{
    Global::getInstance()->removeFromWrongBook(_numbers[size_t(_current - 1)].asInt());
    _questions.erase(_questions.begin() + (_current - 1));
    _numbers.erase(_numbers.begin() + (_current - 1));
    if (auto* message = dynamic_cast<gx::Label*>(getChildByTag(kMessageTag)))
        message->setString("");
    // The question that followed comes to this position.
    if (_current > static_cast<int>(_questions.size()))
        _current = 1;
    // Removing the second of five leaves position 2, now the former third; removing the fifth
    // wraps to 1. After the only question _current is 1 with empty lists, and this call clears the
    // screen.
    showWrongQuestion(_current);
}

void SceanCuoTi::touchEnded(const gx::Vec2& location)
{
    // Tested before the check for an empty book, so the way back works there too. The back
    // button's rectangle is centred on its position, while the other buttons are anchored at their
    // lower-left corner and use hits.
    if (hitsCentred(getChildByTag(kBackTag), location)) {
        playClick();
        unscheduleAllCallbacks();
        openQuizMenu();
        return;
    }
    // Keeps the actions below from indexing empty lists at _current - 1.
    if (_questions.empty())
        return;
    if (hits(getChildByTag(kAnswerTag), location))
        revealAnswer();
    else if (hits(getChildByTag(kRemoveTag), location))
        removeQuestion();
    else if (hits(getChildByTag(kNextTag), location))
        nextWrongQuestion();
}
