#include "text/FontFreeType.h"

namespace gx {

void FontFreeType::shutdownFreeType()
{
    // The TrueType library is initialised by the first TrueType font, which
    // cannot be loaded yet.
}

}  // namespace gx
