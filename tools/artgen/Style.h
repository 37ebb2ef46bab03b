// The look shared by every scene: the palette (built on the colours the
// scenes themselves use: the dark slate background, the grey top strip, the
// progress blue, the option blue, the selection green) and the parts that
// recur (round buttons, tiles, plates).
#pragma once

#include <string>

#include "tools/artgen/Canvas.h"
#include "tools/artgen/Glyphs.h"

namespace artgen::style {

// The scenes' own colours.
const Color kStrip = Color::rgb(82, 86, 91);
const Color kProgressBlue = Color::rgb(73, 117, 240);
const Color kOptionBlue = Color::rgb(103, 181, 235);
const Color kCyan = Color::rgb(0, 183, 238);
const Color kGreen = Color::rgb(41, 147, 98);
// The art's own accents.
const Color kAmber = Color::rgb(242, 178, 54);
const Color kOrange = Color::rgb(240, 128, 56);
const Color kRose = Color::rgb(235, 87, 110);
const Color kViolet = Color::rgb(132, 98, 216);
const Color kLime = Color::rgb(140, 198, 63);
const Color kWhite = Color::rgb(255, 255, 255);
const Color kCaption = Color::rgb(222, 224, 228);

// The colour of course 1 to 5.
Color courseColor(int course);
// The colour of chapter 1 to 9 (its progress ring).
Color chapterColor(int chapter);

// A round button on the dark background: a grey disc with a light rim and a
// white glyph, centred on (cx, cy), of diameter d.
void roundButton(cairo_t* cr, double cx, double cy, double d, Glyph glyph);

// A rounded tile of a colour with a soft top light, and a white glyph.
void glyphTile(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& color, Glyph glyph,
               double glyphSize);

// An icon with its caption below: a tile (a rounded square, or a disc when
// `round`) of side `tile` at the top centre of a w x h canvas, a white glyph
// on it, and the caption in the space below. False when the caption does
// not fit.
struct CaptionedIcon {
    double width = 0;
    double height = 0;
    double tile = 0;
    bool round = false;
    Color color;
    Glyph glyph = Glyph::Star;
    double captionSize = 0;
    double captionMin = 0;
    Color captionColor;
};
bool captionedIcon(const CaptionedIcon& icon, const std::string& caption, sheetpack::Picture& out, std::string* error);

// A light plate for dark button titles: a rounded rectangle of a light
// colour with a lighter top and a faint edge.
void plate(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& color);

}  // namespace artgen::style
