// What a label asks of a TrueType font.
#pragma once

#include <cstdint>
#include <string>

namespace gx {

// The glyphs a TrueType atlas rasterises when it is made: none (DYNAMIC,
// glyphs come as texts need them), the 95 printable ASCII characters (NEHE),
// those plus Latin-1 (ASCII), or a set of the caller's (CUSTOM).
enum class GlyphCollection : int32_t {
    DYNAMIC = 0,
    NEHE = 1,
    ASCII = 2,
    CUSTOM = 3,
};

struct TTFConfig {
    TTFConfig(const std::string& filePath = "", float size = 12.0f,
              GlyphCollection glyphCollection = GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0, bool useItalics = false, bool useBold = false,
              bool useUnderline = false, bool useStrikethrough = false)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField), outlineSize(outline), italics(useItalics), bold(useBold),
          underline(useUnderline), strikethrough(useStrikethrough)
    {
    }

    std::string fontFilePath;
    // In points.
    float fontSize;
    GlyphCollection glyphs;
    // UTF-8 text of the CUSTOM glyphs; not owned.
    const char* customGlyphs;
    bool distanceFieldEnabled;
    // Outline width in points; 0 for none.
    int outlineSize;
    bool italics;
    bool bold;
    bool underline;
    bool strikethrough;
};

}  // namespace gx
