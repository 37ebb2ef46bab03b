// The action that plays a frame animation on a sprite.
#pragma once

#include <vector>

#include "scene/actions/ActionInterval.h"
#include "scene/Animation.h"

namespace gx {

class EventCustom;
class SpriteFrame;

// Shows the frames of an animation on its target, which must be a Sprite
// (other targets are left alone). Each frame appears when the progress
// within the current play reaches its split time (the share of the play
// taken by the frames before it). A blend function the sprite was given
// stays through the frames; one that followed its texture follows the
// texture of each frame shown. The action lasts one play x loops; at its
// end the last frame stays, unless the animation restores the original
// frame, in which case stopping puts back the frame the sprite showed at
// the start.
class Animate : public ActionInterval {
public:
    // Null for a null animation (logged).
    static Animate* create(Animation* animation);

    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    // The index of the frame shown last (-1 before the first).
    int getCurrentFrameIndex() const { return _currFrameIndex; }
    // The progress within one play at which each frame appears.
    const std::vector<float>& getSplitTimes() const { return _splitTimes; }

    // An animate of a clone of the animation.
    Animate* clone() const override;
    // An animate of a new animation with clones of the frames in reverse
    // order.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    int _currFrameIndex = -1;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrame::DisplayedEventInfo _frameDisplayedEventInfo;
};

}  // namespace gx
