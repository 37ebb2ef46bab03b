#include "text/FontFreeType.h"

#include "foundation/PurgeRegistry.h"

namespace gx {

void FontFreeType::shutdownFreeType()
{
    // The TrueType library is initialised by the first TrueType font, which
    // cannot be loaded yet.
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purge(PurgeStage::TextLibraries, &FontFreeType::shutdownFreeType);
}  // namespace

}  // namespace gx
