// The step-animation engine of the lesson players: it turns a step's
// animation dictionary (StepAnimation) into sprites and timed actions on the
// lesson's content layer. Both players call playStepAnimation once per step
// and clearStepAnimations when they leave it; playStepExit plays the closing
// frames of the step being left and says how long the player must wait.
// The engine gives no completion signal.
//
// Every animation node is a child of the content layer, added at z-order 0
// in the order of its creation, tagged from 10000: 10000 covers and masks,
// 10001 on the kind's main sprites (numbered on where a kind makes several),
// 10002 a second sprite, 10003 an overlay, 10004 a progress bar or notice,
// 10005 the typing cursor or the device's top bar, 10006 the previous
// background of a code slide, 10008 a blinking image. The players' nodes it
// uses: 1990 the step background, 1991 the second background, 2000 the drag
// image.
//
// Main thread only. The singleton lives until the process ends; tests make
// engines of their own over a Global of their own.
#pragma once

#include <string>

#include "foundation/Value.h"
#include "foundation/Vector.h"
#include "foundation/Vec2.h"
#include "tutorials/steps/StepAnimation.h"

namespace gx {
class Node;
class Sprite;
class SpriteFrame;
class Texture2D;
}  // namespace gx

class Global;

class StepAnimationEngine {
public:
    // Tags of the engine's nodes and of the players' nodes it uses.
    static constexpr int kCoverTag = 10000;
    static constexpr int kMainTag = 10001;
    static constexpr int kSecondTag = 10002;
    static constexpr int kOverlayTag = 10003;
    static constexpr int kBarTag = 10004;
    static constexpr int kCursorTag = 10005;
    static constexpr int kPreviousBackgroundTag = 10006;
    static constexpr int kBlinkTag = 10008;
    // The last tag a clear reaches: the numbered sprites of the longest list
    // an animation may have.
    static constexpr int kLastTag = kMainTag + StepAnimation::kMaxItems;
    static constexpr int kBackgroundTag = 1990;
    static constexpr int kSecondBackgroundTag = 1991;
    static constexpr int kDragImageTag = 2000;

    // The engine of the application, over Global's singleton.
    static StepAnimationEngine* getInstance();

    explicit StepAnimationEngine(Global& global);
    StepAnimationEngine(const StepAnimationEngine&) = delete;
    StepAnimationEngine& operator=(const StepAnimationEngine&) = delete;

    // ---- entry points -----------------------------------------------------------
    // Stops the layer's actions, clears the animation nodes, then plays the
    // kind "aniType" names when "count" is above 0. `location` is the step's
    // point in design units (null reads as the origin); `step` is 1-based.
    void playStepAnimation(const gx::ValueMap& animation, gx::Node* layer, const gx::Vec2* location, int step);
    // Removes the layer's scheduled callbacks and every animation node
    // (tags kCoverTag to kLastTag), stopping their actions first.
    void clearStepAnimations(gx::Node* layer);
    // Plays the exit frames of a step's dictionary ("count" above 0 and
    // "type" 99) on the drag image and returns the seconds the player waits
    // before the next step; 0 when there is nothing to play.
    float playStepExit(const gx::ValueMap& animation, gx::Node* layer);

    // ---- engine state -------------------------------------------------------------
    int framePngCount = 0;   // frames of the running "framePng" / "framePng2"
    int framePngIndex = 0;   // the frame it shows now
    int dragFrameShown = 0;  // the drag frame shown last (drag steps)
    std::string framePngPrefix;

    // ---- frame sequences (StepFrameKinds.cpp) --------------------------------------
    void playFrameAnimation(StepAnimation a, gx::Node* layer);
    void onChangeBackground(StepAnimation a, gx::Node* layer);
    void playFrameAppend(StepAnimation a, gx::Node* layer);
    void playFrameBlink(StepAnimation a, gx::Node* layer, int step);
    void playFramePng(StepAnimation a, gx::Node* layer);
    void stepFramePngCycle(gx::Sprite* sprite);
    void playFramePng2(StepAnimation a, gx::Node* layer);
    void stepFramePngForward(gx::Sprite* sprite);
    void stepFramePngBackward(gx::Sprite* sprite);
    void playCodeCursor(StepAnimation a, gx::Node* layer);
    // The two kinds built into the dispatcher: "m1l8_ani1" and "progressBar".
    void playProgressFrames(StepAnimation a, gx::Node* layer);
    void playProgressBar(StepAnimation a, gx::Node* layer);

    // ---- motion, fades and sounds (StepMotionKinds.cpp) ----------------------------
    void playRotate(StepAnimation a, gx::Node* layer);
    void playFadeIn(StepAnimation a, gx::Node* layer);
    void playFadeOut(StepAnimation a, gx::Node* layer);
    void playFadeInOut(StepAnimation a, gx::Node* layer);
    void playMoveInMask(StepAnimation a, gx::Node* layer);
    void playMoveAndScale(StepAnimation a, gx::Node* layer);
    void playMoveSequence(StepAnimation a, gx::Node* layer);
    void playFadeInAndRotation(StepAnimation a, gx::Node* layer);
    void playMoveInOneSequence(StepAnimation a, gx::Node* layer);
    void playFadeInSequence(StepAnimation a, gx::Node* layer);
    void playStepAudio(StepAnimation a, gx::Node* layer);
    void playStepMusic(StepAnimation a, gx::Node* layer);

    // ---- the code-typing slide (StepSlideKind.cpp) ---------------------------------
    void playSlideAndCursor(StepAnimation a, gx::Node* layer, gx::Vec2 location, int step);
    void removeSlideBar(gx::Node* bar);

    // ---- build, run and the simulated device (StepBuildKinds.cpp) ------------------
    void playRunAndStop(StepAnimation a, gx::Node* layer);
    void showRunFrame(StepAnimation a, gx::Node* node);
    void playSimulator(StepAnimation a, gx::Node* layer);
    void showBuildSucceeded(StepAnimation a, gx::Node* layer);
    void showSimulator(StepAnimation a, gx::Node* layer);
    void launchSimulatorApp(StepAnimation a, gx::Node* layer);
    void playSimulatorFrames(StepAnimation a, gx::Sprite* sprite);
    void playResumeCanvas(StepAnimation a, gx::Node* layer);
    void playResumeLivePreview(StepAnimation a, gx::Node* layer);
    void onResumeFinished(StepAnimation a, gx::Node* layer);

    // ---- shared rules ----------------------------------------------------------------
    // Where a kind finds an image file: by course (course 1: the name through
    // the search paths; other courses: the lesson folder), by lesson (the
    // lesson folder for a downloaded lesson, else the name), always in the
    // lesson folder, or by the name alone (a file of the package).
    enum class PathRule { ByCourse, ByLesson, Folder, Name };
    // The path an image file is loaded from; empty, with one log line, when
    // the name is not a plain file name.
    std::string imagePath(const std::string& file, PathRule rule) const;
    // "%s%i.png" of a prefix and a number.
    static std::string numberedName(const std::string& prefix, int number);

private:
    enum class Filter { Unchanged, Linear, Nearest };

    // The sprite of a sprite frame; null, with one log line, when the
    // sprite-frame cache has none of that name.
    gx::Sprite* frameSprite(const std::string& name) const;
    gx::SpriteFrame* spriteFrame(const std::string& name) const;
    // The texture of an image file; null, with one log line, when the name is
    // refused or the file does not load.
    gx::Texture2D* imageTexture(const std::string& file, PathRule rule) const;
    // A sprite of a whole image file; null as for imageTexture.
    gx::Sprite* imageSprite(const std::string& file, PathRule rule) const;
    // An image file as a frame of the lesson's design size.
    gx::SpriteFrame* imageFrame(const std::string& file, PathRule rule) const;
    // The frames "%s%i.png" for the numbers from `first` to `last` (counting
    // down when first > last): sprite frames, or image files by `rule`.
    // False, with one log line, when one is missing.
    bool collectFrames(const std::string& prefix, int first, int last, bool files, PathRule rule,
                       gx::Vector<gx::SpriteFrame*>& frames) const;
    // True when the image files "%s%i.png" from `first` to `last` exist;
    // false, with one log line, for the first that does not.
    bool imagesExist(const std::string& prefix, int first, int last, PathRule rule) const;
    // Gives the sprite the texture and shows all of it.
    static void showTexture(gx::Sprite* sprite, gx::Texture2D* texture);
    // Replaces the layer child's texture by the image file; false, with one
    // log line, when the file does not load (the node is left as it was).
    bool replaceTexture(gx::Node* node, const std::string& file, PathRule rule, bool removeOld) const;
    static void applyFilter(gx::Texture2D* texture, Filter filter);
    static void applyFilter(gx::Sprite* sprite, Filter filter);
    // "aliasType" 1 linear, 2 nearest, anything else the given default.
    static Filter aliasFilter(const StepAnimation& a, Filter otherwise);
    // Anchor, position, tag and the design scale.
    void place(gx::Node* node, const gx::Vec2& anchor, const gx::Vec2& position, int tag) const;
    gx::Vec2 toScreen(const gx::Vec2& point) const;
    gx::Vec2 designScale() const;
    // The folder of the current lesson in the writable folder, with a
    // trailing "/".
    std::string lessonFolder() const;
    // Plays a sound from the lesson data: a plain file name, else one log line.
    void playEffect(const std::string& file) const;
    void playMusic(const std::string& file) const;

    Global& _global;
};
