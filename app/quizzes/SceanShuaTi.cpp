/*
 * Builds the quiz menu as a grid of buttons and opens the page behind the one touched. init lays
 * out the titles and schedules initDataAndUI, which loads the entries and the question bank,
 * builds the buttons and then listens for touches. touchEnded finds a button by the tag it was
 * built with and hands its index, counted from 1, to open. The chosen page learns what to show
 * through Global: the bank is stored there on loading, the category or interview set on opening.
 */
#include "quizzes/SceanShuaTi.h"

#include <new>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/InterfaceLanguages.h"
#include "core/TextIds.h"
#include "quizzes/QuizBank.h"
#include "quizzes/SceanCuoTi.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "quizzes/SceanMianShiTi.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"

namespace {

// The numbers after scaled are multiplied in layoutFor by quizLayoutUnit's factor; font sizes and
// the gap are then cut to whole numbers.
struct MenuRow {
    int width;
    bool scaled;
    float nameFontSize, countFontSize, buttonGap, scale;
    float titleX, titleY, subtitleX, subtitleY, gridX, gridY, backX, backY;
};

const MenuRow kMenuRows[] = {
    {2688, false, 48, 38, 105, 2, 400, 1080, 400, 140, 400, 1020, 200, 1075},
    {2532, false, 44, 36, 95, 2, 400, 960, 400, 120, 400, 900, 200, 951},
    {2436, false, 44, 36, 85, 2, 400, 960, 400, 120, 400, 900, 200, 951},
    {2388, false, 44, 36, 85, 2, 400, 1420, 400, 200, 400, 1360, 200, 1411},
    {2266, false, 44, 36, 85, 2, 360, 1240, 360, 200, 360, 1160, 180, 1241},
    {2224, false, 44, 36, 85, 2, 360, 1420, 360, 200, 360, 1360, 180, 1411},
    {2208, false, 43, 35, 70, 2, 300, 1080, 300, 240, 300, 1020, 150, 1080},
    {1792, false, 38, 32, 16, 1, 270, 730, 270, 76, 270, 670, 150, 726},
    {2048, true, 23, 18, 30, 1, 150, 670, 150, 130, 150, 600, 75, 670},
    {0, false, 28, 22, 40, 1, 170, 670, 170, 120, 170, 600, 88, 670},
};

// The share of the size that each language's category names take: the
// longer names of French, Spanish and Japanese 0.8, the others 0.9 but
// Chinese, whose names keep the whole size.
constexpr PerLanguage<double> kCategoryNameShares = perLanguage<double>({
    {"cn", 1.0},
    {"en", 0.9},
    {"fr", 0.8},
    {"de", 0.9},
    {"es", 0.8},
    {"ar", 0.9},
    {"ja", 0.8},
});

constexpr float kDataDelay = 0.3f;
// With the fade time below, the two title lines come up between 0.5 and 1 second.
constexpr float kTitleDelay = 0.5f;
constexpr float kTitleFade = 0.5f;
constexpr float kMenuButtonFade = 0.1f;
constexpr float kSmallScreenWidth = 1792.0f;
constexpr float kSmallScreenButtonScale = 0.8f;
constexpr float kCrossFade = 0.3f;
const gx::Color3B kEntryColor(214, 214, 214);
const gx::Color3B kYellowEntryColor(50, 50, 50);

}  // namespace

SceanShuaTi::SceanShuaTi() : QuizScene(Release::UnusedTextures) {}

SceanShuaTi* SceanShuaTi::create()
{
    auto* scene = new (std::nothrow) SceanShuaTi();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

QuizMenuLayout SceanShuaTi::layoutFor(float width, const std::string& language)
{
    const MenuRow& row = quizLayoutRow(kMenuRows, width);
    const float a = quizLayoutUnit(row.scaled, width);
    QuizMenuLayout layout;
    layout.nameFontSize = static_cast<int>(row.nameFontSize * a);
    layout.countFontSize = static_cast<int>(row.countFontSize * a);
    layout.buttonGap = static_cast<int>(row.buttonGap * a);
    layout.scale = row.scale * a;
    layout.titleX = row.titleX * a;
    layout.titleY = row.titleY * a;
    layout.subtitleX = row.subtitleX * a;
    layout.subtitleY = row.subtitleY * a;
    layout.gridX = row.gridX * a;
    layout.gridY = row.gridY * a;
    layout.backX = row.backX * a;
    layout.backY = row.backY * a;
    // The share is applied to a size already cut to a whole number, and the result is cut again: a
    // name size of 48 becomes 43 in English (43.2) and 38 in French (38.4).
    layout.nameFontSize = static_cast<int>(valueForLanguage(kCategoryNameShares, language, "en") * layout.nameFontSize);
    return layout;
}

void SceanShuaTi::computeLayout()
{
    _layout = layoutFor(visibleSize().width, Global::getInstance()->language);
}

bool SceanShuaTi::init()
{
    if (!QuizScene::init())
        return false;
    loadSheet("SceanShuaTi");
    computeLayout();
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    addBackButton(_layout.backX, _layout.backY, _layout.scale);

    const Global* global = Global::getInstance();
    // The title takes the category names' font size, so it shrinks with the language's share as
    // well; the subtitle takes the count size, which the language leaves alone.
    const struct {
        int text;
        int fontSize;
        float x, y;
    } lines[] = {{kTextQuizTitle, _layout.nameFontSize, _layout.titleX, _layout.titleY},
                 {kTextQuizSubtitle, _layout.countFontSize, _layout.subtitleX, _layout.subtitleY}};
    for (const auto& line : lines) {
        gx::Label* label = makeLabel(global->text(line.text), static_cast<float>(line.fontSize), kTextColor,
                                     gx::Size::ZERO, gx::TextHAlignment::LEFT, gx::TextVAlignment::CENTER,
                                     gx::Vec2(0, 0.5f));
        if (!label)
            continue;
        label->setPosition(line.x, line.y);
        label->setOpacity(0);
        addChild(label);
        fadeAfter(label, kTitleDelay, kTitleFade, 255);
    }
    // The bank is read 0.3 seconds later instead of inside init. Listening for touches starts
    // there too, since touchEnded needs _entries and the buttons.
    scheduleOnce(gx::scheduleSelector(&SceanShuaTi::initDataAndUI), kDataDelay);
    return true;
}

void SceanShuaTi::initDataAndUI(float)
{
    loadQuestionBank();
    buildMenuButtons();
    listenForTouches();
}

void SceanShuaTi::loadQuestionBank()
{
    Global* global = Global::getInstance();
    _entries = QuizBank::menuEntries(global->language);
    const QuizBank bank = QuizBank::load(QuizBank::fileName(global->language));
    // Practice and the random quiz take their questions from here, so the bank has to be in place
    // before open starts either of them.
    global->questionBank = bank.questions();
    _counts = bank.menuCounts(global->language);
}

void SceanShuaTi::buildMenuButtons()
{
    const int count = static_cast<int>(_entries.size());
    const bool smallScreen = static_cast<int>(visibleSize().width) == static_cast<int>(kSmallScreenWidth);
    // Offsets from the grid's top-left corner. cy grows downwards and is therefore subtracted from
    // gridY.
    int cx = 0;
    int cy = 0;
    for (int i = 1; i <= count; ++i) {
        // The last two entries are the yellow ones: of 11, buttons 1 to 9 are blue, 10 and 11
        // yellow. open relies on the same two places at the end of the list.
        const bool blue = i <= count - 2;
        gx::Sprite* button = addButton(blue ? "itemBgBlue.png" : "itemBgYellow.png", i + kFirstButtonTag - 1,
                                       gx::Vec2(0, 1), gx::Vec2(_layout.gridX + cx, _layout.gridY - cy), 0);
        if (!button)
            continue;
        if (smallScreen)
            button->setScale(kSmallScreenButtonScale);
        const gx::Size frame = frameSize(button);
        const float w = frame.width;
        const std::string entry = _entries[size_t(i - 1)].asString();
        // A name is centred in a box as wide as the button and wraps there
        // as any label does, at the menu's name size.
        auto addName = [&](const gx::Color3B& color, float height, gx::TextVAlignment vertical, float y) {
            gx::Label* name = makeLabel(entry, static_cast<float>(_layout.nameFontSize), color, gx::Size(w, height),
                                        gx::TextHAlignment::CENTER, vertical, gx::Vec2::ZERO);
            if (!name)
                return;
            name->setPosition(0, y);
            button->addChild(name);
        };
        if (blue) {
            // Name and count meet at the height 0.4 * w: on a button 200 wide, the name's box runs
            // from 80 to 160 with its text at the bottom, the count's from 0 to 80 with its text
            // at the top.
            addName(kEntryColor, 0.4f * w, gx::TextVAlignment::BOTTOM, 0.4f * w);
            // An entry without a count gets an empty text, which avoids reading past the end of
            // _counts.
            const std::string number =
                size_t(i - 1) < _counts.size() ? std::to_string(_counts[size_t(i - 1)].asInt()) : std::string();
            gx::Label* counted = makeLabel(number, static_cast<float>(_layout.countFontSize), kEntryColor,
                                           gx::Size(w, 0.4f * w), gx::TextHAlignment::CENTER,
                                           gx::TextVAlignment::TOP, gx::Vec2::ZERO);
            if (counted)
                button->addChild(counted);
        } else {
            addName(kYellowEntryColor, w, gx::TextVAlignment::CENTER, 0);
        }
        // The buttons appear one after another: button 3 waits 0.3 seconds and fades in until 0.4,
        // just as button 4 starts.
        button->runAction(
            gx::Sequence::create(gx::DelayTime::create(kMenuButtonFade * i), gx::FadeIn::create(kMenuButtonFade)));

        // The last button of a row sends cx back to the left edge and moves cy down by its own
        // height plus the gap.
        if (i % kButtonsPerRow == 0) {
            cx = 0;
            cy = static_cast<int>(frame.height + _layout.buttonGap + cy);
        } else {
            // The offset is cut to a whole number at each step: with a width of 200.5 and a gap of
            // 40, it goes 0, 240, 480.
            cx = static_cast<int>(w + _layout.buttonGap + cx);
        }
    }
}

void SceanShuaTi::touchEnded(const gx::Vec2& location)
{
    if (hitsCentred(getChildByTag(kBackTag), location)) {
        playClick();
        unscheduleAllCallbacks();
        openHome();
        return;
    }
    // Stops at the first button hit, so one touch opens one page at most.
    for (int i = 1; i <= static_cast<int>(_entries.size()); ++i) {
        const gx::Node* button = getChildByTag(i + kFirstButtonTag - 1);
        if (!button)
            continue;
        // Anchored at its top-left corner; the unscaled size.
        const gx::Size size = button->getContentSize();
        const gx::Vec2 p = button->getPosition();
        // The rectangle is given by its bottom edge, so the height is taken off the button's top:
        // at y 600 and 200 high, it covers 400 to 600.
        if (gx::Rect(p.x, p.y - size.height, size.width, size.height).containsPoint(location)) {
            open(i);
            return;
        }
    }
}

// Categories come first, interview sets, if there are any, in the middle, the wrong-answer book
// and the random quiz last. If kCategoryCount were 6, a list of 11 would give practice for 1 to 6,
// interview sets 1 to 3 for 7 to 9, the book for 10 and the random quiz for 11; a list of 8 would
// have no sets.
void SceanShuaTi::open(int index)
{
    Global* global = Global::getInstance();
    const int count = static_cast<int>(_entries.size());
    gx::Scene* next = nullptr;
    if (index <= QuizBank::kCategoryCount) {
        global->quizCategory = index;
        // Practice selects its questions by this name, so the entry's text has to match the tag
        // used in the bank.
        global->quizCategoryName = _entries[size_t(index - 1)].asString();
        playClick();
        next = SceanDaTi::create();
    } else if (index == count - 1) {
        playClick();
        next = SceanCuoTi::create();
    } else if (index == count) {
        playClick();
        next = SceanDaTiSuiJi::create();
    } else {
        playClick();
        // Set before create, because the interview page already reads the set in its init.
        global->interviewSet = index - QuizBank::kCategoryCount;
        next = SceanMianShiTi::create();
    }
    changeScene(next, kCrossFade);
}
