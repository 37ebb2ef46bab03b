#include "text/FontAtlasCache.h"

#include "foundation/PurgeRegistry.h"

namespace gx {

void FontAtlasCache::purgeCachedData()
{
    // No font atlas is made yet, so the cache is always empty.
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purge(PurgeStage::Text, &FontAtlasCache::purgeCachedData);
}  // namespace

}  // namespace gx
