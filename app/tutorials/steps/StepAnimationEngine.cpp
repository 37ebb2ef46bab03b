// The engine's entry points (dispatch, clearing, the step exit) and the
// rules its kinds share: image names and paths, sprite frames, filtering,
// placing and sounds.
#include "tutorials/steps/StepAnimationEngine.h"

#include <functional>

#include "core/Global.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/Vector.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "foundation/Director.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "scene/actions/ActionInstant.h"
#include "scene/actions/ActionInterval.h"

namespace {

// What a kind function is called with.
struct Call {
    // The references hold only while the kind function runs, since the animation is a local of
    // playStepAnimation(). A kind that leaves delayed work behind must copy what it needs, as
    // playStepExit() does with its frames.
    StepAnimationEngine& engine;
    const StepAnimation& animation;
    gx::Node* layer;
    gx::Vec2 location;
    int step;
};

using KindFunction = void (*)(const Call&);

// One row of the dispatch table. The lambdas in it capture nothing, which is what lets them
// convert to plain function pointers.
struct Kind {
    // Compared as a whole with "aniType", so "frame" does not catch "frameBlink" and the order of
    // the rows does not change which kind plays.
    const char* name;
    KindFunction play;
};

// Every kind, in the order the dispatcher tests the names.
const Kind kKinds[] = {
    {"frame", [](const Call& c) { c.engine.playFrameAnimation(c.animation, c.layer); }},
    {"frameAppend", [](const Call& c) { c.engine.playFrameAppend(c.animation, c.layer); }},
    {"frameBlink", [](const Call& c) { c.engine.playFrameBlink(c.animation, c.layer, c.step); }},
    {"framePng", [](const Call& c) { c.engine.playFramePng(c.animation, c.layer); }},
    {"framePng2", [](const Call& c) { c.engine.playFramePng2(c.animation, c.layer); }},
    {"rotate", [](const Call& c) { c.engine.playRotate(c.animation, c.layer); }},
    {"fadeIn", [](const Call& c) { c.engine.playFadeIn(c.animation, c.layer); }},
    {"fadeOut", [](const Call& c) { c.engine.playFadeOut(c.animation, c.layer); }},
    {"fadeInOut", [](const Call& c) { c.engine.playFadeInOut(c.animation, c.layer); }},
    {"moveInMask", [](const Call& c) { c.engine.playMoveInMask(c.animation, c.layer); }},
    {"moveAndScale", [](const Call& c) { c.engine.playMoveAndScale(c.animation, c.layer); }},
    {"playAudio", [](const Call& c) { c.engine.playStepAudio(c.animation, c.layer); }},
    {"playBackgroundMusic", [](const Call& c) { c.engine.playStepMusic(c.animation, c.layer); }},
    {"codeCursor", [](const Call& c) { c.engine.playCodeCursor(c.animation, c.layer); }},
    {"moniqi", [](const Call& c) { c.engine.playSimulator(c.animation, c.layer); }},
    {"slideAndCursor", [](const Call& c) { c.engine.playSlideAndCursor(c.animation, c.layer, c.location, c.step); }},
    {"resumeCanvas", [](const Call& c) { c.engine.playResumeCanvas(c.animation, c.layer); }},
    {"resumeLivePreview", [](const Call& c) { c.engine.playResumeLivePreview(c.animation, c.layer); }},
    {"runAndStop", [](const Call& c) { c.engine.playRunAndStop(c.animation, c.layer); }},
    {"moveSequence", [](const Call& c) { c.engine.playMoveSequence(c.animation, c.layer); }},
    {"fadeInAndRotation", [](const Call& c) { c.engine.playFadeInAndRotation(c.animation, c.layer); }},
    {"moveInOneSequence", [](const Call& c) { c.engine.playMoveInOneSequence(c.animation, c.layer); }},
    {"fadeInSequence", [](const Call& c) { c.engine.playFadeInSequence(c.animation, c.layer); }},
    {"m1l8_ani1", [](const Call& c) { c.engine.playProgressFrames(c.animation, c.layer); }},
    {"progressBar", [](const Call& c) { c.engine.playProgressBar(c.animation, c.layer); }},
};

// The exit frames' marker in a step's dictionary.
constexpr int kExitType = 99;

}  // namespace

StepAnimationEngine* StepAnimationEngine::getInstance()
{
    // Never destroyed: actions may call it while the process ends.
    static StepAnimationEngine* const instance = new StepAnimationEngine(*Global::getInstance());
    return instance;
}

// Keeps a reference, so the Global passed in has to outlive the engine.
StepAnimationEngine::StepAnimationEngine(Global& global) : _global(global) {}

// ---- entry points -------------------------------------------------------------------

void StepAnimationEngine::playStepAnimation(const gx::ValueMap& animation, gx::Node* layer, const gx::Vec2* location,
                                            int step)
{
    if (!layer)
        return;
    // Cancels the delayed follow-ups that earlier kinds left on the layer.
    if (layer->getNumberOfRunningActions() > 0)
        layer->stopAllActions();
    // Needed in addition to stopping the actions above, because clearStepAnimations() leaves the
    // layer's own actions alone.
    clearStepAnimations(layer);

    const StepAnimation a(animation);
    // Tested after the clearing, so a step without an animation still wipes what the previous step
    // left on the layer.
    if (a.integer("count") < 1)
        return;
    const std::string kind = a.text("aniType");
    for (const Kind& k : kKinds) {
        if (kind == k.name) {
            // A null location reaches the kinds as the origin, so they need no test of their own.
            k.play(Call{*this, a, layer, location ? *location : gx::Vec2::ZERO, step});
            return;
        }
    }
    // Drag steps name their drag mode here; the players animate those.
    if (kind.find("drag") == std::string::npos)
        gx::log("StepAnimationEngine: no animation kind \"%s\"", kind.c_str());
}

void StepAnimationEngine::clearStepAnimations(gx::Node* layer)
{
    if (!layer)
        return;
    // Takes away whatever is scheduled on the layer, not just the animations' callbacks. A timer
    // that the layer needs for itself has to be scheduled again afterwards.
    layer->unscheduleAllCallbacks();
    // Every node of every animation goes, also a second node of one tag (a
    // kind that chains to another) and the numbered sprites of long lists.
    std::vector<gx::Node*> found;
    // Collected first and removed in a second loop, because removing a child changes the list
    // being walked.
    for (gx::Node* child : layer->getChildren()) {
        // The tag range, both ends included, is what marks a node as belonging to an animation. A
        // new kind must tag its nodes within it or they stay on the layer; only direct children
        // are looked at.
        if (child->getTag() >= kCoverTag && child->getTag() <= kLastTag)
            found.push_back(child);
    }
    for (gx::Node* child : found) {
        // Callbacks and actions are stopped by hand because the removal below is told not to clean
        // up.
        child->unscheduleAllCallbacks();
        if (child->getNumberOfRunningActions() > 0)
            child->stopAllActions();
        child->removeFromParentAndCleanup(false);
    }
}

// Plays the closing frames on the drag image and returns how long they take in seconds, so the
// caller can wait that long. A return of 0 means that nothing was started.
float StepAnimationEngine::playStepExit(const gx::ValueMap& animation, gx::Node* layer)
{
    const StepAnimation a(animation);
    if (!layer || a.integer("count") <= 0 || a.integer("type") != kExitType)
        return 0.0f;
    // A count outside 0 to kMaxItems refuses the dictionary, and this returns before the layer is
    // touched. A missing "aniCount" reads as 0 and is not refused: the image is still moved and
    // 0.2 is returned.
    const int frames = a.count("aniCount");
    if (a.refused())
        return 0.0f;
    if (layer->getNumberOfRunningActions() > 0)
        layer->stopAllActions();
    clearStepAnimations(layer);

    // Looked up after the clearing, so the drag image's tag must lie outside the range that
    // clearStepAnimations() removes.
    gx::Node* image = layer->getChildByTag(kDragImageTag);
    if (!image) {
        gx::log("StepAnimationEngine: the exit frames need the drag image (tag %d)", kDragImageTag);
        return 0.0f;
    }
    // Puts the image's lower left corner on its parent's origin, wherever the image was before, so
    // the frames are shown from there.
    image->setAnchorPoint(gx::Vec2::ZERO);
    image->setPosition(gx::Vec2::ZERO);

    const std::string prefix = a.text("prefixName");
    // Passed on as text: a missing key gives the empty text, which reads as
    // true, so the frames are then image files.
    const std::string isPng = a.text("isPNG");
    gx::Vector<gx::FiniteTimeAction*> actions;
    actions.pushBack(gx::DelayTime::create(0.2f));
    for (int i = 1; i <= frames; ++i) {
        StepAnimation frame;
        frame.set("frame", gx::Value(prefix + std::to_string(i) + ".png"));
        frame.set("isPNG", gx::Value(isPng));
        // The frame dictionary is captured by value because the action runs long after this loop's
        // variable is gone; capturing `this` relies on the engine outliving the action.
        actions.pushBack(gx::CallFuncN::create([this, frame](gx::Node* node) { showRunFrame(frame, node); }));
        actions.pushBack(gx::DelayTime::create(0.5f));
    }
    image->runAction(gx::Sequence::create(actions));
    // Must match the delays queued above: with 4 frames, 0.2 + 4 * 0.5 = 2.2 seconds, which
    // includes the half second the last frame stays.
    return 0.2f + 0.5f * static_cast<float>(frames);
}

// ---- shared rules ------------------------------------------------------------------------

std::string StepAnimationEngine::numberedName(const std::string& prefix, int number)
{
    // No zero padding: prefix "run" and number 3 give "run3.png", and number 10 gives "run10.png".
    return prefix + std::to_string(number) + ".png";
}

std::string StepAnimationEngine::lessonFolder() const
{
    // Built anew on each call, so it follows the lesson that is current in Global. The trailing
    // "/" lets callers append a file name directly.
    return gx::FileUtils::getInstance()->getWritablePath() + _global.tutorialResourceName() + "/";
}

std::string StepAnimationEngine::imagePath(const std::string& file, PathRule rule) const
{
    // Tested on the finished name, so a prefix from the lesson data that holds a folder separator
    // is caught here as well.
    if (!isPlainFileName(file)) {
        gx::log("StepAnimationEngine: \"%s\" is not a file name of the lesson", file.c_str());
        return std::string();
    }
    // The rules other than Name start out as "in the folder", and the two conditional ones then
    // decide again: ByCourse keeps it for any course but 1, ByLesson asks whether the lesson is a
    // downloaded one.
    bool inFolder = rule != PathRule::Name;
    if (rule == PathRule::ByCourse)
        inFolder = _global.course != 1;
    else if (rule == PathRule::ByLesson)
        inFolder = Global::lessonNeedsDownload(_global.course, _global.chapter, _global.lesson) != 0;
    return inFolder ? lessonFolder() + file : file;
}

gx::SpriteFrame* StepAnimationEngine::spriteFrame(const std::string& name) const
{
    gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    // The miss is logged here, so callers can simply stop on null without a message of their own.
    if (!frame)
        gx::log("StepAnimationEngine: no sprite frame \"%s\"", name.c_str());
    return frame;
}

gx::Sprite* StepAnimationEngine::frameSprite(const std::string& name) const
{
    gx::SpriteFrame* frame = spriteFrame(name);
    return frame ? gx::Sprite::createWithSpriteFrame(frame) : nullptr;
}

gx::Texture2D* StepAnimationEngine::imageTexture(const std::string& file, PathRule rule) const
{
    const std::string path = imagePath(file, rule);
    // An empty path means the name was refused and already logged, so the texture cache is not
    // asked.
    if (path.empty())
        return nullptr;
    // A file that does not load has been named, with the reason, by the cache.
    return gx::Director::getInstance()->getTextureCache()->addImage(path);
}

gx::Sprite* StepAnimationEngine::imageSprite(const std::string& file, PathRule rule) const
{
    gx::Texture2D* texture = imageTexture(file, rule);
    return texture ? gx::Sprite::createWithTexture(texture) : nullptr;
}

gx::SpriteFrame* StepAnimationEngine::imageFrame(const std::string& file, PathRule rule) const
{
    gx::Texture2D* texture = imageTexture(file, rule);
    if (!texture)
        return nullptr;
    // The rectangle comes from the lesson's design size, not from the texture, so frames made here
    // share one size while that setting stays the same. showTexture() goes by the texture's own
    // size instead.
    const gx::Size& size = _global.lessonDesignSize;
    return gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, size.width, size.height));
}

bool StepAnimationEngine::collectFrames(const std::string& prefix, int first, int last, bool files, PathRule rule,
                                        gx::Vector<gx::SpriteFrame*>& frames) const
{
    // Allows a run to be played backwards: first 3 and last 1 collect 3, 2, 1, and equal ends
    // collect a single frame.
    const int direction = first <= last ? 1 : -1;
    for (int i = first;; i += direction) {
        const std::string name = numberedName(prefix, i);
        gx::SpriteFrame* frame = files ? imageFrame(name, rule) : spriteFrame(name);
        // Stops at the first missing frame but leaves those already collected in `frames`, so the
        // caller must go by the return value and not by the size.
        if (!frame)
            return false;
        frames.pushBack(frame);
        // The end is tested after the frame is added, which includes `last` in either direction
        // without a comparison that depends on the sign.
        if (i == last)
            return true;
    }
}

bool StepAnimationEngine::imagesExist(const std::string& prefix, int first, int last, PathRule rule) const
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    // Counts upward only, unlike collectFrames(); when first is above last there is nothing to
    // check and the answer is true.
    for (int i = first; i <= last; ++i) {
        const std::string path = imagePath(numberedName(prefix, i), rule);
        if (path.empty())
            return false;
        // Asks for the files without loading a texture, so a long sequence can be checked as a
        // whole before any of it is shown.
        if (!files->isFileExist(path)) {
            gx::log("StepAnimationEngine: the image \"%s\" is missing", path.c_str());
            return false;
        }
    }
    return true;
}

void StepAnimationEngine::showTexture(gx::Sprite* sprite, gx::Texture2D* texture)
{
    sprite->setTexture(texture);
    // The rectangle has to follow the texture: a sprite made for a 100 by 50 image would otherwise
    // show just that part of a 200 by 80 one. The texture must not be null, as its size is read
    // here.
    sprite->setTextureRect(gx::Rect(gx::Vec2::ZERO, texture->getContentSize()));
}

bool StepAnimationEngine::replaceTexture(gx::Node* node, const std::string& file, PathRule rule, bool removeOld) const
{
    auto* sprite = dynamic_cast<gx::Sprite*>(node);
    // Covers a null node as well as one that is not a sprite, since the cast gives null for both.
    if (!sprite)
        return false;
    // Loaded before the old texture is given up, so a failed load leaves the sprite showing what
    // it had.
    gx::Texture2D* texture = imageTexture(file, rule);
    if (!texture)
        return false;
    gx::Texture2D* old = sprite->getTexture();
    // When the same file is asked for again the cache can return the very texture on show; without
    // the comparison it would be dropped from the cache while still in use.
    if (removeOld && old && old != texture)
        gx::Director::getInstance()->getTextureCache()->removeTexture(old);
    showTexture(sprite, texture);
    return true;
}

void StepAnimationEngine::applyFilter(gx::Texture2D* texture, Filter filter)
{
    // The filter is a property of the texture, not of the sprite. Other sprites that share the
    // texture change with it, and it stays until another filter is set.
    if (!texture || filter == Filter::Unchanged)
        return;
    if (filter == Filter::Nearest)
        texture->setAliasTexParameters();
    else
        texture->setAntiAliasTexParameters();
}

void StepAnimationEngine::applyFilter(gx::Sprite* sprite, Filter filter)
{
    if (sprite)
        applyFilter(sprite->getTexture(), filter);
}

StepAnimationEngine::Filter StepAnimationEngine::aliasFilter(const StepAnimation& a, Filter otherwise)
{
    // A missing "aliasType" reads as 0 and so, like any value but 1 and 2, leaves the choice to
    // the caller's default.
    switch (a.integer("aliasType")) {
    case 1:
        return Filter::Linear;
    case 2:
        return Filter::Nearest;
    default:
        return otherwise;
    }
}

gx::Vec2 StepAnimationEngine::designScale() const
{
    return _global.designScale();
}

gx::Vec2 StepAnimationEngine::toScreen(const gx::Vec2& point) const
{
    return _global.scaleToScreen(point);
}

void StepAnimationEngine::place(gx::Node* node, const gx::Vec2& anchor, const gx::Vec2& position, int tag) const
{
    node->setAnchorPoint(anchor);
    // The position is used as given, so a point in design units has to go through toScreen()
    // first. The node is not added to a parent here.
    node->setPosition(position);
    // A tag from kCoverTag to kLastTag is what lets clearStepAnimations() find the node again once
    // it is a child of the layer.
    node->setTag(tag);
    _global.applyDesignScale(node);
}

void StepAnimationEngine::playEffect(const std::string& file) const
{
    // An empty name means the step has no sound, which is normal and not logged.
    if (file.empty())
        return;
    // The bare name is handed on without the lesson folder, unlike image files, which go through
    // imagePath().
    if (isPlainFileName(file))
        _global.playEffect(file);
    else
        gx::log("StepAnimationEngine: the sound \"%s\" is not a file name of the package", file.c_str());
}

void StepAnimationEngine::playMusic(const std::string& file) const
{
    if (file.empty())
        return;
    // The same rule as for effects: a name with a folder separator or a control character is
    // logged and not played.
    if (isPlainFileName(file))
        _global.playBackgroundMusic(file);
    else
        gx::log("StepAnimationEngine: the music \"%s\" is not a file name of the package", file.c_str());
}
