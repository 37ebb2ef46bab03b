#include "tutorials/player/StepTip.h"

#include <cmath>

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "foundation/Director.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInterval.h"
#include "text/Label.h"
#include "tutorials/player/LessonPlayer.h"

namespace {

const char* const kImages[4] = {"tip.png", "tip2.png", "tip3.png", "tip4.png"};

// One row of the bubble's layout: per image (tip, tip2, tip3, tip4) the
// offset from the target and the text label's place in the bubble; the
// thresholds of the automatic choice are d x u (height) and d x e (width),
// u < 0 meaning 300 in course 2 and 460 otherwise.
struct BubbleRow {
    int width;
    float offset[4][2];
    float label[4][2];
    float d;
    float u;
    float e;
};

const BubbleRow kBubbleRows[] = {
    {2048, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600},
    {2224, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600},
    {2266, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600},
    {2388, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600},
    {2688, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 138}, {78, 136}, {32, 140}, {32, 142}}, 2, 400,
     521},
    {2436, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400,
     545},
    {2532, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400,
     545},
    {2208, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, -1,
     765},
    {1792, {{-58, 290}, {-48, -14}, {560, 290}, {560, -20}}, {{61, 110}, {60, 112}, {20, 112}, {20, 112}}, 2, 200,
     504},
    {1334, {{-40, 210}, {-40, -10}, {406, 222}, {402, -10}}, {{49, 81}, {50, 84}, {16, 80}, {15, 84}}, 1, -1, 799},
    {1136, {{-40, 175}, {-25, 0}, {360, 185}, {360, -5}}, {{41, 69}, {41, 69}, {17, 67}, {17, 70}}, 1, -1, 765},
};
const BubbleRow kOtherRow = {0, {{-29, 175}, {-24, 0}, {340, 175}, {345, -10}},
                             {{40, 70}, {39, 68}, {16, 70}, {16, 71}}, 1, -1, 765};

// The tip button's background and label, from the text label's place.
struct ButtonRow {
    int width;
    float background[2];
    float label[2];
};
const ButtonRow kButtonRows[] = {
    {2048, {416, -122}, {417, -165}}, {2224, {416, -122}, {417, -165}}, {2266, {416, -122}, {417, -165}},
    {2388, {416, -122}, {417, -165}}, {2208, {416, -122}, {418, -166}}, {2532, {416, -122}, {418, -166}},
    {2436, {418, -124}, {420, -168}}, {2688, {418, -122}, {420, -166}}, {1792, {336, -98}, {338, -134}},
    {1334, {240, -72}, {242, -101}},  {1136, {206, -60}, {207, -82}},
};
const ButtonRow kOtherButtons = {0, {173, -46}, {174, -67}};

constexpr float kRise = 30.0f;

}  // namespace

StepTip::Choice StepTip::choose(float designWidth, int course, gx::Vec2 target, bool keyStep, int placement,
                                gx::Vec2 designScale)
{
    const BubbleRow& row = rowForWidth(kBubbleRows, designWidth, kOtherRow);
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

void StepTip::show(Global& global, gx::Node* layer, const gx::ValueVector& tips, int step, gx::Vec2* target,
                   bool isTip, bool keyStep, int placement)
{
    if (!layer || !target)
        return;
    if (global.statusTip == 1 && !isTip)
        return;
    const int course = global.course;
    if (isTip && course != 4) {
        if (target->x == 277) {
            target->x = 377;
            target->y -= 20;
        } else if (target->x == 250) {
            target->x = 360;
            target->y -= 20;
        }
    }
    const std::string text = step >= 1 && static_cast<size_t>(step) <= tips.size()
                                 ? Global::stripSpeechHints(tips[static_cast<size_t>(step - 1)].asString())
                                 : std::string("0");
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

    bool withButton = false;
    if (isTip) {
        const int steps = global.courseModel().stepCount(course, global.chapter, global.lesson);
        withButton = global.statusPlay == 0 && step < steps;
    }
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
    bubble->setPosition(static_cast<float>(static_cast<int>(target->x)) - choice.offset.x,
                        static_cast<float>(static_cast<int>(target->y)) - choice.offset.y);

    const ButtonRow& buttons = rowForWidth(kButtonRows, designWidth, kOtherButtons);
    if (buttonLabel) {
        buttonLabel->setOpacity(0);
        buttonLabel->setPosition(choice.label + gx::Vec2(buttons.label[0], buttons.label[1]));
    }
    if (buttonBg)
        buttonBg->setPosition(choice.label + gx::Vec2(buttons.background[0], buttons.background[1]));
    if (label) {
        label->setString(text);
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
