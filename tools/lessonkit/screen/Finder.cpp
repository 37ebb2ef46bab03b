// The screen painter: a Finder window.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// A Finder window over the others ("finder": "Carthage/Build|A.xcframework|B"):
// the folder's path, then its items ("finder:NAME").
void Painter::finderWindow()
{
    // The first part is the folder's path and the rest are its items:
    // "Carthage/Build|A.xcframework|B" gives the path "Carthage/Build" and two rows.
    const std::vector<std::string> parts = splitOn(get("finder"), '|');
    const Rect win{770, 100, 520, 280};
    note("finder", win);
    windowFrame(win, 10,
                {{Rect{win.x, win.y, win.w, 40}, 0xF3F2F7}, {Rect{win.x, win.y + 40, 140, win.h - 40}, kSidebar}},
                win.x + 18, win.y + 20);
    line(_cr, win.x, win.y + 40.5, win.x + win.w, win.y + 40.5, kSeparator);
    line(_cr, win.x + 140.5, win.y + 40, win.x + 140.5, win.y + win.h, kSeparator);
    const std::string path = parts.empty() ? "" : parts[0];
    // Only the last component goes in the title. "Carthage/Build" has its slash at 8, so the name
    // starts at 9 and reads "Build"; a path with no slash is used whole.
    const std::string folder = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    text(_cr, win.x + 160, win.y + 20, "\xe2\x80\xb9  \xe2\x80\xba   " + folder, Style{kSans, 14, true, 0x1D1D1F});
    Style head{kSans, 11, true, kSecondary};
    Style side{kSans, 12.5, false, 0x1D1D1F};
    text(_cr, win.x + 14, win.y + 58, "Favorites", head);
    const char* places[] = {"Recents", "Applications", "Desktop", "Documents", "Downloads"};
    for (int i = 0; i < 5; ++i)
        text(_cr, win.x + 20, win.y + 82 + i * 24, places[i], side);
    Style cell{kSans, 13, false, 0x1D1D1F};
    double y = win.y + 52;
    // Starts at 1 because part 0 is the path; with no parts the list stays empty. Rows are not
    // clipped: eight of them end at y 344, just above the path's line at 366, and a ninth would
    // run into it.
    for (size_t i = 1; i < parts.size(); ++i) {
        const Rect r{win.x + 150, y, win.w - 160, 24};
        // Shades the second, fourth and later even rows.
        if (i % 2 == 0)
            fillRect(_cr, r, 0xF4F4F6);
        iconFolder(_cr, r.x + 8, r.centerY(), 0x1E8CF0);
        text(_cr, r.x + 32, r.centerY(), parts[i], cell);
        note("finder:" + parts[i], r);
        y += 24;
    }
    // Where the folder lies.
    text(_cr, win.x + 150, win.y + win.h - 14, path, Style{kSans, 11, false, kSecondary});
}

}  // namespace lessonkit::screen
