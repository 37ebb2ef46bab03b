/*
 * Shows one interview set question by question and keeps each answer hidden until a credit has
 * been spent on it. init reads the set, builds the labels and buttons, then shows the saved
 * question; from there touchEnded leads to revealAnswer or move, and a spent credit or a change of
 * question refreshes the answer button. _position counts from 1 and is saved with each question
 * shown, while credits and revealed answers are read from Global when needed. The set must be
 * loaded before savedPosition is called, as its size bounds the position.
 */
#include "quizzes/SceanMianShiTi.h"

#include <new>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/TextIds.h"
#include "foundation/StringUtils.h"
#include "quizzes/QuizBank.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace {

// The numbers after scaled are multiplied in layoutFor by the factor that quizLayoutUnit returns
// for scaled and the screen width.
struct InterviewRow {
    int width;
    bool scaled;
    float questionFontSize, textFontSize, boxWidth, boxHeight, scale;
    float questionX, questionY, buttonsX, buttonsY, backX, backY;
};

// Each row fills InterviewRow by position, so a field added or moved there must be added or moved
// in every row here.
const InterviewRow kInterviewRows[] = {
    {2688, false, 46, 38, 1740, 640, 2, 360, 1128, 360, 212, 176, 1100},
    {2208, false, 46, 38, 1740, 640, 2, 360, 1128, 360, 212, 176, 1100},
    {2532, false, 46, 38, 1740, 640, 2, 360, 1008, 360, 92, 176, 980},
    {2436, false, 46, 38, 1740, 640, 2, 360, 1008, 360, 92, 176, 980},
    {2388, false, 46, 38, 1740, 920, 2, 360, 1488, 360, 300, 176, 1460},
    {2266, false, 46, 38, 1740, 860, 2, 360, 1368, 360, 180, 176, 1340},
    {2224, false, 46, 38, 1740, 940, 2, 360, 1500, 360, 232, 176, 1466},
    {1792, false, 36, 30, 1400, 390, 1, 270, 725, 270, 80, 150, 700},
    {1334, false, 28, 26, 1060, 390, 1, 180, 684, 180, 106, 88, 670},
    {2048, true, 24, 20, 820, 420, 1, 150, 674, 150, 106, 75, 660},
    {960, false, 27, 24, 780, 300, 1, 150, 554, 150, 106, 75, 540},
    {0, false, 27, 24, 910, 300, 1, 160, 554, 160, 106, 80, 540},
};

const char* const kAlreadyShown = "已经显示了当前问题的答案。";
constexpr float kTextFade = 0.3f;
constexpr float kLabelSpacing = 15.0f;
const gx::Color3B kAnswerColor(103, 181, 235);

}  // namespace

SceanMianShiTi::SceanMianShiTi() : QuizScene(Release::UnusedTextures) {}

SceanMianShiTi* SceanMianShiTi::create()
{
    auto* scene = new (std::nothrow) SceanMianShiTi();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

InterviewLayout SceanMianShiTi::layoutFor(float width)
{
    const InterviewRow& row = quizLayoutRow(kInterviewRows, width);
    const float a = quizLayoutUnit(row.scaled, width);
    InterviewLayout layout;
    // Font and box sizes are cut to whole numbers, scale and positions are not: with a factor of
    // 1.5, a font size of 27 gives 40, while a y of 725 stays 1087.5.
    layout.questionFontSize = static_cast<int>(row.questionFontSize * a);
    layout.textFontSize = static_cast<int>(row.textFontSize * a);
    layout.boxWidth = static_cast<int>(row.boxWidth * a);
    layout.boxHeight = static_cast<int>(row.boxHeight * a);
    layout.scale = row.scale * a;
    layout.questionX = row.questionX * a;
    layout.questionY = row.questionY * a;
    layout.buttonsX = row.buttonsX * a;
    layout.buttonsY = row.buttonsY * a;
    layout.backX = row.backX * a;
    layout.backY = row.backY * a;
    return layout;
}

bool SceanMianShiTi::init()
{
    if (!QuizScene::init())
        return false;
    Global* global = Global::getInstance();
    loadSheet("SceanTwoButtons");
    _layout = layoutFor(visibleSize().width);
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    addBackButton(_layout.backX, _layout.backY, _layout.scale);

    const gx::Size box(static_cast<float>(_layout.boxWidth), static_cast<float>(_layout.boxHeight));
    if (gx::Label* question = makeLabel("", static_cast<float>(_layout.questionFontSize), kTextColor, box,
                                        gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP, gx::Vec2(0, 1)))
        Global::addChildAt(this, question, _layout.questionX, _layout.questionY, kQuestionTag, false);

    // Has to come before the calls of savedPosition below, which would otherwise measure an empty
    // list.
    loadInterviewSet();
    const int credits = global->answerViewCredits();
    // The same test as in refreshAnswerButton, so that the button's first fade already ends at 50
    // when a touch could reveal nothing new.
    const bool dim = credits < 1 || global->isInterviewAnswerOpen(savedPosition());
    gx::Sprite* answer =
        addButton("buttonBgBig.png", kAnswerTag, gx::Vec2::ZERO, gx::Vec2(_layout.buttonsX, _layout.buttonsY), 0);
    fadeAfter(answer, kButtonDelay, kButtonFade, dim ? 50 : 255);
    // A button's x depends on the widths of the buttons before it, so each frame is measured
    // before the next button is placed.
    const gx::Size answerSize = frameSize(answer);
    gx::Sprite* previous = addButton(
        "buttonBgSmall.png", kPreviousTag, gx::Vec2::ZERO,
        gx::Vec2(buttonRowX(_layout.buttonsX, {answerSize.width}, _layout.scale), _layout.buttonsY), 0);
    const gx::Size smallSize = frameSize(previous);
    gx::Sprite* next = addButton(
        "buttonBgSmall.png", kNextTag, gx::Vec2::ZERO,
        gx::Vec2(buttonRowX(_layout.buttonsX, {answerSize.width, smallSize.width}, _layout.scale), _layout.buttonsY),
        0);
    fadeAfter(previous, kButtonDelay, kButtonFade, 255);
    fadeAfter(next, kButtonDelay, kButtonFade, 255);
    const float textSize = static_cast<float>(_layout.textFontSize);
    setButtonTitle(answer, gx::StringUtils::format("%s:[%d]", global->text(kTextAnswerButton).c_str(), credits),
                   textSize, answerSize);
    setButtonTitle(previous, global->text(kTextPreviousQuestion), textSize, smallSize);
    setButtonTitle(next, global->text(kTextNextQuestion), textSize, smallSize);

    // The answer and the message share this height just above the buttons: with buttonsY 212, a
    // button 100 high and scale 2, it is 212 + 100 + 15 * 2 = 342.
    const float textY = _layout.buttonsY + answerSize.height + kLabelSpacing * _layout.scale;
    if (gx::Label* shown = makeLabel("", textSize, kAnswerColor, box, gx::TextHAlignment::LEFT,
                                     gx::TextVAlignment::TOP, gx::Vec2::ZERO))
        Global::addChildAt(this, shown, answer ? answer->getPositionX() : _layout.buttonsX, textY, kAnswerLabelTag,
                           false);
    if (gx::Label* message = makeLabel("", textSize, kTextColor, gx::Size::ZERO, gx::TextHAlignment::LEFT,
                                       gx::TextVAlignment::CENTER, gx::Vec2::ZERO)) {
        message->setOpacity(0);
        Global::addChildAt(this, message, _layout.buttonsX, textY, kMessageTag, false);
    }
    initDataAndUI();
    return true;
}

void SceanMianShiTi::initDataAndUI()
{
    showInterviewQuestion(savedPosition());
    listenForTouches();
}

void SceanMianShiTi::loadInterviewSet()
{
    const int set = Global::getInstance()->interviewSet;
    _entries = QuizBank::load(QuizBank::fileName(QuizBank::kInterviewLanguage)).interviewSet(set);
}

// In a set of 10, a saved 12 gives 10 and a saved 0 gives 1. For an empty set the result is no
// valid position, so _entries must be tested before it is used to index.
int SceanMianShiTi::savedPosition() const
{
    // A set that has become shorter (a new bank) keeps the learner within it.
    const int saved = Global::getInstance()->interviewPosition();
    const int size = static_cast<int>(_entries.size());
    return saved > size ? size : saved < 1 ? 1 : saved;
}

void SceanMianShiTi::showInterviewQuestion(int n)
{
    // Keeps the index n - 1 below from reaching into an empty list; otherwise n must lie between 1
    // and the number of entries.
    if (_entries.empty())
        return;
    Global* global = Global::getInstance();
    _position = n;
    global->setInterviewPosition(n);
    const gx::ValueMap& entry = _entries[size_t(n - 1)].asValueMap();
    // A missing key gives an empty string, so an entry without an answer still shows its question.
    const auto text = [&entry](const char* key) {
        const auto found = entry.find(key);
        return found == entry.end() ? std::string() : found->second.asString();
    };
    if (auto* question = dynamic_cast<gx::Label*>(getChildByTag(kQuestionTag))) {
        question->setString(gx::StringUtils::format("[%d/%lu] %s", n, static_cast<unsigned long>(_entries.size()),
                                                    text("question").c_str()));
        reveal(question, 0, kTextFade);
    }
    if (auto* shown = dynamic_cast<gx::Label*>(getChildByTag(kAnswerLabelTag))) {
        // Hidden before its text changes, so that moving on from a revealed answer does not
        // display the next one unpaid. The hidden label already holds the answer, which is why
        // revealAnswer only has to fade it in.
        setOpacityNow(shown, 0);
        shown->setString(text("answer"));
        if (global->isInterviewAnswerOpen(n))
            fadeAfter(shown, 0, kTextFade, 255);
    }
    refreshAnswerButton();
}

// Full opacity means that a touch would spend a credit; 50 means that none is left or that this
// answer is open. The message is cleared only in the first case, so move clears it on its own.
void SceanMianShiTi::refreshAnswerButton()
{
    Global* global = Global::getInstance();
    const int credits = global->answerViewCredits();
    gx::Node* answer = getChildByTag(kAnswerTag);
    setButtonTitle(answer, gx::StringUtils::format("%s:[%d]", global->text(kTextAnswerButton).c_str(), credits));
    if (credits < 1 || global->isInterviewAnswerOpen(_position)) {
        settleOpacity(answer, 50);
    } else {
        settleOpacity(answer, 255);
        clearMessage();
    }
}

void SceanMianShiTi::showAnswerMessage()
{
    auto* message = dynamic_cast<gx::Label*>(getChildByTag(kMessageTag));
    if (!message)
        return;
    Global* global = Global::getInstance();
    // Credits are tested first: with none left, the learner is told so even where the answer is
    // already open.
    message->setString(global->answerViewCredits() < 1 ? global->text(kTextNoAnswerCredits)
                                                       : std::string(kAlreadyShown));
    blink(message);
}

void SceanMianShiTi::clearMessage()
{
    if (auto* message = dynamic_cast<gx::Label*>(getChildByTag(kMessageTag)))
        message->setString("");
}

void SceanMianShiTi::revealAnswer()
{
    Global* global = Global::getInstance();
    // The credit used and the answer's flag are saved in one write.
    const SavedProgress::Batch batch(global->progress());
    // Turning away an answer that is already open keeps a second touch from costing another
    // credit.
    if (global->answerViewCredits() < 1 || global->isInterviewAnswerOpen(_position)) {
        showAnswerMessage();
        return;
    }
    reveal(getChildByTag(kAnswerLabelTag), 0, kTextFade);
    global->useAnswerViewCredit();
    global->openInterviewAnswer(_position);
    // Comes last because it reads back both the credits and the flag: from 5 credits the title
    // goes to 4 and the button dims.
    refreshAnswerButton();
}

void SceanMianShiTi::move(int step)
{
    clearMessage();
    const int size = static_cast<int>(_entries.size());
    int n = _position + step;
    // Wraps round at both ends: in a set of 20, a step of -1 from question 1 gives 0 and so 20, a
    // step of 1 from question 20 gives 21 and so 1. This suits steps of one, and touchEnded passes
    // no others.
    if (n < 1)
        n = size;
    else if (n > size)
        n = 1;
    showInterviewQuestion(n);
}

void SceanMianShiTi::touchEnded(const gx::Vec2& location)
{
    // Tested before the check for an empty set, so the learner can still leave a page that has no
    // questions.
    if (hitsCentred(getChildByTag(kBackTag), location)) {
        playClick();
        unscheduleAllCallbacks();
        openQuizMenu();
        return;
    }
    if (_entries.empty())
        return;
    if (hits(getChildByTag(kAnswerTag), location))
        revealAnswer();
    else if (hits(getChildByTag(kPreviousTag), location))
        move(-1);
    else if (hits(getChildByTag(kNextTag), location))
        move(1);
}
