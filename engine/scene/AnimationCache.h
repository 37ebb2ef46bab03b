// The process-wide store of named animations.
#pragma once

#include <string>

#include "foundation/Map.h"
#include "foundation/Ref.h"

namespace gx {

class Animation;

// Animations by name. Nothing in this system stores one, so every look-up
// answers null; sprites ask it when told to show a frame of a named
// animation. Main thread only.
class AnimationCache : public Ref {
public:
    // Made on first use.
    static AnimationCache* getInstance();
    // Releases the cache and forgets it (the director's reset); the next
    // getInstance makes a new one.
    static void destroyInstance();

    ~AnimationCache() override;

    // The animation stored under `name`, or null.
    Animation* getAnimation(const std::string& name) const;

private:
    AnimationCache() = default;

    Map<std::string, Animation*> _animations;
};

}  // namespace gx
