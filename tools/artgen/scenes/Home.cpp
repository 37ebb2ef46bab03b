// The home scene's sheet (SceanIndex): the chapter icons of the five courses,
// the progress ring of each chapter, and the course dot.
//
// A chapter icon is a disc in the course's colour with the chapter's
// pictogram, and the chapter's name below it in the sheet's language. The
// scene places the icon's centre smallStep below its ring's centre, so the
// disc sits smallStep above the icon's centre and the name fills the rest;
// the icon also carries a faint track where its ring runs, so that the part
// of the ring not yet earned still shows.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

struct HomeSize {
    double iconWidth;    // at most the narrowest column step of the size class
    double captionHeight;
    double discDiameter;
    double smallStep;    // the scenes' smallStep for the size class
    double ringStroke;
    double ringGap;      // between the disc and the ring
    double captionSize;
    double captionMin;
    double dotDiameter;  // at most smallStep, the distance between dots
};

HomeSize homeSize(const Context& c)
{
    if (c.sizeClass == "hd")
        return {360, 78, 220, 39, 12, 7, 28, 18, 24};
    if (c.sizeClass == "1792")
        return {290, 58, 166, 29, 9.5, 5, 21, 13, 17};
    return {224, 48, 136, 24, 8, 4, 17, 11, 14};
}

// The pictogram of each chapter's subject (the chapters of the course
// outlines, resources/course/), course by course.
const Glyph kChapterGlyphs[5][10] = {
    {Glyph::Hammer, Glyph::WindowSidebar, Glyph::CodeDocument, Glyph::Storyboard, Glyph::PhonePlay, Glyph::Bug,
     Glyph::TestDiamond, Glyph::GitBranch, Glyph::PaperPlane, Glyph::PaperPlane},
    {Glyph::Layers, Glyph::Stacks, Glyph::TextAndImage, Glyph::Cycle, Glyph::List, Glyph::Toggle, Glyph::Motion,
     Glyph::Globe, Glyph::AppGrid, Glyph::AppGrid},
    {Glyph::Variable, Glyph::Operators, Glyph::Collection, Glyph::Flowchart, Glyph::Function, Glyph::Cube,
     Glyph::Puzzle, Glyph::Warning, Glyph::Lanes, Glyph::Lanes},
    {Glyph::MessageBrackets, Glyph::ObjectGraph, Glyph::Chip, Glyph::Envelope, Glyph::Bricks, Glyph::Puzzle,
     Glyph::Block, Glyph::PhoneList, Glyph::Interop, Glyph::Interop},
    {Glyph::Packages, Glyph::Package, Glyph::Cube, Glyph::Globe, Glyph::ImageDownload, Glyph::Ruler, Glyph::Marbles,
     Glyph::Database, Glyph::Shield, Glyph::Wrench},
};

const char* const kCoursePrefixes[5] = {"", "swiftui_", "swift_", "objectivec_", "iosgithub_"};

// "swift_icon3.png" -> course 3, chapter 3.
bool parseIcon(const std::string& frame, int& course, int& chapter)
{
    for (int c = 5; c >= 1; --c) {
        const std::string head = std::string(kCoursePrefixes[c - 1]) + "icon";
        int n = 0;
        char tail[8] = {};
        if (frame.compare(0, head.size(), head) == 0 &&
            std::sscanf(frame.c_str() + head.size(), "%d%7s", &n, tail) == 2 && std::strcmp(tail, ".png") == 0) {
            const int chapters = c == 5 ? 10 : 9;
            if (n < 1 || n > chapters)
                return false;
            course = c;
            chapter = n;
            return true;
        }
    }
    return false;
}

bool chapterIcon(int course, int chapter, const Context& c, sheetpack::Picture& out, std::string* error)
{
    const HomeSize s = homeSize(c);
    const double r = s.discDiameter / 2;
    const double ringRadius = r + s.ringGap + s.ringStroke / 2;
    const double outer = ringRadius + s.ringStroke / 2;
    // The icon's centre is the canvas centre; the disc sits smallStep above.
    const double half = std::ceil(std::max(s.smallStep + outer, r + s.captionHeight - s.smallStep));
    Canvas canvas(static_cast<int>(s.iconWidth), static_cast<int>(2 * half));
    cairo_t* cr = canvas.cr();
    const double cx = s.iconWidth / 2;
    const double cy = half - s.smallStep;

    circle(cr, cx, cy, ringRadius);
    setColor(cr, style::kWhite.withAlpha(0.12));
    cairo_set_line_width(cr, s.ringStroke * 0.6);
    cairo_stroke(cr);

    const Color color = style::courseColor(course);
    circle(cr, cx, cy, r);
    fillVertical(cr, color.shade(0.22), color.shade(-0.18), cy - r, cy + r);
    cairo_new_path(cr);
    circle(cr, cx, cy, r - s.discDiameter * 0.02);
    setColor(cr, style::kWhite.withAlpha(0.3));
    cairo_set_line_width(cr, s.discDiameter * 0.02);
    cairo_stroke(cr);
    drawGlyph(cr, kChapterGlyphs[course - 1][chapter - 1], cx, cy, s.discDiameter * 0.56, style::kWhite);

    TextStyle text;
    text.size = s.captionSize;
    text.minSize = s.captionMin;
    text.color = style::kCaption;
    text.maxLines = 2;
    const std::string key = "chapter." + std::to_string(course) + "." + std::to_string(chapter);
    const double top = cy + r + s.discDiameter * 0.03;
    if (!drawText(cr, c.text(key), text, 0, top, s.iconWidth, 2 * half - top, error))
        return false;
    out = canvas.picture("");
    return true;
}

bool ring(int chapter, const Context& c, sheetpack::Picture& out)
{
    const HomeSize s = homeSize(c);
    const double ringRadius = s.discDiameter / 2 + s.ringGap + s.ringStroke / 2;
    const int side = static_cast<int>(std::ceil(2 * (ringRadius + s.ringStroke / 2))) + 2;
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    const Color color = style::chapterColor(chapter);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, side);
    const Color top = color.shade(0.25);
    const Color bottom = color.shade(-0.1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, 1);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, 1);
    circle(cr, side / 2.0, side / 2.0, ringRadius);
    cairo_set_source(cr, gradient);
    cairo_set_line_width(cr, s.ringStroke);
    cairo_stroke(cr);
    cairo_pattern_destroy(gradient);
    out = canvas.picture("");
    return true;
}

bool dot(const Context& c, sheetpack::Picture& out)
{
    const HomeSize s = homeSize(c);
    const int side = static_cast<int>(std::ceil(s.dotDiameter)) + 2;
    Canvas canvas(side, side);
    circle(canvas.cr(), side / 2.0, side / 2.0, s.dotDiameter / 2);
    setColor(canvas.cr(), style::kWhite);
    cairo_fill(canvas.cr());
    out = canvas.picture("");
    return true;
}

bool paintHome(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    int course = 0;
    int chapter = 0;
    if (parseIcon(frame, course, chapter))
        return chapterIcon(course, chapter, c, out, error);
    if (std::sscanf(frame.c_str(), "frame%d.png", &chapter) == 1 && chapter >= 1 && chapter <= 9 &&
        frame == "frame" + std::to_string(chapter) + ".png")
        return ring(chapter, c, out);
    if (frame == "scroll_point.png")
        return dot(c, out);
    return fail(error, "not a frame of the home sheet");
}

const bool homeRegistered = registerSheet("SceanIndex", paintHome);

}  // namespace
}  // namespace artgen
