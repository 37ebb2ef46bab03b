// The screen painter: Instruments.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Instruments: the template chooser, or a trace document with its
// record button, the Time Profiler's track ("trace": how much of it is
// recorded, 0 to 1) and its call tree ("calltree": rows "weight~self
// weight=symbol" separated by "|", each a call of the one above; select a
// row with "selected calltree:SYMBOL").
void Painter::instrumentsWindow()
{
    const Rect win{0, kMenuBarHeight, kDesignWidth, kDesignHeight - kMenuBarHeight};
    fillRect(_cr, win, 0xFFFFFF);
    const double cy = screenToolbar();
    const std::string rec = get("recording");
    const Rect record{100, cy - 14, 28, 28};
    // Only "no" shows the round record button. Other values, even an empty one, show the square
    // stop button, and "dim" makes it paler.
    if (rec == "no") {
        cairo_arc(_cr, record.centerX(), cy, 9, 0, 2 * M_PI);
        setColor(_cr, 0xE5443A);
        cairo_fill(_cr);
    } else {
        fillRounded(_cr, Rect{record.centerX() - 8, cy - 8, 16, 16}, 2, rec == "dim" ? 0xF2A19B : 0xE5443A);
    }
    note("instruments.record", record);
    iconPlay(_cr, 150, cy, 14, 0xB4B4B8);
    note("instruments.pause", Rect{136, cy - 14, 28, 28});
    Style chip{kSans, 13, false, 0x1D1D1F};
    iconProject(_cr, 190, cy);
    text(_cr, 212, cy, _lesson.project.name + "  \xe2\x80\xba  " + get("destination"), chip);
    // atof gives 0 for empty or non-numeric text, so a missing "trace" means nothing is recorded
    // yet. The clamp keeps the graph inside the timeline and the clock within 13 seconds.
    const double traced = std::max(0.0, std::min(1.0, std::atof(get("trace").c_str())));
    const bool document = get("instruments") == "trace";
    if (document) {
        // The full timeline stands for 13 seconds. A trace of 0.5 is 6.5 seconds, which lround
        // takes away from zero to 7, so the clock reads 00:00:07.
        const int seconds = int(std::lround(traced * 13));
        char clock[32];
        std::snprintf(clock, sizeof clock, "00:00:%02d", seconds);
        const Rect timer{600, cy - 14, 134, 28};
        fillRounded(_cr, timer, 6, 0xECECEE);
        Style mono{kMono, 14, false, 0x1D1D1F};
        text(_cr, timer.centerX(), cy, clock, mono, Align::Center);
        note("instruments.timer", timer);
        Style run{kSans, 12, false, kSecondary};
        // Follows the same test as the button: "dim" still reads as recording, and a stopped trace
        // tells a finished run from one not started by whether anything was traced.
        text(_cr, 750, cy, rec == "no" ? (traced > 0 ? "Run 1 of 1" : "Ready to record") : "Recording\xe2\x80\xa6",
             run);
    }
    // The toolbar above is common to both screens. Without a document the chooser takes the rest
    // of the window, and no tracks or call tree are painted or noted.
    if (!document) {
        templateChooser();
        return;
    }
    // The tracks: the Time Profiler's CPU graph and the hangs.
    const double tracksTop = kToolbarBottom;
    const double labelsW = 220;
    const double timelineX = labelsW;
    const double timelineW = kDesignWidth - labelsW - 10;
    fillRect(_cr, Rect{0, tracksTop, labelsW, 150}, 0xF3F2F7);
    line(_cr, labelsW - 0.5, tracksTop, labelsW - 0.5, tracksTop + 150, kSeparator);
    // The time ruler.
    Style ruler{kSans, 10, false, kSecondary};
    // Fourteen ticks bound the 13 seconds, the last one at the timeline's right end. Only even
    // seconds are labelled, as "00:06". The 13 here has to match the one used for the clock, or
    // the ruler and timer disagree.
    for (int sec = 0; sec <= 13; ++sec) {
        const double x = timelineX + timelineW * sec / 13.0;
        line(_cr, x, tracksTop, x, tracksTop + 8, 0xC8C8CC);
        if (sec % 2 == 0)
            text(_cr, x + 3, tracksTop + 12, "00:" + std::string(sec < 10 ? "0" : "") + std::to_string(sec), ruler);
    }
    // Paints one 60-high track at the given top: the CPU graph, or the hang bar when graph is
    // false. It captures by reference and is called only within this method, while those locals
    // are alive.
    const auto track = [&](double top, const std::string& name, bool graph) {
        Style tn{kSans, 13, true, 0x1D1D1F};
        fillRounded(_cr, Rect{14, top + 18, 22, 22}, 5, graph ? 0x3C7FF0 : 0xE5443A);
        text(_cr, 46, top + 29, name, tn);
        note("track:" + name, Rect{0, top, kDesignWidth, 60});
        line(_cr, 0, top + 60.5, kDesignWidth, top + 60.5, kSeparator);
        // The name and its note come before this return, so an unrecorded track still shows its
        // header and can be pointed at.
        if (traced <= 0)
            return;
        const double w = timelineW * traced;
        if (graph) {
            // A CPU graph: busy in the middle, when the list scrolls.
            // The same samples at every length, so that the graph grows.
            cairo_move_to(_cr, timelineX, top + 58);
            // Positions depend on i alone and not on how much is traced: 0.5 draws samples 0 to 60
            // exactly where a full trace puts them.
            for (int i = 0; i <= int(120 * traced); ++i) {
                const double t = i / 120.0;
                const double x = timelineX + timelineW * t;
                const double busy = (t > 0.3 && t < 0.75) ? 0.85 : 0.2;
                const double wobble = 0.12 * std::sin(i * 1.7) + 0.08 * std::sin(i * 0.53);
                // The two sines add at most 0.2 either way, so the sum could reach 1.05 or fall to
                // 0. Clamping keeps the height between 2.5 and 50 units above the base line.
                cairo_line_to(_cr, x, top + 58 - 50 * std::max(0.05, std::min(1.0, busy + wobble)));
            }
            // Drops to the base line at the exact traced width, which may lie a little past the
            // last sample: at 0.504 the samples stop at 0.5. Closing along the base then makes an
            // area that can be filled.
            cairo_line_to(_cr, timelineX + w, top + 58);
            cairo_close_path(_cr);
            setColor(_cr, 0x3C7FF0, 0.55);
            cairo_fill(_cr);
        } else if (traced > 0.45) {
            // The hang runs from 0.45 to 0.62 of the timeline, about 5.9 to 8.1 seconds, inside
            // the graph's busy stretch. While recording is still within it, the bar ends at the
            // traced point, and its label waits until the bar is wider than 60 units.
            const double x0 = timelineX + timelineW * 0.45;
            const double x1 = timelineX + timelineW * std::min(traced, 0.62);
            fillRounded(_cr, Rect{x0, top + 20, x1 - x0, 20}, 4, 0xE5443A, 0.8);
            Style hang{kSans, 11, true, 0xFFFFFF};
            if (x1 - x0 > 60)
                text(_cr, x0 + 8, top + 30, "Hang", hang);
        }
    };
    // The tracks start below the ruler's 24 units. The second begins at 86 and ends at 146, inside
    // the band of 150 where the detail pane starts.
    track(tracksTop + 24, "Time Profiler", true);
    track(tracksTop + 86, "Hangs", false);
    // Starts at the menu bar rather than at the tracks, so the noted area takes in the toolbar as
    // well.
    note("instruments.tracks", Rect{0, kMenuBarHeight, kDesignWidth, tracksTop + 150 - kMenuBarHeight});
    // The detail: the call tree.
    const double detailTop = tracksTop + 150;
    fillRect(_cr, Rect{0, detailTop, kDesignWidth, 28}, 0xF2F2F4);
    line(_cr, 0, detailTop + 0.5, kDesignWidth, detailTop + 0.5, kSeparator);
    line(_cr, 0, detailTop + 27.5, kDesignWidth, detailTop + 27.5, kSeparator);
    Style col{kSans, 12, true, 0x3A3A3C};
    text(_cr, 16, detailTop + 14, "Weight", col);
    text(_cr, 180, detailTop + 14, "Self Weight", col);
    text(_cr, 320, detailTop + 14, "Symbol Name", col);
    double y = detailTop + 30;
    const std::string chosen = get("selected");
    // Grows by one on every row, so the tree is a single chain with no siblings. It sets both the
    // indent and the striping: the third row has depth 2 and starts at 352.
    int depth = 0;
    for (const std::string& entry : splitOn(get("calltree"), '|')) {
        // "weight~self weight=symbol".
        const size_t eq = entry.find('=');
        // The "=" is split off first, so a "~" in the symbol is not taken for the weights'
        // separator, and later "=" signs stay in the symbol. "120 ms~5 ms=main" gives "120 ms", "5
        // ms" and "main"; without "~" the self weight is "0 ms".
        const std::string weights = entry.substr(0, eq);
        const size_t tilde = weights.find('~');
        const std::string weight = weights.substr(0, tilde);
        const std::string self = tilde == std::string::npos ? "0 ms" : weights.substr(tilde + 1);
        const std::string symbol = eq == std::string::npos ? "" : entry.substr(eq + 1);
        const std::string name = "calltree:" + symbol;
        const Rect row{0, y, kDesignWidth, 24};
        // A selected row takes the blue fill in place of its stripe, and its text and triangle
        // turn white to stay readable on it.
        const bool on = sameName(chosen, name);
        if (on)
            fillRect(_cr, row, kBlue);
        else if (depth % 2)
            fillRect(_cr, row, 0xF7F7F8);
        // The u suffixes keep the chosen colour unsigned, since brace initialisation rejects
        // narrowing from a signed value picked at run time.
        Style cell{kMono, 12, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
        text(_cr, 16, row.centerY(), weight, cell);
        text(_cr, 180, row.centerY(), self, cell);
        const double indent = 320 + depth * 16;
        // An open disclosure triangle, pointing down, as each row's call is shown beneath it.
        cairo_move_to(_cr, indent, row.centerY() - 3);
        cairo_line_to(_cr, indent + 7, row.centerY() - 3);
        cairo_line_to(_cr, indent + 3.5, row.centerY() + 3);
        cairo_close_path(_cr);
        setColor(_cr, on ? 0xFFFFFF : 0x8A8A8E);
        cairo_fill(_cr);
        text(_cr, indent + 14, row.centerY(), symbol, cell);
        note(name, row);
        y += 24;
        ++depth;
    }
    note("instruments.calltree", Rect{0, detailTop, kDesignWidth, kDesignHeight - detailTop});
}

// The templates to profile with, and the Choose button.
void Painter::templateChooser()
{
    fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0xECECEE);
    const Rect s{237, kToolbarBottom + 20, 860, 540};
    note("sheet", s);
    sheetPanel(s);
    Style h{kSans, 15, true, 0x1D1D1F};
    text(_cr, s.x + 24, s.y + 30, "Choose a profiling template for: " + _lesson.project.name, h);
    // Names and colours are matched by index. Adding a template means extending both arrays and
    // the loop's count of 12, and a third row would need room above the description.
    const char* templates[] = {"Blank",       "Activity Monitor", "Allocations", "Animation Hitches",
                               "App Launch",  "Core Data",        "Energy Log",  "Leaks",
                               "Network",     "SwiftUI",          "System Trace", "Time Profiler"};
    const uint32_t colors[] = {0x8E8E93, 0x34A853, 0xF29A38, 0xAF52DE, 0x3C7FF0, 0x5AC8FA,
                               0x34C759, 0xE5443A, 0x007AFF, 0x3C7FF0, 0x5E5CE6, 0x3C7FF0};
    const double cellW = (s.w - 60) / 6;
    Style n{kSans, 12, false, 0x1D1D1F};
    for (int i = 0; i < 12; ++i) {
        // Six columns: the remainder gives the column and the integer division the row. Index 11,
        // Time Profiler, lands in column 5 of row 1, with its centre at s.y + 240.
        const double cx = s.x + 30 + (i % 6) * cellW + cellW / 2;
        const double cy = s.y + 110 + (i / 6) * 130;
        const Rect cell{cx - cellW / 2 + 4, cy - 44, cellW - 8, 110};
        const bool on = get("template") == templates[i];
        if (on)
            fillRounded(_cr, cell, 8, 0xDCE7FB);
        fillRounded(_cr, Rect{cx - 28, cy - 30, 56, 56}, 12, colors[i]);
        // A gauge on each icon.
        cairo_arc(_cr, cx, cy + 2, 14, M_PI, 2 * M_PI);
        setColor(_cr, 0xFFFFFF);
        cairo_set_line_width(_cr, 3);
        cairo_stroke(_cr);
        // The needle starts from the arc's centre and points up to the right.
        line(_cr, cx, cy + 2, cx + 8, cy - 8, 0xFFFFFF, 2);
        // A copy for this cell, so that the white of the chosen name does not carry over to the
        // next ones.
        Style ns = n;
        if (on) {
            // Measured so that the pill fits the name with 6 units on each side; its middle lies
            // at cy + 45, where the name is written.
            const double tw = textWidth(_cr, templates[i], n);
            fillRounded(_cr, Rect{cx - tw / 2 - 6, cy + 36, tw + 12, 18}, 4, kBlue);
            ns.color = 0xFFFFFF;
        }
        text(_cr, cx, cy + 45, templates[i], ns, Align::Center);
        note(std::string("template:") + templates[i], cell);
    }
    // The chosen template's description.
    Style d{kSans, 12.5, false, 0x3A3A3C};
    // Only Time Profiler has a description here; for other templates the space stays blank.
    if (get("template") == "Time Profiler")
        wrapped(Rect{s.x + 30, s.y + 390, s.w - 60, 0},
                "Performs low-overhead time-based sampling of processes running on the system's CPUs.", d);
    sheetButtons(s, Previous::None, "Choose");
}

}  // namespace lessonkit::screen
