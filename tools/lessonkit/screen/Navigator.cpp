// The screen painter: the navigators.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the column at the left of the project window: a strip of selector icons and, below it,
// one pane. navigator() draws the strip, hands over to the pane that the "navigator" setting
// names, and otherwise paints the project tree with its packages and filter field. The panes work
// downward with a running y, fill the row that "selected" names in blue and note rectangles by
// name, which is how other painters find rows to open menus from. File contents come from
// _in.files and the tree from _lesson.project, with isHidden() keeping some files out of both. The
// icons share one cairo context, so each has to leave an empty path behind.
void Painter::navigator()
{
    const double top = kToolbarBottom;
    fillRect(_cr, Rect{0, top, kNavigatorWidth, kDesignHeight - top}, kSidebar);
    note("navigator", Rect{0, top, kNavigatorWidth, kDesignHeight - top});
    line(_cr, kNavigatorWidth - 0.5, top, kNavigatorWidth - 0.5, kDesignHeight, kSeparator);
    // The navigator selector: nine small icons.
    const char* tabs[] = {"project", "source-control", "symbols", "find", "issues", "tests", "debug",
                          "breakpoints", "reports"};
    const std::string current = get("navigator");
    // The index ties three things together: the name in tabs[], the icon in the switch and the
    // position. Adding or moving a tab means changing all of them.
    for (int i = 0; i < 9; ++i) {
        // The icons are 26 units apart, from 20 for the first to 20 + 8 * 26 = 228 for the last.
        // The noted squares are 24 wide, so neighbors do not overlap.
        const double cx = 20 + i * 26;
        const double cy = top + 13;
        const bool on = current == tabs[i];
        const uint32_t c = on ? kBlue : 0x7D7D82;
        switch (i) {
        case 0: strokeRounded(_cr, Rect{cx - 7, cy - 6, 14, 12}, 2, c, 1.3); break;
        case 1: strokeRounded(_cr, Rect{cx - 6, cy - 6, 12, 12}, 6, c, 1.3); break;
        case 2: fillRounded(_cr, Rect{cx - 6, cy - 6, 12, 12}, 2, c, 0.8); break;
        case 3:
            cairo_arc(_cr, cx - 1, cy - 1, 5, 0, 2 * M_PI);
            setColor(_cr, c);
            cairo_set_line_width(_cr, 1.4);
            cairo_stroke(_cr);
            line(_cr, cx + 3, cy + 3, cx + 7, cy + 7, c, 1.6);
            break;
        case 4:
            cairo_move_to(_cr, cx, cy - 7);
            cairo_line_to(_cr, cx + 7, cy + 6);
            cairo_line_to(_cr, cx - 7, cy + 6);
            cairo_close_path(_cr);
            setColor(_cr, c);
            cairo_set_line_width(_cr, 1.3);
            cairo_stroke(_cr);
            break;
        case 5: strokeRounded(_cr, Rect{cx - 6, cy - 6, 12, 12}, 3, c, 1.3); break;
        case 6: iconSidebar(_cr, cx, cy, c); break;
        case 7:
            cairo_move_to(_cr, cx - 7, cy - 5);
            cairo_line_to(_cr, cx + 3, cy - 5);
            cairo_line_to(_cr, cx + 7, cy);
            cairo_line_to(_cr, cx + 3, cy + 5);
            cairo_line_to(_cr, cx - 7, cy + 5);
            cairo_close_path(_cr);
            setColor(_cr, c);
            cairo_fill(_cr);
            break;
        // Index 8, "reports", is the only one left for this branch.
        default:
            for (int k = 0; k < 3; ++k)
                line(_cr, cx - 6, cy - 5 + k * 5, cx + 6, cy - 5 + k * 5, c, 1.3);
            break;
        }
        note(std::string("navigator.") + tabs[i], Rect{cx - 12, cy - 12, 24, 24});
    }
    line(_cr, 0, top + 26.5, kNavigatorWidth, top + 26.5, kSeparator);
    // The find pane is checked before "untitled", so it is painted even when the window has no
    // saved project. The panes start at top + 27, just under the separator line.
    if (current == "find") {
        findNavigator(top + 27);
        return;
    }
    // An untitled project has no rows to show, and the filter field is left out with them.
    if (get("untitled") == "yes")
        return;
    if (current == "issues") {
        issueNavigator(top + 27);
        return;
    }
    if (current == "reports") {
        reportNavigator(top + 27);
        return;
    }
    if (current == "breakpoints") {
        breakpointNavigator(top + 27);
        return;
    }
    if (current == "tests") {
        testNavigator(top + 27);
        return;
    }
    if (current == "source-control") {
        sourceControlNavigator(top + 27);
        return;
    }
    double y = top + 32;
    // The project itself, then its items.
    row(y, 0, _lesson.project.name, "project", ProjectItem::Kind::Folder, true);
    y += kRowHeight;
    // itemRows() returns the y below the last row it drew, so the rows close up whatever is hidden
    // or filtered. A subproject starts at depth 0, level with the project itself, and its contents
    // are indented from there.
    for (const ProjectItem& item : _lesson.project.items)
        y = itemRows(item, inList("subprojects", item.name) ? 0 : 1, y);
    packageRows(y);
    // The filter field at the bottom.
    const Rect filter{8, kDesignHeight - 30, kNavigatorWidth - 16, 22};
    fillRounded(_cr, filter, 5, 0xFFFFFF);
    const std::string query = get("filter");
    const bool focused = get("focus") == "filter";
    strokeRounded(_cr, filter, 5, focused ? kBlue : 0xD0D0D4, focused ? 2 : 1);
    Style ph{kSans, 12, false, query.empty() ? 0xA8A8ADu : 0x1D1D1Fu};
    const Rect shown = text(_cr, filter.x + 10, filter.centerY(), query.empty() ? "Filter" : query, ph);
    // The caret follows the typed text, or stands at the start of the field when only the
    // placeholder shows.
    if (focused)
        fillRect(_cr, Rect{query.empty() ? filter.x + 10 : shown.x + shown.w + 1, filter.y + 4, 1.2, 14}, 0x1D1D1F);
    note("navigator.filter", filter);
}

// The builds, runs and tests of the project, latest first ("reports":
// "Build HelloWorld|Run HelloWorld"); selected with "selected
// report:LABEL".
void Painter::reportNavigator(double top)
{
    double y = top + 5;
    Style head{kSans, 13, true, 0x1D1D1F};
    iconProject(_cr, 12, y + 12);
    text(_cr, 34, y + 12, _lesson.project.name, head);
    y += kRowHeight + 4;
    const std::string chosen = get("selected");
    // The rows follow the order of the setting as it is written; nothing is sorted here.
    for (const std::string& label : splitOn(get("reports"), '|')) {
        const std::string name = "report:" + label;
        const Rect row{6, y, kNavigatorWidth - 12, 40};
        const bool on = sameName(chosen, name);
        if (on)
            fillRounded(_cr, row, 5, kBlue);
        const uint32_t c = on ? 0xFFFFFF : 0x4B4B50;
        // The first word chooses the icon: "Build HelloWorld" gives "Build". A label without a
        // space is taken whole, and anything but "Run" or "Test" gets the hammer.
        const std::string kind = label.substr(0, label.find(' '));
        if (kind == "Run")
            iconPlay(_cr, 30, y + 20, 14, c);
        else if (kind == "Test")
            testDiamondShape(30, y + 20, 6.5, c);
        else {
            // A hammer.
            cairo_save(_cr);
            // Moving the origin to the middle of the icon before turning makes the hammer rotate
            // about itself; the other way round it would swing about the corner of the screen. The
            // restore below puts the coordinates back before the text is drawn.
            cairo_translate(_cr, 30, y + 20);
            cairo_rotate(_cr, -M_PI / 4);
            fillRect(_cr, Rect{-1.2, -3, 2.4, 11}, c);
            fillRounded(_cr, Rect{-5, -7, 10, 4.5}, 1, c);
            cairo_restore(_cr);
        }
        Style n{kSans, 13, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
        Style d{kSans, 11, false, on ? 0xDCE8FFu : kSecondary};
        text(_cr, 48, y + 13, label, n);
        text(_cr, 48, y + 29, "Today at 9:41 AM", d);
        note(name, row);
        // Rows are 40 high with 4 units between them.
        y += 44;
    }
}

// The breakpoints of the file in the editor, under its name, each with
// the function it lies in.
void Painter::breakpointNavigator(double top)
{
    // Keyed by line number, so the rows come out in the order of the lines. The value tells
    // whether the breakpoint is enabled.
    const std::map<int, bool> breakpoints = breakpointLines();
    if (breakpoints.empty()) {
        Style s{kSans, 13, false, kSecondary};
        text(_cr, kNavigatorWidth / 2, top + 93, "No Breakpoints", s, Align::Center);
        return;
    }
    const std::string file = get("editor");
    // The editor's file may have no source among the inputs; the rows then show the file name in
    // place of a function.
    const auto found = _in.files.find(file);
    double y = top + 5;
    Style head{kSans, 13, true, 0x1D1D1F};
    iconProject(_cr, 12, y + 12);
    text(_cr, 34, y + 12, _lesson.project.name, head);
    y += kRowHeight;
    iconSwiftFile(_cr, 22, y + 12);
    Style fs{kSans, 13, false, 0x1D1D1F};
    text(_cr, 42, y + 12, file, fs);
    y += kRowHeight;
    const std::string chosen = get("selected");
    for (const auto& [number, enabled] : breakpoints) {
        // The function around the line.
        std::string function;
        // Goes up from the breakpoint's own line to the nearest one holding "func ", starting at
        // the last line when the number is past the end. For "    func load() {" at is 4 and the
        // parenthesis is at 13, so 13 - 4 - 5 = 4 characters are taken, giving "load()". The
        // search is by text alone and does not look at braces.
        if (found != _in.files.end())
            for (int l = std::min(number, int(found->second.size())); l >= 1 && function.empty(); --l) {
                const std::string& t = found->second[size_t(l - 1)];
                const size_t at = t.find("func ");
                if (at != std::string::npos)
                    function = t.substr(at + 5, t.find('(', at) - at - 5) + "()";
            }
        // A row is named like "bp:App.swift:15". The "bp:" prefix is one of those that make
        // anchoredList() open a shortcut menu at the row.
        const std::string name = "bp:" + file + ":" + std::to_string(number);
        const Rect row{6, y, kNavigatorWidth - 12, 40};
        const bool on = sameName(chosen, name);
        if (on)
            fillRounded(_cr, row, 5, kBlue);
        // A disabled breakpoint keeps its row and gets a paler tag.
        fillRounded(_cr, Rect{36, y + 8, 24, 12}, 3, enabled ? 0x3C7FF0 : 0xA9C6F7);
        Style n{kSans, 12.5, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
        Style d{kSans, 11, false, on ? 0xDCE8FFu : kSecondary};
        text(_cr, 68, y + 13, function.empty() ? file : function, n);
        text(_cr, 68, y + 29, "line " + std::to_string(number) +
                                  (get("condition").empty() ? "" : "  \xc2\xb7  " + get("condition")),
             d);
        note(name, row);
        y += 44;
    }
}

// The Source Control navigator: the local changes, or the repository's
// branches ("branches": names separated by ",", the current one marked
// "*"), tags and remotes.
void Painter::sourceControlNavigator(double top)
{
    // Anything other than "repositories" shows the local changes.
    const bool repositories = get("scm-tab") == "repositories";
    Style t{kSans, 12, false, 0x1D1D1F};
    const Rect seg{20, top + 8, kNavigatorWidth - 40, 22};
    fillRounded(_cr, seg, 6, 0xE4E4E8);
    // Both halves are inset by 2 units at the outer edges and meet in the middle, so the white
    // plate of the chosen one stays inside the gray track.
    const Rect changes{seg.x + 2, seg.y + 2, seg.w / 2 - 2, seg.h - 4};
    const Rect repos{seg.x + seg.w / 2, seg.y + 2, seg.w / 2 - 2, seg.h - 4};
    fillRounded(_cr, repositories ? repos : changes, 5, 0xFFFFFF);
    text(_cr, changes.centerX(), changes.centerY(), "Changes", t, Align::Center);
    text(_cr, repos.centerX(), repos.centerY(), "Repositories", t, Align::Center);
    note("scm.changes", changes);
    note("scm.repositories", repos);
    double y = top + 40;
    Style head{kSans, 13, true, 0x1D1D1F};
    Style n{kSans, 13, false, 0x1D1D1F};
    Style dim{kSans, 11.5, false, kSecondary};
    const std::string chosen = get("selected");
    if (!repositories) {
        text(_cr, 12, y + 12, "Local Changes", head);
        y += kRowHeight;
        // Both settings go into one list, modified files before added ones, so a single loop draws
        // the rows. The marks are string literals, so keeping only a pointer to them is enough.
        std::vector<std::pair<std::string, const char*>> files;
        for (const std::string& f : splitOn(get("modified"), ','))
            files.emplace_back(f, "M");
        for (const std::string& f : splitOn(get("added"), ','))
            files.emplace_back(f, "A");
        if (files.empty())
            text(_cr, kNavigatorWidth / 2, y + 40, "No Changes", dim, Align::Center);
        for (const auto& [f, mark] : files) {
            const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
            const bool on = sameName(chosen, "change:" + f);
            if (on)
                fillRounded(_cr, r, 5, kBlue);
            iconSwiftFile(_cr, 22, y + 12);
            Style fs = n;
            fs.color = on ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, 42, y + 12, f, fs);
            Style ms{kSans, 11.5, true, on ? 0xFFFFFFu : 0x8A8A8Eu};
            text(_cr, r.x + r.w - 10, y + 12, mark, ms, Align::Right);
            note("change:" + f, r);
            y += kRowHeight;
        }
        return;
    }
    iconProject(_cr, 12, y + 12);
    text(_cr, 34, y + 12, _lesson.project.name, head);
    Style branchStyle{kSans, 11.5, false, kSecondary};
    // The branch beside the project's name comes from its own setting. The star in "branches" does
    // not feed it, so the two have to be kept in agreement.
    text(_cr, kNavigatorWidth - 12, y + 12, get("current-branch"), branchStyle, Align::Right);
    y += kRowHeight;
    // Draws a heading and its items and leaves y below them, so the three calls at the end stack
    // up in the order they are made. The kind becomes the prefix of the noted names.
    const auto group = [&](const std::string& label, const std::vector<std::string>& items, const std::string& kind) {
        iconFolder(_cr, 28, y + 12, 0x8A8A8E);
        text(_cr, 50, y + 12, label, n);
        note("scm:" + label, Rect{6, y, kNavigatorWidth - 12, kRowHeight});
        y += kRowHeight;
        for (std::string item : items) {
            // The star is cut off before the name is built: "main*" is drawn as "main" with
            // "(current)" after it, and is noted and selected as "branch:main".
            const bool current = !item.empty() && item.back() == '*';
            if (current)
                item.pop_back();
            const std::string name = kind + ":" + item;
            const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
            const bool on = sameName(chosen, name);
            if (on)
                fillRounded(_cr, r, 5, kBlue);
            // A branch: two dots joined.
            const uint32_t c = on ? 0xFFFFFF : 0x5F5F63;
            cairo_arc(_cr, 52, y + 7, 2.5, 0, 2 * M_PI);
            // The second arc is joined to the first by a straight line at x 54.5, and closing the
            // shape runs back along that same line. It encloses no area, so the fill shows just
            // the two dots.
            cairo_arc(_cr, 52, y + 17, 2.5, 0, 2 * M_PI);
            setColor(_cr, c);
            cairo_fill(_cr);
            line(_cr, 52, y + 7, 52, y + 17, c, 1.2);
            Style is = n;
            is.color = on ? 0xFFFFFF : 0x1D1D1F;
            const Rect t2 = text(_cr, 64, y + 12, item, is);
            if (current) {
                Style cs{kSans, 11.5, false, on ? 0xDCE8FFu : kSecondary};
                text(_cr, t2.x + t2.w + 6, y + 12, "(current)", cs);
            }
            note(name, r);
            y += kRowHeight;
        }
    };
    group("Branches", splitOn(get("branches"), ','), "branch");
    // The tags group is always given an empty list, so only its heading appears.
    group("Tags", {}, "tag");
    group("Remotes", splitOn(get("remotes"), ','), "remote");
}

// The project's tests: each test file's target (its folder), its test
// class and its test methods, with their last results.
void Painter::testNavigator(double top)
{
    double y = top + 5;
    Style head{kSans, 13, true, 0x1D1D1F};
    iconProject(_cr, 12, y + 12);
    text(_cr, 34, y + 12, _lesson.project.name, head);
    y += kRowHeight;
    const std::string chosen = get("selected");
    // This local row hides the member function of the same name inside testNavigator(). A row with
    // an empty name is only a heading: it is neither noted nor selectable. A row with an empty
    // state gets no diamond.
    const auto row = [&](int depth, const std::string& label, const std::string& name, const std::string& state,
                         bool bold) {
        const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
        const bool on = !name.empty() && sameName(chosen, name);
        if (on)
            fillRounded(_cr, r, 5, kBlue);
        Style ts{kSans, 13, bold, on ? 0xFFFFFFu : 0x1D1D1Fu};
        text(_cr, 16 + depth * 16, y + 12, label, ts);
        if (!state.empty()) {
            const Rect d{kNavigatorWidth - 34, y + 2, 20, 20};
            testDiamond(d, state, 0);
        }
        if (!name.empty())
            note(name, r);
        y += kRowHeight;
    };
    // The lambda calls itself for subfolders, which needs a named std::function captured by
    // reference.
    std::function<void(const std::vector<ProjectItem>&, const std::string&)> walk =
        [&](const std::vector<ProjectItem>& items, const std::string& folder) {
            for (const ProjectItem& item : items) {
                if (item.kind == ProjectItem::Kind::Folder) {
                    // The folder's own name is passed down, so a test file is listed under the
                    // folder that directly holds it. Files at the top level get the project's
                    // name.
                    walk(item.children, item.name);
                    continue;
                }
                // "Tests.swift" is 11 characters long. The length is tested first because size() -
                // 11 is unsigned and would wrap for a shorter name, and compare() throws when it
                // starts past the end.
                if (item.name.size() < 11 || item.name.compare(item.name.size() - 11, 11, "Tests.swift") != 0 ||
                    isHidden(item.name))
                    continue;
                // A file that is in the tree but has no source has no lines to read tests from, so
                // it is passed over.
                const auto source = _in.files.find(item.name);
                if (source == _in.files.end())
                    continue;
                const std::map<int, std::string> diamonds = testDiamonds(item.name, source->second);
                row(0, folder, "", "", true);
                // The map runs in line order, so a class row comes before the methods written
                // below it. Line numbers count from 1 and the vector from 0.
                for (const auto& [number, state] : diamonds) {
                    const std::string& l = source->second[size_t(number - 1)];
                    const std::string method = testName(l);
                    if (method.empty()) {
                        const size_t at = l.find("class ") + 6;
                        // Takes the name between "class " and the colon. In "final class AppTests:
                        // XCTestCase {" at is 12 and the colon is at 20, so the 8 characters of
                        // "AppTests" remain.
                        const std::string cls = l.substr(at, l.find(':', at) - at);
                        row(1, cls, "test:" + cls, state, false);
                    } else {
                        row(2, method + "()", "test:" + method, state, false);
                    }
                }
            }
        };
    walk(_lesson.project.items, _lesson.project.name);
}

// An outline through four points at distance k from the middle, so k is half the width: 6.5 gives
// a diamond 13 across. The rows of test reports use it directly, without a test state.
void Painter::testDiamondShape(double cx, double cy, double k, uint32_t c)
{
    cairo_move_to(_cr, cx, cy - k);
    cairo_line_to(_cr, cx + k, cy);
    cairo_line_to(_cr, cx, cy + k);
    cairo_line_to(_cr, cx - k, cy);
    cairo_close_path(_cr);
    setColor(_cr, c);
    cairo_set_line_width(_cr, 1.4);
    cairo_stroke(_cr);
}

// The issues of the last build, file by file.
void Painter::issueNavigator(double top)
{
    const std::vector<Issue> issues = allIssues();
    if (issues.empty()) {
        Style s{kSans, 13, false, kSecondary};
        text(_cr, kNavigatorWidth / 2, top + 93, "No Issues", s, Align::Center);
        return;
    }
    double y = top + 5;
    Style head{kSans, 13, true, 0x1D1D1F};
    Style count{kSans, 11.5, false, kSecondary};
    iconProject(_cr, 12, y + 12);
    text(_cr, 34, y + 12, _lesson.project.name, head);
    text(_cr, kNavigatorWidth - 12, y + 12,
         std::to_string(issues.size()) + (issues.size() == 1 ? " issue" : " issues"), count, Align::Right);
    y += kRowHeight;
    // The file names in the order of their first issue, each listed once. Issues for A, B and A
    // again give the files A and B, and the loop below then puts both of A's issues together.
    std::vector<std::string> files;
    for (const Issue& i : issues)
        if (std::find(files.begin(), files.end(), i.file) == files.end())
            files.push_back(i.file);
    const std::string selectedRow = get("selected");
    for (const std::string& f : files) {
        iconSwiftFile(_cr, 22, y + 12);
        Style fs{kSans, 13, false, 0x1D1D1F};
        text(_cr, 42, y + 12, f, fs);
        y += kRowHeight;
        for (const Issue& i : issues) {
            if (i.file != f)
                continue;
            // The name holds the file and the line, as in "issue-row:App.swift:7", and "selected"
            // has to use the same form.
            const std::string name = "issue-row:" + f + ":" + std::to_string(i.line);
            const Rect row{6, y, kNavigatorWidth - 12, 40};
            const bool on = sameName(selectedRow, name);
            if (on)
                fillRounded(_cr, row, 5, kBlue);
            issueIcon(38, y + 11, i.error);
            Style ms{kSans, 12, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
            cairo_save(_cr);
            // Keeps the message inside its row. The clip is undone by the restore further down;
            // without that, the following rows would be cut off as well.
            cairo_rectangle(_cr, row.x, row.y, row.w - 4, row.h);
            cairo_clip(_cr);
            PangoLayout* layout = makeLayout(_cr, i.message, ms);
            // Pango measures in its own units, PANGO_SCALE to one drawing unit. Wrapping and
            // ellipsizing both depend on this width being set.
            pango_layout_set_width(layout, int((kNavigatorWidth - 64) * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // A negative height counts lines instead of units: at most two lines are shown for a
            // paragraph, and the ellipsize mode set next puts dots at the end of a longer message.
            pango_layout_set_height(layout, -2);
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            cairo_move_to(_cr, 52, y + 4);
            setColor(_cr, ms.color);
            pango_cairo_show_layout(_cr, layout);
            // Showing the layout leaves a current point behind. Clearing it keeps the next arc on
            // this context from being joined to it by a line.
            cairo_new_path(_cr);
            // Releases the layout made for this row, now that it has been drawn.
            g_object_unref(layout);
            cairo_restore(_cr);
            note(name, row);
            // The step is 42 for rows 40 high, so there is a gap of 2 between issues.
            y += 42;
        }
    }
}

// Paints from the top down: the mode line, the search field, in replace mode a second field and
// two buttons, the scope line, and then the matches. The running y moves everything below when the
// replace part is present.
void Painter::findNavigator(double top)
{
    // "Find > Text > Containing": the first word switches to Replace.
    const bool replacing = get("find-mode") == "replace";
    Style crumb{kSans, 12, false, 0x3A3A3C};
    const std::string mode = replacing ? "Replace" : "Find";
    const Rect modeRect = text(_cr, 12, top + 16, mode, crumb);
    // Only the first word can be used to switch the mode, so the noted rectangle is built from its
    // measured width with 4 units added on either side.
    note("find.mode", Rect{modeRect.x - 4, top + 4, modeRect.w + 8, 24});
    Style dim{kSans, 12, false, kSecondary};
    text(_cr, modeRect.x + modeRect.w + 6, top + 16, "\xe2\x80\xba  Text  \xe2\x80\xba  Containing", dim);
    double y = top + 32;
    // Draws one input, moves y on by 30 and returns the rectangle, so the caller can note it under
    // a name that differs from the id compared with "focus".
    const auto field = [&](const std::string& id, const std::string& value, const std::string& placeholder) {
        const Rect r{8, y, kNavigatorWidth - 16, 24};
        const bool focused = get("focus") == id;
        fillRounded(_cr, r, 5, 0xFFFFFF);
        strokeRounded(_cr, r, 5, focused ? kBlue : 0xD0D0D4, focused ? 2 : 1);
        Style s{kSans, 12.5, false, value.empty() ? 0xA8A8ADu : 0x1D1D1Fu};
        const Rect t = text(_cr, r.x + 10, r.centerY(), value.empty() ? placeholder : value, s);
        if (focused)
            fillRect(_cr, Rect{value.empty() ? r.x + 10 : t.x + t.w + 1, r.y + 5, 1.2, 14}, 0x1D1D1F);
        y += 30;
        return r;
    };
    const std::string query = get("find");
    note("navigator.find-field", field("find", query, "Find"));
    if (replacing) {
        note("navigator.replace-field", field("replace", get("replace"), "With"));
        Style b{kSans, 12, false, 0x1D1D1F};
        double x = 8;
        for (const char* label : {"Replace", "Replace All"}) {
            // Each button is as wide as its label plus 24, and the next one starts 8 units after
            // it.
            const Rect r{x, y, textWidth(_cr, label, b) + 24, 22};
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xC8C8CC, 1);
            text(_cr, r.centerX(), r.centerY(), label, b, Align::Center);
            note(std::string("button:") + label, r);
            x += r.w + 8;
        }
        y += 30;
    }
    Style scope{kSans, 11.5, false, kSecondary};
    text(_cr, 12, y + 6, "In Workspace", scope);
    text(_cr, kNavigatorWidth - 12, y + 6, "Ignoring Case", scope, Align::Right);
    y += 18;
    // Without a query the pane ends after the scope line, with no summary and no results.
    if (query.empty())
        return;
    // The matches in the project's files, the found text marked.
    std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> found;
    int count = 0;
    // All matches are collected before any is drawn, because the summary above them needs the
    // totals.
    for (const auto& [name, lines] : _in.files) {
        if (isHidden(name))
            continue;
        std::vector<std::pair<int, std::string>> hits;
        // Results are counted by line: a line that holds the query twice is one hit. The stored
        // number counts from 1.
        for (size_t i = 0; i < lines.size(); ++i)
            if (containsFolded(lines[i], query))
                hits.emplace_back(int(i + 1), lines[i]);
        // The count has to be taken before the hits are moved into found, as the vector must not
        // be relied on afterwards.
        count += int(hits.size());
        // Files without a match are left out, so the size of found is the number of files in the
        // summary.
        if (!hits.empty())
            found.emplace_back(name, std::move(hits));
    }
    line(_cr, 0, y + 2.5, kNavigatorWidth, y + 2.5, kSeparator);
    text(_cr, 12, y + 16, std::to_string(count) + (count == 1 ? " result in " : " results in ") +
                               std::to_string(found.size()) + (found.size() == 1 ? " file" : " files"),
         scope);
    y += 30;
    for (const auto& [name, hits] : found) {
        Style f{kSans, 12.5, true, 0x1D1D1F};
        iconSwiftFile(_cr, 12, y + 11);
        text(_cr, 32, y + 11, name, f);
        y += kRowHeight;
        for (const auto& [n, l] : hits) {
            std::string t = l;
            // Removes the indentation so that the code starts at the left. A line of nothing but
            // spaces becomes empty, since erasing up to npos removes everything.
            t.erase(0, t.find_first_not_of(' '));
            t = t.substr(0, 34);
            Style ls{kSans, 12, false, 0x3A3A3C};
            // The query is looked up again in the shortened text. Only the first occurrence is
            // marked, and one that lies past the 34 characters kept gets no mark. The position
            // found in the lowered text is used on the original, so lowered() has to keep the
            // length unchanged.
            const size_t at = lowered(t).find(lowered(query));
            if (at != std::string::npos) {
                // The mark starts after the measured width of the text before the match. Its own
                // width is that of the text up to the end of the match, less that first part.
                const double x0 = 32 + textWidth(_cr, t.substr(0, at), ls);
                const double w = textWidth(_cr, t.substr(0, std::min(t.size(), at + query.size())), ls) -
                                 (x0 - 32);
                // Painted before the text, so the letters stay readable on top of the yellow.
                fillRounded(_cr, Rect{x0 - 1, y + 4, w + 2, kRowHeight - 8}, 3, 0xFFE27A);
            }
            text(_cr, 32, y + 11, t, ls);
            note("match:" + name + ":" + std::to_string(n), Rect{4, y, kNavigatorWidth - 8, kRowHeight});
            y += kRowHeight;
        }
    }
}

// The workspace's package dependencies ("packages": "Alamofire 5.9.1,…"),
// below the project's items; a row is named by the package alone
// ("navigator:Alamofire").
void Painter::packageRows(double y)
{
    const std::vector<std::string> packages = splitOn(get("packages"), ',');
    // With no packages even the heading is left out.
    if (packages.empty())
        return;
    const std::string chosen = get("selected");
    row(y, 0, "Package Dependencies", "packages", ProjectItem::Kind::Folder, true);
    y += kRowHeight;
    for (const std::string& p : packages) {
        // "Alamofire 5.9.1" gives the name "Alamofire", and the version starts one past it, at
        // index 10. An entry without a space is all name and shows no version.
        const std::string name = p.substr(0, p.find(' '));
        const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
        // The selection is compared exactly here, with the bare package name and no "navigator:"
        // prefix, as row() does for project items.
        const bool on = chosen == name;
        if (on)
            fillRounded(_cr, r, 5, kBlue);
        // Folded: its sources show when it is opened.
        cairo_move_to(_cr, 29, y + 7);
        cairo_line_to(_cr, 35, y + 12);
        cairo_line_to(_cr, 29, y + 17);
        cairo_close_path(_cr);
        setColor(_cr, on ? 0xFFFFFF : 0x8A8A8E);
        cairo_fill(_cr);
        iconPackage(_cr, 40, y + 12);
        const Rect t = text(_cr, 62, y + kRowHeight / 2, name, Style{kSans, 13, false, on ? 0xFFFFFFu : 0x1D1D1Fu});
        if (p.size() > name.size())
            text(_cr, t.x + t.w + 6, y + kRowHeight / 2, p.substr(name.size() + 1),
                 Style{kSans, 13, false, on ? 0xFFFFFFu : kSecondary});
        note("navigator:" + name, r);
        y += kRowHeight;
    }
}

// Draws an item and everything below it and returns the y for the next row. An item that is not
// shown returns y unchanged, so it takes no space and its children are not visited.
double Painter::itemRows(const ProjectItem& item, int depth, double y)
{
    if (!shown(item))
        return y;
    // A project of the workspace ("subprojects": "Pods") shows as one.
    row(y, depth, item.name, depth == 0 ? "subproject" : "", item.kind, !item.children.empty());
    y += kRowHeight;
    // Each child is tested against the filter by itself, so a folder that stays because its own
    // name matches lists only those children that match too or hold a match.
    for (const ProjectItem& c : item.children)
        y = itemRows(c, depth + 1, y);
    return y;
}

// A project item the navigator lists: not hidden (a file the lesson adds
// later), and with the navigator's filter, one whose name or a
// descendant's holds the filter's text.
bool Painter::shown(const ProjectItem& item) const
{
    // Being hidden comes before the filter, so a hidden item never appears, even when it matches
    // the filter or holds something that does.
    if (isHidden(item.name))
        return false;
    const std::string filter = get("filter");
    if (filter.empty() || containsFolded(item.name, filter))
        return true;
    // An item without children ends the recursion, as any_of is false for an empty range.
    return std::any_of(item.children.begin(), item.children.end(), [&](const ProjectItem& c) { return shown(c); });
}

// The folders above a project item, from the project: "HelloWorld > Views".
std::string Painter::folderPath(const std::string& name) const
{
    std::vector<std::string> path;
    // Searches depth first with path as a stack: a folder is pushed before its children are
    // searched and popped when they do not hold the name. On success nothing is popped, so path is
    // left with just the folders above the item.
    std::function<bool(const std::vector<ProjectItem>&)> walk = [&](const std::vector<ProjectItem>& items) {
        for (const ProjectItem& i : items) {
            if (i.name == name)
                return true;
            path.push_back(i.name);
            if (walk(i.children))
                return true;
            path.pop_back();
        }
        return false;
    };
    // The result is not needed. When the name is not in the tree the path is empty again, and the
    // project's name alone is returned.
    walk(_lesson.project.items);
    std::string out = _lesson.project.name;
    for (const std::string& p : path)
        out += " \xe2\x80\xba " + p;
    return out;
}

// "A > B" with the jump bar's wider spaces.
std::string Painter::spaced(const std::string& path)
{
    std::string out;
    const std::string arrow = " \xe2\x80\xba ";
    size_t start = 0;
    // Copies the text between arrows and widens each arrow, with start always just past the last
    // one handled. A path with no arrow skips the loop and is returned as it is.
    for (size_t at = path.find(arrow); at != std::string::npos; at = path.find(arrow, start)) {
        out += path.substr(start, at - start) + "  \xe2\x80\xba  ";
        start = at + arrow.size();
    }
    return out + path.substr(start);
}

// Tells whether a comma-separated setting holds the name. The match is exact, so letter case and
// spaces count.
bool Painter::inList(const std::string& key, const std::string& name) const
{
    const std::vector<std::string> items = splitOn(get(key), ',');
    return std::find(items.begin(), items.end(), name) != items.end();
}

// Goes by the bare name and not by folder, so one entry in "hidden" applies to every item of that
// name wherever it lies in the tree.
bool Painter::isHidden(const std::string& name) const
{
    const std::vector<std::string> hidden = splitOn(get("hidden"), ',');
    return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
}

// Draws one row of the project tree. The id marks the special rows, "project", "subproject" and
// "packages"; ordinary items pass an empty one and get their icon from their kind. The open flag
// only turns the folder's triangle and draws no children.
void Painter::row(double y, int depth, const std::string& name, const std::string& id, ProjectItem::Kind kind,
                  bool open)
{
    // The project's own row (the project editor's) is "navigator.root",
    // selected with "selected navigator.root": its folder has its name.
    const bool root = id == "project";
    // The project and its main folder can share a name, so the project's row answers only to
    // "navigator.root". Selecting "HelloWorld" then lights the folder and not both rows.
    const bool selected = get("selected") == (root ? "navigator.root" : name);
    const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
    if (selected)
        fillRounded(_cr, r, 5, kBlue);
    const double x = 12 + depth * 16;
    if (kind == ProjectItem::Kind::Folder) {
        // Disclosure triangle.
        cairo_move_to(_cr, x - 1, y + 9);
        cairo_line_to(_cr, x + 7, y + 9);
        cairo_line_to(_cr, x + 3, y + 15);
        cairo_close_path(_cr);
        setColor(_cr, selected ? 0xFFFFFF : 0x8A8A8E);
        if (!open) {
            // Drops the downward triangle built above and builds one that points right. The color
            // set before stays, as it does not belong to the path.
            cairo_new_path(_cr);
            cairo_move_to(_cr, x + 1, y + 7);
            cairo_line_to(_cr, x + 7, y + 12);
            cairo_line_to(_cr, x + 1, y + 17);
            cairo_close_path(_cr);
        }
        cairo_fill(_cr);
    }
    const double iconX = x + 12;
    // The id is checked before the kind because the project and package headings are passed in as
    // folders and would otherwise get the blue folder icon.
    if (id == "project" || id == "subproject")
        iconProject(_cr, iconX, y + 12);
    else if (id == "packages")
        iconFolder(_cr, iconX, y + 12, selected ? 0xFFFFFF : 0x8A8A8E);
    else if (kind == ProjectItem::Kind::Folder)
        iconFolder(_cr, iconX, y + 12, selected ? 0xFFFFFF : 0x1E8CF0);
    else if (kind == ProjectItem::Kind::Asset)
        iconAsset(_cr, iconX, y + 12);
    else
        iconCodeFile(_cr, iconX, y + 12, name);
    Style s{kSans, 13, id == "project" || id == "subproject", selected ? 0xFFFFFFu : 0x1D1D1Fu};
    text(_cr, iconX + 22, y + kRowHeight / 2, name, s);
    // Source control's mark: M for a modified file, A for an added one.
    const char* mark = inList("modified", name) ? "M" : inList("added", name) ? "A" : nullptr;
    if (mark) {
        Style ms{kSans, 11.5, true, selected ? 0xFFFFFFu : 0x8A8A8Eu};
        text(_cr, r.x + r.w - 10, y + kRowHeight / 2, mark, ms, Align::Right);
    }
    note(root ? "navigator.root" : "navigator:" + name, r);
}

}  // namespace lessonkit::screen
