/*
 * Paints primitives, text and icons onto a cairo context. A shape helper builds a path, sets its
 * colour and then fills or strokes, which empties the path again, while colour and line width stay
 * set in the context afterwards. Text goes through makeLayout both for measuring and for drawing,
 * so the two agree on widths. The icons are put together from these helpers and plain cairo paths,
 * and symbol and iconCodeFile pick one by name.
 */
#include "tools/lessonkit/screen/Drawing.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace lessonkit::screen {

// Takes 0xRRGGBB: 0xF05138 gives 240, 81 and 56, which are divided by 255 for cairo's range of 0
// to 1.
void setColor(cairo_t* cr, uint32_t rgb, double alpha)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

void fillRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double alpha)
{
    roundedRect(cr, r.x, r.y, r.w, r.h, radius);
    setColor(cr, rgb, alpha);
    cairo_fill(cr);
}

void strokeRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double width, double alpha)
{
    // A stroke lies half on either side of its path, so the path moves in by half the width and
    // the outer edge stays on r. A 26-wide r with width 2 gets a 24-wide path.
    roundedRect(cr, r.x + width / 2, r.y + width / 2, r.w - width, r.h - width, radius);
    setColor(cr, rgb, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void fillRect(cairo_t* cr, const Rect& r, uint32_t rgb, double alpha)
{
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    setColor(cr, rgb, alpha);
    cairo_fill(cr);
}

// The stroke is centred on the coordinates, so a vertical line of width 1 at x + 0.5 covers
// exactly x to x + 1.
void line(cairo_t* cr, double x1, double y1, double x2, double y2, uint32_t rgb, double width)
{
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    setColor(cr, rgb);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A drop shadow under a floating rectangle.
void shadow(cairo_t* cr, const Rect& r, double radius, double spread)
{
    // Layers faint rectangles from the largest inwards, so the shade adds up towards the middle:
    // spread 8 paints i = 8, 6, 4 and 2. Of the growth i, 0.3 goes above and 0.7 below, so the
    // shadow hangs downwards. It has to be painted before the rectangle it belongs to.
    for (int i = int(spread); i > 0; i -= 2) {
        roundedRect(cr, r.x - i * 0.5, r.y - i * 0.3, r.w + i, r.h + i, radius + i);
        setColor(cr, 0x000000, 0.018);
        cairo_fill(cr);
    }
}

// The caller owns the returned layout and must release it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const Style& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    // An absolute size is in device units, not points, so the font resolution does not alter it.
    // Pango counts in steps of 1/PANGO_SCALE.
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

double textWidth(cairo_t* cr, const std::string& text, const Style& style)
{
    PangoLayout* layout = makeLayout(cr, text, style);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

// Draws one line of text vertically centred on y; returns its rectangle.
Rect text(cairo_t* cr, double x, double y, const std::string& s, const Style& style, Align align)
{
    PangoLayout* layout = makeLayout(cr, s, style);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double left = x;
    if (align == Align::Center)
        left = x - w / 2.0;
    else if (align == Align::Right)
        left = x - w;
    // The glyphs start at whole units while the returned rectangle keeps the exact ones: centred
    // on x = 100 with w = 31, left is 84.5 and the text is drawn at 85.
    cairo_move_to(cr, std::round(left), std::round(y - h / 2.0));
    setColor(cr, style.color, style.alpha);
    pango_cairo_show_layout(cr, layout);
    // Drops the current point that cairo_move_to set; a later cairo_arc would otherwise begin with
    // a line from here.
    cairo_new_path(cr);
    g_object_unref(layout);
    return Rect{left, y - h / 2.0, double(w), double(h)};
}

void iconPlay(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    cairo_move_to(cr, cx - s * 0.35, cy - s * 0.45);
    cairo_line_to(cr, cx + s * 0.45, cy);
    cairo_line_to(cr, cx - s * 0.35, cy + s * 0.45);
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconStop(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    fillRounded(cr, Rect{cx - s * 0.38, cy - s * 0.38, s * 0.76, s * 0.76}, 1.5, rgb);
}

void iconSidebar(cairo_t* cr, double cx, double cy, uint32_t rgb)
{
    strokeRounded(cr, Rect{cx - 10, cy - 8, 20, 16}, 3, rgb, 1.4);
    line(cr, cx - 3, cy - 7, cx - 3, cy + 7, rgb, 1.4);
}

void iconInspector(cairo_t* cr, double cx, double cy, uint32_t rgb)
{
    strokeRounded(cr, Rect{cx - 10, cy - 8, 20, 16}, 3, rgb, 1.4);
    line(cr, cx + 3, cy - 7, cx + 3, cy + 7, rgb, 1.4);
}

void iconPlus(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    line(cr, cx - s / 2, cy, cx + s / 2, cy, rgb, 1.6);
    line(cr, cx, cy - s / 2, cx, cy + s / 2, rgb, 1.6);
}

void iconFolder(cairo_t* cr, double x, double cy, uint32_t rgb)
{
    cairo_move_to(cr, x, cy - 5);
    cairo_line_to(cr, x + 5, cy - 5);
    cairo_line_to(cr, x + 7, cy - 3);
    cairo_line_to(cr, x + 15, cy - 3);
    cairo_line_to(cr, x + 15, cy + 6);
    cairo_line_to(cr, x, cy + 6);
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconSwiftFile(cairo_t* cr, double x, double cy)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, 0xF05138);
    // The bird: two strokes of a swift in flight.
    cairo_move_to(cr, x + 3.5, cy - 3);
    cairo_curve_to(cr, x + 7, cy, x + 10, cy + 2, x + 12, cy + 1);
    cairo_curve_to(cr, x + 10, cy + 4, x + 6, cy + 4, x + 3, cy + 2);
    setColor(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

namespace {

void iconSourceFile(cairo_t* cr, double x, double cy, char letter)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, letter == 'h' ? 0xA550D6 : 0x4A90E2);
    Style s{kSans, 10, true, 0xFFFFFF};
    text(cr, x + 7.5, cy, std::string(1, letter), s, Align::Center);
}

// A coloured tile with a white frame inside: a storyboard (yellow) or an
// asset catalogue (light blue).
void iconFramedTile(cairo_t* cr, double x, double cy, uint32_t color)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, color);
    // A 7 by 8 frame in the 13 by 14 tile leaves 3 on every side.
    cairo_rectangle(cr, x + 4, cy - 4, 7, 8);
    setColor(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// A storyboard: a yellow page with the outline of a scene.
void iconStoryboard(cairo_t* cr, double x, double cy)
{
    iconFramedTile(cr, x, cy, 0xF0B429);
}

// A plain document: a white page with a folded corner and lines of text.
void iconDocument(cairo_t* cr, double x, double cy)
{
    cairo_move_to(cr, x + 2.5, cy - 7.5);
    cairo_line_to(cr, x + 9.5, cy - 7.5);
    cairo_line_to(cr, x + 13.5, cy - 3.5);
    cairo_line_to(cr, x + 13.5, cy + 7.5);
    cairo_line_to(cr, x + 2.5, cy + 7.5);
    cairo_close_path(cr);
    setColor(cr, 0xFFFFFF);
    // Keeps the path so that the same outline can be stroked next.
    cairo_fill_preserve(cr);
    setColor(cr, 0x8E8E93);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i)
        line(cr, x + 4.5, cy - 1 + i * 2.5, x + 11.5, cy - 1 + i * 2.5, 0xB0B0B5, 0.8);
}

bool endsWith(const std::string& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // Needs at least one character before the suffix, so ".json" alone does not count; this also
    // keeps the start position from going below zero. Case matters.
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

}  // namespace

// Data and text files that Xcode shows without syntax colouring.
bool plainTextFile(const std::string& name)
{
    for (const char* suffix : {".yml", ".yaml", ".json", ".md", ".txt", ".resolved"})
        if (endsWith(name, suffix))
            return true;
    return false;
}

// A file's icon by its name: the Swift icon, a letter for Objective-C
// headers (.h) and implementations (.m), a storyboard's page, and a plain
// document for anything else (Podfile, .swiftlint.yml, Package.resolved).
void iconCodeFile(cairo_t* cr, double x, double cy, const std::string& name)
{
    if (endsWith(name, ".storyboard"))
        iconStoryboard(cr, x, cy);
    else if (endsWith(name, ".h"))
        iconSourceFile(cr, x, cy, 'h');
    else if (endsWith(name, ".m"))
        iconSourceFile(cr, x, cy, 'm');
    else if (endsWith(name, ".swift"))
        iconSwiftFile(cr, x, cy);
    else
        iconDocument(cr, x, cy);
}

void iconAsset(cairo_t* cr, double x, double cy)
{
    iconFramedTile(cr, x, cy, 0x5AC8FA);
}

void iconProject(cairo_t* cr, double x, double cy)
{
    fillRounded(cr, Rect{x, cy - 8, 16, 16}, 3.5, 0x2B7CF6);
    Style s{kSans, 11, true, 0xFFFFFF};
    text(cr, x + 8, cy, "A", s, Align::Center);
}

// A Swift package: a brown box with its lid.
void iconPackage(cairo_t* cr, double x, double cy)
{
    // The lid covers the top 4 of the box and the light strip crosses both, so the three must be
    // painted in this order.
    fillRounded(cr, Rect{x + 1, cy - 6, 14, 13}, 2, 0xC08A4E);
    fillRect(cr, Rect{x + 1, cy - 6, 14, 4}, 0xA8733C);
    fillRect(cr, Rect{x + 6, cy - 6, 4, 7}, 0xF1DDB8);
}

void iconGlobe(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    setColor(cr, rgb);
    // The width grows with the radius but not below 1: r = 8 would give 0.8 and gets 1, r = 20
    // gets 2.
    cairo_set_line_width(cr, std::max(1.0, r * 0.1));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 0.45, 1.0);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    // Restored before the stroke: the path keeps its squeezed shape, 0.45 r to either side, while
    // the pen keeps an even width.
    cairo_restore(cr);
    cairo_stroke(cr);
    line(cr, cx - r, cy, cx + r, cy, rgb, std::max(1.0, r * 0.1));
    line(cr, cx, cy - r, cx, cy + r, rgb, std::max(1.0, r * 0.1));
    // 0.87 is about the square root of 1 - 0.5 * 0.5, so a chord at half the radius ends on the
    // circle.
    line(cr, cx - r * 0.87, cy - r * 0.5, cx + r * 0.87, cy - r * 0.5, rgb, std::max(1.0, r * 0.08));
    line(cr, cx - r * 0.87, cy + r * 0.5, cx + r * 0.87, cy + r * 0.5, rgb, std::max(1.0, r * 0.08));
}

void iconStar(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, the first straight up because y grows downwards. Even ones
        // lie at r and odd ones at 0.45 r, which makes five tips.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconHeart(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    cairo_move_to(cr, cx, cy + r * 0.8);
    // Runs from the bottom tip up the left side to the notch at cy - 0.45 r; the second curve
    // mirrors it back down.
    cairo_curve_to(cr, cx - r * 1.2, cy - r * 0.1, cx - r * 0.7, cy - r * 1.0, cx, cy - r * 0.45);
    cairo_curve_to(cr, cx + r * 0.7, cy - r * 1.0, cx + r * 1.2, cy - r * 0.1, cx, cy + r * 0.8);
    setColor(cr, rgb);
    cairo_fill(cr);
}

// An unknown name is not an error and gives the globe. iconPlus takes a full length where the
// others take a radius, hence r * 1.6.
void symbol(cairo_t* cr, const std::string& name, double cx, double cy, double r, uint32_t rgb)
{
    if (name == "star")
        iconStar(cr, cx, cy, r, rgb);
    else if (name == "heart")
        iconHeart(cr, cx, cy, r, rgb);
    else if (name == "plus")
        iconPlus(cr, cx, cy, r * 1.6, rgb);
    else
        iconGlobe(cr, cx, cy, r, rgb);
}

// The application icon of Xcode: a blue blueprint with a hammer.
void xcodeIcon(cairo_t* cr, double cx, double cy, double s)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - s / 2, 0, cy + s / 2);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.70, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.06, 0.35, 0.86);
    roundedRect(cr, cx - s / 2, cy - s / 2, s, s, s * 0.22);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    // The context holds its own reference while the gradient is its source, so this one can go.
    cairo_pattern_destroy(g);
    // Blueprint grid.
    for (int i = 1; i < 4; ++i) {
        line(cr, cx - s / 2 + i * s / 4, cy - s * 0.42, cx - s / 2 + i * s / 4, cy + s * 0.42, 0x9CCBFF, 1);
        line(cr, cx - s * 0.42, cy - s / 2 + i * s / 4, cx + s * 0.42, cy - s / 2 + i * s / 4, 0x9CCBFF, 1);
    }
    // The hammer, turned.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The turn is about the icon's centre because of the translation before it. A negative angle
    // is anticlockwise here, so the head, at negative y, ends up at the upper left.
    cairo_rotate(cr, -M_PI / 4);
    fillRounded(cr, Rect{-s * 0.05, -s * 0.15, s * 0.1, s * 0.52}, s * 0.03, 0xE9EEF4);
    fillRounded(cr, Rect{-s * 0.2, -s * 0.27, s * 0.4, s * 0.14}, s * 0.03, 0x8E99A6);
    cairo_restore(cr);
}

}  // namespace lessonkit::screen
