// The quizzes' sheets: the quiz menu (SceanShuaTi: the back button, the
// blue category tiles and the yellow tiles of the wrong-answer book and the
// random quiz), the question screens (SceanTwoButtons: the back button and
// the small and large button plates) and the result page
// (SceanShuaTiResult: the button plate and the grey and blue rings).
//
// The menu's tiles are square: the scene sets a blue tile's name above its
// 0.4 line and its count below, and a yellow tile's name in the middle of a
// square of the tile's width; rows of five, three rows, fit between the
// title and the subtitle, which holds two lines in most languages (120
// units at 1334; 176 on the hd sheet, which 1792 draws at 0.8). The line
// between name and count runs a little below the 0.4 line, under the
// name's descenders and above the count's digits. The plates carry dark
// titles; the result page's ring holds the grade and the percentage above
// the buttons.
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
    const double side = c.pick(120, 176, 176);
    Canvas canvas(static_cast<int>(side), static_cast<int>(side));
    cairo_t* cr = canvas.cr();
    const double r = side * 0.14;
    const Color color = blue ? Color::rgb(44, 92, 182) : style::kAmber;
    roundedRect(cr, 1, 1, side - 2, side - 2, r);
    fillVertical(cr, color.shade(0.16), color.shade(-0.14), 1, side - 1);
    cairo_new_path(cr);
    roundedRect(cr, 2, 2, side - 4, side - 4, r - 1);
    setColor(cr, style::kWhite.withAlpha(0.22));
    cairo_set_line_width(cr, std::max(1.0, side / 90));
    cairo_stroke(cr);
    if (blue) {
        // The line between the name above and the count below.
        const double y = side * 0.62;
        cairo_move_to(cr, side * 0.2, y);
        cairo_line_to(cr, side * 0.8, y);
        setColor(cr, style::kWhite.withAlpha(0.25));
        cairo_set_line_width(cr, std::max(1.0, side / 100));
        cairo_stroke(cr);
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
