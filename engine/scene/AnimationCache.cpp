/*
 * Makes the shared cache on first request, looks animations up by name, and registers its
 * destruction for the purge at the Scene stage.
 */
#include "scene/AnimationCache.h"

#include <new>

#include "foundation/PurgeRegistry.h"
#include "scene/Animation.h"

namespace gx {

namespace {
AnimationCache* s_sharedAnimationCache = nullptr;
}

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache)
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    AnimationCache* cache = s_sharedAnimationCache;
    // The pointer is cleared before the release, so a getInstance call during destruction would
    // not return the dying cache.
    s_sharedAnimationCache = nullptr;
    if (cache)
        cache->release();
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeAnimationCache(PurgeStage::Scene, &AnimationCache::destroyInstance);
}  // namespace

AnimationCache::~AnimationCache() = default;

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    return _animations.at(name);
}

}  // namespace gx
