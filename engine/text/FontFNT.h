// Bitmap fonts (".fnt" files).
#pragma once

namespace gx {

class FontFNT {
public:
    // Deletes the process-wide cache of parsed bitmap-font configurations,
    // releasing every entry; nothing when there is no cache.
    static void purgeCachedData();
};

}  // namespace gx
