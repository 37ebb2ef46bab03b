// The glyph strip of the director's statistics display: 999 x 54 RGBA
// pixels, one row of 12 x 32 cells holding the characters from "." (46)
// on, white on transparent, drawn with Pango and Cairo in a monospaced
// font; written as a PNG inside a C++ header.
//
//   statsfont <output header>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kFirstChar = '.';

// Cairo may hand over the PNG in several pieces, so each is appended to the vector that `closure`
// points to.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: statsfont <output header>\n");
        return 2;
    }
    // A new image surface starts fully transparent, so only the glyphs need drawing.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Monospace Bold");
    // An absolute size is in device units times PANGO_SCALE, so the glyphs are 19 pixels in size
    // whatever the screen resolution setting.
    pango_font_description_set_absolute_size(font, 19 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // The width has room for 83 whole cells, but "." (46) to "~" (126) fills only 81, so the break
    // comes first and the strip's right end stays transparent.
    for (int cell = 0; cell < kWidth / kCellWidth; ++cell) {
        const int code = kFirstChar + cell;
        if (code > '~')
            break;
        const char text[2] = {static_cast<char>(code), '\0'};
        pango_layout_set_text(layout, text, -1);
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        // Centres the glyph in its cell: one 10 pixels wide starts 1 pixel in. Cells span only the
        // top 32 rows of the 54.
        cairo_move_to(cr, cell * kCellWidth + (kCellWidth - width) / 2.0, (kCellHeight - height) / 2.0);
        pango_cairo_show_layout(cr, layout);
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    std::vector<unsigned char> png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "statsfont: cannot encode the PNG\n");
        return 1;
    }

    // Opened only after the PNG is encoded, so a failed encoding does not truncate an existing
    // header.
    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Made by tools/statsfont: the statistics display's glyph strip as a PNG.\n#pragma once\n\n");
    std::fprintf(out, "static const unsigned char kStatsGlyphsPng[%zu] = {", png.size());
    for (size_t i = 0; i < png.size(); ++i)
        std::fprintf(out, "%s%u,", i % 20 == 0 ? "\n    " : "", png[i]);
    std::fprintf(out, "\n};\n");
    // Buffered output may fail only when it is flushed here, so the close decides the exit status.
    return std::fclose(out) == 0 ? 0 : 1;
}
