// The screen painter: the Organizer.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// The Organizer's archives ("archives": "name~date~version" separated by
// "|", newest first; select one with "selected archive:N") and, over it,
// the distribution sheet.
void Painter::organizerWindow()
{
    // Everything below is measured from this rectangle, so moving the window means changing only
    // these numbers. Its width of 1214 is shared out as 200 for the sidebar, 190 for the apps, 1
    // for the separator and 260 for the details, which leaves 563 for the archives table.
    const Rect win{60, 64, 1214, 660};
    note("organizer", win);
    const double sideW = 200;
    windowFrame(
        win, 12,
        {{Rect{win.x, win.y, sideW, win.h}, 0xEEEEF1}, {Rect{win.x + sideW, win.y, win.w - sideW, 52}, 0xF7F7F8}},
        win.x + 20, win.y + 26);
    // The extra 0.5 puts the line on the middle of a pixel column. Centred on a whole coordinate,
    // a one-unit cairo stroke would spread over two columns and look blurred.
    line(_cr, win.x + sideW + 0.5, win.y, win.x + sideW + 0.5, win.y + win.h, kSeparator);
    line(_cr, win.x + sideW, win.y + 52.5, win.x + win.w, win.y + 52.5, kSeparator);
    Style title{kSans, 14, true, 0x1D1D1F};
    text(_cr, win.x + sideW + 20, win.y + 26, "Archives", title);
    // The sidebar.
    Style head{kSans, 11, true, kSecondary};
    Style n{kSans, 13, false, 0x1D1D1F};
    // In the sidebar y is the vertical centre of a row, not its top. That is why a row's rectangle
    // starts at y - 12 and is 24 high.
    double y = win.y + 66;
    const Rect archivesRow{win.x + 8, y - 12, sideW - 16, 24};
    fillRounded(_cr, archivesRow, 5, 0xD5D5DA);
    text(_cr, win.x + 20, y, "Archives", n);
    note("organizer:Archives", archivesRow);
    y += 34;
    text(_cr, win.x + 14, y, "REPORTS", head);
    y += 24;
    // Rows step by 26 while their rectangles are 24 high, so neighbouring rectangles keep a gap of
    // 2 and never overlap.
    for (const char* r : {"Crashes", "Hangs", "Disk Writes", "Energy", "Launches", "Metrics", "Feedback"}) {
        text(_cr, win.x + 20, y, r, n);
        note(std::string("organizer:") + r, Rect{win.x + 8, y - 12, sideW - 16, 24});
        y += 26;
    }
    // The apps, then the chosen app's archives.
    const double appsW = 190;
    const double ax = win.x + sideW;
    line(_cr, ax + appsW + 0.5, win.y + 52, ax + appsW + 0.5, win.y + win.h, kSeparator);
    const Rect app{ax + 8, win.y + 62, appsW - 16, 40};
    fillRounded(_cr, app, 6, 0xDCE7FB);
    fillRounded(_cr, Rect{app.x + 8, app.y + 6, 28, 28}, 7, kBlue);
    iconGlobe(_cr, app.x + 22, app.y + 20, 8, 0xFFFFFF);
    Style bold{kSans, 13, true, 0x1D1D1F};
    Style dim{kSans, 11.5, false, kSecondary};
    text(_cr, app.x + 46, app.y + 13, _lesson.project.name, bold);
    text(_cr, app.x + 46, app.y + 29, "iOS App", dim);
    note("organizer-app:" + _lesson.project.name, app);
    const double tx = ax + appsW + 1;
    const double detailsW = 260;
    // The table gets what the fixed columns leave: it starts at 451 and the details at 1014,
    // giving 563. Widening the apps or details column narrows the table by itself.
    const double tw = win.x + win.w - detailsW - tx;
    fillRect(_cr, Rect{tx, win.y + 53, tw, 26}, 0xF7F7F8);
    line(_cr, tx, win.y + 79.5, tx + tw, win.y + 79.5, 0xE6E6E8);
    // Headings and cells share these left edges, which keeps them aligned. With tw at 563 they
    // fall at 465, about 704 and about 901.
    const double cols[] = {tx + 14, tx + tw * 0.45, tx + tw * 0.8};
    text(_cr, cols[0], win.y + 66, "Name", head);
    text(_cr, cols[1], win.y + 66, "Creation Date", head);
    text(_cr, cols[2], win.y + 66, "Version", head);
    const std::string chosen = get("selected");
    int number = 0;
    std::vector<std::string> picked;
    y = win.y + 80;
    for (const std::string& entry : splitOn(get("archives"), '|')) {
        // Counting happens before the number is used, so the first entry is archive:1. An entry
        // with missing fields still takes a number, and the later ones keep theirs.
        ++number;
        const std::vector<std::string> f = splitOn(entry, '~');
        const Rect row{tx, y, tw, 28};
        const bool on = sameName(chosen, "archive:" + std::to_string(number));
        if (on) {
            fillRect(_cr, row, kBlue);
            // The fields are kept beyond the loop because the details pane is drawn afterwards. If
            // no row matches the selection, picked stays empty and the pane says "No Selection".
            picked = f;
        }
        Style s = n;
        s.color = on ? 0xFFFFFF : 0x1D1D1F;
        // The second bound lets an entry with fewer than three fields leave its last cells blank
        // instead of reading past the end. Fields after the third are ignored.
        for (size_t i = 0; i < 3 && i < f.size(); ++i)
            text(_cr, cols[i], row.centerY(), f[i], s);
        note("archive:" + std::to_string(number), row);
        y += 28;
    }
    // The chosen archive's details and actions.
    const double dx = tx + tw;
    line(_cr, dx + 0.5, win.y + 52, dx + 0.5, win.y + win.h, kSeparator);
    // This test also makes picked[0] valid below. The version is a later field and may be absent,
    // so it has its own size check.
    if (!picked.empty()) {
        Style big{kSans, 15, true, 0x1D1D1F};
        text(_cr, dx + 20, win.y + 80, picked[0], big);
        // Both buttons keep a margin of 20 on each side of the 260-wide pane, which makes them 220
        // wide.
        const Rect distribute{dx + 20, win.y + 100, detailsW - 40, 28};
        fillRounded(_cr, distribute, 6, kBlue);
        Style white{kSans, 13, false, 0xFFFFFF};
        text(_cr, distribute.centerX(), distribute.centerY(), "Distribute App", white, Align::Center);
        note("button:Distribute App", distribute);
        const Rect validate{dx + 20, win.y + 136, detailsW - 40, 28};
        fillRounded(_cr, validate, 6, 0xFFFFFF);
        strokeRounded(_cr, validate, 6, 0xC8C8CC, 1);
        text(_cr, validate.centerX(), validate.centerY(), "Validate App", n, Align::Center);
        note("button:Validate App", validate);
        double iy = win.y + 196;
        const std::pair<std::string, std::string> info[] = {
            {"Version", picked.size() > 2 ? picked[2] : ""},
            {"Identifier", bundleIdentifier()},
            {"Type", "iOS App Archive"},
            {"Team", get("team")}};
        for (const auto& [k, v] : info) {
            text(_cr, dx + 20, iy, k, dim);
            text(_cr, dx + 20, iy + 17, v, n);
            iy += 44;
        }
    } else {
        Style none{kSans, 14, false, 0xB0B0B5};
        text(_cr, dx + detailsW / 2, win.y + win.h / 2, "No Selection", none, Align::Center);
    }
    // The sheet comes last because cairo paints in order: drawn earlier, it would be covered by
    // the table and the details.
    if (get("sheet") == "distribute")
        distributeSheet(win);
}

// How to distribute the archive ("distribute-method"), its upload and
// the result ("distribute-status").
void Painter::distributeSheet(const Rect& win)
{
    // Subtracting 330, half the sheet's width, centres it on the window: 60 + 607 - 330 = 337. Its
    // top meets the lower edge of the 52-high header strip.
    const Rect s{win.x + win.w / 2 - 330, win.y + 52, 660, 470};
    note("sheet", s);
    sheetPanel(s);
    // The status picks one of three pages. "choose" and "uploading" draw theirs and return; any
    // other value, the empty one included, falls through to the result page.
    const std::string status = get("distribute-status");
    Style h{kSans, 15, true, 0x1D1D1F};
    Style dim{kSans, 12, false, kSecondary};
    if (status == "choose") {
        text(_cr, s.x + 30, s.y + 34, "Select a method for distribution:", h);
        // A label is more than display text: it is compared with "distribute-method" and ends the
        // element's name after "method:". Rewording one changes what lessons have to write.
        static const std::pair<const char*, const char*> methods[] = {
            {"TestFlight & App Store", "Distribute on TestFlight and the App Store."},
            {"TestFlight Internal Only", "Distribute on TestFlight to members of your team."},
            {"Release Testing", "Install on designated devices for testing."},
            {"Enterprise", "Distribute to members of your organization."},
            {"Debugging", "Install on designated devices for debugging."},
            {"Custom", "Choose the distribution settings yourself."}};
        const std::string chosen = get("distribute-method");
        double y = s.y + 62;
        // Six rows of 54 starting at 62 end at 386, inside the sheet's 470, with the rest left for
        // the buttons. A seventh would end at 440 and crowd them.
        for (const auto& [label, what] : methods) {
            const Rect row{s.x + 24, y, s.w - 48, 50};
            const bool on = sameName(chosen, label);
            if (on)
                fillRounded(_cr, row, 8, 0xDCE7FB);
            cairo_arc(_cr, row.x + 20, row.centerY(), 7, 0, 2 * M_PI);
            setColor(_cr, on ? kBlue : 0xFFFFFF);
            // The path is preserved so that the stroke can outline the same circle. cairo_stroke
            // then clears it, and the white dot's arc starts a path of its own.
            cairo_fill_preserve(_cr);
            setColor(_cr, on ? kBlue : 0xB4B4B8);
            cairo_set_line_width(_cr, 1);
            cairo_stroke(_cr);
            if (on) {
                cairo_arc(_cr, row.x + 20, row.centerY(), 2.5, 0, 2 * M_PI);
                setColor(_cr, 0xFFFFFF);
                cairo_fill(_cr);
            }
            Style b{kSans, 13.5, true, 0x1D1D1F};
            text(_cr, row.x + 40, row.y + 17, label, b);
            text(_cr, row.x + 40, row.y + 35, what, dim);
            note(std::string("method:") + label, row);
            y += 54;
        }
        sheetButtons(s, Previous::None, "Distribute");
        return;
    }
    if (status == "uploading") {
        text(_cr, s.centerX(), s.y + 190, "Uploading \xe2\x80\x9c" + _lesson.project.name + "\xe2\x80\x9d\xe2\x80\xa6",
             h, Align::Center);
        const Rect bar{s.x + 140, s.y + 220, s.w - 280, 6};
        fillRounded(_cr, bar, 3, 0xD6D6D9);
        // The progress is a fixed picture, not a measurement: 0.6 of the 380-wide track, or 228.
        // The element noted below is the whole track.
        fillRounded(_cr, Rect{bar.x, bar.y, bar.w * 0.6, bar.h}, 3, kBlue);
        note("distribute.progress", bar);
        text(_cr, s.centerX(), s.y + 250, "Packaging, signing and sending the app to App Store Connect.", dim,
             Align::Center);
        sheetButtons(s, Previous::None, "Distribute");
        return;
    }
    cairo_arc(_cr, s.centerX(), s.y + 150, 30, 0, 2 * M_PI);
    setColor(_cr, 0x34C759);
    cairo_fill(_cr);
    Style tick{kSans, 30, true, 0xFFFFFF};
    text(_cr, s.centerX(), s.y + 151, "\xe2\x9c\x93", tick, Align::Center);
    // The escapes are the UTF-8 bytes of curly quotes. A hex escape swallows every hex digit after
    // it, so a letter from a to f must not directly follow one within the same literal.
    text(_cr, s.centerX(), s.y + 214, "App \xe2\x80\x9c" + _lesson.project.name + "\xe2\x80\x9d successfully uploaded.",
         h, Align::Center);
    text(_cr, s.centerX(), s.y + 242, "After processing, the build appears in App Store Connect and TestFlight.",
         dim, Align::Center);
    // The noted area runs from 110 to 260 below the sheet's top, enclosing the circle, which
    // begins at 120, and both lines of text.
    note("distribute.result", Rect{s.x + 40, s.y + 110, s.w - 80, 150});
    sheetButtons(s, Previous::None, "Done");
}

}  // namespace lessonkit::screen
