#include "scene/actions/Animate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Log.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace gx {

namespace {

// Shows a frame on the sprite. A blend function the sprite was given stays
// through the change; one that only followed the sprite's texture follows the
// frame's, as it does whenever a sprite's texture changes. Kept, it would draw
// a premultiplied sheet with the blending for straight alpha (a sprite made
// without a texture starts on a straight one): the frame's alpha applied twice,
// its translucent pixels too dark.
void showFrame(Sprite* sprite, SpriteFrame* frame)
{
    const BlendFunc blend = sprite->getBlendFunc();
    const bool given = blend != Texture2D::blendFuncFor(sprite->getTexture());
    sprite->setSpriteFrame(frame);
    if (given)
        sprite->setBlendFunc(blend);
}

}  // namespace

Animate* Animate::create(Animation* animation)
{
    auto* animate = new (std::nothrow) Animate();
    return autoreleasedOrNull(animate, animate && animate->initWithAnimation(animation));
}

Animate::~Animate()
{
    if (_animation)
        _animation->release();
    if (_origFrame)
        _origFrame->release();
    if (_frameDisplayedEvent)
        _frameDisplayedEvent->release();
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }

    const float singleDuration = animation->getDuration();
    if (!ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops())))
        return false;

    _nextFrame = 0;
    animation->retain();
    if (_animation)
        _animation->release();
    _animation = animation;
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(frames.size());

    // Each frame starts at the share of one play taken by the frames before
    // it. A play of no length puts every frame at its start.
    const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    float accumUnitsOfTime = 0.0f;
    for (AnimationFrame* frame : frames) {
        const float value =
            singleDuration > 0.0f ? (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration : 0.0f;
        accumUnitsOfTime += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
    return true;
}

Animate* Animate::clone() const
{
    return create(_animation->clone());
}

Animate* Animate::reverse() const
{
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* frame = *it;
        if (!frame)
            break;
        AnimationFrame* copy = frame->clone();
        if (copy)
            reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation)
        return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    auto* sprite = dynamic_cast<Sprite*>(target);

    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (sprite && _animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame)
            _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (_animation->getRestoreOriginalFrame() && sprite && _origFrame)
        showFrame(sprite, _origFrame);
    ActionInterval::stop();
}

void Animate::update(float t)
{
    // At t = 1 the last play runs to its last frame.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());

        // Eased progress can leave 0..1; the loop number stays in range.
        unsigned int loopNumber = 0;
        if (t >= 4294967296.0f)
            loopNumber = 4294967295u;
        else if (t > 0.0f)
            loopNumber = static_cast<unsigned int>(t);
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            ++_executedLoops;
        }

        // The progress within the current play.
        t = std::fmod(t, 1.0f);
    }

    auto* sprite = dynamic_cast<Sprite*>(_target);
    if (!sprite)
        return;

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const int numberOfFrames = static_cast<int>(std::min(frames.size(), _splitTimes.size()));
    for (int i = _nextFrame; i < numberOfFrames; ++i) {
        if (_splitTimes[static_cast<size_t>(i)] > t)
            break;

        AnimationFrame* frame = frames.at(static_cast<size_t>(i));
        _currFrameIndex = i;
        if (SpriteFrame* spriteFrame = frame->getSpriteFrame())
            showFrame(sprite, spriteFrame);

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            if (!_frameDisplayedEvent)
                _frameDisplayedEvent = new (std::nothrow) EventCustom(AnimationFrameDisplayedNotification);
            if (_frameDisplayedEvent) {
                _frameDisplayedEventInfo.target = _target;
                _frameDisplayedEventInfo.userInfo = &userInfo;
                _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
                Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
            }
        }
        _nextFrame = i + 1;
    }
}

}  // namespace gx
