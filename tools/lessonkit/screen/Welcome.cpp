// The screen painter: the welcome window.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the welcome window in two parts: the icon, title and three action buttons on the left,
// and the recent projects on the right. The "menu-item" setting decides which button is
// highlighted, and "recent" supplies the list. The window, each button and each project row get a
// registered area, named after the visible label or project name, so changing a label also changes
// the name its area is found by.
void Painter::welcomeWindow()
{
    const Rect win{217, 120, 900, 520};
    note("welcome", win);
    // The recent projects on the right.
    windowFrame(win, 12, {{Rect{win.x + 580, win.y, 320, win.h}, 0xF3F2F7}}, win.x + 20, win.y + 20);
    line(_cr, win.x + 580.5, win.y, win.x + 580.5, win.y + win.h, kSeparator);
    const double cx = win.x + 290;
    xcodeIcon(_cr, cx, win.y + 130, 120);
    Style title{kSans, 32, true, 0x1D1D1F};
    Style version{kSans, 14, false, kSecondary};
    text(_cr, cx, win.y + 232, "Welcome to Xcode", title, Align::Center);
    text(_cr, cx, win.y + 264, "Version 15.3", version, Align::Center);
    struct Action {
        const char* label;
        const char* id;
    };
    const Action actions[] = {{"Create New Project\xe2\x80\xa6", "create"},
                              {"Clone Git Repository\xe2\x80\xa6", "clone"},
                              {"Open Existing Project\xe2\x80\xa6", "open"}};
    double y = win.y + 320;
    for (const Action& a : actions) {
        const Rect r{win.x + 140, y, 300, 44};
        // Accepts the exact label or whatever sameName() treats as equal to it, so the setting
        // need not repeat the label character for character.
        const bool hot = get("menu-item") == a.label || sameName(get("menu-item"), a.label);
        fillRounded(_cr, r, 8, hot ? 0xE3E3E8 : 0xF3F3F6);
        const Rect icon{r.x + 12, r.y + 10, 24, 24};
        fillRounded(_cr, icon, 6, 0xDEDEE3);
        // The conversion to std::string makes this compare the text; two plain char pointers would
        // compare addresses.
        if (std::string(a.id) == "create")
            iconPlus(_cr, icon.centerX(), icon.centerY(), 12, 0x4B4B50);
        else if (std::string(a.id) == "clone")
            strokeRounded(_cr, Rect{icon.x + 6, icon.y + 6, 12, 12}, 6, 0x4B4B50, 1.5);
        else
            iconFolder(_cr, icon.x + 4, icon.centerY(), 0x4B4B50);
        Style s{kSans, 14.5, true, 0x1D1D1F};
        text(_cr, r.x + 48, r.centerY(), a.label, s);
        note(std::string("welcome:") + a.label, r);
        y += 54;
    }
    // Recent projects.
    const std::vector<std::string> recent = splitRecent(get("recent"));
    if (recent.empty()) {
        Style s{kSans, 14, false, 0xA8A8AD};
        text(_cr, win.x + 740, win.y + win.h / 2, "No Recent Projects", s, Align::Center);
    }
    // Rows are 48 high and 52 apart. The ninth runs from 466 to 514 inside the window's height of
    // 520, so nine fit; the loop itself sets no limit.
    double ry = win.y + 50;
    for (const std::string& r : recent) {
        const Rect row{win.x + 592, ry, 296, 48};
        iconProject(_cr, row.x + 10, row.centerY());
        Style n{kSans, 14, true, 0x1D1D1F};
        Style p{kSans, 11.5, false, kSecondary};
        text(_cr, row.x + 36, row.y + 16, r, n);
        text(_cr, row.x + 36, row.y + 34, "~/Developer/" + r, p);
        note("recent:" + r, row);
        ry += 52;
    }
}

}  // namespace lessonkit::screen
