// The frame-sequence kinds: "frame", "frameAppend", "frameBlink", "framePng",
// "framePng2", "codeCursor" and the two built into the dispatcher,
// "m1l8_ani1" and "progressBar".
#include <algorithm>
#include <climits>

#include "core/Global.h"
#include "foundation/StringUtils.h"
#include "foundation/Vector.h"
#include "scene/Animation.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/ActionProgressTimer.h"
#include "scene/actions/Animate.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// The default filtering of a "frame" animation's frames, by kind of frame,
// order and course (courses outside 1 to 5 read as the nearest of them).
struct FrameFilterRow {
    // True for image files ("isPNG"), false for sprite frames from the cache.
    bool files;
    // True when the frames run from the last number down to 1 ("shouldReverse").
    bool reversed;
    bool blink;  // "blinkPrefix" not empty (forward sprite frames only)
    char byCourse[5];  // 'u' unchanged, 'l' linear, 'n' nearest
};

// The eight rows hold each combination of the three flags once, so the order of the rows does not
// matter. For forward sprite frames in course 2 the blink flag decides: 'u' without a blink
// prefix, 'l' with one. A new flag would need a row for each of its combinations.
const FrameFilterRow kFrameFilters[] = {
    {false, true, false, {'l', 'l', 'n', 'n', 'n'}},  {false, true, true, {'l', 'l', 'n', 'n', 'n'}},
    {false, false, false, {'u', 'u', 'n', 'n', 'n'}}, {false, false, true, {'u', 'l', 'l', 'l', 'l'}},
    {true, true, false, {'u', 'u', 'u', 'u', 'u'}},   {true, true, true, {'u', 'u', 'u', 'u', 'u'}},
    {true, false, false, {'n', 'u', 'u', 'u', 'n'}},  {true, false, true, {'n', 'u', 'u', 'u', 'n'}},
};

char frameFilter(bool files, bool reversed, bool blink, int course)
{
    // Course 3 reads column 2; course 0 is held at column 0 and course 9 at column 4, so the index
    // stays inside the five entries.
    const int column = course < 1 ? 0 : (course > 5 ? 4 : course - 1);
    for (const FrameFilterRow& row : kFrameFilters) {
        if (row.files == files && row.reversed == reversed && row.blink == blink)
            return row.byCourse[column];
    }
    return 'u';
}

// A run of `tick` then a wait of `seconds`, `times` times (for ever when
// `times` is below 0).
gx::ActionInterval* ticking(const std::function<void(gx::Node*)>& tick, float seconds, int times)
{
    // The tick comes before the wait, so the first one runs as soon as the action starts. Callers
    // that have just shown image 1 therefore move on to the next image almost at once.
    gx::Sequence* once = gx::Sequence::create(gx::CallFuncN::create(tick), gx::DelayTime::create(seconds), nullptr);
    if (times < 0)
        return gx::RepeatForever::create(once);
    return gx::Repeat::create(once, static_cast<unsigned int>(times));
}

}  // namespace

// Plays numbered frames on one sprite, for ever or a set number of times, and then leaves, hides
// or follows up the last frame. Other kinds reuse it with a dictionary of their own, as the build
// bar does. The sprite is added at the end, so a refused value or a missing frame leaves the layer
// unchanged.
void StepAnimationEngine::playFrameAnimation(StepAnimation a, gx::Node* layer)
{
    const std::string prefix = a.text("imgPrefix");
    const int count = a.count("imgCount");
    const int repeat = a.integerIn("repeatTime", 0, StepAnimation::kMaxRepeats);
    const float duration = a.seconds("duration");
    if (a.refused() || count < 1)
        return;
    // This is the time of one frame. "isCursor" fixes it at 0.5 whatever "duration" says;
    // otherwise a "duration" of 0 or none gives 0.2.
    const float delay = a.flag("isCursor") ? 0.5f : (duration != 0.0f ? duration : 0.2f);
    const bool reversed = a.flag("shouldReverse");
    const bool files = a.flag("isPNG");
    const std::string blinkPrefix = a.text("blinkPrefix");

    gx::Vector<gx::SpriteFrame*> frames;
    // The reversed order is made here by collecting from `count` down to 1, so the animation
    // itself runs forward in both cases.
    if (!collectFrames(prefix, reversed ? count : 1, reversed ? 1 : count, files, PathRule::ByLesson, frames))
        return;
    gx::Sprite* sprite = gx::Sprite::create();
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    applyFilter(sprite, Filter::Linear);

    const char byDefault = frameFilter(files, reversed, !blinkPrefix.empty(), _global.course);
    // An "aliasType" of 1 or 2 in the dictionary wins over the table's default.
    const Filter filter =
        aliasFilter(a, byDefault == 'l' ? Filter::Linear : (byDefault == 'n' ? Filter::Nearest : Filter::Unchanged));
    // The filter belongs to the texture and not to the sprite, so other sprites drawn from the
    // same texture change with it.
    for (gx::SpriteFrame* frame : frames)
        applyFilter(frame->getTexture(), filter);

    gx::Animation* animation = gx::Animation::createWithSpriteFrames(frames, delay, 1);
    // An endless run has no end, so "showWhenDone", "blinkPrefix" and "changeBg" do not lead to a
    // follow-up here; the blink prefix still affects the filter chosen above.
    if (repeat == 0) {
        sprite->runAction(gx::RepeatForever::create(gx::Animate::create(animation)));
    } else {
        // The loop count is set before the Animate is made, so that the action is created from the
        // final count.
        animation->setLoops(static_cast<unsigned int>(repeat));
        gx::Animate* animate = gx::Animate::create(animation);
        // "showWhenDone" is tested before "changeBg": with both set, the last frame stays and the
        // background is not changed.
        if (a.flag("showWhenDone")) {
            if (blinkPrefix.empty()) {
                sprite->runAction(animate);
            } else {
                // The follow-up gets a changed copy, so the original dictionary keeps its values.
                // A "repeatTime" of 0 makes playFrameBlink blink on, once per second, above the
                // frame that stays; the step number 0 is not used because the prefix is not empty.
                StepAnimation blink = a;
                blink.set("imgPrefix", gx::Value(blinkPrefix));
                blink.set("duration", gx::Value(1.0f));
                blink.set("repeatTime", gx::Value(0));
                sprite->runAction(gx::Sequence::create(
                    animate, gx::CallFunc::create([this, blink, layer] { playFrameBlink(blink, layer, 0); }), nullptr));
            }
        } else if (a.flag("changeBg")) {
            // The sprite is hidden before the background changes, so its last frame does not cover
            // the new picture.
            sprite->runAction(gx::Sequence::create(
                animate, gx::Hide::create(), gx::CallFunc::create([this, a, layer] { onChangeBackground(a, layer); }),
                nullptr));
        } else {
            sprite->runAction(gx::Sequence::create(animate, gx::Hide::create(), nullptr));
        }
    }
    layer->addChild(sprite);
}

// Runs at the end of playFrameAnimation's sequence. The result of replaceTexture is not needed:
// when the file does not load, the old background stays.
void StepAnimationEngine::onChangeBackground(StepAnimation a, gx::Node* layer)
{
    // The new background is a file of the package, found by its name alone.
    replaceTexture(layer->getChildByTag(kBackgroundTag), a.text("background"), PathRule::Name, true);
}

// Lays the frames over one another, each on a sprite of its own that fades in and stays. They are
// collected before the first sprite is added, so one missing frame means that none is shown.
void StepAnimationEngine::playFrameAppend(StepAnimation a, gx::Node* layer)
{
    const int count = a.count("imgCount");
    gx::Vector<gx::SpriteFrame*> frames;
    if (a.refused() || count < 1 || !collectFrames(a.text("imgPrefix"), 1, count, false, PathRule::Name, frames))
        return;
    for (int i = 1; i <= count; ++i) {
        gx::Sprite* sprite = gx::Sprite::createWithSpriteFrame(frames.at(static_cast<size_t>(i - 1)));
        if (!sprite)
            continue;
        // Tags run on from kMainTag: three frames get 10001, 10002 and 10003, inside the range
        // clearStepAnimations removes.
        place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kCoverTag + i);
        applyFilter(sprite, Filter::Linear);
        sprite->setOpacity(0);
        // A new picture starts every 0.6 seconds: with three frames the fades begin at 0, 0.6 and
        // 1.2 seconds, and the last ends at 1.5.
        sprite->runAction(gx::Sequence::create(gx::DelayTime::create(static_cast<float>(i - 1) * 0.6f),
                                               gx::FadeIn::create(0.3f), nullptr));
        layer->addChild(sprite);
    }
}

// Blinks one sprite, either as the step's own kind or as the follow-up of playFrameAnimation.
void StepAnimationEngine::playFrameBlink(StepAnimation a, gx::Node* layer, int step)
{
    const float duration = a.seconds("duration");
    // The low bound lets negative numbers through, which count as endless just like 0; too large a
    // number is refused.
    const int repeat = a.integerIn("repeatTime", INT_MIN, StepAnimation::kMaxRepeats);
    if (a.refused())
        return;
    const std::string prefix = a.text("imgPrefix");
    // Here "imgPrefix" is the complete name of a sprite frame, with no number added. Without it
    // the name comes from the step: step 3 uses "cursor_3.png".
    const std::string name = prefix.empty() ? gx::StringUtils::format("cursor_%d.png", step) : prefix;
    gx::Sprite* sprite = frameSprite(name);
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, toScreen(a.point("position")), kBlinkTag);
    if (repeat < 1) {
        // One blink per "duration" for as long as the step lasts.
        sprite->runAction(gx::Blink::create(duration * 2000.0f, 2000));
    } else {
        // "duration" is the time of one blink, so 3 blinks of 0.5 seconds take 1.5 seconds.
        gx::FiniteTimeAction* blink = gx::Blink::create(duration * static_cast<float>(repeat), repeat);
        if (a.flag("hideWhenDone"))
            sprite->runAction(gx::Sequence::create(blink, gx::Hide::create(), nullptr));
        else
            sprite->runAction(blink);
    }
    layer->addChild(sprite);
}

// Cycles one sprite through numbered image files by swapping its texture on a timer. The ticks
// read the prefix, count and index from the engine's fields, which playFramePng2 uses too, so one
// such sequence can run at a time.
void StepAnimationEngine::playFramePng(StepAnimation a, gx::Node* layer)
{
    const std::string prefix = a.text("imgPrefix");
    const int count = a.count("imgCount");
    const float delay = a.seconds("delayTime");
    if (a.refused())
        return;
    // Every image is there before the first is shown: the ticks then never
    // miss one.
    if (!imagesExist(prefix, 2, count, PathRule::ByCourse))
        return;
    // The ticks' textures are made now, so that no tick uploads a picture in
    // the middle of the step.
    for (int i = 2; i <= count; ++i)
        imageTexture(numberedName(prefix, i), PathRule::ByCourse);
    framePngPrefix = prefix;
    framePngCount = count;
    // Image 1 is put on the sprite below, so the first tick moves on to image 2.
    framePngIndex = 1;
    gx::Sprite* sprite = imageSprite(numberedName(prefix, 1), PathRule::ByCourse);
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    applyFilter(sprite, Filter::Nearest);
    // The cast relies on the action running on the sprite made above, which is the node the tick
    // receives.
    const auto tick = [this](gx::Node* node) { stepFramePngCycle(static_cast<gx::Sprite*>(node)); };
    // With "onlyOnce" there are `count` ticks at 0.5 seconds: for 4 images they show 2, 3, 4 and
    // then 1 again, where the sprite stays. Otherwise the cycle is endless at "delayTime", or 0.2
    // when that is 0.
    if (a.integer("onlyOnce") != 0)
        sprite->runAction(ticking(tick, 0.5f, count));
    else
        sprite->runAction(ticking(tick, delay != 0.0f ? delay : 0.2f, -1));
    layer->addChild(sprite);
    playEffect(a.text("music"));
}

// The index moves on even when a texture cannot be had; the sprite then keeps its picture for that
// tick.
void StepAnimationEngine::stepFramePngCycle(gx::Sprite* sprite)
{
    framePngIndex = framePngIndex < framePngCount ? framePngIndex + 1 : 1;
    if (gx::Texture2D* texture = imageTexture(numberedName(framePngPrefix, framePngIndex), PathRule::ByCourse))
        showTexture(sprite, texture);
}

// Makes one pass through numbered image files, forward or backward, and hides the sprite at the
// end. It differs from playFramePng in stopping at the last image instead of wrapping round.
void StepAnimationEngine::playFramePng2(StepAnimation a, gx::Node* layer)
{
    const std::string prefix = a.text("imgPrefix");
    const int count = a.count("imgCount");
    const float duration = a.seconds("duration");
    if (a.refused() || count < 1)
        return;
    const bool reversed = a.flag("shouldReverse");
    // The images the ticks show (the first comes from the lesson folder).
    const bool ticksOk = count == 1 ? imagesExist(prefix, 1, 1, PathRule::ByCourse)
                                   : imagesExist(prefix, reversed ? 1 : 2, reversed ? count - 1 : count,
                                                 PathRule::ByCourse);
    if (!ticksOk)
        return;
    framePngPrefix = prefix;
    framePngCount = count;
    // The starting image is already on the sprite, so the ticks begin with its neighbour: 2 going
    // forward, `count` - 1 going backward.
    framePngIndex = reversed ? count : 1;
    gx::Sprite* sprite = imageSprite(numberedName(prefix, framePngIndex), PathRule::Folder);
    if (!sprite)
        return;
    place(sprite, gx::Vec2::ZERO, toScreen(a.point("position")), kMainTag);
    applyFilter(sprite, Filter::Nearest);
    const auto tick = [this, reversed](gx::Node* node) {
        if (reversed)
            stepFramePngBackward(static_cast<gx::Sprite*>(node));
        else
            stepFramePngForward(static_cast<gx::Sprite*>(node));
    };
    // There are as many ticks as images, one more than the steps needed. For 4 images they show 2,
    // 3, 4, 4, or backward 3, 2, 1, 1, so the last image stays for two periods before the sprite
    // hides, after 4 times "duration".
    sprite->runAction(gx::Sequence::create(ticking(tick, duration, count), gx::Hide::create(), nullptr));
    layer->addChild(sprite);
}

void StepAnimationEngine::stepFramePngForward(gx::Sprite* sprite)
{
    // Held at the last number, so the surplus tick shows the last image again.
    framePngIndex = std::min(framePngIndex + 1, framePngCount);
    if (gx::Texture2D* texture = imageTexture(numberedName(framePngPrefix, framePngIndex), PathRule::ByCourse))
        showTexture(sprite, texture);
}

void StepAnimationEngine::stepFramePngBackward(gx::Sprite* sprite)
{
    // 2 and 1 both lead to 1, so the surplus tick repeats image 1 and does not ask for image 0.
    framePngIndex = framePngIndex < 3 ? 1 : framePngIndex - 1;
    if (gx::Texture2D* texture = imageTexture(numberedName(framePngPrefix, framePngIndex), PathRule::ByCourse))
        showTexture(sprite, texture);
}

void StepAnimationEngine::playCodeCursor(StepAnimation a, gx::Node* layer)
{
    gx::Sprite* sprite = frameSprite("guangbiao.png");
    if (!sprite)
        return;
    // Set by hand and not through place, which would also apply the design scale; the cursor keeps
    // its own size.
    sprite->setAnchorPoint(gx::Vec2::ZERO);
    sprite->setPosition(toScreen(a.point("location")));
    sprite->setTag(kMainTag);
    applyFilter(sprite, Filter::Nearest);
    // 2000 blinks in 2000 seconds are one per second for over half an hour.
    sprite->runAction(gx::Blink::create(2000.0f, 2000));
    layer->addChild(sprite);
}

// Plays a fixed scene and takes nothing from the dictionary. All frames and both sprites are made
// before either is added, so a missing picture leaves the layer unchanged.
void StepAnimationEngine::playProgressFrames(StepAnimation, gx::Node* layer)
{
    gx::Vector<gx::SpriteFrame*> bar;
    gx::Vector<gx::SpriteFrame*> cursor;
    if (!collectFrames("progressBar", 1, 13, false, PathRule::ByCourse, bar) ||
        !collectFrames("ani_m1l9_a", 1, 2, false, PathRule::ByCourse, cursor))
        return;
    gx::Sprite* progress = gx::Sprite::createWithSpriteFrame(bar.at(0));
    gx::Sprite* blinking = frameSprite("cursor.png");
    if (!progress || !blinking)
        return;
    place(progress, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
    applyFilter(progress, Filter::Linear);
    for (gx::SpriteFrame* frame : bar)
        applyFilter(frame->getTexture(), Filter::Linear);
    // Thirteen frames of 1 second each make one pass of 13 seconds, while the cursor below repeats
    // a cycle of 2 seconds beside it.
    progress->runAction(gx::Animate::create(gx::Animation::createWithSpriteFrames(bar, 1.0f, 1)));

    place(blinking, gx::Vec2::ZERO, gx::Vec2(2, 0), kOverlayTag);
    applyFilter(blinking, Filter::Linear);
    blinking->runAction(
        gx::RepeatForever::create(gx::Animate::create(gx::Animation::createWithSpriteFrames(cursor, 1.0f, 1))));

    layer->addChild(progress);
    layer->addChild(blinking);
}

// Fills a bar from empty to full over "barTime" whole seconds by uncovering its image.
void StepAnimationEngine::playProgressBar(StepAnimation a, gx::Node* layer)
{
    const int seconds = a.integerIn("barTime", 0, static_cast<int>(StepAnimation::kMaxSeconds));
    if (a.refused())
        return;
    gx::Sprite* image = frameSprite(a.text("barName"));
    gx::ProgressTimer* bar = image ? gx::ProgressTimer::create(image) : nullptr;
    if (!bar)
        return;
    bar->setType(gx::ProgressTimer::Type::BAR);
    // The midpoint on the left edge and a change rate in x alone make the bar grow to the right at
    // full height; a midpoint of 0.5 in x would make it grow from the centre.
    bar->setMidpoint(gx::Vec2(0.0f, 0.5f));
    bar->setBarChangeRate(gx::Vec2(1.0f, 0.0f));
    place(bar, gx::Vec2::ZERO, toScreen(a.point("barPosition")), kBarTag);
    // ProgressTo runs from the present percentage to 100, so the bar has to start at 0. With a
    // "barTime" of 10 it stands at 30 percent after 3 seconds.
    bar->setPercentage(0.0f);
    bar->runAction(gx::ProgressTo::create(static_cast<float>(seconds), 100.0f));
    layer->addChild(bar);
}
