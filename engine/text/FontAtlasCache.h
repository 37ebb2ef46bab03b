// The process-wide cache of font atlases.
#pragma once

namespace gx {

class FontAtlasCache {
public:
    // Releases every cached atlas and empties the cache; atlases that others
    // still hold drop their glyph textures and rebuild them on demand.
    static void purgeCachedData();
};

}  // namespace gx
