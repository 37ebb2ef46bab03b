// The screen painter: the inspector.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cmath>
#include <string>
#include <utility>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the panel between two x positions, from the toolbar down to the bottom of the design, and
// picks its content from the "inspector" state. The attributes and quick-help tabs each paint
// their own body and return early; other values, "history" among them, fall through to the
// identity form of the file in the editor. The tab strip, the attributes and the form all measure
// from the same top, so the strip's height and the first heading at top + 46 have to stay in step.
// What is painted comes from get() and the lesson's project, and note() records the rectangles
// under names.
void Painter::inspector(double left, double right)
{
    const double top = kToolbarBottom;
    fillRect(_cr, Rect{left, top, right - left, kDesignHeight - top}, 0xF7F7F8);
    note("inspector", Rect{left, top, right - left, kDesignHeight - top});
    line(_cr, left + 0.5, top, left + 0.5, kDesignHeight, kSeparator);
    line(_cr, left, top + 26.5, right, top + 26.5, kSeparator);
    const std::string tab = get("inspector");
    // With an empty value the strip stays blank, but the file form below is still painted.
    if (!tab.empty())
        inspectorTabs(left, right, top, tab);
    if (tab == "attributes") {
        attributesInspector(left, right, top);
        return;
    }
    if (tab == "quick-help") {
        Style qh{kSans, 12.5, true, 0x1D1D1F};
        text(_cr, left + 12, top + 46, "Quick Help", qh);
        if (get("quick-help").empty()) {
            Style none{kSans, 12.5, false, kSecondary};
            text(_cr, (left + right) / 2, top + 120, "No Quick Help", none, Align::Center);
        } else {
            quickHelpText(Rect{left + 12, top + 62, right - left - 24, 400}, quickHelpParts(), true);
        }
        return;
    }
    const std::string file = get("editor");
    Style h{kSans, 12.5, true, 0x1D1D1F};
    Style l{kSans, 12, false, kSecondary};
    Style v{kSans, 12, false, 0x1D1D1F};
    double y = top + 46;
    text(_cr, left + 12, y, "Identity and Type", h);
    y += 28;
    // With no file open the rows describe the project itself. The length test comes first because
    // compare() throws when its start lies past the end, as size() - 2 would for a one-letter
    // name. "Bridge.h" compares from index 6 and is a C Header; names without that ending count as
    // Swift Source.
    const std::pair<const char*, std::string> rows[] = {
        {"Name", file.empty() ? _lesson.project.name : file},
        {"Type", file.empty() ? "Project" : file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0
                                                 ? "C Header"
                                                 : "Swift Source"},
        {"Location", "Relative to Group"},
        {"Full Path", "~/Developer/" + _lesson.project.name},
    };
    // Labels end at left + 80 and values start at left + 90. The noted rectangle covers the
    // value's side only, from left + 86 to right - 10.
    for (const auto& [label, value] : rows) {
        text(_cr, left + 80, y, label, l, Align::Right);
        text(_cr, left + 90, y, value, v);
        note(std::string("inspector:") + label, Rect{left + 86, y - 10, right - left - 96, 20});
        y += 24;
    }
    y += 10;
    line(_cr, left + 10, y, right - 10, y, kSeparator);
    y += 22;
    text(_cr, left + 12, y, "Target Membership", h);
    y += 26;
    fillRounded(_cr, Rect{left + 14, y - 7, 14, 14}, 3, kBlue);
    Style tick{kSans, 11, true, 0xFFFFFF};
    text(_cr, left + 21, y, "\xe2\x9c\x93", tick, Align::Center);
    text(_cr, left + 36, y, _lesson.project.name, v);
}

// The Attributes inspector of the selected view ("inspect" names its
// kind): a pop-up menu per attribute ("attributes": "Font=Large
// Title|Weight=Inherited"), then the field that adds a modifier.
void Painter::attributesInspector(double left, double right, double top)
{
    const std::string kind = get("inspect");
    Style h{kSans, 12.5, true, 0x1D1D1F};
    Style l{kSans, 12, false, kSecondary};
    Style v{kSans, 12, false, 0x1D1D1F};
    // Returns before the rows and the Add Modifier field, so neither is painted or noted while
    // nothing is selected.
    if (kind.empty()) {
        Style none{kSans, 12.5, false, kSecondary};
        text(_cr, (left + right) / 2, top + 120, "No Selection", none, Align::Center);
        return;
    }
    double y = top + 46;
    text(_cr, left + 12, y, kind, h);
    y += 30;
    for (const std::string& entry : splitOn(get("attributes"), '|')) {
        // Splits at the first "=", so a value may hold further ones. "Font=Large Title" gives
        // "Font" and "Large Title"; an entry without "=" becomes a label with an empty value.
        const size_t eq = entry.find('=');
        const std::string label = entry.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        text(_cr, left + 76, y, label, l, Align::Right);
        const Rect r{left + 84, y - 11, right - left - 96, 22};
        fillRounded(_cr, r, 5, 0xFFFFFF);
        strokeRounded(_cr, r, 5, 0xC8C8CC, 1);
        text(_cr, r.x + 8, r.centerY(), value, v);
        // The "Text" attribute is typed rather than picked, so its box goes without the pop-up
        // mark.
        if (label != "Text") {
            Style arrows{kSans, 9, true, 0x5F5F63};
            text(_cr, r.x + r.w - 10, r.centerY(), "\xe2\x8c\x83", arrows, Align::Center);
        }
        note("inspector:" + label, r);
        y += 32;
    }
    y += 8;
    line(_cr, left + 10, y, right - 10, y, kSeparator);
    y += 24;
    // The field follows the last row, so it moves with the number of attributes: after two rows
    // its box starts at top + 160.
    const Rect add{left + 12, y - 12, right - left - 24, 24};
    fillRounded(_cr, add, 6, 0xFFFFFF);
    strokeRounded(_cr, add, 6, 0xC8C8CC, 1);
    Style ph{kSans, 12, false, 0xA8A8AD};
    text(_cr, add.x + 10, add.centerY(), "Add Modifier", ph);
    note("inspector:Add Modifier", add);
}

// The inspector's tabs: File, History, Quick Help, Attributes.
void Painter::inspectorTabs(double left, double right, double top, const std::string& current)
{
    const char* tabs[] = {"file", "history", "quick-help", "attributes"};
    // Four icons 30 apart span 90, so starting 45 left of the middle centres them: offsets -45,
    // -15, 15 and 45.
    const double cx0 = (left + right) / 2 - 45;
    for (int i = 0; i < 4; ++i) {
        const double cx = cx0 + i * 30;
        const double cy = top + 13;
        const uint32_t c = current == tabs[i] ? kBlue : 0x7D7D82;
        // The cases go by position in tabs, so reordering that array means reordering these too.
        switch (i) {
        case 0:
            strokeRounded(_cr, Rect{cx - 5, cy - 7, 10, 14}, 1.5, c, 1.3);
            break;
        case 1:
            cairo_arc(_cr, cx, cy, 6.5, 0, 2 * M_PI);
            setColor(_cr, c);
            cairo_set_line_width(_cr, 1.3);
            cairo_stroke(_cr);
            line(_cr, cx, cy - 4, cx, cy, c, 1.3);
            line(_cr, cx, cy, cx + 3, cy + 2, c, 1.3);
            break;
        case 2: {
            cairo_arc(_cr, cx, cy, 6.5, 0, 2 * M_PI);
            setColor(_cr, c);
            cairo_set_line_width(_cr, 1.3);
            cairo_stroke(_cr);
            Style q{kSans, 9.5, true, c};
            text(_cr, cx, cy, "?", q, Align::Center);
            break;
        }
        default:
            for (int k = 0; k < 3; ++k) {
                line(_cr, cx - 6, cy - 4 + k * 4, cx + 6, cy - 4 + k * 4, c, 1.2);
                fillRect(_cr, Rect{cx - 4 + k * 3, cy - 5.5 + k * 4, 3, 3}, c);
            }
            break;
        }
        // These names take a dot, "inspector.file", which keeps them apart from the "inspector:"
        // names of the rows.
        note(std::string("inspector.") + tabs[i], Rect{cx - 12, cy - 12, 24, 24});
    }
}

}  // namespace lessonkit::screen
