/*
 * Fills, places and animates the explanation bubble that already stands on the content layer.
 * prepare lays the text out ahead of time and show does it again through the same layOutText, then
 * picks the image, sets the positions and starts the fades. stepAside and comeBack hide and
 * restore the bubble around a drag, while hide ends it for the step. What is shown lives in the
 * nodes' own visibility, opacity and running actions, so these functions depend on one another
 * leaving those as expected.
 */
#include "tutorials/player/StepTip.h"

#include <algorithm>
#include <cmath>

#include "core/Global.h"
#include "foundation/Director.h"
#include "platform/Device.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"
#include "tutorials/player/LessonPlayer.h"
#include "tutorials/player/TipBubble.h"

// Without the button the label shrinks the text itself. With it, the size is searched for here,
// because the text has to end above the button and not merely fit the box.
void StepTip::layOutText(gx::Label* label, const std::string& text, const TipBubbleRow& row, float font,
                         bool withButton)
{
    const float width = row.boxWidth;
    // Every property is set once, to its final value, so that a label laid
    // out the same way before renders its text no second time.
    label->setString(text);
    if (!withButton) {
        label->setOverflow(gx::Label::Overflow::SHRINK);
        label->setSystemFontSize(font);
        label->setAlignment(gx::TextHAlignment::LEFT, gx::TextVAlignment::CENTER);
        label->setDimensions(width, row.boxHeight);
        return;
    }
    // The text measured as high as it is, at the largest whole size that
    // fits above the button (measured without being drawn).
    gx::FontDefinition measured = label->getFontDefinition();
    measured.overflow = static_cast<int32_t>(gx::Label::Overflow::NONE);
    measured.dimensions = gx::Size(width, 0);
    const float room = row.roomAboveButton();
    // Each call writes the size it tries into the shared `measured`, so the definition is left at
    // the last size tried, not the chosen one.
    const auto heightAt = [&](long long size) {
        measured.fontSize = static_cast<int32_t>(size);
        return gx::Texture2D::sizeOfString(text.c_str(), measured).height;
    };
    // The search works in whole sizes and starts from the font cut down, so 28.8 is tried as 28.
    const long long size = gx::device_detail::largestFittingSize(
        static_cast<long long>(font), [&](long long candidate) { return heightAt(candidate) <= room; });
    // Keeps the size at 1 or more even when no size fits the room.
    const long long used = std::max(size, 1LL);
    // Centred text reaches half its height below the middle of the box. With a drop of 30 to the
    // button's top, text 60 high can stay centred, and anything higher is drawn from the top.
    const bool centred = heightAt(used) <= 2 * row.buttonTopDrop();
    label->setOverflow(gx::Label::Overflow::NONE);
    label->setSystemFontSize(static_cast<float>(used));
    label->setAlignment(gx::TextHAlignment::LEFT, centred ? gx::TextVAlignment::CENTER : gx::TextVAlignment::TOP);
    label->setDimensions(width, row.boxHeight);
}

namespace {

// How long a bubble that stepped aside for a drag takes to fade back in.
constexpr float kComeBackSeconds = 0.3f;

// Tip `step` of `tips` without its speech hints; "0" for none.
std::string tipText(const gx::ValueVector& tips, int step)
{
    return step >= 1 && static_cast<size_t>(step) <= tips.size()
               ? Global::stripSpeechHints(tips[static_cast<size_t>(step - 1)].asString())
               : std::string("0");
}

// An explanation step before the lesson's last, played by hand, carries the
// tip button.
bool carriesButton(Global& global, int step, bool isTip)
{
    if (!isTip)
        return false;
    const int steps = global.courseModel().stepCount(global.course, global.chapter, global.lesson);
    return global.statusPlay == 0 && step < steps;
}

}  // namespace

// The caller's target is adjusted before the tip is looked up, so it changes even when the step
// turns out to have no tip. With explanations switched off, an ordinary step returns before that
// and leaves both the target and the bubble as they were.
void StepTip::show(Global& global, gx::Node* layer, const TipScreen& screen, const gx::ValueVector& tips, int step,
                   gx::Vec2* target, bool isTip, bool keyStep, int placement,
                   const std::vector<StepMarker>& markers, float font)
{
    if (!layer || !target)
        return;
    if (global.statusTip == 1 && !isTip)
        return;
    *target = adjustedTipTarget(screen.course, isTip, *target);
    const std::string text = tipText(tips, step);
    if (text == "0") {
        hide(layer);
        return;
    }
    auto* bubble = dynamic_cast<gx::Sprite*>(layer->getChildByTag(LessonPlayer::kTipBubbleTag));
    if (!bubble)
        return;
    auto* label = dynamic_cast<gx::Label*>(bubble->getChildByTag(LessonPlayer::kTipLabelTag));
    gx::Node* buttonLabel = bubble->getChildByTag(LessonPlayer::kTipButtonLabelTag);
    gx::Node* buttonBg = bubble->getChildByTag(LessonPlayer::kTipButtonBgTag);
    // Made transparent before it is made visible, so the bubble can't flash at its old place with
    // its old image.
    bubble->setOpacity(0);
    bubble->setVisible(true);
    if (label)
        label->setVisible(true);
    if (buttonLabel)
        buttonLabel->setVisible(true);

    const bool withButton = carriesButton(global, step, isTip);
    if (buttonBg) {
        buttonBg->setVisible(withButton);
        buttonBg->setOpacity(0);
    }
    // Takes back the visibility given above when this step has no button.
    if (buttonLabel)
        buttonLabel->setVisible(withButton);

    if (placement > 4)
        return;  // no image for such a kind
    const TipPlace place = placeTip(screen, *target, keyStep, placement, withButton, markers);
    const TipChoice& choice = place.choice;
    if (label)
        label->setPosition(choice.label);
    // If the frame is missing, the bubble keeps the image it had and is still moved and filled.
    if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(choice.name())) {
        bubble->setSpriteFrame(frame);
        if (bubble->getTexture())
            bubble->getTexture()->setAliasTexParameters();
    }
    bubble->setPosition(place.position);

    const TipBubbleRow& row = tipBubbleFor(screen.visible.width);
    // The button's parts are placed from the label's position, so they follow it to wherever the
    // chosen image puts its text.
    if (buttonLabel) {
        buttonLabel->setOpacity(0);
        buttonLabel->setPosition(choice.label + gx::Vec2(row.buttonLabel[0], row.buttonLabel[1]));
    }
    if (buttonBg)
        buttonBg->setPosition(choice.label + gx::Vec2(row.buttonBackground[0], row.buttonBackground[1]));
    if (label) {
        layOutText(label, text, row, font, withButton);
        label->setOpacity(0);
        label->setVisible(true);
    }

    // Actions from an earlier tip are stopped first; an unfinished rise would go on moving the
    // bubble away from the place just set.
    bubble->stopAllActions();
    // The position set above is where the rise starts: after 0.6 seconds the bubble rests kTipRise
    // further along y.
    bubble->runAction(gx::EaseSineIn::create(
        gx::Spawn::create(gx::MoveBy::create(0.6f, gx::Vec2(0, kTipRise)), gx::FadeTo::create(0.6f, 255))));
    if (label) {
        label->stopAllActions();
        label->runAction(gx::EaseSineIn::create(gx::FadeIn::create(0.6f)));
    }
    if (buttonLabel) {
        buttonLabel->stopAllActions();
        // The button label blinks, half a second in and half a second out, until its actions are
        // stopped.
        buttonLabel->runAction(
            gx::RepeatForever::create(gx::Sequence::create(gx::FadeIn::create(0.5f), gx::FadeOut::create(0.5f))));
    }
    if (buttonBg) {
        buttonBg->stopAllActions();
        buttonBg->runAction(gx::EaseSineIn::create(gx::FadeTo::create(0.6f, 255)));
    }
}

// This saves work only if show later sets the same values on the label, so text, font, row and
// button must come out alike in both.
void StepTip::prepare(Global& global, gx::Node* layer, const gx::ValueVector& tips, int step, bool isTip,
                      int placement, float font)
{
    // show returns before laying out text for a placement above 4, so there is nothing to prepare.
    if (!layer || placement > 4)
        return;
    const std::string text = tipText(tips, step);
    gx::Node* bubble = layer->getChildByTag(LessonPlayer::kTipBubbleTag);
    auto* label = bubble ? dynamic_cast<gx::Label*>(bubble->getChildByTag(LessonPlayer::kTipLabelTag)) : nullptr;
    if (text == "0" || !label)
        return;
    // The row comes from the director's visible width here and from the screen's in show; the two
    // widths must select the same row.
    const TipBubbleRow& row = tipBubbleFor(gx::Director::getInstance()->getVisibleSize().width);
    layOutText(label, text, row, font, carriesButton(global, step, isTip));
    // The size itself isn't used: asking for it makes the label render its new text now instead of
    // when the bubble shows.
    label->getContentSize();
}

// The button background keeps its own flag and goes out of sight with its parent; show sets that
// flag afresh.
void StepTip::hide(gx::Node* layer)
{
    if (!layer)
        return;
    gx::Node* bubble = layer->getChildByTag(LessonPlayer::kTipBubbleTag);
    if (!bubble)
        return;
    bubble->setVisible(false);
    if (gx::Node* label = bubble->getChildByTag(LessonPlayer::kTipLabelTag))
        label->setVisible(false);
    if (gx::Node* button = bubble->getChildByTag(LessonPlayer::kTipButtonLabelTag))
        button->setVisible(false);
}

// Only the bubble's own flag is cleared. Its children keep theirs, and comeBack reads them to tell
// which parts were showing.
bool StepTip::stepAside(gx::Node* layer)
{
    gx::Node* bubble = layer ? layer->getChildByTag(LessonPlayer::kTipBubbleTag) : nullptr;
    if (!bubble || !bubble->isVisible())
        return false;
    bubble->setVisible(false);
    return true;
}

// There is no check here that the bubble had been showing, so call it only after stepAside
// returned true; otherwise a bubble put away by hide would appear again.
void StepTip::comeBack(gx::Node* layer)
{
    gx::Node* bubble = layer ? layer->getChildByTag(LessonPlayer::kTipBubbleTag) : nullptr;
    if (!bubble)
        return;
    bubble->setVisible(true);
    // Still rising and fading in as it first showed: it goes on doing so.
    if (bubble->getNumberOfRunningActions() > 0)
        return;
    // Tag 0 stands for the bubble itself. The button label is left out because its endless
    // blinking already drives its opacity, and a fade here would have to stop it.
    for (int tag : {0, LessonPlayer::kTipLabelTag, LessonPlayer::kTipButtonBgTag}) {
        gx::Node* node = tag ? bubble->getChildByTag(tag) : bubble;
        if (!node || !node->isVisible())
            continue;
        node->stopAllActions();
        node->setOpacity(0);
        node->runAction(gx::FadeTo::create(kComeBackSeconds, 255));
    }
}
