// The kinds of font a label draws from a glyph atlas, and the record of one
// glyph.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Ref.h"

namespace gx {

class FontAtlas;

// Where one glyph lies on its atlas page and how the pen moves past it.
struct FontLetterDefinition {
    // Top-left corner of the glyph cell on its page, in points.
    float U = 0.0f;
    float V = 0.0f;
    // The cell's size in points (margin included).
    float width = 0.0f;
    float height = 0.0f;
    // Where the cell's top-left corner sits relative to the pen and the
    // line top, in pixels.
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // The page.
    int textureID = 0;
    // The code point can be laid out (a cell without pixels but with an
    // advance is valid).
    bool validDefinition = false;
    // Pen advance in pixels.
    int xAdvance = 0;
};

// TrueType fonts, bitmap fonts and character maps.
class Font : public Ref {
public:
    // The atlas of the font's glyphs (a reference for the caller), or null.
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per letter of the text: the extra advance in pixels between
    // the letter before and it (the first is 0). Empty when the font has no
    // kerning.
    virtual std::vector<int> getHorizontalKerningForTextUTF32(const std::u32string& text) const = 0;
    // The distance between lines in pixels; 0 unless the kind knows it.
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace gx
