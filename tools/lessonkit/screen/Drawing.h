// The drawing kit of the lesson screens: colours, rounded rectangles, lines,
// shadows, one-line texts and the small vector icons of the development
// environment, in design pixels on a Cairo context.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>

#include "tools/draw/RoundedRect.h"
#include "tools/lessonkit/Screen.h"

namespace lessonkit::screen {

// Declares the shared drawing vocabulary of the screen painter: constants and a text style, then
// free functions that take the Cairo context first. Colours are 0xRRGGBB numbers and opacity is a
// separate alpha. A caller measures a string with textWidth, sizes a box around it, and draws it
// with text using the same Style, so that the box and the words agree.
const char* const kSans = "Liberation Sans";
const char* const kMono = "Liberation Mono";

enum class Align { Left, Center, Right };

// The field order matters, because callers fill it by position, as in Style{kSans, 12, true,
// 0xFFFFFF}; a new field belongs at the end.
struct Style {
    const char* family = kSans;
    double size = 13;
    bool bold = false;
    uint32_t color = 0x1D1D1F;
    double alpha = 1.0;
};

void setColor(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
using draw::roundedRect;
void fillRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double alpha = 1.0);
void strokeRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double width, double alpha = 1.0);
void fillRect(cairo_t* cr, const Rect& r, uint32_t rgb, double alpha = 1.0);
void line(cairo_t* cr, double x1, double y1, double x2, double y2, uint32_t rgb, double width = 1.0);
void shadow(cairo_t* cr, const Rect& r, double radius, double spread = 14);
// The caller owns the returned layout and releases it with g_object_unref.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const Style& style);
double textWidth(cairo_t* cr, const std::string& text, const Style& style);
// Callers pass the vertical middle of the text as y and use the returned rectangle to place what
// follows.
Rect text(cairo_t* cr, double x, double y, const std::string& s, const Style& style, Align align = Align::Left);
void iconPlay(cairo_t* cr, double cx, double cy, double s, uint32_t rgb);
void iconStop(cairo_t* cr, double cx, double cy, double s, uint32_t rgb);
void iconSidebar(cairo_t* cr, double cx, double cy, uint32_t rgb);
void iconInspector(cairo_t* cr, double cx, double cy, uint32_t rgb);
void iconPlus(cairo_t* cr, double cx, double cy, double s, uint32_t rgb);
void iconFolder(cairo_t* cr, double x, double cy, uint32_t rgb = 0x1E8CF0);
void iconSwiftFile(cairo_t* cr, double x, double cy);
// The editor draws a file without syntax colours when this is true.
bool plainTextFile(const std::string& name);
void iconCodeFile(cairo_t* cr, double x, double cy, const std::string& name);
void iconAsset(cairo_t* cr, double x, double cy);
void iconProject(cairo_t* cr, double x, double cy);
void iconPackage(cairo_t* cr, double x, double cy);
void iconGlobe(cairo_t* cr, double cx, double cy, double r, uint32_t rgb);
void iconStar(cairo_t* cr, double cx, double cy, double r, uint32_t rgb);
void iconHeart(cairo_t* cr, double cx, double cy, double r, uint32_t rgb);
void symbol(cairo_t* cr, const std::string& name, double cx, double cy, double r, uint32_t rgb);
void xcodeIcon(cairo_t* cr, double cx, double cy, double s);

}  // namespace lessonkit::screen
