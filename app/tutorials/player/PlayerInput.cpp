/*
 * Turns the learner's touches into progress through the current step, and in watch mode plays the
 * step with a cursor instead. Touches go to the open panel first; otherwise a touch start arms the
 * long press or takes keys down, a move wipes markers away in order, and the lift is judged by the
 * step's tap type. An accepted answer ends in the player's completeStep, after which `_step` may
 * describe a different step, so whatever belongs to the old one is read or cleared beforehand.
 * Flags such as `_sliderDragged`, `_longPressFired` and `_dragUnderWay` carry one touch's meaning
 * from event to event and are cleared when it ends. Nodes are looked up by tag each time, and a
 * null result is skipped.
 */
#include "tutorials/player/PlayerInput.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Global.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "foundation/Touch.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "tutorials/player/CurrentStep.h"
#include "tutorials/player/PlayerLayout.h"
#include "tutorials/player/PlayerPanel.h"
#include "tutorials/player/StepDrag.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// Stopping an action leaves a node at whatever scale, rotation or opacity it had reached, so each
// is set back by hand. Without that, a star caught halfway through a fade or a pulse would start
// its next pulse dim or small.
void resetStar(gx::Node* star)
{
    star->setRotation(0);
    star->setOpacity(255);
    star->setScale(1);
    star->stopAllActions();
    star->setVisible(true);
}

}  // namespace

PlayerInput::PlayerInput(const PlayerNodes& nodes, const PlayerLayout& layout, const CurrentStep& step,
                         PlayerPanel& panel, Player& player)
    : _nodes(nodes), _layout(layout), _step(step), _panel(panel), _player(player)
{}

gx::Node* PlayerInput::content(int tag) const
{
    return _nodes.content->getChildByTag(tag);
}

gx::Vec2 PlayerInput::touchPoint(const std::vector<gx::Touch*>& touches, size_t index) const
{
    // A point far off every node stands for a missing or null touch, so callers can hit-test the
    // result without checking it first.
    if (index >= touches.size() || !touches[index])
        return gx::Vec2(-1e6f, -1e6f);
    return gx::Director::getInstance()->convertToGL(touches[index]->getLocationInView());
}

// ---- markers ------------------------------------------------------------------------

void PlayerInput::showTargetMarkers()
{
    Global* global = Global::getInstance();
    // The hand's path restarts itself, so it is stopped here before a new one may begin; otherwise
    // two loops would move the same hand.
    if (gx::Node* hand = content(PlayerNodes::kHandTag)) {
        hand->setVisible(false);
        hand->stopAllActions();
    }
    const std::vector<std::string> place = _step.location();
    if (place.empty())
        return;
    // For these two kinds the first entry of the location is a word, not a point. It picks the
    // pulse below and keeps playHandPath from parsing the word as coordinates.
    const bool pressed = place[0] == "double" || place[0] == "long";
    for (const StepMarker& marker : _step.markers()) {
        gx::Node* node = content(marker.tag);
        // Key caps are up already: the key step's own, or held over.
        if (!node || marker.kind == StepMarker::Kind::Key)
            continue;
        if (pressed) {
            // The star pulses as the press it asks for: twice quickly for a
            // double tap, slowly for a long press.
            resetStar(node);
            node->setPosition(marker.point);
            // The double-tap pulse dips to half size twice within 0.7 seconds and then rests for
            // 1.5, a cycle of 2.2 seconds. The long-press pulse holds each size for 2 seconds, a
            // cycle of 4.2.
            gx::Sequence* pulse =
                place[0] == "double"
                    ? gx::Sequence::create(gx::ScaleTo::create(0.1f, 0.5f), gx::DelayTime::create(0.1f),
                                           gx::ScaleTo::create(0.1f, 1.0f), gx::DelayTime::create(0.1f),
                                           gx::ScaleTo::create(0.1f, 0.5f), gx::DelayTime::create(0.1f),
                                           gx::ScaleTo::create(0.1f, 1.0f), gx::DelayTime::create(1.5f))
                    : gx::Sequence::create(gx::DelayTime::create(2.0f), gx::ScaleTo::create(0.1f, 0.6f),
                                           gx::DelayTime::create(2.0f), gx::ScaleTo::create(0.1f, 1.0f));
            node->runAction(gx::RepeatForever::create(pulse));
        } else if (marker.kind == StepMarker::Kind::Star) {
            node->setPosition(marker.point);
            node->setScale(1);
            node->stopAllActions();
            node->setVisible(true);
            node->runAction(
                gx::RepeatForever::create(gx::Sequence::create(gx::FadeIn::create(0.5f), gx::FadeOut::create(0.5f))));
        } else {
            node->stopAllActions();
            node->setVisible(true);
            // The bar's image is stretched to the width the step asks for: a marker 200 wide over
            // an image 50 wide gives a scale of 4. An image without width keeps its scale, which
            // avoids a division by zero.
            const float contentWidth = node->getContentSize().width;
            if (contentWidth > 0)
                node->setScaleX(marker.size.width / contentWidth);
            node->setPosition(marker.point);
            node->runAction(gx::RepeatForever::create(
                gx::Sequence::create(gx::FadeTo::create(0.5f, 180), gx::FadeTo::create(0.5f, 30))));
        }
    }
    if (place.size() >= 2 && global->statusPlay == 0 && !pressed)
        playHandPath();
}

// Leads the hand along the step's points and, through the last action, calls itself for the next
// round. The location is read anew each time, so the loop ends by itself on a step with fewer than
// two places; to end it sooner, stop the hand's actions.
void PlayerInput::playHandPath()
{
    gx::Node* hand = content(PlayerNodes::kHandTag);
    const std::vector<std::string> place = _step.location();
    if (!hand || place.size() < 2)
        return;
    const gx::Vec2 scale = _nodes.scale;
    gx::Vec2 previous = gx::pointFromString(place[0]);
    hand->setVisible(true);
    hand->setPosition(gx::Vec2(previous.x * scale.x, previous.y * scale.y));
    gx::Vector<gx::FiniteTimeAction*> actions;
    actions.pushBack(gx::DelayTime::create(0.5f));
    actions.pushBack(gx::Show::create());
    for (size_t i = 1; i < place.size(); ++i) {
        const gx::Vec2 next = gx::pointFromString(place[i]);
        // The distance is in design points, while the speed grows with the scale: 250 points take
        // 2.5 seconds at scale 1 and 1.25 seconds at scale 2.
        const float seconds = next.distance(previous) / (100.0f * scale.x);
        actions.pushBack(gx::MoveTo::create(seconds, gx::Vec2(next.x * scale.x, next.y * scale.y)));
        previous = next;
    }
    actions.pushBack(gx::DelayTime::create(0.5f));
    actions.pushBack(gx::Hide::create());
    actions.pushBack(gx::DelayTime::create(1.0f));
    // The action holds a bare pointer to this object, so the hand must not go on running it once
    // this object is gone.
    actions.pushBack(gx::CallFunc::create([this] { playHandPath(); }));
    hand->runAction(gx::Sequence::create(actions));
}

void PlayerInput::hideKeyButtons()
{
    if (gx::Node* bubble = content(PlayerNodes::kTipBubbleTag))
        bubble->setVisible(false);
    StepDrag::releaseKeyButtons(_nodes.content, _step.locations(), _step.number());
}

// ---- touches ---------------------------------------------------------------------------

void PlayerInput::onTouchesBegan(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    if (_panel.locksInput() || touches.empty())
        return;
    const gx::Vec2 point = touchPoint(touches);
    // With the panel open, a touch can grab the slider's knob but never reaches the step beneath.
    // The flag set here makes later moves drag the knob, and makes the lift end the drag instead
    // of pressing something on the panel.
    if (global->panelOpen == 1) {
        gx::Node* knob = _panel.layer() ? _panel.layer()->getChildByTag(PlayerNodes::kKnobTag) : nullptr;
        if (knob && Global::getTouchRect(_panel.layer(), knob).containsPoint(point))
            _sliderDragged = 1;
        return;
    }
    // A panelOpen that is neither 0 nor 1 is refused here too, so the step takes a touch only
    // while the panel is fully out of play.
    if (global->panelOpen != 0 || global->statusPlay == 1 || _step.reachedEnd() || !_step.takesInput())
        return;
    const std::vector<std::string> place = _step.location();
    if (_step.tapType() == 3) {
        for (int i = 0; i < PlayerNodes::kKeyButtons; ++i) {
            gx::Node* key = content(PlayerNodes::kKeyTag + i);
            if (!key || !key->isVisible())
                continue;
            // Each visible key is tested against all the touches, so several fingers landing in
            // one event can press several keys. The break records a key once even when two fingers
            // are on it.
            for (size_t t = 0; t < touches.size(); ++t) {
                if (!Global::getTouchRect(_nodes.content, key).containsPoint(touchPoint(touches, t)))
                    continue;
                gx::Node* pressed = content(PlayerNodes::kPressedKeyTag + i);
                // Noted before the nodes change, so that a cancelled touch can put back exactly
                // what was there, including a pressed image that was already showing. The step
                // number keeps the record from being applied to another step's keys.
                _keysDown.push_back(KeyDown{touches[t] ? touches[t]->getId() : -1, _step.number(), i,
                                            pressed && pressed->isVisible()});
                // A hidden key is what counts as pressed: judgeTouchEnd completes the step once
                // none of its keys is visible.
                key->setVisible(false);
                if (pressed)
                    pressed->setVisible(true);
                // The caption sinks with its key. onTouchesCancelled adds the same scaled 5 points
                // back, so the two amounts must be changed together.
                if (gx::Node* caption = content(PlayerNodes::kKeyCaptionTag + i))
                    caption->setPositionY(caption->getPositionY() - 5.0f * _nodes.scale.y);
                global->playEffect("button.mp3");
                break;
            }
        }
        return;
    }
    if (!place.empty() && place[0] == "long")
        _player.startTimer(Timer::LongPress, 0.5f);
}

// Runs when the finger has rested long enough, while it is still down. The step is therefore
// completed before the lift arrives.
void PlayerInput::onLongPress()
{
    // Cleared before completeStep, so that timers started by that call are not removed along with
    // the old ones.
    _nodes.scene->unscheduleAllCallbacks();
    Global* global = Global::getInstance();
    if (_step.audio() == 3)
        global->playTap();
    else
        global->playClick();
    if (gx::Node* star = content(PlayerNodes::kFirstStarTag))
        star->setVisible(false);
    _player.completeStep();
    // The lift still to come belongs to the press just accepted. This flag makes judgeTouchEnd
    // swallow it instead of judging it against the step that follows.
    _longPressFired = true;
}

void PlayerInput::releaseDoubleTapLock()
{
    _doubleTapLocked = false;
}

// The lock is released only by its timer, so if the scene's timers have been cleared while it is
// set, the timer has to be started again. Without it judgeTouchEnd would go on refusing every
// lift.
void PlayerInput::restoreTimers()
{
    if (_doubleTapLocked)
        _player.startTimer(Timer::DoubleTapLock, kDoubleTapLock);
}

void PlayerInput::onTouchesMoved(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    if (_panel.locksInput() || touches.empty())
        return;
    const gx::Vec2 point = touchPoint(touches);
    if (global->panelOpen == 1) {
        gx::Layer* panel = _panel.layer();
        gx::Node* knob = panel ? panel->getChildByTag(PlayerNodes::kKnobTag) : nullptr;
        gx::Node* fill = panel ? panel->getChildByTag(PlayerNodes::kFillTag) : nullptr;
        if (_sliderDragged && knob && fill) {
            const gx::Vec2 delta = touches[0]->getDelta();
            // The knob moves on whole units between truncated bounds. The bounds are applied
            // before the knob is placed, so a fast finger cannot carry it past either end.
            const float low = static_cast<float>(static_cast<int>(_layout.sliderX));
            const float high = static_cast<float>(static_cast<int>(_layout.sliderX + _layout.sliderLength));
            float x = knob->getPositionX() + delta.x;
            x = std::max(low, std::min(high, x));
            x = static_cast<float>(static_cast<int>(x));
            knob->setPositionX(x);
            // Truncation can put the knob a fraction to the left of the slider's start: with a
            // start of 100.6 the knob may stand at 100. The result would be slightly negative, so
            // the fill's scale is held at 0 or above.
            const float scale = std::max(0.0f, (x - _layout.sliderX) / static_cast<float>(_layout.sliderLength));
            fill->setScaleX(scale);
            const Global& g = *global;
            // The built-in lessons belong to course 1 whatever course is currently chosen, so the
            // global course counts only for downloaded ones.
            const int steps = g.courseModel().stepCount(_step.downloaded() ? g.course : 1, g.chapter, g.lesson);
            // The fill's share of the step count picks the step, kept between 1 and steps - 1.
            // With 20 steps, a half-filled slider gives n = 10 and step 9, an empty one gives n =
            // 0 and step 1, and a full one gives step 19.
            const int n = static_cast<int>(scale * static_cast<float>(steps));
            if (n - 1 != _step.number()) {
                int step = n - 1;
                if (n < 2)
                    step = 1;
                else if (n >= steps)
                    step = steps - 1;
                // Checked again after the limits are applied: at the far left n - 1 is -1, which
                // differs from the current number even when step 1 is already showing. Without
                // this, each small move there would show step 1 anew.
                if (step != _step.number())
                    _player.showStepAt(step);
            }
        }
        return;
    }
    if (global->panelOpen != 0 || global->statusPlay == 1 || !_step.takesInput())
        return;
    const std::vector<std::string> place = _step.location();
    // A location with one entry has no path to trace; it is answered by the lift alone.
    if (place.size() <= 1)
        return;
    for (int tag = PlayerNodes::kFirstStarTag; tag <= PlayerNodes::kBarTag; ++tag) {
        gx::Node* marker = content(tag);
        if (!marker || !marker->isVisible() || !Global::getTouchRect(_nodes.content, marker).containsPoint(point))
            continue;
        // Markers must be wiped in order: one gives way only when the marker before it is hidden
        // or absent. The loop goes on after a hit, so a single move over overlapping markers can
        // clear several in a row.
        gx::Node* before = tag > PlayerNodes::kFirstStarTag ? content(tag - 1) : nullptr;
        if (before && before->isVisible())
            continue;
        marker->setVisible(false);
        global->playButtonClick();
    }
    // A drag counts as begun once its first marker has been wiped. This comes before
    // StepDrag::update so that the image's texture and filtering are noted while still untouched
    // by the drag.
    gx::Node* first = content(PlayerNodes::kFirstStarTag);
    if (!_dragUnderWay && _step.isDragStep() && first && !first->isVisible())
        beginDragInSight();
    // The layer may be set off from the screen's origin, so its position is taken away to give the
    // drag a point in the layer's own coordinates.
    const gx::Vec2 inLayer = point - _nodes.content->getPosition();
    StepDrag::update(*global, *StepAnimationEngine::getInstance(), _step.animation(), _nodes.content, _nodes.dragImage,
                     static_cast<int>(place.size()), inLayer, touches[0]->getDelta());
}

void PlayerInput::playRightAnswer(int audioKind, bool allowAlert)
{
    Global* global = Global::getInstance();
    if (allowAlert && audioKind == 4)
        global->playAlert();
    else if (audioKind == 3)
        global->playTap();
    else
        global->playClick();
}

void PlayerInput::onTouchesEnded(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    // A key lifted stays down until the step is done.
    takeKeysDown(touches);
    // The flag is cleared and the step number kept before the touch is judged, because judging may
    // complete the step. Comparing the numbers afterwards tells whether the drag still belongs to
    // the step on screen.
    const bool dragUnderWay = std::exchange(_dragUnderWay, false);
    const int step = _step.number();
    const bool shortOfItsEnd = judgeTouchEnd(touches);
    // A drag under way that the touch's end neither completed nor took to
    // another step (the slider, the panel, a locked input) is let go as well.
    if (shortOfItsEnd || (dragUnderWay && _step.number() == step))
        letGo(dragUnderWay);
}

void PlayerInput::onTouchesCancelled(const std::vector<gx::Touch*>& touches, gx::Event*)
{
    Global* global = Global::getInstance();
    const bool dragUnderWay = std::exchange(_dragUnderWay, false);
    // Cleared here as well as on a lift, since a cancelled touch has no lift to do it; a flag left
    // set would swallow the learner's next answer. The old value is kept to tell that the step was
    // already answered.
    const bool longPressFired = std::exchange(_longPressFired, false);
    _sliderDragged = 0;
    _player.stopTimer(Timer::LongPress);
    // The keys the touches pressed come up again.
    for (const KeyDown& down : takeKeysDown(touches)) {
        // The same tags serve the keys of every step, so a record from a step already left must
        // not move the current keys.
        if (down.step != _step.number())
            continue;
        if (gx::Node* key = content(PlayerNodes::kKeyTag + down.index))
            key->setVisible(true);
        if (gx::Node* pressed = content(PlayerNodes::kPressedKeyTag + down.index))
            pressed->setVisible(down.pressedShown);
        if (gx::Node* caption = content(PlayerNodes::kKeyCaptionTag + down.index))
            caption->setPositionY(caption->getPositionY() + 5.0f * _nodes.scale.y);
    }
    // What a stroke or a drag did as the finger moved is undone, and the
    // star of a long press or a double tap that the finger slid over is
    // shown again; taps, double taps and long presses act only when the
    // finger lifts.
    const bool inStep = global->panelOpen == 0 && global->statusPlay == 0 && _step.takesInput() &&
                        !_step.reachedEnd() && !longPressFired;
    const int kind = _step.tapType();
    // A long press or double tap has a single star to bring back, while a stroke brings back all
    // its markers. A drag under way is let go even when the step no longer takes input, so its
    // image does not stay behind in mid-path.
    if (inStep && (kind == 1 || kind == 2))
        showMarkers(1);
    else if ((inStep && kind == 0 && _step.location().size() > 1) || dragUnderWay)
        letGo(dragUnderWay);
}

// Removes the records of the given touches from `_keysDown` and returns them in the order they
// were pressed. A null touch is matched by the id -1, the same value that onTouchesBegan stores
// for one.
std::vector<PlayerInput::KeyDown> PlayerInput::takeKeysDown(const std::vector<gx::Touch*>& touches)
{
    std::vector<KeyDown> taken;
    const auto byTouches = [&touches](const KeyDown& down) {
        return std::any_of(touches.begin(), touches.end(),
                           [&down](const gx::Touch* t) { return (t ? t->getId() : -1) == down.touch; });
    };
    const auto from = std::stable_partition(_keysDown.begin(), _keysDown.end(),
                                            [&byTouches](const KeyDown& down) { return !byTouches(down); });
    taken.assign(from, _keysDown.end());
    _keysDown.erase(from, _keysDown.end());
    return taken;
}

// Decides what a lift means. It returns true in one case only, a stroke or drag let go while a
// marker is still showing, which tells onTouchesEnded to set the step up again.
bool PlayerInput::judgeTouchEnd(const std::vector<gx::Touch*>& touches)
{
    Global* global = Global::getInstance();
    // The slider and the fired long press are settled before the lock checks, so their flags are
    // cleared even when input is locked.
    if (_sliderDragged) {
        _sliderDragged = 0;
        return false;
    }
    if (_longPressFired) {
        _longPressFired = false;
        return false;
    }
    if (_panel.locksInput() || _doubleTapLocked || touches.empty())
        return false;
    if (gx::Node* spare = content(PlayerNodes::kSpareTag))
        spare->setVisible(false);
    const gx::Vec2 point = touchPoint(touches);
    if (global->panelOpen == 1) {
        _panel.onPanelTouched(point);
        return false;
    }
    if (_step.reachedEnd())
        return false;
    // Tested before the watch-mode check, so the button can also be pressed while the cursor is
    // doing the step.
    gx::Node* showButton = _nodes.scene->getChildByTag(PlayerNodes::kShowPanelTag);
    if (showButton && showButton->isVisible() && Global::getTouchRect(_panel.layer(), showButton).containsPoint(point))
        _panel.togglePanel();
    _sliderDragged = 0;
    // Read after the button was handled, so it reflects the panel as the toggle left it and not as
    // it was when the finger came down.
    const bool closed = global->panelOpen == 0;
    if (global->statusPlay == 1 || !_step.takesInput())
        return false;
    const std::vector<std::string> place = _step.location();
    const int kind = _step.tapType();
    const StepAnimation a = _step.animation();
    gx::Node* first = content(PlayerNodes::kFirstStarTag);

    if (closed && place.size() == 1 && kind == 0) {
        gx::Node* target = nullptr;
        gx::Rect rect;
        if (a.flag("isTip")) {
            gx::Node* bubble = content(PlayerNodes::kTipBubbleTag);
            target = bubble ? bubble->getChildByTag(PlayerNodes::kTipButtonLabelTag) : nullptr;
            // On a tip step a tap anywhere in the content area will do, provided the tip's button
            // label is visible; the label serves only as the sign that the tip is up.
            rect = gx::Rect(0, 0, _nodes.content->getContentSize().width, _nodes.content->getContentSize().height);
        } else {
            // Widths up to 20 mark the target with a star, as the markers
            // show it.
            target = content(_step.width() <= 20 ? PlayerNodes::kFirstStarTag : PlayerNodes::kBarTag);
            if (target)
                rect = Global::getTouchRect(_nodes.content, target);
        }
        if (target && target->isVisible() && rect.containsPoint(point)) {
            playRightAnswer(_step.audio(), true);
            // The target is put out of reach before completeStep, which may already lay out what
            // comes next. showTargetMarkers gives a star or bar its position again when a step
            // needs it.
            target->setVisible(false);
            target->setPosition(10000, 10000);
            _player.completeStep();
        }
        return false;
    }
    if (kind == 1) {
        // Lifted before the long press fired: a finger that slid a little
        // hid the star as it passed, so the press is called off either way
        // and the star comes back for the next one.
        if (first && first->isVisible()) {
            _nodes.scene->unscheduleAllCallbacks();
        } else {
            _player.stopTimer(Timer::LongPress);
            if (first)
                first->setVisible(true);
        }
        return false;
    }
    if (kind == 2 && closed) {
        // The first tap only starts the clock and may land anywhere; the second must hit the star
        // within the window, its last millisecond included. A second tap that is late or misses
        // becomes the first tap of a new try. Zero means that no tap is waiting.
        const std::int64_t now = global->currentTimeMillis();
        if (_firstTapMillis != 0 && now - _firstTapMillis <= kDoubleTapWindow && first) {
            // The star where it is drawn: in the content layer, wherever
            // the screen puts that layer.
            if (Global::getTouchRect(_nodes.content, first).containsPoint(point)) {
                // Lifts are refused until the lock's timer ends, so an extra quick tap is not
                // taken as an answer to the next step. The timer is started after completeStep, so
                // nothing that call does to the timers can cancel it.
                _doubleTapLocked = true;
                _firstTapMillis = 0;
                if (_step.audio() == 3)
                    global->playTap();
                else
                    global->playEffect("click.mp3");
                first->setVisible(false);
                _player.completeStep();
                _player.startTimer(Timer::DoubleTapLock, kDoubleTapLock);
                return false;
            }
        }
        _firstTapMillis = now;
        if (first)
            first->setVisible(true);
        return false;
    }
    if (!closed)
        return false;
    // Key steps may also have several places, hence the exclusion of kind 3. Strokes and drags are
    // complete once every marker has been wiped, wherever the finger is lifted.
    if (_step.isDragStep() || (kind != 3 && place.size() > 1)) {
        if (!place.empty() && !markersHidden(place.size()))
            return true;
        stopAndHideDrag();
        _player.completeStep();
        global->playEffect("click.mp3");
        StepAnimationEngine::getInstance()->dragFrameShown = 0;
        return false;
    }
    if (kind == 3) {
        // Keys stay down after a lift, so they can be pressed one after another as well as
        // together. With three keys and two pressed, the third is still visible and the step
        // waits. A key without a node does not hold the step up.
        for (size_t i = 0; i < place.size() && i < static_cast<size_t>(PlayerNodes::kKeyButtons); ++i) {
            gx::Node* key = content(PlayerNodes::kKeyTag + static_cast<int>(i));
            if (key && key->isVisible())
                return false;
        }
        _player.completeStep();
    }
    return false;
}

// A marker without a node counts as hidden, and places beyond kMarkers are not checked, so neither
// can keep a stroke from being completed.
bool PlayerInput::markersHidden(size_t count) const
{
    for (size_t i = 0; i < count && i < PlayerNodes::kMarkers; ++i) {
        gx::Node* marker = content(PlayerNodes::kFirstStarTag + static_cast<int>(i));
        if (marker && marker->isVisible())
            return false;
    }
    return true;
}

void PlayerInput::showMarkers(size_t count)
{
    for (size_t i = 0; i < count && i < PlayerNodes::kMarkers; ++i)
        if (gx::Node* marker = content(PlayerNodes::kFirstStarTag + static_cast<int>(i)))
            marker->setVisible(true);
}

// Puts an unfinished stroke or drag back to its start so that the learner can try again. A plain
// stroke needs only its markers; a drag step also has its image set up afresh.
void PlayerInput::letGo(bool dragUnderWay)
{
    if (_step.isDragStep()) {
        // The drag image's texture is drawn as before the touch: the drag
        // may have changed its filtering, and so may the set-up, which the
        // step's start follows with the drag mask's filtering where the
        // mask shares the texture.
        gx::Texture2D* shown = _nodes.dragImage ? _nodes.dragImage->getTexture() : nullptr;
        const gx::Texture2D* before = dragUnderWay ? _dragTexture : shown;
        const bool linear = dragUnderWay ? _dragTextureLinear : shown && shown->isAntialiased();
        stopAndHideDrag();
        StepDrag::setUpImage(*Global::getInstance(), _step.animation(), _nodes.dragImage, !_step.downloaded());
        gx::Texture2D* texture = _nodes.dragImage ? _nodes.dragImage->getTexture() : nullptr;
        // Filtering belongs to the texture and shows in every sprite that shares it, so it is
        // restored only when the set-up has brought back the same texture. The noted pointer is
        // merely compared; its filtering was saved separately when the drag began.
        if (texture && texture == before) {
            if (linear)
                texture->setAntiAliasTexParameters();
            else
                texture->setAliasTexParameters();
        }
        StepAnimationEngine::getInstance()->dragFrameShown = 0;
    }
    showMarkers(_step.location().size());
    if (dragUnderWay)
        endDragInSight();
}

// Notes what letGo needs to undo the drag, then clears the view: the tip steps aside and the
// guiding hand goes, as the learner's own finger now leads.
void PlayerInput::beginDragInSight()
{
    _dragUnderWay = true;
    const gx::Texture2D* texture = _nodes.dragImage ? _nodes.dragImage->getTexture() : nullptr;
    _dragTexture = texture;
    _dragTextureLinear = texture && texture->isAntialiased();
    _tipAside = StepTip::stepAside(_nodes.content);
    if (gx::Node* hand = content(PlayerNodes::kHandTag)) {
        hand->stopAllActions();
        hand->setVisible(false);
    }
}

void PlayerInput::endDragInSight()
{
    // The tip is brought back only if it did step aside, and the exchange keeps a second call from
    // moving it again.
    if (std::exchange(_tipAside, false))
        StepTip::comeBack(_nodes.content);
    playHandPath();
}

void PlayerInput::stopAndHideDrag()
{
    if (_nodes.dragImage)
        _nodes.dragImage->setVisible(false);
    if (gx::Node* spare = content(PlayerNodes::kSpareTag))
        spare->setVisible(false);
}

// ---- watch mode --------------------------------------------------------------------------

void PlayerInput::playWatchCursor()
{
    Global* global = Global::getInstance();
    gx::Node* cursor = content(PlayerNodes::kCursorTag);
    const std::vector<std::string> place = _step.location();
    if (!cursor || place.empty())
        return;
    // The leading word is dropped so that only the point is visited. `place[0]` still holds the
    // word, and further down it makes the cursor click twice for a double tap.
    std::vector<std::string> points;
    if ((place[0] == "double" || place[0] == "long") && place.size() > 1)
        points.push_back(place[1]);
    else
        points = place;
    const float reading = Global::readingSeconds(Global::stripSpeechHints(_step.tip()));
    const StepAnimation a = _step.animation();
    const bool isTip = a.flag("isTip");
    const int audioKind = _step.audio();
    const float margin = gx::Director::getInstance()->getVisibleSize().width >= 2048 ? 60.0f : 30.0f;

    gx::Vector<gx::FiniteTimeAction*> actions;
    gx::Vec2 from = cursor->getPosition();
    for (size_t i = 0; i < points.size() && i < PlayerNodes::kMarkers; ++i) {
        // The first wait gives time to read the tip. With speech off it is half the reading time,
        // otherwise the whole of it but at least a second: a reading time of 0.6 gives 0.3 or 1.0.
        // Later points follow after 0.1 seconds.
        if (i == 0)
            actions.pushBack(gx::DelayTime::create(global->speechOff == 1 ? reading * 0.5f : std::max(reading, 1.0f)));
        else
            actions.pushBack(gx::DelayTime::create(0.1f));
        gx::Vec2 target = global->scaleToScreen(gx::pointFromString(points[i]));
        if (isTip) {
            gx::Node* bubble = content(PlayerNodes::kTipBubbleTag);
            gx::Node* button = bubble ? bubble->getChildByTag(PlayerNodes::kTipButtonLabelTag) : nullptr;
            // The button's position is relative to its bubble, so the two are added to find where
            // the cursor must go.
            if (bubble && button)
                target = gx::Vec2(margin + bubble->getPositionX() + button->getPositionX(),
                                  margin + bubble->getPositionY() + margin + button->getPositionY());
        }
        // The travel time follows the distance within limits. At scale 1, 100 points take 0.5
        // seconds, 30 points are raised from 0.15 to 0.3, and 1000 points are cut from 5 seconds
        // to 2.
        const float seconds = std::max(0.3f, std::min(2.0f, target.distance(from) / (200.0f * _nodes.scale.x)));
        if (_step.downloaded())
            actions.pushBack(gx::Show::create());
        actions.pushBack(gx::MoveTo::create(seconds, target));
        from = target;
        const int index = static_cast<int>(i);
        if (audioKind == 3) {
            actions.pushBack(gx::CallFunc::create([this, index] { cursorTapped("tap3.mp3", index); }));
            // The drag image starts to follow when the cursor reaches the first point, and goes on
            // until onWatchStepDone stops its timer.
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
    // An earlier run is stopped first, since its last action would otherwise complete a step as
    // well.
    cursor->unscheduleAllCallbacks();
    cursor->stopAllActions();
    cursor->runAction(gx::Sequence::create(actions));
}

// The index is the point's place in the path, which is also the offset of its star's tag. A double
// tap calls this twice with the same index, so the second call only adds the sound.
void PlayerInput::cursorTapped(const std::string& file, int index)
{
    Global::getInstance()->playEffect(file);
    if (gx::Node* star = content(PlayerNodes::kFirstStarTag + index))
        star->setVisible(false);
}

void PlayerInput::onWatchStepDone()
{
    // Stopped before the step is completed, so that no further update moves the drag image by the
    // next step's data.
    _player.stopTimer(Timer::DragAnimation);
    _player.completeStep();
}

void PlayerInput::startDragAnimation()
{
    _player.startTimer(Timer::DragAnimation, 0);
}

void PlayerInput::updateDragAnimation()
{
    StepAnimationEngine* engine = StepAnimationEngine::getInstance();
    StepDrag::updateWatch(*Global::getInstance(), *engine, _step.animation(), _nodes.content, _nodes.dragImage,
                          static_cast<int>(_step.location().size()));
    engine->dragFrameShown = 0;
}

// Shows all the step's keys as pressed at once, without a cursor, and lets the player pass on.
void PlayerInput::pressKeysInWatchMode()
{
    const std::vector<std::string> place = _step.location();
    for (size_t i = 0; i < place.size() && i < static_cast<size_t>(PlayerNodes::kKeyButtons); ++i) {
        if (gx::Node* key = content(PlayerNodes::kKeyTag + static_cast<int>(i)))
            key->setVisible(false);
        if (gx::Node* pressed = content(PlayerNodes::kPressedKeyTag + static_cast<int>(i)))
            pressed->setVisible(true);
    }
    for (int i = 0; i < PlayerNodes::kKeyButtons; ++i)
        if (gx::Node* caption = content(PlayerNodes::kKeyCaptionTag + i))
            caption->setPositionY(caption->getPositionY() - 10.0f);
    stopAndHideDrag();
    // Timers left from this step are cleared before passStep, so that those it starts are kept.
    _nodes.scene->unscheduleAllCallbacks();
    _player.passStep();
    Global::getInstance()->playEffect("button.mp3");
}
