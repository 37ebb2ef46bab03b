// The glyphs of one font at one size and the textures they live on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Ref.h"
#include "text/Font.h"

namespace gx {

class FontFreeType;
class Texture2D;

// A table from code point to glyph and the 512 x 512 pages the glyph
// images are on. TrueType atlases grow on demand: the glyphs a text lacks are
// rasterised into the current page (A8, or two bytes a pixel, outline then
// glyph, with an outline), row by row, a new page starting when the current
// one is full. Bitmap-font and character-map atlases are filled once, from a
// ready texture.
//
// Main thread only.
class FontAtlas : public Ref {
public:
    static constexpr int CACHE_TEXTURE_WIDTH = 512;
    static constexpr int CACHE_TEXTURE_HEIGHT = 512;

    // Retains the font. A TrueType font gets its line height, ascender and
    // first empty page here.
    explicit FontAtlas(Font* font);
    ~FontAtlas() override;

    void addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition);
    // False when the code point has no glyph; otherwise the definition and
    // whether it is valid.
    bool getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const;
    // Rasterises the glyphs of the text that the atlas lacks (TrueType
    // atlases only). False when there were none, or for other atlases.
    bool prepareLetterDefinitions(const std::u32string& utf32Text);

    // The pages by index (one reference each).
    const std::map<ssize_t, Texture2D*>& getTextures() const { return _atlasTextures; }
    // Retains the texture as page `slot`.
    void addTexture(Texture2D* texture, int slot);
    // The page, or null.
    Texture2D* getTexture(int slot) const;

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float newHeight) { _lineHeight = newHeight; }
    Font* getFont() const { return _font; }

    // Multiplies every glyph's size and offsets by `scale` (the advance is
    // truncated); the page positions stay.
    void scaleFontLetterDefinition(float scale);
    // The glyph table, for labels that shrink and restore it.
    const std::unordered_map<char32_t, FontLetterDefinition>& getLetterDefinitions() const
    {
        return _letterDefinitions;
    }
    void setLetterDefinitions(const std::unordered_map<char32_t, FontLetterDefinition>& definitions)
    {
        _letterDefinitions = definitions;
    }

    // TrueType atlases: empties the atlas to one fresh page, then tells the
    // labels (the purge event, then the reset event, with this atlas) so
    // that they draw their text again from new glyphs.
    void purgeTexturesAtlas();
    // Drops every page and glyph and starts again with one empty page.
    void reset();

    // Linear (the default) or nearest sampling of every page.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // The next free place on the current page, in pixels (for tests).
    int getCurrentPage() const { return _currentPage; }
    float getCurrentPageOriginX() const { return _currentPageOrigX; }
    float getCurrentPageOriginY() const { return _currentPageOrigY; }

private:
    // Frees the page data and makes page 0 anew.
    void reinit();
    // The code points of the text without a glyph, each with the code the
    // font knows it by.
    void findNewCharacters(const std::u32string& u32Text, std::map<char32_t, unsigned int>& charCodeMap);
    // GB2312 (GBK) codes of code points.
    void conversionU32TOGB2312(const std::u32string& u32Text, std::map<char32_t, unsigned int>& charCodeMap);
    // A new zeroed page texture of the current pixel format as page `slot`.
    bool addPageTexture(int slot);
    // Uploads rows [top, bottom) of the page data to the current page.
    void uploadRows(int top, int bottom);

    std::map<ssize_t, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;
    FontFreeType* _fontFreeType = nullptr;
    // The iconv descriptor, opened on the first GB2312 conversion.
    void* _iconv = nullptr;
    bool _iconvFailed = false;

    int _currentPage = 0;
    std::vector<unsigned char> _currentPageData;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 2;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currLineHeight = 0;
};

}  // namespace gx
