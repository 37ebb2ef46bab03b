// The description of text drawn in a system font (or a font file of the
// package) by the platform's text renderer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Types.h"

namespace gx {

enum class TextHAlignment : int32_t {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int32_t {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

// A drop shadow under the text. The platform text renderer does not draw it.
struct FontShadow {
    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;
};

// An outline around the glyphs, drawn before the fill; the size is the width
// of the outline in points.
struct FontStroke {
    bool strokeEnabled = false;
    Color3B strokeColor = Color3B::BLACK;
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

struct FontDefinition {
    // A font name ("Arial") or the path of a font file ("fonts/arial.ttf").
    std::string fontName;
    // In points.
    int32_t fontSize = 12;
    TextHAlignment alignment = TextHAlignment::LEFT;
    TextVAlignment vertAlignment = TextVAlignment::TOP;
    // The box the text is laid out in; 0 stands for unbounded.
    Size dimensions;
    Color3B fontFillColor = Color3B::WHITE;
    uint8_t fontAlpha = 255;
    FontShadow shadow;
    FontStroke stroke;
    bool enableWrap = true;
    // 1: measured unbounded in height, and in width when not wrapping;
    // 2: the font shrinks until the text fits the box; other values: measured
    // within the box.
    int32_t overflow = 0;
};

}  // namespace gx
