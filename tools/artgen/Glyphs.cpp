/*
 * Draws symbols as vector shapes into a square of a chosen size. drawGlyph() maps a 100 x 100
 * design box onto the square, sets round caps, round joins and the colour, and asks the family
 * functions in turn until one returns true. A family function is a switch that builds paths and
 * paints them, partly through the small helpers above it. All of them share the context's current
 * path, source colour and operator, so a case has to use up its path and put back what it changes.
 * Details are cut out with the CLEAR operator, which works because the glyph is drawn into a group
 * of its own.
 */
#include "tools/artgen/Glyphs.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace artgen {

namespace {

// Every glyph is drawn in a 100 x 100 box, y down, with strokes of this
// width unless it says otherwise.
constexpr double kLine = 7.0;

// Starts a separate segment, so several can be collected and painted by one stroke(). The current
// point stays at the second end, from where a caller can draw on.
void moveLine(cairo_t* cr, double x1, double y1, double x2, double y2)
{
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
}

// Uses up the path. The width is measured in the scale in force at this moment: in a glyph drawn
// at size 50, a width of 5 comes out as 2.5 pixels.
void stroke(cairo_t* cr, double width = kLine)
{
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// An arrow head at (x, y) pointing along the angle (radians, y down).
void arrowHead(cairo_t* cr, double x, double y, double angle, double length)
{
    // Half the opening angle, in radians, about 31.5 degrees. The barbs reach back from the tip:
    // at (58, 50) with angle 0 and length 9 they end near (50.3, 54.7) and (50.3, 45.3). The head
    // is left as an open path for the caller to stroke, often together with its shaft.
    const double spread = 0.55;
    cairo_move_to(cr, x - length * std::cos(angle - spread), y - length * std::sin(angle - spread));
    cairo_line_to(cr, x, y);
    cairo_line_to(cr, x - length * std::cos(angle + spread), y - length * std::sin(angle + spread));
}

// A glyph letter drawn with the interface font (for the language symbol).
void letter(cairo_t* cr, const char* text, double cx, double cy, double size)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans,WenQuanYi Micro Hei Bold");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go at once.
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    PangoRectangle ink;
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    // Centres the visible ink, not the line box, which has room for ascenders and side bearings.
    // With ink.x 2 and ink.width 20, a centre of 34 puts the origin at 22 and the ink from 24 to
    // 44. The letter is painted with the current source and operator, so under CLEAR it is cut
    // out.
    cairo_move_to(cr, cx - ink.x - ink.width / 2.0, cy - ink.y - ink.height / 2.0);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void hammer(cairo_t* cr)
{
    // The handle runs down to the left, the head lies across its top.
    cairo_save(cr);
    // The hammer is built upright around the origin and then turned 45 degrees clockwise, which
    // takes the handle's lower end from (0, 46) to about (17.5, 82.5) in the box. Neighbouring
    // parts overlap by a few units, so no seam shows between the separate fills.
    cairo_translate(cr, 50, 50);
    cairo_rotate(cr, M_PI / 4);
    roundedRect(cr, -6, -16, 12, 62, 5);
    cairo_fill(cr);
    roundedRect(cr, -22, -36, 40, 22, 4);
    cairo_fill(cr);
    roundedRect(cr, 12, -41, 15, 32, 4);
    cairo_fill(cr);
    cairo_move_to(cr, -20, -36);
    cairo_curve_to(cr, -32, -36, -42, -30, -45, -16);
    cairo_line_to(cr, -39, -16);
    cairo_curve_to(cr, -36, -22, -30, -24, -20, -17);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Square brackets "[ ]" from x0 to x1 and y0 to y1, with feet of that length.
void squareBrackets(cairo_t* cr, double x0, double x1, double y0, double y1, double foot)
{
    // Two separate open paths whose feet point inwards; nothing is painted here. From 12 to 88
    // with a foot of 14, the feet end at 26 and 74, and the contents have to fit between the two
    // sides.
    cairo_move_to(cr, x0 + foot, y0);
    cairo_line_to(cr, x0, y0);
    cairo_line_to(cr, x0, y1);
    cairo_line_to(cr, x0 + foot, y1);
    cairo_move_to(cr, x1 - foot, y0);
    cairo_line_to(cr, x1, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x1 - foot, y1);
}

// Paints at once, since the case and the earpiece line need different widths. The corner radius
// and the earpiece follow the given size, the stroke widths do not: for a 44 x 84 phone at (28, 8)
// the radius is 8.8 and the earpiece runs from about x 44.7 to 55.3.
void phoneOutline(cairo_t* cr, double x, double y, double w, double h)
{
    roundedRect(cr, x, y, w, h, w * 0.2);
    stroke(cr, 6);
    moveLine(cr, x + w * 0.38, y + h * 0.09, x + w * 0.62, y + h * 0.09);
    stroke(cr, 4);
}

void bug(cairo_t* cr)
{
    // Legs and antennae first, the body over them.
    for (int side = -1; side <= 1; side += 2) {
        // The legs start at heights 46, 60 and 74 and end 6 higher, level and 6 lower, so they fan
        // out. They begin 16 units from the middle, inside the body's ellipse, which then covers
        // their inner ends.
        for (int i = 0; i < 3; ++i) {
            const double y = 46 + i * 14;
            moveLine(cr, 50 + side * 16, y, 50 + side * 30, y - 6 + i * 6);
        }
        moveLine(cr, 50 + side * 6, 28, 50 + side * 16, 14);
    }
    stroke(cr, 5);
    cairo_save(cr);
    cairo_translate(cr, 50, 60);
    // A unit circle becomes an ellipse 40 wide and 54 high, from y 33 to 87. The head reaches down
    // to y 42, so it overlaps the body.
    cairo_scale(cr, 20, 27);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    cairo_fill(cr);
    circle(cr, 50, 31, 11);
    cairo_fill(cr);
}

void layers(cairo_t* cr, const Color& color)
{
    // A rhombus 72 wide and 32 high around the given middle. The three are painted from the lowest
    // up, and each overlaps the one below.
    auto rhombus = [cr](double y) {
        cairo_move_to(cr, 50, y - 16);
        cairo_line_to(cr, 86, y);
        cairo_line_to(cr, 50, y + 16);
        cairo_line_to(cr, 14, y);
        cairo_close_path(cr);
    };
    rhombus(68);
    stroke(cr, 5);
    rhombus(52);
    // The middle sheet is filled at 55 percent of the colour's own alpha, so the outline below
    // shows through. The path is kept for the outline, and the full colour must be set again
    // before it, as the top sheet relies on it too.
    setColor(cr, color.withAlpha(color.a * 0.55));
    cairo_fill_preserve(cr);
    setColor(cr, color);
    stroke(cr, 5);
    rhombus(34);
    cairo_fill(cr);
}

void pictureFrame(cairo_t* cr, double x, double y, double w, double h)
{
    roundedRect(cr, x, y, w, h, 6);
    stroke(cr, 5);
    // The sun's place follows both sides of the frame, but its radius follows the height alone: in
    // a frame 38 high it is about 4.2.
    circle(cr, x + w * 0.72, y + h * 0.3, h * 0.11);
    cairo_fill(cr);
    // Two peaks with a dip between them, given as shares of the frame. The base stays 4 units
    // inside the edge whatever the size, so a very small frame would leave no room for it.
    cairo_move_to(cr, x + 4, y + h - 4);
    cairo_line_to(cr, x + w * 0.36, y + h * 0.45);
    cairo_line_to(cr, x + w * 0.6, y + h * 0.72);
    cairo_line_to(cr, x + w * 0.74, y + h * 0.58);
    cairo_line_to(cr, x + w - 4, y + h - 4);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void cube(cairo_t* cr, const Color& color)
{
    cairo_move_to(cr, 50, 14);
    cairo_line_to(cr, 84, 32);
    cairo_line_to(cr, 50, 50);
    cairo_line_to(cr, 16, 32);
    cairo_close_path(cr);
    // The top face gets a paler fill, then the full colour returns for its outline and for the
    // sides below. The sides' path starts and ends at the top face's outer corners, and the last
    // segment is the front edge between them.
    setColor(cr, color.withAlpha(color.a * 0.6));
    cairo_fill_preserve(cr);
    setColor(cr, color);
    stroke(cr, 5);
    cairo_move_to(cr, 16, 32);
    cairo_line_to(cr, 16, 70);
    cairo_line_to(cr, 50, 88);
    cairo_line_to(cr, 84, 70);
    cairo_line_to(cr, 84, 32);
    moveLine(cr, 50, 50, 50, 88);
    stroke(cr, 5);
}

void puzzle(cairo_t* cr)
{
    // A piece with a knob on top and on the right, a socket on the left.
    cairo_move_to(cr, 20, 34);
    cairo_line_to(cr, 40, 34);
    // The knob runs clockwise from about (41.9, 33.9) over the top to (58.1, 33.9). Cairo joins
    // the previous point to the start of an arc with a line, so the edge flows into it without a
    // gap.
    cairo_arc(cr, 50, 28, 10, M_PI * 0.8, M_PI * 2.2);
    cairo_line_to(cr, 76, 34);
    cairo_line_to(cr, 76, 50);
    cairo_arc(cr, 82, 60, 10, -M_PI * 0.7, M_PI * 0.7);
    cairo_line_to(cr, 76, 84);
    cairo_line_to(cr, 20, 84);
    cairo_line_to(cr, 20, 70);
    // The negative direction takes the arc through angle 0, so the socket bulges into the piece as
    // far as x 36. The same angles with cairo_arc would go the short way round on the left and
    // give a bump at x 16.
    cairo_arc_negative(cr, 26, 60, 10, M_PI * 0.7, -M_PI * 0.7);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void box(cairo_t* cr, double x, double y, double w, double h)
{
    // The body begins at 22 percent of the height while the lid reaches down to 26 percent, so the
    // two fills overlap. The lid sticks out 6 percent on each side: a box 60 wide at x 20 has a
    // lid from 16.4 to 83.6, which callers must allow for between neighbours.
    roundedRect(cr, x, y + h * 0.22, w, h * 0.78, 4);
    cairo_fill(cr);
    // The lid, a little wider, and its tape left clear.
    roundedRect(cr, x - w * 0.06, y, w * 1.12, h * 0.26, 3);
    cairo_fill(cr);
}

void globe(cairo_t* cr)
{
    circle(cr, 50, 50, 36);
    stroke(cr, 6);
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // The meridian is a stretched circle. The scale has to be undone before stroke(), or the pen
    // would be stretched as well and the line would be over twice as thick at the top as at the
    // sides... the path itself keeps its shape after the restore.
    cairo_scale(cr, 15, 36);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    stroke(cr, 5);
    moveLine(cr, 14, 50, 86, 50);
    // At 18 units from the middle the circle of radius 36 is about 62 wide, so lines from 20 to 80
    // end just inside its outline.
    moveLine(cr, 20, 32, 80, 32);
    moveLine(cr, 20, 68, 80, 68);
    stroke(cr, 4);
}

void eye(cairo_t* cr)
{
    cairo_move_to(cr, 10, 50);
    // The lids mirror each other about y 50. A curve covers three quarters of the way to its
    // control points here, so it peaks at y 29, not 22, and the lower lid reaches 71.
    cairo_curve_to(cr, 30, 22, 70, 22, 90, 50);
    cairo_curve_to(cr, 70, 78, 30, 78, 10, 50);
    cairo_close_path(cr);
    stroke(cr, 6);
    circle(cr, 50, 50, 13);
    cairo_fill(cr);
}

void bubble(cairo_t* cr)
{
    roundedRect(cr, 12, 18, 76, 52, 12);
    // The tail starts at y 68, within the thickness of the bubble's lower edge at 70, so its open
    // ends run into the outline. The interior stays empty for the caller's lines.
    cairo_move_to(cr, 30, 68);
    cairo_line_to(cr, 24, 86);
    cairo_line_to(cr, 46, 68);
    stroke(cr, 6);
}

void tapHand(cairo_t* cr)
{
    // A hand pointing up with its index finger, tapping: two rays above it.
    cairo_move_to(cr, 42, 30);
    cairo_line_to(cr, 42, 60);
    cairo_curve_to(cr, 36, 56, 28, 54, 26, 60);
    cairo_curve_to(cr, 26, 64, 36, 76, 44, 88);
    cairo_line_to(cr, 74, 88);
    cairo_curve_to(cr, 78, 80, 80, 72, 80, 62);
    cairo_line_to(cr, 80, 52);
    cairo_curve_to(cr, 80, 46, 72, 46, 70, 52);
    cairo_curve_to(cr, 70, 44, 61, 44, 60, 50);
    cairo_curve_to(cr, 60, 42, 51, 42, 50, 48);
    cairo_line_to(cr, 50, 30);
    cairo_curve_to(cr, 50, 24, 42, 24, 42, 30);
    cairo_close_path(cr);
    cairo_fill(cr);
    // Three short rays, one straight up and one slanting to each side, all clear of the fingertip.
    moveLine(cr, 30, 24, 24, 18);
    moveLine(cr, 46, 14, 46, 6);
    moveLine(cr, 62, 24, 68, 18);
    stroke(cr, 4);
}

// The glyphs by family, as the courses group their chapters, then the
// interface's: each draws its own and gives false for a glyph of another
// family.
bool drawXcodeGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    // The source already holds the glyph's colour when a case starts, and the path is empty. The
    // result tells drawGlyph() whether the glyph was found here.
    switch (glyph) {
    case Glyph::Hammer:
        hammer(cr);
        break;
    case Glyph::WindowSidebar:
        roundedRect(cr, 10, 18, 80, 64, 8);
        stroke(cr, 6);
        moveLine(cr, 10, 34, 90, 34);
        moveLine(cr, 38, 34, 38, 82);
        stroke(cr, 5);
        for (int i = 0; i < 3; ++i)
            moveLine(cr, 18, 46 + i * 11, 30, 46 + i * 11);
        // The content lines get shorter row by row, ending at x 80, 70 and 60, beside sidebar rows
        // of equal length.
        for (int i = 0; i < 3; ++i)
            moveLine(cr, 48, 46 + i * 11, 80 - i * 10, 46 + i * 11);
        stroke(cr, 4);
        // Three dots at x 18, 26 and 34 in the title bar. As circle() begins its own sub-path, one
        // fill paints them all.
        for (int i = 0; i < 3; ++i)
            circle(cr, 18 + i * 8, 26, 2.5);
        cairo_fill(cr);
        break;
    case Glyph::CodeDocument:
        cairo_move_to(cr, 24, 10);
        cairo_line_to(cr, 62, 10);
        cairo_line_to(cr, 78, 26);
        cairo_line_to(cr, 78, 90);
        cairo_line_to(cr, 24, 90);
        cairo_close_path(cr);
        // The segment ends at (62, 26), and the next call carries on from there to (78, 26):
        // together they form the folded corner against the page's slanted edge.
        moveLine(cr, 62, 10, 62, 26);
        cairo_line_to(cr, 78, 26);
        stroke(cr, 6);
        cairo_move_to(cr, 42, 42);
        cairo_line_to(cr, 32, 54);
        cairo_line_to(cr, 42, 66);
        cairo_move_to(cr, 60, 42);
        cairo_line_to(cr, 70, 54);
        cairo_line_to(cr, 60, 66);
        moveLine(cr, 55, 38, 47, 70);
        stroke(cr, 5.5);
        break;
    case Glyph::Storyboard:
        roundedRect(cr, 8, 24, 30, 52, 6);
        roundedRect(cr, 62, 24, 30, 52, 6);
        stroke(cr, 5);
        moveLine(cr, 40, 50, 58, 50);
        arrowHead(cr, 58, 50, 0, 9);
        stroke(cr, 5);
        moveLine(cr, 14, 36, 32, 36);
        moveLine(cr, 68, 36, 86, 36);
        stroke(cr, 4);
        break;
    case Glyph::PhonePlay:
        phoneOutline(cr, 28, 8, 44, 84);
        // The triangle is centred by its centre of gravity, not its bounds: the mean of 43, 63 and
        // 43 is about 49.7, close to the phone's middle at 50.
        cairo_move_to(cr, 43, 36);
        cairo_line_to(cr, 63, 50);
        cairo_line_to(cr, 43, 64);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Bug:
        bug(cr);
        break;
    case Glyph::TestDiamond:
        cairo_move_to(cr, 50, 8);
        cairo_line_to(cr, 92, 50);
        cairo_line_to(cr, 50, 92);
        cairo_line_to(cr, 8, 50);
        cairo_close_path(cr);
        stroke(cr, 6);
        cairo_move_to(cr, 33, 51);
        cairo_line_to(cr, 45, 63);
        cairo_line_to(cr, 68, 38);
        stroke(cr, 8);
        break;
    case Glyph::PaperPlane:
        cairo_move_to(cr, 6, 46);
        cairo_line_to(cr, 92, 12);
        cairo_line_to(cr, 60, 88);
        cairo_line_to(cr, 44, 58);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_save(cr);
        // CLEAR makes the covered pixels transparent whatever the source colour is. The fold from
        // the notch to near the nose is cut this way after the fill, and the restore brings back
        // the normal operator.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        moveLine(cr, 44, 58, 90, 14);
        stroke(cr, 4);
        cairo_restore(cr);
        break;
    default:
        return false;
    }
    return true;
}

bool drawSwiftUIGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::Layers:
        layers(cr, color);
        break;
    case Glyph::TextAndImage:
        cairo_move_to(cr, 8, 74);
        cairo_line_to(cr, 24, 26);
        cairo_line_to(cr, 40, 74);
        moveLine(cr, 14, 58, 34, 58);
        stroke(cr, 6);
        pictureFrame(cr, 48, 32, 44, 38);
        break;
    case Glyph::Stacks:
        // One wide bar over two tiles. All outer edges lie at 14 and 86, and the gaps are 8 both
        // ways: 14 + 32 + 8 + 32 = 86.
        roundedRect(cr, 14, 14, 72, 30, 6);
        cairo_fill(cr);
        roundedRect(cr, 14, 52, 32, 34, 6);
        roundedRect(cr, 54, 52, 32, 34, 6);
        cairo_fill(cr);
        break;
    case Glyph::Toggle:
        // The radius is half the height, which makes the ends of the track half circles.
        roundedRect(cr, 10, 30, 80, 40, 20);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // Clears a disc of radius 15 in the track and then fills one of 11, which leaves a
        // transparent ring 4 units wide around the knob.
        circle(cr, 70, 50, 15);
        cairo_fill(cr);
        cairo_restore(cr);
        circle(cr, 70, 50, 11);
        cairo_fill(cr);
        break;
    case Glyph::Cycle:
        cairo_arc(cr, 50, 50, 32, M_PI * 1.15, M_PI * 1.95);
        // The tip sits at the end of the arc and points along its tangent, a quarter turn further
        // on: 1.95 pi + 0.5 pi is 2.45 pi, the same as 0.45 pi. If an arc's end angle changes, its
        // head's position and angle must change with it.
        arrowHead(cr, 50 + 32 * std::cos(M_PI * 1.95), 50 + 32 * std::sin(M_PI * 1.95), M_PI * 0.45, 12);
        // The arrow head leaves a current point, and without a new sub-path the second arc would
        // be tied to it by a line.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 50, 50, 32, M_PI * 0.15, M_PI * 0.95);
        arrowHead(cr, 50 + 32 * std::cos(M_PI * 0.95), 50 + 32 * std::sin(M_PI * 0.95), M_PI * 1.45, 12);
        stroke(cr, 6.5);
        break;
    case Glyph::List:
        // Rows at y 24, 50 and 76. The dot is filled and the line and chevron are stroked, so each
        // row is painted inside the loop.
        for (int i = 0; i < 3; ++i) {
            const double y = 24 + i * 26;
            circle(cr, 16, y, 5);
            cairo_fill(cr);
            moveLine(cr, 30, y, 70, y);
            cairo_move_to(cr, 80, y - 6);
            cairo_line_to(cr, 86, y);
            cairo_line_to(cr, 80, y + 6);
            stroke(cr, 5);
        }
        break;
    case Glyph::Motion:
        circle(cr, 68, 50, 18);
        cairo_fill(cr);
        moveLine(cr, 12, 38, 40, 38);
        moveLine(cr, 20, 50, 42, 50);
        moveLine(cr, 12, 62, 40, 62);
        stroke(cr, 5);
        break;
    case Glyph::AppGrid:
        for (int i = 0; i < 4; ++i) {
            // The remainder gives the column and the quotient the row; a step of 38 is a tile of
            // 32 and a gap of 6. Tile 3 lies at (52, 52).
            roundedRect(cr, 14 + (i % 2) * 38, 14 + (i / 2) * 38, 32, 32, 9);
            cairo_fill(cr);
        }
        break;
    default:
        return false;
    }
    return true;
}

bool drawSwiftGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::Variable:
        roundedRect(cr, 16, 20, 68, 60, 10);
        stroke(cr, 6);
        moveLine(cr, 38, 38, 62, 62);
        moveLine(cr, 62, 38, 38, 62);
        stroke(cr, 6);
        break;
    case Glyph::Operators:
        // Plus, minus, times and equals are gathered into one path and share a stroke. The arms of
        // the times sign cover 18 units each way, about 25.5 along the diagonal, close to the plus
        // sign's 24.
        moveLine(cr, 18, 30, 42, 30);
        moveLine(cr, 30, 18, 30, 42);
        moveLine(cr, 58, 30, 82, 30);
        moveLine(cr, 21, 61, 39, 79);
        moveLine(cr, 39, 61, 21, 79);
        moveLine(cr, 58, 64, 82, 64);
        moveLine(cr, 58, 76, 82, 76);
        stroke(cr, 7);
        break;
    case Glyph::Collection:
        squareBrackets(cr, 12, 88, 20, 80, 12);
        stroke(cr, 6);
        for (int i = 0; i < 3; ++i)
            circle(cr, 32 + i * 18, 50, 6);
        cairo_fill(cr);
        break;
    case Glyph::Flowchart:
        cairo_move_to(cr, 50, 12);
        cairo_line_to(cr, 72, 34);
        cairo_line_to(cr, 50, 56);
        cairo_line_to(cr, 28, 34);
        cairo_close_path(cr);
        cairo_fill(cr);
        // The branches begin a few units away from the diamond's lower edges, which leaves a gap
        // between the fill and the line. Their heads point down, as an angle of pi / 2 does when y
        // grows downwards.
        cairo_move_to(cr, 32, 46);
        cairo_line_to(cr, 22, 58);
        cairo_line_to(cr, 22, 78);
        arrowHead(cr, 22, 80, M_PI / 2, 9);
        cairo_move_to(cr, 68, 46);
        cairo_line_to(cr, 78, 58);
        cairo_line_to(cr, 78, 78);
        arrowHead(cr, 78, 80, M_PI / 2, 9);
        stroke(cr, 5.5);
        break;
    case Glyph::Function:
        // f(x)
        cairo_move_to(cr, 46, 16);
        cairo_curve_to(cr, 38, 10, 29, 15, 28, 28);
        cairo_line_to(cr, 23, 74);
        cairo_curve_to(cr, 21, 86, 13, 88, 8, 84);
        moveLine(cr, 15, 40, 41, 40);
        stroke(cr, 6.5);
        // Both brackets are slices of circles of radius 24 with shifted centres: the left one
        // bulges to x 48, the right one to x 88. The new sub-path between them prevents a line
        // across their tops.
        cairo_arc(cr, 72, 56, 24, M_PI * 0.76, M_PI * 1.24);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 64, 56, 24, -M_PI * 0.24, M_PI * 0.24);
        stroke(cr, 5);
        moveLine(cr, 60, 46, 76, 66);
        moveLine(cr, 76, 46, 60, 66);
        stroke(cr, 5);
        break;
    case Glyph::Cube:
        cube(cr, color);
        break;
    case Glyph::Puzzle:
        puzzle(cr);
        break;
    case Glyph::Warning:
        cairo_move_to(cr, 50, 12);
        cairo_line_to(cr, 90, 84);
        cairo_line_to(cr, 10, 84);
        cairo_close_path(cr);
        stroke(cr, 6.5);
        // With its round cap the bar reaches y 63.5, and the dot begins at 67.5, so a gap of 4
        // remains.
        moveLine(cr, 50, 38, 50, 60);
        stroke(cr, 7);
        circle(cr, 50, 72, 4.5);
        cairo_fill(cr);
        break;
    case Glyph::Lanes:
        for (int i = 0; i < 3; ++i) {
            const double y = 26 + i * 24;
            // The middle lane starts 12 units further right than the others; all three arrow tips
            // line up at x 86.
            const double x0 = 12 + (i % 2) * 12;
            moveLine(cr, x0, y, 84, y);
            arrowHead(cr, 86, y, 0, 10);
        }
        stroke(cr, 6);
        break;
    default:
        return false;
    }
    return true;
}

bool drawObjectiveCGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::MessageBrackets:
        squareBrackets(cr, 12, 88, 16, 84, 14);
        stroke(cr, 6.5);
        roundedRect(cr, 26, 42, 18, 16, 4);
        cairo_fill(cr);
        moveLine(cr, 52, 50, 72, 50);
        arrowHead(cr, 74, 50, 0, 8);
        stroke(cr, 5);
        break;
    case Glyph::ObjectGraph:
        // The links are drawn first and run from centre to centre, so the discs cover their ends.
        // Moving a disc means moving both links that meet there.
        moveLine(cr, 26, 30, 74, 34);
        moveLine(cr, 26, 30, 46, 76);
        moveLine(cr, 74, 34, 46, 76);
        stroke(cr, 5);
        circle(cr, 26, 30, 13);
        circle(cr, 74, 34, 11);
        circle(cr, 46, 76, 12);
        cairo_fill(cr);
        break;
    case Glyph::Bricks:
        for (int row = 0; row < 3; ++row) {
            const double y = 18 + row * 23;
            // Every second row is shifted left by 18 so that the joints do not line up.
            const double offset = row % 2 == 0 ? 0 : -18;
            for (int col = 0; col < 3; ++col) {
                double x = 12 + offset + col * 38;
                double w = 32;
                // Bricks are trimmed to the wall from x 12 to 88. In row 0 the bricks take 12 to
                // 44 and 50 to 82, and the third, starting at 88, is cut to width 0. In row 1 the
                // first runs from -6 and is cut to 12 to 26, then come 32 to 64 and 70 to 88.
                if (x < 12) {
                    w -= 12 - x;
                    x = 12;
                }
                if (x + w > 88)
                    w = 88 - x;
                // Drops slivers too narrow for the rounded corners, among them the empty third
                // brick of the unshifted rows.
                if (w > 4) {
                    roundedRect(cr, x, y, w, 18, 3);
                    cairo_fill(cr);
                }
            }
            if (row % 2 == 1) {
                roundedRect(cr, 12 + offset + 3 * 38, y, 88 - (12 + offset + 3 * 38), 18, 3);
                cairo_fill(cr);
            }
        }
        break;
    case Glyph::Chip:
        roundedRect(cr, 26, 26, 48, 48, 6);
        stroke(cr, 6);
        roundedRect(cr, 40, 40, 20, 20, 3);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            // One position serves all four sides: pins at 36, 50 and 64, symmetric about the
            // middle, so the same number is used as x and as y.
            const double p = 36 + i * 14;
            moveLine(cr, p, 10, p, 20);
            moveLine(cr, p, 80, p, 90);
            moveLine(cr, 10, p, 20, p);
            moveLine(cr, 80, p, 90, p);
        }
        stroke(cr, 5);
        break;
    case Glyph::Block:
        cairo_move_to(cr, 10, 40);
        cairo_line_to(cr, 20, 22);
        cairo_line_to(cr, 30, 40);
        stroke(cr, 6);
        // The two braces mirror each other about x 64, where the dot sits: the x values of
        // matching points add up to 128, such as 36 and 92. A change to one brace needs its
        // counterpart in the other.
        cairo_move_to(cr, 52, 18);
        cairo_curve_to(cr, 42, 18, 46, 32, 44, 42);
        cairo_curve_to(cr, 43, 48, 38, 50, 36, 50);
        cairo_curve_to(cr, 38, 50, 43, 52, 44, 58);
        cairo_curve_to(cr, 46, 68, 42, 82, 52, 82);
        cairo_move_to(cr, 76, 18);
        cairo_curve_to(cr, 86, 18, 82, 32, 84, 42);
        cairo_curve_to(cr, 85, 48, 90, 50, 92, 50);
        cairo_curve_to(cr, 90, 50, 85, 52, 84, 58);
        cairo_curve_to(cr, 82, 68, 86, 82, 76, 82);
        stroke(cr, 5.5);
        circle(cr, 64, 50, 5);
        cairo_fill(cr);
        break;
    case Glyph::Interop:
        roundedRect(cr, 6, 26, 32, 48, 7);
        roundedRect(cr, 62, 26, 32, 48, 7);
        stroke(cr, 6);
        moveLine(cr, 42, 40, 56, 40);
        arrowHead(cr, 58, 40, 0, 8);
        moveLine(cr, 58, 60, 44, 60);
        // An angle of pi turns the head to the left, so the second arrow runs against the first.
        arrowHead(cr, 42, 60, M_PI, 8);
        stroke(cr, 5);
        break;
    case Glyph::PhoneList:
        phoneOutline(cr, 28, 8, 44, 84);
        for (int i = 0; i < 3; ++i) {
            // Bars 10 high with gaps of 7, leaving 8 units to the phone's outline on either side.
            roundedRect(cr, 36, 28 + i * 17, 28, 10, 3);
            cairo_fill(cr);
        }
        break;
    default:
        return false;
    }
    return true;
}

bool drawToolGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::Package:
        box(cr, 20, 20, 60, 62);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // The tape is a transparent strip in the middle of the box. It starts 2 units above the
        // lid, so it cuts right through the upper edge, and it ends at y 50.
        cairo_rectangle(cr, 44, 18, 12, 32);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    case Glyph::Packages:
        // With the lids' overhang of about 1.9 on each side, the 8 units between the lower boxes
        // shrink to about 4.2 at the lids.
        box(cr, 14, 52, 32, 34);
        box(cr, 54, 52, 32, 34);
        box(cr, 34, 12, 32, 34);
        break;
    case Glyph::GitBranch:
        moveLine(cr, 32, 22, 32, 78);
        cairo_move_to(cr, 68, 30);
        // Both control points lie straight below or above their ends, so the branch leaves its
        // disc and joins the trunk vertically. The discs are painted last, over the line ends.
        cairo_curve_to(cr, 68, 52, 32, 48, 32, 66);
        stroke(cr, 6);
        circle(cr, 32, 20, 9);
        circle(cr, 32, 80, 9);
        circle(cr, 68, 28, 9);
        cairo_fill(cr);
        break;
    case Glyph::Globe:
        globe(cr);
        break;
    case Glyph::ImageDownload:
        pictureFrame(cr, 8, 24, 58, 50);
        circle(cr, 74, 70, 18);
        cairo_fill(cr);
        cairo_save(cr);
        // The arrow is cut out of the filled disc, so the disc has to be painted first.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        moveLine(cr, 74, 60, 74, 78);
        arrowHead(cr, 74, 80, M_PI / 2, 8);
        stroke(cr, 5);
        cairo_restore(cr);
        break;
    case Glyph::Ruler:
        cairo_save(cr);
        cairo_translate(cr, 50, 50);
        // Turns the ruler anticlockwise, its right end up. A rotation keeps the pen round, so the
        // strokes can be painted before the restore.
        cairo_rotate(cr, -M_PI / 4);
        roundedRect(cr, -44, -14, 88, 28, 4);
        stroke(cr, 5.5);
        for (int i = 0; i < 7; ++i) {
            // Seven ticks from -33 to 33. Those with an even index are 13 long and the others 8,
            // so both outer ticks are long ones.
            const double x = -33 + i * 11;
            moveLine(cr, x, -14, x, i % 2 == 0 ? -1 : -6);
        }
        stroke(cr, 4);
        cairo_restore(cr);
        break;
    case Glyph::Database:
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 50, 24 + i * 22);
            cairo_scale(cr, 32, 10);
            if (i == 0)
                circle(cr, 0, 0, 1);
            else
                cairo_arc(cr, 0, 0, 1, 0, M_PI);
            // Undone before the stroke, or the pen would be stretched to 32 by 10 like the circle.
            cairo_restore(cr);
            stroke(cr, 5.5);
        }
        moveLine(cr, 18, 24, 18, 68);
        moveLine(cr, 82, 24, 82, 68);
        stroke(cr, 5.5);
        cairo_save(cr);
        cairo_translate(cr, 50, 68);
        cairo_scale(cr, 32, 10);
        cairo_arc(cr, 0, 0, 1, 0, M_PI);
        cairo_restore(cr);
        stroke(cr, 5.5);
        break;
    case Glyph::Marbles:
        moveLine(cr, 8, 34, 88, 34);
        arrowHead(cr, 90, 34, 0, 9);
        moveLine(cr, 8, 72, 88, 72);
        arrowHead(cr, 90, 72, 0, 9);
        stroke(cr, 5);
        circle(cr, 24, 34, 9);
        circle(cr, 54, 34, 9);
        cairo_fill(cr);
        roundedRect(cr, 30, 63, 18, 18, 3);
        roundedRect(cr, 60, 63, 18, 18, 3);
        cairo_fill(cr);
        // Each link runs from just below a marble to just above the square 15 units to its right:
        // 24 to 39 and 54 to 69, the squares' middles.
        moveLine(cr, 24, 44, 39, 61);
        moveLine(cr, 54, 44, 69, 61);
        stroke(cr, 3);
        break;
    case Glyph::Shield:
        cairo_move_to(cr, 50, 8);
        cairo_line_to(cr, 84, 20);
        cairo_curve_to(cr, 84, 56, 72, 78, 50, 92);
        cairo_curve_to(cr, 28, 78, 16, 56, 16, 20);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // The tick is a gap in the filled shield, so the background shows through.
        cairo_move_to(cr, 34, 50);
        cairo_line_to(cr, 46, 62);
        cairo_line_to(cr, 67, 38);
        stroke(cr, 8);
        cairo_restore(cr);
        break;
    case Glyph::Wrench:
        cairo_save(cr);
        cairo_translate(cr, 50, 50);
        cairo_rotate(cr, M_PI / 4);
        roundedRect(cr, -7, -6, 14, 50, 6);
        cairo_fill(cr);
        circle(cr, 0, -22, 20);
        cairo_fill(cr);
        // Set after the handle and head are filled and within the same save, so one restore undoes
        // both the rotation and the operator. The jaw's cut starts at y -46, above the head's edge
        // at -42, and so opens it at the top.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        roundedRect(cr, -7, -46, 14, 26, 3);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    default:
        return false;
    }
    return true;
}

// The interface: the symbols of its pages and honours.
bool drawPageGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::Language:
        roundedRect(cr, 6, 8, 56, 46, 10);
        cairo_move_to(cr, 18, 52);
        cairo_line_to(cr, 14, 66);
        cairo_line_to(cr, 30, 54);
        cairo_fill(cr);
        roundedRect(cr, 40, 38, 54, 46, 10);
        cairo_move_to(cr, 80, 82);
        cairo_line_to(cr, 86, 94);
        cairo_line_to(cr, 70, 84);
        stroke(cr, 5);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // Cut out of the filled bubble, so it has to come after that fill. The centre (34, 31) is
        // the middle of the first bubble, and (67, 61) below is that of the outlined one, where
        // the letter is painted normally.
        letter(cr, "\xE6\x96\x87", 34, 31, 34);  // 文
        cairo_restore(cr);
        letter(cr, "A", 67, 61, 32);
        break;
    case Glyph::Bulb:
        // The arc goes over the top and stops short of the bottom; the lines then narrow to a neck
        // 24 wide, as wide as the upper band below it.
        cairo_arc(cr, 50, 40, 26, M_PI * 0.78, M_PI * 2.22);
        cairo_line_to(cr, 62, 70);
        cairo_line_to(cr, 38, 70);
        cairo_close_path(cr);
        cairo_fill(cr);
        roundedRect(cr, 38, 74, 24, 7, 3);
        roundedRect(cr, 41, 84, 18, 7, 3);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // A highlight in the upper left of the bulb, cut out as a thin arc inside the glass.
        cairo_arc(cr, 50, 40, 15, M_PI * 1.1, M_PI * 1.5);
        stroke(cr, 4.5);
        cairo_restore(cr);
        break;
    case Glyph::Heart:
        cairo_move_to(cr, 50, 86);
        // The halves mirror each other about x 50, so the x values of matching points add up to
        // 100. Both meet at the notch (50, 30) and at the tip (50, 86).
        cairo_curve_to(cr, 20, 66, 8, 48, 10, 32);
        cairo_curve_to(cr, 12, 14, 40, 10, 50, 30);
        cairo_curve_to(cr, 60, 10, 88, 14, 90, 32);
        cairo_curve_to(cr, 92, 48, 80, 66, 50, 86);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Medal:
        cairo_move_to(cr, 30, 8);
        cairo_line_to(cr, 44, 8);
        cairo_line_to(cr, 54, 40);
        cairo_line_to(cr, 40, 40);
        cairo_close_path(cr);
        cairo_move_to(cr, 70, 8);
        cairo_line_to(cr, 56, 8);
        cairo_line_to(cr, 46, 40);
        cairo_line_to(cr, 60, 40);
        cairo_close_path(cr);
        cairo_fill(cr);
        circle(cr, 50, 64, 26);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        // The star reaches 15 above its centre but about 12.1 below it, and sits one unit lower
        // than the disc's centre.
        starPath(cr, 50, 65, 15, 6.5);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    case Glyph::Checklist:
        roundedRect(cr, 18, 12, 64, 80, 8);
        stroke(cr, 6);
        roundedRect(cr, 36, 6, 28, 12, 4);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            const double y = 36 + i * 18;
            // The tick and line of every row are collected and painted by the single stroke after
            // the loop.
            cairo_move_to(cr, 28, y);
            cairo_line_to(cr, 33, y + 5);
            cairo_line_to(cr, 41, y - 5);
            moveLine(cr, 50, y, 72, y);
        }
        stroke(cr, 5);
        break;
    default:
        return false;
    }
    return true;
}

// The interface: arrows, buttons and the player's controls.
bool drawControlGlyph(cairo_t* cr, Glyph glyph, const Color& color)
{
    switch (glyph) {
    case Glyph::ArrowLeft:
        moveLine(cr, 78, 50, 24, 50);
        cairo_move_to(cr, 46, 26);
        cairo_line_to(cr, 22, 50);
        cairo_line_to(cr, 46, 74);
        stroke(cr, 10);
        break;
    case Glyph::Check:
        cairo_move_to(cr, 20, 52);
        cairo_line_to(cr, 42, 72);
        cairo_line_to(cr, 80, 30);
        stroke(cr, 11);
        break;
    case Glyph::ChevronRight:
        cairo_move_to(cr, 38, 20);
        cairo_line_to(cr, 68, 50);
        cairo_line_to(cr, 38, 80);
        stroke(cr, 11);
        break;
    case Glyph::ChevronDown:
        cairo_move_to(cr, 20, 36);
        cairo_line_to(cr, 50, 66);
        cairo_line_to(cr, 80, 36);
        stroke(cr, 11);
        break;
    case Glyph::Download:
        moveLine(cr, 50, 12, 50, 62);
        cairo_move_to(cr, 28, 42);
        cairo_line_to(cr, 50, 64);
        cairo_line_to(cr, 72, 42);
        stroke(cr, 9);
        cairo_move_to(cr, 16, 70);
        cairo_line_to(cr, 16, 86);
        cairo_line_to(cr, 84, 86);
        cairo_line_to(cr, 84, 70);
        stroke(cr, 8);
        break;
    case Glyph::Eye:
        eye(cr);
        break;
    case Glyph::Close:
        moveLine(cr, 28, 28, 72, 72);
        moveLine(cr, 72, 28, 28, 72);
        stroke(cr, 10);
        break;
    case Glyph::Share:
        // The box is open at the top between x 36 and 64, and the arrow's shaft passes through
        // that opening.
        cairo_move_to(cr, 36, 38);
        cairo_line_to(cr, 22, 38);
        cairo_line_to(cr, 22, 88);
        cairo_line_to(cr, 78, 88);
        cairo_line_to(cr, 78, 38);
        cairo_line_to(cr, 64, 38);
        stroke(cr, 6);
        moveLine(cr, 50, 60, 50, 10);
        cairo_move_to(cr, 34, 24);
        cairo_line_to(cr, 50, 8);
        cairo_line_to(cr, 66, 24);
        stroke(cr, 6.5);
        break;
    case Glyph::Exit:
        // The frame is open on the right between y 24 and 76, which is where the arrow leaves it.
        cairo_move_to(cr, 56, 24);
        cairo_line_to(cr, 56, 12);
        cairo_line_to(cr, 16, 12);
        cairo_line_to(cr, 16, 88);
        cairo_line_to(cr, 56, 88);
        cairo_line_to(cr, 56, 76);
        stroke(cr, 6);
        moveLine(cr, 36, 50, 84, 50);
        cairo_move_to(cr, 68, 34);
        cairo_line_to(cr, 86, 50);
        cairo_line_to(cr, 68, 66);
        stroke(cr, 6.5);
        break;
    case Glyph::Subtitles:
        bubble(cr);
        moveLine(cr, 26, 36, 74, 36);
        moveLine(cr, 26, 52, 60, 52);
        stroke(cr, 5);
        break;
    case Glyph::SubtitlesOff:
        // The bubble and its lines repeat the Subtitles case, with a thicker slash over them;
        // change both cases together so that the pair still matches.
        bubble(cr);
        moveLine(cr, 26, 36, 74, 36);
        moveLine(cr, 26, 52, 60, 52);
        stroke(cr, 5);
        moveLine(cr, 12, 88, 88, 10);
        stroke(cr, 7);
        break;
    case Glyph::TapHand:
        tapHand(cr);
        break;
    case Glyph::Envelope:
        roundedRect(cr, 10, 24, 80, 56, 8);
        stroke(cr, 6);
        cairo_move_to(cr, 14, 30);
        cairo_line_to(cr, 50, 56);
        cairo_line_to(cr, 86, 30);
        stroke(cr, 5);
        break;
    case Glyph::Play:
        cairo_move_to(cr, 32, 18);
        cairo_line_to(cr, 82, 50);
        cairo_line_to(cr, 32, 82);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Glyph::Star:
        // The centre lies below the box's middle because the lower points reach less far: the star
        // spans from y 9 to about 88.6.
        starPath(cr, 50, 53, 44, 19);
        cairo_fill(cr);
        break;
    default:
        return false;
    }
    return true;
}

}  // namespace

void starPath(cairo_t* cr, double cx, double cy, double outer, double inner)
{
    cairo_new_sub_path(cr);
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius. Corner 0 is
    // straight up at (cx, cy - outer), and corner 5 is an inner one straight down. The closed path
    // is left for the caller to paint.
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -M_PI / 2 + i * M_PI / 5;
        if (i == 0)
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void drawGlyph(cairo_t* cr, Glyph glyph, double cx, double cy, double size, const Color& color)
{
    // Its own group, so that the knock-outs clear only the glyph.
    cairo_save(cr);
    cairo_push_group(cr);
    // The shift comes before the scale, so it is in the caller's units. For a centre of (200, 100)
    // and size 50, design point (0, 0) lands on (175, 75) and (100, 100) on (225, 125). The size
    // must not be 0, as Cairo takes such a scale for an error and stops drawing on the context.
    cairo_translate(cr, cx - size / 2, cy - size / 2);
    cairo_scale(cr, size / 100.0, size / 100.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColor(cr, color);
    // The path is not part of what cairo_save() keeps, so one left by the caller would be painted
    // with the first shape. It is dropped here and does not come back.
    cairo_new_path(cr);

    // Each family draws its own glyphs.
    using Family = bool (*)(cairo_t*, Glyph, const Color&);
    // A new glyph needs a case in one of these functions. For a glyph that none of them knows, the
    // group stays empty.
    const Family families[] = {drawXcodeGlyph, drawSwiftUIGlyph, drawSwiftGlyph,  drawObjectiveCGlyph,
                               drawToolGlyph,  drawPageGlyph,    drawControlGlyph};
    for (const Family family : families) {
        if (family(cr, glyph, color))
            break;
    }
    // Ends the group, which also undoes the shift, scale and line settings made since it began,
    // and makes it the source. The paint then lays the finished glyph, with its transparent cuts,
    // over what the caller had drawn.
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace artgen
