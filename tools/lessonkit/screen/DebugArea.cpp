// The screen painter: the debug area.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Draws the bar first, then the white area below it, then the text on top. A paused app changes
// the layout: the stepping buttons appear, and the variables take the left half, which moves
// consoleLeft from left to the middle. The console is laid out from consoleLeft in both cases.
void Painter::debugArea(double left, double right)
{
    const Rect bar{left, kDebugTop, right - left, 26};
    fillRect(_cr, bar, 0xF2F2F4);
    line(_cr, left, kDebugTop + 0.5, right, kDebugTop + 0.5, kSeparator);
    line(_cr, left, kDebugTop + 25.5, right, kDebugTop + 25.5, kSeparator);
    iconSidebar(_cr, left + 20, kDebugTop + 13, 0x5F5F63);
    note("debug.toggle", Rect{left + 6, kDebugTop, 28, 26});
    // Any text under "stopped" means paused; what it says does not matter here.
    const bool paused = !get("stopped").empty();
    iconPlay(_cr, left + 56, kDebugTop + 13, 12, paused ? 0x3C7FF0 : 0x7D7D82);
    note("debug.continue", Rect{left + 44, kDebugTop, 24, 26});
    if (paused)
        steppingButtons(left + 80, kDebugTop + 13);
    fillRect(_cr, Rect{left, kDebugTop + 26, right - left, kDesignHeight - kDebugTop - 26}, 0xFFFFFF);
    // While the app is paused the variables view takes the left half.
    double consoleLeft = left;
    if (paused) {
        consoleLeft = (left + right) / 2;
        line(_cr, consoleLeft + 0.5, kDebugTop + 26, consoleLeft + 0.5, kDesignHeight, kSeparator);
        Style v{kMono, 12, false, 0x1D1D1F};
        Style t{kMono, 12, false, kSecondary};
        double vy = kDebugTop + 42;
        for (const std::string& entry : splitOn(get("variables"), '|')) {
            // For "count = 3" eq is 5, the name is "count" and the value starts at 8. The first "
            // = " splits, so a value may hold another. Without one, the whole entry is the name
            // and no value is drawn.
            const size_t eq = entry.find(" = ");
            const std::string name = entry.substr(0, eq);
            // A disclosure triangle, the kind's badge, then "name = value".
            cairo_move_to(_cr, left + 12, vy - 4);
            cairo_line_to(_cr, left + 18, vy);
            cairo_line_to(_cr, left + 12, vy + 4);
            cairo_close_path(_cr);
            setColor(_cr, 0xA8A8AD);
            cairo_fill(_cr);
            fillRounded(_cr, Rect{left + 24, vy - 7, 14, 14}, 3, 0x8E5CD9);
            Style letter{kSans, 9.5, true, 0xFFFFFF};
            text(_cr, left + 31, vy, "L", letter, Align::Center);
            // The right edge of the returned rectangle is where the value starts, whatever the
            // name's length.
            const Rect nameRect = text(_cr, left + 44, vy, name, v);
            if (eq != std::string::npos)
                text(_cr, nameRect.x + nameRect.w, vy, " = " + entry.substr(eq + 3), t);
            note("variable:" + name, Rect{left + 6, vy - 9, consoleLeft - left - 12, 18});
            vy += 20;
        }
        note("debug.variables", Rect{left, kDebugTop + 26, consoleLeft - left, kDesignHeight - kDebugTop - 26});
    }
    Style s{kMono, 12.5, false, 0x1D1D1F};
    double y = kDebugTop + 40;
    int n = 0;
    for (const std::string& l : _in.console) {
        text(_cr, consoleLeft + 12, y, l, s);
        // Numbers start at 1, and the 18-high rectangles touch at a row step of 18.
        note("console:" + std::to_string(++n), Rect{consoleLeft + 8, y - 9, right - consoleLeft - 16, 18});
        y += 18;
    }
    note("debug.console", Rect{consoleLeft, kDebugTop + 26, right - consoleLeft, kDesignHeight - kDebugTop - 26});
}

// Step Over, Step Into and Step Out, after Continue in the debug bar.
void Painter::steppingButtons(double x, double cy)
{
    const uint32_t c = 0x3C7FF0;
    const char* names[] = {"debug.step-over", "debug.step-into", "debug.step-out"};
    for (int i = 0; i < 3; ++i) {
        // At a step of 28 the 24-wide noted rectangles stay 4 apart.
        const double bx = x + i * 28;
        cairo_new_path(_cr);
        if (i == 0) {
            // An arc over a dot.
            cairo_arc(_cr, bx + 7, cy + 1, 6, M_PI, 2 * M_PI);
            setColor(_cr, c);
            cairo_set_line_width(_cr, 1.5);
            cairo_stroke(_cr);
            // The dot's centre, bx + 13 and cy + 1, is the right end of the half circle above.
            fillRect(_cr, Rect{bx + 11, cy - 1, 4, 4}, c);
        } else {
            // An arrow down (into) or up (out) over a bar.
            const double dir = i == 1 ? 1 : -1;
            // With dir 1 the shaft runs from cy - 6 to cy + 2 and the tip is at cy + 4; -1 mirrors
            // this about cy.
            line(_cr, bx + 7, cy - 6 * dir, bx + 7, cy + 2 * dir, c, 1.5);
            cairo_move_to(_cr, bx + 3, cy + (i == 1 ? -1 : 1));
            cairo_line_to(_cr, bx + 7, cy + 4 * dir);
            cairo_line_to(_cr, bx + 11, cy + (i == 1 ? -1 : 1));
            setColor(_cr, c);
            // The width of 1.5 is still set from the line call that drew the shaft.
            cairo_stroke(_cr);
            line(_cr, bx + 2, cy + 7, bx + 12, cy + 7, c, 1.5);
        }
        note(names[i], Rect{bx - 5, cy - 13, 24, 26});
    }
}

}  // namespace lessonkit::screen
