/*
 * Wraps a Cairo image surface and fits text into boxes on it. A Canvas owns the surface and its
 * context; callers draw through cr() and then take the pixels with picture(), which converts them
 * to straight RGBA. drawText() tries shrinking font sizes, and for each it builds a Pango layout,
 * measures it and checks its line breaks before anything is painted. The language it lays out for
 * is a thread-local value that TextLanguage sets and puts back.
 */
#include "tools/artgen/Canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "host/TextRules.h"
#include "tools/draw/Pixels.h"

namespace artgen {

namespace {

// Latin, then CJK, then Arabic faces; fontconfig falls back further.
constexpr const char* kFamilies = "Liberation Sans,WenQuanYi Micro Hei,DejaVu Sans";

// The interface language of the texts this thread draws.
thread_local std::string s_textLanguage;

PangoLayout* makeLayout(cairo_t* cr, const std::string& text, double size, bool bold)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFamilies);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Pango counts in fractions of a unit, hence the factor; an absolute size is not in points, so
    // the font resolution does not change it.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

// Every wrapped line starts where the language allows a line break.
bool breaksAllowed(PangoLayout* layout)
{
    int attrCount = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &attrCount);
    const char* text = pango_layout_get_text(layout);
    GSList* lines = pango_layout_get_lines_readonly(layout);
    bool first = true;
    for (GSList* l = lines; l; l = l->next) {
        const PangoLayoutLine* line = static_cast<PangoLayoutLine*>(l->data);
        if (!first && !line->is_paragraph_start) {
            // Line starts are byte indexes, but the attributes are per character: in a text of
            // three-byte UTF-8 characters, byte 6 is character 2.
            const long offset = g_utf8_pointer_to_offset(text, text + line->start_index);
            if (offset >= attrCount || !attrs[offset].is_line_break)
                return false;
        }
        first = false;
    }
    return true;
}

}  // namespace

Color Color::shade(double amount) const
{
    // Alpha stays as it is; a channel of 0.5 becomes 0.75 at amount 0.5 and 0.25 at amount -0.5.
    auto mix = [amount](double v) { return amount >= 0 ? v + (1.0 - v) * amount : v * (1.0 + amount); };
    return {mix(r), mix(g), mix(b), a};
}

void setColor(cairo_t* cr, const Color& color)
{
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
}

Canvas::Canvas(int width, int height)
    : _width(width),
      _height(height),
      _surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      _cr(cairo_create(_surface))
{
    cairo_set_antialias(_cr, CAIRO_ANTIALIAS_BEST);
    cairo_set_line_join(_cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(_cr, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas()
{
    cairo_destroy(_cr);
    cairo_surface_destroy(_surface);
}

sheetpack::Picture Canvas::picture(const std::string& name) const
{
    // Cairo may hold back drawing, so it must be flushed before the bytes are read directly.
    cairo_surface_flush(_surface);
    sheetpack::Picture p;
    p.name = name;
    p.width = _width;
    p.height = _height;
    p.rgba = draw::straightRgba(cairo_image_surface_get_data(_surface), _width, _height,
                                cairo_image_surface_get_stride(_surface));
    return p;
}

void circle(cairo_t* cr, double cx, double cy, double radius)
{
    // Without this, a line would join the current point to the circle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void fillVertical(cairo_t* cr, const Color& top, const Color& bottom, double y0, double y1)
{
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, gradient);
    // The gradient stays the source after the call, so a later fill needs its own colour set.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
}

TextLanguage::TextLanguage(const std::string& language) : _previous(s_textLanguage)
{
    s_textLanguage = language;
}

TextLanguage::~TextLanguage()
{
    // Nested objects must end in reverse order of creation, or an outer language is put back too
    // early.
    s_textLanguage = _previous;
}

bool drawText(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y, double w, double h,
              std::string* error)
{
    host::MarkedText marked;
    const bool isMarked = host::markText(text.c_str(), s_textLanguage, &marked);
    const std::string& laidOut = isMarked ? marked.text : text;
    // The step is a fortieth of the starting size, at least 0.5: from 20 it goes to 19.5, from 60
    // to 58.5. The small margin keeps rounding from skipping minSize.
    for (double size = style.size; size >= style.minSize - 1e-6; size -= std::max(0.5, style.size / 40)) {
        PangoLayout* layout = makeLayout(cr, laidOut, size, style.bold);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        PangoRectangle ink;
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Word wrapping does not split a word wider than the box, so the ink's sides are checked
        // too; a character without a glyph also rejects the size.
        const bool fits = pango_layout_get_line_count(layout) <= style.maxLines && logical.height <= h + 0.5 &&
                          ink.x >= -1 && ink.x + ink.width <= w + 1 && pango_layout_get_unknown_glyphs_count(layout) == 0 &&
                          breaksAllowed(layout);
        if (fits) {
            cairo_save(cr);
            setColor(cr, style.color);
            // Centres the block's height in the box; Pango has already centred the lines across w.
            cairo_move_to(cr, x, y + (h - logical.height) / 2 - logical.y);
            pango_cairo_show_layout(cr, layout);
            cairo_restore(cr);
            g_object_unref(layout);
            return true;
        }
        g_object_unref(layout);
    }
    if (error)
        *error = "the text \"" + text + "\" does not fit " + std::to_string(static_cast<int>(w)) + " x " +
                 std::to_string(static_cast<int>(h)) + " pixels in " + std::to_string(style.maxLines) +
                 " line(s) at " + std::to_string(static_cast<int>(style.minSize)) + " pixels";
    return false;
}

}  // namespace artgen
