/*
 * Builds the controls laid over a lesson, slides the panel in and out, acts on touches there and
 * leads on to the next lesson. buildPanel and buildTipsBar create tagged nodes, and later calls
 * fetch them back by tag and pass over one that is absent. Global holds the switches (panelOpen,
 * speechOff, statusTip, statusPlay), while the panel keeps its input lock, the tips bar flag and
 * the next lesson. Control turns on togglePanel: opening halts the lesson's actions, closing hands
 * over to the player through resumeLesson. buildPanel has to run before presentLessonEnd, which
 * relies on the next lesson chosen there.
 */
#include "tutorials/player/PlayerPanel.h"

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/ScreenRegistry.h"
#include "core/TextIds.h"
#include "core/shell/SceneSheets.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"
#include "tutorials/player/CurrentStep.h"
#include "tutorials/player/PlayerLayout.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/steps/LessonData.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// Of these three layers the tips bar lies lowest, then the show button and the panel, with the
// download bar on top. An open panel therefore covers the tips bar, while the progress stays in
// sight.
constexpr int kPanelZ = 1000000;
constexpr int kTipsBarZ = 900001;
constexpr int kDownloadBarZ = 90000002;
// 204 of 255 is 80 percent, so the lesson still shows faintly through the bands.
constexpr uint8_t kShownOpacity = 204;

// A plain rectangle of one colour.
gx::Sprite* colourSprite(const gx::Color3B& colour, float width, float height)
{
    gx::Sprite* sprite = gx::Sprite::create();
    if (!sprite)
        return nullptr;
    // The rect alone gives the sprite its size, since it is created without an image. Callers test
    // for null and set anchor, opacity and position themselves.
    sprite->setTextureRect(gx::Rect(0, 0, width, height));
    sprite->setColor(colour);
    return sprite;
}

// Turns off smoothing for a sprite's texture. A null node, a node that is no sprite and a sprite
// without a texture are left alone. The setting belongs to the texture, so it also reaches other
// sprites that share it.
void aliased(gx::Node* node)
{
    if (auto* sprite = dynamic_cast<gx::Sprite*>(node))
        if (gx::Texture2D* texture = sprite->getTexture())
            texture->setAliasTexParameters();
}

}  // namespace

PlayerPanel::PlayerPanel(const PlayerNodes& nodes, const PlayerLayout& layout, const CurrentStep& step, Player& player)
    : _nodes(nodes), _layout(layout), _step(step), _player(player)
{}

// Null both before buildPanel has made the layer and for a tag the layer lacks, so callers test
// the result.
gx::Node* PlayerPanel::panelNode(int tag) const
{
    return _layer ? _layer->getChildByTag(tag) : nullptr;
}

// Finds direct children of the scene. The tips bar's label is a child of the bar, so
// showTipOfTheDay has to go through the bar to reach it.
gx::Node* PlayerPanel::sceneNode(int tag) const
{
    return _nodes.scene->getChildByTag(tag);
}

gx::Node* PlayerPanel::content(int tag) const
{
    return _nodes.content->getChildByTag(tag);
}

// ---- building --------------------------------------------------------------------------

void PlayerPanel::chooseNextLesson()
{
    const Global* global = Global::getInstance();
    // A lesson that was not downloaded counts as course 1, whatever course Global holds.
    // openNextLesson and onPanelTouched apply the same rule, and the three must agree.
    const int course = _step.downloaded() ? global->course : 1;
    const CourseModel& model = global->courseModel();
    int chapter = 0;
    int lesson = 0;
    // With no lesson to follow, _nextChapter stays 0 and _nextTitle stays empty. openNextLesson
    // tests the first, presentLessonEnd the second.
    if (!model.nextLesson(course, global->chapter, global->lesson, &chapter, &lesson))
        return;
    _nextChapter = chapter;
    _nextLesson = lesson;
    _nextTitle = model.lessonTitle(course, chapter, lesson);
    // An untitled next lesson gets a blank, because presentLessonEnd takes an empty title to mean
    // that nothing follows.
    if (_nextTitle.empty())
        _nextTitle = " ";
}

void PlayerPanel::buildPanel()
{
    Global* global = Global::getInstance();
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const float offset = PlayerLayout::contentOffsetX(visible.width);

    const bool narrowButton = _step.downloaded() && global->course == 1;
    if (gx::Sprite* show = SceneSheets::sprite("show.png")) {
        // The x is a design position, scaled and then shifted by the content's margin: at scale 1
        // and offset 0 it is 850 or 1125. The y keeps its share of the height, so a screen 1500
        // high gives 710 * 1500 / 750 = 1420.
        show->setPosition((narrowButton ? 850.0f : 1125.0f) * _nodes.scale.x + offset,
                          710.0f * visible.height / 750.0f);
        aliased(show);
        // The button hangs on the scene and not on the panel's layer, because it has to show while
        // that layer is hidden.
        _nodes.scene->addChild(show, kPanelZ, PlayerNodes::kShowPanelTag);
    }
    _layer = gx::Layer::create();
    _layer->setAnchorPoint(gx::Vec2::ZERO);
    _layer->setPosition(0, 0);
    _layer->setVisible(false);
    _nodes.scene->addChild(_layer, kPanelZ, PlayerNodes::kPanelTag);

    const float bandWidth = PlayerLayout::bandWidth(visible.width, visible.width);
    if (gx::Sprite* band =
            colourSprite(gx::Color3B::WHITE, bandWidth, static_cast<float>(_layout.panelHeight))) {
        band->setAnchorPoint(gx::Vec2(0, 1));
        band->setOpacity(kShownOpacity);
        band->setPosition(PlayerLayout::bandX(visible.width), visible.height);
        _layer->addChild(band, 0, PlayerNodes::kBandTag);
    }
    // Rows with the same coordinates are the two faces of one switch, stacked in one place.
    // Nothing here picks a face; refreshPanelIcons does that from Global's switches.
    const struct {
        const char* frame;
        float x, y;
        int tag;
    } buttons[] = {
        {"exitView.png", _layout.exitX, _layout.exitY, PlayerNodes::kExitTag},
        {"panelHide.png", _layout.shareX, _layout.shareY, PlayerNodes::kShareTag},
        {"panelHide.png", _layout.shareX, _layout.shareY, PlayerNodes::kShareSpeechTag},
        {"tipOn.png", _layout.tipX, _layout.tipY, PlayerNodes::kTipOnTag},
        {"tipOff.png", _layout.tipX, _layout.tipY, PlayerNodes::kTipOffTag},
        {"modeHand.png", _layout.modeX, _layout.modeY, PlayerNodes::kModeHandTag},
        {"modeEye.png", _layout.modeX, _layout.modeY, PlayerNodes::kModeEyeTag},
        {"viewQuestion.png", _layout.mailX, _layout.mailY, PlayerNodes::kMailTag},
    };
    for (const auto& button : buttons) {
        if (gx::Sprite* sprite = SceneSheets::sprite(button.frame)) {
            Global::addChildAt(_layer, sprite, button.x, button.y, button.tag, true);
        }
    }
    const float length = static_cast<float>(_layout.sliderLength);
    const float height = static_cast<float>(_layout.sliderHeight);
    // The track and the blue fill start with the same size and place, and the fill is added later
    // so that it covers the track. The track needs no tag of its own, as the code here does not
    // look it up again.
    if (gx::Sprite* track = colourSprite(gx::Color3B(182, 186, 188), length, height)) {
        track->setAnchorPoint(gx::Vec2::ZERO);
        track->setOpacity(kShownOpacity);
        Global::addChildAt(_layer, track, _layout.sliderX, _layout.sliderY, 0, false);
    }
    if (gx::Sprite* fill = colourSprite(gx::Color3B(76, 118, 240), length, height)) {
        fill->setAnchorPoint(gx::Vec2::ZERO);
        fill->setOpacity(kShownOpacity);
        Global::addChildAt(_layer, fill, _layout.sliderX, _layout.sliderY, PlayerNodes::kFillTag, false);
    }
    if (gx::Sprite* knob = SceneSheets::sprite("drag.png"))
        Global::addChildAt(_layer, knob, _layout.knobX, _layout.knobY, PlayerNodes::kKnobTag, false);
    buildMessageBand();

    // The end strip, the next lesson's name and the download's progress.
    chooseNextLesson();
    const float stripX = offset;
    if (gx::Sprite* strip = colourSprite(gx::Color3B::WHITE, bandWidth, _layout.barHeight)) {
        strip->setAnchorPoint(gx::Vec2::ZERO);
        // Transparent but not hidden: presentLessonEnd fades the strip and its label in, and
        // onPanelTouched reads the opacity to decide whether the strip takes a touch.
        strip->setOpacity(0);
        strip->setPosition(stripX, 0);
        _nodes.scene->addChild(strip, PlayerNodes::kCoverZ, PlayerNodes::kEndStripTag);
    }
    std::string nextText;
    if (!_nextTitle.empty()) {
        const bool sameChapter = _nextChapter == global->chapter;
        nextText = gx::StringUtils::format(sameChapter ? "%s：：%s" : "%s：%s", global->text(kTextNextLesson).c_str(),
                                           _nextTitle.c_str());
    }
    if (gx::Label* next = gx::Label::createWithSystemFont(nextText, "Arial", _layout.nextLessonFont,
                                                           gx::Size(visible.width, _layout.barHeight),
                                                           gx::TextHAlignment::CENTER, gx::TextVAlignment::CENTER)) {
        next->setTextColor(gx::Color4B(0, 0, 0, 255));
        next->setAnchorPoint(gx::Vec2::ZERO);
        next->setPosition(0, 0);
        next->setOpacity(0);
        _nodes.scene->addChild(next, PlayerNodes::kCoverZ, PlayerNodes::kNextLessonLabelTag);
    }
    if (gx::Sprite* bar = colourSprite(gx::Color3B(73, 117, 240), bandWidth, 10)) {
        if (gx::ProgressTimer* progress = gx::ProgressTimer::create(bar)) {
            progress->setType(gx::ProgressTimer::Type::BAR);
            progress->setPercentage(0);
            // A midpoint at the left edge and a change rate along x alone make the bar grow from
            // left to right. At 0 percent nothing of it shows until a download moves it.
            progress->setMidpoint(gx::Vec2(0, 0.5f));
            progress->setBarChangeRate(gx::Vec2(1, 0));
            progress->setAnchorPoint(gx::Vec2::ZERO);
            progress->setPosition(stripX, 0);
            _nodes.scene->addChild(progress, kDownloadBarZ, PlayerNodes::kDownloadBarTag);
        }
    }
}

void PlayerPanel::buildMessageBand()
{
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const float offset = PlayerLayout::contentOffsetX(visible.width);
    // The band reaches from a little left of the share button to the content's right margin. With
    // a width of 1334, shareX 1000 and offset 0 it is 22 + 1334 - 1000 = 356 wide.
    const float m = visible.width >= 2048 ? 44.0f : 22.0f;
    const float bandWidth = static_cast<float>(static_cast<int>(m + visible.width - _layout.shareX)) - offset;
    // The top right corner, just under the panel's band. Band and label are both anchored at (1,
    // 1), so this one point places them alike.
    const gx::Vec2 at(visible.width - offset, visible.height - static_cast<float>(_layout.panelHeight));
    if (gx::Sprite* band = colourSprite(gx::Color3B::WHITE, bandWidth, static_cast<float>(_layout.bandHeight))) {
        band->setAnchorPoint(gx::Vec2(1, 1));
        band->setOpacity(0);
        band->setPosition(at);
        _layer->addChild(band, 0, PlayerNodes::kMessageBandTag);
    }
    if (gx::Label* label = gx::Label::createWithSystemFont("", "fonts/arial.ttf", _layout.messageFont,
                                                            gx::Size(bandWidth, static_cast<float>(_layout.bandHeight)),
                                                            gx::TextHAlignment::CENTER, gx::TextVAlignment::CENTER)) {
        label->setTextColor(gx::Color4B(0, 0, 0, 255));
        label->setAnchorPoint(gx::Vec2(1, 1));
        label->setOpacity(0);
        label->setPosition(at);
        _layer->addChild(label, 0, PlayerNodes::kMessageLabelTag);
    }
}

void PlayerPanel::buildTipsBar()
{
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const int w = static_cast<int>(visible.width);
    const float barWidth = w == 2688 ? 2208.0f : PlayerLayout::bandWidth(visible.width, visible.width);
    const float h = _layout.barHeight;
    gx::Sprite* bar = colourSprite(gx::Color3B(0, 0, 0), barWidth, h);
    if (!bar)
        return;
    bar->setAnchorPoint(gx::Vec2::ZERO);
    bar->setOpacity(kShownOpacity);
    // Parked one bar height below the screen's lower edge, out of sight until showTipOfTheDay
    // moves it up.
    bar->setPosition(PlayerLayout::contentOffsetX(visible.width), -h);
    _nodes.scene->addChild(bar, kTipsBarZ, PlayerNodes::kTipsBarTag);
    // The text starts at 1.2 h, after the icon, and stops 0.2 h short of the right edge. With h 50
    // and a width of 1334 it is 1264 wide and runs from 60 to 1324. The widths below lose more,
    // since their bar is narrower than the screen: 2688 - 480 is the 2208 used above.
    float labelWidth = visible.width - 1.4f * h;
    if (w == 2436 || w == 2532)
        labelWidth -= 440;
    else if (w == 1792)
        labelWidth -= 322;
    else if (w == 2688)
        labelWidth -= 480;
    if (gx::Label* label = gx::Label::createWithSystemFont("", "", _layout.messageFont * 1.1f,
                                                            gx::Size(labelWidth, h), gx::TextHAlignment::LEFT,
                                                            gx::TextVAlignment::CENTER)) {
        label->setTextColor(gx::Color4B(200, 200, 200, 255));
        label->setAnchorPoint(gx::Vec2::ZERO);
        label->setPosition(1.2f * h, 0);
        bar->addChild(label, 0, PlayerNodes::kTipsLabelTag);
    }
    if (gx::Sprite* icon = SceneSheets::sprite("tips.png"))
        Global::addChildAt(bar, icon, 0.6f * h, 0.5f * h, PlayerNodes::kTipsIconTag, true);
}

// ---- the panel ----------------------------------------------------------------------------

void PlayerPanel::refreshPanelIcons(int which)
{
    const Global* global = Global::getInstance();
    const auto show = [this](int tag, bool visible) {
        if (gx::Node* node = panelNode(tag))
            node->setVisible(visible);
    };
    // Both share faces stand for the same button; speechOff decides which one is seen.
    if (which == 0 || which == 1) {
        show(PlayerNodes::kShareSpeechTag, global->speechOff == 1);
        show(PlayerNodes::kShareTag, global->speechOff != 1);
    }
    if (which == 0 || which == 2) {
        // statusTip 1 means that explanations are hidden, 0 that they are shown.
        const bool hidden = global->statusTip == 1;
        show(PlayerNodes::kTipOffTag, hidden);
        show(PlayerNodes::kTipOnTag, !hidden);
        // Past the last step, or without a lesson, there is no explanation to show or hide, so the
        // icons change alone.
        if (!_step.reachedEnd() && _step.lesson()) {
            if (hidden)
                StepTip::hide(_nodes.content);
            else
                showCurrentTip();
        }
    }
    if (which == 0 || which == 3) {
        const bool watch = global->statusPlay == 1;
        show(PlayerNodes::kModeHandTag, !watch);
        show(PlayerNodes::kModeEyeTag, watch);
    }
}

void PlayerPanel::flashMessage(const std::string& text)
{
    gx::Node* band = panelNode(PlayerNodes::kMessageBandTag);
    auto* label = dynamic_cast<gx::Label*>(panelNode(PlayerNodes::kMessageLabelTag));
    // The cast gives both entries the type gx::Node*, without which the braced list has no single
    // element type.
    for (gx::Node* node : {band, static_cast<gx::Node*>(label)}) {
        if (!node)
            continue;
        // A second message within the three seconds of the first drops the old fade and starts
        // afresh from the current opacity. Without this the earlier fade-out would dim the new
        // text too soon.
        node->stopAllActions();
        node->runAction(gx::Sequence::create(gx::FadeTo::create(0.5f, kShownOpacity), gx::DelayTime::create(2.0f),
                                             gx::FadeOut::create(0.5f)));
    }
    if (label)
        label->setString(text);
}

void PlayerPanel::togglePanel()
{
    Global* global = Global::getInstance();
    // Cleared before the early return, so that a toggle refused while the panel is still sliding
    // does not leave touches locked.
    _inputLocked = false;
    if (!_layer || _layer->getNumberOfRunningActions() > 0)
        return;
    gx::Node* showButton = sceneNode(PlayerNodes::kShowPanelTag);
    gx::Node* hand = content(PlayerNodes::kHandTag);
    gx::Node* dimmer = sceneNode(PlayerNodes::kDimmerTag);
    if (global->panelOpen == 1) {
        if (_tipsBarShown)
            hideTipsBar();
        fadeOutEndStrip();
        // Closing has no slide. The layer vanishes at once, and the next opening sets its position
        // anew.
        _layer->setVisible(false);
        if (showButton)
            showButton->setVisible(true);
        global->panelOpen = 0;
        if (dimmer)
            dimmer->runAction(gx::FadeTo::create(0.6f, 0));
        if (hand)
            hand->resume();
        // The loop relies on the tags from kFirstStarTag to kBarTag being one unbroken run.
        // Opening pauses the visible markers of the same range, so the two loops have to change
        // together.
        for (int tag = PlayerNodes::kFirstStarTag; tag <= PlayerNodes::kBarTag; ++tag) {
            gx::Node* marker = content(tag);
            if (marker && marker->isVisible())
                marker->resume();
        }
        // False means the player has left, so no speech, drag reset or click may follow. panelOpen
        // is already 0 by now, and the player finds the panel closed when it goes on.
        if (!_player.resumeLesson())
            return;
        if (global->speechOff == 0)
            speakCurrentTip();
    } else {
        if (global->speechOff == 0)
            GlobalSceanView::getInstance()->stopSpeaking();
        _layer->setVisible(true);
        // Starts one panel height above its resting place and drops by the same amount: a height
        // of 100 goes from y 100 to 0 in 0.2 seconds. While that action runs, further toggles are
        // refused above.
        _layer->setPosition(0, static_cast<float>(_layout.panelHeight));
        _layer->runAction(
            gx::EaseOut::create(gx::MoveBy::create(0.2f, gx::Vec2(0, -static_cast<float>(_layout.panelHeight))), 3));
        if (showButton)
            showButton->setVisible(false);
        // The cursor's actions are dropped rather than paused, unlike those of the hand and the
        // markers, and the closing branch does not resume them.
        if (gx::Node* cursor = content(PlayerNodes::kCursorTag))
            cursor->stopAllActions();
        if (hand)
            hand->pause();
        for (int tag = PlayerNodes::kFirstStarTag; tag <= PlayerNodes::kBarTag; ++tag) {
            gx::Node* marker = content(tag);
            if (marker && marker->isVisible())
                marker->pause();
        }
        // The lesson's waits on the scene stop with it.
        _nodes.scene->stopAllActions();
        if (dimmer)
            dimmer->runAction(gx::FadeTo::create(0.6f, 90));
        global->panelOpen = 1;
    }
    // A toggle in either direction puts the dragged picture back at the step's starting point, so
    // a half-finished drag does not stay on screen.
    if (!_step.reachedEnd()) {
        const StepAnimation a = _step.animation();
        if (a.flag("dragImageVisible") && _nodes.dragImage)
            _nodes.dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
    }
    global->playButtonClick();
}

void PlayerPanel::openAfter(float seconds)
{
    // The lock holds until togglePanel clears it. The wait runs on the scene, so stopping the
    // scene's actions also cancels the toggle, and the panel must outlive the wait because the
    // callback captures it.
    _inputLocked = true;
    _nodes.scene->runAction(
        gx::Sequence::create(gx::DelayTime::create(seconds), gx::CallFunc::create([this] { togglePanel(); })));
}

void PlayerPanel::onPanelTouched(const gx::Vec2& point)
{
    Global* global = Global::getInstance();
    GlobalSceanView* view = GlobalSceanView::getInstance();
    // Tests the place of a button and not whether it is visible. One tag of each stacked pair is
    // therefore enough below: kTipOnTag answers for the tip switch in both states, kModeHandTag
    // for the mode.
    const auto hit = [this, &point](int tag) {
        gx::Node* node = panelNode(tag);
        return node && Global::getCenteredTouchRect(_layer, node).containsPoint(point);
    };
    gx::Node* strip = sceneNode(PlayerNodes::kEndStripTag);
    // The strip comes first, as it lies outside the panel's layer. On its half-second fade to 204
    // it passes 124 after about 0.3 seconds, and from then on a touch opens the next lesson.
    if (strip && strip->isVisible() && strip->getOpacity() > 124 &&
        Global::getTouchRect(_nodes.scene, strip).containsPoint(point)) {
        view->stopSpeaking();
        global->playButtonClick();
        openNextLesson();
        return;
    }
    const int course = _step.downloaded() ? global->course : 1;
    if (hit(PlayerNodes::kShareTag)) {
        const std::string title = global->courseModel().lessonTitle(course, global->chapter, global->lesson);
        view->shareText(gx::StringUtils::format("%s：《%s》！", global->text(kTextJoinMe).c_str(), title.c_str()));
        global->playButtonClick();
        return;
    }
    if (hit(PlayerNodes::kTipOnTag)) {
        std::string message;
        // A step flagged isTip keeps its explanation: the message says so and statusTip stays 0.
        // Otherwise the switch flips between 0 and 1.
        if (global->statusTip == 0 && _step.animation().flag("isTip")) {
            message = global->text(kTextCannotHideExplanations);
        } else if (global->statusTip == 0) {
            message = global->text(kTextHideExplanations);
            global->statusTip = 1;
        } else {
            message = global->text(kTextShowExplanations);
            global->statusTip = 0;
        }
        flashMessage(message);
        if (!global->isNotChinese)
            view->speakText(message.c_str());
        global->progress().setStatusTip(global->statusTip);
        global->playButtonClick();
        refreshPanelIcons(2);
        return;
    }
    if (hit(PlayerNodes::kMailTag)) {
        view->sendQuestionMail(global->chapter, global->lesson);
        return;
    }
    if (hit(PlayerNodes::kModeHandTag)) {
        // statusPlay 0 is interactive and 1 is watching. The message names the mode being entered,
        // so it is chosen before the value changes.
        const bool toWatch = global->statusPlay == 0;
        if (!global->isNotChinese) {
            flashMessage(toWatch ? "切换至观赏模式" : "切换至互动模式");
            view->speakText(toWatch ? "已切换至观赏模式，请等待光标的移动。" : "已切换至互动模式，请使用手指操作。");
        } else {
            flashMessage(global->text(toWatch ? kTextToWatchMode : kTextToInteractiveMode));
        }
        global->statusPlay = toWatch ? 1 : 0;
        global->progress().setStatusPlay(global->statusPlay);
        global->playButtonClick();
        refreshPanelIcons(3);
        return;
    }
    if (hit(PlayerNodes::kExitTag)) {
        global->playButtonClick();
        // Animations, speech and scheduled callbacks are stopped before leave begins the
        // cross-fade, so that they do not run on into it.
        StepAnimationEngine::getInstance()->clearStepAnimations(_nodes.content);
        view->stopSpeaking();
        _nodes.scene->unscheduleAllCallbacks();
        _player.leave(Screen::Switch, 1, 0.3f);
        return;
    }
    global->playButtonClick();
    // A touch beside the buttons closes the panel, except after the last step, where no step is
    // left to go on with and the panel stays open.
    if (!_step.reachedEnd())
        togglePanel();
}

// ---- explanations ---------------------------------------------------------------------------

// Where and how the current step's tip shows; false where it shows none.
bool PlayerPanel::currentTip(const TipScreen& screen, TipRequest* request) const
{
    if (!_step.lesson())
        return false;
    return tipRequestFor(screen, _step.steps(), _step.number(), request);
}

void PlayerPanel::showCurrentTip()
{
    // The placement and the drawing work from the same screen description, so the tip is drawn for
    // the geometry it was placed in.
    const TipScreen screen = _step.screen();
    TipRequest tip;
    if (currentTip(screen, &tip))
        StepTip::show(*Global::getInstance(), _nodes.content, screen, _step.tips(), _step.number(), &tip.anchor,
                      tip.isTip, tip.keyStep, tip.placement, tip.markers, _layout.tipFont);
}

void PlayerPanel::prepareCurrentTip()
{
    // Passes no anchor, markers or keyStep, which showCurrentTip adds when the tip is really
    // shown.
    TipRequest tip;
    if (currentTip(_step.screen(), &tip))
        StepTip::prepare(*Global::getInstance(), _nodes.content, _step.tips(), _step.number(), tip.isTip,
                         tip.placement, _layout.tipFont);
}

void PlayerPanel::speakCurrentTip()
{
    if (_step.lesson())
        GlobalSceanView::getInstance()->speakStepTip(_step.tips(), _step.number());
}

// ---- the end of the lesson --------------------------------------------------------------------

bool PlayerPanel::isLastLessonOfCourse() const
{
    const Global* global = Global::getInstance();
    if (_step.downloaded())
        return global->isLastLesson();
    // The lessons that come without a download end at chapter 9, lesson 46.
    return global->chapter == 9 && global->lesson == 46;
}

void PlayerPanel::presentLessonEnd()
{
    Global* global = Global::getInstance();
    global->lessonEndShown = true;
    gx::Node* strip = sceneNode(PlayerNodes::kEndStripTag);
    gx::Node* label = sceneNode(PlayerNodes::kNextLessonLabelTag);
    // With a lesson to follow, watch mode shows the strip and moves on by itself after 3 seconds.
    // Interactive mode waits a second, then brings up a tip and the strip and leaves the choice to
    // the user. Opening the panel stops the scene's actions and with them either wait.
    if (!isLastLessonOfCourse() && !_nextTitle.empty()) {
        if (global->statusPlay == 1) {
            if (gx::Node* cursor = content(PlayerNodes::kCursorTag))
                cursor->setVisible(false);
            if (gx::Node* button = sceneNode(PlayerNodes::kShowPanelTag))
                button->setVisible(false);
            if (strip)
                strip->runAction(gx::FadeTo::create(0.5f, kShownOpacity));
            if (label)
                label->runAction(gx::FadeTo::create(0.5f, 255));
            _nodes.scene->runAction(
                gx::Sequence::create(gx::DelayTime::create(3.0f), gx::CallFunc::create([this] { openNextLesson(); })));
        } else {
            _nodes.scene->runAction(
                gx::Sequence::create(gx::DelayTime::create(1.0f), gx::CallFunc::create([this] { showTipOfTheDay(); })));
            if (strip)
                strip->runAction(
                    gx::Sequence::create(gx::DelayTime::create(1.0f), gx::FadeTo::create(0.5f, kShownOpacity)));
            if (label)
                label->runAction(gx::Sequence::create(gx::DelayTime::create(1.0f), gx::FadeTo::create(0.5f, 255)));
        }
        return;
    }
    // After the course's last lesson, watch mode opens the panel, while interactive mode does
    // nothing more here.
    if (global->statusPlay == 1)
        openAfter(0.1f);
}

void PlayerPanel::showTipOfTheDay()
{
    _tipsBarShown = 1;
    const std::string text = Global::getInstance()->pickUnreadTip();
    gx::Node* bar = sceneNode(PlayerNodes::kTipsBarTag);
    if (text.empty() || !bar)
        return;
    if (auto* label = dynamic_cast<gx::Label*>(bar->getChildByTag(PlayerNodes::kTipsLabelTag)))
        label->setString(text);
    const float h = _layout.barHeight;
    bar->setOpacity(kShownOpacity);
    // A fixed start makes the relative moves end in the same place each time. With h 50 the bar
    // goes from -50 up to 100 and settles back at 50, resting on top of the end strip, which fills
    // 0 to 50.
    bar->setPositionY(-h);
    bar->runAction(gx::Sequence::create(gx::MoveBy::create(0.5f, gx::Vec2(0, 3 * h)), gx::DelayTime::create(0.2f),
                                        gx::MoveBy::create(0.5f, gx::Vec2(0, -h))));
}

void PlayerPanel::hideTipsBar()
{
    if (!_tipsBarShown)
        return;
    _tipsBarShown = 0;
    // Two bar heights down undo the net rise of showTipOfTheDay: from h back to -h.
    if (gx::Node* bar = sceneNode(PlayerNodes::kTipsBarTag))
        bar->runAction(gx::MoveBy::create(0.3f, gx::Vec2(0, -2 * _layout.barHeight)));
}

void PlayerPanel::fadeOutEndStrip()
{
    // On the last lesson presentLessonEnd does not fade the strip in, so there is nothing to take
    // away.
    if (isLastLessonOfCourse())
        return;
    for (int tag : {PlayerNodes::kEndStripTag, PlayerNodes::kNextLessonLabelTag})
        if (gx::Node* node = sceneNode(tag))
            node->runAction(gx::FadeTo::create(0.5f, 0));
}

void PlayerPanel::openNextLesson()
{
    Global* global = Global::getInstance();
    // The wait in watch mode and a touch on the strip can both lead here, so a player already left
    // is turned away, as is a course with no next lesson.
    if (_player.hasLeft() || _nextChapter == 0)
        return;
    // Set before the checks below, because the resource name and the lesson data are taken from
    // Global and have to mean the next lesson.
    global->chapter = _nextChapter;
    global->lesson = _nextLesson;
    const int course = _step.downloaded() ? global->course : 1;
    if (Global::lessonNeedsDownload(course, global->chapter, global->lesson)) {
        const std::string name = global->tutorialResourceName();
        gx::FileUtils* files = gx::FileUtils::getInstance();
        // Unpacked but not playable: it would fail the same way every time.
        // Out of the way, and downloaded afresh.
        if (files->isDirectoryExist(Global::lessonFolder(name)) &&
            !LessonData::load(*global, LessonData::Packaging::Downloaded).isPlayable())
            Global::discardLessonFolder(name);
        if (!files->isDirectoryExist(Global::lessonFolder(name))) {
            // The download reports through the strip's label and the progress bar, either of which
            // may be null here. The player is not left on this path.
            global->downloadAndReplaceTutorial(
                name, dynamic_cast<gx::Label*>(sceneNode(PlayerNodes::kNextLessonLabelTag)),
                dynamic_cast<gx::ProgressTimer*>(sceneNode(PlayerNodes::kDownloadBarTag)));
            return;
        }
    }
    _player.leave(Screen::Switch, 0, 0.5f);
}
