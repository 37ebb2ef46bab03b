// Drawing surfaces and shared drawing helpers of the art generator: a Cairo
// canvas that becomes a picture, colours, rounded shapes, and text laid out
// with Pango (any of the seven languages) fitted into a box.
#pragma once

#include <cairo.h>

#include <string>

#include "tools/draw/RoundedRect.h"
#include "tools/sheetpack/SheetPacker.h"

namespace artgen {

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;

    // From 0-255 channels.
    static Color rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
    Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
    // Towards white (amount > 0) or black (amount < 0), amount in [-1, 1].
    Color shade(double amount) const;
};

void setColor(cairo_t* cr, const Color& color);

// A transparent canvas of whole pixels; y grows downwards.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return _cr; }
    int width() const { return _width; }
    int height() const { return _height; }

    // The pixels as straight (not premultiplied) RGBA, named.
    sheetpack::Picture picture(const std::string& name) const;

private:
    int _width;
    int _height;
    cairo_surface_t* _surface;
    cairo_t* _cr;
};

// Path helpers (they only build the path).
using draw::roundedRect;
void circle(cairo_t* cr, double cx, double cy, double radius);

// Fills the current path with a vertical gradient from `top` at y0 to
// `bottom` at y1, keeping the path.
void fillVertical(cairo_t* cr, const Color& top, const Color& bottom, double y0, double y1);

// A small linear congruential generator: the same seed draws the same
// picture on every run and every machine.
struct Random {
    unsigned state;
    explicit Random(unsigned seed) : state(seed) {}
    // The next number in [0, 1).
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

struct TextStyle {
    double size = 20.0;     // pixels
    double minSize = 10.0;  // the text shrinks down to this size to fit
    bool bold = true;
    Color color;
    int maxLines = 1;
};

// The language the texts drawn on this thread are laid out for, while the
// object lives: an interface language code ("cn", "ar", "ja", ...).
class TextLanguage {
public:
    explicit TextLanguage(const std::string& language);
    ~TextLanguage();
    TextLanguage(const TextLanguage&) = delete;
    TextLanguage& operator=(const TextLanguage&) = delete;

private:
    std::string _previous;
};

// Lays the text out centred in the box (x, y, w, h), at the largest size
// from style.size down to style.minSize whose lines fit the box in at most
// style.maxLines lines, breaking lines only where the language allows (the
// renderer's rules of the current TextLanguage: Arabic paragraphs run right
// to left, Japanese words and Latin terms stay whole). False with a message
// naming the text when it fits at no size.
bool drawText(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y, double w, double h,
              std::string* error);

}  // namespace artgen
