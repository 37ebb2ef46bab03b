/*
 * Shares one font atlas among all callers that ask for the same font description. A getter builds
 * a key from its arguments, looks it up with find and, on a miss, passes a new font to makeAtlas,
 * which has the font build its atlas and maps the result. The shared state is one map of raw
 * pointers whose references are counted by hand, so a successful get must be paired with one
 * releaseFontAtlas. A purge takes the whole map away first and then works through the old entries.
 */
#include "text/FontAtlasCache.h"

#include "foundation/PurgeRegistry.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "text/FontAtlas.h"
#include "text/FontCharMap.h"
#include "text/FontFNT.h"
#include "text/FontFreeType.h"

namespace gx {

namespace {

// A function-local static, built on the first call, so the map can be used whatever the order of
// static initialisation.
std::unordered_map<std::string, FontAtlas*>& atlasMap()
{
    static std::unordered_map<std::string, FontAtlas*> map;
    return map;
}

}  // namespace

FontAtlas* FontAtlasCache::find(const std::string& key)
{
    auto& map = atlasMap();
    const auto found = map.find(key);
    if (found == map.end())
        return nullptr;
    // One reference for the caller.
    found->second->retain();
    return found->second;
}

// The assignment would overwrite an atlas already under this key without releasing it, so callers
// come here only after find has missed.
FontAtlas* FontAtlasCache::insert(const std::string& key, FontAtlas* atlas)
{
    // The new atlas's own reference is the cache's; one more for the caller.
    atlasMap()[key] = atlas;
    atlas->retain();
    return atlas;
}

FontAtlas* FontAtlasCache::makeAtlas(const std::string& key, Font* font)
{
    if (!font)
        return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    return atlas ? insert(key, atlas) : nullptr;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config)
{
    if (!config)
        return nullptr;
    const std::string realFontFilename = FileUtils::getInstance()->getNewFilename(config->fontFilePath);
    // An outline rules out the distance field: size 24 with outline 2 and distance fields
    // requested gives the key "24.00 2 " plus the file name, with no "df " in front, and the font
    // is created to match.
    const bool useDistanceField = config->distanceFieldEnabled && config->outlineSize <= 0;
    const std::string key =
        StringUtils::format(useDistanceField ? "df %.2f %d " : "%.2f %d ", config->fontSize, config->outlineSize) +
        realFontFilename;
    if (FontAtlas* atlas = find(key))
        return atlas;
    return makeAtlas(key, FontFreeType::create(realFontFilename, config->fontSize, config->glyphs,
                                                config->customGlyphs, useDistanceField, config->outlineSize));
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string realFontFilename = FileUtils::getInstance()->getNewFilename(fontFileName);
    // The offset belongs in the key because FontFNT adds it to each glyph's texture position, so
    // fonts with different offsets cannot share an atlas.
    const std::string key = StringUtils::format("%.2f %.2f ", imageOffset.x, imageOffset.y) + realFontFilename;
    if (FontAtlas* atlas = find(key))
        return atlas;
    return makeAtlas(key, FontFNT::create(realFontFilename, imageOffset));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    if (FontAtlas* atlas = find(plistFile))
        return atlas;
    return makeAtlas(plistFile, FontCharMap::create(plistFile));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture)
        return nullptr;
    const std::string key =
        StringUtils::format("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    if (FontAtlas* atlas = find(key))
        return atlas;
    return makeAtlas(key, FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    const std::string key = StringUtils::format("%d %d %d ", itemWidth, itemHeight, startCharMap) + charMapFile;
    if (FontAtlas* atlas = find(key))
        return atlas;
    return makeAtlas(key, FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas)
        return false;
    auto& map = atlasMap();
    // An atlas that a purge has already unmapped is not found here, and then only the caller's
    // reference is given back.
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second != atlas)
            continue;
        // The caller's reference and, when nobody else holds the atlas, the
        // cache's.
        if (atlas->getReferenceCount() == 2) {
            map.erase(it);
            atlas->release();
        }
        break;
    }
    atlas->release();
    return true;
}

void FontAtlasCache::purgeCachedData()
{
    // The labels that answer the purge ask for atlases again: they find a
    // clean cache.
    auto atlases = std::move(atlasMap());
    // A moved-from map has no guaranteed contents, hence the explicit clear.
    atlasMap().clear();
    for (auto& entry : atlases) {
        // A count above 1 means that somebody besides the cache holds the atlas. The reference
        // taken over from the map keeps it alive while its holders answer the purge and give
        // theirs back, so it is released last.
        FontAtlas* atlas = entry.second;
        if (atlas->getReferenceCount() > 1)
            atlas->purgeTexturesAtlas();
        atlas->release();
    }
}

size_t FontAtlasCache::size()
{
    return atlasMap().size();
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeFontAtlasCache(PurgeStage::Text, &FontAtlasCache::purgeCachedData);
}  // namespace

}  // namespace gx
