/*
 * Builds the result page in two stages and handles its two buttons. init prepares only the sprite
 * sheet, the layout and the background; the widgets, their timed animations and the touch listener
 * wait until the transition into the scene has finished. Sizes are resolved once from a table by
 * screen width into _layout, which showResult and startFireworks then read. The buttons are tagged
 * sprites, so touchEnded looks them up by tag, tests the touch point and leaves for the quiz menu
 * or for a fresh quiz chosen by _mode.
 */
#include "quizzes/SceanShuaTiResult.h"

#include <new>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/TextIds.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "quizzes/QuizBank.h"
#include "quizzes/SceanDaTi.h"
#include "quizzes/SceanDaTiSuiJi.h"
#include "renderer/TextureCache.h"
#include "scene/ParticleSystemQuad.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionProgressTimer.h"
#include "text/Label.h"

namespace {

// Only the font sizes and the scale are multiplied by the unit in layoutFor; the shares and
// buttonOffset are used as they stand.
struct ResultRow {
    int width;
    bool scaled;  // fonts and scale are factors of a = width / 1024
    float gradeFontSize, textFontSize, scale, otherGradeFontSize;
    // The two offset fields are added together, and a row fills one and leaves the other 0: at
    // width 2436 the sum is 0.015 * 2436 = 36.54, at 1792 it is the plain 26.88.
    float buttonsYShare, buttonOffsetShare, buttonOffset, percentYShare;
};

const ResultRow kResultRows[] = {
    {2688, false, 148, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2532, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2436, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2388, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2266, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2224, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {2208, false, 128, 42, 2, 90, 0.2f, 0.015f, 0, 0.6f},
    {1792, false, 120, 36, 1, 90, 0.08f, 0, 26.88f, 0.6f},
    {2048, true, 78, 22, 1, 50, 0.22f, 0.015f, 0, 0.58f},
    {0, false, 88, 28, 1, 60, 0.2f, 0.015f, 0, 0.6f},
};

// The lowest percentage of each grade, from the best.
const struct {
    // An inclusive bound. gradeText takes the first entry that fits, so the bounds must stay in
    // falling order; with 50 in front, 85 would already stop there.
    int from;
    int text;
} kGrades[] = {{80, kTextGradePerfect}, {60, kTextGradeHigh}, {50, kTextGradePassed}};

// Higher than the best grade's bound of 80, so 85 % earns the top word but no fireworks.
constexpr int kFireworksFrom = 90;
constexpr float kRingY = 0.6f;
constexpr float kFadeDelay = 0.5f;
constexpr float kFade = 0.5f;
// Counted from the same moment as kFadeDelay: the ring starts to fill 0.1 s after the grey circle
// starts to fade in, and is full at 0.6 + 2.0 = 2.6 s.
constexpr float kFillDelay = 0.6f;
constexpr float kFillSeconds = 2.0f;
constexpr float kFillEaseRate = 2.0f;
// Starts the fireworks 0.1 s before the ring comes to rest; adjust it together with kFillDelay and
// kFillSeconds.
constexpr float kFireworksDelay = 2.5f;
constexpr float kFireworksX = 0.5f;
constexpr float kFireworksY = 0.66f;
constexpr float kFireworksScale = 3.0f;
const gx::Rect kFireRect(0, 0, 32, 32);
constexpr float kRandomQuizCrossFade = 0.3f;
constexpr float kPracticeCrossFade = 0.5f;
const gx::Color3B kGradeColor(103, 181, 235);

}  // namespace

SceanShuaTiResult::SceanShuaTiResult(int percent, int mode)
    : QuizScene(Release::Everything), _percent(percent), _mode(mode)
{
}

// A scene that initialises goes to the autorelease pool, so the caller must run or retain it to
// keep it; one that fails is deleted here and the caller gets nullptr.
SceanShuaTiResult* SceanShuaTiResult::create(int percent, int mode)
{
    auto* scene = new (std::nothrow) SceanShuaTiResult(percent, mode);
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

// Worked through for 2048, the one scaled row, with a = 2: the grade font is 78 * 2 = 156 in
// Chinese and 50 * 2 = 100 otherwise, the text font 44, the scale 2 and the button offset 0.015 *
// 2048 = 30.72.
ResultLayout SceanShuaTiResult::layoutFor(float width, const std::string& language)
{
    const ResultRow& row = quizLayoutRow(kResultRows, width);
    const float a = quizLayoutUnit(row.scaled, width);
    ResultLayout layout;
    const bool chinese = language == QuizBank::kInterviewLanguage;
    layout.gradeFontSize = static_cast<int>((chinese ? row.gradeFontSize : row.otherGradeFontSize) * a);
    layout.textFontSize = static_cast<int>(row.textFontSize * a);
    layout.scale = row.scale * a;
    layout.buttonsYShare = row.buttonsYShare;
    layout.buttonOffset = row.buttonOffset + row.buttonOffsetShare * width;
    layout.percentYShare = row.percentYShare;
    return layout;
}

int SceanShuaTiResult::gradeText(int percent)
{
    for (const auto& grade : kGrades) {
        if (percent >= grade.from)
            return grade.text;
    }
    return kTextGradeLow;
}

bool SceanShuaTiResult::init()
{
    if (!QuizScene::init())
        return false;
    loadSheet("SceanShuaTiResult");
    _layout = layoutFor(visibleSize().width, Global::getInstance()->language);
    GlobalSceanView::getInstance()->addSceneBackground(this, false);
    return true;
}

// A scene that is entered again gets this call again; without the _shown check a second set of
// widgets would be stacked on the first.
void SceanShuaTiResult::onEnterTransitionDidFinish()
{
    QuizScene::onEnterTransitionDidFinish();
    if (!_shown)
        initDataAndUI();
}

void SceanShuaTiResult::initDataAndUI()
{
    _shown = true;
    showResult();
    // Listening starts last, so that touchEnded cannot run before the buttons it looks up exist.
    listenForTouches();
}

void SceanShuaTiResult::showResult()
{
    const Global* global = Global::getInstance();
    const gx::Size size = visibleSize();
    const float m = static_cast<float>(static_cast<int>(size.width / 2));
    const float buttonsY = _layout.buttonsYShare * size.height;
    const gx::Vec2 ringPosition(m, kRingY * size.height);

    // Anchored at its lower right corner, while the other button is anchored at its lower left;
    // the gap between them is therefore twice buttonOffset.
    gx::Sprite* back = addButton("buttonBgSmall.png", kBackTag, gx::Vec2(1, 0),
                                 gx::Vec2(m - _layout.buttonOffset, buttonsY), 0);
    // The sampling mode belongs to the texture, not to the sprite, so other sprites drawn from the
    // same texture change with it.
    if (back)
        back->getTexture()->setAliasTexParameters();
    gx::Sprite* next = addButton("buttonBgSmall.png", kContinueTag, gx::Vec2::ZERO,
                                 gx::Vec2(m + _layout.buttonOffset, buttonsY), 0);
    // Both buttons use the same frame, so one box serves both titles; the grade label and the
    // percentage line are sized from it too.
    const gx::Size box = frameSize(back);
    const float textSize = static_cast<float>(_layout.textFontSize);
    setButtonTitle(back, global->text(kTextBackToQuizMenu), textSize, box);
    setButtonTitle(next, global->text(kTextNextRound), textSize, box);
    fadeAfter(back, kFadeDelay, kFade, 255);
    fadeAfter(next, kFadeDelay, kFade, 255);

    if (gx::Sprite* grey = frameSprite("circleGray.png")) {
        grey->setOpacity(0);
        Global::addChildAt(this, grey, ringPosition.x, ringPosition.y, 0, true);
        fadeAfter(grey, kFadeDelay, kFade, 255);
    }
    // Needs no fade: a new progress timer stands at 0 % and shows nothing until ProgressTo moves
    // it. With 75 it stops at three quarters of the circle.
    if (gx::ProgressTimer* ring = gx::ProgressTimer::create(frameSprite("circleBlue.png"))) {
        ring->setType(gx::ProgressTimer::Type::RADIAL);
        ring->setPosition(ringPosition);
        addChild(ring);
        ring->runAction(gx::Sequence::create(
            gx::DelayTime::create(kFillDelay),
            gx::EaseOut::create(gx::ProgressTo::create(kFillSeconds, static_cast<float>(_percent)), kFillEaseRate)));
    }

    // The grade stays on one line, shrunk to its box where a language's word
    // is longer.
    if (gx::Label* grade = makeLabel(global->text(gradeText(_percent)), static_cast<float>(_layout.gradeFontSize),
                                     kGradeColor, gx::Size(1.2f * box.width, box.height), gx::TextHAlignment::CENTER,
                                     gx::TextVAlignment::CENTER, gx::Vec2(0.5f, 0.5f))) {
        grade->enableWrap(false);
        grade->setOverflow(gx::Label::Overflow::SHRINK);
        grade->setOpacity(0);
        Global::addChildAt(this, grade, ringPosition.x, ringPosition.y, 0, false);
        fadeAfter(grade, kFillDelay, kFade, 255);
    }
    // Hangs from its top edge. Where percentYShare is 0.6 that edge lies at the ring's centre, and
    // the bottom alignment pushes the text below the grade word.
    if (gx::Label* rate =
            makeLabel(gx::StringUtils::format("%s：%d%%", global->text(kTextRightShare).c_str(), _percent), textSize,
                      kTextColor, box, gx::TextHAlignment::CENTER, gx::TextVAlignment::BOTTOM, gx::Vec2(0.5f, 1))) {
        rate->setOpacity(0);
        Global::addChildAt(this, rate, m, _layout.percentYShare * size.height, 0, false);
        fadeAfter(rate, kFillDelay, kFade, 255);
    }

    if (_percent >= kFireworksFrom && _percent <= 100)
        scheduleOnce(gx::scheduleSelector(&SceanShuaTiResult::startFireworks), kFireworksDelay);
}

void SceanShuaTiResult::startFireworks(float)
{
    gx::ParticleSystemQuad* fireworks = gx::ParticleSystemQuad::create("Firework.plist");
    if (!fireworks)
        return;
    if (gx::Texture2D* fire = gx::Director::getInstance()->getTextureCache()->addImage("fire.png"))
        fireworks->setTextureWithRect(fire, kFireRect);
    fireworks->setBlendFunc(gx::BlendFunc::ADDITIVE);
    const gx::Size size = visibleSize();
    fireworks->setPosition(kFireworksX * size.width, kFireworksY * size.height);
    fireworks->setScale(kFireworksScale * _layout.scale);
    addChild(fireworks);
}

// Both branches stop the scheduled callbacks before changing scene; otherwise a tap in the first
// 2.5 s would let the fireworks start on a page that is already fading out.
void SceanShuaTiResult::touchEnded(const gx::Vec2& location)
{
    // The back button is anchored at its right edge.
    const gx::Node* back = getChildByTag(kBackTag);
    if (back) {
        const gx::Size size = back->getContentSize();
        const gx::Vec2 p = back->getPosition();
        // The position is the lower right corner, so the area begins one width to its left: at x
        // 600 and a width of 200 it spans 400 to 600.
        if (gx::Rect(p.x - size.width, p.y, size.width, size.height).containsPoint(location)) {
            playClick();
            unscheduleAllCallbacks();
            openQuizMenu();
            return;
        }
    }
    if (hits(getChildByTag(kContinueTag), location)) {
        playClick();
        unscheduleAllCallbacks();
        if (_mode == kRandomQuiz)
            changeScene(SceanDaTiSuiJi::create(), kRandomQuizCrossFade);
        else
            changeScene(SceanDaTi::create(), kPracticeCrossFade);
    }
}
