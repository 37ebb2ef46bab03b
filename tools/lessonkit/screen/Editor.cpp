// The screen painter: the editor (code, the build log and the history).
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"
#include "tools/lessonkit/screen/Syntax.h"

namespace lessonkit::screen {

// Paints the editor area between left and right, from the toolbar down to bottom, using the values
// that get() returns. The build log, the history and the project settings each replace the code
// view and return early; otherwise the chosen project file is painted line by line. Within a line
// the order is background, gutter, selection, code, caret and banners, so later layers cover
// earlier ones. codeLine reports the x of each byte, and the selection, the caret, the issue
// banner and _map all rely on it. note() records named areas of what was painted, and the fix-it
// popover waits until the lines are done.
void Painter::editor(double left, double right, double bottom)
{
    const double top = kToolbarBottom;
    const std::string file = get("editor");
    // Tab bar and jump bar.
    fillRect(_cr, Rect{left, top, right - left, kTabBarHeight}, 0xF2F2F4);
    line(_cr, left, top + kTabBarHeight - 0.5, right, top + kTabBarHeight - 0.5, kSeparator);
    if (get("document") == "build-log") {
        buildLog(left, right, bottom);
        return;
    }
    if (get("document") == "history") {
        history(left, right);
        return;
    }
    if (get("document") == "project-settings") {
        projectSettings(left, right, bottom);
        return;
    }
    // With no file chosen, only the empty tab bar and this grey text are painted.
    if (file.empty()) {
        Style s{kSans, 20, false, 0xB0B0B5};
        text(_cr, (left + right) / 2, (top + bottom) / 2, "No Editor", s, Align::Center);
        return;
    }
    // A name that is not among the project's files stops the painting with an error instead of
    // giving an empty editor.
    const auto found = _in.files.find(file);
    if (found == _in.files.end())
        throw SourceError("the project has no file \"" + file + "\" to show in the editor");
    fileTabAndJumpBar(left, right, file);

    // The 4 pixels are air above the first line; the clip below starts 4 pixels higher so that
    // this strip belongs to the code area.
    const double codeTop = top + kTabBarHeight + kJumpBarHeight + 4;
    const std::vector<std::string>& lines = found->second;
    // The types come from all the project's files, so a type declared in another file is known
    // here too.
    const std::set<std::string> types = declaredTypes(_in.files);
    // atoi gives 0 for an empty value, and 0 means no highlight because line numbers start at 1.
    int highlight = std::atoi(get("highlight").c_str());
    int caretLine = 0;
    int caretColumn = 0;
    const std::string caret = get("caret");
    if (!caret.empty()) {
        caretLine = std::atoi(caret.c_str());
        const size_t colon = caret.find(':');
        caretColumn = colon == std::string::npos ? 0 : std::atoi(caret.c_str() + colon + 1);
    }
    // The highlighted line is chosen by rank: the stopped line first, then an explicit
    // "highlight", then the caret's line.
    if (caretLine > 0 && !highlight)
        highlight = caretLine;
    const Selections selected = selections(lines, file);
    const std::vector<Issue> issues = issuesOf(file);
    const std::map<int, bool> breakpoints = breakpointLines();
    const std::map<int, std::string> diamonds = testDiamonds(file, lines);
    const std::set<int> changed = lineSet(get("changed"));
    const int stopped = std::atoi(get("stopped").c_str());
    if (stopped > 0)
        highlight = stopped;
    // Carries the colouring state from one line to the next, so the lines must be drawn in order
    // from the first.
    CodeState codeState;
    const bool plain = plainTextFile(file);
    const double codeX = left + kGutterWidth + 8;
    cairo_save(_cr);
    // Keeps long lines and the partly visible last line inside the editor.
    cairo_rectangle(_cr, left, codeTop - 4, right - left, bottom - codeTop + 4);
    cairo_clip(_cr);
    // Banners are kept with their issues because the popover can only be painted after the loop,
    // over the lines that follow.
    std::vector<std::pair<Issue, Rect>> banners;
    for (size_t i = 0; i < lines.size(); ++i) {
        const double y = codeTop + i * kCodeLineHeight;
        // Lines that start below the bottom are not painted, so they get no areas, no banner and
        // no place for a fix-it.
        if (y > bottom)
            break;
        const int number = int(i + 1);
        // The first issue listed for a line wins; further issues on the same line get neither a
        // tint nor a banner.
        const Issue* issue = nullptr;
        for (const Issue& is : issues)
            if (is.line == number && !issue)
                issue = &is;
        if (issue)
            fillRect(_cr, Rect{left, y, right - left, kCodeLineHeight}, issue->error ? 0xFFF0F0 : 0xFFF8E6);
        // Painted after the issue's tint and opaque, so on a line with both the highlight colour
        // is the one that shows.
        if (number == highlight)
            fillRect(_cr, Rect{left, y, right - left, kCodeLineHeight}, number == stopped ? 0xDDF3DC : 0xE8F1FE);
        lineGutter(left, y, number, highlight, stopped, breakpoints, changed, diamonds);
        std::vector<double> byteX;
        const auto sel = selected.find(number);
        // The selection needs the byte positions that only codeLine can give, yet it must lie
        // under the text, so such a line goes through codeLine twice.
        if (sel != selected.end()) {
            // Measure first, then draw the selection under the text.
            CodeState probe = codeState;
            // An empty clip makes the first pass invisible while it still fills byteX. The pass
            // works on a copy of the state, since advancing codeState twice for one line could
            // colour the following lines wrongly.
            cairo_save(_cr);
            cairo_rectangle(_cr, 0, 0, 0, 0);
            cairo_clip(_cr);
            codeLine(codeX, y, lines[i], types, &probe, &byteX, plain, sel->second);
            cairo_restore(_cr);
            for (const auto& [from, to] : sel->second) {
                // A range that ends one past the line's length includes the line break, shown as 7
                // extra pixels. For a line of 10 bytes, an end of 11 reaches byteX[10] + 7, while
                // an end of 10 stops at byteX[10].
                const double x1 = to == lines[i].size() + 1 ? byteX[lines[i].size()] + 7 : byteX[to];
                // At least 2 pixels wide, so that a very narrow range remains visible.
                fillRect(_cr, Rect{byteX[from], y + 2, std::max(2.0, x1 - byteX[from]), kCodeLineHeight - 4},
                         0xB4D7FF);
            }
        }
        // The pass that shows: it advances the real state and fills byteX again for the map, the
        // caret and the banner.
        codeLine(codeX, y, lines[i], types, &codeState, &byteX, plain,
                 sel != selected.end() ? sel->second : std::vector<std::pair<size_t, size_t>>());
        // The map is optional; without one the screen is painted just the same.
        if (_map)
            _map->addCodeLine(number, lines[i], byteX, y, kCodeLineHeight);
        if (number == caretLine) {
            // Columns count from 1 and bytes from 0, so column 5 stands before byte 4. Column 0 is
            // raised to the first byte, and a column past the end is lowered to the line's end,
            // which byteX also holds.
            const size_t col = std::min<size_t>(size_t(std::max(0, caretColumn - 1)), lines[i].size());
            const double cx = byteX[col];
            fillRect(_cr, Rect{cx - 0.5, y + 3, 2, kCodeLineHeight - 6}, 0x1D1D1F);
        }
        // A reason of "-" marks the stopped line without a banner; an empty reason gets a default
        // text in stopReason.
        if (number == stopped && get("stop-reason") != "-")
            stopReason(right, y);
        // The x of the line's end tells the banner how much room is left beside the code.
        if (issue)
            banners.emplace_back(*issue, issueBanner(*issue, number, right, y, byteX[lines[i].size()]));
    }
    // Lifts the clip, so the popover below is not cut at the edge of the code area.
    cairo_restore(_cr);
    note("editor", Rect{left, codeTop, right - left, bottom - codeTop});
    // The fix-it of an issue opens below its banner.
    const int fixLine = std::atoi(get("fixit-line").c_str());
    // The popover starts from the banner's rectangle, so the line must have been painted with an
    // issue.
    for (const auto& [issue, banner] : banners)
        if (issue.line == fixLine)
            fixItPopover(issue, banner, left);
    if (fixLine > 0 && std::none_of(banners.begin(), banners.end(),
                                    [&](const std::pair<Issue, Rect>& b) { return b.first.line == fixLine; }))
        throw SourceError("the fix-it is for line " + std::to_string(fixLine) + ", which has no issue");
}

// The editor's tab of the file and the jump bar under it.
void Painter::fileTabAndJumpBar(double left, double right, const std::string& file)
{
    const double top = kToolbarBottom;
    Style tab{kSans, 12.5, false, 0x1D1D1F};
    // The 44 pixels hold 28 on the left, where the icon sits, and 16 on the right of the name.
    const double tabW = textWidth(_cr, file, tab) + 44;
    // One pixel shorter than the bar, so the white tab does not cover the separator already drawn
    // along the bar's bottom edge.
    const Rect tabRect{left, top, tabW, kTabBarHeight - 1};
    fillRect(_cr, tabRect, 0xFFFFFF);
    // The half pixel puts a line of width 1 exactly on one column of pixels instead of blurring it
    // over two.
    line(_cr, left + tabW - 0.5, top, left + tabW - 0.5, top + kTabBarHeight, kSeparator);
    iconCodeFile(_cr, left + 8, top + kTabBarHeight / 2, file);
    text(_cr, left + 28, top + kTabBarHeight / 2, file, tab);
    note("tab:" + file, tabRect);
    const double jy = top + kTabBarHeight;
    fillRect(_cr, Rect{left, jy, right - left, kJumpBarHeight}, 0xFFFFFF);
    line(_cr, left, jy + kJumpBarHeight - 0.5, right, jy + kJumpBarHeight - 0.5, 0xE6E6E8);
    Style jump{kSans, 12, false, 0x5F5F63};
    // The path reads folder, file, then "No Selection", with a small angle sign between them; the
    // last part is fixed text.
    text(_cr, left + 12, jy + kJumpBarHeight / 2,
         spaced(folderPath(file)) + "  \xe2\x80\xba  " + file + "  \xe2\x80\xba  No Selection", jump);
}

// The gutter of a line of code: its number, its breakpoint (paler when
// disabled), the mark of a changed line, a test's diamond and the
// instruction pointer where the debugger stopped.
void Painter::lineGutter(double left, double y, int number, int highlight, int stopped,
                         const std::map<int, bool>& breakpoints, const std::set<int>& changed,
                         const std::map<int, std::string>& diamonds)
{
    Style gutter{kMono, 12, false, number == highlight ? 0x1D1D1Fu : 0xA8A8ADu};
    const auto bp = breakpoints.find(number);
    if (bp != breakpoints.end()) {
        // A breakpoint: a blue tag over the line number, paler when disabled.
        const Rect tag{left + 3, y + 3, kGutterWidth - 5, kCodeLineHeight - 6};
        // The outline runs along the top to a point at the right, back along the bottom, and
        // closes with two quarter circles of radius 3 at the left corners. Cairo's y grows
        // downwards, so the angle M_PI / 2 is the bottom of the circle, where the straight edge
        // ends.
        cairo_move_to(_cr, tag.x + 3, tag.y);
        cairo_line_to(_cr, tag.x + tag.w - 7, tag.y);
        cairo_line_to(_cr, tag.x + tag.w, tag.centerY());
        cairo_line_to(_cr, tag.x + tag.w - 7, tag.y + tag.h);
        cairo_line_to(_cr, tag.x + 3, tag.y + tag.h);
        cairo_arc(_cr, tag.x + 3, tag.y + tag.h - 3, 3, M_PI / 2, M_PI);
        cairo_arc(_cr, tag.x + 3, tag.y + 3, 3, M_PI, 3 * M_PI / 2);
        cairo_close_path(_cr);
        setColor(_cr, bp->second ? 0x3C7FF0 : 0xA9C6F7);
        cairo_fill(_cr);
        // The number is drawn after the tag, on top of it, and has to be white to be readable on
        // blue.
        gutter.color = 0xFFFFFF;
        note("breakpoint:" + std::to_string(number), tag);
    }
    text(_cr, left + kGutterWidth - 6, y + kCodeLineHeight / 2, std::to_string(number), gutter, Align::Right);
    // Each painted line gets a gutter area, with or without a breakpoint, so it can be found by
    // its number.
    note("gutter:" + std::to_string(number), Rect{left, y, kGutterWidth, kCodeLineHeight});
    if (changed.count(number))
        fillRect(_cr, Rect{left + kGutterWidth - 3, y, 3, kCodeLineHeight}, 0x3C7FF0);
    const auto diamond = diamonds.find(number);
    if (diamond != diamonds.end())
        testDiamond(Rect{left + 2, y + 3, 18, kCodeLineHeight - 6}, diamond->second, number);
    // Drawn last, because it begins at the same x as the strip of a changed line and must cover
    // it. Its tip ends 5 pixels past the gutter, short of the code, which starts 8 pixels past it.
    if (number == stopped) {
        // The instruction pointer: a green arrow at the gutter's edge.
        const double gx = left + kGutterWidth - 3;
        cairo_move_to(_cr, gx, y + 5);
        cairo_line_to(_cr, gx + 3, y + 5);
        cairo_line_to(_cr, gx + 8, y + kCodeLineHeight / 2);
        cairo_line_to(_cr, gx + 3, y + kCodeLineHeight - 5);
        cairo_line_to(_cr, gx, y + kCodeLineHeight - 5);
        cairo_close_path(_cr);
        setColor(_cr, 0x3DAA4C);
        cairo_fill(_cr);
    }
}

// Why the debugger stopped, in a banner at the end of the line.
void Painter::stopReason(double right, double y)
{
    Style st{kSans, 12, false, 0x1D5E24};
    // The caller has already dealt with "-", so only an empty value needs the default here.
    const std::string reason =
        get("stop-reason").empty() ? std::string("Thread 1: breakpoint 1.1") : get("stop-reason");
    // The 20 pixels are 10 of padding on each side of the reason; the banner keeps 8 pixels from
    // the right edge.
    const double w = textWidth(_cr, reason, st) + 20;
    const Rect banner{right - w - 8, y + 2, w, kCodeLineHeight - 4};
    fillRounded(_cr, banner, 4, 0xBFE6BF);
    text(_cr, banner.x + 10, banner.centerY(), reason, st);
    note("stopped", banner);
}

// An issue's banner at the end of its line (after lineEnd): its icon and
// message.
Rect Painter::issueBanner(const Issue& issue, int number, double right, double y, double lineEnd)
{
    Style st{kSans, 12, false, 0x1D1D1F};
    // The banner is as wide as its message needs, but gives way to the code. With right at 1000
    // and the code ending at 700, the limit is 260, so the banner begins at 1000 - 260 - 8 = 732,
    // 32 pixels after the code.
    const double w = std::min(right - lineEnd - 40, textWidth(_cr, issue.message, st) + 36);
    const Rect banner{right - w - 8, y + 2, w, kCodeLineHeight - 4};
    fillRounded(_cr, banner, 4, issue.error ? 0xF9D4D2 : 0xF8E9B8);
    issueIcon(banner.x + 12, banner.centerY(), issue.error);
    cairo_save(_cr);
    // Cuts a message that is too long for a narrowed banner 6 pixels before the banner's edge.
    cairo_rectangle(_cr, banner.x, banner.y, banner.w - 6, banner.h);
    cairo_clip(_cr);
    text(_cr, banner.x + 24, banner.centerY(), issue.message, st);
    cairo_restore(_cr);
    // Two areas are recorded: "issue:" covers just the 24 pixels with the icon, "banner:" the
    // whole banner.
    note("issue:" + std::to_string(number), Rect{banner.x, banner.y, 24, banner.h});
    note("banner:" + std::to_string(number), banner);
    return banner;
}

// A build's log in the editor: its title and result, then a row per
// task ("log": "Compile ContentView.swift|Link HelloWorld").
void Painter::buildLog(double left, double right, double bottom)
{
    const double top = kToolbarBottom;
    Style tab{kSans, 12.5, false, 0x1D1D1F};
    const std::string title = "Build " + _lesson.project.name;
    const Rect tabRect{left, top, textWidth(_cr, title, tab) + 44, kTabBarHeight - 1};
    fillRect(_cr, tabRect, 0xFFFFFF);
    text(_cr, left + 14, top + kTabBarHeight / 2, title, tab);
    note("tab:" + title, tabRect);
    double y = top + kTabBarHeight + 34;
    Style h{kSans, 20, true, 0x1D1D1F};
    const Rect heading = text(_cr, left + 24, y, title, h);
    // The result comes from the status text alone: "Failed" with a capital F anywhere in it marks
    // a failed build, and other text counts as a success.
    const bool failed = get("status").find("Failed") != std::string::npos;
    Style badge{kSans, 12, true, 0xFFFFFF};
    const std::string result = failed ? "Failed" : "Succeeded";
    // The badge is placed from the rectangle that text returned for the heading, so it follows the
    // project's name whatever its length.
    const Rect b{heading.x + heading.w + 12, y - 10, textWidth(_cr, result, badge) + 16, 20};
    fillRounded(_cr, b, 10, failed ? 0xE5443A : 0x34A853);
    text(_cr, b.centerX(), b.centerY(), result, badge, Align::Center);
    Style d{kSans, 12, false, kSecondary};
    text(_cr, left + 24, y + 24, "Today at 9:41 AM  \xc2\xb7  2.4 seconds", d);
    y += 56;
    line(_cr, left, y - 0.5, right, y - 0.5, kSeparator);
    int n = 0;
    for (const std::string& task : splitOn(get("log"), '|')) {
        ++n;
        const Rect row{left + 12, y + 4, right - left - 24, 30};
        // Rows count from 1, and the even ones get a grey band.
        if (n % 2 == 0)
            fillRect(_cr, row, 0xF7F7F8);
        // In a failed build the first row carries the red cross and the later rows keep the green
        // tick, so the failing task has to be listed first.
        Style mark{kSans, 13, true, failed && n == 1 ? 0xE5443Au : 0x34A853u};
        text(_cr, row.x + 14, row.centerY(), failed && n == 1 ? "\xe2\x9c\x95" : "\xe2\x9c\x93", mark,
             Align::Center);
        Style t{kSans, 13, false, 0x1D1D1F};
        text(_cr, row.x + 32, row.centerY(), task, t);
        Style time{kSans, 11.5, false, kSecondary};
        // The time is made from the row number, so it is the same on each painting: row 1 shows
        // 0.2, row 6 shows 0.7 and row 7 shows 0.1 seconds.
        text(_cr, row.x + row.w - 10, row.centerY(), "0." + std::to_string(1 + n % 7) + " seconds", time,
             Align::Right);
        note("log:" + std::to_string(n), row);
        y += 32;
        // Stops once fewer than 32 pixels, the step of a row, remain above the bottom; later tasks
        // are neither drawn nor recorded.
        if (y > bottom - 32)
            break;
    }
    note("editor", Rect{left, top + kTabBarHeight, right - left, bottom - top - kTabBarHeight});
}

// A branch's history in the editor: its commits, newest first
// ("commits": "message~author~when" separated by "|").
void Painter::history(double left, double right)
{
    const double top = kToolbarBottom;
    Style tab{kSans, 12.5, false, 0x1D1D1F};
    const std::string title = get("current-branch");
    const Rect tabRect{left, top, textWidth(_cr, title, tab) + 44, kTabBarHeight - 1};
    fillRect(_cr, tabRect, 0xFFFFFF);
    text(_cr, left + 14, top + kTabBarHeight / 2, title, tab);
    note("tab:" + title, tabRect);
    double y = top + kTabBarHeight + 12;
    int n = 0;
    const std::string chosen = get("selected");
    for (const std::string& entry : splitOn(get("commits"), '|')) {
        ++n;
        // "Fix~Ann~now" has its marks at 3 and 7 and gives all three parts. Without any mark the
        // whole entry is the message and the other parts are empty.
        const size_t a = entry.find('~');
        const size_t b = a == std::string::npos ? a : entry.find('~', a + 1);
        const std::string message = entry.substr(0, a);
        // With a single mark, as in "Fix~Ann", b is npos and the length becomes huge; substr cuts
        // it at the end of the string, so the author is still "Ann".
        const std::string author = a == std::string::npos ? "" : entry.substr(a + 1, b - a - 1);
        const std::string when = b == std::string::npos ? "" : entry.substr(b + 1);
        const Rect row{left + 12, y, right - left - 24, 58};
        // Commits are numbered from 1 in the order listed, so "commit:2" selects the second entry.
        const bool on = sameName(chosen, "commit:" + std::to_string(n));
        fillRounded(_cr, row, 8, on ? 0xDCE7FB : 0xF7F7F8);
        // The author's initials in a circle.
        cairo_arc(_cr, row.x + 28, row.centerY(), 16, 0, 2 * M_PI);
        setColor(_cr, 0x8E9AAF);
        cairo_fill(_cr);
        std::string initials;
        // One byte per word of the name; just the first two are drawn, so "Ann Lee Roe" shows
        // "AL".
        for (const std::string& w : splitOn(author, ' '))
            initials += w[0];
        Style in{kSans, 12, true, 0xFFFFFF};
        text(_cr, row.x + 28, row.centerY(), initials.substr(0, 2), in, Align::Center);
        Style ms{kSans, 13.5, true, 0x1D1D1F};
        Style ds{kSans, 11.5, false, kSecondary};
        text(_cr, row.x + 56, row.y + 20, message, ms);
        text(_cr, row.x + 56, row.y + 40, author + "  \xc2\xb7  " + when, ds);
        Style hash{kMono, 11.5, false, kSecondary};
        static const char* const hashes[] = {"4f1c2a9", "b83e07d", "19ad5c2", "e2047f6", "7c6b3e1"};
        // The hashes are fixed samples taken in turn, so the sixth commit shows the first one
        // again.
        text(_cr, row.x + row.w - 14, row.y + 20, hashes[(n - 1) % 5], hash, Align::Right);
        note("commit:" + std::to_string(n), row);
        // A row is 58 pixels high, which leaves a gap of 8 between rows.
        y += 66;
    }
    // This view is not given a bottom, so its area reaches down to the design height.
    note("editor", Rect{left, top + kTabBarHeight, right - left, kDesignHeight - top - kTabBarHeight});
}

}  // namespace lessonkit::screen
