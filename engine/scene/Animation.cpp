/*
 * Builds animations as lists of frames, each pairing a sprite frame with a length in delay units
 * and user data. The create methods allocate and initialise an object and return it autoreleased,
 * or null on failure. An animation keeps the sum of its frames' units beside the seconds per unit,
 * so both init methods must add up what they store.
 */
#include "scene/Animation.h"

#include <new>

#include "scene/SpriteFrame.h"

namespace gx {

const char* const AnimationFrameDisplayedNotification = "GXAnimationFrameDisplayedNotification";

// ============================================================ AnimationFrame

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    auto* frame = new (std::nothrow) AnimationFrame();
    return autoreleasedOrNull(frame, frame && frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo));
}

AnimationFrame::~AnimationFrame()
{
    if (_spriteFrame)
        _spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    if (frame == _spriteFrame)
        return;
    // Retained before the old frame is released, in case the old one holds the last other
    // reference to the new one.
    if (frame)
        frame->retain();
    if (_spriteFrame)
        _spriteFrame->release();
    _spriteFrame = frame;
}

AnimationFrame* AnimationFrame::clone() const
{
    // The sprite frame is cloned as well, so changing it in the copy leaves this frame's
    // untouched.
    SpriteFrame* frame = _spriteFrame ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

// ================================================================= Animation

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    return autoreleasedOrNull(animation, animation && animation->initWithSpriteFrames(frames, delay, loops));
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    auto* animation = new (std::nothrow) Animation();
    return autoreleasedOrNull(animation,
                              animation && animation->initWithAnimationFrames(frames, delayPerUnit, loops));
}

Animation::~Animation() = default;

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops)
{
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* spriteFrame : frames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        // A frame that could not be made is left out of both the list and the sum, so the two
        // still agree. Four sprite frames normally give a total of 4 units.
        if (!frame)
            continue;
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops)
{
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // Frames may differ in length: units of 1, 2.5 and 0.5 add up to 4.
    for (AnimationFrame* frame : _frames)
        _totalDelayUnits += frame->getDelayUnits();
    return true;
}

Animation* Animation::clone() const
{
    // The copy lists the same AnimationFrame objects, so a change to one of them shows in both
    // animations.
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    // The restore flag is not a parameter of create and has to be carried over separately.
    if (copy)
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

}  // namespace gx
