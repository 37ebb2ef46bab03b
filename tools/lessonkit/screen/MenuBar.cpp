// The screen painter: the desktop and its menu bar.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

namespace {

// Paints the backdrop of the screen and the menu bar across its top, choosing the menus by which
// application's window is in front. Xcode gets full menus built around the project and open file
// names, while Terminal and Instruments get titles alone. desktop() lays the titles out from left
// to right by their measured widths, and on meeting the open one it keeps that menu and its
// rectangle in members, so it has to run before anything that reads them. In all three sets the
// application's own menu is titled "Xcode", a key that desktop() swaps for the name to show.
std::vector<Menu> menuBar(const std::string& project, const std::string& file)
{
    // Names go in curly quotes, as in the Close item; with no file open that item reads “File”.
    const std::string p = "\xe2\x80\x9c" + project + "\xe2\x80\x9d";
    const std::string f = "\xe2\x80\x9c" + (file.empty() ? std::string("File") : file) + "\xe2\x80\x9d";
    // Each item pairs a title with its shortcut, a "›" or nothing. Some shortcuts are split in two
    // literals because a hex escape takes in every hex digit after it: "\x98" followed directly by
    // A, B, C, F or a digit would be read as one longer escape. Letters such as O or S can follow
    // directly.
    return {
        {"Xcode",
         {{"About Xcode", ""}, {"-", ""}, {"Settings\xe2\x80\xa6", "\xe2\x8c\x98,"}, {"-", ""},
          {"Hide Xcode", "\xe2\x8c\x98H"}, {"Quit Xcode", "\xe2\x8c\x98Q"}}},
        {"File",
         {{"New", "\xe2\x80\xba"}, {"Add Files to " + p + "\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98" "A"},
          {"Add Package Dependencies\xe2\x80\xa6", ""}, {"Open\xe2\x80\xa6", "\xe2\x8c\x98O"},
          {"Open Recent", "\xe2\x80\xba"}, {"Open Quickly\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98O"}, {"-", ""},
          {"Close Window", "\xe2\x87\xa7\xe2\x8c\x98W"}, {"Close Tab", "\xe2\x8c\x98W"},
          {"Close " + f, "\xe2\x8c\x83\xe2\x8c\x98W"}, {"-", ""}, {"Save", "\xe2\x8c\x98S"},
          {"Duplicate\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98S"}, {"Revert to Saved", ""}, {"-", ""},
          {"Show in Finder", ""}}},
        {"Edit",
         {{"Undo", "\xe2\x8c\x98Z"}, {"Redo", "\xe2\x87\xa7\xe2\x8c\x98Z"}, {"-", ""}, {"Cut", "\xe2\x8c\x98X"},
          {"Copy", "\xe2\x8c\x98" "C"}, {"Paste", "\xe2\x8c\x98V"}, {"Select All", "\xe2\x8c\x98" "A"}, {"-", ""},
          {"Find", "\xe2\x80\xba"}, {"Format", "\xe2\x80\xba"}}},
        {"View",
         {{"Editor", "\xe2\x80\xba"}, {"Navigators", "\xe2\x80\xba"}, {"Debug Area", "\xe2\x80\xba"},
          {"Inspectors", "\xe2\x80\xba"}, {"-", ""}, {"Show Library", "\xe2\x87\xa7\xe2\x8c\x98L"},
          {"Canvas", "\xe2\x8c\xa5\xe2\x8c\x98\xe2\x86\xa9"}, {"-", ""}, {"Hide Toolbar", "\xe2\x8c\xa5\xe2\x8c\x98T"},
          {"Show Tab Bar", ""}, {"Enter Full Screen", "\xe2\x8c\x83\xe2\x8c\x98" "F"}}},
        {"Find",
         {{"Find in Project\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98" "F"},
          {"Find and Replace in Project\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98" "F"}, {"-", ""},
          {"Find\xe2\x80\xa6", "\xe2\x8c\x98" "F"}, {"Find Next", "\xe2\x8c\x98G"},
          {"Find Previous", "\xe2\x87\xa7\xe2\x8c\x98G"}}},
        {"Navigate",
         {{"Reveal in Project Navigator", "\xe2\x87\xa7\xe2\x8c\x98J"},
          {"Jump to Definition", "\xe2\x8c\x83\xe2\x8c\x98J"}, {"Jump to Line\xe2\x80\xa6", "\xe2\x8c\x98L"},
          {"-", ""}, {"Go Back", "\xe2\x8c\x83\xe2\x8c\x98\xe2\x86\x90"},
          {"Go Forward", "\xe2\x8c\x83\xe2\x8c\x98\xe2\x86\x92"}}},
        {"Editor",
         {{"Show Completions", "\xe2\x8c\x83Space"}, {"Refactor", "\xe2\x80\xba"}, {"Structure", "\xe2\x80\xba"},
          {"-", ""}, {"Canvas", "\xe2\x8c\xa5\xe2\x8c\x98\xe2\x86\xa9"},
          {"Minimap", "\xe2\x8c\x83\xe2\x87\xa7\xe2\x8c\x98M"}}},
        {"Product",
         {{"Run", "\xe2\x8c\x98R"}, {"Test", "\xe2\x8c\x98U"}, {"Profile", "\xe2\x8c\x98I"},
          {"Analyze", "\xe2\x87\xa7\xe2\x8c\x98" "B"}, {"Archive", ""}, {"-", ""}, {"Build For", "\xe2\x80\xba"},
          {"Perform Action", "\xe2\x80\xba"}, {"-", ""}, {"Build", "\xe2\x8c\x98" "B"},
          {"Clean Build Folder\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98K"}, {"Stop", "\xe2\x8c\x98."}, {"-", ""},
          {"Scheme", "\xe2\x80\xba"}, {"Destination", "\xe2\x80\xba"}}},
        {"Debug",
         {{"Pause", "\xe2\x8c\x83\xe2\x8c\x98Y"}, {"Continue To Current Line", ""}, {"Step Over", "F6"},
          {"Step Into", "F7"}, {"Step Out", "F8"}, {"-", ""}, {"Breakpoints", "\xe2\x80\xba"},
          {"Debug Workflow", "\xe2\x80\xba"}, {"Attach to Process", "\xe2\x80\xba"}}},
        {"Integrate",
         {{"Commit\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98" "C"}, {"Push\xe2\x80\xa6", ""},
          {"Pull\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98X"}, {"Fetch Changes", ""}, {"-", ""},
          {"New Git Repository\xe2\x80\xa6", ""}, {"Clone\xe2\x80\xa6", ""}}},
        {"Window",
         {{"Minimize", "\xe2\x8c\x98M"}, {"Zoom", ""}, {"-", ""}, {"Welcome to Xcode", "\xe2\x87\xa7\xe2\x8c\x98" "1"},
          {"Devices and Simulators", "\xe2\x87\xa7\xe2\x8c\x98" "2"},
          {"Organizer", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98O"}, {"-", ""}, {"Bring All to Front", ""}}},
        {"Help",
         {{"Xcode Help", ""}, {"Developer Documentation", "\xe2\x87\xa7\xe2\x8c\x98" "0"}, {"Release Notes", ""}}},
    };
}

}  // namespace

void Painter::desktop()
{
    // The gradient runs corner to corner, from blue at the top left through violet to a warm pink
    // at the bottom right.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, kDesignWidth, kDesignHeight);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.28, 0.55);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.45, 0.35, 0.66);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.93, 0.55, 0.50);
    cairo_rectangle(_cr, 0, 0, kDesignWidth, kDesignHeight);
    cairo_set_source(_cr, g);
    cairo_fill(_cr);
    // Gives up this method's own reference. The context took its own in cairo_set_source, so the
    // pattern remains valid there until another source is set.
    cairo_pattern_destroy(g);

    // Slightly see-through, so it has to come after the gradient for the colours to tint it.
    fillRect(_cr, Rect{0, 0, kDesignWidth, kMenuBarHeight}, 0xF2F2F4, 0.96);
    line(_cr, 0, kMenuBarHeight - 0.5, kDesignWidth, kMenuBarHeight - 0.5, 0xC9C9CC);
    // The apple of the menu bar.
    iconHeart(_cr, 24, 12.5, 7, 0x1D1D1F);
    fillRounded(_cr, Rect{24, 2.5, 3, 4}, 1.5, 0x1D1D1F);
    const std::string window = get("window");
    // Window values other than "terminal" and "instruments", the empty one included, count as
    // Xcode, and the choice of menus below follows the same rule.
    const std::string app = window == "terminal" ? "Terminal" : window == "instruments" ? "Instruments" : "Xcode";
    double x = 48;
    const std::string openMenu = menuTitle();
    const std::vector<Menu> bar = window == "terminal"      ? terminalMenus()
                                  : window == "instruments" ? instrumentsMenus()
                                                            : menuBar(_lesson.project.name, get("editor"));
    for (const Menu& m : bar) {
        // The application's menu shows the name of the application in front, in bold.
        const std::string title = m.title == "Xcode" ? app : m.title;
        Style s{kSans, 13.5, m.title == "Xcode", 0x1D1D1F};
        const double w = textWidth(_cr, title, s);
        const Rect r{x - 7, 2, w + 14, kMenuBarHeight - 4};
        // Compares the key and not the title shown: "Xcode" opens the application menu even in
        // Terminal, though it is noted as "menubar:Terminal". When no title matches, the two
        // members keep what they held before.
        if (openMenu == m.title) {
            fillRounded(_cr, r, 4, 0x000000, 0.14);
            // The highlight's rectangle is kept as the place the open menu belongs to.
            _menuOrigin = r;
            // The whole menu is stored because bar is a local and ends with this call.
            _menu = m;
        }
        text(_cr, x, kMenuBarHeight / 2, title, s);
        note("menubar:" + title, r);
        // The highlight reaches 7 units past the title on each side, so a step of w + 20 leaves 6
        // units between neighbours. A title 40 wide at x 48 is noted from 41 to 95, and the next
        // one starts at 101.
        x += w + 20;
    }
    Style clock{kSans, 13, false, 0x1D1D1F};
    // A fixed time, so that the same lesson paints the same picture whenever it is run.
    text(_cr, kDesignWidth - 16, kMenuBarHeight / 2, "Mon 9:41 AM", clock, Align::Right);
}

// The item lists are empty, so an open menu here has a title and no items. The first title has to
// stay "Xcode" for desktop() to replace it with "Instruments" and make it bold.
std::vector<Menu> Painter::instrumentsMenus() const
{
    return {{"Xcode", {}}, {"File", {}}, {"Edit", {}}, {"View", {}}, {"Document", {}}, {"Window", {}}, {"Help", {}}};
}

// Titles only, with the same "Xcode" key in first place, shown as "Terminal".
std::vector<Menu> Painter::terminalMenus() const
{
    return {{"Xcode", {}}, {"Shell", {}}, {"Edit", {}}, {"View", {}}, {"Window", {}}, {"Help", {}}};
}

// The title of the open menu, without the path to an item inside it: "Product>Build For" gives
// "Product". With no ">" find() returns npos and the whole value is kept. Both "none" and an empty
// value give an empty string, which matches none of the titles, so no menu is highlighted.
std::string Painter::menuTitle() const
{
    const std::string m = get("menu");
    if (m == "none")
        return "";
    return m.substr(0, m.find('>'));
}

}  // namespace lessonkit::screen
