// The screen painter: the sheets of the project window.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the sheet that lies over the project window. sheetWindow picks the method by kind, and a
// kind it does not list gets the save panel. The template, options and save sheets open with
// sheetFrame, place their contents from the rectangle it returns and call sheetButtons for the
// bottom row; the alert and the new-file panel dim the window and draw a smaller panel themselves.
// Values are read from the lesson's state through get while painting, and controls are passed to
// note under names such as "button:Next". Cairo paints in call order, so backgrounds come before
// what lies on them.
Rect Painter::sheetFrame(const std::string& heading)
{
    dimUnderSheet(_cr);
    const Rect s{237, kToolbarBottom, 860, 560};
    note("sheet", s);
    sheetPanel(s);
    Style h{kSans, 15, true, 0x1D1D1F};
    text(_cr, s.x + 24, s.y + 30, heading, h);
    return s;
}

// The sheet's buttons: Cancel, then the default button at the right with
// Previous before it (enabled or not) unless the sheet has none.
void Painter::sheetButtons(const Rect& s, Previous previous, const std::string& defaultLabel)
{
    line(_cr, s.x, s.y + s.h - 56.5, s.x + s.w, s.y + s.h - 56.5, kSeparator);
    const double y = s.y + s.h - 28;
    Style b{kSans, 13.5, false, 0x1D1D1F};
    // Draws a button centred on y with x as its left edge and returns its width: the label plus
    // 28, but at least 86. `enabled` only greys the text of a plain button; the rectangle is noted
    // either way.
    const auto button = [&](double x, const std::string& label, bool isDefault, bool enabled) {
        const double w = std::max(86.0, textWidth(_cr, label, b) + 28);
        const Rect r{x, y - 12, w, 24};
        fillRounded(_cr, r, 6, isDefault ? kBlue : 0xFFFFFF);
        if (!isDefault)
            strokeRounded(_cr, r, 6, 0xC8C8CC, 1);
        Style bs = b;
        bs.color = isDefault ? 0xFFFFFF : enabled ? 0x1D1D1F : 0xB4B4B8;
        text(_cr, r.centerX(), r.centerY(), label, bs, Align::Center);
        note("button:" + label, r);
        return w;
    };
    button(s.x + 24, "Cancel", false, true);
    // The right-hand buttons are placed from the sheet's right edge, so their widths are needed
    // before drawing and must follow the same formula as in `button`. With both at 86 on a sheet
    // 860 wide, the default starts at 860 - 24 - 86 = 750 and Previous at 750 - 12 - 86 = 652.
    const double defaultW = std::max(86.0, textWidth(_cr, defaultLabel, b) + 28);
    const double prevW = std::max(86.0, textWidth(_cr, "Previous", b) + 28);
    button(s.x + s.w - 24 - defaultW, defaultLabel, true, true);
    if (previous != Previous::None)
        button(s.x + s.w - 24 - defaultW - 12 - prevW, "Previous", false, previous == Previous::Enabled);
}

// projectWindow calls this for a state other than "none". The two template kinds share one method,
// told apart by its flag; the last branch takes whatever is left, so a new kind needs its own
// branch before it.
void Painter::sheetWindow(const std::string& kind)
{
    if (kind == "template" || kind == "new-file")
        templateSheet(kind == "new-file");
    else if (kind == "options")
        optionsSheet();
    else if (kind == "save-file")
        saveFileSheet();
    else if (kind == "alert")
        alertSheet();
    else if (kind == "commit")
        commitSheet();
    else if (kind == "new-branch")
        newBranchSheet();
    else if (kind == "clone")
        cloneDialog();
    else if (kind == "scheme")
        schemeSheet();
    else if (kind == "add-package")
        addPackageSheet();
    else if (kind == "package-products")
        packageProductsSheet();
    else
        saveSheet();
}

// Draws a template's icon in r: a coloured tile, then a figure for the few names that have their
// own and a plain page outline for the rest.
void Painter::templateIcon(const std::string& name, const Rect& r)
{
    const uint32_t colors[] = {0x2F7CF6, 0x34A0F6, 0xF5524C, 0x9A5CF0, 0xF6B232, 0x3CC45D, 0x48A7F0, 0x8E8E93,
                               0x5E5CE6, 0xFF7A45};
    // The same name gets the same colour throughout a run, but std::hash may differ between
    // standard libraries, so the colour is not a fixed property of the name. The 10 must equal the
    // number of colours above.
    const uint32_t c = colors[std::hash<std::string>()(name) % 10];
    fillRounded(_cr, r, r.w * 0.22, c);
    if (name == "App")
        iconProject(_cr, r.centerX() - 8, r.centerY());
    else if (name == "Swift File" || name == "SwiftUI View") {
        // A page with the swift on it.
        fillRounded(_cr, Rect{r.x + r.w * 0.26, r.y + r.h * 0.16, r.w * 0.48, r.h * 0.68}, 3, 0xFFFFFF);
        iconSwiftFile(_cr, r.centerX() - 7.5, r.centerY() + 2);
    }
    else if (name == "Game")
        iconStar(_cr, r.centerX(), r.centerY(), r.w * 0.28, 0xFFFFFF);
    else
        strokeRounded(_cr, Rect{r.x + r.w * 0.28, r.y + r.h * 0.22, r.w * 0.44, r.h * 0.56}, 3, 0xFFFFFF, 2);
}

void Painter::templateSheet(bool file)
{
    const Rect s = sheetFrame(file ? "Choose a template for your new file:" : "Choose a template for your new project:");
    const char* platforms[] = {"Multiplatform", "iOS", "macOS", "watchOS", "tvOS", "visionOS"};
    // The platform tabs, a segmented control.
    Style t{kSans, 13, false, 0x1D1D1F};
    // Tab widths are summed first because the control is centred; the loop below must add the same
    // 28 of padding to each label.
    double total = 0;
    for (const char* p : platforms)
        total += textWidth(_cr, p, t) + 28;
    double x = s.x + (s.w - total) / 2;
    const double ty = s.y + 66;
    fillRounded(_cr, Rect{x - 2, ty - 13, total + 4, 26}, 6, 0xE4E4E8);
    for (const char* p : platforms) {
        const double w = textWidth(_cr, p, t) + 28;
        const Rect r{x, ty - 11, w, 22};
        if (get("platform") == p) {
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xD0D0D4, 0.8);
        }
        text(_cr, r.centerX(), ty, p, t, Align::Center);
        note(std::string("platform:") + p, r);
        x += w;
    }
    // Sections of templates.
    struct Section {
        const char* title;
        std::vector<const char*> items;
    };
    const std::vector<Section> projects = {
        {"Application", {"App", "Document App", "Game", "Augmented Reality App", "Sticker Pack App", "iMessage App",
                         "Safari Extension App"}},
        {"Framework & Library", {"Framework", "Static Library", "Metal Library"}},
    };
    const std::vector<Section> files = {
        {"Source", {"Swift File", "Cocoa Touch Class", "UI Test Case Class", "Unit Test Case Class", "Test Plan",
                    "Objective-C File", "Header File", "C File"}},
        {"User Interface", {"SwiftUI View", "Storyboard", "View", "Empty", "Launch Screen"}},
    };
    const std::vector<Section>& sections = file ? files : projects;
    double y = ty + 36;
    Style h{kSans, 13, true, 0x5F5F63};
    Style n{kSans, 12, false, 0x1D1D1F};
    for (const Section& sec : sections) {
        text(_cr, s.x + 30, y, sec.title, h);
        line(_cr, s.x + 30, y + 12, s.x + s.w - 30, y + 12, 0xDCDCE0);
        y += 26;
        const double cellW = (s.w - 60) / 6;
        for (size_t i = 0; i < sec.items.size(); ++i) {
            // Six cells to a line, 108 apart downwards: item 6 falls in column 0 of the second
            // line, at y + 108 + 36. A cell is (860 - 60) / 6 = 133.3 wide.
            const double cx = s.x + 30 + (i % 6) * cellW + cellW / 2;
            const double cy = y + (i / 6) * 108 + 36;
            const Rect cell{cx - cellW / 2 + 4, cy - 34, cellW - 8, 100};
            const bool selected = get("template") == sec.items[i];
            if (selected)
                fillRounded(_cr, cell, 8, 0xDCE7FB);
            templateIcon(sec.items[i], Rect{cx - 26, cy - 26, 52, 52});
            Style ns = n;
            if (selected) {
                const double tw = textWidth(_cr, sec.items[i], n);
                fillRounded(_cr, Rect{cx - tw / 2 - 6, cy + 34, tw + 12, 18}, 4, kBlue);
                ns.color = 0xFFFFFF;
            }
            text(_cr, cx, cy + 43, sec.items[i], ns, Align::Center);
            note(std::string("template:") + sec.items[i], cell);
        }
        // Adding 5 before dividing rounds the number of lines up: 7 items give 12 / 6 = 2 lines
        // and 224 in all, 3 items give 1 line and 116.
        y += ((sec.items.size() + 5) / 6) * 108 + 8;
    }
    sheetButtons(s, Previous::Disabled, "Next");
}

void Painter::optionsSheet()
{
    const Rect s = sheetFrame("Choose options for your new project:");
    Style label{kSans, 13, false, 0x1D1D1F};
    Style value{kSans, 13, false, 0x1D1D1F};
    Style dimmed{kSans, 13, false, kSecondary};
    const double labelRight = s.x + 330;
    const double fieldX = s.x + 342;
    const double fieldW = 330;
    double y = s.y + 110;
    const std::string product = get("product-name");
    const std::string org = get("organization");
    const std::string focus = get("focus");
    // Draws one labelled text field at y and moves y down 34 for the next. The label doubles as
    // the key: it is compared with the focus state and used in the noted name, so renaming it
    // changes both.
    const auto field = [&](const std::string& name, const std::string& v, const std::string& placeholder) {
        text(_cr, labelRight, y, name + ":", label, Align::Right);
        const Rect r{fieldX, y - 12, fieldW, 24};
        fillRect(_cr, r, 0xFFFFFF);
        if (focus == name) {
            strokeRounded(_cr, Rect{r.x - 3, r.y - 3, r.w + 6, r.h + 6}, 5, 0x7FB2F5, 3);
        }
        // Half a unit inside the field, a stroke 1 wide covers exactly the outermost unit of the
        // rectangle.
        cairo_rectangle(_cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
        setColor(_cr, 0xC3C3C7);
        cairo_set_line_width(_cr, 1);
        cairo_stroke(_cr);
        Style vs = v.empty() ? Style{kSans, 13, false, 0xB4B4B8} : value;
        const Rect shown = text(_cr, r.x + 6, r.centerY(), v.empty() ? placeholder : v, vs);
        // The caret stands 1 after the drawn text; in an empty field it stands at the left, before
        // the placeholder.
        if (focus == name)
            fillRect(_cr, Rect{v.empty() ? r.x + 6 : shown.x + shown.w + 1, r.y + 4, 1.2, r.h - 8}, 0x1D1D1F);
        note("field:" + name, r);
        y += 34;
    };
    const auto popup = [&](const std::string& name, const std::string& v) {
        text(_cr, labelRight, y, name + ":", label, Align::Right);
        // The popup grows with its value but is never under 140: a value 120 wide gives 164. The
        // 44 covers the 10 before the text and the 20 the arrow box takes at the right, with some
        // space between.
        const double w = std::max(140.0, textWidth(_cr, v, value) + 44);
        const Rect r{fieldX, y - 12, w, 24};
        fillRounded(_cr, r, 5, 0xFFFFFF);
        strokeRounded(_cr, r, 5, 0xC3C3C7, 1);
        text(_cr, r.x + 10, r.centerY(), v, value);
        fillRounded(_cr, Rect{r.x + r.w - 20, r.y + 3, 16, 18}, 4, kBlue);
        Style arrows{kSans, 9, true, 0xFFFFFF};
        text(_cr, r.x + r.w - 12, r.centerY(), "\xe2\x8c\x83", arrows, Align::Center);
        note("popup:" + name, r);
        y += 34;
    };
    field("Product Name", product, "");
    popup("Team", get("team"));
    field("Organization Identifier", org, "");
    text(_cr, labelRight, y, "Bundle Identifier:", label, Align::Right);
    // Derived, not stored: organization com.example and product Hello show com.example.Hello, and
    // an empty product shows ProductName in its place.
    text(_cr, fieldX, y, org + "." + (product.empty() ? "ProductName" : product), dimmed);
    note("field:Bundle Identifier", Rect{fieldX, y - 12, fieldW, 24});
    y += 44;
    popup("Interface", get("interface"));
    popup("Language", get("language"));
    y += 10;
    popup("Storage", get("storage"));
    y += 10;
    // The tests checkbox.
    const Rect box{fieldX, y - 8, 16, 16};
    const bool tests = get("tests") == "yes";
    fillRounded(_cr, box, 4, tests ? kBlue : 0xFFFFFF);
    if (!tests)
        strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
    else {
        Style tick{kSans, 12, true, 0xFFFFFF};
        text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
    }
    text(_cr, fieldX + 24, y, "Include Tests", label);
    note("checkbox:Include Tests", Rect{box.x - 2, box.y - 4, 130, 24});
    sheetButtons(s, Previous::Enabled, "Next");
}

void Painter::saveSheet()
{
    // The empty heading leaves room for the Save As row, which sits at the same height of 30.
    const Rect s = sheetFrame("");
    Style label{kSans, 13, false, 0x1D1D1F};
    Style small{kSans, 12, false, kSecondary};
    const double y = s.y + 30;
    text(_cr, s.x + 250, y, "Save As:", label, Align::Right);
    const Rect name{s.x + 262, y - 12, 330, 24};
    fillRect(_cr, name, 0xFFFFFF);
    strokeRounded(_cr, name, 2, 0xC3C3C7, 1);
    text(_cr, name.x + 6, name.centerY(), get("product-name").empty() ? _lesson.project.name : get("product-name"),
         label);
    note("field:Save As", name);
    // Sidebar of places and the folder's contents.
    const Rect side{s.x + 12, s.y + 60, 180, s.h - 160};
    fillRect(_cr, side, 0xEDEDF0);
    Style head{kSans, 11, true, 0xA0A0A5};
    text(_cr, side.x + 12, side.y + 16, "Favorites", head);
    const char* places[] = {"Desktop", "Documents", "Downloads", "Developer", "Applications"};
    double py = side.y + 40;
    for (const char* p : places) {
        const Rect r{side.x + 4, py - 11, side.w - 8, 22};
        // A folder that is not one of these places highlights none of them, but its name still
        // heads the list on the right.
        const bool on = get("save-folder") == p;
        if (on)
            fillRounded(_cr, r, 5, 0xD5D5DA);
        iconFolder(_cr, side.x + 14, py, 0x1E8CF0);
        text(_cr, side.x + 36, py, p, label);
        note(std::string("place:") + p, r);
        py += 24;
    }
    // The 25 is the margin of 12 on either side plus the 1 between sidebar and list: 860 - 180 -
    // 25 = 655.
    const Rect list{side.x + side.w + 1, side.y, s.w - side.w - 25, side.h};
    fillRect(_cr, list, 0xFFFFFF);
    Style path{kSans, 12, false, 0x5F5F63};
    text(_cr, list.x + 12, list.y + 14, get("save-folder"), path);
    line(_cr, list.x, list.y + 28.5, list.x + list.w, list.y + 28.5, 0xE6E6E8);
    const std::vector<std::string> recent = splitRecent(get("recent"));
    double ly = list.y + 44;
    for (const std::string& r : recent) {
        iconFolder(_cr, list.x + 14, ly, 0x1E8CF0);
        text(_cr, list.x + 38, ly, r, label);
        ly += 22;
    }
    // Source control.
    const double gy = s.y + s.h - 82;
    const bool git = get("git") == "yes";
    const Rect box{s.x + 262, gy - 8, 16, 16};
    fillRounded(_cr, box, 4, git ? kBlue : 0xFFFFFF);
    if (git) {
        Style tick{kSans, 12, true, 0xFFFFFF};
        text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
    } else {
        strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
    }
    text(_cr, s.x + 250, gy, "Source Control:", label, Align::Right);
    text(_cr, box.x + 24, gy, "Create Git repository on my Mac", label);
    note("checkbox:Create Git repository on my Mac", Rect{box.x - 2, gy - 12, 260, 24});
    text(_cr, box.x + 24, gy + 18, "Xcode will place your project under source control", small);
    sheetButtons(s, Previous::None, "Create");
    Style b{kSans, 13.5, false, 0x1D1D1F};
    // Placed beside Cancel, which sheetButtons draws at 24 and at least 86 wide: 86 + 12 = 98. The
    // top at 40 above the sheet's bottom matches its buttons, which are centred at 28 and 24 high.
    const Rect folder{s.x + 24 + 98, s.y + s.h - 40, 110, 24};
    fillRounded(_cr, folder, 6, 0xFFFFFF);
    strokeRounded(_cr, folder, 6, 0xC8C8CC, 1);
    text(_cr, folder.centerX(), folder.centerY(), "New Folder", b, Align::Center);
    note("button:New Folder", folder);
}

// A question from Xcode: its icon, a title, a text and buttons
// ("alert-buttons": "Cancel|Clean", the last the default).
void Painter::alertSheet()
{
    dimUnderSheet(_cr);
    const Rect s{427, kToolbarBottom, 480, 190};
    note("sheet", s);
    sheetPanel(s);
    xcodeIcon(_cr, s.x + 52, s.y + 52, 56);
    Style t{kSans, 14, true, 0x1D1D1F};
    Style m{kSans, 12.5, false, 0x3A3A3C};
    // wrapped returns the height the title took, so the text starts 8 below it however many lines
    // the title has.
    const double h1 = wrapped(Rect{s.x + 96, s.y + 24, s.w - 120, 0}, get("alert-title"), t);
    wrapped(Rect{s.x + 96, s.y + 32 + h1, s.w - 120, 0}, get("alert-text"), m);
    const std::vector<std::string> buttons = splitOn(get("alert-buttons"), '|');
    Style b{kSans, 13.5, false, 0x1D1D1F};
    double x = s.x + s.w - 20;
    // Runs from the last button to the first because they are placed from the right. Testing
    // before decrementing keeps the unsigned index from wrapping and lets an empty list draw
    // nothing. For "Cancel|Clean", Clean goes at the right edge as the default and Cancel 12 to
    // its left.
    for (size_t i = buttons.size(); i-- > 0;) {
        const bool isDefault = i + 1 == buttons.size();
        const double w = std::max(86.0, textWidth(_cr, buttons[i], b) + 28);
        const Rect r{x - w, s.y + s.h - 38, w, 24};
        fillRounded(_cr, r, 6, isDefault ? kBlue : 0xFFFFFF);
        if (!isDefault)
            strokeRounded(_cr, r, 6, 0xC8C8CC, 1);
        Style bs = b;
        bs.color = isDefault ? 0xFFFFFF : 0x1D1D1F;
        text(_cr, r.centerX(), r.centerY(), buttons[i], bs, Align::Center);
        note("button:" + buttons[i], r);
        x -= w + 12;
    }
}

// The panel that names a new file: its name, where it goes, its group and
// the targets it belongs to.
void Painter::saveFileSheet()
{
    dimUnderSheet(_cr);
    const Rect s{347, kToolbarBottom, 640, 318};
    note("sheet", s);
    sheetPanel(s);
    Style label{kSans, 13, false, 0x1D1D1F};
    const double labelRight = s.x + 170;
    const double fieldX = s.x + 182;
    double y = s.y + 34;
    // Draws one row at y and moves y down 36. A popup is 220 wide with a folder and an arrow box;
    // a plain field is 300 wide and shows focus by a thicker blue border.
    const auto row = [&](const std::string& name, const std::string& value, bool popup) {
        text(_cr, labelRight, y, name + ":", label, Align::Right);
        const Rect r{fieldX, y - 12, popup ? 220.0 : 300.0, 24};
        if (popup) {
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xC3C3C7, 1);
            iconFolder(_cr, r.x + 8, r.centerY(), 0x1E8CF0);
            text(_cr, r.x + 30, r.centerY(), value, label);
            fillRounded(_cr, Rect{r.x + r.w - 20, r.y + 3, 16, 18}, 4, kBlue);
            Style arrows{kSans, 9, true, 0xFFFFFF};
            text(_cr, r.x + r.w - 12, r.centerY(), "\xe2\x8c\x83", arrows, Align::Center);
            note("popup:" + name, r);
        } else {
            fillRect(_cr, r, 0xFFFFFF);
            strokeRounded(_cr, r, 2, get("focus") == name ? kBlue : 0xC3C3C7, get("focus") == name ? 2 : 1);
            text(_cr, r.x + 6, r.centerY(), value, label);
            note("field:" + name, r);
        }
        y += 36;
    };
    std::string name = get("file-name");
    if (name.empty())
        name = "File";
    row("Save As", name, false);
    row("Tags", "", false);
    row("Where", _lesson.project.name, true);
    // y has already moved to the next row here. With the 8 added below, the rows lie at 34, 70 and
    // 106, then Group at 150 and Targets at 186, clear of the button separator at 318 - 56.5 =
    // 261.5.
    line(_cr, s.x + 20, y - 10.5, s.x + s.w - 20, y - 10.5, kSeparator);
    y += 8;
    row("Group", _lesson.project.name, true);
    text(_cr, labelRight, y, "Targets:", label, Align::Right);
    // The list holds one name, the project's; the step of y at the end would stack further targets
    // below it.
    for (const std::string& target : {_lesson.project.name}) {
        const Rect box{fieldX, y - 8, 16, 16};
        fillRounded(_cr, box, 4, kBlue);
        Style tick{kSans, 12, true, 0xFFFFFF};
        text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
        iconProject(_cr, fieldX + 24, y);
        text(_cr, fieldX + 46, y, target, label);
        note("checkbox:" + target, Rect{box.x - 2, y - 12, 200, 24});
        y += 26;
    }
    sheetButtons(s, Previous::None, "Create");
}

}  // namespace lessonkit::screen
