// The screen painter: what the editor marks, and its popovers.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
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

// Selected text per line: "selection" holds entries separated by ";":
// "LINE:text" (the text's first place on the line), "LINE" or
// "FIRST-LAST" (whole lines).
Painter::Selections Painter::selections(const std::vector<std::string>& lines, const std::string& file) const
{
    Selections out;
    for (const std::string& entry : splitOn(get("selection"), ';')) {
        // atoi stops at the first character that is not a digit, so it reads 12 from "12:text" and
        // from "12-14" alike.
        const int first = std::atoi(entry.c_str());
        const size_t colon = entry.find(':');
        // The colon is tested before the dash, so the wanted text may itself contain a dash, as in
        // "3:a-b".
        if (colon != std::string::npos) {
            const std::string wanted = entry.substr(colon + 1);
            // The line number is checked before it is used as an index; a line out of range counts
            // as text not found.
            const size_t at = first >= 1 && first <= int(lines.size()) ? lines[size_t(first - 1)].find(wanted)
                                                                       : std::string::npos;
            // Empty text needs its own test, because find would report it at position 0.
            if (wanted.empty() || at == std::string::npos)
                throw SourceError("line " + std::to_string(first) + " of " + file + " has no \"" + wanted +
                                  "\" to select");
            // Ranges are byte offsets with an exclusive end: selecting "x" in "let x = 1" gives 4
            // and 5.
            out[first].emplace_back(at, at + wanted.size());
            continue;
        }
        // Without a dash the entry is a range of one line, so "5" is treated as "5-5".
        const size_t dash = entry.find('-');
        const int last = dash == std::string::npos ? first : std::atoi(entry.c_str() + dash + 1);
        // Also catches an entry that is not a number, since atoi turns it into 0. Once past this
        // test, each index in the loop is valid.
        if (first < 1 || last < first || last > int(lines.size()))
            throw SourceError("\"" + entry + "\" selects no lines of " + file);
        for (int l = first; l <= last; ++l) {
            const std::string& t = lines[size_t(l - 1)];
            // A line that is blank or empty gives npos, which min turns into the line's length.
            const size_t indent = std::min(t.size(), t.find_first_not_of(' '));
            // The first line starts at its indent and later ones at byte 0. The end lies one past
            // the length, which the editor reads as the line break being selected too. For "
            // return x" as the first line, the range is 4 to 13.
            out[l].emplace_back(l == first ? indent : 0, t.size() + 1);
        }
    }
    return out;
}

// Line numbers: "9,12-14".
std::set<int> Painter::lineSet(const std::string& value)
{
    std::set<int> out;
    for (const std::string& entry : splitOn(value, ',')) {
        const int first = std::atoi(entry.c_str());
        const size_t dash = entry.find('-');
        const int last = dash == std::string::npos ? first : std::atoi(entry.c_str() + dash + 1);
        // "9,12-14" gives 9, 12, 13 and 14. The test for l > 0 ends the loop at once when an entry
        // is not a number, and a backward range such as "14-12" adds nothing, so unlike a
        // selection a bad entry here raises no error.
        for (int l = first; l <= last && l > 0; ++l)
            out.insert(l);
    }
    return out;
}

// The breakpoints of the file in the editor: "9,-12" (a minus marks a
// disabled one); true for an enabled breakpoint.
std::map<int, bool> Painter::breakpointLines() const
{
    std::map<int, bool> out;
    for (const std::string& entry : splitOn(get("breakpoints"), ',')) {
        const int n = std::atoi(entry.c_str());
        // Zero is no line number, and it is also what atoi gives for text without a number.
        if (n == 0)
            throw SourceError("\"" + entry + "\" is not a line for a breakpoint");
        // The sign becomes the flag and the absolute value the key. If a line is named twice, the
        // later entry wins, so "9,-9" leaves it disabled.
        out[std::abs(n)] = n > 0;
    }
    return out;
}

// "issues": entries separated by "|", each "FILE:LINE:error:message" or
// "FILE:LINE:warning:message".
std::vector<Painter::Issue> Painter::allIssues() const
{
    std::vector<Issue> out;
    for (const std::string& entry : splitOn(get("issues"), '|')) {
        Issue i;
        const size_t a = entry.find(':');
        // A missing colon is passed on as npos from a to b to c, so the single test of c below
        // covers them all.
        const size_t b = a == std::string::npos ? a : entry.find(':', a + 1);
        const size_t c = b == std::string::npos ? b : entry.find(':', b + 1);
        if (c == std::string::npos)
            throw SourceError("\"" + entry + "\" is not an issue FILE:LINE:error:message or FILE:LINE:warning:message");
        i.file = entry.substr(0, a);
        // atoi reads up to the next colon, so the number need not be cut out first.
        i.line = std::atoi(entry.c_str() + a + 1);
        const std::string kind = entry.substr(b + 1, c - b - 1);
        if (kind != "error" && kind != "warning")
            throw SourceError("an issue is an error or a warning, not \"" + kind + "\"");
        i.error = kind == "error";
        // The message is everything after the third colon and may contain colons. In
        // "A.swift:3:error:Missing: x" the marks are at 7, 9 and 15, and the message is "Missing:
        // x".
        i.message = entry.substr(c + 1);
        // The file is looked up with count before at() is called, because at() would throw its own
        // exception for an unknown name. Lines run from 1 to the file's length.
        if (!_in.files.count(i.file) || i.line < 1 || i.line > int(_in.files.at(i.file).size()))
            throw SourceError("the issue \"" + entry + "\" names no line of the project's files");
        out.push_back(i);
    }
    return out;
}

// Filters the full list and keeps its order, which decides the issue shown when a line has
// several. Since allIssues checks each entry, a malformed issue of another file also stops the
// painting of this one.
std::vector<Painter::Issue> Painter::issuesOf(const std::string& file) const
{
    std::vector<Issue> out;
    for (const Issue& i : allIssues())
        if (i.file == file)
            out.push_back(i);
    return out;
}

// Draws the sign centred on the given point: a red disc with a white cross for an error, or a
// yellow triangle with an exclamation mark made of a short stroke and a small square. The banner
// and the fix-it popover both use it, so they match.
void Painter::issueIcon(double cx, double cy, bool error)
{
    if (error) {
        cairo_arc(_cr, cx, cy, 6.5, 0, 2 * M_PI);
        setColor(_cr, 0xE5443A);
        cairo_fill(_cr);
        line(_cr, cx - 2.5, cy - 2.5, cx + 2.5, cy + 2.5, 0xFFFFFF, 1.6);
        line(_cr, cx + 2.5, cy - 2.5, cx - 2.5, cy + 2.5, 0xFFFFFF, 1.6);
    } else {
        cairo_move_to(_cr, cx, cy - 7);
        cairo_line_to(_cr, cx + 7, cy + 6);
        cairo_line_to(_cr, cx - 7, cy + 6);
        cairo_close_path(_cr);
        setColor(_cr, 0xF2B823);
        cairo_fill(_cr);
        line(_cr, cx, cy - 2.5, cx, cy + 1.5, 0xFFFFFF, 1.6);
        fillRect(_cr, Rect{cx - 0.8, cy + 3, 1.6, 1.6}, 0xFFFFFF);
    }
}

// The issue's banner opened: its message, the suggested change and the
// Fix button.
void Painter::fixItPopover(const Issue& issue, const Rect& banner, double left)
{
    const std::string suggestion = get("fixit");
    Style m{kSans, 12, true, 0x1D1D1F};
    Style sg{kSans, 12, false, 0x1D1D1F};
    // Wide enough for the longer of the two rows; the suggestion's row counts 70 pixels more for
    // the dot before it and the Fix button after it.
    const double w = std::max(textWidth(_cr, issue.message, m), textWidth(_cr, suggestion, sg) + 70) + 44;
    // The box keeps the banner's right edge and grows to the left, but no further than 60 pixels
    // from the editor's edge. With the right edge at 900 and left at 300, a width of 400 starts at
    // 500, while a width of 900 is held at 360 and the box becomes 540 wide.
    const double x = std::max(left + 60, banner.x + banner.w - w);
    // It starts at the banner's own top, so the opened box covers the banner.
    const Rect box{x, banner.y, banner.x + banner.w - x, 64};
    shadow(_cr, box, 6, 10);
    fillRounded(_cr, box, 6, issue.error ? 0xF9D4D2 : 0xF8E9B8);
    issueIcon(box.x + 14, box.y + 12, issue.error);
    text(_cr, box.x + 28, box.y + 12, issue.message, m);
    const Rect fixRow{box.x + 6, box.y + 28, box.w - 12, 30};
    // Slightly transparent, so the red or yellow of the box tints the white row.
    fillRounded(_cr, fixRow, 5, 0xFFFFFF, 0.85);
    Style dot{kSans, 12, true, kBlue};
    text(_cr, fixRow.x + 10, fixRow.centerY(), "\xe2\x97\x8f", dot);
    text(_cr, fixRow.x + 28, fixRow.centerY(), suggestion, sg);
    Style b{kSans, 12, false, 0xFFFFFF};
    const Rect fix{fixRow.x + fixRow.w - 50, fixRow.y + 4, 44, 22};
    fillRounded(_cr, fix, 5, kBlue);
    text(_cr, fix.centerX(), fix.centerY(), "Fix", b, Align::Center);
    note("button:Fix", fix);
    note("fixit", box);
}

// A test file's diamonds: one on the test class's line and one on every
// test method's, filled green or red once the test ran ("test-results":
// "testName:passed,testOther:failed").
std::map<int, std::string> Painter::testDiamonds(const std::string& file, const std::vector<std::string>& lines) const
{
    std::map<int, std::string> out;
    // "Tests.swift" has 11 characters; the length is tested first because the subtraction would
    // wrap around for a shorter name. Other files get no diamonds.
    if (file.size() < 11 || file.compare(file.size() - 11, 11, "Tests.swift") != 0)
        return out;
    const std::map<std::string, std::string> results = testResults();
    int classLine = 0;
    bool anyRunning = false;
    bool anyFailed = false;
    bool allPassed = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.find("class ") != std::string::npos && l.find("XCTestCase") != std::string::npos) {
            // The class's state depends on all its tests, so just the line is remembered here and
            // the state is set after the loop.
            classLine = int(i + 1);
            continue;
        }
        const std::string name = testName(l);
        if (name.empty())
            continue;
        const auto r = results.find(name);
        // A test without a result is "none", which also keeps the class from counting as passed.
        const std::string state = r == results.end() ? "none" : r->second;
        out[int(i + 1)] = state;
        anyRunning = anyRunning || state == "running";
        allPassed = allPassed && state == "passed";
        anyFailed = anyFailed || state == "failed";
    }
    // A failure outweighs a running test, and the class passes only if all tests did: passed and
    // none together give "none". The size test keeps a class without tests from passing. The right
    // side is evaluated before out[classLine] creates its entry, as C++17 orders it, so the size
    // counts the test methods alone.
    if (classLine)
        out[classLine] = anyFailed ? "failed" : anyRunning ? "running" : allPassed && out.size() > 0 ? "passed" : "none";
    return out;
}

// "func testSomething()" gives "testSomething".
std::string Painter::testName(const std::string& l)
{
    const size_t at = l.find("func test");
    if (at == std::string::npos)
        return "";
    // Skips the 5 characters of "func " and keeps "test" as part of the name. In "    func
    // testAdd() {" the match is at 4, the name starts at 9 and ends before 16, giving "testAdd".
    const size_t from = at + 5;
    size_t end = from;
    // The cast is needed because isalnum is undefined for negative values, which a byte outside
    // ASCII can have as a plain char.
    while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_'))
        ++end;
    return l.substr(from, end - from);
}

// Reads the results into a map from test name to state. An entry without a colon has an empty
// state and is refused like an unknown word, so the states stored are passed, failed or running. A
// name given twice keeps its last state.
std::map<std::string, std::string> Painter::testResults() const
{
    std::map<std::string, std::string> out;
    for (const std::string& entry : splitOn(get("test-results"), ',')) {
        const size_t colon = entry.find(':');
        const std::string state = colon == std::string::npos ? "" : entry.substr(colon + 1);
        if (state != "passed" && state != "failed" && state != "running")
            throw SourceError("\"" + entry + "\" is not a test result NAME:passed|failed|running");
        out[entry.substr(0, colon)] = state;
    }
    return out;
}

// Draws one diamond in the middle of the rectangle, whose size does not affect it. A finished test
// is filled and gets a tick or a cross; other states are a white diamond with an outline, blue
// while running and grey otherwise.
void Painter::testDiamond(const Rect& r, const std::string& state, int number)
{
    const double cx = r.centerX();
    const double cy = r.centerY();
    const double k = 7.5;
    cairo_move_to(_cr, cx, cy - k);
    cairo_line_to(_cr, cx + k, cy);
    cairo_line_to(_cr, cx, cy + k);
    cairo_line_to(_cr, cx - k, cy);
    cairo_close_path(_cr);
    if (state == "passed" || state == "failed") {
        setColor(_cr, state == "passed" ? 0x34A853 : 0xE5443A);
        cairo_fill(_cr);
        Style mark{kSans, 9, true, 0xFFFFFF};
        text(_cr, cx, cy, state == "passed" ? "\xe2\x9c\x93" : "\xe2\x9c\x95", mark, Align::Center);
    } else {
        setColor(_cr, 0xFFFFFF);
        // Keeps the path after filling, so the same outline can be stroked next.
        cairo_fill_preserve(_cr);
        setColor(_cr, state == "running" ? kBlue : 0x9A9AA0);
        cairo_set_line_width(_cr, 1.4);
        cairo_stroke(_cr);
    }
    // A number of 0 or less draws the diamond without recording an area for it.
    if (number > 0)
        note("diamond:" + std::to_string(number), Rect{cx - 10, cy - 10, 20, 20});
}

// The completion list under the caret: items separated by "|", each
// "K:label" with K the kind of symbol (S struct, C class, M method, V
// variable, K keyword, E enum); the highlighted item ("menu-item", else
// the first) and "completion-doc" at the bottom.
void Painter::completionList(int caretLine, int caretColumn)
{
    Rect typed;
    // The list hangs from the area that the map holds for the caret's line, so a map is required
    // and that line must already be in it.
    if (caretColumn < 1 || !_map || !_map->find("line:" + std::to_string(caretLine), &typed))
        throw SourceError("the completion list opens at the caret: set \"caret\"");
    struct Item {
        char kind;
        std::string label;
    };
    std::vector<Item> items;
    for (const std::string& entry : splitOn(get("completion"), '|')) {
        // The shortest valid entry is a letter, a colon and one character of label; this makes the
        // cut at 2 below give a label that is not empty.
        if (entry.size() < 3 || entry[1] != ':')
            throw SourceError("\"" + entry + "\" is not a completion K:label");
        items.push_back({entry[0], entry.substr(2)});
    }
    Style ls{kMono, 12.5, false, 0x1D1D1F};
    // At least 260 wide; a longer label adds 60, of which 34 lie before the text for the margin
    // and the kind's square.
    double w = 260;
    for (const Item& i : items)
        w = std::max(w, textWidth(_cr, i.label, ls) + 60);
    const std::string doc = get("completion-doc");
    const double rowH = 22;
    // Four pixels above and below the rows, plus 34 for the description. Three items need 8 + 66 =
    // 74, or 108 with a description.
    const double h = 8 + rowH * items.size() + (doc.empty() ? 0 : 34);
    const Rect box{typed.x - 28, typed.y + typed.h + 2, w, h};
    shadow(_cr, box, 8, 12);
    fillRounded(_cr, box, 8, 0xFBFBFC);
    strokeRounded(_cr, box, 8, 0xC4C4C8, 0.8);
    note("completion", box);
    const std::string chosen = get("menu-item").empty() ? items[0].label : get("menu-item");
    double y = box.y + 4;
    for (const Item& i : items) {
        const Rect row{box.x + 4, y, box.w - 8, rowH};
        const bool on = sameName(i.label, chosen);
        if (on)
            fillRounded(_cr, row, 4, kBlue);
        // A letter outside S, C, M, V and E, including K, gets the grey square; the letter itself
        // is drawn as given.
        const uint32_t kindColor = i.kind == 'S' || i.kind == 'C' ? 0x8E5CD9
                                   : i.kind == 'M'                 ? 0x3C7FF0
                                   : i.kind == 'V'                 ? 0x34A853
                                   : i.kind == 'E'                 ? 0xF29A38
                                                                   : 0x9A9AA0;
        fillRounded(_cr, Rect{row.x + 6, row.y + 3, 16, 16}, 3, kindColor);
        Style letter{kSans, 10.5, true, 0xFFFFFF};
        text(_cr, row.x + 14, row.centerY(), std::string(1, i.kind), letter, Align::Center);
        // Works on a copy, so the white of the highlighted row does not carry over to the next
        // one.
        Style t = ls;
        t.color = on ? 0xFFFFFF : 0x1D1D1F;
        text(_cr, row.x + 30, row.centerY(), i.label, t);
        note("completion:" + i.label, row);
        y += rowH;
    }
    if (!doc.empty()) {
        // After the loop y is the bottom of the last row, so the separator and the description
        // fill the 34 pixels added to the height.
        line(_cr, box.x, y + 4.5, box.x + box.w, y + 4.5, kSeparator);
        Style d{kSans, 11.5, false, 0x5F5F63};
        text(_cr, box.x + 12, y + 20, doc, d);
    }
}

// Quick Help of a symbol ("quick-help": "name|declaration|summary"),
// in a popover under the element named by "quick-help-at".
void Painter::quickHelpPopover()
{
    Rect at;
    const std::string where = get("quick-help-at");
    // The element must already be recorded in the map; without a map or without that name there is
    // no place to put the popover.
    if (!_map || !_map->find(where, &at))
        throw SourceError("Quick Help opens at \"" + where + "\", which the screen does not show");
    const std::vector<std::string> parts = quickHelpParts();
    const double w = 430;
    // Begins 20 pixels left of the element, but moves further left when needed so that its right
    // edge stays 10 pixels inside the design width. The height is fixed and does not follow the
    // text.
    const Rect box{std::min(at.x - 20, kDesignWidth - w - 10), at.y + at.h + 6, w, 150};
    shadow(_cr, box, 10, 14);
    fillRounded(_cr, box, 10, 0xFFFFFF);
    strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
    note("quick-help", box);
    quickHelpText(Rect{box.x + 16, box.y + 10, box.w - 32, box.h - 20}, parts, true);
}

// Cuts the value at each bar and keeps empty pieces, so "name||summary" is accepted with an empty
// declaration. Any count other than three throws, which lets quickHelpText use parts 0 to 2
// without checking.
std::vector<std::string> Painter::quickHelpParts() const
{
    std::vector<std::string> parts;
    std::string v = get("quick-help");
    size_t start = 0;
    for (size_t bar = v.find('|'); bar != std::string::npos; bar = v.find('|', start)) {
        parts.push_back(v.substr(start, bar - start));
        start = bar + 1;
    }
    // The piece after the last bar; with no bar at all this is the whole value, and the count of
    // one is refused.
    parts.push_back(v.substr(start));
    if (parts.size() != 3)
        throw SourceError("\"quick-help\" is \"name|declaration|summary\"");
    return parts;
}

// The name, its declaration and its summary, wrapped in the box.
void Painter::quickHelpText(const Rect& r, const std::vector<std::string>& parts, bool link)
{
    Style title{kSans, 15, true, 0x1D1D1F};
    text(_cr, r.x, r.y + 10, parts[0], title);
    Style head{kSans, 11, true, kSecondary};
    text(_cr, r.x, r.y + 34, "Declaration", head);
    double y = r.y + 44;
    // The height that wrapped returns pushes the rest down: a declaration 30 pixels high moves y
    // from r.y + 44 to r.y + 82. The rectangle's height of 0 is not used by wrapped.
    y += wrapped(Rect{r.x, y, r.w, 0}, parts[1], Style{kMono, 12, false, 0x3A3A3C}) + 8;
    text(_cr, r.x, y + 6, "Summary", head);
    y += 16;
    y += wrapped(Rect{r.x, y, r.w, 0}, parts[2], Style{kSans, 12.5, false, 0x1D1D1F}) + 8;
    if (link) {
        Style l{kSans, 12, false, kBlue};
        // The recorded area is the one text returns, so it fits the words exactly.
        const Rect t = text(_cr, r.x, y + 4, "Open in Developer Documentation", l);
        note("link:Open in Developer Documentation", t);
    }
}

// Draws a text wrapped to the rectangle's width from its top; gives its
// height.
double Painter::wrapped(const Rect& r, const std::string& s, const Style& style)
{
    PangoLayout* layout = makeLayout(_cr, s, style);
    // Pango measures in units of 1 / PANGO_SCALE of a pixel, hence the factor.
    pango_layout_set_width(layout, int(r.w * PANGO_SCALE));
    // Breaks between words, and inside a word only when it does not fit on a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int w = 0;
    int h = 0;
    // Measured after the width and wrapping are set, otherwise the height would be that of
    // unwrapped text.
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_move_to(_cr, r.x, r.y);
    setColor(_cr, style.color, style.alpha);
    pango_cairo_show_layout(_cr, layout);
    // Drops the current point left by cairo_move_to, so that it cannot join the next shape's path.
    cairo_new_path(_cr);
    g_object_unref(layout);
    return h;
}

// One line of code, coloured. Placeholders "<#name#>" show as tokens
// (their name in a rounded box; a selected one darker). Gives the x of
// every byte of the line as written.
void Painter::codeLine(double x, double y, const std::string& s, const std::set<std::string>& types, CodeState* state,
                       std::vector<double>* byteX, bool plain, const Ranges& selectedRanges)
{
    std::string shown;
    // Maps each byte as written to its place in the shown text, with one more entry for the line's
    // end. For "f(<#x#>)" the shown text is "f(x)" and the map is 0, 1, 2, 2, 2, 3, 3, 3, 4.
    std::vector<size_t> toShown(s.size() + 1, 0);
    std::vector<std::pair<size_t, size_t>> tokens;  // in shown, with their range as written
    std::vector<bool> tokenSelected;
    for (size_t i = 0; i < s.size();) {
        // An opening mark without a closing one on the same line is no placeholder and is shown as
        // written.
        const size_t end = s.compare(i, 2, "<#") == 0 ? s.find("#>", i + 2) : std::string::npos;
        if (end != std::string::npos) {
            const size_t from = shown.size();
            // The two bytes of the opening mark share the place where the name begins, and those
            // of the closing mark the place where it ends, so a position inside a mark falls on
            // the token's edge.
            toShown[i] = toShown[i + 1] = from;
            for (size_t k = i + 2; k < end; ++k) {
                toShown[k] = shown.size();
                shown += s[k];
            }
            toShown[end] = toShown[end + 1] = shown.size();
            tokens.emplace_back(from, shown.size());
            // A token counts as selected only when one range covers it whole, both marks included.
            tokenSelected.push_back(std::any_of(selectedRanges.begin(), selectedRanges.end(),
                                                [&](const std::pair<size_t, size_t>& r) {
                                                    return r.first <= i && r.second >= end + 2;
                                                }));
            i = end + 2;
            continue;
        }
        toShown[i] = shown.size();
        shown += s[i];
        ++i;
    }
    toShown[s.size()] = shown.size();

    Style base{kMono, kCodeFontSize, false, 0x1D1D1F};
    PangoLayout* layout = makeLayout(_cr, shown, base);
    PangoAttrList* attrs = pango_attr_list_new();
    // Colours are computed on the shown text, so their offsets fit the layout. A plain file skips
    // colorize, which leaves the state untouched.
    for (const Span& sp : plain ? std::vector<Span>() : colorize(shown, types, state)) {
        const uint32_t c = tokenColor(sp.token);
        // Pango wants 16 bits per channel; multiplying by 257 stretches 0 to 255 over the full
        // range, as 255 * 257 = 65535.
        PangoAttribute* a = pango_attr_foreground_new(guint16(((c >> 16) & 255) * 257), guint16(((c >> 8) & 255) * 257),
                                                      guint16((c & 255) * 257));
        a->start_index = guint(sp.from);
        a->end_index = guint(sp.to);
        // The list takes over the attribute, so it is not freed here.
        pango_attr_list_insert(attrs, a);
        if (sp.token == Token::Keyword) {
            PangoAttribute* b = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
            b->start_index = guint(sp.from);
            b->end_index = guint(sp.to);
            pango_attr_list_insert(attrs, b);
        }
    }
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list, so this one can be released.
    pango_attr_list_unref(attrs);
    int w = 0;
    int h = 0;
    // Read after the attributes are set, because bold text may change the size.
    pango_layout_get_pixel_size(layout, &w, &h);
    std::vector<double> shownX(shown.size() + 1, x);
    for (size_t i = 0; i <= shown.size(); ++i) {
        PangoRectangle pos;
        pango_layout_index_to_pos(layout, int(i), &pos);
        shownX[i] = x + pos.x / double(PANGO_SCALE);
    }
    // The end of the text is taken from the measured width; an empty line keeps the start position
    // found above.
    if (!shown.empty())
        shownX[shown.size()] = x + w;
    // The boxes are drawn before the text so that they lie under it, 3 pixels wider on each side.
    // They cover the editor's selection colour, which is why a selected token needs its own darker
    // shade.
    for (size_t t = 0; t < tokens.size(); ++t)
        fillRounded(_cr,
                    Rect{shownX[tokens[t].first] - 3, y + 3, shownX[tokens[t].second] - shownX[tokens[t].first] + 6,
                         kCodeLineHeight - 6},
                    4, tokenSelected[t] ? 0x9DC3F7 : 0xD5E3F6);
    // Centres the text in the line's height and rounds to a whole pixel, so the glyphs do not blur
    // vertically.
    cairo_move_to(_cr, x, std::round(y + (kCodeLineHeight - h) / 2.0));
    setColor(_cr, base.color);
    pango_cairo_show_layout(_cr, layout);
    cairo_new_path(_cr);
    // One entry more than the line has bytes, so callers can ask for the x of the line's end, even
    // on an empty line.
    byteX->assign(s.size() + 1, x);
    for (size_t i = 0; i <= s.size(); ++i)
        (*byteX)[i] = shownX[toShown[i]];
    g_object_unref(layout);
}

}  // namespace lessonkit::screen
