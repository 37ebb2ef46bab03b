// TrueType fonts through FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "text/Font.h"
#include "text/TTFConfig.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace gx {

// One glyph rendered to grey pixels (one byte a pixel, or two with an
// outline: outline coverage, then glyph coverage).
struct GlyphBitmap {
    std::vector<unsigned char> pixels;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 1;
    // The glyph box relative to the pen and the baseline, pixels, y down.
    Rect rect;
    int xAdvance = 0;
};

// A font file opened through FreeType at one size: glyphs as grey bitmaps
// (optionally with a stroked outline, or as signed distance maps for
// distance-field text), kerning and metrics. Fonts of one file share one
// copy of its bytes.
//
// Main thread only.
class FontFreeType : public Font {
public:
    // The distance maps' reach beyond a glyph's edge, in pixels.
    static constexpr int DistanceMapSpread = 3;

    // Which char map the font answers code points through.
    enum class Encoding { UNICODE, GB2312, OTHER };

    // An autoreleased font, or null when the file is missing or no font, has
    // no usable char map, or refuses the size. `outline` is in points.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);

    // Releases the FreeType library and forgets the font files' bytes,
    // unless fonts still use them (they keep working; the library goes when
    // they have gone and this is called again).
    static void shutdownFreeType();
    static bool isFreeTypeInitialised();
    // The number of font files whose bytes are kept (for tests).
    static size_t getFontDataCacheSize();

    // The signed distance map of a grey bitmap: (width + 6) x (height + 6)
    // bytes, 128 on the outline, brighter inside.
    static std::vector<unsigned char> makeDistanceMap(const unsigned char* bitmap, int width, int height);

    ~FontFreeType() override;

    FontAtlas* createFontAtlas() override;
    std::vector<int> getHorizontalKerningForTextUTF32(const std::u32string& text) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    // The whole-pixel kerning between two code points; 0 when either has no
    // glyph.
    int getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const;
    int getFontAscender() const;
    const std::string& getFontName() const { return _fontName; }
    Encoding getEncoding() const { return _encoding; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // In pixels.
    float getOutlineSize() const { return _outlineSize; }

    // The glyph of a code (in the font's encoding). False, with a zero box
    // and advance, when it cannot be loaded or outlined; a glyph without
    // pixels (a space) gives true with an empty bitmap.
    bool getGlyphBitmap(uint64_t charCode, GlyphBitmap& glyph);
    // Copies a glyph into a page of `pageWidth` x `pageHeight` pixels of
    // glyph.bytesPerPixel bytes each at (x, y): as a distance map with
    // distance fields on. Parts outside the page are left out.
    void renderCharAt(unsigned char* page, int pageWidth, int pageHeight, int x, int y, const GlyphBitmap& glyph);

private:
    FontFreeType(bool distanceFieldEnabled, int outline);
    bool createFontObject(const std::string& fontName, float fontSize);
    // The stroked outer border of a glyph as a grey bitmap, its box in
    // 26.6 units; false on any failure.
    bool getGlyphBitmapWithOutline(uint64_t charCode, std::vector<unsigned char>& bitmap, int& width, int& height,
                                   long& xMin, long& yMin, long& xMax, long& yMax);

    FT_FaceRec_* _fontRef = nullptr;
    FT_StrokerRec_* _stroker = nullptr;
    Encoding _encoding = Encoding::UNICODE;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    std::string _customGlyphs;
    // Whether the font holds a count in the file-bytes cache.
    bool _holdsFontData = false;
};

}  // namespace gx
