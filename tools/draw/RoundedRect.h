// Shapes the content tools draw alike with Cairo.
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace draw {

// A rectangle with rounded corners as a new sub-path (not filled or
// stroked); the radius is cut to half the shorter side.
inline void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    radius = std::min({radius, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace draw
