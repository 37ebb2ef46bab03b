// Frame animations: a list of sprite frames, each shown for a number of
// delay units, played by the Animate action (scene/Animate.h).
#pragma once

#include "foundation/Ref.h"
#include "foundation/Value.h"
#include "foundation/Vector.h"
#include "scene/actions/Action.h"

namespace gx {

class Node;
class SpriteFrame;

// One frame of an animation: a sprite frame (retained), how many delay units
// it lasts and a dictionary of user information. When a frame with user
// information is shown, Animate dispatches the custom event
// AnimationFrameDisplayedNotification with a DisplayedEventInfo as its user
// data.
class AnimationFrame : public Ref, public Clonable {
public:
    // What the frame-shown event carries: the animated node and the user
    // information of the frame just shown (owned by the frame).
    struct DisplayedEventInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    // A new frame, autoreleased; null when allocation fails.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    // Retains the sprite frame and copies the user information.
    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    // A new frame with a clone of the sprite frame, the same delay units and
    // a copy of the user information, autoreleased.
    AnimationFrame* clone() const override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);

    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }

    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

// The name of the custom event dispatched when a frame with user
// information is shown.
extern const char* const AnimationFrameDisplayedNotification;

// An ordered list of animation frames (retained), the length of one delay
// unit in seconds and the number of plays. One play lasts
// total delay units x delay per unit.
class Animation : public Ref, public Clonable {
public:
    // An animation showing each sprite frame for one delay unit of `delay`
    // seconds, played `loops` times; autoreleased.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    // An animation sharing the given frames (retained, not copied);
    // autoreleased.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops = 1);

    ~Animation() override;

    // Appends one frame of 1 delay unit with empty user information per
    // sprite frame. Always true.
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    // Takes the frames (shared) and adds their delay units to the total.
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops);

    // An animation with the same frames (shared), delay per unit, loops and
    // restore flag, autoreleased.
    Animation* clone() const override;

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    // The length of one play in seconds.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }

    // Whether an Animate puts the sprite's frame from before its start back
    // when it stops.
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    // The number of plays. Set it before making an Animate of the
    // animation: the action's duration is fixed when it is made.
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

protected:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    unsigned int _loops = 0;
};

}  // namespace gx
