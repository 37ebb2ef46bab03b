// The quizzes' sheets: the quiz menu (SceanShuaTi: the back button, the
// blue category tiles and the yellow tiles of the wrong-answer book and the
// random quiz), the question screens (SceanTwoButtons: the back button and
// the small and large button plates) and the result page
// (SceanShuaTiResult: the button plate and the grey and blue rings).
//
// The menu's tiles are wider than high: the scene sets a name centred in a
// box the tile's width, a blue tile's above its 0.4-width line with the
// count below, a yellow tile's in the middle of a square of the tile's
// width, which puts it at about the blue names' height. Every name of every
// language stands on one line at its full size (176 units wide at 1334, 280
// on the hd sheet, which 1792 draws at 0.8); rows of five, three rows, fit
// between the title and the subtitle, which holds two lines in most
// languages (120 and 176 high). The line between name and count runs a
// little below the 0.4-width line, under the name's descenders and above
// the count's digits; a yellow tile shows three dots where a blue one shows
// its count. The plates carry dark titles; the result page's ring holds the
// grade and the percentage above the buttons.
#include <cmath>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

sheetpack::Picture backButton(const Context& c)
{
    const double d = c.pick(60, 96, 96);
    const int side = static_cast<int>(d) + 2;
    Canvas canvas(side, side);
    style::roundButton(canvas.cr(), side / 2.0, side / 2.0, d, Glyph::ArrowLeft);
    return canvas.picture("");
}

sheetpack::Picture tile(const Context& c, bool blue)
{
    const double w = c.pick(176, 280, 280);
    const double h = c.pick(120, 176, 176);
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = canvas.cr();
    const double r = h * 0.14;
    const Color color = blue ? Color::rgb(44, 92, 182) : style::kAmber;
    roundedRect(cr, 1, 1, w - 2, h - 2, r);
    fillVertical(cr, color.shade(0.16), color.shade(-0.14), 1, h - 1);
    cairo_new_path(cr);
    roundedRect(cr, 2, 2, w - 4, h - 4, r - 1);
    setColor(cr, style::kWhite.withAlpha(0.22));
    cairo_set_line_width(cr, std::max(1.0, h / 90));
    cairo_stroke(cr);
    if (blue) {
        // The line between the name above and the count below.
        const double y = h - w * 0.38;
        cairo_move_to(cr, w * 0.2, y);
        cairo_line_to(cr, w * 0.8, y);
        setColor(cr, style::kWhite.withAlpha(0.25));
        cairo_set_line_width(cr, std::max(1.0, h / 100));
        cairo_stroke(cr);
    } else {
        // Three dots where a blue tile's count stands; they point no way,
        // which suits both directions of reading.
        const double radius = w * 0.018;
        for (int dot = -1; dot <= 1; ++dot)
            circle(cr, w / 2 + dot * radius * 4, h - w * 0.33, radius);
        setColor(cr, Color::rgb(50, 50, 50).withAlpha(0.55));
        cairo_fill(cr);
    }
    return canvas.picture("");
}

sheetpack::Picture buttonPlate(const Context& c, bool big)
{
    const double w = big ? c.pick(320, 460, 460) : c.pick(260, 380, 380);
    const double h = c.pick(70, 100, 100);
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    style::plate(canvas.cr(), 1, 1, w - 2, h - 2, h * 0.22, Color::rgb(222, 226, 232));
    return canvas.picture("");
}

sheetpack::Picture ring(const Context& c, bool blue)
{
    const double d = c.pick(400, 600, 600);
    const double stroke = d * 0.085;
    const int side = static_cast<int>(d) + 2;
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    const double m = side / 2.0;
    circle(cr, m, m, d / 2 - stroke / 2);
    cairo_set_line_width(cr, stroke);
    if (blue) {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, side, side);
        cairo_pattern_add_color_stop_rgb(gradient, 0, 0.0, 0.72, 0.93);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 73 / 255.0, 117 / 255.0, 240 / 255.0);
        cairo_set_source(cr, gradient);
        cairo_stroke(cr);
        cairo_pattern_destroy(gradient);
    } else {
        setColor(cr, Color::rgb(84, 90, 98));
        cairo_stroke(cr);
    }
    return canvas.picture("");
}

bool paintMenu(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "itemBack.png")
        out = backButton(c);
    else if (frame == "itemBgBlue.png" || frame == "itemBgYellow.png")
        out = tile(c, frame == "itemBgBlue.png");
    else
        return fail(error, "not a frame of the quiz menu's sheet");
    return true;
}

bool paintQuestions(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "itemBack.png")
        out = backButton(c);
    else if (frame == "buttonBgSmall.png" || frame == "buttonBgBig.png")
        out = buttonPlate(c, frame == "buttonBgBig.png");
    else
        return fail(error, "not a frame of the question screens' sheet");
    return true;
}

bool paintResult(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "buttonBgSmall.png")
        out = buttonPlate(c, false);
    else if (frame == "circleGray.png" || frame == "circleBlue.png")
        out = ring(c, frame == "circleBlue.png");
    else
        return fail(error, "not a frame of the result page's sheet");
    return true;
}

const bool quizzesRegistered = registerSheet("SceanShuaTi", paintMenu) && registerSheet("SceanTwoButtons", paintQuestions) &&
                        registerSheet("SceanShuaTiResult", paintResult);

}  // namespace
}  // namespace artgen
