// The process-wide cache of font atlases.
#pragma once

#include <string>
#include <unordered_map>

#include "foundation/Vec2.h"
#include "text/TTFConfig.h"

namespace gx {

class Font;
class FontAtlas;
class Texture2D;

// One atlas per font description, found by a key string ("%.2f %d %s" of
// size, outline and file for TrueType, "df ..." with distance fields,
// "%.2f %.2f %s" of the image offset and file for bitmap fonts,
// "name:%u_%d_%d_%d" and "%d %d %d %s" for character maps, the file name for
// character-map property lists). The cache holds one reference to every atlas
// it maps; each get hands the caller one more, which the caller gives back
// with releaseFontAtlas.
//
// Main thread only.
class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    // Null when the font or its atlas cannot be made.
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives back the caller's reference; an atlas that only the cache holds
    // afterwards is dropped from the cache and freed. False for null.
    static bool releaseFontAtlas(FontAtlas* atlas);

    // Empties the cache. Atlases that labels still hold drop their glyphs and
    // have their labels draw again from new atlases (TrueType), or live on
    // with their labels; the others are freed.
    static void purgeCachedData();

    // The number of atlases mapped (for tests).
    static size_t size();

private:
    static FontAtlas* find(const std::string& key);
    static FontAtlas* insert(const std::string& key, FontAtlas* atlas);
    // The font's new atlas, mapped under the key; null for a null font or
    // atlas.
    static FontAtlas* makeAtlas(const std::string& key, Font* font);
};

}  // namespace gx
