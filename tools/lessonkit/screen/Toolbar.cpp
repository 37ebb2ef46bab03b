// The screen painter: the project window's toolbar.
#include "tools/lessonkit/screen/Painter.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the toolbar from left to right around the centre height that screenToolbar() returns, and
// registers an area for each control as it is drawn. Settings read with get() choose the state:
// running, untitled, destination, status and progress. The scheme and destination share a moving
// x, so a longer project name pushes the destination to the right, whereas the activity view and
// the buttons after it have fixed places. An untitled window ends early, after the title and the
// activity area.
void Painter::toolbar()
{
    const double cy = screenToolbar();
    iconSidebar(_cr, 104, cy, 0x5F5F63);
    note("toolbar.navigator", Rect{90, cy - 14, 28, 28});
    // Also picks the default status text below, so the stop icon and that text agree unless a
    // status is set.
    const bool running = get("running") == "yes";
    iconPlay(_cr, 158, cy, 18, 0x4B4B50);
    note("toolbar.run", Rect{144, cy - 14, 28, 28});
    iconStop(_cr, 194, cy, 16, running ? 0x4B4B50 : 0xC4C4C8);
    note("toolbar.stop", Rect{180, cy - 14, 28, 28});

    Style title{kSans, 13.5, true, 0x1D1D1F};
    Style branch{kSans, 11, false, kSecondary};
    if (get("untitled") == "yes") {
        // A new window before its project exists.
        text(_cr, 226, cy, "Untitled", title);
        note("toolbar.activity", Rect{640, cy - 14, 340, 28});
        return;
    }
    // The project's name and its current branch.
    const Rect named = text(_cr, 226, cy - 7, _lesson.project.name, title);
    const Rect branchName = text(_cr, 226, cy + 9, get("current-branch"), branch);
    // As wide as the longer of the two texts, so the area covers both the name and the branch.
    note("toolbar.branch", Rect{220, cy - 16, std::max(named.w, branchName.w) + 12, 32});

    // The scheme and the run destination.
    Style chip{kSans, 13, false, 0x1D1D1F};
    double x = 360;
    const double nameW = textWidth(_cr, _lesson.project.name, chip);
    fillRounded(_cr, Rect{x, cy - 13, 0, 0}, 0, 0xFFFFFF);
    iconProject(_cr, x + 4, cy);
    text(_cr, x + 26, cy, _lesson.project.name, chip);
    note("toolbar.scheme", Rect{x, cy - 13, 30 + nameW, 26});
    // The scheme's full width plus a gap of 6: a name 60 wide moves x from 360 to 456, where the
    // separator goes.
    x += 30 + nameW + 6;
    text(_cr, x, cy, "\xe2\x80\xba", chip);
    x += 14;
    const std::string dest = get("destination");
    const double destW = textWidth(_cr, dest, chip);
    // A phone outline before the destination's name.
    strokeRounded(_cr, Rect{x + 2, cy - 8, 10, 16}, 2.5, 0x4B4B50, 1.2);
    text(_cr, x + 18, cy, dest, chip);
    // Starts 4 left of x and reaches 6 past the text, which begins at x + 18: 4 + 18 + 6 gives the
    // 28. The popover highlight uses the same rectangle and must change with it.
    note("toolbar.destination", Rect{x - 4, cy - 13, destW + 28, 26});
    if (get("popover") == "destinations")
        fillRounded(_cr, Rect{x - 4, cy - 13, destW + 28, 26}, 5, 0x000000, 0.08);

    // The activity view.
    const Rect activity{640, cy - 14, 340, 28};
    fillRounded(_cr, activity, 6, 0xECECEE);
    std::string status = get("status");
    if (status.empty())
        status = running ? "Running " + _lesson.project.name + " on " + dest : "Ready";
    Style st{kSans, 12.5, false, 0x3A3A3C};
    // The text moves up 3 when there is a progress value, leaving room for the bar near the bottom
    // edge.
    text(_cr, activity.x + 12, cy - (get("progress").empty() ? 0 : 3),
         _lesson.project.name + "  \xe2\x94\x82  " + status, st);
    const std::string progress = get("progress");
    if (!progress.empty()) {
        // Progress is a fraction of the 320 wide track, so "0.25" fills 80. "0" still shows the
        // empty track, while an empty setting draws no bar at all.
        const double p = std::atof(progress.c_str());
        fillRounded(_cr, Rect{activity.x + 10, activity.y + activity.h - 7, activity.w - 20, 3}, 1.5, 0xD6D6D9);
        if (p > 0)
            fillRounded(_cr, Rect{activity.x + 10, activity.y + activity.h - 7, (activity.w - 20) * p, 3}, 1.5,
                        kBlue);
        note("toolbar.progress", Rect{activity.x + 10, activity.y + activity.h - 7, activity.w - 20, 3});
    }
    note("toolbar.activity", activity);
    // The last build's errors and warnings at the activity view's end.
    const std::vector<Issue> issues = allIssues();
    const long errors = std::count_if(issues.begin(), issues.end(), [](const Issue& i) { return i.error; });
    const long warnings = long(issues.size()) - errors;
    double ix = activity.x + activity.w - 12;
    Style cs{kSans, 12, false, 0x3A3A3C};
    // Laid out from the right end inwards, so warnings come first here and errors end up to their
    // left. A count 8 wide starting from 968 has its left edge at 960 and its icon at 950, and the
    // next count ends at 936. A zero count takes no room.
    for (const auto& [n, error] : {std::make_pair(warnings, false), std::make_pair(errors, true)}) {
        if (n == 0)
            continue;
        const Rect t = text(_cr, ix, cy, std::to_string(n), cs, Align::Right);
        issueIcon(t.x - 10, cy, error);
        ix = t.x - 24;
    }
    if (!issues.empty())
        note("toolbar.issues", Rect{ix + 4, cy - 12, activity.x + activity.w - ix - 8, 24});

    iconPlus(_cr, 1256, cy, 14, 0x4B4B50);
    note("toolbar.library", Rect{1242, cy - 14, 28, 28});
    iconInspector(_cr, 1300, cy, 0x5F5F63);
    note("toolbar.inspector", Rect{1286, cy - 14, 28, 28});
}

}  // namespace lessonkit::screen
