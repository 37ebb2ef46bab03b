// The controls around the lesson: the panel with its buttons and slider, the
// message band, the tips bar, the step's explanation, and the end of the
// lesson with the next-lesson strip.
#include <algorithm>

#include "core/Global.h"
#include "core/GlobalSceanView.h"
#include "core/ScreenRegistry.h"
#include "core/TextIds.h"
#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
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
#include "tutorials/player/LessonPlayer.h"
#include "tutorials/player/StepDrag.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

constexpr int kPanelZ = 1000000;
constexpr int kTipsBarZ = 900001;
constexpr int kDownloadBarZ = 90000002;
constexpr uint8_t kShownOpacity = 204;

// A plain rectangle of one colour.
gx::Sprite* colourSprite(const gx::Color3B& colour, float width, float height)
{
    gx::Sprite* sprite = gx::Sprite::create();
    if (!sprite)
        return nullptr;
    sprite->setTextureRect(gx::Rect(0, 0, width, height));
    sprite->setColor(colour);
    return sprite;
}

void aliased(gx::Node* node)
{
    if (auto* sprite = dynamic_cast<gx::Sprite*>(node))
        if (gx::Texture2D* texture = sprite->getTexture())
            texture->setAliasTexParameters();
}

}  // namespace

// ---- building --------------------------------------------------------------------------

void LessonPlayer::chooseNextLesson()
{
    const Global* global = Global::getInstance();
    const int course = _downloaded ? global->course : 1;
    const CourseModel& model = global->courseModel();
    int chapter = 0;
    int lesson = 0;
    if (!model.nextLesson(course, global->chapter, global->lesson, &chapter, &lesson))
        return;
    _nextChapter = chapter;
    _nextLesson = lesson;
    _nextTitle = model.lessonTitle(course, chapter, lesson);
    if (_nextTitle.empty())
        _nextTitle = " ";
}

void LessonPlayer::buildPanel()
{
    Global* global = Global::getInstance();
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const float offset = contentOffsetX();

    const bool narrowButton = _downloaded && global->course == 1;
    if (gx::Sprite* show = SceneSheets::sprite("show.png")) {
        show->setPosition((narrowButton ? 850.0f : 1125.0f) * _scale.x + offset, 710.0f * visible.height / 750.0f);
        aliased(show);
        addChild(show, kPanelZ, kShowPanelTag);
    }
    _panel = gx::Layer::create();
    _panel->setAnchorPoint(gx::Vec2::ZERO);
    _panel->setPosition(0, 0);
    _panel->setVisible(false);
    addChild(_panel, kPanelZ, kPanelTag);

    const float bandWidth = PlayerLayout::bandWidth(visible.width, visible.width);
    if (gx::Sprite* band =
            colourSprite(gx::Color3B::WHITE, bandWidth, static_cast<float>(_layout.panelHeight))) {
        band->setAnchorPoint(gx::Vec2(0, 1));
        band->setOpacity(kShownOpacity);
        band->setPosition(PlayerLayout::bandX(visible.width), visible.height);
        _panel->addChild(band, 0, 2004);
    }
    const struct {
        const char* frame;
        float x, y;
        int tag;
    } buttons[] = {
        {"exitView.png", _layout.exitX, _layout.exitY, kExitTag},
        {"panelHide.png", _layout.shareX, _layout.shareY, kShareTag},
        {"panelHide.png", _layout.shareX, _layout.shareY, kShareSpeechTag},
        {"tipOn.png", _layout.tipX, _layout.tipY, kTipOnTag},
        {"tipOff.png", _layout.tipX, _layout.tipY, kTipOffTag},
        {"modeHand.png", _layout.modeX, _layout.modeY, kModeHandTag},
        {"modeEye.png", _layout.modeX, _layout.modeY, kModeEyeTag},
        {"viewQuestion.png", _layout.mailX, _layout.mailY, kMailTag},
    };
    for (const auto& button : buttons) {
        if (gx::Sprite* sprite = SceneSheets::sprite(button.frame)) {
            Global::addChildAt(_panel, sprite, button.x, button.y, button.tag, true);
        }
    }
    const float length = static_cast<float>(_layout.sliderLength);
    const float height = static_cast<float>(_layout.sliderHeight);
    if (gx::Sprite* track = colourSprite(gx::Color3B(182, 186, 188), length, height)) {
        track->setAnchorPoint(gx::Vec2::ZERO);
        track->setOpacity(kShownOpacity);
        Global::addChildAt(_panel, track, _layout.sliderX, _layout.sliderY, 0, false);
    }
    if (gx::Sprite* fill = colourSprite(gx::Color3B(76, 118, 240), length, height)) {
        fill->setAnchorPoint(gx::Vec2::ZERO);
        fill->setOpacity(kShownOpacity);
        Global::addChildAt(_panel, fill, _layout.sliderX, _layout.sliderY, kFillTag, false);
    }
    if (gx::Sprite* knob = SceneSheets::sprite("drag.png"))
        Global::addChildAt(_panel, knob, _layout.knobX, _layout.knobY, kKnobTag, false);
    buildMessageBand();

    // The end strip, the next lesson's name and the download's progress.
    chooseNextLesson();
    const float stripX = offset;
    if (gx::Sprite* strip = colourSprite(gx::Color3B::WHITE, bandWidth, _layout.barHeight)) {
        strip->setAnchorPoint(gx::Vec2::ZERO);
        strip->setOpacity(0);
        strip->setPosition(stripX, 0);
        addChild(strip, kCoverZ, kEndStripTag);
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
        addChild(next, kCoverZ, kNextLessonLabelTag);
    }
    if (gx::Sprite* bar = colourSprite(gx::Color3B(73, 117, 240), bandWidth, 10)) {
        if (gx::ProgressTimer* progress = gx::ProgressTimer::create(bar)) {
            progress->setType(gx::ProgressTimer::Type::BAR);
            progress->setPercentage(0);
            progress->setMidpoint(gx::Vec2(0, 0.5f));
            progress->setBarChangeRate(gx::Vec2(1, 0));
            progress->setAnchorPoint(gx::Vec2::ZERO);
            progress->setPosition(stripX, 0);
            addChild(progress, kDownloadBarZ, kDownloadBarTag);
        }
    }
}

void LessonPlayer::buildMessageBand()
{
    const gx::Size visible = gx::Director::getInstance()->getVisibleSize();
    const float offset = contentOffsetX();
    const float m = visible.width >= 2048 ? 44.0f : 22.0f;
    const float bandWidth = static_cast<float>(static_cast<int>(m + visible.width - _layout.shareX)) - offset;
    const gx::Vec2 at(visible.width - offset, visible.height - static_cast<float>(_layout.panelHeight));
    if (gx::Sprite* band = colourSprite(gx::Color3B::WHITE, bandWidth, static_cast<float>(_layout.bandHeight))) {
        band->setAnchorPoint(gx::Vec2(1, 1));
        band->setOpacity(0);
        band->setPosition(at);
        _panel->addChild(band, 0, kMessageBandTag);
    }
    if (gx::Label* label = gx::Label::createWithSystemFont("", "fonts/arial.ttf", _layout.messageFont,
                                                            gx::Size(bandWidth, static_cast<float>(_layout.bandHeight)),
                                                            gx::TextHAlignment::CENTER, gx::TextVAlignment::CENTER)) {
        label->setTextColor(gx::Color4B(0, 0, 0, 255));
        label->setAnchorPoint(gx::Vec2(1, 1));
        label->setOpacity(0);
        label->setPosition(at);
        _panel->addChild(label, 0, kMessageLabelTag);
    }
}

void LessonPlayer::buildTipsBar()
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
    bar->setPosition(contentOffsetX(), -h);
    addChild(bar, kTipsBarZ, kTipsBarTag);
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
        bar->addChild(label, 0, kTipsLabelTag);
    }
    if (gx::Sprite* icon = SceneSheets::sprite("tips.png"))
        Global::addChildAt(bar, icon, 0.6f * h, 0.5f * h, kTipsIconTag, true);
}

// ---- the panel ----------------------------------------------------------------------------

void LessonPlayer::refreshPanelIcons(int which)
{
    const Global* global = Global::getInstance();
    const auto show = [this](int tag, bool visible) {
        if (gx::Node* node = panelNode(tag))
            node->setVisible(visible);
    };
    if (which == 0 || which == 1) {
        show(kShareSpeechTag, global->speechOff == 1);
        show(kShareTag, global->speechOff != 1);
    }
    if (which == 0 || which == 2) {
        const bool hidden = global->statusTip == 1;
        show(kTipOffTag, hidden);
        show(kTipOnTag, !hidden);
        if (_step < _stepCount && _data) {
            if (hidden)
                StepTip::hide(_content);
            else
                showCurrentTip();
        }
    }
    if (which == 0 || which == 3) {
        const bool watch = global->statusPlay == 1;
        show(kModeHandTag, !watch);
        show(kModeEyeTag, watch);
    }
}

void LessonPlayer::flashMessage(const std::string& text)
{
    gx::Node* band = panelNode(kMessageBandTag);
    auto* label = dynamic_cast<gx::Label*>(panelNode(kMessageLabelTag));
    for (gx::Node* node : {band, static_cast<gx::Node*>(label)}) {
        if (!node)
            continue;
        node->stopAllActions();
        node->runAction(gx::Sequence::create(gx::FadeTo::create(0.5f, kShownOpacity), gx::DelayTime::create(2.0f),
                                             gx::FadeOut::create(0.5f)));
    }
    if (label)
        label->setString(text);
}

void LessonPlayer::togglePanel()
{
    Global* global = Global::getInstance();
    _inputLocked = false;
    if (!_panel || _panel->getNumberOfRunningActions() > 0)
        return;
    gx::Node* showButton = sceneNode(kShowPanelTag);
    gx::Node* cursor = content(kCursorTag);
    gx::Node* hand = content(kHandTag);
    gx::Node* dimmer = sceneNode(kDimmerTag);
    if (global->panelOpen == 1) {
        if (_tipsBarShown)
            hideTipsBar();
        fadeOutEndStrip();
        _panel->setVisible(false);
        if (showButton)
            showButton->setVisible(true);
        global->panelOpen = 0;
        if (dimmer)
            dimmer->runAction(gx::FadeTo::create(0.6f, 0));
        if (hand)
            hand->resume();
        for (int tag = kFirstStarTag; tag <= kBarTag; ++tag) {
            gx::Node* marker = content(tag);
            if (marker && marker->isVisible())
                marker->resume();
        }
        if (_step >= _stepCount) {
            unscheduleAllCallbacks();
            getEventDispatcher()->removeEventListenersForTarget(this, true);
            leavePlayer();
            const bool tools = _downloaded && global->course == 5 && global->chapter == 10;
            replaceWith(ScreenRegistry::create(tools ? Screen::LessonListRemote : Screen::LessonList), 0.5f);
            return;
        }
        const std::vector<std::string> place = location(_step);
        const bool keyStep = !place.empty() && Global::isKeyName(place[0]);
        if (_enterPending) {
            // Opening the panel stopped the wait for the previous step's
            // exit frames: the step starts now.
            _enterPending = false;
            enterStep();
        } else if (!keyStep) {
            if (global->statusPlay == 1) {
                if (cursor && !_downloaded)
                    cursor->setVisible(true);
                if (_interactionReady)
                    runOnScene(gx::Sequence::create(gx::DelayTime::create(0.6f),
                                                    gx::CallFunc::create([this] { playWatchCursor(); })));
            } else if (cursor) {
                cursor->setVisible(false);
            }
        } else if (global->statusPlay == 1 && _interactionReady) {
            const std::string text = Global::stripSpeechHints(tip(_step));
            const float wait = text.size() < 18 || global->speechOff == 1
                                   ? 2.0f
                                   : static_cast<float>(static_cast<int>(text.size() / 9));
            runOnScene(gx::Sequence::create(gx::DelayTime::create(wait),
                                            gx::CallFunc::create([this] { pressKeysInWatchMode(); }),
                                            gx::DelayTime::create(1.0f),
                                            gx::CallFunc::create([this] { startCurrentStep(); })));
        }
        if (global->speechOff == 0)
            speakCurrentTip();
    } else {
        if (global->speechOff == 0)
            GlobalSceanView::getInstance()->stopSpeaking();
        _panel->setVisible(true);
        _panel->setPosition(0, static_cast<float>(_layout.panelHeight));
        _panel->runAction(
            gx::EaseOut::create(gx::MoveBy::create(0.2f, gx::Vec2(0, -static_cast<float>(_layout.panelHeight))), 3));
        if (showButton)
            showButton->setVisible(false);
        if (cursor)
            cursor->stopAllActions();
        if (hand)
            hand->pause();
        for (int tag = kFirstStarTag; tag <= kBarTag; ++tag) {
            gx::Node* marker = content(tag);
            if (marker && marker->isVisible())
                marker->pause();
        }
        stopAllActions();
        if (dimmer)
            dimmer->runAction(gx::FadeTo::create(0.6f, 90));
        global->panelOpen = 1;
    }
    if (_step < _stepCount) {
        const StepAnimation a = animation(_step);
        if (a.flag("dragImageVisible") && _dragImage)
            _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
    }
    global->playButtonClick();
}

void LessonPlayer::onPanelTouched(const gx::Vec2& point)
{
    Global* global = Global::getInstance();
    GlobalSceanView* view = GlobalSceanView::getInstance();
    const auto hit = [this, &point](int tag) {
        gx::Node* node = panelNode(tag);
        return node && Global::getCenteredTouchRect(_panel, node).containsPoint(point);
    };
    gx::Node* strip = sceneNode(kEndStripTag);
    if (strip && strip->isVisible() && strip->getOpacity() > 124 &&
        Global::getTouchRect(this, strip).containsPoint(point)) {
        view->stopSpeaking();
        global->playButtonClick();
        openNextLesson();
        return;
    }
    const int course = _downloaded ? global->course : 1;
    if (hit(kShareTag)) {
        const std::string title = global->courseModel().lessonTitle(course, global->chapter, global->lesson);
        view->shareText(gx::StringUtils::format("%s：《%s》！", global->text(kTextJoinMe).c_str(), title.c_str()));
        global->playButtonClick();
        return;
    }
    if (hit(kTipOnTag)) {
        std::string message;
        if (global->statusTip == 0 && animation(_step).flag("isTip")) {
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
    if (hit(kMailTag)) {
        view->sendQuestionMail(global->chapter, global->lesson);
        return;
    }
    if (hit(kModeHandTag)) {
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
    if (hit(kExitTag)) {
        global->playButtonClick();
        StepAnimationEngine::getInstance()->clearStepAnimations(_content);
        view->stopSpeaking();
        unscheduleAllCallbacks();
        leavePlayer();
        getEventDispatcher()->removeEventListenersForTarget(this, true);
        replaceWith(ScreenRegistry::create(Screen::Switch, 1), 0.3f);
        return;
    }
    global->playButtonClick();
    if (_step < _stepCount)
        togglePanel();
}

// ---- explanations ---------------------------------------------------------------------------

void LessonPlayer::showCurrentTip()
{
    Global* global = Global::getInstance();
    const std::vector<std::string> place = location(_step);
    if (!_data || place.empty())
        return;
    const StepAnimation a = animation(_step);
    const bool isTip = a.flag("isTip");
    const int placement = a.integer("tipPosType");
    const gx::Vec2 scale = global->designScale();
    const gx::ValueVector& tips = _data->tips();
    gx::Vec2 anchor;
    if (place[0] == "double" || place[0] == "long") {
        anchor = global->scaleToScreen(gx::pointFromString(place.size() > 1 ? place[1] : std::string()));
        StepTip::show(*global, _content, tips, _step, &anchor, isTip, false, placement, _layout.tipFont);
        return;
    }
    if (Global::isKeyName(place[0])) {
        const float width = gx::Director::getInstance()->getVisibleSize().width;
        anchor = global->scaleToScreen(gx::Vec2(static_cast<float>(keyRowX()), width >= 2048 ? 200.0f : 180.0f));
        StepTip::show(*global, _content, tips, _step, &anchor, isTip, true, placement, _layout.tipFont);
        return;
    }
    const gx::Vec2 first = gx::pointFromString(place[0]);
    const gx::Vec2 p = global->scaleToScreen(first);
    if (!isTip) {
        if (_downloaded && a.flag("isTipHidden"))
            return;
        anchor = p;
        StepTip::show(*global, _content, tips, _step, &anchor, false, false, placement, _layout.tipFont);
        return;
    }
    if (!_downloaded) {
        anchor = gx::Vec2(470.0f * scale.x, p.y - 10.0f);
        StepTip::show(*global, _content, tips, _step, &anchor, true, false, 4, _layout.tipFont);
        return;
    }
    if (a.text("aniType") == "codeCursor" || first.x == 700.0f) {
        anchor = global->scaleToScreen(a.point("location"));
        StepTip::show(*global, _content, tips, _step, &anchor, true, false, placement, _layout.tipFont);
        return;
    }
    anchor = p;
    int kind = placement;
    switch (global->course) {
    case 1:
        break;
    case 3: {
        anchor.x = scale.x * (a.integer("posXFrom") < 301 ? 240.0f : 340.0f);
        gx::ValueVector pieces;
        const int parts = Global::splitString(a.text("toPercents"), ",", pieces);
        if (parts == 2 && placement == 2)
            anchor.y -= 20.0f;
        else if (placement == 4)
            anchor.x = scale.x * 480.0f;
        break;
    }
    case 5:
        anchor.x = scale.x * 460.0f;
        kind = 4;
        break;
    default:
        anchor.x = scale.x * (placement == 4 ? 480.0f : 340.0f);
        break;
    }
    StepTip::show(*global, _content, tips, _step, &anchor, true, false, kind, _layout.tipFont);
}

void LessonPlayer::speakCurrentTip()
{
    if (_data)
        GlobalSceanView::getInstance()->speakStepTip(_data->tips(), _step);
}

// ---- the end of the lesson --------------------------------------------------------------------

bool LessonPlayer::isLastLessonOfCourse() const
{
    const Global* global = Global::getInstance();
    if (_downloaded)
        return global->isLastLesson();
    return global->chapter == 9 && global->lesson == 46;
}

void LessonPlayer::finishLesson()
{
    if (_finished)
        return;
    _finished = true;
    _replayingEnd = false;
    Global* global = Global::getInstance();
    const std::string lastKind = animation(_step).text("aniType");
    if (!(_downloaded && global->course == 4 && lastKind == "runAndStop"))
        updateStepImages();
    StepDrag::hideTargetMarkers(_content);
    StepDrag::releaseKeyButtons(_content, locations(), _step);
    if (!(_downloaded && lastKind == "fadeInSequence"))
        StepAnimationEngine::getInstance()->clearStepAnimations(_content);
    if (global->statusPlay == 0) {
        _inputLocked = true;
        if (gx::Node* button = sceneNode(kShowPanelTag))
            button->setVisible(false);
        runOnScene(gx::Sequence::create(gx::DelayTime::create(1.0f), gx::CallFunc::create([this] { togglePanel(); })));
    }
    global->playLessonEnd();
    global->recordLessonFinished(global->chapter, global->lesson);
    global->addAnswerViewCredit();
    global->addTotalScore(40);
    hideKeyButtons();
    presentLessonEnd();
}

void LessonPlayer::presentLessonEnd()
{
    Global* global = Global::getInstance();
    global->lessonEndShown = true;
    gx::Node* strip = sceneNode(kEndStripTag);
    gx::Node* label = sceneNode(kNextLessonLabelTag);
    if (!isLastLessonOfCourse() && !_nextTitle.empty()) {
        if (global->statusPlay == 1) {
            if (gx::Node* cursor = content(kCursorTag))
                cursor->setVisible(false);
            if (gx::Node* button = sceneNode(kShowPanelTag))
                button->setVisible(false);
            if (strip)
                strip->runAction(gx::FadeTo::create(0.5f, kShownOpacity));
            if (label)
                label->runAction(gx::FadeTo::create(0.5f, 255));
            runOnScene(gx::Sequence::create(gx::DelayTime::create(3.0f),
                                            gx::CallFunc::create([this] { openNextLesson(); })));
        } else {
            runOnScene(gx::Sequence::create(gx::DelayTime::create(1.0f),
                                            gx::CallFunc::create([this] { showTipOfTheDay(); })));
            if (strip)
                strip->runAction(
                    gx::Sequence::create(gx::DelayTime::create(1.0f), gx::FadeTo::create(0.5f, kShownOpacity)));
            if (label)
                label->runAction(gx::Sequence::create(gx::DelayTime::create(1.0f), gx::FadeTo::create(0.5f, 255)));
        }
        return;
    }
    if (global->statusPlay == 1) {
        _inputLocked = true;
        runOnScene(gx::Sequence::create(gx::DelayTime::create(0.1f), gx::CallFunc::create([this] { togglePanel(); })));
    }
}

void LessonPlayer::showTipOfTheDay()
{
    _tipsBarShown = 1;
    const std::string text = Global::getInstance()->pickUnreadTip();
    gx::Node* bar = sceneNode(kTipsBarTag);
    if (text.empty() || !bar)
        return;
    if (auto* label = dynamic_cast<gx::Label*>(bar->getChildByTag(kTipsLabelTag)))
        label->setString(text);
    const float h = _layout.barHeight;
    bar->setOpacity(kShownOpacity);
    bar->setPositionY(-h);
    bar->runAction(gx::Sequence::create(gx::MoveBy::create(0.5f, gx::Vec2(0, 3 * h)), gx::DelayTime::create(0.2f),
                                        gx::MoveBy::create(0.5f, gx::Vec2(0, -h))));
}

void LessonPlayer::hideTipsBar()
{
    if (!_tipsBarShown)
        return;
    _tipsBarShown = 0;
    if (gx::Node* bar = sceneNode(kTipsBarTag))
        bar->runAction(gx::MoveBy::create(0.3f, gx::Vec2(0, -2 * _layout.barHeight)));
}

void LessonPlayer::fadeOutEndStrip()
{
    if (isLastLessonOfCourse())
        return;
    for (int tag : {kEndStripTag, kNextLessonLabelTag})
        if (gx::Node* node = sceneNode(tag))
            node->runAction(gx::FadeTo::create(0.5f, 0));
}

void LessonPlayer::openNextLesson()
{
    Global* global = Global::getInstance();
    if (_left || _nextChapter == 0)
        return;
    global->chapter = _nextChapter;
    global->lesson = _nextLesson;
    const int course = _downloaded ? global->course : 1;
    if (Global::lessonNeedsDownload(course, global->chapter, global->lesson)) {
        const std::string name = global->tutorialResourceName();
        if (!gx::FileUtils::getInstance()->isDirectoryExist(Global::lessonFolder(name))) {
            global->downloadAndReplaceTutorial(name, dynamic_cast<gx::Label*>(sceneNode(kNextLessonLabelTag)),
                                               dynamic_cast<gx::ProgressTimer*>(sceneNode(kDownloadBarTag)));
            return;
        }
    }
    getEventDispatcher()->removeEventListenersForTarget(this, true);
    leavePlayer();
    replaceWith(ScreenRegistry::create(Screen::Switch, 0), 0.5f);
}
