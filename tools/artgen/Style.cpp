/*
 * Drawing helpers shared by the scenes, all issuing cairo calls on the caller's context except
 * captionedIcon, which makes its own canvas. The shapes follow one pattern: a vertical gradient
 * fill, then a thin inset stroke for the rim, then the white glyph on top where there is one.
 * captionedIcon reuses glyphTile for its square form and hands out a finished picture.
 */
#include "tools/artgen/Style.h"

#include <algorithm>

namespace artgen::style {

Color courseColor(int course)
{
    switch (course) {
    case 1: return kProgressBlue;
    case 2: return Color::rgb(0, 156, 214);
    case 3: return kOrange;
    case 4: return kViolet;
    // Course 5, and also any number outside 1 to 5.
    default: return kGreen;
    }
}

Color chapterColor(int chapter)
{
    static const Color colors[] = {kProgressBlue, kCyan, kGreen, kLime, kAmber, kOrange, kRose, kViolet, kOptionBlue};
    // Chapters below 1 take the first colour and those above 9 wrap round: chapter 10 gives index
    // 9 % 9 = 0, the colour of chapter 1.
    return colors[(std::max(chapter, 1) - 1) % 9];
}

void roundButton(cairo_t* cr, double cx, double cy, double d, Glyph glyph)
{
    const double r = d / 2;
    circle(cr, cx, cy, r - 1);
    fillVertical(cr, kStrip.shade(0.12), kStrip.shade(-0.12), cy - r, cy + r);
    cairo_new_path(cr);
    // With d = 100 the disc has radius 49 and the rim runs at 47, 3.5 wide, so it ends at 48.75,
    // inside the disc.
    circle(cr, cx, cy, r - 1 - d * 0.02);
    setColor(cr, kWhite.withAlpha(0.35));
    cairo_set_line_width(cr, std::max(1.5, d * 0.035));
    cairo_stroke(cr);
    drawGlyph(cr, glyph, cx, cy, d * 0.52, kWhite);
}

void glyphTile(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& color, Glyph glyph,
               double glyphSize)
{
    roundedRect(cr, x, y, w, h, radius);
    fillVertical(cr, color.shade(0.18), color.shade(-0.12), y, y + h);
    cairo_new_path(cr);
    // Inset by 1 with the radius cut by 1, so that the rim's corners stay concentric with the
    // tile's.
    roundedRect(cr, x + 1, y + 1, w - 2, h - 2, radius - 1);
    setColor(cr, kWhite.withAlpha(0.25));
    cairo_set_line_width(cr, std::max(1.0, w * 0.02));
    cairo_stroke(cr);
    drawGlyph(cr, glyph, x + w / 2, y + h / 2, glyphSize, kWhite);
}

bool captionedIcon(const CaptionedIcon& icon, const std::string& caption, sheetpack::Picture& out, std::string* error)
{
    Canvas canvas(static_cast<int>(icon.width), static_cast<int>(icon.height));
    cairo_t* cr = canvas.cr();
    const double x = (icon.width - icon.tile) / 2;
    // The same 6 % of the tile is left above it and between it and the caption: a tile of 100
    // starts at 6 and the caption at 112.
    const double y = icon.tile * 0.06;
    if (icon.round) {
        const double r = icon.tile / 2;
        circle(cr, x + r, y + r, r);
        fillVertical(cr, icon.color.shade(0.2), icon.color.shade(-0.15), y, y + icon.tile);
        cairo_new_path(cr);
        drawGlyph(cr, icon.glyph, x + r, y + r, icon.tile * 0.58, kWhite);
    } else {
        glyphTile(cr, x, y, icon.tile, icon.tile, icon.tile * 0.24, icon.color, icon.glyph, icon.tile * 0.62);
    }
    TextStyle text;
    text.size = icon.captionSize;
    text.minSize = icon.captionMin;
    text.color = icon.captionColor;
    text.maxLines = 2;
    const double top = y + icon.tile + icon.tile * 0.06;
    // On failure `out` is left as it was.
    if (!drawText(cr, caption, text, 0, top, icon.width, icon.height - top, error))
        return false;
    out = canvas.picture("");
    return true;
}

void plate(cairo_t* cr, double x, double y, double w, double h, double radius, const Color& color)
{
    roundedRect(cr, x, y, w, h, radius);
    fillVertical(cr, color.shade(0.25), color.shade(-0.06), y, y + h);
    cairo_new_path(cr);
    // For h = 60 the edge is 1.5 wide, so the 0.75 inset puts its outer side on the plate's
    // border.
    roundedRect(cr, x + 0.75, y + 0.75, w - 1.5, h - 1.5, radius);
    setColor(cr, color.shade(-0.35).withAlpha(0.6));
    cairo_set_line_width(cr, std::max(1.0, h * 0.025));
    cairo_stroke(cr);
}

}  // namespace artgen::style
