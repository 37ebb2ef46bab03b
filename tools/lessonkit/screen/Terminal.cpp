// The screen painter: the terminal.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Draws the terminal window and registers the areas other drawing can refer to. The frame and
// title come first, then the output lines from top to bottom, 20 units apart, each with numbered
// areas for the line, its end and any typed command. The loop's last position then places the
// cursor, so the lines must be drawn before it.
void Painter::terminalWindow()
{
    const Rect win{90, 54, 1154, 660};
    windowFrame(win, 10, {{Rect{win.x, win.y, win.w, 30}, 0xECECEE}}, win.x + 18, win.y + 15);
    line(_cr, win.x, win.y + 30.5, win.x + win.w, win.y + 30.5, kSeparator);
    Style title{kSans, 13, true, 0x4B4B50};
    text(_cr, win.x + win.w / 2, win.y + 15, _lesson.project.name + " \xe2\x80\x94 -zsh \xe2\x80\x94 120\xc3\x97" "36",
         title, Align::Center);
    Style mono{kMono, 14, false, 0x1D1D1F};
    double y = win.y + 52;
    int n = 0;
    // "terminal-lines" shows only the first lines (output still to come).
    const std::string shown = get("terminal-lines");
    // An absent setting shows every line; otherwise the number is clamped to the lines that exist.
    // With five lines, "3" shows three and "9" shows five, while a negative or non-numeric value
    // shows none.
    const size_t count = shown.empty() ? _in.terminal.size()
                                       : std::min(_in.terminal.size(), size_t(std::max(0, std::atoi(shown.c_str()))));
    for (size_t i = 0; i < count; ++i) {
        const std::string& l = _in.terminal[i];
        ++n;
        const Rect r = text(_cr, win.x + 14, y, l, mono);
        note("terminal:" + std::to_string(n), Rect{win.x + 10, y - 10, std::max(20.0, r.w + 8), 20});
        note("terminal.end", Rect{r.x + r.w, y - 10, 10, 20});
        note("terminal-end:" + std::to_string(n), Rect{r.x + r.w, y - 10, 10, 20});
        // What was typed after a shell prompt ("… % "): the part that
        // "animation type terminal N" types in.
        const size_t prompt = l.find("% ");
        // A bare prompt gets no input area. In "a % ls" the marker is at 2, so the area starts
        // after four characters, at "ls".
        if (prompt != std::string::npos && prompt + 2 < l.size()) {
            const double from = r.x + textWidth(_cr, l.substr(0, prompt + 2), mono);
            note("terminal-input:" + std::to_string(n), Rect{from, y - 10, r.x + r.w - from, 20});
        }
        y += 20;
    }
    // The cursor after the last line.
    Rect end{win.x + 14, y - 30, 10, 20};
    // Without a map the start of the last line's row is used: y has already moved on by 20, and a
    // row begins 10 above its centre.
    if (_map)
        _map->find("terminal.end", &end);
    fillRect(_cr, Rect{end.x + 1, end.y + 2, 8, 16}, 0x1D1D1F, 0.75);
    note("terminal", Rect{win.x, win.y + 31, win.w, win.h - 31});
}

}  // namespace lessonkit::screen
