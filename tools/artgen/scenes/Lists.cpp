// The lesson lists' sheets (SceanList, SwiftUI_SceanList, Swift_SceanList,
// ObjectiveC_SceanList, iOSGithub_SceanList, SceanListRemote) and the row
// pictures of the lists (previewResult%d.png, rightDownload%d.png).
//
// A lesson's picture (menu<chapter>_avarta<lesson>.png) is a small window of
// the course's tool: Xcode's navigator and editor, SwiftUI's editor and
// preview, a Swift playground, Objective-C's header and implementation side
// by side, a terminal for the open-source tools; its code differs from lesson
// to lesson, and a badge in the course's colour carries the lesson's number.
//
// Row sizes: the picture lies between the done mark and the title (120 units
// free at 1334, 180 at 1792, 220 on the hd layouts) in a row 90, 105 and at
// least 140 units high; the preview button and the row mark stand 65, 73 and
// at the tightest hd layout 72 units apart.
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

// Paints each requested frame on a canvas of its own and hands it back through out, with the
// result telling whether that succeeded. Static initialisers register the painters: paintList
// carries a course number into paintListFrame, which picks mark or avatar by the frame's name,
// while paintRowPicture takes the size from the file's name. In avatar the order of drawing
// matters: window, clip, course-specific body, border, then the badge over the corner. One
// generator, seeded from course, chapter and lesson, runs through a whole picture, so an added or
// moved next() call changes what is drawn after it.
const Color kWindow = Color::rgb(30, 33, 38);
const Color kPane = Color::rgb(40, 44, 50);
const Color kTitleBar = Color::rgb(62, 66, 73);
// codeLines picks from these with a literal 5, so a change in their number must be made there too.
const Color kCodeColors[] = {Color::rgb(214, 120, 226), Color::rgb(103, 181, 235), Color::rgb(242, 178, 54),
                             Color::rgb(200, 204, 210), Color::rgb(140, 198, 63)};

// Lines of code in the box: short bars of syntax colours, indented.
void codeLines(cairo_t* cr, Random& random, double x, double y, double w, double h, double lineHeight)
{
    const double bar = lineHeight * 0.5;
    int indent = 0;
    // ly is the middle of a text line, and a line is drawn only if its whole bar fits. With h of 7
    // line heights the middles run from 0.5 to 6.5, which gives seven lines.
    for (double ly = y + lineHeight * 0.5; ly + bar / 2 < y + h; ly += lineHeight) {
        double lx = x + indent * lineHeight * 0.9;
        const int tokens = 1 + static_cast<int>(random.next() * 3);
        // Stopping one line height before the right edge keeps the last bar from shrinking to a
        // dot: whatever the cut in tw, it stays longer than a line height, twice its own
        // thickness.
        for (int t = 0; t < tokens && lx < x + w - lineHeight; ++t) {
            const double tw = std::min(x + w - lx, lineHeight * (1.2 + random.next() * 3.0));
            roundedRect(cr, lx, ly - bar / 2, tw, bar, bar / 2);
            // The remainder keeps the index inside the table even if next() returned exactly 1.
            setColor(cr, kCodeColors[static_cast<int>(random.next() * 5) % 5]);
            cairo_fill(cr);
            lx += tw + lineHeight * 0.45;
        }
        // The indent moves one step at most per line and stays between 0 and 3, so the text starts
        // no further in than 2.7 line heights.
        const double turn = random.next();
        if (turn < 0.3 && indent < 3)
            ++indent;
        else if (turn > 0.7 && indent > 0)
            --indent;
    }
}

// The corners are square; panes that touch the window's edge get their rounding from the clip set
// in avatar.
void pane(cairo_t* cr, double x, double y, double w, double h, const Color& color)
{
    cairo_rectangle(cr, x, y, w, h);
    setColor(cr, color);
    cairo_fill(cr);
}

bool avatar(int course, int chapter, int lesson, const Context& c, sheetpack::Picture& out, std::string* error)
{
    const double w = c.pick(128, 160, 208);
    const double h = c.pick(76, 92, 120);
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = canvas.cr();
    // The lesson's number, spread over the generator's states.
    Random random(static_cast<unsigned>(course * 10000 + chapter * 100 + lesson) * 2654435761u + 1u);

    // The window, leaving room on the right and at the bottom for the badge.
    const double ww = w * 0.9;
    // At 128 by 76 the window is 115.2 by 66.88 units.
    const double wh = h * 0.88;
    const double radius = h * 0.08;
    roundedRect(cr, 1, 1, ww - 2, wh - 2, radius);
    setColor(cr, kWindow);
    // The path is kept because the clip below is made from the same rounded rectangle.
    cairo_fill_preserve(cr);
    // Saved before clipping, since a clip can only be narrowed and the badge must later be drawn
    // outside the window.
    cairo_save(cr);
    cairo_clip(cr);
    const double bar = wh * 0.16;
    pane(cr, 0, 0, ww, bar, kTitleBar);
    const Color lights[] = {Color::rgb(236, 95, 87), Color::rgb(242, 190, 60), Color::rgb(90, 196, 92)};
    for (int i = 0; i < 3; ++i) {
        circle(cr, bar * 0.7 + i * bar * 0.65, bar / 2, bar * 0.2);
        setColor(cr, lights[i]);
        cairo_fill(cr);
    }
    const double top = bar;
    const double body = wh - bar;
    // Seven text lines fill the body whatever the picture's size; at 128 by 76 the body is about
    // 56.2 units high and a line about 8.
    const double line = body / 7.0;
    switch (course) {
    case 1: {
        const double nav = ww * 0.26;
        pane(cr, 0, top, nav, body, kPane);
        // The rows start 1.2 lines apart, from 0.35 to 5.15, so the last ends at 5.6 of the 7
        // lines. The widest reaches 0.95 of the navigator's width and stays inside it.
        for (int i = 0; i < 5; ++i) {
            roundedRect(cr, nav * 0.15, top + line * (0.35 + i * 1.2), nav * (0.45 + random.next() * 0.35), line * 0.45,
                        line * 0.2);
            // The second row stands out as the selected one.
            setColor(cr, i == 1 ? style::kProgressBlue : Color::rgb(150, 156, 164));
            cairo_fill(cr);
        }
        codeLines(cr, random, nav + line * 0.6, top, ww - nav - line * 0.8, body, line);
        break;
    }
    case 2: {
        const double split = ww * 0.58;
        codeLines(cr, random, line * 0.6, top, split - line, body, line);
        pane(cr, split, top, ww - split, body, Color::rgb(224, 228, 234));
        const double pw = (ww - split) * 0.46;
        const double ph = body * 0.82;
        const double px = split + (ww - split - pw) / 2;
        const double py = top + (body - ph) / 2;
        roundedRect(cr, px, py, pw, ph, pw * 0.18);
        setColor(cr, Color::rgb(30, 30, 34));
        cairo_fill(cr);
        roundedRect(cr, px + pw * 0.12, py + ph * 0.1, pw * 0.76, ph * 0.8, pw * 0.1);
        setColor(cr, style::kWhite);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            // The comparison counts as 0 or 1, so the middle block is 0.4 of the device's width
            // and the others 0.6.
            roundedRect(cr, px + pw * 0.2, py + ph * (0.2 + i * 0.22), pw * (0.6 - (i == 1) * 0.2), ph * 0.12,
                        ph * 0.04);
            // Three successive colours from the chapter's own on, so the preview changes with the
            // chapter as well as the code.
            setColor(cr, style::chapterColor(chapter + i));
            cairo_fill(cr);
        }
        break;
    }
    case 3: {
        const double split = ww * 0.7;
        codeLines(cr, random, line * 0.6, top, split - line, body, line);
        pane(cr, split, top, ww - split, body, kPane);
        // With steps of 1.6 lines the bars start at 0.5, 2.1, 3.7 and 5.3; the next, at 6.9, is
        // past the limit of 6.6.
        for (double ly = top + line * 0.5; ly < top + body - line * 0.4; ly += line * 1.6) {
            roundedRect(cr, split + line * 0.5, ly, (ww - split) * (0.3 + random.next() * 0.5), line * 0.45,
                        line * 0.2);
            setColor(cr, Color::rgb(160, 166, 174));
            cairo_fill(cr);
        }
        break;
    }
    case 4: {
        const double split = ww * 0.5;
        codeLines(cr, random, line * 0.5, top, split - line * 0.8, body, line);
        // The second half continues the same random sequence instead of restarting it, so the two
        // sides show different code.
        codeLines(cr, random, split + line * 0.5, top, ww - split - line * 0.8, body, line);
        pane(cr, split - 0.5, top, 1.5, body, Color::rgb(90, 96, 104));
        break;
    }
    // Course 5 is drawn here, as is a course number without a case of its own.
    default: {
        pane(cr, 0, top, ww, body, Color::rgb(16, 18, 20));
        for (double ly = top + line * 0.5; ly + line * 0.5 < top + body; ly += line) {
            roundedRect(cr, line * 0.5, ly, line * 0.45, line * 0.45, line * 0.1);
            setColor(cr, style::kLime);
            cairo_fill(cr);
            roundedRect(cr, line * 1.3, ly, (ww - line * 2) * (0.25 + random.next() * 0.7), line * 0.45, line * 0.2);
            setColor(cr, Color::rgb(210, 214, 220));
            cairo_fill(cr);
        }
        break;
    }
    }
    // Ends the clip, which would otherwise cut the border's outer edge and the badge.
    cairo_restore(cr);
    cairo_new_path(cr);
    roundedRect(cr, 1.5, 1.5, ww - 3, wh - 3, radius);
    setColor(cr, Color::rgb(112, 118, 126));
    cairo_set_line_width(cr, std::max(1.0, h / 60));
    cairo_stroke(cr);

    // The lesson's number.
    const double r = h * 0.24;
    // The badge keeps one unit from the right and bottom edges. At 128 by 76 its radius is 18.24
    // and its middle lies at 108.76, 56.76, so it covers the window's lower right corner.
    const double bx = w - r - 1;
    const double by = h - r - 1;
    circle(cr, bx, by, r);
    const Color color = style::courseColor(course);
    fillVertical(cr, color.shade(0.2), color.shade(-0.15), by - r, by + r);
    cairo_new_path(cr);
    circle(cr, bx, by, r);
    setColor(cr, style::kWhite.withAlpha(0.9));
    cairo_set_line_width(cr, std::max(1.0, r * 0.12));
    cairo_stroke(cr);
    TextStyle text;
    text.size = r * 1.05;
    text.minSize = r * 0.6;
    text.color = style::kWhite;
    // A failed label returns before out is assigned, so the caller's picture stays as it was.
    if (!drawText(cr, std::to_string(lesson), text, bx - r, by - r, 2 * r, 2 * r, error))
        return false;
    out = canvas.picture("");
    return true;
}

// A mark on a faint disc, d across.
sheetpack::Picture mark(double d, Glyph glyph, const Color& disc, const Color& color, double glyphScale)
{
    // The two extra units leave a margin of at least one around the disc, so its soft edge isn't
    // cut: a disc of 52 gets a canvas of 54.
    const int side = static_cast<int>(std::ceil(d)) + 2;
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    circle(cr, side / 2.0, side / 2.0, d / 2);
    fillVertical(cr, disc.shade(0.15), disc.shade(-0.1), side / 2.0 - d / 2, side / 2.0 + d / 2);
    cairo_new_path(cr);
    drawGlyph(cr, glyph, side / 2.0, side / 2.0, d * glyphScale, color);
    return canvas.picture("");
}

bool paintListFrame(int course, const std::string& frame, const Context& c, sheetpack::Picture& out,
                    std::string* error)
{
    if (frame == "rightArrow.png") {
        out = mark(c.pick(40, 48, 56), Glyph::ChevronRight, Color::rgb(255, 255, 255, 0.12), style::kOptionBlue, 0.5);
        return true;
    }
    if (frame == "done.png") {
        out = mark(c.pick(44, 52, 56), Glyph::Check, style::kGreen, style::kWhite, 0.62);
        return true;
    }
    int chapter = 0;
    int lesson = 0;
    // Seven characters and the terminator, matching the width in the %7s below.
    char tail[8] = {};
    // "menu3_avarta12.png" gives chapter 3, lesson 12 and the tail ".png". The tail is read as
    // text and compared because sscanf's count says nothing about literal characters after the
    // last conversion.
    if (std::sscanf(frame.c_str(), "menu%d_avarta%d%7s", &chapter, &lesson, tail) == 3 &&
        std::string(tail) == ".png" && chapter >= 1 && lesson >= 1)
        return avatar(course, chapter, lesson, c, out, error);
    return fail(error, "not a frame of a lesson list's sheet");
}

// The registered painters take no course argument, so the number is fixed at compile time and each
// course gets a function of its own.
template <int Course>
bool paintList(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    return paintListFrame(Course, frame, c, out, error);
}

// The calls run from left to right, and one that returned false would keep the later sheets from
// being registered. The last two sheets share course 5, so a lesson with the same numbers looks
// alike in both.
const bool listsRegistered = registerSheet("SceanList", paintList<1>) && registerSheet("SwiftUI_SceanList", paintList<2>) &&
                        registerSheet("Swift_SceanList", paintList<3>) &&
                        registerSheet("ObjectiveC_SceanList", paintList<4>) &&
                        registerSheet("iOSGithub_SceanList", paintList<5>) &&
                        registerSheet("SceanListRemote", paintList<5>);

// The preview button and the download mark, one picture per width class.
bool paintRowPicture(const std::string& file, const Context&, sheetpack::Picture& out, std::string* error)
{
    int width = 0;
    if (std::sscanf(file.c_str(), "previewResult%d.png", &width) == 1) {
        // at() throws for a width that isn't listed. The pattern registered below names the same
        // four widths, so a new one must be added there and to both size tables.
        static const std::map<int, double> sizes = {{1136, 48}, {1334, 52}, {1792, 60}, {2048, 80}};
        out = mark(sizes.at(width), Glyph::Eye, style::kCyan, style::kWhite, 0.6);
        return true;
    }
    if (std::sscanf(file.c_str(), "rightDownload%d.png", &width) == 1) {
        static const std::map<int, double> sizes = {{1136, 36}, {1334, 40}, {1792, 48}, {2048, 56}};
        out = mark(sizes.at(width), Glyph::Download, Color::rgb(255, 255, 255, 0.12), style::kAmber, 0.56);
        return true;
    }
    return fail(error, "not a row picture");
}

const bool rowsRegistered = registerPicture("{previewResult,rightDownload}{1136,1334,1792,2048}.png", paintRowPicture);

}  // namespace
}  // namespace artgen
