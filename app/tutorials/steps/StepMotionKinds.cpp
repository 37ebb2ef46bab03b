// The motion, fade and sound kinds: "rotate", "fadeIn", "fadeOut",
// "fadeInOut", "moveInMask", "moveAndScale", "moveSequence",
// "fadeInAndRotation", "moveInOneSequence", "fadeInSequence", "playAudio" and
// "playBackgroundMusic".
#include "core/Global.h"
#include "foundation/Vector.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// The widest turn an animation may ask for, in degrees.
constexpr float kMaxAngle = 1.0e6f;
// The largest end scale, times the design scale.
constexpr float kMaxScale = 100.0f;

}  // namespace

// The angle is read and range-checked before any sprite is made, so a refused description returns
// with nothing added to the layer. Kinds with numbers that can be refused keep this order.
void StepAnimationEngine::playRotate(StepAnimation a, gx::Node* layer)
{
    const float angle = a.numberIn("angle", -kMaxAngle, kMaxAngle);
    if (a.refused())
        return;
    gx::Sprite* sprite = frameSprite(a.text("image"));
    if (!sprite)
        return;
    // The centre anchor makes the sprite turn about its own middle; most other kinds here anchor
    // at the lower left corner.
    place(sprite, gx::Vec2(0.5f, 0.5f), toScreen(a.point("position")), kMainTag);
    applyFilter(sprite, Filter::Nearest);
    sprite->runAction(gx::EaseInOut::create(gx::RotateTo::create(2.0f, angle), 3.0f));
    layer->addChild(sprite);
}

// Shows an image at the layer's origin, fading in where it stands or while sliding there from
// "moveFrom". playSlideAndCursor also calls this from a delayed callback with its own description,
// so the keys read here must keep working for that kind too.
void StepAnimationEngine::playFadeIn(StepAnimation a, gx::Node* layer)
{
    const std::string image = a.text("image");
    // An image file is found by its name alone, in the package.
    gx::Sprite* sprite = a.flag("isPng") ? imageSprite(image, PathRule::Name) : frameSprite(image);
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    // The filter handed to aliasFilter depends on the course: Nearest for course 1, Linear for the
    // rest. playFadeOut passes Nearest for every course.
    applyFilter(sprite, aliasFilter(a, _global.course == 1 ? Filter::Nearest : Filter::Linear));
    // The fade starts from zero opacity, set before the sprite joins the layer so that it is not
    // drawn opaque first.
    sprite->setOpacity(0);
    // The test is on the text, not on the point, so a written "0,0" still takes the sliding
    // branch.
    if (a.text("moveFrom").empty()) {
        sprite->runAction(gx::FadeIn::create(0.5f));
    } else {
        sprite->setPosition(toScreen(a.point("moveFrom")));
        // Move and fade share the same length and easing, so the image becomes opaque just as it
        // reaches the origin.
        sprite->runAction(gx::Spawn::create(gx::EaseOut::create(gx::MoveTo::create(0.5f, gx::Vec2::ZERO), 3.0f),
                                            gx::EaseOut::create(gx::FadeIn::create(0.5f), 3.0f), nullptr));
    }
    layer->addChild(sprite);
}

// The reverse of playFadeIn: the image starts opaque at the origin and leaves, drifting to
// "moveTo" when that is given. It is not removed at the end; it stays a child of the layer at
// opacity zero, still carrying kMainTag.
void StepAnimationEngine::playFadeOut(StepAnimation a, gx::Node* layer)
{
    const std::string image = a.text("image");
    gx::Sprite* sprite = a.flag("isPng") ? imageSprite(image, PathRule::Name) : frameSprite(image);
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    applyFilter(sprite, aliasFilter(a, Filter::Nearest));
    sprite->setOpacity(255);
    if (a.text("moveTo").empty()) {
        sprite->runAction(gx::FadeOut::create(0.5f));
    } else {
        sprite->runAction(
            gx::Spawn::create(gx::EaseOut::create(gx::MoveTo::create(0.5f, toScreen(a.point("moveTo"))), 3.0f),
                              gx::EaseOut::create(gx::FadeOut::create(0.5f), 3.0f), nullptr));
    }
    layer->addChild(sprite);
}

void StepAnimationEngine::playFadeInOut(StepAnimation a, gx::Node* layer)
{
    gx::Sprite* sprite = frameSprite(a.text("image"));
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    applyFilter(sprite, Filter::Nearest);
    sprite->setOpacity(0);
    // The steps add up to 3.7 seconds: the image is fully visible from 0.4 s to 3.4 s and gone at
    // 3.7 s.
    sprite->runAction(gx::Sequence::create(gx::DelayTime::create(0.1f), gx::FadeIn::create(0.3f),
                                           gx::DelayTime::create(3.0f), gx::FadeOut::create(0.3f), nullptr));
    layer->addChild(sprite);
    // The sound is asked for at once, ahead of the 0.1 second delay of the image. A missing image
    // returns earlier, so then no sound plays either.
    playEffect(a.text("audioName"));
}

// Slides an image from "move_from" to "move_to", with an optional cover lying over part of the
// path. The direction of the move decides which key is consulted about hiding the image
// afterwards.
void StepAnimationEngine::playMoveInMask(StepAnimation a, gx::Node* layer)
{
    const gx::Vec2 from = toScreen(a.point("move_from"));
    const gx::Vec2 to = toScreen(a.point("move_to"));
    gx::Sprite* sprite = frameSprite(a.text("image"));
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, from, kMainTag);
    applyFilter(sprite, Filter::Linear);

    gx::ActionInterval* move = gx::MoveTo::create(0.8f, to);
    // Only a strictly vertical rise counts: screen points (100, 50) to (100, 200) are upward,
    // while (100, 50) to (101, 200) are not, because x is compared exactly.
    const bool upward = from.y < to.y && from.x == to.x;
    // The defaults are opposite. An upward move hides its image at the end unless "showAfterDone"
    // is at least 1; any other move leaves it visible unless "hideAfterDone" is at least 1. Each
    // key is ignored for the other direction.
    if (upward && a.integer("showAfterDone") >= 1)
        sprite->runAction(gx::EaseIn::create(move, 5.0f));
    else if (upward)
        sprite->runAction(gx::Sequence::create(gx::EaseSineIn::create(move), gx::Hide::create(), nullptr));
    else if (a.integer("hideAfterDone") >= 1)
        sprite->runAction(gx::Sequence::create(gx::EaseSineOut::create(move), gx::Hide::create(), nullptr));
    else
        sprite->runAction(gx::EaseSineOut::create(move));
    layer->addChild(sprite);

    // The cover, drawn above the image, hides what passes under it.
    const std::string mask = a.text("mask");
    if (mask.empty())
        return;
    gx::Sprite* cover = a.flag("isMaskPng") ? imageSprite(mask, PathRule::ByCourse) : frameSprite(mask);
    if (!cover)
        return;
    place(cover, gx::Vec2::ZERO, toScreen(a.point("mask_location")), kCoverTag);
    applyFilter(cover, Filter::Linear);
    // Neither addChild call gives a z order, so adding the cover after the image is what puts it
    // on top.
    layer->addChild(cover);
}

void StepAnimationEngine::playMoveAndScale(StepAnimation a, gx::Node* layer)
{
    const float scaleTo = a.numberIn("scaleTo", -kMaxScale, kMaxScale);
    const float duration = a.seconds("duration");
    // "fadeTo" is read only when "hasFade" is set, so a bad value there cannot refuse a
    // description that does not fade.
    const float fadeTo = a.flag("hasFade") ? a.numberIn("fadeTo", 0.0f, 255.0f) : 0.0f;
    // Negative delays pass the range check and later count as no delay, since only a value above
    // zero adds a wait.
    const float delay = a.numberIn("delayTime", -StepAnimation::kMaxSeconds, StepAnimation::kMaxSeconds);
    if (a.refused())
        return;
    const gx::Vec2 scale = designScale();
    const gx::Vec2 from = toScreen(a.point("moveFrom"));
    const gx::Vec2 to = toScreen(a.point("moveTo"));
    gx::Sprite* sprite = frameSprite(a.text("image"));
    if (!sprite)
        return;
    // The anchor is also the fixed point of the resize: the image grows about its centre or out of
    // its lower left corner.
    sprite->setAnchorPoint(a.flag("isAnchorCenter") ? gx::Vec2(0.5f, 0.5f) : gx::Vec2::ZERO);
    sprite->setPosition(from);
    sprite->setTag(kMainTag);
    // From nothing, or from the design scale whatever "scaleFrom" says.
    if (a.number("scaleFrom") == 0.0f) {
        sprite->setScale(0.0f);
    } else {
        sprite->setScaleX(scale.x);
        sprite->setScaleY(scale.y);
    }
    applyFilter(sprite, Filter::Linear);
    layer->addChild(sprite);

    const std::string mask = a.text("mask");
    if (!mask.empty()) {
        // A cover that cannot be loaded is skipped and the motion still runs, unlike a missing
        // main image, which ends the method.
        if (gx::Sprite* cover = frameSprite(mask)) {
            place(cover, gx::Vec2::ZERO, toScreen(a.point("maskLocation")), kCoverTag);
            layer->addChild(cover);
        }
    }

    const float t = duration != 0.0f ? duration : 0.5f;
    // The end scale multiplies the design scale: with "scaleTo" 2 and a design scale of (0.5,
    // 0.6), the sprite ends at (1.0, 1.2).
    gx::FiniteTimeAction* resize = gx::ScaleTo::create(t, scaleTo * scale.x, scaleTo * scale.y);
    // A fade replaces the move rather than joining it: with "hasFade" the image stays at
    // "moveFrom" and "moveTo" has no effect. The earlier range check keeps fadeTo within what
    // uint8_t holds; fractions are cut off, so 127.9 becomes 127.
    gx::FiniteTimeAction* motion =
        a.flag("hasFade")
            ? gx::Spawn::create(gx::FadeTo::create(t, static_cast<uint8_t>(static_cast<int>(fadeTo))), resize, nullptr)
            : gx::Spawn::create(gx::MoveTo::create(t, to), resize, nullptr);
    // This branch comes first, so "delayTime" is ignored when "isSpecial" is set.
    if (a.flag("isSpecial")) {
        // A fixed frame sequence follows the motion; its last frame stays.
        StepAnimation frames = a;
        frames.set("imgPrefix", gx::Value("ani1-"));
        frames.set("imgCount", gx::Value(7));
        frames.set("repeatTime", gx::Value(1));
        frames.set("showWhenDone", gx::Value(true));
        // The motion's own length is already fixed in t, so this override affects only the frame
        // sequence.
        frames.set("duration", gx::Value(0.06f));
        // With the default t of 0.5 the frames start after 2.5 seconds, long after this method has
        // returned. The callback therefore holds its own copy of the description, but this and
        // layer are plain pointers that must still be alive then.
        sprite->runAction(gx::Sequence::create(
            motion, gx::DelayTime::create(2.0f),
            gx::CallFunc::create([this, frames, layer] { playFrameAnimation(frames, layer); }), nullptr));
    } else if (delay > 0.0f) {
        sprite->runAction(gx::Sequence::create(gx::DelayTime::create(delay), motion, nullptr));
    } else {
        sprite->runAction(motion);
    }
}

void StepAnimationEngine::playMoveSequence(StepAnimation a, gx::Node* layer)
{
    const std::vector<std::string> images = a.items("aniImages");
    // Both lists are requested with the image count because the loop indexes them by image; the
    // refusal check has to stay ahead of that loop.
    const std::vector<gx::Vec2> from = a.points("aniFromLocations", images.size());
    const std::vector<gx::Vec2> to = a.points("aniToLocations", images.size());
    const float interval = a.seconds("aniInterval");
    if (a.refused())
        return;
    for (size_t i = 0; i < images.size(); ++i) {
        gx::Sprite* sprite = frameSprite(images[i]);
        // A missing image leaves a gap instead of closing it up: if the second of three fails, the
        // third still gets kMainTag + 2 and waits two intervals.
        if (!sprite)
            continue;
        place(sprite, gx::Vec2::ZERO, toScreen(from[i]), kMainTag + static_cast<int>(i));
        // Images wait visibly at their start points. With an interval of 0.5 they set off at 0,
        // 0.5 and 1.0 seconds, and since each move lasts one second, neighbours overlap.
        sprite->runAction(
            gx::Sequence::create(gx::DelayTime::create(interval * static_cast<float>(i)),
                                 gx::EaseSineOut::create(gx::MoveTo::create(1.0f, toScreen(to[i]))), nullptr));
        layer->addChild(sprite);
    }
}

// The two images are independent: if one cannot be loaded, the other is still shown.
void StepAnimationEngine::playFadeInAndRotation(StepAnimation a, gx::Node* layer)
{
    gx::Sprite* image = frameSprite(a.text("fadeInImage"));
    gx::Sprite* spinning = frameSprite(a.text("animationImage"));
    if (image) {
        place(image, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
        applyFilter(image, Filter::Nearest);
        image->setOpacity(0);
        image->runAction(gx::FadeIn::create(0.5f));
        layer->addChild(image);
    }
    if (spinning) {
        place(spinning, gx::Vec2(0.5f, 0.5f), toScreen(a.point("animationPos")), kSecondTag);
        applyFilter(spinning, Filter::Nearest);
        // Hidden until the 0.5 second delay ends, which is when the other image has finished
        // fading in. The turn of 180000 degrees is 500 rounds in 500 seconds.
        spinning->setVisible(false);
        // About one turn a second for as long as the step lasts.
        spinning->runAction(gx::Sequence::create(gx::DelayTime::create(0.5f), gx::Show::create(),
                                                 gx::RotateTo::create(500.0f, 180000.0f), nullptr));
        layer->addChild(spinning);
    }
}

void StepAnimationEngine::playMoveInOneSequence(StepAnimation a, gx::Node* layer)
{
    // The same key is read twice, first as texts to learn the count and then as that many points.
    const std::vector<std::string> texts = a.items("aniToLocations");
    const std::vector<gx::Vec2> points = a.points("aniToLocations", texts.size());
    if (a.refused())
        return;
    gx::Sprite* sprite = frameSprite(a.text("imgPrefix"));
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    gx::Vector<gx::FiniteTimeAction*> moves;
    // The opening delay also keeps the sequence from being empty when there are no points. Three
    // points finish at 3.5 seconds.
    moves.pushBack(gx::DelayTime::create(0.5f));
    for (const gx::Vec2& p : points)
        moves.pushBack(gx::MoveTo::create(1.0f, toScreen(p)));
    sprite->runAction(gx::Sequence::create(moves));
    layer->addChild(sprite);

    const std::string mask = a.text("maskImage");
    if (mask.empty())
        return;
    if (gx::Sprite* cover = frameSprite(mask)) {
        place(cover, gx::Vec2::ZERO, gx::Vec2::ZERO, kSecondTag);
        layer->addChild(cover);
    }
}

void StepAnimationEngine::playFadeInSequence(StepAnimation a, gx::Node* layer)
{
    const std::vector<std::string> images = a.items("aniImages");
    const bool moving = a.flag("hasMove");
    // Only the keys of the chosen mode are read, so faulty locations cannot refuse a plain fade,
    // nor a faulty interval a move. Without "hasMove" both lists are empty and must not be
    // indexed.
    const std::vector<gx::Vec2> from = moving ? a.points("aniFromLocations", images.size()) : std::vector<gx::Vec2>();
    const std::vector<gx::Vec2> to = moving ? a.points("aniToLocations", images.size()) : std::vector<gx::Vec2>();
    const float interval = moving ? 0.0f : a.seconds("aniInterval");
    if (a.refused())
        return;
    for (size_t i = 0; i < images.size(); ++i) {
        gx::Sprite* sprite = frameSprite(images[i]);
        if (!sprite)
            continue;
        place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag + static_cast<int>(i));
        sprite->setOpacity(0);
        if (moving) {
            // All at once, whatever "aniInterval" says.
            sprite->setPosition(toScreen(from[i]));
            sprite->setOpacity(255);
            sprite->runAction(gx::EaseSineOut::create(gx::MoveTo::create(1.0f, toScreen(to[i]))));
        } else {
            // With an interval of 0.4 the third image starts at 0.8 seconds and is opaque at 1.1.
            sprite->runAction(
                gx::Sequence::create(gx::DelayTime::create(interval * static_cast<float>(i)),
                                     gx::EaseSineOut::create(gx::FadeTo::create(0.3f, 255)), nullptr));
        }
        layer->addChild(sprite);
    }
}

// The layer is unnamed because a sound adds no node to it.
void StepAnimationEngine::playStepAudio(StepAnimation a, gx::Node*)
{
    playEffect(a.text("audioName"));
}

void StepAnimationEngine::playStepMusic(StepAnimation a, gx::Node*)
{
    playMusic(a.text("audioName"));
}
