// The honours scene's sheet (SceanHornors) and its particle picture: an
// apple tree in six layers, nine red apples and a golden one, and the apple
// that falls in the golden shower (particleApple.png).
//
// Every tree and apple frame is the whole tree's canvas (the scene lays them
// on one another at the tree node's origin); the packer trims what is empty.
// The scene scales and places the tree node per screen: the 1334 canvas at
// (320, 0) at scale 1, the hd canvas from 0.62 (1792) to 1.15 (tablets), at
// up to 450 units from the left. The crown stays right of the score texts
// and inside the screen at all of these. The scoring rules, light grey, run
// across the tree's foot below the crown (the trunk, its shadow and the
// grass): the foot stands in the crown's shade, dark enough behind every
// line of the rules that they read as clearly as on the bare background.
#include <cmath>
#include <cstdio>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

struct Tree {
    double width;
    double height;
    double cx;  // crown centre, y down
    double cy;
    double rx;
    double ry;
    double apple;   // apple radius
    double golden;  // golden apple radius
};

Tree treeOf(const Context& c)
{
    if (c.sizeClass == "hd")
        return {1960, 1250, 1340, 440, 540, 380, 36, 54};
    return {1000, 740, 600, 270, 360, 230, 24, 36};
}

// A small deterministic generator, so that the art is the same every run.
// A cloud of foliage: an ellipse with round bumps on its edge and inside.
void foliage(cairo_t* cr, const Tree& t, double scale, double dx, double dy, const Color& color, unsigned seed)
{
    const double rx = t.rx * scale;
    const double ry = t.ry * scale;
    const double cx = t.cx + dx * t.rx;
    const double cy = t.cy + dy * t.ry;
    Random random(seed);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx * 0.86, ry * 0.86);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    const int bumps = 16;
    for (int i = 0; i < bumps; ++i) {
        const double a = i * 2 * M_PI / bumps + random.next() * 0.2;
        const double r = (0.2 + random.next() * 0.08) * t.rx * scale;
        circle(cr, cx + std::cos(a) * (rx - r * 0.9), cy + std::sin(a) * (ry - r * 0.9), r);
    }
    setColor(cr, color);
    cairo_fill(cr);
    // Leaf clusters of a lighter shade on the upper left of each layer.
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI * (0.1 + random.next() * 0.8);
        const double d = 0.3 + random.next() * 0.45;
        const double r = (0.08 + random.next() * 0.06) * t.rx * scale;
        circle(cr, cx + std::cos(a) * rx * d - r * 0.3, cy + std::sin(a) * ry * d, r);
    }
    setColor(cr, color.shade(0.12));
    cairo_fill(cr);
}

void trunk(cairo_t* cr, const Tree& t)
{
    const double base = t.rx * 0.09;
    const double top = t.rx * 0.05;
    const double x = t.cx;
    const double ground = t.height - t.ry * 0.06;
    // The shadow on the ground.
    cairo_save(cr);
    cairo_translate(cr, x, ground);
    cairo_scale(cr, t.rx * 0.75, t.ry * 0.07);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    setColor(cr, Color::rgb(20, 24, 28, 0.35));
    cairo_fill(cr);

    const Color bark = Color::rgb(66, 46, 34);
    cairo_move_to(cr, x - base * 1.6, ground);
    cairo_curve_to(cr, x - base, ground - t.ry * 0.1, x - top, ground - t.ry * 0.5, x - top, t.cy + t.ry * 0.2);
    cairo_line_to(cr, x + top, t.cy + t.ry * 0.2);
    cairo_curve_to(cr, x + top, ground - t.ry * 0.5, x + base, ground - t.ry * 0.1, x + base * 1.6, ground);
    cairo_close_path(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(x - base, 0, x + base, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.19, 0.13, 0.10);
    cairo_pattern_add_color_stop_rgb(gradient, 0.5, bark.r, bark.g, bark.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.16, 0.11, 0.08);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    // Branches into the crown.
    setColor(cr, bark.shade(-0.15));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double branch[3][4] = {{-0.5, -0.1, -0.7, -0.45}, {0.45, -0.05, 0.75, -0.35}, {0.05, -0.35, -0.1, -0.75}};
    for (const auto& b : branch) {
        cairo_move_to(cr, x, t.cy + t.ry * 0.3);
        cairo_curve_to(cr, x + b[0] * t.rx * 0.5, t.cy + b[1] * t.ry, x + b[2] * t.rx * 0.8, t.cy + b[3] * t.ry * 0.9,
                       x + b[2] * t.rx, t.cy + b[3] * t.ry);
        cairo_set_line_width(cr, top * 0.9);
        cairo_stroke(cr);
    }
}

void grass(cairo_t* cr, const Tree& t)
{
    Random random(7);
    const double ground = t.height - t.ry * 0.05;
    const double unit = t.rx / 360.0;
    for (int i = 0; i < 38; ++i) {
        const double x = t.cx + (random.next() * 2 - 1) * t.rx * 0.8;
        const double h = (18 + random.next() * 22) * unit;
        const double lean = (random.next() * 2 - 1) * 8 * unit;
        cairo_move_to(cr, x - 3 * unit, ground);
        cairo_curve_to(cr, x + lean * 0.3, ground - h * 0.6, x + lean * 0.6, ground - h * 0.85, x + lean, ground - h);
        cairo_curve_to(cr, x + lean * 0.6 + unit, ground - h * 0.7, x + lean * 0.3 + 2 * unit, ground - h * 0.5,
                       x + 3 * unit, ground);
        cairo_close_path(cr);
    }
    setColor(cr, Color::rgb(36, 72, 42));
    cairo_fill(cr);
}

// An apple of radius r centred on (x, y): red, or gold with a halo.
void apple(cairo_t* cr, double x, double y, double r, bool golden)
{
    if (golden) {
        cairo_pattern_t* halo = cairo_pattern_create_radial(x, y, r * 0.8, x, y, r * 1.9);
        cairo_pattern_add_color_stop_rgba(halo, 0, 1, 0.9, 0.45, 0.55);
        cairo_pattern_add_color_stop_rgba(halo, 1, 1, 0.9, 0.45, 0);
        circle(cr, x, y, r * 1.9);
        cairo_set_source(cr, halo);
        cairo_fill(cr);
        cairo_pattern_destroy(halo);
    }
    const Color light = golden ? Color::rgb(255, 226, 120) : Color::rgb(240, 74, 64);
    const Color dark = golden ? Color::rgb(206, 146, 20) : Color::rgb(170, 26, 36);
    // Two lobes make the apple's shoulders.
    cairo_new_path(cr);
    circle(cr, x - r * 0.28, y + r * 0.05, r * 0.78);
    circle(cr, x + r * 0.28, y + r * 0.05, r * 0.78);
    circle(cr, x, y + r * 0.12, r * 0.82);
    cairo_pattern_t* body = cairo_pattern_create_radial(x - r * 0.35, y - r * 0.35, r * 0.1, x, y, r * 1.1);
    cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(body, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Shine, stem and leaf.
    cairo_save(cr);
    cairo_translate(cr, x - r * 0.38, y - r * 0.25);
    cairo_rotate(cr, -0.6);
    cairo_scale(cr, r * 0.16, r * 0.28);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
    setColor(cr, Color::rgb(255, 255, 255, 0.55));
    cairo_fill(cr);
    cairo_move_to(cr, x, y - r * 0.55);
    cairo_curve_to(cr, x, y - r * 0.8, x + r * 0.08, y - r * 0.95, x + r * 0.18, y - r * 1.05);
    setColor(cr, Color::rgb(96, 64, 36));
    cairo_set_line_width(cr, std::max(1.5, r * 0.1));
    cairo_stroke(cr);
    cairo_move_to(cr, x + r * 0.08, y - r * 0.78);
    cairo_curve_to(cr, x + r * 0.3, y - r * 1.1, x + r * 0.75, y - r * 1.0, x + r * 0.85, y - r * 0.82);
    cairo_curve_to(cr, x + r * 0.6, y - r * 0.62, x + r * 0.28, y - r * 0.62, x + r * 0.08, y - r * 0.78);
    setColor(cr, golden ? Color::rgb(120, 170, 60) : Color::rgb(70, 150, 60));
    cairo_fill(cr);
}

// Where the apples hang, on the crown's ellipse (x right, y down), and the
// golden one at its top.
const double kApples[10][2] = {{-0.58, 0.10}, {-0.30, -0.36}, {0.28, -0.38}, {0.62, 0.02}, {-0.12, 0.04},
                               {0.30, 0.22},  {-0.42, 0.46},  {0.05, 0.52},  {0.55, 0.46}, {0.0, -0.66}};

bool paintHonours(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    const Tree t = treeOf(c);
    if (frame == "back.png") {
        const double d = c.pick(64, 78, 100);
        const int side = static_cast<int>(d) + 2;
        Canvas canvas(side, side);
        style::roundButton(canvas.cr(), side / 2.0, side / 2.0, d, Glyph::ArrowLeft);
        out = canvas.picture("");
        return true;
    }
    int n = 0;
    char tail[8] = {};
    Canvas canvas(static_cast<int>(t.width), static_cast<int>(t.height));
    cairo_t* cr = canvas.cr();
    if (std::sscanf(frame.c_str(), "tree%d%7s", &n, tail) == 2 && std::string(tail) == ".png" && n >= 1 && n <= 6) {
        switch (n) {
        case 1: trunk(cr, t); break;
        case 2: foliage(cr, t, 1.0, 0.0, 0.0, Color::rgb(44, 104, 58), 11); break;
        case 3: foliage(cr, t, 0.82, -0.12, 0.08, Color::rgb(60, 138, 66), 23); break;
        case 4: foliage(cr, t, 0.62, 0.18, 0.16, Color::rgb(88, 168, 76), 37); break;
        case 5: foliage(cr, t, 0.4, -0.22, -0.22, Color::rgb(120, 190, 92), 41); break;
        case 6: grass(cr, t); break;
        }
    } else if (std::sscanf(frame.c_str(), "apple%d%7s", &n, tail) == 2 && std::string(tail) == ".png" && n >= 1 &&
               n <= 10) {
        const bool golden = n == 10;
        apple(cr, t.cx + kApples[n - 1][0] * t.rx, t.cy + kApples[n - 1][1] * t.ry, golden ? t.golden : t.apple,
              golden);
    } else {
        return fail(error, "not a frame of the honours sheet");
    }
    out = canvas.picture("");
    return true;
}

const bool honoursRegistered = registerSheet("SceanHornors", paintHonours);

// The falling apple of the golden shower: particles grow from 10 to 100
// units, so the picture is drawn at 64 pixels.
bool paintParticleApple(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(64, 64);
    apple(canvas.cr(), 32, 35, 24, false);
    out = canvas.picture("");
    return true;
}

const bool particleAppleRegistered = registerPicture("particleApple.png", paintParticleApple);

}  // namespace
}  // namespace artgen
