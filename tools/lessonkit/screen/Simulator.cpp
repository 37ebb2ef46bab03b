// The screen painter: the simulated device.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Draws a phone of the given height centred on (cx, cy), showing an app
// screen, or the home screen for an empty name. `prefix` names the
// elements ("sim:screen", "canvas:Hello").
void Painter::device(cairo_t* cr, double cx, double cy, double height, const std::string& app,
                     const std::string& prefix, bool dim)
{
    // k is the number of drawing units to one point of the device. Lengths below are given in
    // points and multiplied by k, so a phone of any height keeps its proportions.
    const double k = height / kDeviceHeight;
    const double w = kDeviceWidth * k;
    const Rect body{cx - w / 2, cy - height / 2, w, height};
    // Side buttons, body, screen.
    fillRounded(cr, Rect{body.x - 3 * k, body.y + 120 * k, 4 * k, 40 * k}, 2 * k, 0x2C2C2E);
    // The buttons are painted before the body, which hides their inner edge: each is 4 wide and
    // starts 3 outside, so 3 points stand out. The one on the right starts 1 inside for the same
    // result.
    fillRounded(cr, Rect{body.x - 3 * k, body.y + 175 * k, 4 * k, 60 * k}, 2 * k, 0x2C2C2E);
    fillRounded(cr, Rect{body.x + w - 1 * k, body.y + 190 * k, 4 * k, 90 * k}, 2 * k, 0x2C2C2E);
    const double bodyRadius = 54 * k;
    const double screenRadius = 42 * k;
    fillRounded(cr, body, bodyRadius, 0x1C1C1E);
    strokeRounded(cr, body, bodyRadius, 0x6E6E73, 2 * k);
    const Rect screen{body.x + 13 * k, body.y + 13 * k, w - 26 * k, height - 26 * k};
    // Clips the screen's contents to its rounded corners. The save and the restore below must stay
    // paired, or the clip would stay in force for whatever is painted later.
    cairo_save(cr);
    roundedRect(cr, screen.x, screen.y, screen.w, screen.h, screenRadius);
    cairo_clip(cr);
    if (app.empty())
        homeScreen(cr, screen, k, prefix);
    else
        appScreen(cr, screen, k, app, prefix);
    if (dim)
        fillRect(cr, screen, 0xFFFFFF, 0.55);
    cairo_restore(cr);
    // The island, the device's own, over its screen.
    if (_in.islands) {
        // Painted after the restore and the veil, so a dimmed screen keeps a black island. It is
        // 92 wide and centred: half of it is 46.
        const Rect island{cx - 46 * k, screen.y + 11 * k, 92 * k, 27 * k};
        fillRounded(cr, island, 13.5 * k, 0x000000);
        note(prefix + ":island", island, Shape{13.5 * k});
    }
    note(prefix + ":device", body, Shape{bodyRadius});
    note(prefix + ":screen", screen, Shape{screenRadius, true});
}

// Draws the time, signal bars and battery in one colour, which the caller picks to suit its
// background. The four bars share a bottom edge at 32 points: bar i starts at 28 - 3i and is 4 +
// 3i high, so the heights are 4, 7, 10 and 13.
void Painter::statusBar(cairo_t* cr, const Rect& screen, double k, uint32_t color)
{
    Style s{kSans, 15 * k, true, color};
    text(cr, screen.x + 52 * k, screen.y + 25 * k, "9:41", s, Align::Center);
    // Signal bars and the battery.
    for (int i = 0; i < 4; ++i)
        fillRounded(cr, Rect{screen.x + screen.w - 86 * k + i * 5 * k, screen.y + (28 - 3 * i) * k, 3.2 * k,
                             (4 + 3 * i) * k},
                    1 * k, color);
    strokeRounded(cr, Rect{screen.x + screen.w - 50 * k, screen.y + 19 * k, 24 * k, 12 * k}, 3.5 * k, color, 1 * k,
                  0.5);
    fillRounded(cr, Rect{screen.x + screen.w - 48 * k, screen.y + 21 * k, 20 * k, 8 * k}, 2 * k, color);
}

// Paints wallpaper, status bar, three lines of four icons and the dock. Only the lesson's own icon
// is noted, as prefix:icon; the other icons are decoration.
void Painter::homeScreen(cairo_t* cr, const Rect& screen, double k, const std::string& prefix)
{
    // The gradient runs between the screen's own top and bottom because pattern coordinates are
    // those of the drawing, not of the shape. cairo_set_source takes a reference of its own, so
    // the pattern is destroyed here once it has been used.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, screen.y, 0, screen.y + screen.h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.42, 0.85);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.42, 0.62);
    cairo_rectangle(cr, screen.x, screen.y, screen.w, screen.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    statusBar(cr, screen, k, 0xFFFFFF);
    struct AppIcon {
        const char* name;
        uint32_t color;
    };
    // The order is tied to the code below: the switch draws by index, and the loop counts 12
    // entries. Moving an entry means moving its case too.
    const AppIcon icons[] = {{"FaceTime", 0x34C759}, {"Calendar", 0xFFFFFF}, {"Photos", 0xFFFFFF},
                             {"Camera", 0x8E8E93},   {"Mail", 0x1E90FF},     {"Notes", 0xFFD60A},
                             {"Reminders", 0xFFFFFF}, {"Clock", 0x1C1C1E},   {"Maps", 0x63C27A},
                             {"Weather", 0x4AA3F0},  {"Settings", 0x8E8E93}, {nullptr, 0}};
    const double icon = 58 * k;
    const double iconRadius = 13 * k;
    // Four icons leave five equal gaps, the outer margins included: a screen 332 points wide gives
    // (332 - 4 x 58) / 5 = 20.
    const double gapX = (screen.w - 4 * icon) / 5;
    Style label{kSans, 10.5 * k, false, 0xFFFFFF};
    for (int i = 0; i < 12; ++i) {
        const double x = screen.x + gapX + (i % 4) * (icon + gapX);
        const double y = screen.y + 70 * k + (i / 4) * (icon + 28 * k);
        const Rect r{x, y, icon, icon};
        if (!icons[i].name) {
            // The lesson's app, last on the third row.
            cairo_pattern_t* a = cairo_pattern_create_linear(0, y, 0, y + icon);
            cairo_pattern_add_color_stop_rgb(a, 0, 0.35, 0.62, 1.0);
            cairo_pattern_add_color_stop_rgb(a, 1, 0.10, 0.36, 0.90);
            roundedRect(cr, x, y, icon, icon, iconRadius);
            cairo_set_source(cr, a);
            cairo_fill(cr);
            cairo_pattern_destroy(a);
            iconGlobe(cr, x + icon / 2, y + icon / 2, icon * 0.28, 0xFFFFFF);
            text(cr, x + icon / 2, y + icon + 10 * k, _lesson.project.name, label, Align::Center);
            note(prefix + ":icon", r, Shape{iconRadius});
            // Skips the switch and the label below, which would be given the null name that marks
            // this entry.
            continue;
        }
        fillRounded(cr, r, iconRadius, icons[i].color);
        switch (i) {
        case 1: {
            Style d{kSans, 26 * k, false, 0x1D1D1F};
            Style m{kSans, 9 * k, true, 0xFF3B30};
            text(cr, x + icon / 2, y + 14 * k, "MONDAY", m, Align::Center);
            text(cr, x + icon / 2, y + 36 * k, "15", d, Align::Center);
            break;
        }
        case 2:
            for (int p = 0; p < 6; ++p) {
                // Each petal is drawn upright above the origin, from -20 to -2, and turned by p x
                // 60 degrees about the icon's centre. Restoring after each one keeps the shifts
                // and turns from adding up.
                cairo_save(cr);
                cairo_translate(cr, x + icon / 2, y + icon / 2);
                cairo_rotate(cr, p * M_PI / 3);
                const uint32_t petals[] = {0xFF9500, 0xFFCC00, 0x34C759, 0x5AC8FA, 0xAF52DE, 0xFF2D55};
                fillRounded(cr, Rect{-5 * k, -20 * k, 10 * k, 18 * k}, 5 * k, petals[p], 0.85);
                cairo_restore(cr);
            }
            break;
        case 3:
            fillRounded(cr, Rect{x + 12 * k, y + 19 * k, icon - 24 * k, 24 * k}, 5 * k, 0x3A3A3C);
            cairo_arc(cr, x + icon / 2, y + 31 * k, 8 * k, 0, 2 * M_PI);
            setColor(cr, 0xD1D1D6);
            cairo_fill(cr);
            break;
        case 4:
            fillRounded(cr, Rect{x + 12 * k, y + 18 * k, icon - 24 * k, 22 * k}, 3 * k, 0xFFFFFF);
            line(cr, x + 12 * k, y + 18 * k, x + icon / 2, y + 31 * k, 0x1E90FF, 2 * k);
            line(cr, x + icon - 12 * k, y + 18 * k, x + icon / 2, y + 31 * k, 0x1E90FF, 2 * k);
            break;
        case 5:
            fillRect(cr, Rect{x, y + 16 * k, icon, icon - 16 * k}, 0xFFFFFF);
            for (int l = 0; l < 3; ++l)
                line(cr, x + 8 * k, y + (28 + 9 * l) * k, x + icon - 8 * k, y + (28 + 9 * l) * k, 0xD1D1D6, 1 * k);
            break;
        case 6:
            for (int l = 0; l < 3; ++l) {
                const uint32_t dots[] = {0xFF9500, 0x007AFF, 0xFF3B30};
                cairo_arc(cr, x + 14 * k, y + (17 + 12 * l) * k, 4 * k, 0, 2 * M_PI);
                setColor(cr, dots[l]);
                cairo_fill(cr);
                line(cr, x + 23 * k, y + (17 + 12 * l) * k, x + icon - 9 * k, y + (17 + 12 * l) * k, 0xD1D1D6,
                     1.5 * k);
            }
            break;
        case 7:
            cairo_arc(cr, x + icon / 2, y + icon / 2, 22 * k, 0, 2 * M_PI);
            setColor(cr, 0xFFFFFF);
            cairo_fill(cr);
            line(cr, x + icon / 2, y + icon / 2, x + icon / 2, y + 14 * k, 0x1D1D1F, 2 * k);
            line(cr, x + icon / 2, y + icon / 2, x + icon / 2 + 12 * k, y + icon / 2 + 4 * k, 0x1D1D1F, 2 * k);
            break;
        case 8:
            line(cr, x + 8 * k, y + icon - 10 * k, x + icon - 10 * k, y + 8 * k, 0xFFFFFF, 5 * k);
            line(cr, x + 8 * k, y + 20 * k, x + icon - 16 * k, y + icon - 6 * k, 0xF5D76E, 4 * k);
            break;
        case 9:
            cairo_arc(cr, x + 24 * k, y + 24 * k, 10 * k, 0, 2 * M_PI);
            setColor(cr, 0xFFD60A);
            cairo_fill(cr);
            fillRounded(cr, Rect{x + 16 * k, y + 30 * k, 32 * k, 14 * k}, 7 * k, 0xFFFFFF);
            break;
        case 10:
            // Eight teeth, 45 degrees apart, reach from 11 to 19 points from the centre. The ring
            // drawn next has radius 13 and is 5 wide, 10.5 to 15.5, so it covers their inner ends.
            for (int t = 0; t < 8; ++t) {
                cairo_save(cr);
                cairo_translate(cr, x + icon / 2, y + icon / 2);
                cairo_rotate(cr, t * M_PI / 4);
                fillRect(cr, Rect{-3 * k, -19 * k, 6 * k, 8 * k}, 0xD1D1D6);
                cairo_restore(cr);
            }
            cairo_arc(cr, x + icon / 2, y + icon / 2, 13 * k, 0, 2 * M_PI);
            setColor(cr, 0xD1D1D6);
            cairo_set_line_width(cr, 5 * k);
            cairo_stroke(cr);
            break;
        default:
            cairo_arc(cr, x + icon / 2, y + icon / 2, 14 * k, 0, 2 * M_PI);
            setColor(cr, 0xFFFFFF);
            cairo_fill(cr);
            break;
        }
        text(cr, x + icon / 2, y + icon + 10 * k, icons[i].name, label, Align::Center);
    }
    // The dock.
    const Rect dock{screen.x + 12 * k, screen.y + screen.h - 104 * k, screen.w - 24 * k, 86 * k};
    fillRounded(cr, dock, 30 * k, 0xFFFFFF, 0.3);
    const uint32_t dockColors[] = {0x34C759, 0x1E90FF, 0x34C759, 0xFF2D55};
    for (int i = 0; i < 4; ++i) {
        const double x = dock.x + (dock.w - 4 * icon) / 5 * (i + 1) + i * icon;
        fillRounded(cr, Rect{x, dock.y + 14 * k, icon, icon}, iconRadius, dockColors[i]);
    }
}

// The kinds that are laid out as list rows: flush with each other, parted by lines and placed on
// cards in a grouped form. A slider, a button or a text is not one, so it ends a run of rows.
bool Painter::isRowKind(const std::string& kind)
{
    return kind == "row" || kind == "toggle" || kind == "field" || kind == "picker" || kind == "stepper" ||
           kind == "segmented";
}

// A SwiftUI shape, filled or outlined, in its colour, `h` high.
Rect Painter::shape(cairo_t* cr, const AppElement& e, double cx, double y, double h, double k)
{
    static const std::map<std::string, uint32_t> colors = {
        {"blue", 0x007AFF},   {"orange", 0xFF9500}, {"green", 0x34C759}, {"red", 0xFF3B30},
        {"purple", 0xAF52DE}, {"yellow", 0xFFCC00}, {"gray", 0x8E8E93}, {"black", 0x000000}};
    const auto c = colors.find(e.color);
    const uint32_t rgb = c == colors.end() ? 0x007AFF : c->second;
    // The width follows from the height: 100 high is 100 wide for a circle, 220 for a capsule and
    // 150 for the rest.
    const double w = e.value == "circle" ? h : e.value == "capsule" ? h * 2.2 : h * 1.5;
    const Rect r{cx - w / 2, y, w, h};
    const double line = 4 * k;
    // Cairo centres a stroke on its path, half on each side. Moving the path in by half the line
    // keeps the outline within r, so an outlined shape takes the same room as a filled one.
    const double in = e.stroke ? line / 2 : 0;
    const Rect body{r.x + in, r.y + in, r.w - 2 * in, r.h - 2 * in};
    // Without this, a current point left by earlier drawing would be joined to the circle's arc by
    // a line.
    cairo_new_path(cr);
    if (e.value == "circle")
        cairo_arc(cr, body.centerX(), body.centerY(), body.h / 2, 0, 2 * M_PI);
    else if (e.value == "capsule")
        roundedRect(cr, body.x, body.y, body.w, body.h, body.h / 2);
    else if (e.value == "rounded")
        roundedRect(cr, body.x, body.y, body.w, body.h, 16 * k);
    else
        cairo_rectangle(cr, body.x, body.y, body.w, body.h);
    setColor(cr, rgb);
    if (e.stroke) {
        cairo_set_line_width(cr, line);
        cairo_stroke(cr);
    } else {
        cairo_fill(cr);
    }
    return r;
}

// Paints an app screen in passes: one scan finds what shapes the whole layout, a second sorts the
// elements into stack items and tabs, then every item gets its y before anything in the stack is
// drawn. White cards come before the rows that lie on them, the tab bar and the home indicator
// last. The elements themselves are drawn by appElement. A name the lesson has no app for throws
// SourceError.
void Painter::appScreen(cairo_t* cr, const Rect& screen, double k, const std::string& appName_,
                        const std::string& prefix)
{
    // The preview follows the canvas's Dynamic Type size (Large, 3, by default).
    static const double textScales[] = {0.82, 0.88, 0.94, 1.0, 1.12, 1.24, 1.36};
    // Text scales only for the prefix "canvas"; with another prefix it stays at 1.0. State "3"
    // picks 1.0 and "6" picks 1.36.
    const double ts = prefix == "canvas" ? textScales[std::atoi(get("dynamic-type").c_str())] : 1.0;
    const auto found = _lesson.apps.find(appName_);
    if (found == _lesson.apps.end())
        throw SourceError("the lesson has no app screen \"" + appName_ + "\"");
    bool grouped = false;
    const AppElement* navTitle = nullptr;
    const AppElement* back = nullptr;
    bool listed = false;
    // These flags depend on the whole list, so they are gathered before anything is painted. If
    // there are several navigation titles or back buttons, the last one counts. The pointers refer
    // to elements inside the lesson, which must not change while the screen is painted.
    for (const AppElement& e : found->second) {
        grouped = grouped || e.kind == "grouped";
        listed = listed || isRowKind(e.kind);
        if (e.kind == "navtitle")
            navTitle = &e;
        else if (e.kind == "back")
            back = &e;
    }
    fillRect(cr, screen, grouped ? 0xF2F2F7 : 0xFFFFFF);
    statusBar(cr, screen, k, 0x000000);
    const double cx = screen.x + screen.w / 2;
    // A navigation bar: the back button, then the large title.
    const double top = appNavigationBar(cr, screen, k, back, navTitle, prefix);
    // A SwiftUI stack: centred vertically, 8 points apart. A list's rows
    // start at the top, one under the other.
    struct Item {
        const AppElement* e;
        double h;
        double y = 0;
    };
    std::vector<Item> items;
    std::vector<const AppElement*> tabs;
    double total = 0;
    for (const AppElement& e : found->second) {
        if (e.kind == "navtitle" || e.kind == "back" || e.kind == "grouped")
            continue;
        if (e.kind == "tab") {
            tabs.push_back(&e);
            continue;
        }
        items.push_back({&e, appElementHeight(e, ts) * k});
    }
    // A List or a Form (grouped) starts at the top, like rows under a
    // navigation title.
    const bool fromTop = grouped || (navTitle && listed);
    // The space before item i: nothing before the first, nothing between two adjoining rows in a
    // list that starts at the top, and 8 points otherwise. For row, row, button that gives 0, 0
    // and 8. The total, the positions, the cards and the separators all use it, so they agree.
    const auto gap = [&](size_t i) {
        if (i == 0)
            return 0.0;
        return fromTop && isRowKind(items[i - 1].e->kind) && isRowKind(items[i].e->kind) ? 0.0 : 8 * k;
    };
    for (size_t i = 0; i < items.size(); ++i)
        total += items[i].h + gap(i);
    // A tab bar takes the bottom of the screen; the stack is centred above it.
    const double tabBar = tabs.empty() ? 0 : 83 * k;
    const double bottom = screen.y + screen.h - tabBar - 20 * k;
    // A stack is centred between the bar and the bottom: from 100 to 700 with a total of 200 it
    // starts at 100 + 400 / 2 = 300.
    double at = fromTop ? top + (grouped ? 12 * k : 0) : top + (bottom - top - total) / 2;
    // Without a bar, top is the screen's own edge, so a list starts 60 points down, below the
    // status bar, and a stack is centred in the full height less the tab bar.
    if (!navTitle && !back)
        at = fromTop ? screen.y + 60 * k : screen.y + (screen.h - tabBar - total) / 2;
    for (size_t i = 0; i < items.size(); ++i) {
        at += gap(i);
        items[i].y = at;
        at += items[i].h;
    }
    // Rows of a grouped form sit on white cards, one per run of rows.
    const double inset = grouped ? 16 * k : 0;
    // Has no step of its own: i jumps past each run of rows or moves by one over other items.
    // Three rows, a text and a row, numbered 0 to 4, give two cards: 0 to 2, and 4 alone.
    for (size_t i = 0; grouped && i < items.size();) {
        if (!isRowKind(items[i].e->kind)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < items.size() && isRowKind(items[j + 1].e->kind) && gap(j + 1) == 0)
            ++j;
        const Rect card{screen.x + inset, items[i].y, screen.w - 2 * inset, items[j].y + items[j].h - items[i].y};
        fillRounded(cr, card, 10 * k, 0xFFFFFF);
        i = j + 1;
    }
    // left is where row text starts, 20 points in; right is the edge of the card itself, so
    // controls subtract their own margin from it.
    const double left = screen.x + inset + 20 * k;
    const double right = screen.x + screen.w - inset;
    const AppFrame frame{cr, screen, k, ts, left, right, grouped, fromTop, prefix};
    for (size_t i = 0; i < items.size(); ++i) {
        const AppElement& e = *items[i].e;
        const double y = items[i].y;
        const double h = items[i].h;
        const Rect r = appElement(frame, e, y, h);
        // Rows of a list are parted by a line, inset like their text.
        if (fromTop && isRowKind(e.kind) && i + 1 < items.size() && gap(i + 1) == 0)
            line(cr, left, y + h, right, y + h, 0xE5E5EA, 1 * k);
        // An element is named by its text. Sliders and segmented controls are left out because
        // their value is not a label and appControl notes their parts; an image or a shape without
        // a value goes by its kind.
        if (!e.value.empty() && e.kind != "slider" && e.kind != "segmented")
            note(prefix + ":" + e.value, r);
        else if (e.kind == "image" || e.kind == "shape")
            note(prefix + ":" + e.kind, r);
    }
    if (!tabs.empty()) {
        const Rect bar{screen.x, screen.y + screen.h - tabBar, screen.w, tabBar};
        fillRect(cr, bar, 0xF7F7F7);
        line(cr, bar.x, bar.y, bar.x + bar.w, bar.y, 0xD1D1D6, 1 * k);
        const double w = bar.w / static_cast<double>(tabs.size());
        for (size_t i = 0; i < tabs.size(); ++i) {
            const AppElement& e = *tabs[i];
            const Rect cell{bar.x + w * static_cast<double>(i), bar.y, w, 49 * k};
            const uint32_t colour = e.selected ? 0x007AFF : 0x8E8E93;
            symbol(cr, e.symbol, cell.centerX(), cell.y + 18 * k, 11 * k, colour);
            Style s{kSans, 10 * k, false, colour};
            text(cr, cell.centerX(), cell.y + 39 * k, e.value, s, Align::Center);
            note(prefix + ":" + e.value, cell);
        }
    }
    // The home indicator.
    fillRounded(cr, Rect{cx - 67 * k, screen.y + screen.h - 14 * k, 134 * k, 5 * k}, 2.5 * k, 0x000000);
}

// An element of an app screen at y, h high; gives the rectangle that names it.
Rect Painter::appElement(const AppFrame& frame, const AppElement& e, double y, double h)
{
    cairo_t* cr = frame.cr;
    const Rect& screen = frame.screen;
    const double k = frame.k;
    const double ts = frame.ts;
    const double cx = screen.x + screen.w / 2;
    const double left = frame.left;
    const double right = frame.right;
    const bool fromTop = frame.fromTop;
    // The default area, 16 points in from each side, kept by a row and by kinds that set none of
    // their own.
    Rect r{screen.x + 16 * k, y, screen.w - 32 * k, h};
    if (e.kind == "title") {
        Style s{kSans, 30 * k * ts, true, 0x000000};
        r = text(cr, cx, y + h / 2, e.value, s, Align::Center);
    } else if (e.kind == "text" || e.kind == "caption") {
        Style s{kSans, (e.kind == "text" ? 17 : 13) * k * ts, false, e.kind == "text" ? 0x000000u : 0x8A8A8Eu};
        r = text(cr, cx, y + h / 2, e.value, s, Align::Center);
    } else if (e.kind == "symbol") {
        symbol(cr, e.value, cx, y + h / 2, h * 18 / 44, 0x007AFF);
        r = Rect{cx - h * 20 / 44, y, h * 40 / 44, h};
    } else if (e.kind == "button") {
        Style s{kSans, 17 * k * ts, false, 0x007AFF};
        const Rect b = text(cr, cx, y + h / 2, e.value, s, Align::Center);
        r = Rect{b.x - 10 * k, y, b.w + 20 * k, h};
    } else if (e.kind == "row") {
        Style s{kSans, 17 * k, false, 0x000000};
        text(cr, left, y + h / 2, e.value, s);
        // Outside a list that starts at the top, appScreen draws no separators, so the row draws
        // its own.
        if (!fromTop)
            line(cr, left, y + h, screen.x + screen.w, y + h, 0xE5E5EA, 1 * k);
        if (!e.plain) {
            Style chevron{kSans, 17 * k, true, 0xC4C4C7};
            text(cr, right - 20 * k, y + h / 2, "\xe2\x80\xba", chevron, Align::Right);
        }
    } else if (e.kind == "shape") {
        r = shape(cr, e, cx, y, h, k);
    } else if (e.kind == "image") {
        // A round image is h wide, any other 4:3: 150 high gives 200 wide, starting 100 left of
        // the centre.
        const Rect img{e.circle ? cx - h / 2 : cx - h * 2 / 3, y, e.circle ? h : h * 4 / 3, h};
        cairo_pattern_t* g = cairo_pattern_create_linear(img.x, img.y, img.x + img.w, img.y + img.h);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.99, 0.75, 0.35);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.40, 0.45);
        if (e.circle)
            cairo_arc(cr, img.centerX(), img.centerY(), h / 2, 0, 2 * M_PI);
        else
            roundedRect(cr, img.x, img.y, img.w, img.h, 14 * k);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        r = img;
    } else {
        // Everything else goes on with the default area; a kind appControl does not know, such as
        // a spacer, draws nothing and gets it back.
        r = appControl(frame, e, y, h, r);
    }
    return r;
}

// A control of an app screen (a field, a toggle, a picker, a stepper, a
// segmented control or a slider) at y, h high; gives the rectangle that names
// it, `r` for one that has none of its own.
Rect Painter::appControl(const AppFrame& frame, const AppElement& e, double y, double h, Rect r)
{
    cairo_t* cr = frame.cr;
    const Rect& screen = frame.screen;
    const double k = frame.k;
    const double left = frame.left;
    const double right = frame.right;
    const bool grouped = frame.grouped;
    const std::string& prefix = frame.prefix;
    if (e.kind == "field") {
        const Rect f{left, y + 4 * k, right - left - 20 * k, h - 8 * k};
        if (!grouped) {
            fillRounded(cr, f, 6 * k, 0xFFFFFF);
            strokeRounded(cr, f, 6 * k, 0xC7C7CC, 1 * k);
        }
        Style s{kSans, 16 * k, false, e.filled ? 0x000000u : 0xC4C4C7u};
        // In a grouped form the card serves as the field's frame, so the text starts flush with
        // the other rows instead of 10 points in.
        text(cr, f.x + (grouped ? 0 : 10 * k), f.centerY(), e.value, s);
        r = f;
    } else if (e.kind == "toggle") {
        Style s{kSans, 17 * k, false, 0x000000};
        text(cr, left, y + h / 2, e.value, s);
        const Rect t{right - 72 * k, y + h / 2 - 15 * k, 51 * k, 31 * k};
        fillRounded(cr, t, 15.5 * k, e.off ? 0xE9E9EB : 0x34C759);
        // A knob being slid is the player's drag image, not the screen's.
        if (!e.sliding) {
            cairo_arc(cr, e.off ? t.x + 15.5 * k : t.x + t.w - 15.5 * k, t.centerY(), 13.5 * k, 0, 2 * M_PI);
            setColor(cr, 0xFFFFFF);
            cairo_fill(cr);
        }
        r = t;  // the switch is what is tapped
    } else if (e.kind == "picker") {
        Style s{kSans, 17 * k, false, 0x000000};
        text(cr, left, y + h / 2, e.value, s);
        Style v{kSans, 17 * k, false, 0x8A8A8E};
        const Rect chosen = text(cr, right - 34 * k, y + h / 2, e.detail, v, Align::Right);
        // The up and down chevrons of a menu-style picker.
        const double ax = right - 24 * k;
        for (int dir : {-1, 1}) {
            cairo_move_to(cr, ax - 4 * k, y + h / 2 + dir * 2 * k);
            cairo_line_to(cr, ax, y + h / 2 + dir * 6 * k);
            cairo_line_to(cr, ax + 4 * k, y + h / 2 + dir * 2 * k);
            setColor(cr, 0x8A8A8E);
            cairo_set_line_width(cr, 1.6 * k);
            cairo_stroke(cr);
        }
        // A picker has two names: its value here, over text and chevrons, and its label, which
        // appScreen notes for the returned rectangle.
        note(prefix + ":" + e.detail, Rect{chosen.x, y, right - 16 * k - chosen.x, h});
        r = Rect{left, y, right - left - 20 * k, h};
    } else if (e.kind == "stepper") {
        Style s{kSans, 17 * k, false, 0x000000};
        text(cr, left, y + h / 2, e.value, s);
        const Rect box{right - 114 * k, y + h / 2 - 16 * k, 94 * k, 32 * k};
        fillRounded(cr, box, 8 * k, 0xE9E9EB);
        line(cr, box.centerX(), box.y + 7 * k, box.centerX(), box.y + box.h - 7 * k, 0xC4C4C7, 1 * k);
        line(cr, box.x + box.w / 4 - 7 * k, box.centerY(), box.x + box.w / 4 + 7 * k, box.centerY(), 0x000000, 2 * k);
        iconPlus(cr, box.x + box.w * 3 / 4, box.centerY(), 16 * k, 0x000000);
        note(prefix + ":-", Rect{box.x, box.y, box.w / 2, box.h});
        note(prefix + ":+", Rect{box.centerX(), box.y, box.w / 2, box.h});
        r = Rect{left, y, right - left - 20 * k, h};
    } else if (e.kind == "segmented") {
        // Equal segments in a grey track; the chosen one on a white pill.
        std::vector<std::string> segments = splitOn(e.value, '|');
        const Rect track{left - 4 * k, y + h / 2 - 15 * k, right - left - 12 * k, 30 * k};
        fillRounded(cr, track, 8 * k, 0xE3E3E8);
        const double w = track.w / double(segments.size());
        for (size_t n = 0; n < segments.size(); ++n) {
            std::string label = segments[n];
            // A leading '*' marks the chosen segment, as in "Day|*Week|Month". It is removed
            // before the label is drawn and noted, so the name is the same chosen or not.
            const bool chosen = !label.empty() && label[0] == '*';
            if (chosen)
                label.erase(0, 1);
            const Rect seg{track.x + w * double(n), track.y, w, track.h};
            // A divider is drawn at a segment's left edge, but not for the first, the chosen or
            // the one after the chosen, so none touches the pill. In "*Day|Week|Month" only Month
            // gets one.
            if (chosen)
                fillRounded(cr, Rect{seg.x + 2 * k, seg.y + 2 * k, seg.w - 4 * k, seg.h - 4 * k}, 7 * k, 0xFFFFFF);
            else if (n > 0 && (segments[n - 1].empty() || segments[n - 1][0] != '*'))
                line(cr, seg.x, seg.y + 8 * k, seg.x, seg.y + seg.h - 8 * k, 0xC4C4C7, 1 * k);
            Style s{kSans, 13 * k, chosen, 0x000000};
            text(cr, seg.centerX(), seg.centerY(), label, s, Align::Center);
            note(prefix + ":" + label, seg);
        }
        r = track;
    } else if (e.kind == "slider") {
        const double x0 = screen.x + 28 * k;
        const double x1 = screen.x + screen.w - 28 * k;
        // The value is a fraction of the track: 0.25 puts the knob a quarter of the way along.
        const double kx = x0 + (x1 - x0) * std::atof(e.value.c_str());
        fillRounded(cr, Rect{x0, y + h / 2 - 2 * k, x1 - x0, 4 * k}, 2 * k, 0xE5E5EA);
        fillRounded(cr, Rect{x0, y + h / 2 - 2 * k, kx - x0, 4 * k}, 2 * k, 0x007AFF);
        cairo_arc(cr, kx, y + h / 2, 13 * k, 0, 2 * M_PI);
        setColor(cr, 0xFFFFFF);
        cairo_fill_preserve(cr);
        setColor(cr, 0x000000, 0.2);
        cairo_set_line_width(cr, 1 * k);
        cairo_stroke(cr);
        note(prefix + ":slider", Rect{x0, y, x1 - x0, h});
        note(prefix + ":knob", Rect{kx - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
        // The start and end areas are where the knob would be at 0 and 1, whatever the value is
        // now.
        note(prefix + ":slider-start", Rect{x0 - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
        note(prefix + ":slider-end", Rect{x1 - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
    }
    return r;
}

// An app's navigation bar: the back button, then the large title. Gives
// where the screen's content starts.
double Painter::appNavigationBar(cairo_t* cr, const Rect& screen, double k, const AppElement* back,
                                 const AppElement* navTitle, const std::string& prefix)
{
    double top = screen.y;
    if (back || navTitle) {
        // 54 points for the status bar, then 32 for the back button's line, counted even without a
        // button, and 52 for a title: content starts at 138 with a title and 86 without.
        top = screen.y + 54 * k;
        if (back) {
            Style s{kSans, 17 * k, false, 0x007AFF};
            Style chevron{kSans, 24 * k, false, 0x007AFF};
            const Rect c = text(cr, screen.x + 10 * k, top + 16 * k, "\xe2\x80\xb9", chevron);
            const Rect t = text(cr, c.x + c.w + 4 * k, top + 16 * k, back->value, s);
            note(prefix + ":back", Rect{c.x - 4 * k, top, t.x + t.w - c.x + 8 * k, 32 * k});
        }
        top += 32 * k;
        if (navTitle) {
            Style s{kSans, 32 * k, true, 0x000000};
            note(prefix + ":" + navTitle->value, text(cr, screen.x + 18 * k, top + 22 * k, navTitle->value, s));
            top += 52 * k;
        }
    }
    return top;
}

// The height of an app's element in points, its text scaled by the Dynamic
// Type size.
double Painter::appElementHeight(const AppElement& e, double ts)
{
    double h = 22;
    // A positive size overrides the default of a symbol, image or shape. A spacer's height is read
    // from its value; atof gives 0 for text that is not a number, which leads to 40.
    if (e.kind == "title")
        h = 40;
    else if (e.kind == "symbol")
        h = e.size > 0 ? e.size : 44;
    else if (e.kind == "button" || e.kind == "field" || e.kind == "toggle" || e.kind == "slider" ||
             e.kind == "stepper" || e.kind == "picker" || e.kind == "segmented")
        h = 44;
    else if (e.kind == "row")
        h = 46;
    else if (e.kind == "image" || e.kind == "shape")
        h = e.size > 0 ? e.size : e.kind == "image" ? 150 : 100;
    else if (e.kind == "spacer")
        h = std::atof(e.value.c_str()) > 0 ? std::atof(e.value.c_str()) : 40;
    else if (e.kind == "caption")
        h = 18;
    // Only these three grow with the text size; a control keeps its height. A title at 1.36 is
    // 54.4 points, which the caller then multiplies by k.
    if (e.kind == "title" || e.kind == "text" || e.kind == "caption")
        h *= ts;
    return h;
}

}  // namespace lessonkit::screen
