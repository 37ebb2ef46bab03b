#include "text/FontAtlasCache.h"

namespace gx {

void FontAtlasCache::purgeCachedData()
{
    // No font atlas is made yet, so the cache is always empty.
}

}  // namespace gx
