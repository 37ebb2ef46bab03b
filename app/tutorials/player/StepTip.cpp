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

namespace {

const char* const kImages[4] = {"tip.png", "tip2.png", "tip3.png", "tip4.png"};

constexpr float kRise = 30.0f;

}  // namespace

StepTip::Choice StepTip::choose(float designWidth, int course, gx::Vec2 target, bool keyStep, int placement,
                                gx::Vec2 designScale)
{
    const TipBubbleRow& row = tipBubbleFor(designWidth);
    const float u = row.u < 0 ? (course == 2 ? 300.0f : 460.0f) : row.u;
    const int x = static_cast<int>(target.x);
    const int y = static_cast<int>(target.y);
    int image = 0;
    switch (placement) {
    case 1:
        image = 1;
        break;
    case 2:
        image = (y <= 269 && designWidth >= 1792) || (y <= 299 && designWidth >= 2208) ? 1 : 0;
        break;
    case 3:
        image = 2;
        break;
    case 4:
        image = 3;
        break;
    default:
        if (x == static_cast<int>(designScale.x * 377))
            image = 3;
        else if (x == static_cast<int>(designScale.y * 738))
            image = 0;
        else if (keyStep)
            image = 1;
        else if (static_cast<float>(y) < row.d * u)
            image = static_cast<float>(x) > row.d * row.e ? 3 : 1;
        else
            image = static_cast<float>(x) > row.d * row.e ? 2 : 0;
        break;
    }
    Choice choice;
    choice.image = kImages[image];
    choice.offset = gx::Vec2(row.offset[image][0], row.offset[image][1]);
    choice.label = gx::Vec2(row.label[image][0], row.label[image][1]);
    return choice;
}

void StepTip::layOutText(gx::Label* label, const std::string& text, const TipBubbleRow& row, float font,
                         bool withButton, float width)
{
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
    const auto heightAt = [&](long long size) {
        measured.fontSize = static_cast<int32_t>(size);
        return gx::Texture2D::sizeOfString(text.c_str(), measured).height;
    };
    const long long size = gx::device_detail::largestFittingSize(
        static_cast<long long>(font), [&](long long candidate) { return heightAt(candidate) <= room; });
    const long long used = std::max(size, 1LL);
    const bool centred = heightAt(used) <= 2 * row.buttonTopDrop();
    label->setOverflow(gx::Label::Overflow::NONE);
    label->setSystemFontSize(static_cast<float>(used));
    label->setAlignment(gx::TextHAlignment::LEFT, centred ? gx::TextVAlignment::CENTER : gx::TextVAlignment::TOP);
    label->setDimensions(width, row.boxHeight);
}

namespace {

// Explanation steps aimed at two old places of the key row point past it.
void adjustTarget(int course, bool isTip, gx::Vec2* target)
{
    if (!isTip || course == 4)
        return;
    if (target->x == 277) {
        target->x = 377;
        target->y -= 20;
    } else if (target->x == 250) {
        target->x = 360;
        target->y -= 20;
    }
}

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

gx::Vec2 bubblePosition(gx::Vec2 target, const StepTip::Choice& choice)
{
    return gx::Vec2(static_cast<float>(static_cast<int>(target.x)) - choice.offset.x,
                    static_cast<float>(static_cast<int>(target.y)) - choice.offset.y);
}

// The width of the label's box for a bubble at `bubble` on `layer`: a
// bubble that reaches past the screen's right edge (a target far right with
// a bubble that lies right of it) narrows its text, which then shrinks
// further, rather than losing the text's end.
float tipBoxWidth(const gx::Node* layer, const TipBubbleRow& row, float designWidth, gx::Vec2 bubble,
                  const StepTip::Choice& choice)
{
    const float right = designWidth - layer->getPositionX();
    const float room = right - (bubble.x + choice.label.x) - row.art.padding;
    return std::max(std::min(row.boxWidth, std::floor(room)), row.boxWidth / 2);
}

}  // namespace

void StepTip::show(Global& global, gx::Node* layer, const gx::ValueVector& tips, int step, gx::Vec2* target, bool isTip,
                   bool keyStep, int placement, float font)
{
    if (!layer || !target)
        return;
    if (global.statusTip == 1 && !isTip)
        return;
    const int course = global.course;
    adjustTarget(course, isTip, target);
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
    if (buttonLabel)
        buttonLabel->setVisible(withButton);

    const float designWidth = gx::Director::getInstance()->getVisibleSize().width;
    const Choice choice = choose(designWidth, course, *target, keyStep, placement, global.designScale());
    if (placement > 4)
        return;  // no image for such a kind
    if (label)
        label->setPosition(choice.label);
    if (gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(choice.image)) {
        bubble->setSpriteFrame(frame);
        if (bubble->getTexture())
            bubble->getTexture()->setAliasTexParameters();
    }
    bubble->setPosition(bubblePosition(*target, choice));

    const TipBubbleRow& row = tipBubbleFor(designWidth);
    const float width = tipBoxWidth(layer, row, designWidth, bubble->getPosition(), choice);
    if (buttonLabel) {
        buttonLabel->setOpacity(0);
        buttonLabel->setPosition(choice.label + gx::Vec2(row.buttonLabel[0], row.buttonLabel[1]));
    }
    if (buttonBg)
        buttonBg->setPosition(choice.label + gx::Vec2(row.buttonBackground[0], row.buttonBackground[1]));
    if (label) {
        layOutText(label, text, row, font, withButton, width);
        label->setOpacity(0);
        label->setVisible(true);
    }

    bubble->stopAllActions();
    bubble->runAction(gx::EaseSineIn::create(
        gx::Spawn::create(gx::MoveBy::create(0.6f, gx::Vec2(0, kRise)), gx::FadeTo::create(0.6f, 255))));
    if (label) {
        label->stopAllActions();
        label->runAction(gx::EaseSineIn::create(gx::FadeIn::create(0.6f)));
    }
    if (buttonLabel) {
        buttonLabel->stopAllActions();
        buttonLabel->runAction(
            gx::RepeatForever::create(gx::Sequence::create(gx::FadeIn::create(0.5f), gx::FadeOut::create(0.5f))));
    }
    if (buttonBg) {
        buttonBg->stopAllActions();
        buttonBg->runAction(gx::EaseSineIn::create(gx::FadeTo::create(0.6f, 255)));
    }
}

void StepTip::prepare(Global& global, gx::Node* layer, const gx::ValueVector& tips, int step, gx::Vec2 target,
                      bool isTip, bool keyStep, int placement, float font)
{
    if (!layer || placement > 4)
        return;
    adjustTarget(global.course, isTip, &target);
    const std::string text = tipText(tips, step);
    gx::Node* bubble = layer->getChildByTag(LessonPlayer::kTipBubbleTag);
    auto* label = bubble ? dynamic_cast<gx::Label*>(bubble->getChildByTag(LessonPlayer::kTipLabelTag)) : nullptr;
    if (text == "0" || !label)
        return;
    const float designWidth = gx::Director::getInstance()->getVisibleSize().width;
    const Choice choice = choose(designWidth, global.course, target, keyStep, placement, global.designScale());
    const TipBubbleRow& row = tipBubbleFor(designWidth);
    const float width = tipBoxWidth(layer, row, designWidth, bubblePosition(target, choice), choice);
    layOutText(label, text, row, font, carriesButton(global, step, isTip), width);
    label->getContentSize();
}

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
