// The screen painter: the sheets of source control.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// A file as the project holds it at the start of the lesson (its last
// commit).
const std::vector<std::string>* Painter::committedText(const std::string& name) const
{
    // Searches the project tree depth first. An item is tested before its children and the first
    // match wins, so of two items with the same name in different folders the earlier one is
    // found. The lambda is held in a std::function because it calls itself by name.
    std::function<const ProjectItem*(const std::vector<ProjectItem>&)> find =
        [&](const std::vector<ProjectItem>& items) -> const ProjectItem* {
        for (const ProjectItem& i : items) {
            if (i.name == name)
                return &i;
            if (const ProjectItem* f = find(i.children))
                return f;
        }
        return nullptr;
    };
    const ProjectItem* item = find(_lesson.project.items);
    // Null means that no item has this name, which differs from an item whose text is empty. The
    // pointer leads into _lesson, so it lasts no longer than the lesson's items do.
    return item ? &item->text : nullptr;
}

// The lines of a change: ' ' kept, '-' removed, '+' added (a longest
// common subsequence of the two texts).
std::vector<std::pair<char, std::string>> Painter::lineDiff(const std::vector<std::string>& before,
                                                            const std::vector<std::string>& after)
{
    const size_t n = before.size();
    const size_t m = after.size();
    // common[i][j] is the length of the longest common subsequence of before from line i on and
    // after from line j on. The extra row and column stay 0 and stand for a text that has run out.
    // Filling runs from the end because a cell needs the ones below and to the right of it. Time
    // and memory grow with n times m.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1
                                                 : std::max(common[i + 1][j], common[i][j + 1]);
    std::vector<std::pair<char, std::string>> out;
    size_t i = 0;
    size_t j = 0;
    // Walks forward from the top, keeping equal lines. For {a, b} against {a, c} it gives a kept,
    // then b removed, because common[2][1] and common[1][2] are both 0 and a tie goes to removal,
    // then c added. Replaced lines therefore show the old text before the new. The bounds are
    // tested before the table is read, so i + 1 and j + 1 stay inside it.
    while (i < n || j < m) {
        if (i < n && j < m && before[i] == after[j]) {
            out.emplace_back(' ', before[i]);
            ++i;
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            out.emplace_back('-', before[i++]);
        } else {
            out.emplace_back('+', after[j++]);
        }
    }
    return out;
}

// The commit sheet: the changed files, ticked, on the left; the chosen
// file's changes on the right; the message and the Commit button below.
void Painter::commitSheet()
{
    dimUnderSheet(_cr);
    const Rect s{137, kToolbarBottom, 1060, 600};
    note("sheet", s);
    sheetPanel(s);
    std::vector<std::pair<std::string, const char*>> files;
    // Modified files go in before added ones. This is the order of the rows, and it decides which
    // file is shown when "commit-file" is not set.
    for (const std::string& f : splitOn(get("modified"), ','))
        files.emplace_back(f, "M");
    for (const std::string& f : splitOn(get("added"), ','))
        files.emplace_back(f, "A");
    if (files.empty())
        throw SourceError("the commit sheet lists the files in \"modified\" and \"added\": set one");
    std::string shown = get("commit-file");
    if (shown.empty())
        shown = files[0].first;
    // The files.
    const Rect side{s.x + 1, s.y + 1, 250, s.h - 150};
    // The list ends at s.y + 451, just above the separator drawn further down at s.y + 600 - 148.5
    // = s.y + 451.5. The two heights have to change together.
    fillRect(_cr, side, 0xEDEDF0);
    Style head{kSans, 13, true, 0x1D1D1F};
    Style n{kSans, 13, false, 0x1D1D1F};
    double y = side.y + 16;
    iconProject(_cr, side.x + 12, y);
    text(_cr, side.x + 34, y, _lesson.project.name, head);
    y += 26;
    const auto tick = [&](double x, double cy) {
        fillRounded(_cr, Rect{x, cy - 7, 14, 14}, 3, kBlue);
        Style t{kSans, 11, true, 0xFFFFFF};
        text(_cr, x + 7, cy, "\xe2\x9c\x93", t, Align::Center);
    };
    for (const auto& [f, mark] : files) {
        const Rect r{side.x + 6, y - 12, side.w - 12, 24};
        if (f == shown)
            fillRounded(_cr, r, 5, 0xD5D5DA);
        tick(side.x + 14, y);
        iconSwiftFile(_cr, side.x + 34, y);
        text(_cr, side.x + 54, y, f, n);
        Style ms{kSans, 11.5, true, 0x8A8A8E};
        text(_cr, r.x + r.w - 8, y, mark, ms, Align::Right);
        note("commit-file:" + f, r);
        y += 26;
    }
    // The changes of the chosen file.
    const Rect diff{side.x + side.w + 1, s.y + 1, s.w - side.w - 3, s.h - 150};
    fillRect(_cr, diff, 0xFFFFFF);
    note("commit.diff", diff);
    // The new text comes from _in.files and the old one from the committed project. A file without
    // an entry in _in.files leaves the pane white. A file the project does not hold is compared
    // with an empty text, so all its lines count as added.
    const auto current = _in.files.find(shown);
    const std::vector<std::string>* before = committedText(shown);
    if (current != _in.files.end()) {
        const std::vector<std::pair<char, std::string>> lines =
            lineDiff(before ? *before : std::vector<std::string>(), current->second);
        // Show the changes with a few lines around them.
        size_t first = lines.size();
        // first begins past the end so that std::min can lower it at the first change; last simply
        // keeps the latest one.
        size_t last = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first != ' ') {
                first = std::min(first, i);
                last = i;
            }
        // first is still past the end, so nothing changed. Setting both to 0 shows the top of the
        // file, at most seven lines.
        if (first == lines.size())
            first = last = 0;
        const size_t from = first > 5 ? first - 5 : 0;
        const size_t to = std::min(lines.size(), last + 7);
        Style code{kMono, 12.5, false, 0x1D1D1F};
        double dy = diff.y + 14;
        const double rowH = 20;
        // Rows also stop at the foot of the pane. With a height of 450, a start of 14 and rows of
        // 20, at most 21 rows fit, and a longer change is cut off there.
        for (size_t i = from; i < to && dy < diff.y + diff.h - rowH; ++i) {
            const char kind = lines[i].first;
            if (kind != ' ')
                fillRect(_cr, Rect{diff.x, dy, diff.w, rowH}, kind == '+' ? 0xDFF5E1 : 0xFCE3E3);
            Style mk{kMono, 12.5, true, kind == '+' ? 0x1E7B34u : kind == '-' ? 0xB3261Eu : 0xA8A8ADu};
            text(_cr, diff.x + 14, dy + rowH / 2, std::string(1, kind == ' ' ? ' ' : kind), mk);
            text(_cr, diff.x + 32, dy + rowH / 2, lines[i].second, code);
            dy += rowH;
        }
    }
    // The message.
    line(_cr, s.x, s.y + s.h - 148.5, s.x + s.w, s.y + s.h - 148.5, kSeparator);
    const Rect message{s.x + 16, s.y + s.h - 138, s.w - 32, 70};
    fillRounded(_cr, message, 6, 0xFFFFFF);
    const bool focused = get("focus") == "Commit message";
    strokeRounded(_cr, message, 6, focused ? kBlue : 0xC8C8CC, focused ? 2 : 1);
    const std::string m = get("commit-message");
    Style ms{kSans, 13, false, m.empty() ? 0xB4B4B8u : 0x1D1D1Fu};
    const Rect typed = text(_cr, message.x + 12, message.y + 16, m.empty() ? "Enter commit message here" : m, ms);
    // With no message the caret stands where the text begins, in front of the placeholder;
    // otherwise it follows the typed text.
    if (focused)
        fillRect(_cr, Rect{m.empty() ? message.x + 12 : typed.x + typed.w + 1, message.y + 7, 1.2, 18}, 0x1D1D1F);
    note("field:Commit message", message);
    sheetButtons(s, Previous::None,
                 "Commit " + std::to_string(files.size()) + (files.size() == 1 ? " File" : " Files"));
}

// A new branch: its name, and the branch it starts from.
void Painter::newBranchSheet()
{
    dimUnderSheet(_cr);
    const Rect s{407, kToolbarBottom, 520, 170};
    note("sheet", s);
    sheetPanel(s);
    Style h{kSans, 13.5, true, 0x1D1D1F};
    text(_cr, s.x + 24, s.y + 30,
         "Create a branch from \xe2\x80\x9c" + get("current-branch") + "\xe2\x80\x9d:", h);
    Style l{kSans, 13, false, 0x1D1D1F};
    text(_cr, s.x + 120, s.y + 72, "Branch name:", l, Align::Right);
    // The label ends 10 units before the field. The field is 520 - 154 = 366 wide and starts at
    // 130, so it stops 24 short of the sheet's right edge, matching the heading's inset on the
    // left.
    const Rect field{s.x + 130, s.y + 60, s.w - 154, 24};
    fillRect(_cr, field, 0xFFFFFF);
    // The field is drawn as focused, with a blue border and a caret, without reading "focus" as
    // commitSheet does.
    strokeRounded(_cr, field, 2, kBlue, 2);
    const Rect typed = text(_cr, field.x + 6, field.centerY(), get("branch-name"), l);
    fillRect(_cr, Rect{typed.x + typed.w + 1, field.y + 4, 1.2, 16}, 0x1D1D1F);
    note("field:Branch name", field);
    sheetButtons(s, Previous::None, "Create");
}

// Clone: the repository's address (or a search of the accounts'
// repositories), then, once cloning ("clone-progress"), its progress.
// A rounded search field with its magnifier, its text or placeholder
// and, when focused, the caret after the text.
void Painter::searchField(const Rect& field, const std::string& value, const std::string& placeholder, bool focused,
                          const std::string& element)
{
    fillRounded(_cr, field, 7, 0xFFFFFF);
    strokeRounded(_cr, field, 7, focused ? kBlue : 0xC8C8CC, focused ? 2 : 1);
    Style q{kSans, 13, false, value.empty() ? 0xB4B4B8u : 0x1D1D1Fu};
    // The text starts 32 units in to leave room for the magnifier, whose handle reaches to 24.
    const Rect typed = text(_cr, field.x + 32, field.centerY(), value.empty() ? placeholder : value, q);
    if (focused)
        fillRect(_cr, Rect{value.empty() ? field.x + 32 : typed.x + typed.w + 1, field.centerY() - 8, 1.2, 16},
                 0x1D1D1F);
    cairo_arc(_cr, field.x + 16, field.centerY() - 1, 5.5, 0, 2 * M_PI);
    setColor(_cr, 0x8A8A8E);
    cairo_set_line_width(_cr, 1.5);
    cairo_stroke(_cr);
    line(_cr, field.x + 20, field.centerY() + 3, field.x + 24, field.centerY() + 7, 0x8A8A8E, 1.6);
    note(element, field);
}

// "clone-progress" picks between two states: empty shows the hint, and any other value, "0"
// included, shows the repository's name and the bar. The address field and the buttons are drawn
// in both.
void Painter::cloneDialog()
{
    const Rect s{317, 110, 700, 420};
    note("sheet", s);
    sheetPanel(s, 12, 24);
    const std::string url = get("clone-url");
    searchField(Rect{s.x + 20, s.y + 20, s.w - 40, 30}, url, "Search or enter repository URL",
                get("focus") == "url", "field:Repository URL");
    const std::string progress = get("clone-progress");
    Style dim{kSans, 13, false, kSecondary};
    if (progress.empty()) {
        wrapped(Rect{s.x + 40, s.y + 170, s.w - 80, 0},
                "Enter the address of a Git repository to clone, such as a GitHub project's address.", dim);
    } else {
        // Takes what lies between the last slash and ".git": in "team/app.git" the slash is at 4
        // and ".git" at 8, so 8 - 4 - 1 = 3 characters from index 5 give "app". Without a slash or
        // without ".git", npos wraps around in the unsigned arithmetic, and the name starts at 0
        // or runs to the end of the address.
        const std::string name = url.substr(url.find_last_of('/') + 1, url.rfind(".git") - url.find_last_of('/') - 1);
        Style h{kSans, 14, true, 0x1D1D1F};
        text(_cr, s.x + s.w / 2, s.y + 170, "Cloning \xe2\x80\x9c" + name + "\xe2\x80\x9d\xe2\x80\xa6", h,
             Align::Center);
        const Rect bar{s.x + 120, s.y + 200, s.w - 240, 6};
        fillRounded(_cr, bar, 3, 0xD6D6D9);
        // The progress is a fraction of the bar: "0.4" fills 184 of its 460 units. Text that is
        // not a number reads as 0 and leaves the bare track.
        const double p = std::atof(progress.c_str());
        if (p > 0)
            fillRounded(_cr, Rect{bar.x, bar.y, bar.w * p, bar.h}, 3, kBlue);
        note("clone.progress", bar);
    }
    sheetButtons(s, Previous::None, "Clone");
}

}  // namespace lessonkit::screen
