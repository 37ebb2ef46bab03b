// The screen painter: menus and popovers, drawn last.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"
#include "tools/lessonkit/screen/Syntax.h"

namespace lessonkit::screen {

namespace {

// Paints the menus, popovers and panels that the settings read through get() ask for, over a
// window that is already drawn. menus() checks those settings in a fixed order and calls one
// painter for each thing that is open. Most painters look up the element they open from in the
// element map and throw a SourceError when it is absent, then draw and note their own rectangles
// by name. drawMenu() is the shared list painter, and the rows it notes as "menu:LABEL" are looked
// up afterwards to place a submenu or a tick, so it has to run before those lookups.
std::vector<std::pair<std::string, std::string>> submenu(const std::string& name)
{
    if (name == "New")
        return {{"Tab", "\xe2\x8c\x98T"}, {"Window", "\xe2\x87\xa7\xe2\x8c\x98T"}, {"-", ""},
                {"File\xe2\x80\xa6", "\xe2\x8c\x98N"}, {"Project\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98N"},
                {"Package\xe2\x80\xa6", "\xe2\x8c\x83\xe2\x87\xa7\xe2\x8c\x98N"},
                {"Workspace\xe2\x80\xa6", "\xe2\x8c\x83\xe2\x8c\x98N"},
                {"Playground\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98N"}, {"Target\xe2\x80\xa6", ""},
                {"-", ""}, {"Group", "\xe2\x8c\xa5\xe2\x8c\x98N"}};
    // The digits stand in their own literals because a hex escape takes in every hex digit that
    // follows it, so "\x98" and "0" written together would be read as one longer escape. Letters
    // such as T, N and Y are not hex digits and can follow directly; C and B cannot.
    if (name == "Navigators")
        return {{"Hide Navigator", "\xe2\x8c\x98" "0"}, {"-", ""}, {"Project", "\xe2\x8c\x98" "1"},
                {"Source Control", "\xe2\x8c\x98" "2"}, {"Symbols", "\xe2\x8c\x98" "3"}, {"Find", "\xe2\x8c\x98" "4"},
                {"Issues", "\xe2\x8c\x98" "5"}, {"Tests", "\xe2\x8c\x98" "6"}, {"Debug", "\xe2\x8c\x98" "7"},
                {"Breakpoints", "\xe2\x8c\x98" "8"}, {"Reports", "\xe2\x8c\x98" "9"}};
    if (name == "Debug Area")
        return {{"Show Debug Area", "\xe2\x87\xa7\xe2\x8c\x98Y"}, {"Activate Console", "\xe2\x87\xa7\xe2\x8c\x98" "C"}};
    if (name == "Inspectors")
        return {{"Show Inspector", "\xe2\x8c\xa5\xe2\x8c\x98" "0"}, {"-", ""}, {"File", "\xe2\x8c\xa5\xe2\x8c\x98" "1"},
                {"History", "\xe2\x8c\xa5\xe2\x8c\x98" "2"}, {"Quick Help", "\xe2\x8c\xa5\xe2\x8c\x98" "3"},
                {"Attributes", "\xe2\x8c\xa5\xe2\x8c\x98" "4"}};
    // An empty list means the item opens no submenu, which menus() turns into an error.
    return {};
}

const std::vector<std::string>& simulatorDevices()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> d = {"iPhone SE (3rd generation)", "iPhone 15", "iPhone 15 Plus",
                                               "iPhone 15 Pro", "iPhone 15 Pro Max", "iPad (10th generation)",
                                               "iPad Air (5th generation)", "iPad Pro (11-inch) (4th generation)"};
    return d;
}

}  // namespace

// The order of the blocks is the stacking order: what is painted later lies over what came before.
// It also lets a later block open from an element that an earlier one has just noted.
void Painter::menus()
{
    const std::string m = get("menu");
    if (m != "none" && !m.empty()) {
        if (_menu.title.empty())
            throw SourceError("the menu bar has no menu \"" + m + "\"");
        // The part after ">" names the item whose submenu is open. "File>New" has its ">" at index
        // 4, so sub is "New"; plain "File", or "File>" with nothing after it, leaves sub empty and
        // draws one menu only.
        const std::string sub = m.find('>') == std::string::npos ? "" : m.substr(m.find('>') + 1);
        // With a submenu open, the parent menu highlights the item that leads to it, and
        // "menu-item" then applies to the submenu instead.
        const Rect box = drawMenu(_menuOrigin.x, kMenuBarHeight + 1, _menu.items, sub.empty() ? get("menu-item") : sub);
        if (!sub.empty()) {
            Rect parent;
            // The row of the parent item was noted by the drawMenu() call just above, so this
            // lookup fails when the open menu has no item of that name.
            if (!_map || !_map->find("menu:" + sub, &parent))
                throw SourceError("the menu \"" + _menu.title + "\" has no item \"" + sub + "\"");
            const auto items = submenu(sub);
            if (items.empty())
                throw SourceError("the item \"" + sub + "\" opens no submenu");
            // The submenu overlaps its parent by 4 units. drawMenu() starts its first row 5 below
            // the top of the box, so starting at parent.y - 5 puts the first submenu row level
            // with the parent item.
            drawMenu(box.x + box.w - 4, parent.y - 5, items, get("menu-item"));
        }
    }
    const std::string pop = get("popover");
    if (pop == "destinations")
        destinationPopover();
    else if (pop == "run-actions")
        runActionsMenu();
    // The editor's popovers float over everything.
    if (get("window") == "xcode" && !get("completion").empty()) {
        const std::string caret = get("caret");
        // "caret" is LINE:COLUMN. From "12:5" atoi reads 12, stopping at the colon, and then 5
        // from the character after it; "12" alone gives column 0.
        const size_t colon = caret.find(':');
        completionList(std::atoi(caret.c_str()), colon == std::string::npos ? 0 : std::atoi(caret.c_str() + colon + 1));
    }
    if (get("window") == "xcode" && !get("quick-help").empty() && !get("quick-help-at").empty())
        quickHelpPopover();
    if (get("window") == "xcode" && get("library") != "none")
        libraryPopover();
    // Unlike the anchored popovers that throw, an open canvas setting without its button on the
    // screen is simply not painted.
    Rect settingsButton;
    if (get("window") == "xcode" && get("canvas-settings") == "open" && _map &&
        _map->find("canvas.settings", &settingsButton))
        deviceSettings(settingsButton);
    if (get("window") == "xcode" && !get("edit-breakpoint").empty())
        breakpointEditor();
    // Not tied to the project window as the editor's popovers are. It comes after them, so the
    // list can open from an element inside one of them.
    if (!get("list-at").empty())
        anchoredList();
    if (get("open-quickly") == "yes")
        openQuickly();
}

// The editor of a breakpoint, beside it: its condition, how many times to
// ignore it, its actions and options.
void Painter::breakpointEditor()
{
    const std::string at = "breakpoint:" + get("edit-breakpoint");
    Rect tag;
    if (!_map || !_map->find(at, &tag))
        throw SourceError("the breakpoint editor opens at \"" + at + "\", which the screen does not show");
    // The box sits 10 units right of the tag with its top 30 above the tag's middle, but never
    // closer than 4 units to the toolbar. The arrow is placed from the tag and not from the box,
    // so it keeps pointing at the breakpoint when the box is held down by that limit.
    const Rect box{tag.x + tag.w + 10, std::max(kToolbarBottom + 4, tag.centerY() - 30), 460, 196};
    shadow(_cr, box, 10, 14);
    fillRounded(_cr, box, 10, 0xF7F7F8);
    strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
    // The arrow towards the breakpoint.
    cairo_move_to(_cr, box.x + 1, tag.centerY() - 8);
    cairo_line_to(_cr, box.x - 9, tag.centerY());
    cairo_line_to(_cr, box.x + 1, tag.centerY() + 8);
    // The arrow has the fill of the box and starts one unit inside its left edge, so it covers the
    // border there and the two shapes read as one.
    setColor(_cr, 0xF7F7F8);
    cairo_fill(_cr);
    note("breakpoint-editor", box);
    Style l{kSans, 12.5, false, 0x1D1D1F};
    Style v{kMono, 12.5, false, 0x1D1D1F};
    Style ph{kSans, 12.5, false, 0xB4B4B8};
    const double labelRight = box.x + 110;
    double y = box.y + 24;
    // Paints one labelled row and moves y down by 34 for the next, so the calls have to follow the
    // order on the screen. The input starts 120 units into the 460 wide box and is 460 - 110 - 26
    // = 324 wide, which leaves 16 free at the right. "focus" has to equal the label to give the
    // field its ring and caret.
    const auto field = [&](const std::string& label, const std::string& value, const std::string& placeholder) {
        text(_cr, labelRight, y, label, l, Align::Right);
        const Rect r{labelRight + 10, y - 11, box.x + box.w - labelRight - 26, 22};
        const bool focused = get("focus") == label;
        fillRounded(_cr, r, 4, 0xFFFFFF);
        strokeRounded(_cr, r, 4, focused ? kBlue : 0xC8C8CC, focused ? 2 : 1);
        const Rect t = text(_cr, r.x + 8, r.centerY(), value.empty() ? placeholder : value, value.empty() ? ph : v);
        // The caret stands where typing would continue: at the start of the input when there is no
        // value, even if a placeholder shows, and otherwise one unit past the drawn value.
        if (focused)
            fillRect(_cr, Rect{value.empty() ? r.x + 8 : t.x + t.w + 1, r.y + 4, 1.2, 14}, 0x1D1D1F);
        note("field:" + label, r);
        y += 34;
    };
    field("Name", "", "");
    field("Condition", get("condition"), "");
    text(_cr, labelRight, y, "Ignore", l, Align::Right);
    // This row is painted by hand because its input is only 40 wide and has text after it. It
    // keeps the step of 34, so the five rows lie 24, 58, 92, 126 and 160 below the top of the 196
    // high box.
    const Rect ignore{labelRight + 10, y - 11, 40, 22};
    fillRounded(_cr, ignore, 4, 0xFFFFFF);
    strokeRounded(_cr, ignore, 4, 0xC8C8CC, 1);
    text(_cr, ignore.x + 8, ignore.centerY(), "0", v);
    text(_cr, ignore.x + ignore.w + 8, y, "times before stopping", l);
    note("field:Ignore", ignore);
    y += 34;
    text(_cr, labelRight, y, "Action", l, Align::Right);
    const Rect action{labelRight + 10, y - 11, 110, 22};
    fillRounded(_cr, action, 5, 0xFFFFFF);
    strokeRounded(_cr, action, 5, 0xC8C8CC, 1);
    text(_cr, action.centerX(), action.centerY(), "Add Action", l, Align::Center);
    note("button:Add Action", action);
    y += 34;
    text(_cr, labelRight, y, "Options", l, Align::Right);
    const Rect box2{labelRight + 10, y - 8, 16, 16};
    fillRounded(_cr, box2, 4, 0xFFFFFF);
    strokeRounded(_cr, box2, 4, 0xB4B4B8, 1);
    text(_cr, box2.x + 24, y, "Automatically continue after evaluating actions", l);
    // The noted rectangle is 320 by 24 and takes in the label, so the element is the whole line
    // and not just the 16 unit square.
    note("checkbox:Automatically continue after evaluating actions", Rect{box2.x - 2, y - 12, 320, 24});
}

// The Library: views, modifiers or capabilities to add, under the
// toolbar's + button (or the Capability button of the signing editor).
void Painter::libraryPopover()
{
    const std::string kind = get("library");
    Rect anchor;
    const std::string at = kind == "capabilities" ? "button:+ Capability" : "toolbar.library";
    if (!_map || !_map->find(at, &anchor))
        throw SourceError("the Library opens from \"" + at + "\", which the screen does not show");
    static const std::vector<std::string> views = {"Button", "Color Picker", "Date Picker", "Image", "Label",
                                                   "Link", "List", "Picker", "Slider", "Stepper", "Text",
                                                   "Text Field", "Toggle"};
    static const std::vector<std::string> modifiers = {
        "Background", "Border", "Corner Radius", "Font", "Foreground Style", "Frame", "Navigation Title",
        "Opacity", "Padding", "Shadow"};
    static const std::vector<std::string> capabilities = {
        "Access WiFi Information", "App Groups", "Associated Domains", "Background Modes", "Game Center",
        "HealthKit", "iCloud", "In-App Purchase", "Keychain Sharing", "Maps", "Push Notifications",
        "Sign in with Apple"};
    const std::vector<std::string>& all = kind == "views" ? views : kind == "modifiers" ? modifiers : capabilities;
    const std::string search = get("library-search");
    std::vector<std::string> items;
    // An empty search keeps the full list; otherwise an item stays when its name contains the
    // search text, compared by containsFolded().
    for (const std::string& i : all)
        if (search.empty() || containsFolded(i, search))
            items.push_back(i);
    const double rowH = 30;
    const double w = 330;
    // The 86 is 8 above the tabs, 30 for the tabs or title, 36 for the search field and 12 below
    // the rows. Ten modifiers give 86 + 300 = 386. A change to one of the steps of y below has to
    // be made here too.
    const double h = 86 + rowH * items.size();
    // Centered under the anchor, then held 8 units from either side of the screen. An anchor
    // centered at 100 would put the left edge at 100 - 165 = -65, so it becomes 8.
    const double x = std::min(kDesignWidth - w - 8, std::max(8.0, anchor.centerX() - w / 2));
    const Rect box{x, anchor.y + anchor.h + 6, w, h};
    shadow(_cr, box, 10, 16);
    fillRounded(_cr, box, 10, 0xF7F7F8);
    strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
    note("library", box);
    // The kinds of library along the top (capabilities have none).
    double y = box.y + 8;
    if (kind != "capabilities") {
        const char* tabs[] = {"views", "modifiers", "images", "colors", "symbols"};
        for (int i = 0; i < 5; ++i) {
            // The five tabs are 26 wide and 30 apart, starting 75 left of the middle, which
            // centers the strip of 150. The position in tabs[] also selects the icon below, so the
            // names and the branches have to stay in the same order.
            const Rect t{box.x + box.w / 2 - 75 + i * 30, y, 26, 24};
            const bool on = kind == tabs[i];
            if (on)
                fillRounded(_cr, t, 5, 0xDCE7FB);
            const uint32_t c = on ? kBlue : 0x7D7D82;
            if (i == 0)
                strokeRounded(_cr, Rect{t.x + 6, t.y + 5, 14, 14}, 3, c, 1.4);
            else if (i == 1)
                for (int k = 0; k < 3; ++k)
                    line(_cr, t.x + 6, t.y + 7 + k * 5, t.x + 20, t.y + 7 + k * 5, c, 1.4);
            else if (i == 2)
                iconStar(_cr, t.centerX(), t.centerY(), 7, c);
            else if (i == 3) {
                cairo_arc(_cr, t.centerX(), t.centerY(), 6.5, 0, 2 * M_PI);
                setColor(_cr, c);
                cairo_set_line_width(_cr, 1.4);
                // Stroking also clears the path. A point left behind would be joined by a line to
                // the next arc drawn on the same context.
                cairo_stroke(_cr);
            } else
                iconHeart(_cr, t.centerX(), t.centerY() + 1, 7, c);
            note(std::string("library.") + tabs[i], t);
        }
        y += 30;
    } else {
        Style title{kSans, 13, true, 0x1D1D1F};
        text(_cr, box.x + 14, y + 12, "Capabilities", title);
        // The same step as under the tabs, which lets both forms share one height formula.
        y += 30;
    }
    const Rect field{box.x + 10, y, box.w - 20, 26};
    fillRounded(_cr, field, 6, 0xFFFFFF);
    strokeRounded(_cr, field, 6, 0xD0D0D4, 1);
    Style q{kSans, 12.5, false, search.empty() ? 0xA8A8ADu : 0x1D1D1Fu};
    text(_cr, field.x + 10, field.centerY(), search.empty() ? "Search" : search, q);
    note("library.search", field);
    y += 36;
    const std::string chosen = get("menu-item");
    Style n{kSans, 13, false, 0x1D1D1F};
    for (const std::string& item : items) {
        const Rect row{box.x + 6, y, box.w - 12, rowH};
        const bool on = sameName(item, chosen);
        if (on)
            fillRounded(_cr, row, 6, kBlue);
        const uint32_t colors[] = {0x3C7FF0, 0x8E5CD9, 0x34A853, 0xF29A38, 0xE5443A, 0x5AC8FA};
        // The tile color comes from a hash of the name and not from the row's position, so an item
        // keeps its color when a search moves it up the list. The hash is unsigned, so the
        // remainder is a valid index from 0 to 5.
        fillRounded(_cr, Rect{row.x + 8, row.y + 5, 20, 20}, 5,
                    colors[std::hash<std::string>()(item) % 6]);
        Style letter{kSans, 11, true, 0xFFFFFF};
        text(_cr, row.x + 18, row.centerY(), item.substr(0, 1), letter, Align::Center);
        Style t = n;
        t.color = on ? 0xFFFFFF : 0x1D1D1F;
        text(_cr, row.x + 38, row.centerY(), item, t);
        note("library:" + item, row);
        y += rowH;
    }
}

// A menu opened from an element: a shortcut menu where the element was
// clicked (rows, code, the canvas), a pop-up menu below it otherwise.
// Items are separated by "|"; "-" is a separator, a leading "*" ticks
// an item.
void Painter::anchoredList()
{
    const std::string at = get("list-at");
    Rect anchor;
    if (!_map || !_map->find(at, &anchor))
        throw SourceError("the list opens at \"" + at + "\", which the screen does not show");
    std::vector<std::pair<std::string, std::string>> items;
    std::vector<std::string> ticked;
    // Each item is taken by copy because the leading star is cut off before it is stored. The menu
    // rows are thus noted under the bare label, and ticked keeps that same label to find them
    // again.
    for (std::string item : splitOn(get("list"), '|')) {
        if (item[0] == '*') {
            item.erase(0, 1);
            ticked.push_back(item);
        }
        items.emplace_back(item, "");
    }
    if (items.empty())
        throw SourceError("\"list\" names the items of the menu opened at \"" + at + "\"");
    static const char* const shortcutMenus[] = {"navigator:", "branch:", "breakpoint:", "code:", "line:",
                                                "canvas:", "test:", "archive:", "change:", "commit:", "bp:"};
    // The prefixes are matched at the very start of the lowered name, colon included:
    // "Navigator:App.swift" opens a shortcut menu, while "navigator.filter" matches none of them
    // and gets a pop-up below it.
    const std::string key = lowered(at);
    const bool shortcut = std::any_of(std::begin(shortcutMenus), std::end(shortcutMenus),
                                      [&](const char* p) { return key.compare(0, std::strlen(p), p) == 0; });
    // The clicked element keeps a ring while its shortcut menu is open.
    if (shortcut)
        strokeRounded(_cr, anchor, 5, kBlue, 2);
    double x = shortcut ? anchor.centerX() : anchor.x;
    double y = shortcut ? anchor.centerY() : anchor.y + anchor.h + 2;
    // Keep the menu on the screen.
    double h = 10;
    for (const auto& [label, s] : items)
        h += label == "-" ? 10 : 22;
    // A menu that would run past the bottom is turned upward, ending at the click point or 2 units
    // above the element. It still never starts higher than just below the menu bar.
    if (y + h > kDesignHeight - 4)
        y = std::max(kMenuBarHeight + 2, (shortcut ? anchor.centerY() : anchor.y - 2) - h);
    // The real width is only measured inside drawMenu(), so a fixed 260 units are kept free on the
    // right.
    x = std::min(x, kDesignWidth - 260.0);
    const Rect box = drawMenu(x, y, items, get("menu-item"));
    Style tick{kSans, 12, true, 0x1D1D1F};
    // Ticks go on after the menu because their place comes from the rows it noted. They stand 9
    // units into the menu, left of the labels at 20, and turn white on the highlighted row.
    for (const std::string& t : ticked) {
        Rect row;
        if (_map->find("menu:" + t, &row)) {
            tick.color = sameName(get("menu-item"), t) ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, row.x + 4, row.centerY(), "\xe2\x9c\x93", tick);
        }
    }
    (void)box;
}

// Open Quickly: a search field over the window and what it finds, files
// by name and the types the project declares.
void Painter::openQuickly()
{
    const std::string query = get("quick-query");
    struct Result {
        std::string name;
        std::string detail;
        bool isType;
    };
    std::vector<Result> results;
    if (!query.empty()) {
        // Files come first, then types, each in the order of _in.files. Hidden files are left out
        // of both passes, so neither their names nor the types in them are found.
        for (const auto& [name, lines] : _in.files)
            if (!isHidden(name) && containsFolded(name, query))
                results.push_back({name, folderPath(name), false});
        for (const auto& [name, lines] : _in.files) {
            if (isHidden(name))
                continue;
            // Asking about one file at a time ties each type to the file that declares it, which
            // becomes the detail line of the result.
            for (const std::string& t : declaredTypes({{name, lines}}))
                if (containsFolded(t, query))
                    results.push_back({t, name, true});
        }
    }
    const double rowH = 40;
    // Without results the panel is just the 52 high search field. Two results make it 52 + 8 + 80
    // = 140: the rows start at 56, which leaves 4 units above and 4 below them.
    const Rect panel{347, 150, 640, 52 + (results.empty() ? 0 : 8 + rowH * results.size())};
    shadow(_cr, panel, 12, 24);
    fillRounded(_cr, panel, 12, 0xF7F7F8, 0.99);
    strokeRounded(_cr, panel, 12, 0xBDBDC0, 0.8);
    note("open-quickly", panel);
    // The magnifier and the query.
    cairo_arc(_cr, panel.x + 26, panel.y + 25, 8, 0, 2 * M_PI);
    setColor(_cr, 0x8A8A8E);
    cairo_set_line_width(_cr, 2);
    cairo_stroke(_cr);
    line(_cr, panel.x + 32, panel.y + 31, panel.x + 38, panel.y + 37, 0x8A8A8E, 2.2);
    Style q{kSans, 20, false, query.empty() ? 0xB4B4B8u : 0x1D1D1Fu};
    const Rect typed = text(_cr, panel.x + 52, panel.y + 26, query.empty() ? "Open Quickly" : query, q);
    fillRect(_cr, Rect{query.empty() ? panel.x + 52 : typed.x + typed.w + 1, panel.y + 13, 1.5, 26}, 0x1D1D1F);
    note("open-quickly.field", Rect{panel.x + 8, panel.y + 6, panel.w - 16, 40});
    // This covers an empty query as well as one that finds nothing, and it guarantees that
    // results[0] exists below.
    if (results.empty())
        return;
    line(_cr, panel.x, panel.y + 52.5, panel.x + panel.w, panel.y + 52.5, kSeparator);
    // With no "menu-item" set, the first result is the highlighted one.
    const std::string chosen = get("menu-item").empty() ? results[0].name : get("menu-item");
    double y = panel.y + 56;
    for (const Result& r : results) {
        const Rect row{panel.x + 6, y, panel.w - 12, rowH};
        const bool on = sameName(r.name, chosen);
        if (on)
            fillRounded(_cr, row, 6, kBlue);
        if (r.isType) {
            fillRounded(_cr, Rect{row.x + 10, row.centerY() - 9, 18, 18}, 4, 0x8E5CD9);
            Style letter{kSans, 12, true, 0xFFFFFF};
            text(_cr, row.x + 19, row.centerY(), "S", letter, Align::Center);
        } else {
            iconSwiftFile(_cr, row.x + 11, row.centerY());
        }
        Style n{kSans, 14, true, on ? 0xFFFFFFu : 0x1D1D1Fu};
        Style d{kSans, 11.5, false, on ? 0xDCE8FFu : kSecondary};
        text(_cr, row.x + 38, row.y + 13, r.name, n);
        text(_cr, row.x + 38, row.y + 29, r.detail, d);
        note("result:" + r.name, row);
        y += rowH;
    }
}

// Goes over the items twice: first to measure the widest label, the widest shortcut and the
// height, then to draw, since the background has to be painted before the rows. Returns the box so
// that callers can place a submenu or ticks against it.
Rect Painter::drawMenu(double x, double y, const std::vector<std::pair<std::string, std::string>>& items,
                       const std::string& highlighted)
{
    Style s{kSans, 13.5, false, 0x1D1D1F};
    double labelW = 0;
    double shortcutW = 0;
    double h = 10;
    for (const auto& [label, shortcut] : items) {
        if (label == "-") {
            h += 10;
            continue;
        }
        labelW = std::max(labelW, textWidth(_cr, label, s));
        shortcutW = std::max(shortcutW, textWidth(_cr, shortcut, s));
        h += 22;
    }
    // Room for the margins, the widest label, a gap of 40 and the widest shortcut, but at least
    // 200. A label of 100 and a shortcut of 30 give 26 + 100 + 40 + 30 + 16 = 212.
    const double w = std::max(200.0, 26 + labelW + 40 + shortcutW + 16);
    const Rect box{x, y, w, h};
    Rect existing;
    // The first menu on the screen is noted as "menu"; one drawn while that name is already in the
    // map becomes "submenu".
    note(_map && _map->find("menu", &existing) ? "submenu" : "menu", box);
    shadow(_cr, box, 8);
    fillRounded(_cr, box, 7, 0xF6F6F7, 0.98);
    strokeRounded(_cr, box, 7, 0xBDBDC0, 0.8);
    double cy = y + 5;
    for (const auto& [label, shortcut] : items) {
        // Separators take 10 units and are neither highlighted nor noted, so they cannot be looked
        // up as rows.
        if (label == "-") {
            line(_cr, x + 10, cy + 5, x + w - 10, cy + 5, 0xD4D4D6);
            cy += 10;
            continue;
        }
        const Rect row{x + 5, cy, w - 10, 22};
        // An empty highlight means that no row is lit, so it is ruled out before the names are
        // compared.
        const bool on = !highlighted.empty() && sameName(label, highlighted);
        if (on)
            fillRounded(_cr, row, 4, kBlue);
        Style ls = s;
        ls.color = on ? 0xFFFFFF : 0x1D1D1F;
        text(_cr, x + 20, cy + 11, label, ls);
        if (!shortcut.empty()) {
            Style ss = ls;
            if (!on)
                ss.color = 0x86868B;
            text(_cr, x + w - 16, cy + 11, shortcut, ss, Align::Right);
        }
        note("menu:" + label, row);
        cy += 22;
    }
    return box;
}

// Compares through a throwaway map with a single element, so two names count as the same exactly
// when a lookup in the element map would match them.
bool Painter::sameName(const std::string& a, const std::string& b)
{
    ElementMap m;
    m.add(a, Rect{});
    Rect r;
    return m.find(b, &r);
}

void Painter::destinationPopover()
{
    Rect anchor;
    if (!_map || !_map->find("toolbar.destination", &anchor))
        throw SourceError("the destination menu needs the project window");
    const std::string current = get("destination");
    std::vector<std::pair<std::string, std::string>> items = {{"Any iOS Device (arm64)", ""}, {"-", ""}};
    for (const std::string& d : simulatorDevices())
        items.emplace_back(d, "");
    Style header{kSans, 11.5, true, kSecondary};
    const Rect box = drawMenu(anchor.x, anchor.y + anchor.h + 4, items, get("menu-item"));
    text(_cr, box.x + 20, box.y + 48, "", header);
    // Tick the current destination.
    Rect row;
    // A destination that is not among the listed devices has no row, and the menu then shows no
    // tick.
    if (_map->find("menu:" + current, &row)) {
        Style tick{kSans, 12, true, sameName(get("menu-item"), current) ? 0xFFFFFFu : 0x1D1D1Fu};
        text(_cr, row.x + 4, row.centerY(), "\xe2\x9c\x93", tick);
    }
}

// Opens 4 units below the run button and 4 to the left of it. It needs that button in the element
// map, so the toolbar has to be painted first.
void Painter::runActionsMenu()
{
    Rect anchor;
    if (!_map || !_map->find("toolbar.run", &anchor))
        throw SourceError("the run menu needs the project window");
    drawMenu(anchor.x - 4, anchor.y + anchor.h + 4,
             {{"Run", "\xe2\x8c\x98R"}, {"Test", "\xe2\x8c\x98U"}, {"Profile", "\xe2\x8c\x98I"},
              {"Analyze", "\xe2\x87\xa7\xe2\x8c\x98" "B"}},
             get("menu-item"));
}

}  // namespace lessonkit::screen
