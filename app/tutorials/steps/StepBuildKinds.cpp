// The build, run and simulated-device kinds: "runAndStop", "moniqi" (the
// build bar, then the success notice or the simulated device with an app
// launching in it), "resumeCanvas" and "resumeLivePreview". Their
// follow-ups run later on the content layer, bound to a copy of the
// dictionary.
#include <functional>

#include "core/Global.h"
#include "foundation/StringUtils.h"
#include "foundation/Vector.h"
#include "scene/Animation.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/actions/ActionEase.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"
#include "scene/actions/Animate.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// The build bar of the tool bar, as a "frame" animation of one pass.
StepAnimation buildBar(const std::string& prefix, int frames, float seconds)
{
    // playFrameAnimation reads this like a step's own dictionary, so "duration" is the time of one
    // frame and not of the whole pass: 5 frames at 0.6 seconds take 3 seconds.
    StepAnimation bar;
    bar.set("aniType", gx::Value("frame"));
    bar.set("imgPrefix", gx::Value(prefix));
    bar.set("imgCount", gx::Value(frames));
    bar.set("duration", gx::Value(seconds));
    // A value of 0 would loop for ever. With 1, and neither "showWhenDone" nor "changeBg" set, the
    // sprite hides itself after the pass.
    bar.set("repeatTime", gx::Value(1));
    return bar;
}

// Runs `then` on the layer after `seconds`.
void later(gx::Node* layer, float seconds, const std::function<void()>& then)
{
    // The wait runs on the layer and not on a sprite, because several follow-ups begin with
    // clearStepAnimations, which removes the animation sprites.
    layer->runAction(gx::Sequence::create(gx::DelayTime::create(seconds), gx::CallFunc::create(then), nullptr));
}

}  // namespace

// Starts the build bar for both kinds. For "moniqi" the work ends there, since playSimulator
// schedules what follows. Otherwise a notice slides in, and the second background is changed after
// 2.5 seconds, while the notice is still at rest (from 0.5 to 2.9 seconds).
void StepAnimationEngine::playRunAndStop(StepAnimation a, gx::Node* layer)
{
    const bool simulator = a.text("aniType") == "moniqi";
    if (simulator) {
        const std::string prefix = a.text("buildingBarPrefix");
        // Seven frames of 0.43 seconds would take about 3 seconds, but playSimulator's follow-ups
        // clear the layer after 1.5 or 2 seconds, so the bar is cut off in its fourth or fifth
        // frame.
        playFrameAnimation(buildBar(prefix.empty() ? "moniqiBar" : prefix, 7, 0.43f), layer);
        return;
    }
    playFrameAnimation(buildBar("buildingBar", 5, 0.6f), layer);

    if (gx::Sprite* notice = frameSprite("buildingStop.png")) {
        const gx::Vec2 shown = toScreen(gx::Vec2(199, 701));
        const gx::Vec2 away = toScreen(gx::Vec2(243, 701));
        place(notice, gx::Vec2(0.5f, 0.5f), away, kOverlayTag);
        notice->setOpacity(0);
        applyFilter(notice, Filter::Linear);
        // A spawn lasts as long as its longest part, so the notice takes 0.5 seconds to arrive,
        // rests for 2.4 and takes 0.5 to leave, 3.4 seconds in all. Each fade ends 0.2 seconds
        // before the move beside it.
        notice->runAction(gx::Sequence::create(
            gx::Spawn::create(gx::FadeIn::create(0.3f), gx::MoveTo::create(0.5f, shown), nullptr),
            gx::DelayTime::create(2.4f),
            gx::Spawn::create(gx::FadeOut::create(0.3f), gx::MoveTo::create(0.5f, away), nullptr), nullptr));
        layer->addChild(notice);
    }
    // The running app's screen replaces the hidden second background.
    later(layer, 2.5f, [this, a, layer] { showRunFrame(a, layer->getChildByTag(kSecondBackgroundTag)); });
}

void StepAnimationEngine::showRunFrame(StepAnimation a, gx::Node* node)
{
    // The tag lookup may have found nothing or a node that is not a sprite; the cast gives null
    // for both and the call then does nothing.
    auto* sprite = dynamic_cast<gx::Sprite*>(node);
    if (!sprite)
        return;
    const std::string frame = a.text("frame");
    if (a.text("aniType") == "runAndStop" || a.flag("isPNG")) {
        // The sprite is made visible only after the new picture has loaded, so a failed load does
        // not bring up the hidden background with its old picture.
        if (replaceTexture(sprite, frame, PathRule::ByCourse, true))
            sprite->setVisible(true);
        return;
    }
    // This branch swaps the picture but leaves the visibility alone, unlike the image-file branch
    // above.
    if (gx::SpriteFrame* shown = spriteFrame(frame)) {
        sprite->setSpriteFrame(shown);
        applyFilter(sprite, Filter::Nearest);
    }
}

// Runs the build bar, then picks one of three continuations: the success notice, the device alone,
// or the device with an app launching in it. "isOnlyBuild" is tested first and wins when
// "onlyShowMoniqi" is set as well.
void StepAnimationEngine::playSimulator(StepAnimation a, gx::Node* layer)
{
    playRunAndStop(a, layer);
    if (a.flag("isOnlyBuild")) {
        later(layer, 1.5f, [this, a, layer] { showBuildSucceeded(a, layer); });
        return;
    }
    if (a.flag("onlyShowMoniqi")) {
        // Two separate layer actions count from the same moment, so the frame animation starts 2
        // seconds after the device appears. It has to come later, because showSimulator clears the
        // animation nodes.
        later(layer, 2.0f, [this, a, layer] { showSimulator(a, layer); });
        if (a.text("aniType2") == "frame")
            later(layer, 4.0f, [this, a, layer] { playFrameAnimation(a, layer); });
        return;
    }
    // One sequence keeps the order: the device appears at 2 seconds and the app launches at 3,
    // well after the device's 0.3 second zoom has ended.
    layer->runAction(gx::Sequence::create(
        gx::DelayTime::create(2.0f), gx::CallFunc::create([this, a, layer] { showSimulator(a, layer); }),
        gx::DelayTime::create(1.0f), gx::CallFunc::create([this, a, layer] { launchSimulatorApp(a, layer); }),
        nullptr));
}

void StepAnimationEngine::showBuildSucceeded(StepAnimation a, gx::Node* layer)
{
    // Cuts off the build bar. It must come before the notice is added, whose tag lies in the range
    // that is cleared.
    clearStepAnimations(layer);
    const std::string image = a.text("buildImage");
    if (gx::Sprite* notice = frameSprite(image.empty() ? "runSuccess.png" : image)) {
        place(notice, gx::Vec2::ZERO, gx::Vec2::ZERO, kBarTag);
        notice->setOpacity(0);
        applyFilter(notice, Filter::Linear);
        // The notice is gone after 0.5 + 1.5 + 0.5 = 2.5 seconds; its node stays on the layer,
        // transparent, until the next clear.
        notice->runAction(gx::Sequence::create(gx::FadeIn::create(0.5f), gx::DelayTime::create(1.5f),
                                               gx::FadeOut::create(0.5f), nullptr));
        layer->addChild(notice);
    }
    if (a.flag("shouldChangeBackground"))
        replaceTexture(layer->getChildByTag(kBackgroundTag), a.text("moniqiBackScreen"), PathRule::Folder, false);
}

// Replaces the build bar by the device: swaps the step background, hides the second background and
// zooms the device in at the middle of the design width.
void StepAnimationEngine::showSimulator(StepAnimation a, gx::Node* layer)
{
    // Read before the layer is touched, so a refused value leaves the layer as it is.
    const int deviceY = a.coordinate("moniqiPosY");
    if (a.refused())
        return;
    clearStepAnimations(layer);
    replaceTexture(layer->getChildByTag(kBackgroundTag), a.text("moniqiBackScreen"), PathRule::ByCourse, false);
    if (gx::Node* second = layer->getChildByTag(kSecondBackgroundTag))
        second->setVisible(false);

    // The backgrounds have changed by now; without the device's sprite frame the step goes on with
    // the new background alone.
    gx::Sprite* device = frameSprite(a.text("moniqi"));
    if (!device)
        return;
    const gx::Vec2 scale = designScale();
    const gx::Size& design = _global.lessonDesignSize;
    // Values below 1 mean that no height was given, and the device is centred: a design height of
    // 750 gives 375.
    const float y = deviceY >= 1 ? static_cast<float>(deviceY) : design.height / 2;
    device->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    device->setPosition(design.width / 2 * scale.x, y * scale.y);
    device->setTag(kOverlayTag);
    // The zoom starts from a tenth and ends at the design scale, which is why the anchor, position
    // and tag are set here and not by place, which would apply the design scale at once.
    device->setScale(0.1f);
    device->runAction(gx::ScaleTo::create(0.3f, scale.x, scale.y));
    layer->addChild(device);
}

// Zooms the app's screen out of its icon, adds the top bar if asked for, then starts the one
// animation that "animationType" selects. A missing screen or top bar does not stop the later
// parts.
void StepAnimationEngine::launchSimulatorApp(StepAnimation a, gx::Node* layer)
{
    const gx::Vec2 scale = designScale();
    const gx::Vec2 from = a.point("appLocationFrom");
    const gx::Vec2 to = a.point("appLocationTo");
    if (gx::Sprite* screen = frameSprite(a.text("moniqiScreen"))) {
        applyFilter(screen, Filter::Linear);
        screen->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        // From the app's icon on the home screen.
        const gx::Vec2 icon = _global.course == 4 ? gx::Vec2(635, 500) : gx::Vec2(570, 500);
        screen->setPosition(toScreen(from.x > 0 ? from : icon));
        screen->setTag(kBarTag);
        screen->setScale(0.1f);
        // Both axes grow to the vertical scale, so the screen keeps its proportions even where the
        // two design scales differ. Without a target above 0 in x it moves to (667, 375).
        screen->runAction(gx::Spawn::create(gx::ScaleTo::create(0.3f, scale.y, scale.y),
                                            gx::MoveTo::create(0.3f, toScreen(to.x > 0 ? to : gx::Vec2(667, 375))),
                                            nullptr));
        layer->addChild(screen);
    }
    if (a.flag("needDynamicIsland")) {
        if (gx::Sprite* island = frameSprite("moniqiTopBar.png")) {
            place(island, gx::Vec2::ZERO, gx::Vec2::ZERO, kCursorTag);
            layer->addChild(island);
        }
    }
    // The key is spelled this way in the dictionaries the code reads; correcting it here alone
    // would switch off the animations below.
    if (!a.flag("afterLauch"))
        return;

    switch (a.integer("animationType")) {
    case 1:
    case 11: {
        const bool fading = a.integer("animationType") == 11;
        const float delay = a.seconds("delayTime");
        // Type 11 has a fixed fade-in and takes its time on show from "duration"; type 1 takes its
        // fade-in from "FadeInTime". Each reads only its own keys, so a bad value under the other
        // type's key does not stop it.
        const float fadeIn = fading ? 0.5f : a.seconds("FadeInTime");
        const float shown = fading ? a.seconds("duration") : 0.0f;
        if (a.refused())
            return;
        gx::Sprite* image = frameSprite(a.text("animationImage"));
        if (!image)
            return;
        place(image, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
        image->setOpacity(0);
        applyFilter(image, Filter::Linear);
        if (fading) {
            // With a "delayTime" of 1 and a "duration" of 2 this takes 1 + 0.5 + 2 + 0.5 = 4
            // seconds. A delay of 0 stays 0 here, whereas type 1 turns it into 0.5.
            image->runAction(gx::Sequence::create(gx::DelayTime::create(delay), gx::FadeIn::create(fadeIn),
                                                  gx::DelayTime::create(shown), gx::FadeOut::create(0.5f), nullptr));
            layer->addChild(image);
            return;
        }
        // The easing covers the whole sequence, wait included, so it slows the start. With the
        // defaults (0.5 + 2 = 2.5 seconds) the wait is the first fifth of the eased time, and the
        // fade begins after about 1 second instead of 0.5; the total stays 2.5.
        image->runAction(gx::EaseSineIn::create(
            gx::Sequence::create(gx::DelayTime::create(delay != 0.0f ? delay : 0.5f),
                                 gx::FadeIn::create(fadeIn != 0.0f ? fadeIn : 2.0f), nullptr)));
        layer->addChild(image);
        if (a.flag("specialForM8l19")) {
            if (gx::Sprite* background = imageSprite("menu8lesson19_moniqiBg2.png", PathRule::Name)) {
                place(background, gx::Vec2::ZERO, gx::Vec2::ZERO, kSecondTag);
                applyFilter(background, Filter::Linear);
                background->setVisible(false);
                background->runAction(gx::Sequence::create(gx::DelayTime::create(2.0f), gx::Show::create(), nullptr));
                // Z-order -1 puts this picture beneath the nodes the engine adds at 0, so it does
                // not cover the image fading in above.
                layer->addChild(background, -1);
            }
        }
        return;
    }
    case 4: {
        // An empty, hidden sprite carries the wait and is then handed to playSimulatorFrames,
        // which fills and shows it. The wait of 0.6 or 1 second outlasts the 0.3 second launch
        // zoom.
        gx::Sprite* holder = gx::Sprite::create();
        if (!holder)
            return;
        place(holder, gx::Vec2::ZERO, toScreen(a.point("imageLocation")), kMainTag);
        holder->setVisible(false);
        holder->runAction(gx::Sequence::create(
            gx::DelayTime::create(_global.course == 4 ? 1.0f : 0.6f),
            gx::CallFuncN::create([this, a](gx::Node* node) { playSimulatorFrames(a, static_cast<gx::Sprite*>(node)); }),
            nullptr));
        layer->addChild(holder);
        return;
    }
    case 5:
        playEffect(a.text("audioName"));
        return;
    case 6:
        playMusic(a.text("audioName"));
        return;
    case 8: {
        gx::Sprite* image = frameSprite(a.text("animationImage"));
        if (!image)
            return;
        place(image, gx::Vec2(0.5f, 0.5f), toScreen(a.point("animationPos")), kMainTag);
        applyFilter(image, Filter::Nearest);
        image->setVisible(false);
        // 180000 degrees in 500 seconds come to about one turn per second, long enough to look
        // endless during a step.
        image->runAction(gx::Sequence::create(gx::DelayTime::create(1.0f), gx::Show::create(),
                                              gx::RotateTo::create(500.0f, 180000.0f), nullptr));
        layer->addChild(image);
        return;
    }
    case 10: {
        gx::Sprite* star = frameSprite("movingStar.png");
        if (!star)
            return;
        place(star, gx::Vec2::ZERO, gx::Vec2::ZERO, kMainTag);
        applyFilter(star, Filter::Linear);
        star->setVisible(false);
        // MoveTo takes absolute positions, so the star goes right, back to the left and 260 units
        // down, then right again; with the first wait this takes 6 seconds.
        star->runAction(gx::Sequence::create(
            gx::DelayTime::create(1.0f), gx::Show::create(), gx::MoveTo::create(2.0f, toScreen(gx::Vec2(170, 0))),
            gx::MoveTo::create(1.0f, toScreen(gx::Vec2(0, -260))),
            gx::MoveTo::create(2.0f, toScreen(gx::Vec2(170, -260))), nullptr));
        layer->addChild(star);
        return;
    }
    default:
        return;
    }
}

// Plays numbered frames on the hidden holder made by launchSimulatorApp. The checks come before
// the sprite is shown, so a refused value or a missing frame leaves it hidden.
void StepAnimationEngine::playSimulatorFrames(StepAnimation a, gx::Sprite* sprite)
{
    const int count = a.count("imageCount");
    const float duration = a.seconds("duration");
    const int repeat = a.integerIn("repeatTime", 0, StepAnimation::kMaxRepeats);
    const float hold = a.seconds("holdTime");
    if (a.refused() || count < 1)
        return;
    // The key here is "isPng", while playFrameAnimation reads "isPNG"; the two are not
    // interchangeable.
    const bool files = a.flag("isPng");
    gx::Vector<gx::SpriteFrame*> frames;
    if (!collectFrames(a.text("imagePrefix"), 1, count, files, PathRule::Folder, frames))
        return;
    const int course = _global.course;
    // Image files default to nearest, except in course 4, where they are left unchanged. Sprite
    // frames default to linear, except in chapter 7 of course 5. An "aliasType" of 1 or 2
    // overrides either default.
    Filter filter = Filter::Unchanged;
    if (files)
        filter = course != 4 ? Filter::Nearest : Filter::Unchanged;
    else
        filter = course == 5 && _global.chapter == 7 ? Filter::Nearest : Filter::Linear;
    filter = aliasFilter(a, filter);
    for (gx::SpriteFrame* frame : frames)
        applyFilter(frame->getTexture(), filter);

    // "duration" is the time of each frame: 10 frames at 0.1 make a pass of 1 second.
    gx::Animation* animation = gx::Animation::createWithSpriteFrames(frames, duration, 1);
    sprite->setVisible(true);
    // An endless run has no end to act on, so "hideAfterAnimation" and "holdTime" have no effect
    // when "repeatTime" is 0.
    if (repeat == 0) {
        sprite->runAction(gx::RepeatForever::create(gx::Animate::create(animation)));
        return;
    }
    animation->setLoops(static_cast<unsigned int>(repeat));
    gx::Animate* animate = gx::Animate::create(animation);
    if (a.flag("hideAfterAnimation"))
        sprite->runAction(
            gx::Sequence::create(animate, gx::DelayTime::create(hold), gx::FadeOut::create(0.3f), nullptr));
    else
        sprite->runAction(animate);
}

// Shows the resuming picture, with the build bar and on request a turning circle, for 2 seconds,
// then hands over to onResumeFinished.
void StepAnimationEngine::playResumeCanvas(StepAnimation a, gx::Node* layer)
{
    // Checked before anything is added, so a refused position stops the whole kind, even when no
    // circle is asked for.
    const int circleX = a.coordinate("loadingImagePosX");
    if (a.refused())
        return;
    // Four frames of 0.6 seconds would take 2.4 seconds; the clear in onResumeFinished ends the
    // bar at 2 seconds, during its fourth frame.
    playFrameAnimation(buildBar("buildingBar", 4, 0.6f), layer);
    if (gx::Sprite* canvas = frameSprite(a.text("resumingImage"))) {
        place(canvas, gx::Vec2::ZERO, gx::Vec2::ZERO, kOverlayTag);
        applyFilter(canvas, Filter::Linear);
        canvas->runAction(gx::Sequence::create(gx::DelayTime::create(2.0f), gx::Hide::create(), nullptr));
        layer->addChild(canvas);
    }
    if (a.flag("shouldShowLoading")) {
        if (gx::Sprite* circle = imageSprite("loadingCircle.png", PathRule::Name)) {
            place(circle, gx::Vec2(0.5f, 0.5f), toScreen(gx::Vec2(static_cast<float>(circleX), 340)), kBarTag);
            // 720 degrees in 2 seconds are two full turns, ending together with the wait below.
            circle->runAction(gx::Sequence::create(gx::RotateBy::create(2.0f, 720.0f), gx::Hide::create(), nullptr));
            layer->addChild(circle);
        }
    }
    later(layer, 2.0f, [this, a, layer] { onResumeFinished(a, layer); });
}

void StepAnimationEngine::playResumeLivePreview(StepAnimation a, gx::Node* layer)
{
    if (gx::Sprite* preview = frameSprite(a.text("resumingImage"))) {
        place(preview, gx::Vec2::ZERO, gx::Vec2::ZERO, kOverlayTag);
        applyFilter(preview, Filter::Linear);
        preview->runAction(gx::Sequence::create(gx::DelayTime::create(1.5f), gx::Hide::create(), nullptr));
        layer->addChild(preview);
    }
    later(layer, 1.5f, [this, a, layer] { onResumeFinished(a, layer); });
}

// Ends both resume kinds: removes their nodes, then plays the frame animation that the same
// dictionary may also describe.
void StepAnimationEngine::onResumeFinished(StepAnimation a, gx::Node* layer)
{
    clearStepAnimations(layer);
    // Without a prefix there is nothing to play. On a step with a drag frame, a "repeatTime" of 0,
    // which playFrameAnimation would loop for ever, starts nothing either.
    if (a.text("imgPrefix").empty() || (a.flag("hasDragFrame") && a.integer("repeatTime") <= 0))
        return;
    // playFramePng2 does not read "repeatTime": it makes one pass and hides its sprite, whereas
    // playFrameAnimation repeats as the dictionary says.
    if (a.flag("isPng"))
        playFramePng2(a, layer);
    else
        playFrameAnimation(a, layer);
}
