#include "text/FontFNT.h"

#include "foundation/PurgeRegistry.h"

namespace gx {

void FontFNT::purgeCachedData()
{
    // No bitmap font is parsed yet, so the cache never exists.
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purge(PurgeStage::Text, &FontFNT::purgeCachedData);
}  // namespace

}  // namespace gx
