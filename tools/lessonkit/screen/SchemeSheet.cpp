// The screen painter: the scheme editor.
#include "tools/lessonkit/screen/Painter.h"

#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// The scheme editor: the scheme's actions on the left, the chosen
// action's tabs on the right (Info, Arguments with the launch arguments
// and the environment variables, "NAME=value" separated by "|").
void Painter::schemeSheet()
{
    // Cairo paints in call order, so the dimming has to come before the panel and its contents.
    dimUnderSheet(_cr);
    // The sheet is centred on x = 667 like the alert and the new-file panel: 237 + 860 / 2.
    // Everything below is placed from s, so moving the sheet means changing only this rectangle.
    const Rect s{237, kToolbarBottom, 860, 520};
    note("sheet", s);
    sheetPanel(s);
    Style title{kSans, 13, false, 0x1D1D1F};
    iconProject(_cr, s.x + 20, s.y + 22);
    text(_cr, s.x + 42, s.y + 22, _lesson.project.name + "  \xe2\x80\xba  " + get("destination"), title);
    line(_cr, s.x, s.y + 44.5, s.x + s.w, s.y + 44.5, kSeparator);
    // The actions.
    const Rect side{s.x + 1, s.y + 45, 200, s.h - 45 - 57};
    fillRect(_cr, side, 0xEDEDF0);
    // An empty second string, as for Build, means the action has no configuration line; the code
    // looks at its first character, so null is not allowed here.
    const std::pair<const char*, const char*> actions[] = {{"Build", ""},          {"Run", "Debug"},
                                                           {"Test", "Debug"},      {"Profile", "Release"},
                                                           {"Analyze", "Debug"},   {"Archive", "Release"}};
    double y = side.y + 10;
    for (const auto& [name, config] : actions) {
        const Rect row{side.x + 8, y, side.w - 16, 40};
        const bool on = get("scheme-action") == name;
        if (on)
            fillRounded(_cr, row, 6, 0xD5D5DA);
        fillRounded(_cr, Rect{row.x + 8, row.y + 10, 20, 20}, 5, on ? kBlue : 0x8E8E93);
        Style letter{kSans, 11, true, 0xFFFFFF};
        text(_cr, row.x + 18, row.centerY(), std::string(1, name[0]), letter, Align::Center);
        Style n{kSans, 13, true, 0x1D1D1F};
        Style c{kSans, 11, false, kSecondary};
        // In the 40 high row a lone name is centred at 20; with a configuration below it the name
        // moves up to 13 and the configuration goes at 28.
        text(_cr, row.x + 38, row.y + (config[0] ? 13 : 20), name, n);
        if (config[0])
            text(_cr, row.x + 38, row.y + 28, config, c);
        note(std::string("scheme:") + name, row);
        y += 44;
    }
    // The tabs.
    const char* tabs[] = {"Info", "Arguments", "Options", "Diagnostics"};
    Style t{kSans, 12.5, false, 0x1D1D1F};
    // The strip is centred, so its width must be known before the first tab is drawn. The 28 of
    // padding has to match the one in the drawing loop, or the track and the tabs part company.
    double total = 0;
    for (const char* tb : tabs)
        total += textWidth(_cr, tb, t) + 28;
    const double right0 = side.x + side.w;
    // Centres the strip in the space right of the actions. That space runs from 438 to 1097, 659
    // wide, so a total of 300 starts at 438 + 359 / 2 = 617.5.
    double x = right0 + (s.x + s.w - right0 - total) / 2;
    const double ty = s.y + 70;
    fillRounded(_cr, Rect{x - 2, ty - 12, total + 4, 24}, 6, 0xE4E4E8);
    for (const char* tb : tabs) {
        const double w = textWidth(_cr, tb, t) + 28;
        const Rect r{x, ty - 10, w, 20};
        if (get("scheme-tab") == tb) {
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xD0D0D4, 0.8);
        }
        text(_cr, r.centerX(), ty, tb, t, Align::Center);
        note(std::string("scheme-tab:") + tb, r);
        x += w;
    }
    const double cx = right0 + 24;
    const double cw = s.x + s.w - cx - 24;
    y = ty + 36;
    Style label{kSans, 13, false, 0x1D1D1F};
    Style dim{kSans, 12, false, kSecondary};
    if (get("scheme-tab") == "Arguments") {
        // Draws one table at y and moves y past it by reference: 16 for the heading, 124 for the
        // box and its gap, 40 for the buttons, so the next table starts 180 lower.
        const auto table = [&](const std::string& heading, const std::string& id,
                               const std::vector<std::string>& rows, bool pairs) {
            Style h{kSans, 13, true, 0x1D1D1F};
            text(_cr, cx, y, heading, h);
            y += 16;
            // The height is fixed whatever the number of rows. With the heading band, four rows of
            // 24 fill it: 24 + 4 x 24 = 120.
            const Rect box{cx, y, cw, 120};
            fillRect(_cr, box, 0xFFFFFF);
            strokeRounded(_cr, box, 2, 0xC8C8CC, 1);
            if (pairs) {
                fillRect(_cr, Rect{box.x + 1, box.y + 1, box.w - 2, 22}, 0xF2F2F4);
                text(_cr, box.x + 36, box.y + 12, "Name", dim);
                text(_cr, box.x + box.w / 2, box.y + 12, "Value", dim);
            }
            double ry = box.y + (pairs ? 24 : 2);
            for (const std::string& r : rows) {
                // Splits at the first '=' only: PATH=a=b gives the name PATH and the value a=b.
                // Without an '=' find returns npos, so substr gives the entire string as the name
                // and no value is drawn.
                const size_t eq = r.find('=');
                const Rect rr{box.x + 1, ry, box.w - 2, 24};
                fillRounded(_cr, Rect{rr.x + 10, rr.y + 5, 14, 14}, 3, kBlue);
                Style tick{kSans, 11, true, 0xFFFFFF};
                text(_cr, rr.x + 17, rr.centerY(), "\xe2\x9c\x93", tick, Align::Center);
                Style mono{kMono, 12.5, false, 0x1D1D1F};
                text(_cr, rr.x + 35, rr.centerY(), pairs ? r.substr(0, eq) : r, mono);
                if (pairs && eq != std::string::npos)
                    text(_cr, box.x + box.w / 2, rr.centerY(), r.substr(eq + 1), mono);
                // A variable is noted by its name alone, such as env:PATH, while an argument keeps
                // its full text even if it contains an '='.
                note(id + ":" + (pairs ? r.substr(0, eq) : r), rr);
                ry += 24;
            }
            y += 124;
            // + and - under the table.
            const Rect plus{cx, y, 24, 20};
            const Rect minus{cx + 24, y, 24, 20};
            strokeRounded(_cr, Rect{cx, y, 48, 20}, 3, 0xC8C8CC, 1);
            line(_cr, cx + 24.5, y, cx + 24.5, y + 20, 0xC8C8CC);
            iconPlus(_cr, plus.centerX(), plus.centerY(), 9, 0x3A3A3C);
            line(_cr, minus.centerX() - 4.5, minus.centerY(), minus.centerX() + 4.5, minus.centerY(), 0x3A3A3C, 1.6);
            note(id + ".add", plus);
            note(id + ".remove", minus);
            y += 40;
        };
        table("Arguments Passed On Launch", "arguments", splitOn(get("arguments"), '|'), false);
        table("Environment Variables", "env", splitOn(get("env"), '|'), true);
    } else {
        // Info, Options and Diagnostics all show these rows. The configuration repeats what the
        // actions list says, Release for Profile and Archive, so the two must change together.
        const std::pair<const char*, std::string> rows[] = {
            {"Build Configuration", get("scheme-action") == "Archive" || get("scheme-action") == "Profile"
                                        ? "Release"
                                        : "Debug"},
            {"Executable", _lesson.project.name + ".app"},
            {"Launch", "Automatically"}};
        for (const auto& [l, v] : rows) {
            text(_cr, cx + 160, y, std::string(l) + ":", label, Align::Right);
            const Rect r{cx + 172, y - 12, 220, 24};
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xC3C3C7, 1);
            text(_cr, r.x + 10, r.centerY(), v, label);
            note(std::string("popup:") + l, r);
            y += 36;
        }
    }
    // The bottom row.
    line(_cr, s.x, s.y + s.h - 56.5, s.x + s.w, s.y + s.h - 56.5, kSeparator);
    Style b{kSans, 13.5, false, 0x1D1D1F};
    double bx = s.x + 24;
    for (const char* label2 : {"Duplicate Scheme", "Manage Schemes\xe2\x80\xa6"}) {
        const double w = textWidth(_cr, label2, b) + 28;
        const Rect r{bx, s.y + s.h - 40, w, 24};
        fillRounded(_cr, r, 6, 0xFFFFFF);
        strokeRounded(_cr, r, 6, 0xC8C8CC, 1);
        text(_cr, r.centerX(), r.centerY(), label2, b, Align::Center);
        note(std::string("button:") + label2, r);
        bx += w + 12;
    }
    // Fixed at 86 wide: starting 110 from the right edge leaves a margin of 24.
    const Rect close{s.x + s.w - 110, s.y + s.h - 40, 86, 24};
    fillRounded(_cr, close, 6, kBlue);
    Style cb{kSans, 13.5, false, 0xFFFFFF};
    text(_cr, close.centerX(), close.centerY(), "Close", cb, Align::Center);
    note("button:Close", close);
}

}  // namespace lessonkit::screen
