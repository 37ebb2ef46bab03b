// The screen painter: the sheets that add a package.
#include "tools/lessonkit/screen/Painter.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// The package's name from its address: "https://github.com/A/B.git" is B.
std::string Painter::packageName() const
{
    std::string url = get("package-search");
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // Text without a slash is taken whole, so a plain search word serves as the package name.
    std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
    // The size must exceed 4 so that a segment that is just ".git" is not cut down to nothing.
    // "B.git" has 5 characters and becomes "B".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".git") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The upper bound Xcode fills in for a version rule: the next major or
// minor version.
std::string Painter::upperBound(const std::string& version, bool major)
{
    // atoi stops at the first character that is not a digit, so "5.8.1" gives a = 5 and, read from
    // after the first dot, b = 8. The bound is then "6.0.0" for major and "5.9.0" for minor.
    // Without a dot the minor counts as 0, so "5" gives "5.1.0".
    const int a = std::atoi(version.c_str());
    const size_t dot = version.find('.');
    const int b = dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1);
    return major ? std::to_string(a + 1) + ".0.0" : std::to_string(a) + "." + std::to_string(b + 1) + ".0";
}

// File > Add Package Dependencies…: the collections, the search field
// ("package-search", an address finds its package), the package found
// and, once it is chosen, its dependency rule ("package-rule" from
// "package-version") and the project it goes to.
void Painter::addPackageSheet()
{
    // The dimming has to precede the panel, otherwise it would darken the sheet as well.
    dimUnderSheet(_cr);
    const Rect s{117, kToolbarBottom, 1100, 600};
    note("sheet", s);
    sheetPanel(s);
    // The collections.
    const Rect side{s.x + 1, s.y + 1, 200, s.h - 58};
    // The sidebar sits 1 inside the sheet's edge and stops 57 above its bottom, the same height at
    // which the list ends, leaving a strip for the buttons.
    fillRect(_cr, side, 0xEDEDF0);
    line(_cr, side.x + side.w + 0.5, side.y, side.x + side.w + 0.5, side.y + side.h, kSeparator);
    Style head{kSans, 11, true, kSecondary};
    Style item{kSans, 13, false, 0x1D1D1F};
    const std::string query = get("package-search");
    text(_cr, side.x + 14, side.y + 22, "Recently Used", item);
    text(_cr, side.x + 14, side.y + 56, "Package Collections", head);
    iconPackage(_cr, side.x + 14, side.y + 80);
    text(_cr, side.x + 38, side.y + 80, "Apple Swift Packages", item);
    // The search field.
    const Rect field{side.x + side.w + 16, s.y + 14, s.x + s.w - side.x - side.w - 32, 30};
    searchField(field, query, "Search or Enter Package URL", get("focus") == "package-search",
                "field:Search or Enter Package URL");
    // The list and the details both hang from top, so moving the search field carries them along.
    const double top = field.y + field.h + 12;
    line(_cr, side.x + side.w, top - 0.5, s.x + s.w, top - 0.5, kSeparator);
    const std::string name = packageName();
    const double listW = 300;
    const Rect list{side.x + side.w + 1, top, listW, s.y + s.h - 57 - top};
    line(_cr, list.x + list.w + 0.5, top, list.x + list.w + 0.5, list.y + list.h, kSeparator);
    // Both tests are needed: a query of "/" is not empty, yet yields no name. Past this return the
    // code can count on having both.
    if (query.empty() || name.empty()) {
        Style dim{kSans, 13, false, kSecondary};
        wrapped(Rect{list.x + list.w + 40, top + 200, s.x + s.w - list.x - list.w - 80, 0},
                "Search for a package, or enter the address of its Git repository.", dim);
        sheetButtons(s, Previous::None, "Add Package");
        return;
    }
    // The package found, chosen.
    const Rect found{list.x + 6, top + 8, list.w - 12, 48};
    fillRounded(_cr, found, 6, kBlue);
    iconPackage(_cr, found.x + 10, found.centerY());
    text(_cr, found.x + 34, found.y + 16, name, Style{kSans, 13, true, 0xFFFFFF});
    const size_t scheme = query.find("://");
    text(_cr, found.x + 34, found.y + 34, query.substr(scheme == std::string::npos ? 0 : scheme + 3, 44),
         Style{kSans, 11, false, 0xFFFFFF});
    note("package:" + name, found);
    // Its details.
    const double dx = list.x + list.w + 24;
    const double dw = s.x + s.w - dx - 24;
    iconPackage(_cr, dx, top + 30);
    text(_cr, dx + 24, top + 30, name, Style{kSans, 20, true, 0x1D1D1F});
    text(_cr, dx, top + 58, query, Style{kSans, 12, false, kSecondary});
    Style l{kSans, 13, false, 0x1D1D1F};
    // Labels end at this line and controls begin 12 to its right, which lines up the rows of the
    // form.
    const double labelRight = dx + 130;
    double y = top + 100;
    text(_cr, labelRight, y, "Dependency Rule", l, Align::Right);
    const std::string rule = get("package-rule");
    const Rect popup{labelRight + 12, y - 12, 200, 24};
    fillRounded(_cr, popup, 6, 0xFFFFFF);
    strokeRounded(_cr, popup, 6, 0xC8C8CC, 1);
    text(_cr, popup.x + 10, popup.centerY(), rule, l);
    text(_cr, popup.x + popup.w - 12, popup.centerY(), "\xe2\x8c\x84", Style{kSans, 10, false, kSecondary},
         Align::Center);
    note("popup:Dependency Rule", popup);
    const std::string version = get("package-version");
    // The lambda captures by reference and reads y when called, so it must run before y moves on
    // to the next row. It returns its rectangle so that the upper bound can be placed beside it.
    const auto versionField = [&](double x, const std::string& v, const std::string& element) {
        const Rect f{x, y - 12, 80, 24};
        fillRect(_cr, f, 0xFFFFFF);
        strokeRounded(_cr, f, 2, 0xC3C3C7, 1);
        text(_cr, f.x + 8, f.centerY(), v, l);
        note(element, f);
        return f;
    };
    // A commit has no version, so that rule shows no field. Other rules get one, and only the two
    // "Up to Next" rules add a computed upper bound.
    if (rule != "Commit") {
        const Rect first = versionField(popup.x + popup.w + 12, version, "field:Version");
        if (rule == "Up to Next Major Version" || rule == "Up to Next Minor Version") {
            text(_cr, first.x + first.w + 10, y, "<", l, Align::Center);
            const Rect upper{first.x + first.w + 20, y - 12, 80, 24};
            fillRect(_cr, upper, 0xEFEFF1);
            strokeRounded(_cr, upper, 2, 0xD6D6D9, 1);
            // An empty version leaves the bound blank; upperBound() would read it as 0 and show
            // "1.0.0" or "0.1.0". Searching for "Major" is enough to tell the two rules apart
            // here.
            text(_cr, upper.x + 8, upper.centerY(), version.empty() ? "" : upperBound(version, rule.find("Major") != std::string::npos),
                 Style{kSans, 13, false, kSecondary});
        }
    }
    y += 40;
    text(_cr, labelRight, y, "Add to Project", l, Align::Right);
    const Rect project{labelRight + 12, y - 12, 200, 24};
    fillRounded(_cr, project, 6, 0xFFFFFF);
    strokeRounded(_cr, project, 6, 0xC8C8CC, 1);
    iconProject(_cr, project.x + 8, project.centerY());
    text(_cr, project.x + 30, project.centerY(), _lesson.project.name, l);
    note("popup:Add to Project", project);
    line(_cr, dx, y + 30.5, dx + dw, y + 30.5, 0xE6E6E8);
    wrapped(Rect{dx, y + 46, dw, 0},
            "Xcode clones the repository, resolves the version the rule allows and records it in Package.resolved.",
            Style{kSans, 12.5, false, 0x3A3A3C});
    sheetButtons(s, Previous::None, "Add Package");
}

// After Xcode fetched the package: its products, each with the target it
// is linked to (the project's app for the first, "None" for the rest).
void Painter::packageProductsSheet()
{
    dimUnderSheet(_cr);
    // Though narrower, this sheet has the same centre as the one before it: 267 + 400 and 117 +
    // 550 are both 667.
    const Rect s{267, kToolbarBottom, 800, 330};
    note("sheet", s);
    sheetPanel(s);
    const std::string name = packageName();
    text(_cr, s.x + 24, s.y + 28, "Choose Package Products for " + name + ":", Style{kSans, 14, true, 0x1D1D1F});
    const Rect table{s.x + 24, s.y + 50, s.w - 48, 170};
    fillRect(_cr, table, 0xFFFFFF);
    strokeRounded(_cr, table, 3, 0xD0D0D4, 1);
    Style head{kSans, 12, false, kSecondary};
    Style cell{kSans, 13, false, 0x1D1D1F};
    const double kindX = table.x + 300;
    const double targetX = table.x + 450;
    text(_cr, table.x + 12, table.y + 13, "Package Product", head);
    text(_cr, kindX, table.y + 13, "Kind", head);
    text(_cr, targetX, table.y + 13, "Add to Target", head);
    line(_cr, table.x, table.y + 26.5, table.x + table.w, table.y + 26.5, 0xE6E6E8);
    double y = table.y + 27;
    // Without a "list" the package counts as having one product named after itself. A list such as
    // "Core|UI" gives two rows.
    const std::vector<std::string> products = splitOn(get("list").empty() ? name : get("list"), '|');
    // Rows of 26 start 27 below the table's top, so five of them end at 157, within its height of
    // 170.
    for (size_t i = 0; i < products.size(); ++i) {
        iconPackage(_cr, table.x + 10, y + 13);
        text(_cr, table.x + 32, y + 13, products[i], cell);
        text(_cr, kindX, y + 13, "Library", cell);
        const Rect pop{targetX - 6, y + 2, 180, 22};
        strokeRounded(_cr, pop, 5, 0xC8C8CC, 1);
        if (i == 0)
            iconProject(_cr, pop.x + 6, pop.centerY());
        // The first row's text starts at 28 to clear the project icon; the others have no icon and
        // start at 8.
        text(_cr, pop.x + (i == 0 ? 28 : 8), pop.centerY(), i == 0 ? _lesson.project.name : "None", cell);
        // Each row notes two elements, and the target popup's rectangle lies inside the product's.
        note("product:" + products[i], Rect{table.x + 4, y, table.w - 8, 26});
        note("target-popup:" + products[i], pop);
        y += 26;
    }
    sheetButtons(s, Previous::None, "Add Package");
}

}  // namespace lessonkit::screen
