// The learner's input (taps, double taps, long presses, strokes, drags,
// keys and the panel's slider), the target markers and the watch-mode
// cursor.
#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "foundation/Touch.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "tutorials/player/LessonPlayer.h"
#include "tutorials/player/StepDrag.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

void resetStar(gx::Node* star)
{
    star->setRotation(0);
    star->setOpacity(255);
    star->setScale(1);
    star->stopAllActions();
    star->setVisible(true);
}

}  // namespace

gx::Vec2 LessonPlayer::touchPoint(const std::vector<gx::Touch*>& touches, size_t index) const
{
    if (index >= touches.size() || !touches[index])
        return gx::Vec2(-1e6f, -1e6f);
    return gx::Director::getInstance()->convertToGL(touches[index]->getLocationInView());
}

// ---- markers ------------------------------------------------------------------------

void LessonPlayer::showTargetMarkers()
{
    Global* global = Global::getInstance();
    if (gx::Node* hand = content(kHandTag)) {
        hand->setVisible(false);
        hand->stopAllActions();
    }
    const std::vector<std::string> place = location(_step);
    if (place.empty())
        return;
    gx::Node* first = content(kFirstStarTag);
    if (place[0] == "double" && first && place.size() > 1) {
        resetStar(first);
        first->setPosition(global->scaleToScreen(gx::pointFromString(place[1])));
        first->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::ScaleTo::create(0.1f, 0.5f), gx::DelayTime::create(0.1f), gx::ScaleTo::create(0.1f, 1.0f),
            gx::DelayTime::create(0.1f), gx::ScaleTo::create(0.1f, 0.5f), gx::DelayTime::create(0.1f),
            gx::ScaleTo::create(0.1f, 1.0f), gx::DelayTime::create(1.5f))));
    } else if (place[0] == "long" && first && place.size() > 1) {
        resetStar(first);
        first->setPosition(global->scaleToScreen(gx::pointFromString(place[1])));
        first->runAction(gx::RepeatForever::create(
            gx::Sequence::create(gx::DelayTime::create(2.0f), gx::ScaleTo::create(0.1f, 0.6f),
                                 gx::DelayTime::create(2.0f), gx::ScaleTo::create(0.1f, 1.0f))));
    } else {
        const int w = width(_step);
        const bool isTip = animation(_step).flag("isTip");
        for (size_t i = 0; i < place.size() && i < 10; ++i) {
            const gx::Vec2 p = global->scaleToScreen(gx::pointFromString(place[i]));
            if (w < 21) {
                gx::Node* star = content(kFirstStarTag + static_cast<int>(i));
                if (isTip || !star)
                    continue;
                star->setPosition(p);
                star->setScale(1);
                star->stopAllActions();
                star->setVisible(true);
                star->runAction(gx::RepeatForever::create(
                    gx::Sequence::create(gx::FadeIn::create(0.5f), gx::FadeOut::create(0.5f))));
            } else if (gx::Node* bar = content(kBarTag)) {
                bar->stopAllActions();
                bar->setVisible(true);
                const float contentWidth = bar->getContentSize().width;
                if (contentWidth > 0)
                    bar->setScaleX(_scale.x * static_cast<float>(w) / contentWidth);
                bar->setPosition(p);
                bar->runAction(gx::RepeatForever::create(
                    gx::Sequence::create(gx::FadeTo::create(0.5f, 180), gx::FadeTo::create(0.5f, 30))));
            }
        }
    }
    if (place.size() >= 2 && global->statusPlay == 0 && place[0] != "double" && place[0] != "long")
        playHandPath();
}

void LessonPlayer::playHandPath()
{
    gx::Node* hand = content(kHandTag);
    const std::vector<std::string> place = location(_step);
    if (!hand || place.size() < 2)
        return;
    gx::Vec2 previous = gx::pointFromString(place[0]);
    hand->setVisible(true);
    hand->setPosition(gx::Vec2(previous.x * _scale.x, previous.y * _scale.y));
    gx::Vector<gx::FiniteTimeAction*> actions;
    actions.pushBack(gx::DelayTime::create(0.5f));
    actions.pushBack(gx::Show::create());
    for (size_t i = 1; i < place.size(); ++i) {
        const gx::Vec2 next = gx::pointFromString(place[i]);
        const float seconds = next.distance(previous) / (100.0f * _scale.x);
        actions.pushBack(gx::MoveTo::create(seconds, gx::Vec2(next.x * _scale.x, next.y * _scale.y)));
        previous = next;
    }
    actions.pushBack(gx::DelayTime::create(0.5f));
    actions.pushBack(gx::Hide::create());
    actions.pushBack(gx::DelayTime::create(1.0f));
    actions.pushBack(gx::CallFunc::create([this] { playHandPath(); }));
    hand->runAction(gx::Sequence::create(actions));
}

void LessonPlayer::hideKeyButtons()
{
    if (gx::Node* bubble = content(kTipBubbleTag))
        bubble->setVisible(false);
    if (StepDrag::holdsModifier(locations(), _step))
        return;
    for (int i = 0; i < kKeyButtons; ++i) {
        for (int tag : {kKeyTag + i, kPressedKeyTag + i, kKeyCaptionTag + i}) {
            if (gx::Node* node = content(tag))
                node->setVisible(false);
        }
    }
}

// ---- touches ---------------------------------------------------------------------------

void LessonPlayer::onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    if (_inputLocked || touches.empty())
        return;
    const gx::Vec2 point = touchPoint(touches);
    if (global->panelOpen == 1) {
        gx::Node* knob = panelNode(kKnobTag);
        if (knob && Global::getTouchRect(_panel, knob).containsPoint(point))
            _sliderDragged = 1;
        return;
    }
    if (global->panelOpen != 0 || global->statusPlay == 1 || _step >= _stepCount || !_interactionReady)
        return;
    const std::vector<std::string> place = location(_step);
    if (Global::stepTapType(locations(), _step) == 3) {
        for (int i = 0; i < kKeyButtons; ++i) {
            gx::Node* key = content(kKeyTag + i);
            if (!key || !key->isVisible())
                continue;
            for (size_t t = 0; t < touches.size(); ++t) {
                if (!Global::getTouchRect(_content, key).containsPoint(touchPoint(touches, t)))
                    continue;
                key->setVisible(false);
                if (gx::Node* pressed = content(kPressedKeyTag + i))
                    pressed->setVisible(true);
                if (gx::Node* caption = content(kKeyCaptionTag + i))
                    caption->setPositionY(caption->getPositionY() - 5.0f * _scale.y);
                global->playEffect("button.mp3");
                break;
            }
        }
        return;
    }
    if (!place.empty() && place[0] == "long")
        scheduleOnce(gx::scheduleSelector(&LessonPlayer::onLongPress), 0.5f);
}

void LessonPlayer::onLongPress(float)
{
    unscheduleAllCallbacks();
    Global* global = Global::getInstance();
    if (audio(_step) == 3)
        global->playTap();
    else
        global->playClick();
    if (gx::Node* star = content(kFirstStarTag))
        star->setVisible(false);
    ++_step;
    startCurrentStep();
    _longPressFired = true;
}

void LessonPlayer::releaseDoubleTapLock(float)
{
    _doubleTapLocked = false;
}

void LessonPlayer::onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    if (_inputLocked || touches.empty())
        return;
    const gx::Vec2 point = touchPoint(touches);
    if (global->panelOpen == 1) {
        gx::Node* knob = panelNode(kKnobTag);
        gx::Node* fill = panelNode(kFillTag);
        if (_sliderDragged && knob && fill) {
            const gx::Vec2 delta = touches[0]->getDelta();
            const float low = static_cast<float>(static_cast<int>(_layout.sliderX));
            const float high = static_cast<float>(static_cast<int>(_layout.sliderX + _layout.sliderLength));
            float x = knob->getPositionX() + delta.x;
            x = std::max(low, std::min(high, x));
            x = static_cast<float>(static_cast<int>(x));
            knob->setPositionX(x);
            const float scale = std::max(0.0f, (x - _layout.sliderX) / static_cast<float>(_layout.sliderLength));
            fill->setScaleX(scale);
            const Global& g = *global;
            const int steps = g.courseModel().stepCount(_downloaded ? g.course : 1, g.chapter, g.lesson);
            const int n = static_cast<int>(scale * static_cast<float>(steps));
            if (n - 1 != _step) {
                int step = n - 1;
                if (n < 2)
                    step = 1;
                else if (n >= steps)
                    step = steps - 1;
                if (step != _step)
                    showStepAt(step);
            }
        }
        return;
    }
    if (global->panelOpen != 0 || global->statusPlay == 1 || !_interactionReady)
        return;
    const std::vector<std::string> place = location(_step);
    if (place.size() <= 1)
        return;
    for (int tag = kFirstStarTag; tag <= kBarTag; ++tag) {
        gx::Node* marker = content(tag);
        if (!marker || !marker->isVisible() || !Global::getTouchRect(_content, marker).containsPoint(point))
            continue;
        gx::Node* before = tag > kFirstStarTag ? content(tag - 1) : nullptr;
        if (before && before->isVisible())
            continue;
        marker->setVisible(false);
        global->playButtonClick();
    }
    const gx::Vec2 inLayer(point.x - contentOffsetX(), point.y);
    StepDrag::update(*global, *StepAnimationEngine::getInstance(), animation(_step), _content, _dragImage,
                     static_cast<int>(place.size()), inLayer, touches[0]->getDelta());
}

void LessonPlayer::showStepAt(int step)
{
    if (step < 1 || step >= _stepCount)
        return;
    _step = step;
    showStep();
}

void LessonPlayer::completeStep()
{
    ++_step;
    startCurrentStep();
}

void LessonPlayer::playRightAnswer(int audioKind, bool allowAlert)
{
    Global* global = Global::getInstance();
    if (allowAlert && audioKind == 4)
        global->playAlert();
    else if (audioKind == 3)
        global->playTap();
    else
        global->playClick();
}

void LessonPlayer::onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    if (_sliderDragged) {
        _sliderDragged = 0;
        return;
    }
    if (_longPressFired) {
        _longPressFired = false;
        return;
    }
    if (_inputLocked || _doubleTapLocked || touches.empty())
        return;
    if (gx::Node* spare = content(kSpareTag))
        spare->setVisible(false);
    const gx::Vec2 point = touchPoint(touches);
    if (global->panelOpen == 1) {
        onPanelTouched(point);
        return;
    }
    if (_step >= _stepCount)
        return;
    gx::Node* showButton = sceneNode(kShowPanelTag);
    if (showButton && showButton->isVisible() && Global::getTouchRect(_panel, showButton).containsPoint(point))
        togglePanel();
    _sliderDragged = 0;
    const bool closed = global->panelOpen == 0;
    if (global->statusPlay == 1 || !_interactionReady)
        return;
    const std::vector<std::string> place = location(_step);
    const int kind = Global::stepTapType(locations(), _step);
    const StepAnimation a = animation(_step);
    gx::Node* first = content(kFirstStarTag);

    if (closed && place.size() == 1 && kind == 0) {
        gx::Node* target = nullptr;
        gx::Rect rect;
        if (a.flag("isTip")) {
            gx::Node* bubble = content(kTipBubbleTag);
            target = bubble ? bubble->getChildByTag(kTipButtonLabelTag) : nullptr;
            rect = gx::Rect(0, 0, _content->getContentSize().width, _content->getContentSize().height);
        } else {
            // Widths up to 20 mark the target with a star, as the markers
            // show it.
            target = content(width(_step) <= 20 ? kFirstStarTag : kBarTag);
            if (target)
                rect = Global::getTouchRect(_content, target);
        }
        if (target && target->isVisible() && rect.containsPoint(point)) {
            playRightAnswer(audio(_step), true);
            target->setVisible(false);
            target->setPosition(10000, 10000);
            completeStep();
        }
        return;
    }
    if (kind == 1) {
        if (first && first->isVisible())
            unscheduleAllCallbacks();
        return;
    }
    if (kind == 2 && closed) {
        const std::int64_t now = global->currentTimeMillis();
        if (_firstTapMillis != 0 && now - _firstTapMillis <= kDoubleTapWindow && first) {
            gx::Rect rect = Global::getTouchRect(this, first);
            rect.origin.x += contentOffsetX();
            if (global->screenClass() == Global::kTablet)
                rect.origin.y += 100.0f * _scale.y;
            if (rect.containsPoint(point)) {
                _doubleTapLocked = true;
                _firstTapMillis = 0;
                if (audio(_step) == 3)
                    global->playTap();
                else
                    global->playEffect("click.mp3");
                first->setVisible(false);
                completeStep();
                scheduleOnce(gx::scheduleSelector(&LessonPlayer::releaseDoubleTapLock), kDoubleTapLock);
                return;
            }
        }
        _firstTapMillis = now;
        if (first)
            first->setVisible(true);
        return;
    }
    if (!closed)
        return;
    const auto markersHidden = [this](size_t count) {
        for (size_t i = 0; i < count && i < 10; ++i) {
            gx::Node* marker = content(kFirstStarTag + static_cast<int>(i));
            if (marker && marker->isVisible())
                return false;
        }
        return true;
    };
    const auto showMarkers = [this](size_t count) {
        for (size_t i = 0; i < count && i < 10; ++i)
            if (gx::Node* marker = content(kFirstStarTag + static_cast<int>(i)))
                marker->setVisible(true);
    };
    if (isDragStep(a)) {
        if (place.empty() || markersHidden(place.size())) {
            stopAndHideDrag();
            completeStep();
            global->playEffect("click.mp3");
        } else if (_dragImage) {
            const std::string dragKind = a.text("aniType");
            if (dragKind == "dragFree")
                _dragImage->setVisible(a.flag("dragImageVisible"));
            else if (!a.flag("dragImageVisible"))
                _dragImage->setVisible(false);
            _dragImage->setAnchorPoint(dragKind == "dragScale" ? a.point("anchorPoint") : gx::Vec2::ZERO);
            _dragImage->setPosition(global->scaleToScreen(a.point("dragStartLocation")));
            _dragImage->setScaleX(_scale.x);
            _dragImage->setScaleY(_scale.y);
            showMarkers(place.size());
        }
        StepAnimationEngine::getInstance()->dragFrameShown = 0;
        return;
    }
    if (kind == 3) {
        for (size_t i = 0; i < place.size() && i < static_cast<size_t>(kKeyButtons); ++i) {
            gx::Node* key = content(kKeyTag + static_cast<int>(i));
            if (key && key->isVisible())
                return;
        }
        completeStep();
        return;
    }
    if (place.size() > 1) {
        if (markersHidden(place.size())) {
            stopAndHideDrag();
            completeStep();
            global->playEffect("click.mp3");
        } else {
            showMarkers(place.size());
        }
    }
}

void LessonPlayer::stopAndHideDrag()
{
    if (_dragImage)
        _dragImage->setVisible(false);
    if (gx::Node* spare = content(kSpareTag))
        spare->setVisible(false);
}

// ---- watch mode --------------------------------------------------------------------------

void LessonPlayer::playWatchCursor()
{
    Global* global = Global::getInstance();
    gx::Node* cursor = content(kCursorTag);
    const std::vector<std::string> place = location(_step);
    if (!cursor || place.empty())
        return;
    std::vector<std::string> points;
    if ((place[0] == "double" || place[0] == "long") && place.size() > 1)
        points.push_back(place[1]);
    else
        points = place;
    const float reading = Global::readingSeconds(Global::stripSpeechHints(tip(_step)));
    const StepAnimation a = animation(_step);
    const bool isTip = a.flag("isTip");
    const int audioKind = audio(_step);
    const float margin = gx::Director::getInstance()->getVisibleSize().width >= 2048 ? 60.0f : 30.0f;

    gx::Vector<gx::FiniteTimeAction*> actions;
    gx::Vec2 from = cursor->getPosition();
    for (size_t i = 0; i < points.size() && i < 10; ++i) {
        if (i == 0)
            actions.pushBack(gx::DelayTime::create(global->speechOff == 1 ? reading * 0.5f : std::max(reading, 1.0f)));
        else
            actions.pushBack(gx::DelayTime::create(0.1f));
        gx::Vec2 target = global->scaleToScreen(gx::pointFromString(points[i]));
        if (isTip) {
            gx::Node* bubble = content(kTipBubbleTag);
            gx::Node* button = bubble ? bubble->getChildByTag(kTipButtonLabelTag) : nullptr;
            if (bubble && button)
                target = gx::Vec2(margin + bubble->getPositionX() + button->getPositionX(),
                                  margin + bubble->getPositionY() + margin + button->getPositionY());
        }
        const float seconds = std::max(0.3f, std::min(2.0f, target.distance(from) / (200.0f * _scale.x)));
        if (_downloaded)
            actions.pushBack(gx::Show::create());
        actions.pushBack(gx::MoveTo::create(seconds, target));
        from = target;
        const int index = static_cast<int>(i);
        if (audioKind == 3) {
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("tap3.mp3", index); }));
            if (i == 0 && points.size() > 1 && a.integer("count") > 0)
                actions.pushBack(gx::CallFunc::create([this] { startDragAnimation(); }));
        } else if (points.size() > 1) {
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("click.mp3", index); }));
        } else if (place[0] == "double") {
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("click.mp3", index); }));
            actions.pushBack(gx::DelayTime::create(0.1f));
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("click.mp3", index); }));
        } else {
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("click.mp3", index); }));
        }
    }
    actions.pushBack(gx::CallFunc::create([this] { onWatchStepDone(); }));
    cursor->unscheduleAllCallbacks();
    cursor->stopAllActions();
    cursor->runAction(gx::Sequence::create(actions));
}

void LessonPlayer::cursorTapped(const std::string& file, int index)
{
    Global::getInstance()->playEffect(file);
    if (gx::Node* star = content(kFirstStarTag + index))
        star->setVisible(false);
}

void LessonPlayer::onWatchStepDone()
{
    ++_step;
    unschedule(gx::scheduleSelector(&LessonPlayer::updateDragAnimation));
    startCurrentStep();
}

void LessonPlayer::startDragAnimation()
{
    schedule(gx::scheduleSelector(&LessonPlayer::updateDragAnimation));
}

void LessonPlayer::updateDragAnimation(float)
{
    StepAnimationEngine* engine = StepAnimationEngine::getInstance();
    StepDrag::updateWatch(*Global::getInstance(), *engine, animation(_step), _content, _dragImage,
                          static_cast<int>(location(_step).size()));
    engine->dragFrameShown = 0;
}

void LessonPlayer::pressKeysInWatchMode()
{
    const std::vector<std::string> place = location(_step);
    for (size_t i = 0; i < place.size() && i < static_cast<size_t>(kKeyButtons); ++i) {
        if (gx::Node* key = content(kKeyTag + static_cast<int>(i)))
            key->setVisible(false);
        if (gx::Node* pressed = content(kPressedKeyTag + static_cast<int>(i)))
            pressed->setVisible(true);
    }
    for (int i = 0; i < kKeyButtons; ++i)
        if (gx::Node* caption = content(kKeyCaptionTag + i))
            caption->setPositionY(caption->getPositionY() - 10.0f);
    stopAndHideDrag();
    unscheduleAllCallbacks();
    ++_step;
    Global::getInstance()->playEffect("button.mp3");
}
