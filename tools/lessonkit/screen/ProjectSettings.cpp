// The screen painter: the project editor.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// The project and its targets on the left, the target's tabs along the
// top ("settings-tab"). General shows the app's identity; Signing &
// Capabilities shows automatic signing ("auto-signing"), the team
// ("team"), the bundle identifier and the capabilities added
// ("capabilities", separated by ","; Background Modes ticks the modes in
// "background-modes", separated by "|", for the modes' names hold commas).
void Painter::projectSettings(double left, double right, double bottom)
{
    const double top = kToolbarBottom;
    const std::string name = _lesson.project.name;
    Style tab{kSans, 12.5, false, 0x1D1D1F};
    // The tab is as wide as the measured name plus 50: 30 on the left for the icon and 20 on the
    // right.
    const Rect tabRect{left, top, textWidth(_cr, name, tab) + 50, kTabBarHeight - 1};
    fillRect(_cr, tabRect, 0xFFFFFF);
    iconProject(_cr, left + 8, top + kTabBarHeight / 2);
    text(_cr, left + 30, top + kTabBarHeight / 2, name, tab);
    // The same project name is noted three times in this method, so the prefixes "tab:",
    // "project:" and "target:" are what keep the elements apart.
    note("tab:" + name, tabRect);
    const double y0 = top + kTabBarHeight;
    fillRect(_cr, Rect{left, y0, right - left, bottom - y0}, 0xFFFFFF);
    // The project and its targets.
    const double listW = 190;
    // This strip lies over the white just filled, so the order of the two fills matters.
    fillRect(_cr, Rect{left, y0, listW, bottom - y0}, 0xF5F5F7);
    line(_cr, left + listW - 0.5, y0, left + listW - 0.5, bottom, kSeparator);
    Style head{kSans, 11, true, kSecondary};
    Style n{kSans, 13, false, 0x1D1D1F};
    text(_cr, left + 12, y0 + 20, "PROJECT", head);
    iconProject(_cr, left + 14, y0 + 42);
    text(_cr, left + 36, y0 + 42, name, n);
    note("project:" + name, Rect{left + 6, y0 + 30, listW - 12, 24});
    text(_cr, left + 12, y0 + 74, "TARGETS", head);
    const Rect target{left + 6, y0 + 84, listW - 12, 24};
    fillRounded(_cr, target, 5, kBlue);
    fillRounded(_cr, Rect{left + 14, target.centerY() - 8, 16, 16}, 4, 0xFFFFFF);
    iconGlobe(_cr, left + 22, target.centerY(), 5.5, kBlue);
    Style on{kSans, 13, false, 0xFFFFFF};
    text(_cr, left + 36, target.centerY(), name, on);
    note("target:" + name, target);
    // The tabs.
    const double x0 = left + listW;
    static const char* const tabs[] = {"General", "Signing & Capabilities", "Resource Tags", "Info",
                                       "Build Settings", "Build Phases", "Build Rules"};
    Style ts{kSans, 12.5, false, 0x1D1D1F};
    // The tabs are measured before any is drawn, because the row can be centred only once its full
    // width is known. The 20 added here must match the 20 added to each tab below.
    double total = 0;
    for (const char* t : tabs)
        total += textWidth(_cr, t, ts) + 20;
    const std::string current = get("settings-tab");
    // The row is centred in the space right of the list, but begins at least 10 in. With 800 of
    // space, tabs of 700 in total start 50 in; tabs of 790 would start 5 in and are moved to 10.
    double x = x0 + std::max(10.0, (right - x0 - total) / 2);
    const double tabY = y0 + 8;
    for (const char* t : tabs) {
        // The width comes from the regular style even for the chosen tab, which is drawn bold, so
        // the tabs keep their places whichever one is chosen.
        const double w = textWidth(_cr, t, ts) + 20;
        const Rect r{x, tabY, w, 24};
        const bool chosen = current == t;
        if (chosen)
            fillRounded(_cr, r, 6, 0xE3E3E6);
        Style s = ts;
        s.bold = chosen;
        text(_cr, r.centerX(), r.centerY(), t, s, Align::Center);
        note(std::string("settings-tab:") + t, r);
        x += w;
    }
    line(_cr, x0, tabY + 32.5, right, tabY + 32.5, kSeparator);
    // The pane begins just under the separator, 41 below y0, and its height is what remains down
    // to bottom.
    const Rect content{x0, tabY + 33, right - x0, bottom - tabY - 33};
    // Tabs other than these two, and any unknown value, show the General pane.
    if (current == "Signing & Capabilities")
        signingSettings(content);
    else if (current == "Build Phases")
        buildPhases(content);
    else
        generalSettings(content);
}

// The target's build phases, folded, and a Run Script phase, open, when
// "run-script" holds its lines (separated by "|"): at the end, or before
// the phase "run-script-before" names.
void Painter::buildPhases(const Rect& content)
{
    Style h{kSans, 13, true, 0x1D1D1F};
    Style grey{kSans, 13, false, kSecondary};
    // The add button and the line below it take the top 45 of the pane; the phases start at 58.
    const Rect add{content.x + 16, content.y + 10, 28, 24};
    text(_cr, add.centerX(), add.centerY(), "+", Style{kSans, 18, false, 0x1D1D1F}, Align::Center);
    note("button:+", add);
    line(_cr, content.x, content.y + 44.5, content.x + content.w, content.y + 44.5, 0xE6E6E8);
    int sources = 0;
    int resources = 0;
    // A std::function, because the lambda has to call itself by name to walk nested items. It
    // captures by reference, so the counts and count itself must outlive each call.
    std::function<void(const std::vector<ProjectItem>&)> count = [&](const std::vector<ProjectItem>& items) {
        for (const ProjectItem& i : items) {
            // The size checks come first because size() is unsigned: for a name shorter than the
            // suffix the subtraction would wrap and compare would throw. They also leave out a
            // name that is nothing but the suffix. "A.m" has size 3, is compared from position 1
            // and counts; "A.h" does not.
            const bool code = i.name.size() > 2 && (i.name.compare(i.name.size() - 2, 2, ".m") == 0 ||
                                                    (i.name.size() > 6 &&
                                                     i.name.compare(i.name.size() - 6, 6, ".swift") == 0));
            // The condition is a bool and adds 1 or 0, so a folder whose name ends in ".swift"
            // adds nothing.
            sources += i.kind == ProjectItem::Kind::File && code;
            // Assets with "Preview" anywhere in their name are left out of the copied resources.
            resources += i.kind == ProjectItem::Kind::Asset && i.name.find("Preview") == std::string::npos;
            // Children are visited whatever the kind of their parent, so items count at any depth.
            count(i.children);
        }
    };
    count(_lesson.project.items);
    // Only a count of 1 takes the singular: " (1 item)", but " (0 items)". The leading space sets
    // it off from the phase's name.
    auto items = [](int n) { return " (" + std::to_string(n) + (n == 1 ? " item)" : " items)"); };
    // The counts are copied in here, so the walk above has to be finished first. The order is the
    // order on screen, and the names are what "run-script-before" is compared with.
    const std::vector<std::pair<std::string, int>> phases = {
        {"Target Dependencies", 0}, {"Run Build Tool Plug-ins", 0}, {"Compile Sources", sources},
        {"Link Binary With Libraries", 0}, {"Copy Bundle Resources", resources}};
    Style arrow{kSans, 10, false, kSecondary};
    const double x = content.x + 24;
    const double w = content.w - 48;
    double y = content.y + 58;
    const std::string script = get("run-script");
    const std::string before = get("run-script-before");
    // Draws the open phase at the current y and moves y past it. As y is captured by reference,
    // the phases drawn afterwards slide down by the height of the box.
    auto runScript = [&] {
        // Split by hand: the lines keep their indentation.
        std::vector<std::string> lines(1);
        // Each "|" starts a new line and empty lines stay: "a||  b" gives "a", an empty line and "
        // b". splitOn would drop the empty one and trim the last.
        for (char c : script) {
            if (c == '|')
                lines.emplace_back();
            else
                lines.back() += c;
        }
        const double rows = double(std::max<size_t>(lines.size(), 3));
        const Rect box{x, y, w, 86 + 18.0 * rows};
        fillRect(_cr, box, 0xFFFFFF);
        strokeRounded(_cr, box, 6, 0xDCDCE0, 1);
        text(_cr, box.x + 14, y + 15, "\xe2\x96\xbc", arrow, Align::Center);
        text(_cr, box.x + 28, y + 15, "Run Script", h);
        note("phase:Run Script", Rect{box.x, box.y, box.w, 30});
        settingRow(box.x + 90, y + 46, "Shell", "/bin/sh", "field:Shell", true);
        const Rect field{box.x + 102, y + 66, box.w - 120, 10 + 18.0 * rows};
        fillRect(_cr, field, 0xFFFFFF);
        strokeRounded(_cr, field, 2, 0xC3C3C7, 1);
        Style mono{kMono, 12.5, false, 0x1D1D1F};
        double ly = field.y + 14;
        int n = 0;
        for (const std::string& l : lines) {
            const Rect r = text(_cr, field.x + 8, ly, l, mono);
            // Lines are numbered from 1. The minimum width of 12 gives an empty line an element
            // with some extent too.
            note("script:" + std::to_string(++n), Rect{r.x - 2, ly - 9, std::max(12.0, r.w + 4), 18});
            ly += 18;
        }
        note("script", field);
        // The same gap of 8 as between folded phases, which are 30 high and step by 38.
        y += box.h + 8;
    };
    for (const auto& phase : phases) {
        // The name must match exactly. The phases have distinct names, so the script is drawn here
        // once at most.
        if (!script.empty() && phase.first == before)
            runScript();
        const Rect row{x, y, w, 30};
        strokeRounded(_cr, row, 6, 0xDCDCE0, 1);
        text(_cr, row.x + 14, row.centerY(), "\xe2\x96\xb6", arrow, Align::Center);
        // The rectangle of the drawn name places the count directly after it, whatever the name's
        // width.
        const Rect t = text(_cr, row.x + 28, row.centerY(), phase.first, h);
        text(_cr, t.x + t.w + 2, row.centerY(), items(phase.second), grey);
        note("phase:" + phase.first, row);
        y += 38;
    }
    // The counterpart of the test in the loop: the script goes last only if no phase bears the
    // given name, which includes an empty one. So a script that is not empty is drawn exactly
    // once.
    if (!script.empty() && std::none_of(phases.begin(), phases.end(),
                                        [&](const auto& p) { return p.first == before; }))
        runScript();
}

// An organization of "com.example" and a project "Notes" give "com.example.Notes". The General and
// Signing panes both take it from here and so show the same value.
std::string Painter::bundleIdentifier() const
{
    return get("organization") + "." + _lesson.project.name;
}

// A label, right-aligned at `labelRight`, and its value.
void Painter::settingRow(double labelRight, double y, const std::string& label, const std::string& value,
                         const std::string& element, bool field)
{
    Style l{kSans, 13, false, 0x1D1D1F};
    text(_cr, labelRight, y, label, l, Align::Right);
    // The value's box starts 12 right of the label's edge and reaches 12 above and below y, so y
    // is the middle of the row.
    const Rect r{labelRight + 12, y - 12, 300, 24};
    if (field) {
        fillRect(_cr, r, 0xFFFFFF);
        // The path is inset by half the line width, so the stroke of 1 falls inside the filled box
        // instead of straddling its edge.
        cairo_rectangle(_cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
        setColor(_cr, 0xC3C3C7);
        cairo_set_line_width(_cr, 1);
        cairo_stroke(_cr);
        text(_cr, r.x + 6, y, value, l);
    } else {
        text(_cr, r.x, y, value, l);
    }
    // The element is the full box of 300 by 24 even for a plain value, however short its text.
    note(element, r);
}

// Here y is the middle of the heading, not its top; callers add their own distance to the first
// row.
void Painter::sectionTitle(const Rect& content, double y, const std::string& title)
{
    Style h{kSans, 14, true, 0x1D1D1F};
    Style arrow{kSans, 10, false, kSecondary};
    text(_cr, content.x + 24, y, "\xe2\x96\xbc", arrow, Align::Center);
    text(_cr, content.x + 38, y, title, h);
}

// A running y lays out the rows, each step being the distance between the middles of two rows. The
// steps add up to place the frameworks heading 332 below the pane's top, so a changed step moves
// everything after it.
void Painter::generalSettings(const Rect& content)
{
    // The same offset as in the signing pane, so labels and values keep their columns when the tab
    // changes.
    const double labelRight = content.x + 260;
    double y = content.y + 30;
    sectionTitle(content, y, "Supported Destinations");
    y += 34;
    settingRow(labelRight, y, "iPhone", "iOS 17.0", "setting:iPhone", false);
    y += 28;
    settingRow(labelRight, y, "iPad", "iPadOS 17.0", "setting:iPad", false);
    y += 48;
    sectionTitle(content, y, "Identity");
    y += 34;
    settingRow(labelRight, y, "Display Name", "", "field:Display Name", true);
    y += 34;
    settingRow(labelRight, y, "Bundle Identifier", bundleIdentifier(), "field:Bundle Identifier", true);
    y += 34;
    settingRow(labelRight, y, "Version", "1.0", "field:Version", true);
    y += 34;
    settingRow(labelRight, y, "Build", "1", "field:Build", true);
    y += 56;
    frameworksSection(content, y);
}

// The target's frameworks, libraries and embedded content ("frameworks":
// "Alamofire.xcframework=Embed & Sign,…"): a table the learner drops
// frameworks on ("frameworks"), its rows ("framework:NAME") and their
// Embed pop-up menus ("embed:NAME").
void Painter::frameworksSection(const Rect& content, double y)
{
    sectionTitle(content, y, "Frameworks, Libraries, and Embedded Content");
    const std::vector<std::string> entries = splitOn(get("frameworks"), ',');
    // A header of 26, rows of 24 and a footer of 26, with room for two rows at least: up to two
    // entries give a height of 100, five give 172. The type is spelled out for max because size()
    // and the literal 2 differ in type.
    const Rect table{content.x + 40, y + 20, content.w - 80, 26.0 + 24.0 * std::max<size_t>(entries.size(), 2) + 26};
    fillRect(_cr, table, 0xFFFFFF);
    strokeRounded(_cr, table, 3, 0xD0D0D4, 1);
    note("frameworks", table);
    Style head{kSans, 12, false, kSecondary};
    Style cell{kSans, 13, false, 0x1D1D1F};
    const double embedX = table.x + table.w - 200;
    text(_cr, table.x + 12, table.y + 13, "Name", head);
    text(_cr, embedX, table.y + 13, "Embed", head);
    line(_cr, table.x, table.y + 26.5, table.x + table.w, table.y + 26.5, 0xE6E6E8);
    double ry = table.y + 27;
    // The hint is centred in the two blank rows kept for an empty table, 48 high together.
    if (entries.empty())
        text(_cr, table.centerX(), ry + 24, "Add frameworks, libraries, and embedded content here", head, Align::Center);
    for (const std::string& e : entries) {
        const size_t eq = e.find('=');
        // Without "=" the search gives npos, so the whole entry is the name and the embed choice
        // falls back to "Do Not Embed". "Alamofire.xcframework=Embed & Sign" is cut at the first
        // "=" into name and choice.
        const std::string name = e.substr(0, eq);
        const std::string embed = eq == std::string::npos ? "Do Not Embed" : e.substr(eq + 1);
        // A name without a dot has no file extension and is taken for a package's product: it gets
        // the package icon and neither an Embed menu nor an "embed:" element.
        const bool package = name.find('.') == std::string::npos;
        if (package)
            iconPackage(_cr, table.x + 10, ry + 12);
        else
            iconFolder(_cr, table.x + 10, ry + 12, 0x8E8E93);
        text(_cr, table.x + 34, ry + 12, name, cell);
        note("framework:" + name, Rect{table.x + 4, ry, table.w - 8, 24});
        if (!package) {
            const Rect pop{embedX - 6, ry + 2, 150, 20};
            strokeRounded(_cr, pop, 5, 0xC8C8CC, 1);
            text(_cr, pop.x + 8, pop.centerY(), embed, cell);
            text(_cr, pop.x + pop.w - 10, pop.centerY(), "\xe2\x8c\x84", Style{kSans, 10, false, kSecondary},
                 Align::Center);
            note("embed:" + name, pop);
        }
        ry += 24;
    }
    // The middle of the footer, which is 26 high and measured from the table's bottom, so it
    // follows the number of rows.
    const double by = table.y + table.h - 13;
    line(_cr, table.x, table.y + table.h - 26.5, table.x + table.w, table.y + table.h - 26.5, 0xE6E6E8);
    text(_cr, table.x + 14, by, "+", Style{kSans, 15, false, 0x1D1D1F}, Align::Center);
    note("frameworks.add", Rect{table.x + 4, by - 11, 20, 22});
    text(_cr, table.x + 36, by, "\xe2\x88\x92", Style{kSans, 15, false, 0x1D1D1F}, Align::Center);
}

// Here y is the middle of the box and its label. The element is named by the label alone, so its
// name is the same ticked or not.
void Painter::checkbox(double x, double y, const std::string& label, bool ticked, uint32_t color)
{
    const Rect box{x, y - 8, 16, 16};
    fillRounded(_cr, box, 4, ticked ? kBlue : 0xFFFFFF);
    if (ticked) {
        Style tick{kSans, 12, true, 0xFFFFFF};
        text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
    } else {
        strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
    }
    Style l{kSans, 13, false, color};
    const Rect t = text(_cr, x + 24, y, label, l);
    // The element spans box and label, from 2 left of the box to 4 past the text. With the box at
    // 100 and text ending at 200 it starts at 98 and is 106 wide.
    note("checkbox:" + label, Rect{box.x - 2, box.y - 4, t.x + t.w - box.x + 6, 24});
}

// The team decides much of this pane: it sets the width of the pop-up, the profile and certificate
// shown, and whether the status row appears. The running y takes that extra row into account, so
// the capabilities start lower without a team.
void Painter::signingSettings(const Rect& content)
{
    // The Capability button and the configurations.
    Style b{kSans, 13, false, 0x1D1D1F};
    const Rect add{content.x + 16, content.y + 10, textWidth(_cr, "+ Capability", b) + 20, 24};
    fillRounded(_cr, add, 6, 0xFFFFFF);
    strokeRounded(_cr, add, 6, 0xC8C8CC, 1);
    text(_cr, add.centerX(), add.centerY(), "+ Capability", b, Align::Center);
    note("button:+ Capability", add);
    double cx = add.x + add.w + 16;
    for (const char* c : {"All", "Debug", "Release"}) {
        const double w = textWidth(_cr, c, b) + 20;
        const Rect r{cx, add.y, w, 24};
        // The conversion makes this a comparison of text; two const char pointers would be
        // compared by address.
        if (std::string(c) == "All")
            fillRounded(_cr, r, 6, 0xE3E3E6);
        text(_cr, r.centerX(), r.centerY(), c, b, Align::Center);
        cx += w;
    }
    line(_cr, content.x, content.y + 44.5, content.x + content.w, content.y + 44.5, 0xE6E6E8);

    const double labelRight = content.x + 260;
    double y = content.y + 74;
    sectionTitle(content, y, "Signing");
    y += 34;
    // Any value but "yes" leaves the box empty. The rows below are drawn the same either way.
    const bool automatic = get("auto-signing") == "yes";
    checkbox(labelRight + 12, y, "Automatically manage signing", automatic);
    y += 22;
    Style dim{kSans, 11.5, false, kSecondary};
    text(_cr, labelRight + 36, y, "Xcode will create and update profiles, app IDs, and certificates.", dim);
    y += 34;
    // The team's pop-up menu.
    const std::string team = get("team");
    Style l{kSans, 13, false, 0x1D1D1F};
    text(_cr, labelRight, y, "Team", l, Align::Right);
    // At least 200 wide; a longer name widens the menu by its text plus 44, for the inset on the
    // left and the blue button on the right. Text of 120 gives 200, text of 180 gives 224.
    const double w = std::max(200.0, textWidth(_cr, team, l) + 44);
    const Rect popupRect{labelRight + 12, y - 12, w, 24};
    fillRounded(_cr, popupRect, 5, 0xFFFFFF);
    strokeRounded(_cr, popupRect, 5, 0xC3C3C7, 1);
    text(_cr, popupRect.x + 10, y, team, l);
    fillRounded(_cr, Rect{popupRect.x + popupRect.w - 20, popupRect.y + 3, 16, 18}, 4, kBlue);
    Style arrows{kSans, 9, true, 0xFFFFFF};
    text(_cr, popupRect.x + popupRect.w - 12, y, "\xe2\x8c\x83", arrows, Align::Center);
    note("popup:Team", popupRect);
    y += 36;
    settingRow(labelRight, y, "Bundle Identifier", bundleIdentifier(), "field:Bundle Identifier", true);
    y += 36;
    // Both "None" and an empty value count as having no team.
    const bool hasTeam = team != "None" && !team.empty();
    // Cuts a trailing part in parentheses: "Sample Team (Company)" becomes "Sample Team". Without
    // " (" the search gives npos and the whole name stays. The result is used only when there is a
    // team.
    const std::string person = team.substr(0, team.find(" ("));
    settingRow(labelRight, y, "Provisioning Profile", hasTeam ? "Xcode Managed Profile" : "None",
               "setting:Provisioning Profile", false);
    y += 28;
    settingRow(labelRight, y, "Signing Certificate", hasTeam ? "Apple Development: " + person : "None",
               "setting:Signing Certificate", false);
    if (!hasTeam) {
        y += 32;
        text(_cr, labelRight, y, "Status", l, Align::Right);
        cairo_arc(_cr, labelRight + 20, y, 7, 0, 2 * M_PI);
        setColor(_cr, 0xE5443A);
        cairo_fill(_cr);
        Style mark{kSans, 10, true, 0xFFFFFF};
        text(_cr, labelRight + 20, y, "!", mark, Align::Center);
        // The rectangle goes in with a height of 0, for the height is known only after wrapping;
        // the result then sizes the status element.
        const double h = wrapped(Rect{labelRight + 34, y - 9, 420, 0},
                                 "Signing for \xe2\x80\x9c" + _lesson.project.name +
                                     "\xe2\x80\x9d requires a development team. Select a development team in the "
                                     "Signing & Capabilities editor.",
                                 Style{kSans, 12.5, false, 0x1D1D1F});
        note("setting:Status", Rect{labelRight + 12, y - 12, 440, h + 6});
    }
    y += 48;
    // The capabilities added, each in its section.
    for (const std::string& capability : splitOn(get("capabilities"), ',')) {
        line(_cr, content.x + 16, y - 24.5, content.x + content.w - 16, y - 24.5, 0xE6E6E8);
        sectionTitle(content, y, capability);
        Style x{kSans, 13, false, kSecondary};
        text(_cr, content.x + content.w - 28, y, "\xc3\x97", x, Align::Center);
        note("capability:" + capability, Rect{content.x + 16, y - 14, content.w - 32, 28});
        y += 32;
        // Only this exact name brings the list of modes; any other capability gets a single line
        // of text.
        if (capability == "Background Modes") {
            const std::vector<std::string> ticked = splitOn(get("background-modes"), '|');
            text(_cr, labelRight, y, "Modes", l, Align::Right);
            for (const char* mode :
                 {"Audio, AirPlay, and Picture in Picture", "Location updates", "Voice over IP",
                  "External accessory communication", "Uses Bluetooth LE accessories", "Background fetch",
                  "Remote notifications", "Background processing"}) {
                // Each mode is drawn, ticked or not. A tick needs the full text to match an item
                // exactly, and items that name no mode here have no effect.
                checkbox(labelRight + 12, y, mode,
                         std::find(ticked.begin(), ticked.end(), mode) != ticked.end());
                y += 24;
            }
        } else {
            text(_cr, labelRight + 12, y, "Added to the app\xe2\x80\x99s entitlements.", dim);
            y += 24;
        }
        y += 40;
    }
}

}  // namespace lessonkit::screen
