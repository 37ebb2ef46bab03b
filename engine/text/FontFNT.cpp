#include "text/FontFNT.h"

namespace gx {

void FontFNT::purgeCachedData()
{
    // No bitmap font is parsed yet, so the cache never exists.
}

}  // namespace gx
