// The lessons' shared frame sheets (ani_common2 for courses 1 to 3,
// ani_common_oc for course 4, ani_common5 for course 5) and the lesson
// pictures of the package: what the step animations show by fixed names
// when a lesson's own sheet does not draw it.
//
// Most frames cover the whole 1334 x 750 design (the animations place them
// at the origin with the design scale) and are trimmed by the packer; they
// draw over the lessons' screenshots of Xcode, so they follow the places of
// its window there: the activity view of the toolbar at (640, 36), 340 x 28
// (y down), the stop button centred at (194, 50), the simulated device of
// height 690 centred on the screen with its island 92 x 27 at (621, 54).
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

constexpr int kDesignWidth = 1334;
constexpr int kDesignHeight = 750;

const Color kToolbarInk = Color::rgb(58, 58, 60);
const Color kActivityFill = Color::rgb(236, 236, 238);
const Color kTrack = Color::rgb(214, 214, 217);
const Color kXcodeBlue = Color::rgb(10, 100, 216);
const Color kCaret = Color::rgb(29, 29, 31);

// The number after the prefix of a frame name "<prefix><n>.png"; 0 when the
// name has another form.
int numberOf(const std::string& frame, const std::string& prefix)
{
    const std::string suffix = ".png";
    if (frame.size() <= prefix.size() + suffix.size() || frame.compare(0, prefix.size(), prefix) != 0 ||
        frame.compare(frame.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = frame.substr(prefix.size(), frame.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 4)
        return 0;
    return std::atoi(digits.c_str());
}

// Fills the current path and strokes its edge.
void fillAndEdge(cairo_t* cr, const Color& fill, const Color& edge, double width)
{
    setColor(cr, fill);
    cairo_fill_preserve(cr);
    setColor(cr, edge);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The activity view of the toolbar with a status and, when `progress` is
// not negative, the build's progress bar.
bool activityView(const std::string& status, double progress, sheetpack::Picture& out, std::string* error)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    const double x = 640;
    const double y = 36;
    const double w = 340;
    const double h = 28;
    roundedRect(cr, x, y, w, h, 6);
    setColor(cr, kActivityFill);
    cairo_fill(cr);
    TextStyle text;
    text.size = 12.5;
    text.minSize = 9;
    text.bold = false;
    text.color = kToolbarInk;
    if (!drawText(cr, status, text, x + 12, y + 2, w - 24, progress < 0 ? h - 4 : h - 10, error))
        return false;
    if (progress >= 0) {
        roundedRect(cr, x + 10, y + h - 7, w - 20, 3, 1.5);
        setColor(cr, kTrack);
        cairo_fill(cr);
        if (progress > 0) {
            roundedRect(cr, x + 10, y + h - 7, (w - 20) * progress, 3, 1.5);
            setColor(cr, kXcodeBlue);
            cairo_fill(cr);
        }
    }
    out = canvas.picture("");
    return true;
}

// The stop button lit while the app runs, centred on its picture.
sheetpack::Picture stopNotice()
{
    Canvas canvas(34, 34);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 2, 2, 30, 30, 7);
    fillAndEdge(cr, Color::rgb(255, 255, 255), Color::rgb(198, 198, 204), 1);
    roundedRect(cr, 11, 11, 12, 12, 2);
    setColor(cr, Color::rgb(75, 75, 80));
    cairo_fill(cr);
    return canvas.picture("");
}

// A text caret of the code editor.
sheetpack::Picture caret(int width, int height)
{
    Canvas canvas(width, height);
    cairo_rectangle(canvas.cr(), 0, 0, width, height);
    setColor(canvas.cr(), kCaret);
    cairo_fill(canvas.cr());
    return canvas.picture("");
}

// The island and the status bar of the simulated device.
sheetpack::Picture deviceTopBar()
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 621, 54, 92, 27, 13.5);
    setColor(cr, Color::rgb(0, 0, 0));
    cairo_fill(cr);
    return canvas.picture("");
}

// A star on the device's screen; the animation moves the whole frame around
// a rectangle of 170 x 260.
sheetpack::Picture movingStar()
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    starPath(cr, 580, 230, 20, 8.5);
    fillAndEdge(cr, style::kAmber, style::kOrange, 1.5);
    return canvas.picture("");
}

// A progress of `n` of 13 in a small window in the middle of the screen.
sheetpack::Picture progressWindow(int n)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 487, 335, 360, 80, 10);
    fillAndEdge(cr, Color::rgb(246, 246, 247), Color::rgb(190, 190, 196), 1);
    roundedRect(cr, 517, 369, 300, 6, 3);
    setColor(cr, kTrack);
    cairo_fill(cr);
    roundedRect(cr, 517, 369, 300 * n / 13.0, 6, 3);
    setColor(cr, kXcodeBlue);
    cairo_fill(cr);
    return canvas.picture("");
}

// The arrow pointer over the progress window, bright (1) or faint (2).
sheetpack::Picture pointer(int n)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    cairo_translate(cr, 800, 390);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 22);
    cairo_line_to(cr, 6, 17);
    cairo_line_to(cr, 10, 26);
    cairo_line_to(cr, 14, 24);
    cairo_line_to(cr, 10, 15);
    cairo_line_to(cr, 17, 15);
    cairo_close_path(cr);
    const double alpha = n == 1 ? 1.0 : 0.35;
    fillAndEdge(cr, Color::rgb(0, 0, 0, alpha), Color::rgb(255, 255, 255, alpha), 1.2);
    return canvas.picture("");
}

// Frame `n` of 7 of a ring that opens around the middle of the screen and
// fades.
sheetpack::Picture openingRing(int n)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    circle(cr, kDesignWidth / 2.0, kDesignHeight / 2.0, 24 + n * 14);
    setColor(cr, kXcodeBlue.withAlpha(1.0 - (n - 1) / 7.0));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    return canvas.picture("");
}

bool paintShared(const std::string& frame, const Context&, sheetpack::Picture& out, std::string* error)
{
    if (const int n = numberOf(frame, "buildingBar"); n >= 1 && n <= 5)
        return activityView("Building\xe2\x80\xa6", n / 5.0, out, error);
    if (const int n = numberOf(frame, "moniqiBar"); n >= 1 && n <= 7)
        return activityView("Building\xe2\x80\xa6", n / 7.0, out, error);
    if (frame == "runSuccess.png")
        return activityView("Build Succeeded", -1, out, error);
    if (frame == "buildingStop.png") {
        out = stopNotice();
        return true;
    }
    if (frame == "guangbiao.png") {
        out = caret(2, 20);
        return true;
    }
    if (numberOf(frame, "cursor-") > 0 || numberOf(frame, "cursor_") > 0) {
        out = caret(2, 16);
        return true;
    }
    if (frame == "moniqiTopBar.png") {
        out = deviceTopBar();
        return true;
    }
    if (frame == "movingStar.png") {
        out = movingStar();
        return true;
    }
    if (const int n = numberOf(frame, "progressBar"); n >= 1 && n <= 13) {
        out = progressWindow(n);
        return true;
    }
    if (const int n = numberOf(frame, "ani_m1l9_a"); n >= 1 && n <= 2) {
        out = pointer(n);
        return true;
    }
    if (const int n = numberOf(frame, "ani1-"); n >= 1 && n <= 7) {
        out = openingRing(n);
        return true;
    }
    return fail(error, "not a frame of the lessons' shared sheets");
}

const bool common2Registered = registerSheet("ani_common2", paintShared);
const bool commonOcRegistered = registerSheet("ani_common_oc", paintShared);
const bool common5Registered = registerSheet("ani_common5", paintShared);

// The lower half of a screenshot dimmed, as under a sheet of templates.
bool paintHalfMask(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_rectangle(canvas.cr(), 0, kDesignHeight / 2.0, kDesignWidth, kDesignHeight / 2.0);
    setColor(canvas.cr(), Color::rgb(0, 0, 0, 0.45));
    cairo_fill(canvas.cr());
    out = canvas.picture("");
    return true;
}

const bool halfMaskRegistered = registerPicture("templateHalfMask.png", paintHalfMask);

// The desk behind the simulated device once an app has launched: the dark
// window background with the device's outline in the middle.
bool paintSimulatorDesk(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(kDesignWidth, kDesignHeight);
    cairo_t* cr = canvas.cr();
    cairo_rectangle(cr, 0, 0, kDesignWidth, kDesignHeight);
    fillVertical(cr, Color::rgb(58, 60, 66), Color::rgb(36, 38, 42), 0, kDesignHeight);
    cairo_new_path(cr);
    roundedRect(cr, 667 - 166, 30, 332, 690, 54);
    fillAndEdge(cr, Color::rgb(28, 28, 30), Color::rgb(110, 110, 115), 2);
    out = canvas.picture("");
    return true;
}

const bool deskRegistered = registerPicture("menu8lesson19_moniqiBg2.png", paintSimulatorDesk);

}  // namespace
}  // namespace artgen
