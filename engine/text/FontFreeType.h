// TrueType fonts through FreeType.
#pragma once

namespace gx {

class FontFreeType {
public:
    // Shuts the TrueType library down and forgets the loaded font data, when
    // the library was initialised; otherwise nothing.
    static void shutdownFreeType();
};

}  // namespace gx
