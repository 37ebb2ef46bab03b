/*
 * Lays out and runs a question screen whose questions come from a derived scene. The init method
 * picks a layout row for the screen width, builds the labels and buttons under fixed tags, and
 * lets the scene fill _questions, _numbers and _last. From then on touches drive it: touching
 * options recolours them, submitting judges the coloured options, updates score and wrong book,
 * and moves to the next question until showQuestion runs past the end and calls endBlock. Labels
 * are looked up by tag each time, and the option colours are the only record of the selection.
 */
#include "quizzes/QuestionScreen.h"

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/TextIds.h"
#include "foundation/StringUtils.h"
#include "quizzes/SceanShuaTiResult.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace {

// The random quiz's rows; at 2532 practice has a row of its own.
const QuestionScreenRow kScreenRows[] = {
    {2688, false, 54, 48, 130, 2100, 136, 2, 400, 1080, 400, 820, 400, 120, 200, 1046},
    {2532, false, 48, 42, 130, 1860, 136, 2, 400, 1020, 400, 760, 400, 120, 200, 986},
    {2436, false, 48, 42, 130, 1860, 136, 2, 400, 1020, 400, 760, 400, 120, 200, 986},
    {2388, false, 48, 42, 130, 1860, 136, 2, 400, 1440, 400, 1140, 400, 200, 200, 1411},
    {2266, false, 48, 42, 130, 1860, 136, 2, 360, 1280, 360, 980, 360, 200, 180, 1251},
    {2224, false, 48, 42, 130, 1860, 136, 2, 360, 1440, 360, 1140, 360, 200, 180, 1411},
    {2208, false, 44, 40, 130, 1760, 136, 2, 300, 1128, 300, 860, 300, 212, 160, 1100},
    {1792, false, 38, 32, 90, 1500, 120, 1, 270, 720, 270, 516, 270, 60, 150, 695},
    {2048, true, 24, 20, 80, 780, 68, 1, 170, 684, 170, 516, 170, 106, 88, 670},
    {0, false, 28, 26, 80, 1060, 68, 1, 170, 684, 170, 516, 170, 106, 88, 670},
};
// Compared with the 2532 row above, the question starts at 1060 instead of 1020, the options at
// 820 instead of 760, and the back button sits at 1026 instead of 986.
const QuestionScreenRow kPracticeRows[] = {
    {2532, false, 48, 42, 130, 1860, 136, 2, 400, 1060, 400, 820, 400, 120, 200, 1026},
};

// Multiplied by the layout's scale where it is used: a scale of 2 leaves 30 between the submit
// button's top and the score line.
constexpr float kScoreLineSpacing = 15.0f;
constexpr float kResultCrossFade = 0.3f;

}  // namespace

// Works on the values already in the layout, so it must run just once per layout. From 48, 136,
// 1860, 760 and 120 for question font, box height, box width, options and buttons it makes 43,
// 163, 1880, 684 and 96.
void QuestionScreenLayout::adjustForLanguage(const std::string& language)
{
    if (language == QuizBank::kInterviewLanguage)
        return;
    questionFontSize = static_cast<int>(0.9 * questionFontSize);
    // Taken from the question font just reduced, so the row's own text font is dropped: 43 gives
    // 41.
    textFontSize = questionFontSize - 2;
    boxHeight = static_cast<int>(1.2 * boxHeight);
    optionsY *= 0.9f;
    buttonsY *= 0.8f;
    boxWidth += 20;
}

QuestionScreenLayout QuestionScreenLayout::fromRow(const QuestionScreenRow& row, float width,
                                                   const std::string& language)
{
    // One unit multiplies every measure of the row. Fonts, gap and box sizes are then truncated to
    // whole numbers, while positions and scale keep their fractions.
    const float a = quizLayoutUnit(row.scaled, width);
    QuestionScreenLayout layout;
    layout.questionFontSize = static_cast<int>(row.questionFontSize * a);
    layout.textFontSize = static_cast<int>(row.textFontSize * a);
    layout.optionGap = static_cast<int>(row.optionGap * a);
    layout.boxWidth = static_cast<int>(row.boxWidth * a);
    layout.boxHeight = static_cast<int>(row.boxHeight * a);
    layout.scale = row.scale * a;
    layout.questionX = row.questionX * a;
    layout.questionY = row.questionY * a;
    layout.optionsX = row.optionsX * a;
    layout.optionsY = row.optionsY * a;
    layout.buttonsX = row.buttonsX * a;
    layout.buttonsY = row.buttonsY * a;
    layout.backX = row.backX * a;
    layout.backY = row.backY * a;
    // Comes after the scaling, so the 20 added to the box width and the 2 between the fonts are
    // not multiplied by the unit.
    layout.adjustForLanguage(language);
    return layout;
}

QuestionScreen::QuestionScreen(Variant variant) : QuizScene(Release::Everything), _variant(variant) {}

QuestionScreenLayout QuestionScreen::layoutFor(float width, const std::string& language, Variant variant)
{
    // The shared row is found first because practice also hands it to rowForWidth, for widths that
    // kPracticeRows does not list.
    const QuestionScreenRow& common = quizLayoutRow(kScreenRows, width);
    return QuestionScreenLayout::fromRow(
        variant == Variant::Practice ? rowForWidth(kPracticeRows, width, common) : common, width, language);
}

// The order matters: the layout must exist before anything is placed, and the labels must exist
// before initDataAndUI, since showQuestion fills them by tag and skips those it cannot find.
bool QuestionScreen::init()
{
    if (!QuizScene::init())
        return false;
    const Global* global = Global::getInstance();
    loadSheet("SceanTwoButtons");
    _layout = layoutFor(visibleSize().width, global->language, _variant);
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    addBackButton(_layout.backX, _layout.backY, _layout.scale);

    // The question and the four options share this box size. The question is anchored at its top
    // left corner, so questionY is the box's top edge, whereas the options' y is their bottom
    // edge.
    const gx::Size box(static_cast<float>(_layout.boxWidth), static_cast<float>(_layout.boxHeight));
    if (gx::Label* question =
            makeLabel("", static_cast<float>(_layout.questionFontSize), kTextColor, box, gx::TextHAlignment::LEFT,
                      gx::TextVAlignment::TOP, gx::Vec2(0, 1))) {
        Global::addChildAt(this, question, _layout.questionX, _layout.questionY, kQuestionTag, false);
    }

    gx::Sprite* submit = addButton("buttonBgSmall.png", kSubmitTag, gx::Vec2::ZERO,
                                   gx::Vec2(_layout.buttonsX, _layout.buttonsY), 0);
    // Kept because the share button's x, the submit title and the height of the score line all
    // depend on it.
    const gx::Size submitSize = frameSize(submit);
    // Fades in only to the disabled opacity, as nothing is selected yet; the share button goes to
    // full opacity.
    fadeAfter(submit, kButtonDelay, kButtonFade, kDisabledOpacity);
    gx::Sprite* share = addButton(
        "buttonBgBig.png", kShareTag, gx::Vec2::ZERO,
        gx::Vec2(buttonRowX(_layout.buttonsX, {submitSize.width}, _layout.scale), _layout.buttonsY),
        0);
    fadeAfter(share, kButtonDelay, kButtonFade, 255);
    for (gx::Sprite* button : {submit, share}) {
        if (button)
            button->setScale(buttonScale());
    }
    const float textSize = static_cast<float>(_layout.textFontSize);
    setButtonTitle(submit, global->text(kTextSubmit), textSize, submitSize);
    setButtonTitle(share, shareTitle(), textSize, frameSize(share));

    // Options go downwards by one gap each: with optionsY 760 and a gap of 130 they stand at 760,
    // 630, 500 and 370, under tags 12 to 15.
    for (int i = 0; i < QuizQuestion::kOptionCount; ++i) {
        gx::Label* option = makeLabel("", textSize, kOptionColor, box, gx::TextHAlignment::LEFT,
                                      gx::TextVAlignment::CENTER, gx::Vec2::ZERO);
        if (option)
            Global::addChildAt(this, option, _layout.optionsX,
                               _layout.optionsY - static_cast<float>(i * _layout.optionGap), kFirstOptionTag + i, false);
    }
    if (gx::Label* score = makeLabel("", textSize, kTextColor, gx::Size::ZERO, gx::TextHAlignment::LEFT,
                                     gx::TextVAlignment::CENTER, gx::Vec2::ZERO)) {
        Global::addChildAt(this, score, _layout.buttonsX,
                           _layout.buttonsY + submitSize.height + kScoreLineSpacing * _layout.scale, kScoreTag, false);
    }
    initDataAndUI(0);
    return true;
}

const gx::ValueMap* QuestionScreen::currentQuestion() const
{
    // Checks both limits because _last is set apart from the list and may exceed its size. With
    // the starting _last of 0 the result is null, as it is after the block's end.
    if (_current < 1 || _current > _last || static_cast<size_t>(_current) > _questions.size())
        return nullptr;
    return &_questions[size_t(_current - 1)].asValueMap();
}

// Does not store n: _current must already hold it, since touches and judging go by _current.
// submit raises _current first for this reason.
void QuestionScreen::showQuestion(int n)
{
    setSubmitEnabled(false);
    // Done before the end check, so the line counts the last answer even when no question follows.
    refreshScoreLine();
    if (n > _last || static_cast<size_t>(n) > _questions.size() || n < 1) {
        endBlock(n);
        return;
    }
    // Called before _kind is updated, so an override that reads kind() still gets the previous
    // question's kind.
    willShowQuestion(n);
    const Global* global = Global::getInstance();
    const gx::ValueMap& question = _questions[size_t(n - 1)].asValueMap();
    _kind = QuizQuestion::kind(question);
    if (auto* label = dynamic_cast<gx::Label*>(getChildByTag(kQuestionTag))) {
        // Gives, for the third of twenty, "[3/20] question text [kind]".
        label->setString(gx::StringUtils::format("[%d/%d] %s [%s]", n, _last, QuizQuestion::text(question).c_str(),
                                                 global->text(QuizQuestion::kindText(_kind)).c_str()));
        reveal(label, kQuestionDelay, kQuestionFade);
    }
    for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
        auto* option = dynamic_cast<gx::Label*>(getChildByTag(kFirstOptionTag + i - 1));
        if (!option)
            continue;
        // A question with fewer options leaves the remaining labels empty, which touchEnded then
        // passes over.
        option->setString(QuizQuestion::hasOption(question, i)
                              ? gx::StringUtils::format("%d. %s ", i, QuizQuestion::option(question, i).c_str())
                              : std::string());
        // Resets the selection as well as the look: a label left green would count as chosen for
        // the new question.
        option->setTextColor(gx::Color4B(kOptionColor, 255));
        reveal(option, kQuestionDelay, kQuestionFade);
    }
}

std::vector<int> QuestionScreen::rightAnswers() const
{
    const gx::ValueMap* question = currentQuestion();
    return question ? QuizQuestion::rightNumbers(*question) : std::vector<int>();
}

// Reads the selection back from the text colours, so recolouring an option label changes the
// answer that is judged. The conversion to Color3B leaves alpha out of the comparison.
std::vector<int> QuestionScreen::selectedOptions() const
{
    std::vector<int> selected;
    for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
        const auto* option = dynamic_cast<const gx::Label*>(getChildByTag(kFirstOptionTag + i - 1));
        if (option && gx::Color3B(option->getTextColor()) == kSelectedColor)
            selected.push_back(i);
    }
    return selected;
}

void QuestionScreen::refreshScoreLine()
{
    auto* score = dynamic_cast<gx::Label*>(getChildByTag(kScoreTag));
    if (!score)
        return;
    const Global* global = Global::getInstance();
    score->setString(gx::StringUtils::format("%s: %d     %s: %d", global->text(kTextCorrect).c_str(), _rightCount,
                                             global->text(kTextIncorrect).c_str(), _wrongCount));
    // A warning that blinks there ends.
    setOpacityNow(score, 255);
}

void QuestionScreen::showSelectWarning(int rightNumbers)
{
    auto* score = dynamic_cast<gx::Label*>(getChildByTag(kScoreTag));
    if (!score)
        return;
    // The text depends on how many answers are right, not on how many are chosen: a count of 0 or
    // 1 says that none is chosen, 2 or more that there are too few.
    score->setString(Global::getInstance()->text(rightNumbers < 2 ? kTextNoAnswerChosen : kTextTooFewAnswersChosen));
    blink(score);
}

// The flag decides what a touch does and the opacity only shows it. A disabled button still takes
// touches, and touchEnded answers them with the warning.
void QuestionScreen::setSubmitEnabled(bool enabled)
{
    _submitEnabled = enabled;
    settleOpacity(getChildByTag(kSubmitTag), enabled ? 255 : kDisabledOpacity);
}

int QuestionScreen::percentRight(int right, int wrong)
{
    const long long answers = static_cast<long long>(right) + wrong;
    // The 100LL keeps the product from overflowing an int. Two right and one wrong give 200 / 3,
    // so 66.
    return answers > 0 ? static_cast<int>(right * 100LL / answers) : 0;
}

void QuestionScreen::showResult(int mode)
{
    changeScene(SceanShuaTiResult::create(percentRight(_rightCount, _wrongCount), mode), kResultCrossFade);
}

void QuestionScreen::appendQuestion(const gx::ValueVector& bank, int number)
{
    // A number outside the bank is skipped without a message, so the list can end up shorter than
    // the numbers asked for.
    if (number < 1 || static_cast<size_t>(number) > bank.size())
        return;
    _questions.push_back(bank[size_t(number - 1)]);
    // Both lists grow together, so _numbers at an index is the bank number of the question at that
    // index; submit relies on this for the wrong book.
    _numbers.emplace_back(number);
}

void QuestionScreen::touchEnded(const gx::Vec2& location)
{
    // Tested before the question check, so that the menu can still be reached after the block's
    // end. Scheduled callbacks are cancelled before the menu opens.
    if (hitsCentred(getChildByTag(kBackTag), location)) {
        playClick();
        unscheduleAllCallbacks();
        openQuizMenu();
        return;
    }
    // Once the block has ended only the way back is left.
    if (!currentQuestion())
        return;
    if (hits(getChildByTag(kSubmitTag), location)) {
        playClick();
        if (_submitEnabled)
            submit();
        else
            showSelectWarning(static_cast<int>(rightAnswers().size()));
        return;
    }
    if (hits(getChildByTag(kShareTag), location)) {
        playClick();
        GlobalSceanView::getInstance()->shareText(QuizQuestion::text(*currentQuestion()));
        return;
    }
    for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
        const auto* option = dynamic_cast<const gx::Label*>(getChildByTag(kFirstOptionTag + i - 1));
        // An empty option has no size and takes no touch.
        if (option && !option->getString().empty() && hits(option, location)) {
            touchOption(i);
            return;
        }
    }
}

// Needs a number whose label exists, which touchEnded has checked. Touching toggles an option; for
// every kind but multiple choice the others are cleared first, so at most one stays selected.
void QuestionScreen::touchOption(int number)
{
    playClick();
    auto optionLabel = [this](int i) { return dynamic_cast<gx::Label*>(getChildByTag(kFirstOptionTag + i - 1)); };
    gx::Label* hit = optionLabel(number);
    // Must be read before the loop below clears the colours; otherwise touching a selected single
    // choice again would select it instead of turning it off.
    const bool wasSelected = gx::Color3B(hit->getTextColor()) == kSelectedColor;
    if (_kind != kMultipleChoice) {
        for (int i = 1; i <= QuizQuestion::kOptionCount; ++i) {
            if (gx::Label* option = optionLabel(i))
                option->setTextColor(gx::Color4B(kOptionColor, 255));
        }
    }
    hit->setTextColor(gx::Color4B(wasSelected ? kOptionColor : kSelectedColor, 255));

    const size_t selected = selectedOptions().size();
    // Multiple choice needs at least two options before it can be submitted; the other kinds need
    // one.
    if (selected == 0 || (selected == 1 && _kind == kMultipleChoice)) {
        setSubmitEnabled(false);
    } else {
        setSubmitEnabled(true);
        // Puts the score back in place of a warning that may be showing there.
        refreshScoreLine();
    }
}

// Runs only from touchEnded, after it has found a current question and an enabled button, so
// currentQuestion is not null here.
void QuestionScreen::submit()
{
    Global* global = Global::getInstance();
    // The book, the score, the round's count and the position (or the
    // round's end) are saved in one write.
    const SavedProgress::Batch batch(global->progress());
    const gx::ValueMap& question = *currentQuestion();
    const int number = _numbers[size_t(_current - 1)].asInt();
    // The selection has to be judged before showQuestion below resets the option colours.
    const bool right = QuizQuestion::isRightAnswer(question, selectedOptions());
    if (right) {
        global->removeFromWrongBook(number);
        ++_rightCount;
        global->addTotalScore(QuizQuestion::points(question));
    } else {
        global->addToWrongBook(number);
        ++_wrongCount;
    }
    // At this point the counts include the answer but _current still names the answered question,
    // so an override sees both.
    answered(right);
    ++_current;
    showQuestion(_current);
}
