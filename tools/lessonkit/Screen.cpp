#include "lessonkit/Screen.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

namespace lessonkit {

// ---------------------------------------------------------------------------
// Element map

namespace {

std::string normalizeName(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        out += c < 0x80 ? char(std::tolower(c)) : char(c);
    }
    // A trailing ellipsis ("Run…", "Open...") is not part of the name.
    for (const char* tail : {"\xe2\x80\xa6", "..."}) {
        const size_t n = std::strlen(tail);
        if (out.size() >= n && out.compare(out.size() - n, n, tail) == 0)
            out.erase(out.size() - n);
    }
    // No spaces around ":".
    std::string compact;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ' ' && ((i + 1 < out.size() && out[i + 1] == ':') || (!compact.empty() && compact.back() == ':')))
            continue;
        compact += out[i];
    }
    while (!compact.empty() && compact.back() == ' ')
        compact.pop_back();
    return compact;
}

}  // namespace

void ElementMap::add(const std::string& name, const Rect& rect)
{
    const std::string key = normalizeName(name);
    if (!_rects.count(key))
        _order.push_back(name);
    _rects[key] = rect;
}

void ElementMap::addCodeLine(int number, const std::string& text, const std::vector<double>& byteX, double top,
                             double height)
{
    _lines[number] = CodeLine{text, byteX, top, height};
    _order.push_back("line:" + std::to_string(number));
}

bool ElementMap::find(const std::string& name, Rect* rect) const
{
    const std::string key = normalizeName(name);
    const auto it = _rects.find(key);
    if (it != _rects.end()) {
        *rect = it->second;
        return true;
    }
    // "line:N", "end:N" (after the last character) and "code:N:text".
    const auto number = [&](size_t from, size_t* end) {
        char* stop = nullptr;
        const long n = std::strtol(name.c_str() + from, &stop, 10);
        *end = size_t(stop - name.c_str());
        return int(n);
    };
    for (const char* prefix : {"line:", "end:", "code:"}) {
        const size_t n = std::strlen(prefix);
        if (key.compare(0, n, prefix) != 0)
            continue;
        size_t end = 0;
        const size_t start = name.find(':') + 1;
        const int lineNumber = number(start, &end);
        const auto line = _lines.find(lineNumber);
        if (line == _lines.end())
            return false;
        const CodeLine& l = line->second;
        size_t from = 0;
        size_t to = l.text.size();
        if (key[0] == 'l') {
            if (end != name.size())
                return false;
            while (from < to && l.text[from] == ' ')
                ++from;
            if (from == to)
                from = to = 0;
        } else if (key[0] == 'e') {
            if (end != name.size())
                return false;
            from = to;
        } else {
            if (end >= name.size() || name[end] != ':')
                return false;
            const std::string wanted = name.substr(end + 1);
            const size_t at = l.text.find(wanted);
            if (wanted.empty() || at == std::string::npos)
                return false;
            from = at;
            to = at + wanted.size();
        }
        rect->x = l.byteX[from];
        rect->w = std::max(2.0, l.byteX[to] - l.byteX[from]);
        rect->y = l.top;
        rect->h = l.height;
        return true;
    }
    return false;
}

std::vector<std::string> ElementMap::names() const
{
    return _order;
}

// ---------------------------------------------------------------------------
// Screen keys

namespace {
std::vector<std::string> splitOn(const std::string& s, char separator);
}

namespace {

struct KeySpec {
    const char* name;
    const char* defaultValue;
    std::vector<const char*> values;  // empty: any text
};

const std::vector<KeySpec>& keySpecs()
{
    static const std::vector<KeySpec> specs = {
        {"window", "xcode", {"xcode", "welcome", "terminal", "instruments", "organizer", "none"}},
        {"menu", "none", {}},
        {"menu-item", "", {}},
        {"sheet", "none",
         {"none", "template", "options", "save", "new-file", "save-file", "alert", "scheme", "commit", "new-branch",
          "clone", "distribute", "add-package", "package-products"}},
        {"platform", "iOS", {"Multiplatform", "iOS", "macOS", "watchOS", "tvOS", "visionOS"}},
        {"template", "App", {}},
        {"product-name", "", {}},
        {"team", "None", {}},
        {"organization", "com.example", {}},
        {"interface", "SwiftUI", {"SwiftUI", "Storyboard"}},
        {"language", "Swift", {"Swift", "Objective-C"}},
        {"storage", "None", {"None", "Core Data", "SwiftData"}},
        {"tests", "yes", {"yes", "no"}},
        {"focus", "", {}},
        {"save-folder", "Developer", {}},
        {"git", "yes", {"yes", "no"}},
        {"navigator", "project",
         {"project", "source-control", "find", "issues", "tests", "breakpoints", "reports", "hidden"}},
        {"current-branch", "main", {}},
        {"modified", "", {}},
        {"added", "", {}},
        {"scm-tab", "changes", {"changes", "repositories"}},
        {"branches", "main*", {}},
        {"remotes", "", {}},
        {"commits", "", {}},
        {"commit-message", "", {}},
        {"commit-file", "", {}},
        {"branch-name", "", {}},
        {"clone-url", "", {}},
        {"clone-progress", "", {}},
        {"reports", "", {}},
        {"document", "", {"", "build-log", "history", "project-settings"}},
        {"settings-tab", "General",
         {"General", "Signing & Capabilities", "Resource Tags", "Info", "Build Settings", "Build Phases",
          "Build Rules"}},
        {"auto-signing", "yes", {"yes", "no"}},
        {"capabilities", "", {}},
        {"background-modes", "", {}},
        {"archives", "", {}},
        {"distribute-method", "", {}},
        {"distribute-status", "choose", {"choose", "uploading", "uploaded"}},
        {"log", "", {}},
        {"alert-title", "", {}},
        {"alert-text", "", {}},
        {"alert-buttons", "Cancel|OK", {}},
        {"scheme-action", "Run", {"Build", "Run", "Test", "Profile", "Analyze", "Archive"}},
        {"scheme-tab", "Info", {"Info", "Arguments", "Options", "Diagnostics"}},
        {"arguments", "", {}},
        {"env", "", {}},
        {"hidden", "", {}},
        {"filter", "", {}},
        {"find-mode", "find", {"find", "replace"}},
        {"replace", "", {}},
        {"file-name", "", {}},
        {"list-at", "", {}},
        {"list", "", {}},
        {"open-quickly", "no", {"no", "yes"}},
        {"quick-query", "", {}},
        {"selected", "", {}},
        {"editor", "", {}},
        {"caret", "", {}},
        {"highlight", "", {}},
        {"right", "canvas", {"canvas", "inspector", "both", "none"}},
        {"canvas-mode", "live", {"live", "selectable"}},
        {"canvas-selected", "", {}},
        {"canvas-settings", "", {"", "closed", "open"}},
        {"dynamic-type", "3", {"0", "1", "2", "3", "4", "5", "6"}},
        {"slider-knob", "shown", {"shown", "hidden"}},
        {"inspect", "", {}},
        {"attributes", "", {}},
        {"library", "none", {"none", "views", "modifiers", "capabilities"}},
        {"library-search", "", {}},
        {"inspector", "", {"", "file", "quick-help", "attributes"}},
        {"canvas", "live", {"live", "paused", "updating"}},
        {"preview", "", {}},
        {"debug", "hidden", {"hidden", "shown"}},
        {"status", "", {}},
        {"progress", "", {}},
        {"destination", "iPhone 15 Pro", {}},
        {"popover", "none", {"none", "destinations", "run-actions"}},
        {"running", "no", {"no", "yes"}},
        {"simulator", "none", {"none", "home", "app"}},
        {"app", "", {}},
        {"recent", "", {}},
        {"find", "", {}},
        {"untitled", "no", {"no", "yes"}},
        {"selection", "", {}},
        {"breakpoints", "", {}},
        {"variables", "", {}},
        {"edit-breakpoint", "", {}},
        {"condition", "", {}},
        {"instruments", "choose", {"choose", "trace"}},
        {"trace", "0", {}},
        {"recording", "no", {"no", "yes", "dim"}},
        {"calltree", "", {}},
        {"stopped", "", {}},
        {"stop-reason", "", {}},
        {"issues", "", {}},
        {"fixit", "", {}},
        {"fixit-line", "", {}},
        {"changed", "", {}},
        {"test-results", "", {}},
        {"completion", "", {}},
        {"completion-doc", "", {}},
        {"quick-help", "", {}},
        {"quick-help-at", "", {}},
        {"terminal-lines", "", {}},
        {"run-script", "", {}},
        {"run-script-before", "", {}},
        {"package-search", "", {}},
        {"package-rule", "Up to Next Major Version",
         {"Up to Next Major Version", "Up to Next Minor Version", "Range of Versions", "Exact Version", "Branch",
          "Commit"}},
        {"package-version", "", {}},
        {"packages", "", {}},
        {"subprojects", "", {}},
        {"frameworks", "", {}},
        {"finder", "", {}},
    };
    return specs;
}

}  // namespace

const ScreenState& defaultScreenState()
{
    static const ScreenState state = [] {
        ScreenState s;
        for (const KeySpec& k : keySpecs())
            s[k.name] = k.defaultValue;
        return s;
    }();
    return state;
}

void checkScreenChange(const std::string& key, const std::string& value, const Lesson& lesson,
                       const std::string& file, int line)
{
    for (const KeySpec& k : keySpecs()) {
        if (key != k.name)
            continue;
        if (!k.values.empty() &&
            std::none_of(k.values.begin(), k.values.end(), [&](const char* v) { return value == v; })) {
            std::string allowed;
            for (const char* v : k.values)
                allowed += std::string(allowed.empty() ? "" : ", ") + v;
            fail(file, line, "the screen key \"" + key + "\" takes " + allowed + ", not \"" + value + "\"");
        }
        if (key == "hidden") {
            // Only items of the project can be hidden.
            std::function<bool(const std::vector<ProjectItem>&, const std::string&)> has =
                [&](const std::vector<ProjectItem>& items, const std::string& name) {
                    return std::any_of(items.begin(), items.end(), [&](const ProjectItem& i) {
                        return i.name == name || has(i.children, name);
                    });
                };
            for (const std::string& name : splitOn(value, ','))
                if (!has(lesson.project.items, name))
                    fail(file, line, "the project has no item \"" + name + "\" to hide");
        }
        if (key == "test-results")
            for (const std::string& entry : splitOn(value, ',')) {
                const std::string state = entry.substr(entry.find(':') == std::string::npos ? entry.size()
                                                                                            : entry.find(':') + 1);
                if (state != "passed" && state != "failed" && state != "running")
                    fail(file, line, "\"" + entry + "\" is not a test result NAME:passed, NAME:failed or NAME:running");
            }
        if ((key == "app" || key == "preview") && !value.empty() && !lesson.apps.count(value))
            fail(file, line, "the lesson has no app screen \"" + value + "\"");
        if (key == "progress" && !value.empty()) {
            char* end = nullptr;
            const double p = std::strtod(value.c_str(), &end);
            if (*end || p < 0 || p > 1)
                fail(file, line, "\"progress\" is a fraction from 0 to 1, or empty");
        }
        return;
    }
    std::string known;
    for (const KeySpec& k : keySpecs())
        known += std::string(known.empty() ? "" : ", ") + k.name;
    fail(file, line, "\"" + key + "\" is not a screen key (" + known + ")");
}

// ---------------------------------------------------------------------------
// Drawing primitives

namespace {

const char* const kSans = "Liberation Sans";
const char* const kMono = "Liberation Mono";

void setColor(cairo_t* cr, uint32_t rgb, double alpha = 1.0)
{
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void fillRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double alpha = 1.0)
{
    roundedRect(cr, r.x, r.y, r.w, r.h, radius);
    setColor(cr, rgb, alpha);
    cairo_fill(cr);
}

void strokeRounded(cairo_t* cr, const Rect& r, double radius, uint32_t rgb, double width, double alpha = 1.0)
{
    roundedRect(cr, r.x + width / 2, r.y + width / 2, r.w - width, r.h - width, radius);
    setColor(cr, rgb, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void fillRect(cairo_t* cr, const Rect& r, uint32_t rgb, double alpha = 1.0)
{
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    setColor(cr, rgb, alpha);
    cairo_fill(cr);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2, uint32_t rgb, double width = 1.0)
{
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    setColor(cr, rgb);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// A drop shadow under a floating rectangle.
void shadow(cairo_t* cr, const Rect& r, double radius, double spread = 14)
{
    for (int i = int(spread); i > 0; i -= 2) {
        roundedRect(cr, r.x - i * 0.5, r.y - i * 0.3, r.w + i, r.h + i, radius + i);
        setColor(cr, 0x000000, 0.018);
        cairo_fill(cr);
    }
}

enum class Align { Left, Center, Right };

struct Style {
    const char* family = kSans;
    double size = 13;
    bool bold = false;
    uint32_t color = 0x1D1D1F;
    double alpha = 1.0;
};

PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const Style& style)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
}

double textWidth(cairo_t* cr, const std::string& text, const Style& style)
{
    PangoLayout* layout = makeLayout(cr, text, style);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w;
}

// Draws one line of text vertically centred on y; returns its rectangle.
Rect text(cairo_t* cr, double x, double y, const std::string& s, const Style& style, Align align = Align::Left)
{
    PangoLayout* layout = makeLayout(cr, s, style);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double left = x;
    if (align == Align::Center)
        left = x - w / 2.0;
    else if (align == Align::Right)
        left = x - w;
    cairo_move_to(cr, std::round(left), std::round(y - h / 2.0));
    setColor(cr, style.color, style.alpha);
    pango_cairo_show_layout(cr, layout);
    cairo_new_path(cr);
    g_object_unref(layout);
    return Rect{left, y - h / 2.0, double(w), double(h)};
}

// ---------------------------------------------------------------------------
// Icons, drawn as small vector shapes

void iconPlay(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    cairo_move_to(cr, cx - s * 0.35, cy - s * 0.45);
    cairo_line_to(cr, cx + s * 0.45, cy);
    cairo_line_to(cr, cx - s * 0.35, cy + s * 0.45);
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconStop(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    fillRounded(cr, Rect{cx - s * 0.38, cy - s * 0.38, s * 0.76, s * 0.76}, 1.5, rgb);
}

void iconSidebar(cairo_t* cr, double cx, double cy, uint32_t rgb)
{
    strokeRounded(cr, Rect{cx - 10, cy - 8, 20, 16}, 3, rgb, 1.4);
    line(cr, cx - 3, cy - 7, cx - 3, cy + 7, rgb, 1.4);
}

void iconInspector(cairo_t* cr, double cx, double cy, uint32_t rgb)
{
    strokeRounded(cr, Rect{cx - 10, cy - 8, 20, 16}, 3, rgb, 1.4);
    line(cr, cx + 3, cy - 7, cx + 3, cy + 7, rgb, 1.4);
}

void iconPlus(cairo_t* cr, double cx, double cy, double s, uint32_t rgb)
{
    line(cr, cx - s / 2, cy, cx + s / 2, cy, rgb, 1.6);
    line(cr, cx, cy - s / 2, cx, cy + s / 2, rgb, 1.6);
}

void iconFolder(cairo_t* cr, double x, double cy, uint32_t rgb = 0x1E8CF0)
{
    cairo_move_to(cr, x, cy - 5);
    cairo_line_to(cr, x + 5, cy - 5);
    cairo_line_to(cr, x + 7, cy - 3);
    cairo_line_to(cr, x + 15, cy - 3);
    cairo_line_to(cr, x + 15, cy + 6);
    cairo_line_to(cr, x, cy + 6);
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconSwiftFile(cairo_t* cr, double x, double cy)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, 0xF05138);
    // The bird: two strokes of a swift in flight.
    cairo_move_to(cr, x + 3.5, cy - 3);
    cairo_curve_to(cr, x + 7, cy, x + 10, cy + 2, x + 12, cy + 1);
    cairo_curve_to(cr, x + 10, cy + 4, x + 6, cy + 4, x + 3, cy + 2);
    setColor(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke(cr);
}

void iconSourceFile(cairo_t* cr, double x, double cy, char letter)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, letter == 'h' ? 0xA550D6 : 0x4A90E2);
    Style s{kSans, 10, true, 0xFFFFFF};
    text(cr, x + 7.5, cy, std::string(1, letter), s, Align::Center);
}

// A coloured tile with a white frame inside: a storyboard (yellow) or an
// asset catalogue (light blue).
void iconFramedTile(cairo_t* cr, double x, double cy, uint32_t color)
{
    fillRounded(cr, Rect{x + 1, cy - 7, 13, 14}, 2.5, color);
    cairo_rectangle(cr, x + 4, cy - 4, 7, 8);
    setColor(cr, 0xFFFFFF);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
}

// A storyboard: a yellow page with the outline of a scene.
void iconStoryboard(cairo_t* cr, double x, double cy)
{
    iconFramedTile(cr, x, cy, 0xF0B429);
}

// A plain document: a white page with a folded corner and lines of text.
void iconDocument(cairo_t* cr, double x, double cy)
{
    cairo_move_to(cr, x + 2.5, cy - 7.5);
    cairo_line_to(cr, x + 9.5, cy - 7.5);
    cairo_line_to(cr, x + 13.5, cy - 3.5);
    cairo_line_to(cr, x + 13.5, cy + 7.5);
    cairo_line_to(cr, x + 2.5, cy + 7.5);
    cairo_close_path(cr);
    setColor(cr, 0xFFFFFF);
    cairo_fill_preserve(cr);
    setColor(cr, 0x8E8E93);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int i = 0; i < 3; ++i)
        line(cr, x + 4.5, cy - 1 + i * 2.5, x + 11.5, cy - 1 + i * 2.5, 0xB0B0B5, 0.8);
}

bool endsWith(const std::string& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
}

// Data and text files that Xcode shows without syntax colouring.
bool plainTextFile(const std::string& name)
{
    for (const char* suffix : {".yml", ".yaml", ".json", ".md", ".txt", ".resolved"})
        if (endsWith(name, suffix))
            return true;
    return false;
}

// A file's icon by its name: the Swift icon, a letter for Objective-C
// headers (.h) and implementations (.m), a storyboard's page, and a plain
// document for anything else (Podfile, .swiftlint.yml, Package.resolved).
void iconCodeFile(cairo_t* cr, double x, double cy, const std::string& name)
{
    if (endsWith(name, ".storyboard"))
        iconStoryboard(cr, x, cy);
    else if (endsWith(name, ".h"))
        iconSourceFile(cr, x, cy, 'h');
    else if (endsWith(name, ".m"))
        iconSourceFile(cr, x, cy, 'm');
    else if (endsWith(name, ".swift"))
        iconSwiftFile(cr, x, cy);
    else
        iconDocument(cr, x, cy);
}

void iconAsset(cairo_t* cr, double x, double cy)
{
    iconFramedTile(cr, x, cy, 0x5AC8FA);
}

void iconProject(cairo_t* cr, double x, double cy)
{
    fillRounded(cr, Rect{x, cy - 8, 16, 16}, 3.5, 0x2B7CF6);
    Style s{kSans, 11, true, 0xFFFFFF};
    text(cr, x + 8, cy, "A", s, Align::Center);
}

// A Swift package: a brown box with its lid.
void iconPackage(cairo_t* cr, double x, double cy)
{
    fillRounded(cr, Rect{x + 1, cy - 6, 14, 13}, 2, 0xC08A4E);
    fillRect(cr, Rect{x + 1, cy - 6, 14, 4}, 0xA8733C);
    fillRect(cr, Rect{x + 6, cy - 6, 4, 7}, 0xF1DDB8);
}

void iconGlobe(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    setColor(cr, rgb);
    cairo_set_line_width(cr, std::max(1.0, r * 0.1));
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 0.45, 1.0);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_stroke(cr);
    line(cr, cx - r, cy, cx + r, cy, rgb, std::max(1.0, r * 0.1));
    line(cr, cx, cy - r, cx, cy + r, rgb, std::max(1.0, r * 0.1));
    line(cr, cx - r * 0.87, cy - r * 0.5, cx + r * 0.87, cy - r * 0.5, rgb, std::max(1.0, r * 0.08));
    line(cr, cx - r * 0.87, cy + r * 0.5, cx + r * 0.87, cy + r * 0.5, rgb, std::max(1.0, r * 0.08));
}

void iconStar(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            cairo_move_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void iconHeart(cairo_t* cr, double cx, double cy, double r, uint32_t rgb)
{
    cairo_move_to(cr, cx, cy + r * 0.8);
    cairo_curve_to(cr, cx - r * 1.2, cy - r * 0.1, cx - r * 0.7, cy - r * 1.0, cx, cy - r * 0.45);
    cairo_curve_to(cr, cx + r * 0.7, cy - r * 1.0, cx + r * 1.2, cy - r * 0.1, cx, cy + r * 0.8);
    setColor(cr, rgb);
    cairo_fill(cr);
}

void symbol(cairo_t* cr, const std::string& name, double cx, double cy, double r, uint32_t rgb)
{
    if (name == "star")
        iconStar(cr, cx, cy, r, rgb);
    else if (name == "heart")
        iconHeart(cr, cx, cy, r, rgb);
    else if (name == "plus")
        iconPlus(cr, cx, cy, r * 1.6, rgb);
    else
        iconGlobe(cr, cx, cy, r, rgb);
}

// The application icon of Xcode: a blue blueprint with a hammer.
void xcodeIcon(cairo_t* cr, double cx, double cy, double s)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - s / 2, 0, cy + s / 2);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.36, 0.70, 1.0);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.06, 0.35, 0.86);
    roundedRect(cr, cx - s / 2, cy - s / 2, s, s, s * 0.22);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Blueprint grid.
    for (int i = 1; i < 4; ++i) {
        line(cr, cx - s / 2 + i * s / 4, cy - s * 0.42, cx - s / 2 + i * s / 4, cy + s * 0.42, 0x9CCBFF, 1);
        line(cr, cx - s * 0.42, cy - s / 2 + i * s / 4, cx + s * 0.42, cy - s / 2 + i * s / 4, 0x9CCBFF, 1);
    }
    // The hammer, turned.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -M_PI / 4);
    fillRounded(cr, Rect{-s * 0.05, -s * 0.15, s * 0.1, s * 0.52}, s * 0.03, 0xE9EEF4);
    fillRounded(cr, Rect{-s * 0.2, -s * 0.27, s * 0.4, s * 0.14}, s * 0.03, 0x8E99A6);
    cairo_restore(cr);
}

// ---------------------------------------------------------------------------
// Syntax colouring of Swift and Objective-C

enum class Token { Plain, Keyword, String, Number, Comment, Type, ProjectType, Attribute, Call, Preprocessor };

uint32_t tokenColor(Token t)
{
    switch (t) {
    case Token::Keyword: return 0x9B2393;
    case Token::String: return 0xC41A16;
    case Token::Number: return 0x1C00CF;
    case Token::Comment: return 0x5D6C79;
    case Token::Type: return 0x3900A0;
    case Token::ProjectType: return 0x0B4F79;
    case Token::Attribute: return 0x815F03;
    case Token::Call: return 0x6C36A9;
    case Token::Preprocessor: return 0x643820;
    case Token::Plain: break;
    }
    return 0x1D1D1F;
}

const std::set<std::string>& keywords()
{
    static const std::set<std::string> k = {
        // Swift
        "import", "struct", "class", "enum", "protocol", "extension", "func", "var", "let", "if", "else", "guard",
        "return", "for", "in", "while", "repeat", "switch", "case", "default", "break", "continue", "some", "any",
        "private", "fileprivate", "public", "internal", "open", "static", "self", "Self", "true", "false", "nil",
        "init", "deinit", "throws", "throw", "try", "catch", "do", "async", "await", "mutating", "override", "final",
        "weak", "unowned", "lazy", "where", "as", "is", "inout", "typealias", "associatedtype", "defer", "super",
        // Objective-C and C
        "@interface", "@implementation", "@end", "@property", "@protocol", "@synthesize", "@class", "@autoreleasepool",
        "nonatomic", "strong", "copy", "assign", "readonly", "readwrite", "atomic", "id", "void", "int", "float",
        "double", "char", "BOOL", "YES", "NO", "const", "unsigned", "long", "return", "instancetype", "nullable",
        "nonnull", "NULL"};
    return k;
}

struct Span {
    size_t from;
    size_t to;
    Token token;
};

// Where a line of code starts: inside a block comment or inside a multiline
// string literal that an earlier line opened.
struct CodeState {
    bool comment = false;
    bool multilineString = false;
};

std::vector<Span> colorize(const std::string& s, const std::set<std::string>& projectTypes, CodeState* state);

// A string literal from `start` (its opening quotes) whose text begins at i,
// up to its closing quotes ('"', or '"""' for a multiline literal): coloured
// as a string, except the expressions of its interpolations ("\(name)"),
// which are coloured as code. Gives the index after the literal, or the
// line's end with *open set if the literal goes on.
size_t stringLiteral(const std::string& s, size_t start, size_t i, bool multiline,
                     const std::set<std::string>& projectTypes, std::vector<Span>& spans, bool* open)
{
    const size_t n = s.size();
    size_t from = start;
    while (i < n) {
        if (s[i] == '\\' && i + 1 < n && s[i + 1] == '(') {
            // The expression runs to the matching parenthesis; string
            // literals inside it may hold parentheses of their own.
            size_t j = i + 2;
            for (int depth = 1; j < n; ++j) {
                if (s[j] == '"') {
                    const size_t close = s.find('"', j + 1);
                    j = close == std::string::npos ? n - 1 : close;
                } else if (s[j] == '(') {
                    ++depth;
                } else if (s[j] == ')' && --depth == 0) {
                    break;
                }
            }
            spans.push_back({from, i + 2, Token::String});
            CodeState inner;
            for (const Span& sp : colorize(s.substr(i + 2, j - (i + 2)), projectTypes, &inner))
                spans.push_back({sp.from + i + 2, sp.to + i + 2, sp.token});
            // The closing parenthesis is the string's again.
            from = std::min(j, n);
            i = from + 1;
            continue;
        }
        if (s[i] == '\\') {
            i += 2;
            continue;
        }
        if (multiline ? s.compare(i, 3, "\"\"\"") == 0 : s[i] == '"') {
            const size_t to = i + (multiline ? 3 : 1);
            spans.push_back({from, to, Token::String});
            *open = false;
            return to;
        }
        ++i;
    }
    if (from < n)
        spans.push_back({from, n, Token::String});
    *open = true;
    return n;
}

std::vector<Span> colorize(const std::string& s, const std::set<std::string>& projectTypes, CodeState* state)
{
    std::vector<Span> spans;
    size_t i = 0;
    const size_t n = s.size();
    if (state->comment) {
        const size_t end = s.find("*/");
        const size_t to = end == std::string::npos ? n : end + 2;
        spans.push_back({0, to, Token::Comment});
        if (end == std::string::npos)
            return spans;
        state->comment = false;
        i = to;
    } else if (state->multilineString) {
        i = stringLiteral(s, 0, 0, true, projectTypes, spans, &state->multilineString);
    }
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            spans.push_back({i, n, Token::Comment});
            break;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            const size_t to = end == std::string::npos ? n : end + 2;
            spans.push_back({i, to, Token::Comment});
            if (end == std::string::npos)
                state->comment = true;
            i = to;
            continue;
        }
        if (s.compare(i, 3, "\"\"\"") == 0) {
            i = stringLiteral(s, i, i + 3, true, projectTypes, spans, &state->multilineString);
            continue;
        }
        if (c == '"' || (c == '@' && i + 1 < n && s[i + 1] == '"')) {
            bool open = false;
            i = stringLiteral(s, i, i + (c == '@' ? 2 : 1), false, projectTypes, spans, &open);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' || s[j] == '_'))
                ++j;
            spans.push_back({i, j, Token::Number});
            i = j;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#') {
            size_t j = i + 1;
            while (j < n && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            const std::string word = s.substr(i, j - i);
            Token t = Token::Plain;
            if (c == '#')
                t = word == "#Preview" ? Token::Attribute : Token::Preprocessor;
            else if (keywords().count(word))
                t = Token::Keyword;
            else if (c == '@')
                t = Token::Attribute;
            else if (projectTypes.count(word))
                t = Token::ProjectType;
            else if (std::isupper(static_cast<unsigned char>(c)))
                t = Token::Type;
            else if (j < n && s[j] == '(' && i > 0 && s[i - 1] == '.')
                t = Token::Call;
            if (c == '#' && t == Token::Preprocessor) {
                // The rest of the directive line.
                spans.push_back({i, n, t});
                break;
            }
            if (t != Token::Plain)
                spans.push_back({i, j, t});
            i = j;
            continue;
        }
        ++i;
    }
    return spans;
}

std::set<std::string> declaredTypes(const std::map<std::string, std::vector<std::string>>& files)
{
    std::set<std::string> types;
    for (const auto& [name, lines] : files) {
        for (const std::string& l : lines) {
            for (const char* kw : {"struct ", "class ", "enum ", "protocol ", "@interface ", "@implementation "}) {
                size_t at = l.find(kw);
                if (at == std::string::npos || (at > 0 && std::isalnum(static_cast<unsigned char>(l[at - 1]))))
                    continue;
                at += std::strlen(kw);
                size_t end = at;
                while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_'))
                    ++end;
                if (end > at)
                    types.insert(l.substr(at, end - at));
            }
        }
    }
    return types;
}

// ---------------------------------------------------------------------------
// The screen

// Geometry of the project window, in design pixels.
constexpr double kMenuBarHeight = 24;
constexpr double kToolbarBottom = 76;
constexpr double kNavigatorWidth = 250;
constexpr double kCanvasLeft = 864;
constexpr double kInspectorLeft = 1064;
constexpr double kBothCanvasLeft = 690;  // the canvas beside the inspector
constexpr double kTabBarHeight = 26;
constexpr double kJumpBarHeight = 24;
constexpr double kCodeLineHeight = 24;
constexpr double kCodeFontSize = 14;
constexpr double kGutterWidth = 46;
constexpr double kDebugTop = 552;
constexpr double kRowHeight = 24;

// The simulated device in the middle of the screen.
constexpr double kDeviceHeight = 690;
constexpr double kDeviceWidth = 332;
constexpr double kDeviceCenterX = kDesignWidth / 2.0;
constexpr double kDeviceCenterY = kDesignHeight / 2.0;

const uint32_t kBlue = 0x0A64D8;
const uint32_t kSeparator = 0xD8D8DA;
const uint32_t kSidebar = 0xF3F2F7;
const uint32_t kSecondary = 0x8A8A8E;

struct Menu {
    std::string title;
    std::vector<std::pair<std::string, std::string>> items;  // label and shortcut; "-" separates; "›" in the shortcut marks a submenu
};

std::vector<Menu> menuBar(const std::string& project, const std::string& file)
{
    const std::string p = "\xe2\x80\x9c" + project + "\xe2\x80\x9d";
    const std::string f = "\xe2\x80\x9c" + (file.empty() ? std::string("File") : file) + "\xe2\x80\x9d";
    return {
        {"Xcode",
         {{"About Xcode", ""}, {"-", ""}, {"Settings\xe2\x80\xa6", "\xe2\x8c\x98,"}, {"-", ""},
          {"Hide Xcode", "\xe2\x8c\x98H"}, {"Quit Xcode", "\xe2\x8c\x98Q"}}},
        {"File",
         {{"New", "\xe2\x80\xba"}, {"Add Files to " + p + "\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98" "A"},
          {"Add Package Dependencies\xe2\x80\xa6", ""}, {"Open\xe2\x80\xa6", "\xe2\x8c\x98O"},
          {"Open Recent", "\xe2\x80\xba"}, {"Open Quickly\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98O"}, {"-", ""},
          {"Close Window", "\xe2\x87\xa7\xe2\x8c\x98W"}, {"Close Tab", "\xe2\x8c\x98W"},
          {"Close " + f, "\xe2\x8c\x83\xe2\x8c\x98W"}, {"-", ""}, {"Save", "\xe2\x8c\x98S"},
          {"Duplicate\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98S"}, {"Revert to Saved", ""}, {"-", ""},
          {"Show in Finder", ""}}},
        {"Edit",
         {{"Undo", "\xe2\x8c\x98Z"}, {"Redo", "\xe2\x87\xa7\xe2\x8c\x98Z"}, {"-", ""}, {"Cut", "\xe2\x8c\x98X"},
          {"Copy", "\xe2\x8c\x98" "C"}, {"Paste", "\xe2\x8c\x98V"}, {"Select All", "\xe2\x8c\x98" "A"}, {"-", ""},
          {"Find", "\xe2\x80\xba"}, {"Format", "\xe2\x80\xba"}}},
        {"View",
         {{"Editor", "\xe2\x80\xba"}, {"Navigators", "\xe2\x80\xba"}, {"Debug Area", "\xe2\x80\xba"},
          {"Inspectors", "\xe2\x80\xba"}, {"-", ""}, {"Show Library", "\xe2\x87\xa7\xe2\x8c\x98L"},
          {"Canvas", "\xe2\x8c\xa5\xe2\x8c\x98\xe2\x86\xa9"}, {"-", ""}, {"Hide Toolbar", "\xe2\x8c\xa5\xe2\x8c\x98T"},
          {"Show Tab Bar", ""}, {"Enter Full Screen", "\xe2\x8c\x83\xe2\x8c\x98" "F"}}},
        {"Find",
         {{"Find in Project\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98" "F"},
          {"Find and Replace in Project\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98" "F"}, {"-", ""},
          {"Find\xe2\x80\xa6", "\xe2\x8c\x98" "F"}, {"Find Next", "\xe2\x8c\x98G"},
          {"Find Previous", "\xe2\x87\xa7\xe2\x8c\x98G"}}},
        {"Navigate",
         {{"Reveal in Project Navigator", "\xe2\x87\xa7\xe2\x8c\x98J"},
          {"Jump to Definition", "\xe2\x8c\x83\xe2\x8c\x98J"}, {"Jump to Line\xe2\x80\xa6", "\xe2\x8c\x98L"},
          {"-", ""}, {"Go Back", "\xe2\x8c\x83\xe2\x8c\x98\xe2\x86\x90"},
          {"Go Forward", "\xe2\x8c\x83\xe2\x8c\x98\xe2\x86\x92"}}},
        {"Editor",
         {{"Show Completions", "\xe2\x8c\x83Space"}, {"Refactor", "\xe2\x80\xba"}, {"Structure", "\xe2\x80\xba"},
          {"-", ""}, {"Canvas", "\xe2\x8c\xa5\xe2\x8c\x98\xe2\x86\xa9"},
          {"Minimap", "\xe2\x8c\x83\xe2\x87\xa7\xe2\x8c\x98M"}}},
        {"Product",
         {{"Run", "\xe2\x8c\x98R"}, {"Test", "\xe2\x8c\x98U"}, {"Profile", "\xe2\x8c\x98I"},
          {"Analyze", "\xe2\x87\xa7\xe2\x8c\x98" "B"}, {"Archive", ""}, {"-", ""}, {"Build For", "\xe2\x80\xba"},
          {"Perform Action", "\xe2\x80\xba"}, {"-", ""}, {"Build", "\xe2\x8c\x98" "B"},
          {"Clean Build Folder\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98K"}, {"Stop", "\xe2\x8c\x98."}, {"-", ""},
          {"Scheme", "\xe2\x80\xba"}, {"Destination", "\xe2\x80\xba"}}},
        {"Debug",
         {{"Pause", "\xe2\x8c\x83\xe2\x8c\x98Y"}, {"Continue To Current Line", ""}, {"Step Over", "F6"},
          {"Step Into", "F7"}, {"Step Out", "F8"}, {"-", ""}, {"Breakpoints", "\xe2\x80\xba"},
          {"Debug Workflow", "\xe2\x80\xba"}, {"Attach to Process", "\xe2\x80\xba"}}},
        {"Integrate",
         {{"Commit\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98" "C"}, {"Push\xe2\x80\xa6", ""},
          {"Pull\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x8c\x98X"}, {"Fetch Changes", ""}, {"-", ""},
          {"New Git Repository\xe2\x80\xa6", ""}, {"Clone\xe2\x80\xa6", ""}}},
        {"Window",
         {{"Minimize", "\xe2\x8c\x98M"}, {"Zoom", ""}, {"-", ""}, {"Welcome to Xcode", "\xe2\x87\xa7\xe2\x8c\x98" "1"},
          {"Devices and Simulators", "\xe2\x87\xa7\xe2\x8c\x98" "2"},
          {"Organizer", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98O"}, {"-", ""}, {"Bring All to Front", ""}}},
        {"Help",
         {{"Xcode Help", ""}, {"Developer Documentation", "\xe2\x87\xa7\xe2\x8c\x98" "0"}, {"Release Notes", ""}}},
    };
}

std::vector<std::pair<std::string, std::string>> submenu(const std::string& name)
{
    if (name == "New")
        return {{"Tab", "\xe2\x8c\x98T"}, {"Window", "\xe2\x87\xa7\xe2\x8c\x98T"}, {"-", ""},
                {"File\xe2\x80\xa6", "\xe2\x8c\x98N"}, {"Project\xe2\x80\xa6", "\xe2\x87\xa7\xe2\x8c\x98N"},
                {"Package\xe2\x80\xa6", "\xe2\x8c\x83\xe2\x87\xa7\xe2\x8c\x98N"},
                {"Workspace\xe2\x80\xa6", "\xe2\x8c\x83\xe2\x8c\x98N"},
                {"Playground\xe2\x80\xa6", "\xe2\x8c\xa5\xe2\x87\xa7\xe2\x8c\x98N"}, {"Target\xe2\x80\xa6", ""},
                {"-", ""}, {"Group", "\xe2\x8c\xa5\xe2\x8c\x98N"}};
    if (name == "Navigators")
        return {{"Hide Navigator", "\xe2\x8c\x98" "0"}, {"-", ""}, {"Project", "\xe2\x8c\x98" "1"},
                {"Source Control", "\xe2\x8c\x98" "2"}, {"Symbols", "\xe2\x8c\x98" "3"}, {"Find", "\xe2\x8c\x98" "4"},
                {"Issues", "\xe2\x8c\x98" "5"}, {"Tests", "\xe2\x8c\x98" "6"}, {"Debug", "\xe2\x8c\x98" "7"},
                {"Breakpoints", "\xe2\x8c\x98" "8"}, {"Reports", "\xe2\x8c\x98" "9"}};
    if (name == "Debug Area")
        return {{"Show Debug Area", "\xe2\x87\xa7\xe2\x8c\x98Y"}, {"Activate Console", "\xe2\x87\xa7\xe2\x8c\x98" "C"}};
    if (name == "Inspectors")
        return {{"Show Inspector", "\xe2\x8c\xa5\xe2\x8c\x98" "0"}, {"-", ""}, {"File", "\xe2\x8c\xa5\xe2\x8c\x98" "1"},
                {"History", "\xe2\x8c\xa5\xe2\x8c\x98" "2"}, {"Quick Help", "\xe2\x8c\xa5\xe2\x8c\x98" "3"},
                {"Attributes", "\xe2\x8c\xa5\xe2\x8c\x98" "4"}};
    return {};
}

const std::vector<std::string>& simulatorDevices()
{
    static const std::vector<std::string> d = {"iPhone SE (3rd generation)", "iPhone 15", "iPhone 15 Plus",
                                               "iPhone 15 Pro", "iPhone 15 Pro Max", "iPad (10th generation)",
                                               "iPad Air (5th generation)", "iPad Pro (11-inch) (4th generation)"};
    return d;
}

// Splits a list value at a separator; items are trimmed, empty ones dropped.
std::vector<std::string> splitOn(const std::string& s, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find(separator, start);
        if (end == std::string::npos)
            end = s.size();
        std::string item = s.substr(start, end - start);
        item.erase(0, item.find_first_not_of(' '));
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty())
            out.push_back(item);
        start = end + 1;
    }
    return out;
}

std::string lowered(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool containsFolded(const std::string& text, const std::string& part)
{
    return lowered(text).find(lowered(part)) != std::string::npos;
}

class Painter {
public:
    Painter(const ScreenInput& input, ElementMap* elements, cairo_t* cr)
        : _in(input), _lesson(*input.lesson), _map(elements), _cr(cr)
    {
    }

    void paint()
    {
        desktop();
        const std::string window = get("window");
        if (window == "xcode")
            projectWindow();
        else if (window == "welcome")
            welcomeWindow();
        else if (window == "terminal")
            terminalWindow();
        else if (window == "instruments")
            instrumentsWindow();
        else if (window == "organizer")
            organizerWindow();
        if (window == "welcome" && get("sheet") == "clone")
            cloneDialog();
        if (!get("finder").empty())
            finderWindow();
        const std::string sim = get("simulator");
        if (sim != "none")
            device(_cr, kDeviceCenterX, kDeviceCenterY, kDeviceHeight, sim == "home" ? "" : appName(get("app")), "sim");
        menus();
    }

private:
    std::string get(const std::string& key) const
    {
        const auto it = _in.state.find(key);
        if (it != _in.state.end())
            return it->second;
        return defaultScreenState().at(key);
    }

    std::string appName(const std::string& name) const { return name.empty() ? _lesson.firstApp : name; }

    void note(const std::string& name, const Rect& r)
    {
        if (_map)
            _map->add(name, r);
    }

    // -- the desktop and its menu bar -----------------------------------------

    void desktop()
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, kDesignWidth, kDesignHeight);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.20, 0.28, 0.55);
        cairo_pattern_add_color_stop_rgb(g, 0.55, 0.45, 0.35, 0.66);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.93, 0.55, 0.50);
        cairo_rectangle(_cr, 0, 0, kDesignWidth, kDesignHeight);
        cairo_set_source(_cr, g);
        cairo_fill(_cr);
        cairo_pattern_destroy(g);

        fillRect(_cr, Rect{0, 0, kDesignWidth, kMenuBarHeight}, 0xF2F2F4, 0.96);
        line(_cr, 0, kMenuBarHeight - 0.5, kDesignWidth, kMenuBarHeight - 0.5, 0xC9C9CC);
        // The apple of the menu bar.
        iconHeart(_cr, 24, 12.5, 7, 0x1D1D1F);
        fillRounded(_cr, Rect{24, 2.5, 3, 4}, 1.5, 0x1D1D1F);
        const std::string window = get("window");
        const std::string app = window == "terminal" ? "Terminal" : window == "instruments" ? "Instruments" : "Xcode";
        double x = 48;
        const std::string openMenu = menuTitle();
        const std::vector<Menu> bar = window == "terminal"      ? terminalMenus()
                                      : window == "instruments" ? instrumentsMenus()
                                                                : menuBar(_lesson.project.name, get("editor"));
        for (const Menu& m : bar) {
            const std::string title = m.title == "Xcode" ? app : m.title;
            Style s{kSans, 13.5, m.title == "Xcode", 0x1D1D1F};
            const double w = textWidth(_cr, title, s);
            const Rect r{x - 7, 2, w + 14, kMenuBarHeight - 4};
            if (openMenu == m.title) {
                fillRounded(_cr, r, 4, 0x000000, 0.14);
                _menuOrigin = r;
                _menu = m;
            }
            text(_cr, x, kMenuBarHeight / 2, title, s);
            note("menubar:" + title, r);
            x += w + 20;
        }
        Style clock{kSans, 13, false, 0x1D1D1F};
        text(_cr, kDesignWidth - 16, kMenuBarHeight / 2, "Mon 9:41 AM", clock, Align::Right);
    }

    std::vector<Menu> instrumentsMenus() const
    {
        return {{"Xcode", {}}, {"File", {}}, {"Edit", {}}, {"View", {}}, {"Document", {}}, {"Window", {}}, {"Help", {}}};
    }

    std::vector<Menu> terminalMenus() const
    {
        return {{"Xcode", {}}, {"Shell", {}}, {"Edit", {}}, {"View", {}}, {"Window", {}}, {"Help", {}}};
    }

    std::string menuTitle() const
    {
        const std::string m = get("menu");
        if (m == "none")
            return "";
        return m.substr(0, m.find('>'));
    }

    // -- menus and popovers, drawn last ----------------------------------------

    void menus()
    {
        const std::string m = get("menu");
        if (m != "none" && !m.empty()) {
            if (_menu.title.empty())
                throw SourceError("the menu bar has no menu \"" + m + "\"");
            const std::string sub = m.find('>') == std::string::npos ? "" : m.substr(m.find('>') + 1);
            const Rect box = drawMenu(_menuOrigin.x, kMenuBarHeight + 1, _menu.items, sub.empty() ? get("menu-item") : sub);
            if (!sub.empty()) {
                Rect parent;
                if (!_map || !_map->find("menu:" + sub, &parent))
                    throw SourceError("the menu \"" + _menu.title + "\" has no item \"" + sub + "\"");
                const auto items = submenu(sub);
                if (items.empty())
                    throw SourceError("the item \"" + sub + "\" opens no submenu");
                drawMenu(box.x + box.w - 4, parent.y - 5, items, get("menu-item"));
            }
        }
        const std::string pop = get("popover");
        if (pop == "destinations")
            destinationPopover();
        else if (pop == "run-actions")
            runActionsMenu();
        // The editor's popovers float over everything.
        if (get("window") == "xcode" && !get("completion").empty()) {
            const std::string caret = get("caret");
            const size_t colon = caret.find(':');
            completionList(std::atoi(caret.c_str()), colon == std::string::npos ? 0 : std::atoi(caret.c_str() + colon + 1));
        }
        if (get("window") == "xcode" && !get("quick-help").empty() && !get("quick-help-at").empty())
            quickHelpPopover();
        if (get("window") == "xcode" && get("library") != "none")
            libraryPopover();
        Rect settingsButton;
        if (get("window") == "xcode" && get("canvas-settings") == "open" && _map &&
            _map->find("canvas.settings", &settingsButton))
            deviceSettings(settingsButton);
        if (get("window") == "xcode" && !get("edit-breakpoint").empty())
            breakpointEditor();
        if (!get("list-at").empty())
            anchoredList();
        if (get("open-quickly") == "yes")
            openQuickly();
    }

    // The editor of a breakpoint, beside it: its condition, how many times to
    // ignore it, its actions and options.
    void breakpointEditor()
    {
        const std::string at = "breakpoint:" + get("edit-breakpoint");
        Rect tag;
        if (!_map || !_map->find(at, &tag))
            throw SourceError("the breakpoint editor opens at \"" + at + "\", which the screen does not show");
        const Rect box{tag.x + tag.w + 10, std::max(kToolbarBottom + 4, tag.centerY() - 30), 460, 196};
        shadow(_cr, box, 10, 14);
        fillRounded(_cr, box, 10, 0xF7F7F8);
        strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
        // The arrow towards the breakpoint.
        cairo_move_to(_cr, box.x + 1, tag.centerY() - 8);
        cairo_line_to(_cr, box.x - 9, tag.centerY());
        cairo_line_to(_cr, box.x + 1, tag.centerY() + 8);
        setColor(_cr, 0xF7F7F8);
        cairo_fill(_cr);
        note("breakpoint-editor", box);
        Style l{kSans, 12.5, false, 0x1D1D1F};
        Style v{kMono, 12.5, false, 0x1D1D1F};
        Style ph{kSans, 12.5, false, 0xB4B4B8};
        const double labelRight = box.x + 110;
        double y = box.y + 24;
        const auto field = [&](const std::string& label, const std::string& value, const std::string& placeholder) {
            text(_cr, labelRight, y, label, l, Align::Right);
            const Rect r{labelRight + 10, y - 11, box.x + box.w - labelRight - 26, 22};
            const bool focused = get("focus") == label;
            fillRounded(_cr, r, 4, 0xFFFFFF);
            strokeRounded(_cr, r, 4, focused ? kBlue : 0xC8C8CC, focused ? 2 : 1);
            const Rect t = text(_cr, r.x + 8, r.centerY(), value.empty() ? placeholder : value, value.empty() ? ph : v);
            if (focused)
                fillRect(_cr, Rect{value.empty() ? r.x + 8 : t.x + t.w + 1, r.y + 4, 1.2, 14}, 0x1D1D1F);
            note("field:" + label, r);
            y += 34;
        };
        field("Name", "", "");
        field("Condition", get("condition"), "");
        text(_cr, labelRight, y, "Ignore", l, Align::Right);
        const Rect ignore{labelRight + 10, y - 11, 40, 22};
        fillRounded(_cr, ignore, 4, 0xFFFFFF);
        strokeRounded(_cr, ignore, 4, 0xC8C8CC, 1);
        text(_cr, ignore.x + 8, ignore.centerY(), "0", v);
        text(_cr, ignore.x + ignore.w + 8, y, "times before stopping", l);
        note("field:Ignore", ignore);
        y += 34;
        text(_cr, labelRight, y, "Action", l, Align::Right);
        const Rect action{labelRight + 10, y - 11, 110, 22};
        fillRounded(_cr, action, 5, 0xFFFFFF);
        strokeRounded(_cr, action, 5, 0xC8C8CC, 1);
        text(_cr, action.centerX(), action.centerY(), "Add Action", l, Align::Center);
        note("button:Add Action", action);
        y += 34;
        text(_cr, labelRight, y, "Options", l, Align::Right);
        const Rect box2{labelRight + 10, y - 8, 16, 16};
        fillRounded(_cr, box2, 4, 0xFFFFFF);
        strokeRounded(_cr, box2, 4, 0xB4B4B8, 1);
        text(_cr, box2.x + 24, y, "Automatically continue after evaluating actions", l);
        note("checkbox:Automatically continue after evaluating actions", Rect{box2.x - 2, y - 12, 320, 24});
    }

    // The Library: views, modifiers or capabilities to add, under the
    // toolbar's + button (or the Capability button of the signing editor).
    void libraryPopover()
    {
        const std::string kind = get("library");
        Rect anchor;
        const std::string at = kind == "capabilities" ? "button:+ Capability" : "toolbar.library";
        if (!_map || !_map->find(at, &anchor))
            throw SourceError("the Library opens from \"" + at + "\", which the screen does not show");
        static const std::vector<std::string> views = {"Button", "Color Picker", "Date Picker", "Image", "Label",
                                                       "Link", "List", "Picker", "Slider", "Stepper", "Text",
                                                       "Text Field", "Toggle"};
        static const std::vector<std::string> modifiers = {
            "Background", "Border", "Corner Radius", "Font", "Foreground Style", "Frame", "Navigation Title",
            "Opacity", "Padding", "Shadow"};
        static const std::vector<std::string> capabilities = {
            "Access WiFi Information", "App Groups", "Associated Domains", "Background Modes", "Game Center",
            "HealthKit", "iCloud", "In-App Purchase", "Keychain Sharing", "Maps", "Push Notifications",
            "Sign in with Apple"};
        const std::vector<std::string>& all = kind == "views" ? views : kind == "modifiers" ? modifiers : capabilities;
        const std::string search = get("library-search");
        std::vector<std::string> items;
        for (const std::string& i : all)
            if (search.empty() || containsFolded(i, search))
                items.push_back(i);
        const double rowH = 30;
        const double w = 330;
        const double h = 86 + rowH * items.size();
        const double x = std::min(kDesignWidth - w - 8, std::max(8.0, anchor.centerX() - w / 2));
        const Rect box{x, anchor.y + anchor.h + 6, w, h};
        shadow(_cr, box, 10, 16);
        fillRounded(_cr, box, 10, 0xF7F7F8);
        strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
        note("library", box);
        // The kinds of library along the top (capabilities have none).
        double y = box.y + 8;
        if (kind != "capabilities") {
            const char* tabs[] = {"views", "modifiers", "images", "colors", "symbols"};
            for (int i = 0; i < 5; ++i) {
                const Rect t{box.x + box.w / 2 - 75 + i * 30, y, 26, 24};
                const bool on = kind == tabs[i];
                if (on)
                    fillRounded(_cr, t, 5, 0xDCE7FB);
                const uint32_t c = on ? kBlue : 0x7D7D82;
                if (i == 0)
                    strokeRounded(_cr, Rect{t.x + 6, t.y + 5, 14, 14}, 3, c, 1.4);
                else if (i == 1)
                    for (int k = 0; k < 3; ++k)
                        line(_cr, t.x + 6, t.y + 7 + k * 5, t.x + 20, t.y + 7 + k * 5, c, 1.4);
                else if (i == 2)
                    iconStar(_cr, t.centerX(), t.centerY(), 7, c);
                else if (i == 3) {
                    cairo_arc(_cr, t.centerX(), t.centerY(), 6.5, 0, 2 * M_PI);
                    setColor(_cr, c);
                    cairo_set_line_width(_cr, 1.4);
                    cairo_stroke(_cr);
                } else
                    iconHeart(_cr, t.centerX(), t.centerY() + 1, 7, c);
                note(std::string("library.") + tabs[i], t);
            }
            y += 30;
        } else {
            Style title{kSans, 13, true, 0x1D1D1F};
            text(_cr, box.x + 14, y + 12, "Capabilities", title);
            y += 30;
        }
        const Rect field{box.x + 10, y, box.w - 20, 26};
        fillRounded(_cr, field, 6, 0xFFFFFF);
        strokeRounded(_cr, field, 6, 0xD0D0D4, 1);
        Style q{kSans, 12.5, false, search.empty() ? 0xA8A8ADu : 0x1D1D1Fu};
        text(_cr, field.x + 10, field.centerY(), search.empty() ? "Search" : search, q);
        note("library.search", field);
        y += 36;
        const std::string chosen = get("menu-item");
        Style n{kSans, 13, false, 0x1D1D1F};
        for (const std::string& item : items) {
            const Rect row{box.x + 6, y, box.w - 12, rowH};
            const bool on = sameName(item, chosen);
            if (on)
                fillRounded(_cr, row, 6, kBlue);
            const uint32_t colors[] = {0x3C7FF0, 0x8E5CD9, 0x34A853, 0xF29A38, 0xE5443A, 0x5AC8FA};
            fillRounded(_cr, Rect{row.x + 8, row.y + 5, 20, 20}, 5,
                        colors[std::hash<std::string>()(item) % 6]);
            Style letter{kSans, 11, true, 0xFFFFFF};
            text(_cr, row.x + 18, row.centerY(), item.substr(0, 1), letter, Align::Center);
            Style t = n;
            t.color = on ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, row.x + 38, row.centerY(), item, t);
            note("library:" + item, row);
            y += rowH;
        }
    }

    // A menu opened from an element: a shortcut menu where the element was
    // clicked (rows, code, the canvas), a pop-up menu below it otherwise.
    // Items are separated by "|"; "-" is a separator, a leading "*" ticks
    // an item.
    void anchoredList()
    {
        const std::string at = get("list-at");
        Rect anchor;
        if (!_map || !_map->find(at, &anchor))
            throw SourceError("the list opens at \"" + at + "\", which the screen does not show");
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<std::string> ticked;
        for (std::string item : splitOn(get("list"), '|')) {
            if (item[0] == '*') {
                item.erase(0, 1);
                ticked.push_back(item);
            }
            items.emplace_back(item, "");
        }
        if (items.empty())
            throw SourceError("\"list\" names the items of the menu opened at \"" + at + "\"");
        static const char* const shortcutMenus[] = {"navigator:", "branch:", "breakpoint:", "code:", "line:",
                                                    "canvas:", "test:", "archive:", "change:", "commit:", "bp:"};
        const std::string key = lowered(at);
        const bool shortcut = std::any_of(std::begin(shortcutMenus), std::end(shortcutMenus),
                                          [&](const char* p) { return key.compare(0, std::strlen(p), p) == 0; });
        // The clicked element keeps a ring while its shortcut menu is open.
        if (shortcut)
            strokeRounded(_cr, anchor, 5, kBlue, 2);
        double x = shortcut ? anchor.centerX() : anchor.x;
        double y = shortcut ? anchor.centerY() : anchor.y + anchor.h + 2;
        // Keep the menu on the screen.
        double h = 10;
        for (const auto& [label, s] : items)
            h += label == "-" ? 10 : 22;
        if (y + h > kDesignHeight - 4)
            y = std::max(kMenuBarHeight + 2, (shortcut ? anchor.centerY() : anchor.y - 2) - h);
        x = std::min(x, kDesignWidth - 260.0);
        const Rect box = drawMenu(x, y, items, get("menu-item"));
        Style tick{kSans, 12, true, 0x1D1D1F};
        for (const std::string& t : ticked) {
            Rect row;
            if (_map->find("menu:" + t, &row)) {
                tick.color = sameName(get("menu-item"), t) ? 0xFFFFFF : 0x1D1D1F;
                text(_cr, row.x + 4, row.centerY(), "\xe2\x9c\x93", tick);
            }
        }
        (void)box;
    }

    // Open Quickly: a search field over the window and what it finds, files
    // by name and the types the project declares.
    void openQuickly()
    {
        const std::string query = get("quick-query");
        struct Result {
            std::string name;
            std::string detail;
            bool isType;
        };
        std::vector<Result> results;
        if (!query.empty()) {
            for (const auto& [name, lines] : _in.files)
                if (!isHidden(name) && containsFolded(name, query))
                    results.push_back({name, folderPath(name), false});
            for (const auto& [name, lines] : _in.files) {
                if (isHidden(name))
                    continue;
                for (const std::string& t : declaredTypes({{name, lines}}))
                    if (containsFolded(t, query))
                        results.push_back({t, name, true});
            }
        }
        const double rowH = 40;
        const Rect panel{347, 150, 640, 52 + (results.empty() ? 0 : 8 + rowH * results.size())};
        shadow(_cr, panel, 12, 24);
        fillRounded(_cr, panel, 12, 0xF7F7F8, 0.99);
        strokeRounded(_cr, panel, 12, 0xBDBDC0, 0.8);
        note("open-quickly", panel);
        // The magnifier and the query.
        cairo_arc(_cr, panel.x + 26, panel.y + 25, 8, 0, 2 * M_PI);
        setColor(_cr, 0x8A8A8E);
        cairo_set_line_width(_cr, 2);
        cairo_stroke(_cr);
        line(_cr, panel.x + 32, panel.y + 31, panel.x + 38, panel.y + 37, 0x8A8A8E, 2.2);
        Style q{kSans, 20, false, query.empty() ? 0xB4B4B8u : 0x1D1D1Fu};
        const Rect typed = text(_cr, panel.x + 52, panel.y + 26, query.empty() ? "Open Quickly" : query, q);
        fillRect(_cr, Rect{query.empty() ? panel.x + 52 : typed.x + typed.w + 1, panel.y + 13, 1.5, 26}, 0x1D1D1F);
        note("open-quickly.field", Rect{panel.x + 8, panel.y + 6, panel.w - 16, 40});
        if (results.empty())
            return;
        line(_cr, panel.x, panel.y + 52.5, panel.x + panel.w, panel.y + 52.5, kSeparator);
        const std::string chosen = get("menu-item").empty() ? results[0].name : get("menu-item");
        double y = panel.y + 56;
        for (const Result& r : results) {
            const Rect row{panel.x + 6, y, panel.w - 12, rowH};
            const bool on = sameName(r.name, chosen);
            if (on)
                fillRounded(_cr, row, 6, kBlue);
            if (r.isType) {
                fillRounded(_cr, Rect{row.x + 10, row.centerY() - 9, 18, 18}, 4, 0x8E5CD9);
                Style letter{kSans, 12, true, 0xFFFFFF};
                text(_cr, row.x + 19, row.centerY(), "S", letter, Align::Center);
            } else {
                iconSwiftFile(_cr, row.x + 11, row.centerY());
            }
            Style n{kSans, 14, true, on ? 0xFFFFFFu : 0x1D1D1Fu};
            Style d{kSans, 11.5, false, on ? 0xDCE8FFu : kSecondary};
            text(_cr, row.x + 38, row.y + 13, r.name, n);
            text(_cr, row.x + 38, row.y + 29, r.detail, d);
            note("result:" + r.name, row);
            y += rowH;
        }
    }

    Rect drawMenu(double x, double y, const std::vector<std::pair<std::string, std::string>>& items,
                  const std::string& highlighted)
    {
        Style s{kSans, 13.5, false, 0x1D1D1F};
        double labelW = 0;
        double shortcutW = 0;
        double h = 10;
        for (const auto& [label, shortcut] : items) {
            if (label == "-") {
                h += 10;
                continue;
            }
            labelW = std::max(labelW, textWidth(_cr, label, s));
            shortcutW = std::max(shortcutW, textWidth(_cr, shortcut, s));
            h += 22;
        }
        const double w = std::max(200.0, 26 + labelW + 40 + shortcutW + 16);
        const Rect box{x, y, w, h};
        Rect existing;
        note(_map && _map->find("menu", &existing) ? "submenu" : "menu", box);
        shadow(_cr, box, 8);
        fillRounded(_cr, box, 7, 0xF6F6F7, 0.98);
        strokeRounded(_cr, box, 7, 0xBDBDC0, 0.8);
        double cy = y + 5;
        for (const auto& [label, shortcut] : items) {
            if (label == "-") {
                line(_cr, x + 10, cy + 5, x + w - 10, cy + 5, 0xD4D4D6);
                cy += 10;
                continue;
            }
            const Rect row{x + 5, cy, w - 10, 22};
            const bool on = !highlighted.empty() && sameName(label, highlighted);
            if (on)
                fillRounded(_cr, row, 4, kBlue);
            Style ls = s;
            ls.color = on ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, x + 20, cy + 11, label, ls);
            if (!shortcut.empty()) {
                Style ss = ls;
                if (!on)
                    ss.color = 0x86868B;
                text(_cr, x + w - 16, cy + 11, shortcut, ss, Align::Right);
            }
            note("menu:" + label, row);
            cy += 22;
        }
        return box;
    }

    static bool sameName(const std::string& a, const std::string& b)
    {
        ElementMap m;
        m.add(a, Rect{});
        Rect r;
        return m.find(b, &r);
    }

    void destinationPopover()
    {
        Rect anchor;
        if (!_map || !_map->find("toolbar.destination", &anchor))
            throw SourceError("the destination menu needs the project window");
        const std::string current = get("destination");
        std::vector<std::pair<std::string, std::string>> items = {{"Any iOS Device (arm64)", ""}, {"-", ""}};
        for (const std::string& d : simulatorDevices())
            items.emplace_back(d, "");
        Style header{kSans, 11.5, true, kSecondary};
        const Rect box = drawMenu(anchor.x, anchor.y + anchor.h + 4, items, get("menu-item"));
        text(_cr, box.x + 20, box.y + 48, "", header);
        // Tick the current destination.
        Rect row;
        if (_map->find("menu:" + current, &row)) {
            Style tick{kSans, 12, true, sameName(get("menu-item"), current) ? 0xFFFFFFu : 0x1D1D1Fu};
            text(_cr, row.x + 4, row.centerY(), "\xe2\x9c\x93", tick);
        }
    }

    void runActionsMenu()
    {
        Rect anchor;
        if (!_map || !_map->find("toolbar.run", &anchor))
            throw SourceError("the run menu needs the project window");
        drawMenu(anchor.x - 4, anchor.y + anchor.h + 4,
                 {{"Run", "\xe2\x8c\x98R"}, {"Test", "\xe2\x8c\x98U"}, {"Profile", "\xe2\x8c\x98I"},
                  {"Analyze", "\xe2\x87\xa7\xe2\x8c\x98" "B"}},
                 get("menu-item"));
    }

    // -- a window frame ---------------------------------------------------------

    void trafficLights(double x, double cy)
    {
        const uint32_t colors[] = {0xFF5F57, 0xFEBC2E, 0x28C840};
        for (int i = 0; i < 3; ++i) {
            cairo_arc(_cr, x + i * 20, cy, 6, 0, 2 * M_PI);
            setColor(_cr, colors[i]);
            cairo_fill_preserve(_cr);
            setColor(_cr, 0x000000, 0.12);
            cairo_set_line_width(_cr, 0.6);
            cairo_stroke(_cr);
        }
    }

    // -- the project window -----------------------------------------------------

    void projectWindow()
    {
        fillRect(_cr, Rect{0, kMenuBarHeight, kDesignWidth, kDesignHeight - kMenuBarHeight}, 0xFFFFFF);
        toolbar();
        const bool nav = get("navigator") != "hidden";
        const std::string right = get("right");
        const double editorLeft = nav ? kNavigatorWidth : 0;
        const double editorRight = right == "canvas"      ? kCanvasLeft
                                   : right == "inspector" ? kInspectorLeft
                                   : right == "both"      ? kBothCanvasLeft
                                                          : kDesignWidth;
        if (nav)
            navigator();
        const bool debug = get("debug") == "shown";
        editor(editorLeft, editorRight, debug ? kDebugTop : kDesignHeight);
        if (debug)
            debugArea(editorLeft, editorRight);
        if (right == "canvas")
            canvas(kCanvasLeft, kDesignWidth);
        else if (right == "inspector")
            inspector(kInspectorLeft, kDesignWidth);
        else if (right == "both") {
            canvas(kBothCanvasLeft, kInspectorLeft);
            inspector(kInspectorLeft, kDesignWidth);
        }
        const std::string sheet = get("sheet");
        if (sheet != "none")
            sheetWindow(sheet);
    }

    void toolbar()
    {
        const Rect bar{0, kMenuBarHeight, kDesignWidth, kToolbarBottom - kMenuBarHeight};
        fillRect(_cr, bar, 0xF7F7F8);
        line(_cr, 0, kToolbarBottom - 0.5, kDesignWidth, kToolbarBottom - 0.5, kSeparator);
        const double cy = (kMenuBarHeight + kToolbarBottom) / 2;
        trafficLights(22, cy);
        iconSidebar(_cr, 104, cy, 0x5F5F63);
        note("toolbar.navigator", Rect{90, cy - 14, 28, 28});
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
        note("toolbar.branch", Rect{220, cy - 16, std::max(named.w, branchName.w) + 12, 32});

        // The scheme and the run destination.
        Style chip{kSans, 13, false, 0x1D1D1F};
        double x = 360;
        const double nameW = textWidth(_cr, _lesson.project.name, chip);
        fillRounded(_cr, Rect{x, cy - 13, 0, 0}, 0, 0xFFFFFF);
        iconProject(_cr, x + 4, cy);
        text(_cr, x + 26, cy, _lesson.project.name, chip);
        note("toolbar.scheme", Rect{x, cy - 13, 30 + nameW, 26});
        x += 30 + nameW + 6;
        text(_cr, x, cy, "\xe2\x80\xba", chip);
        x += 14;
        const std::string dest = get("destination");
        const double destW = textWidth(_cr, dest, chip);
        // A phone outline before the destination's name.
        strokeRounded(_cr, Rect{x + 2, cy - 8, 10, 16}, 2.5, 0x4B4B50, 1.2);
        text(_cr, x + 18, cy, dest, chip);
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
        text(_cr, activity.x + 12, cy - (get("progress").empty() ? 0 : 3),
             _lesson.project.name + "  \xe2\x94\x82  " + status, st);
        const std::string progress = get("progress");
        if (!progress.empty()) {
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

    void navigator()
    {
        const double top = kToolbarBottom;
        fillRect(_cr, Rect{0, top, kNavigatorWidth, kDesignHeight - top}, kSidebar);
        note("navigator", Rect{0, top, kNavigatorWidth, kDesignHeight - top});
        line(_cr, kNavigatorWidth - 0.5, top, kNavigatorWidth - 0.5, kDesignHeight, kSeparator);
        // The navigator selector: nine small icons.
        const char* tabs[] = {"project", "source-control", "symbols", "find", "issues", "tests", "debug",
                              "breakpoints", "reports"};
        const std::string current = get("navigator");
        for (int i = 0; i < 9; ++i) {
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
            default:
                for (int k = 0; k < 3; ++k)
                    line(_cr, cx - 6, cy - 5 + k * 5, cx + 6, cy - 5 + k * 5, c, 1.3);
                break;
            }
            note(std::string("navigator.") + tabs[i], Rect{cx - 12, cy - 12, 24, 24});
        }
        line(_cr, 0, top + 26.5, kNavigatorWidth, top + 26.5, kSeparator);
        if (current == "find") {
            findNavigator(top + 27);
            return;
        }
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
        if (focused)
            fillRect(_cr, Rect{query.empty() ? filter.x + 10 : shown.x + shown.w + 1, filter.y + 4, 1.2, 14}, 0x1D1D1F);
        note("navigator.filter", filter);
    }

    // The builds, runs and tests of the project, latest first ("reports":
    // "Build HelloWorld|Run HelloWorld"); selected with "selected
    // report:LABEL".
    void reportNavigator(double top)
    {
        double y = top + 5;
        Style head{kSans, 13, true, 0x1D1D1F};
        iconProject(_cr, 12, y + 12);
        text(_cr, 34, y + 12, _lesson.project.name, head);
        y += kRowHeight + 4;
        const std::string chosen = get("selected");
        for (const std::string& label : splitOn(get("reports"), '|')) {
            const std::string name = "report:" + label;
            const Rect row{6, y, kNavigatorWidth - 12, 40};
            const bool on = sameName(chosen, name);
            if (on)
                fillRounded(_cr, row, 5, kBlue);
            const uint32_t c = on ? 0xFFFFFF : 0x4B4B50;
            const std::string kind = label.substr(0, label.find(' '));
            if (kind == "Run")
                iconPlay(_cr, 30, y + 20, 14, c);
            else if (kind == "Test")
                testDiamondShape(30, y + 20, 6.5, c);
            else {
                // A hammer.
                cairo_save(_cr);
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
            y += 44;
        }
    }

    // The breakpoints of the file in the editor, under its name, each with
    // the function it lies in.
    void breakpointNavigator(double top)
    {
        const std::map<int, bool> breakpoints = breakpointLines();
        if (breakpoints.empty()) {
            Style s{kSans, 13, false, kSecondary};
            text(_cr, kNavigatorWidth / 2, top + 93, "No Breakpoints", s, Align::Center);
            return;
        }
        const std::string file = get("editor");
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
            if (found != _in.files.end())
                for (int l = std::min(number, int(found->second.size())); l >= 1 && function.empty(); --l) {
                    const std::string& t = found->second[size_t(l - 1)];
                    const size_t at = t.find("func ");
                    if (at != std::string::npos)
                        function = t.substr(at + 5, t.find('(', at) - at - 5) + "()";
                }
            const std::string name = "bp:" + file + ":" + std::to_string(number);
            const Rect row{6, y, kNavigatorWidth - 12, 40};
            const bool on = sameName(chosen, name);
            if (on)
                fillRounded(_cr, row, 5, kBlue);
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
    void sourceControlNavigator(double top)
    {
        const bool repositories = get("scm-tab") == "repositories";
        Style t{kSans, 12, false, 0x1D1D1F};
        const Rect seg{20, top + 8, kNavigatorWidth - 40, 22};
        fillRounded(_cr, seg, 6, 0xE4E4E8);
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
        text(_cr, kNavigatorWidth - 12, y + 12, get("current-branch"), branchStyle, Align::Right);
        y += kRowHeight;
        const auto group = [&](const std::string& label, const std::vector<std::string>& items, const std::string& kind) {
            iconFolder(_cr, 28, y + 12, 0x8A8A8E);
            text(_cr, 50, y + 12, label, n);
            note("scm:" + label, Rect{6, y, kNavigatorWidth - 12, kRowHeight});
            y += kRowHeight;
            for (std::string item : items) {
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
        group("Tags", {}, "tag");
        group("Remotes", splitOn(get("remotes"), ','), "remote");
    }

    // The project's tests: each test file's target (its folder), its test
    // class and its test methods, with their last results.
    void testNavigator(double top)
    {
        double y = top + 5;
        Style head{kSans, 13, true, 0x1D1D1F};
        iconProject(_cr, 12, y + 12);
        text(_cr, 34, y + 12, _lesson.project.name, head);
        y += kRowHeight;
        const std::string chosen = get("selected");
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
        std::function<void(const std::vector<ProjectItem>&, const std::string&)> walk =
            [&](const std::vector<ProjectItem>& items, const std::string& folder) {
                for (const ProjectItem& item : items) {
                    if (item.kind == ProjectItem::Kind::Folder) {
                        walk(item.children, item.name);
                        continue;
                    }
                    if (item.name.size() < 11 || item.name.compare(item.name.size() - 11, 11, "Tests.swift") != 0 ||
                        isHidden(item.name))
                        continue;
                    const auto source = _in.files.find(item.name);
                    if (source == _in.files.end())
                        continue;
                    const std::map<int, std::string> diamonds = testDiamonds(item.name, source->second);
                    row(0, folder, "", "", true);
                    for (const auto& [number, state] : diamonds) {
                        const std::string& l = source->second[size_t(number - 1)];
                        const std::string method = testName(l);
                        if (method.empty()) {
                            const size_t at = l.find("class ") + 6;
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

    void testDiamondShape(double cx, double cy, double k, uint32_t c)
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
    void issueNavigator(double top)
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
                const std::string name = "issue-row:" + f + ":" + std::to_string(i.line);
                const Rect row{6, y, kNavigatorWidth - 12, 40};
                const bool on = sameName(selectedRow, name);
                if (on)
                    fillRounded(_cr, row, 5, kBlue);
                issueIcon(38, y + 11, i.error);
                Style ms{kSans, 12, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
                cairo_save(_cr);
                cairo_rectangle(_cr, row.x, row.y, row.w - 4, row.h);
                cairo_clip(_cr);
                PangoLayout* layout = makeLayout(_cr, i.message, ms);
                pango_layout_set_width(layout, int((kNavigatorWidth - 64) * PANGO_SCALE));
                pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                pango_layout_set_height(layout, -2);
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
                cairo_move_to(_cr, 52, y + 4);
                setColor(_cr, ms.color);
                pango_cairo_show_layout(_cr, layout);
                cairo_new_path(_cr);
                g_object_unref(layout);
                cairo_restore(_cr);
                note(name, row);
                y += 42;
            }
        }
    }

    void findNavigator(double top)
    {
        // "Find > Text > Containing": the first word switches to Replace.
        const bool replacing = get("find-mode") == "replace";
        Style crumb{kSans, 12, false, 0x3A3A3C};
        const std::string mode = replacing ? "Replace" : "Find";
        const Rect modeRect = text(_cr, 12, top + 16, mode, crumb);
        note("find.mode", Rect{modeRect.x - 4, top + 4, modeRect.w + 8, 24});
        Style dim{kSans, 12, false, kSecondary};
        text(_cr, modeRect.x + modeRect.w + 6, top + 16, "\xe2\x80\xba  Text  \xe2\x80\xba  Containing", dim);
        double y = top + 32;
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
        if (query.empty())
            return;
        // The matches in the project's files, the found text marked.
        std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>> found;
        int count = 0;
        for (const auto& [name, lines] : _in.files) {
            if (isHidden(name))
                continue;
            std::vector<std::pair<int, std::string>> hits;
            for (size_t i = 0; i < lines.size(); ++i)
                if (containsFolded(lines[i], query))
                    hits.emplace_back(int(i + 1), lines[i]);
            count += int(hits.size());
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
                t.erase(0, t.find_first_not_of(' '));
                t = t.substr(0, 34);
                Style ls{kSans, 12, false, 0x3A3A3C};
                const size_t at = lowered(t).find(lowered(query));
                if (at != std::string::npos) {
                    const double x0 = 32 + textWidth(_cr, t.substr(0, at), ls);
                    const double w = textWidth(_cr, t.substr(0, std::min(t.size(), at + query.size())), ls) -
                                     (x0 - 32);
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
    void packageRows(double y)
    {
        const std::vector<std::string> packages = splitOn(get("packages"), ',');
        if (packages.empty())
            return;
        const std::string chosen = get("selected");
        row(y, 0, "Package Dependencies", "packages", ProjectItem::Kind::Folder, true);
        y += kRowHeight;
        for (const std::string& p : packages) {
            const std::string name = p.substr(0, p.find(' '));
            const Rect r{6, y, kNavigatorWidth - 12, kRowHeight};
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

    double itemRows(const ProjectItem& item, int depth, double y)
    {
        if (!shown(item))
            return y;
        // A project of the workspace ("subprojects": "Pods") shows as one.
        row(y, depth, item.name, depth == 0 ? "subproject" : "", item.kind, !item.children.empty());
        y += kRowHeight;
        for (const ProjectItem& c : item.children)
            y = itemRows(c, depth + 1, y);
        return y;
    }

    // A project item the navigator lists: not hidden (a file the lesson adds
    // later), and with the navigator's filter, one whose name or a
    // descendant's holds the filter's text.
    bool shown(const ProjectItem& item) const
    {
        if (isHidden(item.name))
            return false;
        const std::string filter = get("filter");
        if (filter.empty() || containsFolded(item.name, filter))
            return true;
        return std::any_of(item.children.begin(), item.children.end(), [&](const ProjectItem& c) { return shown(c); });
    }

    // The folders above a project item, from the project: "HelloWorld > Views".
    std::string folderPath(const std::string& name) const
    {
        std::vector<std::string> path;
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
        walk(_lesson.project.items);
        std::string out = _lesson.project.name;
        for (const std::string& p : path)
            out += " \xe2\x80\xba " + p;
        return out;
    }

    // "A > B" with the jump bar's wider spaces.
    static std::string spaced(const std::string& path)
    {
        std::string out;
        const std::string arrow = " \xe2\x80\xba ";
        size_t start = 0;
        for (size_t at = path.find(arrow); at != std::string::npos; at = path.find(arrow, start)) {
            out += path.substr(start, at - start) + "  \xe2\x80\xba  ";
            start = at + arrow.size();
        }
        return out + path.substr(start);
    }

    bool inList(const std::string& key, const std::string& name) const
    {
        const std::vector<std::string> items = splitOn(get(key), ',');
        return std::find(items.begin(), items.end(), name) != items.end();
    }

    bool isHidden(const std::string& name) const
    {
        const std::vector<std::string> hidden = splitOn(get("hidden"), ',');
        return std::find(hidden.begin(), hidden.end(), name) != hidden.end();
    }

    void row(double y, int depth, const std::string& name, const std::string& id, ProjectItem::Kind kind, bool open)
    {
        // The project's own row (the project editor's) is "navigator.root",
        // selected with "selected navigator.root": its folder has its name.
        const bool root = id == "project";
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
                cairo_new_path(_cr);
                cairo_move_to(_cr, x + 1, y + 7);
                cairo_line_to(_cr, x + 7, y + 12);
                cairo_line_to(_cr, x + 1, y + 17);
                cairo_close_path(_cr);
            }
            cairo_fill(_cr);
        }
        const double iconX = x + 12;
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

    // -- the editor ---------------------------------------------------------------

    void editor(double left, double right, double bottom)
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
        if (file.empty()) {
            Style s{kSans, 20, false, 0xB0B0B5};
            text(_cr, (left + right) / 2, (top + bottom) / 2, "No Editor", s, Align::Center);
            return;
        }
        const auto found = _in.files.find(file);
        if (found == _in.files.end())
            throw SourceError("the project has no file \"" + file + "\" to show in the editor");
        Style tab{kSans, 12.5, false, 0x1D1D1F};
        const double tabW = textWidth(_cr, file, tab) + 44;
        const Rect tabRect{left, top, tabW, kTabBarHeight - 1};
        fillRect(_cr, tabRect, 0xFFFFFF);
        line(_cr, left + tabW - 0.5, top, left + tabW - 0.5, top + kTabBarHeight, kSeparator);
        iconCodeFile(_cr, left + 8, top + kTabBarHeight / 2, file);
        text(_cr, left + 28, top + kTabBarHeight / 2, file, tab);
        note("tab:" + file, tabRect);
        const double jy = top + kTabBarHeight;
        fillRect(_cr, Rect{left, jy, right - left, kJumpBarHeight}, 0xFFFFFF);
        line(_cr, left, jy + kJumpBarHeight - 0.5, right, jy + kJumpBarHeight - 0.5, 0xE6E6E8);
        Style jump{kSans, 12, false, 0x5F5F63};
        text(_cr, left + 12, jy + kJumpBarHeight / 2,
             spaced(folderPath(file)) + "  \xe2\x80\xba  " + file + "  \xe2\x80\xba  No Selection",
             jump);

        const double codeTop = jy + kJumpBarHeight + 4;
        const std::vector<std::string>& lines = found->second;
        const std::set<std::string> types = declaredTypes(_in.files);
        int highlight = std::atoi(get("highlight").c_str());
        int caretLine = 0;
        int caretColumn = 0;
        const std::string caret = get("caret");
        if (!caret.empty()) {
            caretLine = std::atoi(caret.c_str());
            const size_t colon = caret.find(':');
            caretColumn = colon == std::string::npos ? 0 : std::atoi(caret.c_str() + colon + 1);
        }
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
        CodeState codeState;
        const bool plain = plainTextFile(file);
        const double codeX = left + kGutterWidth + 8;
        cairo_save(_cr);
        cairo_rectangle(_cr, left, codeTop - 4, right - left, bottom - codeTop + 4);
        cairo_clip(_cr);
        std::vector<std::pair<Issue, Rect>> banners;
        for (size_t i = 0; i < lines.size(); ++i) {
            const double y = codeTop + i * kCodeLineHeight;
            if (y > bottom)
                break;
            const int number = int(i + 1);
            const Issue* issue = nullptr;
            for (const Issue& is : issues)
                if (is.line == number && !issue)
                    issue = &is;
            if (issue)
                fillRect(_cr, Rect{left, y, right - left, kCodeLineHeight}, issue->error ? 0xFFF0F0 : 0xFFF8E6);
            if (number == highlight)
                fillRect(_cr, Rect{left, y, right - left, kCodeLineHeight}, number == stopped ? 0xDDF3DC : 0xE8F1FE);
            Style gutter{kMono, 12, false, number == highlight ? 0x1D1D1Fu : 0xA8A8ADu};
            const auto bp = breakpoints.find(number);
            if (bp != breakpoints.end()) {
                // A breakpoint: a blue tag over the line number, paler when disabled.
                const Rect tag{left + 3, y + 3, kGutterWidth - 5, kCodeLineHeight - 6};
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
                gutter.color = 0xFFFFFF;
                note("breakpoint:" + std::to_string(number), tag);
            }
            text(_cr, left + kGutterWidth - 6, y + kCodeLineHeight / 2, std::to_string(number), gutter, Align::Right);
            note("gutter:" + std::to_string(number), Rect{left, y, kGutterWidth, kCodeLineHeight});
            if (changed.count(number))
                fillRect(_cr, Rect{left + kGutterWidth - 3, y, 3, kCodeLineHeight}, 0x3C7FF0);
            const auto diamond = diamonds.find(number);
            if (diamond != diamonds.end())
                testDiamond(Rect{left + 2, y + 3, 18, kCodeLineHeight - 6}, diamond->second, number);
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
            std::vector<double> byteX;
            const auto sel = selected.find(number);
            if (sel != selected.end()) {
                // Measure first, then draw the selection under the text.
                CodeState probe = codeState;
                cairo_save(_cr);
                cairo_rectangle(_cr, 0, 0, 0, 0);
                cairo_clip(_cr);
                codeLine(codeX, y, lines[i], types, &probe, &byteX, plain, sel->second);
                cairo_restore(_cr);
                for (const auto& [from, to] : sel->second) {
                    const double x1 = to == lines[i].size() + 1 ? byteX[lines[i].size()] + 7 : byteX[to];
                    fillRect(_cr, Rect{byteX[from], y + 2, std::max(2.0, x1 - byteX[from]), kCodeLineHeight - 4},
                             0xB4D7FF);
                }
            }
            codeLine(codeX, y, lines[i], types, &codeState, &byteX, plain,
                     sel != selected.end() ? sel->second : std::vector<std::pair<size_t, size_t>>());
            if (_map)
                _map->addCodeLine(number, lines[i], byteX, y, kCodeLineHeight);
            if (number == caretLine) {
                const size_t col = std::min<size_t>(size_t(std::max(0, caretColumn - 1)), lines[i].size());
                const double cx = byteX[col];
                fillRect(_cr, Rect{cx - 0.5, y + 3, 2, kCodeLineHeight - 6}, 0x1D1D1F);
            }
            if (number == stopped && get("stop-reason") != "-") {
                Style st{kSans, 12, false, 0x1D5E24};
                const std::string reason =
                    get("stop-reason").empty() ? std::string("Thread 1: breakpoint 1.1") : get("stop-reason");
                const double w = textWidth(_cr, reason, st) + 20;
                const Rect banner{right - w - 8, y + 2, w, kCodeLineHeight - 4};
                fillRounded(_cr, banner, 4, 0xBFE6BF);
                text(_cr, banner.x + 10, banner.centerY(), reason, st);
                note("stopped", banner);
            }
            if (issue) {
                Style st{kSans, 12, false, 0x1D1D1F};
                const double w = std::min(right - byteX[lines[i].size()] - 40, textWidth(_cr, issue->message, st) + 36);
                const Rect banner{right - w - 8, y + 2, w, kCodeLineHeight - 4};
                fillRounded(_cr, banner, 4, issue->error ? 0xF9D4D2 : 0xF8E9B8);
                issueIcon(banner.x + 12, banner.centerY(), issue->error);
                cairo_save(_cr);
                cairo_rectangle(_cr, banner.x, banner.y, banner.w - 6, banner.h);
                cairo_clip(_cr);
                text(_cr, banner.x + 24, banner.centerY(), issue->message, st);
                cairo_restore(_cr);
                note("issue:" + std::to_string(number), Rect{banner.x, banner.y, 24, banner.h});
                note("banner:" + std::to_string(number), banner);
                banners.emplace_back(*issue, banner);
            }
        }
        cairo_restore(_cr);
        note("editor", Rect{left, codeTop, right - left, bottom - codeTop});
        // The fix-it of an issue opens below its banner.
        const int fixLine = std::atoi(get("fixit-line").c_str());
        for (const auto& [issue, banner] : banners)
            if (issue.line == fixLine)
                fixItPopover(issue, banner, left);
        if (fixLine > 0 && std::none_of(banners.begin(), banners.end(),
                                        [&](const std::pair<Issue, Rect>& b) { return b.first.line == fixLine; }))
            throw SourceError("the fix-it is for line " + std::to_string(fixLine) + ", which has no issue");
    }

    // A build's log in the editor: its title and result, then a row per
    // task ("log": "Compile ContentView.swift|Link HelloWorld").
    void buildLog(double left, double right, double bottom)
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
        const bool failed = get("status").find("Failed") != std::string::npos;
        Style badge{kSans, 12, true, 0xFFFFFF};
        const std::string result = failed ? "Failed" : "Succeeded";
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
            if (n % 2 == 0)
                fillRect(_cr, row, 0xF7F7F8);
            Style mark{kSans, 13, true, failed && n == 1 ? 0xE5443Au : 0x34A853u};
            text(_cr, row.x + 14, row.centerY(), failed && n == 1 ? "\xe2\x9c\x95" : "\xe2\x9c\x93", mark,
                 Align::Center);
            Style t{kSans, 13, false, 0x1D1D1F};
            text(_cr, row.x + 32, row.centerY(), task, t);
            Style time{kSans, 11.5, false, kSecondary};
            text(_cr, row.x + row.w - 10, row.centerY(), "0." + std::to_string(1 + n % 7) + " seconds", time,
                 Align::Right);
            note("log:" + std::to_string(n), row);
            y += 32;
            if (y > bottom - 32)
                break;
        }
        note("editor", Rect{left, top + kTabBarHeight, right - left, bottom - top - kTabBarHeight});
    }

    // A branch's history in the editor: its commits, newest first
    // ("commits": "message~author~when" separated by "|").
    void history(double left, double right)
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
            const size_t a = entry.find('~');
            const size_t b = a == std::string::npos ? a : entry.find('~', a + 1);
            const std::string message = entry.substr(0, a);
            const std::string author = a == std::string::npos ? "" : entry.substr(a + 1, b - a - 1);
            const std::string when = b == std::string::npos ? "" : entry.substr(b + 1);
            const Rect row{left + 12, y, right - left - 24, 58};
            const bool on = sameName(chosen, "commit:" + std::to_string(n));
            fillRounded(_cr, row, 8, on ? 0xDCE7FB : 0xF7F7F8);
            // The author's initials in a circle.
            cairo_arc(_cr, row.x + 28, row.centerY(), 16, 0, 2 * M_PI);
            setColor(_cr, 0x8E9AAF);
            cairo_fill(_cr);
            std::string initials;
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
            text(_cr, row.x + row.w - 14, row.y + 20, hashes[(n - 1) % 5], hash, Align::Right);
            note("commit:" + std::to_string(n), row);
            y += 66;
        }
        note("editor", Rect{left, top + kTabBarHeight, right - left, kDesignHeight - top - kTabBarHeight});
    }

    // -- the project editor ------------------------------------------------------

    // The project and its targets on the left, the target's tabs along the
    // top ("settings-tab"). General shows the app's identity; Signing &
    // Capabilities shows automatic signing ("auto-signing"), the team
    // ("team"), the bundle identifier and the capabilities added
    // ("capabilities", separated by ","; Background Modes ticks the modes in
    // "background-modes").
    void projectSettings(double left, double right, double bottom)
    {
        const double top = kToolbarBottom;
        const std::string name = _lesson.project.name;
        Style tab{kSans, 12.5, false, 0x1D1D1F};
        const Rect tabRect{left, top, textWidth(_cr, name, tab) + 50, kTabBarHeight - 1};
        fillRect(_cr, tabRect, 0xFFFFFF);
        iconProject(_cr, left + 8, top + kTabBarHeight / 2);
        text(_cr, left + 30, top + kTabBarHeight / 2, name, tab);
        note("tab:" + name, tabRect);
        const double y0 = top + kTabBarHeight;
        fillRect(_cr, Rect{left, y0, right - left, bottom - y0}, 0xFFFFFF);
        // The project and its targets.
        const double listW = 190;
        fillRect(_cr, Rect{left, y0, listW, bottom - y0}, 0xF5F5F7);
        line(_cr, left + listW - 0.5, y0, left + listW - 0.5, bottom, kSeparator);
        Style head{kSans, 11, true, kSecondary};
        Style n{kSans, 13, false, 0x1D1D1F};
        text(_cr, left + 12, y0 + 20, "PROJECT", head);
        iconProject(_cr, left + 14, y0 + 42);
        text(_cr, left + 36, y0 + 42, name, n);
        note("project:" + name, Rect{left + 6, y0 + 30, listW - 12, 24});
        text(_cr, left + 12, y0 + 74, "TARGETS", head);
        const Rect target{left + 6, y0 + 84, listW - 12, 24};
        fillRounded(_cr, target, 5, kBlue);
        fillRounded(_cr, Rect{left + 14, target.centerY() - 8, 16, 16}, 4, 0xFFFFFF);
        iconGlobe(_cr, left + 22, target.centerY(), 5.5, kBlue);
        Style on{kSans, 13, false, 0xFFFFFF};
        text(_cr, left + 36, target.centerY(), name, on);
        note("target:" + name, target);
        // The tabs.
        const double x0 = left + listW;
        static const char* const tabs[] = {"General", "Signing & Capabilities", "Resource Tags", "Info",
                                           "Build Settings", "Build Phases", "Build Rules"};
        Style ts{kSans, 12.5, false, 0x1D1D1F};
        double total = 0;
        for (const char* t : tabs)
            total += textWidth(_cr, t, ts) + 20;
        const std::string current = get("settings-tab");
        double x = x0 + std::max(10.0, (right - x0 - total) / 2);
        const double tabY = y0 + 8;
        for (const char* t : tabs) {
            const double w = textWidth(_cr, t, ts) + 20;
            const Rect r{x, tabY, w, 24};
            const bool chosen = current == t;
            if (chosen)
                fillRounded(_cr, r, 6, 0xE3E3E6);
            Style s = ts;
            s.bold = chosen;
            text(_cr, r.centerX(), r.centerY(), t, s, Align::Center);
            note(std::string("settings-tab:") + t, r);
            x += w;
        }
        line(_cr, x0, tabY + 32.5, right, tabY + 32.5, kSeparator);
        const Rect content{x0, tabY + 33, right - x0, bottom - tabY - 33};
        if (current == "Signing & Capabilities")
            signingSettings(content);
        else if (current == "Build Phases")
            buildPhases(content);
        else
            generalSettings(content);
    }

    // The target's build phases, folded, and a Run Script phase, open, when
    // "run-script" holds its lines (separated by "|"): at the end, or before
    // the phase "run-script-before" names.
    void buildPhases(const Rect& content)
    {
        Style h{kSans, 13, true, 0x1D1D1F};
        Style grey{kSans, 13, false, kSecondary};
        const Rect add{content.x + 16, content.y + 10, 28, 24};
        text(_cr, add.centerX(), add.centerY(), "+", Style{kSans, 18, false, 0x1D1D1F}, Align::Center);
        note("button:+", add);
        line(_cr, content.x, content.y + 44.5, content.x + content.w, content.y + 44.5, 0xE6E6E8);
        int sources = 0;
        int resources = 0;
        std::function<void(const std::vector<ProjectItem>&)> count = [&](const std::vector<ProjectItem>& items) {
            for (const ProjectItem& i : items) {
                const bool code = i.name.size() > 2 && (i.name.compare(i.name.size() - 2, 2, ".m") == 0 ||
                                                        (i.name.size() > 6 &&
                                                         i.name.compare(i.name.size() - 6, 6, ".swift") == 0));
                sources += i.kind == ProjectItem::Kind::File && code;
                resources += i.kind == ProjectItem::Kind::Asset && i.name.find("Preview") == std::string::npos;
                count(i.children);
            }
        };
        count(_lesson.project.items);
        auto items = [](int n) { return " (" + std::to_string(n) + (n == 1 ? " item)" : " items)"); };
        const std::vector<std::pair<std::string, int>> phases = {
            {"Target Dependencies", 0}, {"Run Build Tool Plug-ins", 0}, {"Compile Sources", sources},
            {"Link Binary With Libraries", 0}, {"Copy Bundle Resources", resources}};
        Style arrow{kSans, 10, false, kSecondary};
        const double x = content.x + 24;
        const double w = content.w - 48;
        double y = content.y + 58;
        const std::string script = get("run-script");
        const std::string before = get("run-script-before");
        auto runScript = [&] {
            // Split by hand: the lines keep their indentation.
            std::vector<std::string> lines(1);
            for (char c : script) {
                if (c == '|')
                    lines.emplace_back();
                else
                    lines.back() += c;
            }
            const double rows = double(std::max<size_t>(lines.size(), 3));
            const Rect box{x, y, w, 86 + 18.0 * rows};
            fillRect(_cr, box, 0xFFFFFF);
            strokeRounded(_cr, box, 6, 0xDCDCE0, 1);
            text(_cr, box.x + 14, y + 15, "\xe2\x96\xbc", arrow, Align::Center);
            text(_cr, box.x + 28, y + 15, "Run Script", h);
            note("phase:Run Script", Rect{box.x, box.y, box.w, 30});
            settingRow(box.x + 90, y + 46, "Shell", "/bin/sh", "field:Shell", true);
            const Rect field{box.x + 102, y + 66, box.w - 120, 10 + 18.0 * rows};
            fillRect(_cr, field, 0xFFFFFF);
            strokeRounded(_cr, field, 2, 0xC3C3C7, 1);
            Style mono{kMono, 12.5, false, 0x1D1D1F};
            double ly = field.y + 14;
            int n = 0;
            for (const std::string& l : lines) {
                const Rect r = text(_cr, field.x + 8, ly, l, mono);
                note("script:" + std::to_string(++n), Rect{r.x - 2, ly - 9, std::max(12.0, r.w + 4), 18});
                ly += 18;
            }
            note("script", field);
            y += box.h + 8;
        };
        for (const auto& phase : phases) {
            if (!script.empty() && phase.first == before)
                runScript();
            const Rect row{x, y, w, 30};
            strokeRounded(_cr, row, 6, 0xDCDCE0, 1);
            text(_cr, row.x + 14, row.centerY(), "\xe2\x96\xb6", arrow, Align::Center);
            const Rect t = text(_cr, row.x + 28, row.centerY(), phase.first, h);
            text(_cr, t.x + t.w + 2, row.centerY(), items(phase.second), grey);
            note("phase:" + phase.first, row);
            y += 38;
        }
        if (!script.empty() && std::none_of(phases.begin(), phases.end(),
                                            [&](const auto& p) { return p.first == before; }))
            runScript();
    }

    std::string bundleIdentifier() const
    {
        return get("organization") + "." + _lesson.project.name;
    }

    // A label, right-aligned at `labelRight`, and its value.
    void settingRow(double labelRight, double y, const std::string& label, const std::string& value,
                    const std::string& element, bool field)
    {
        Style l{kSans, 13, false, 0x1D1D1F};
        text(_cr, labelRight, y, label, l, Align::Right);
        const Rect r{labelRight + 12, y - 12, 300, 24};
        if (field) {
            fillRect(_cr, r, 0xFFFFFF);
            cairo_rectangle(_cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
            setColor(_cr, 0xC3C3C7);
            cairo_set_line_width(_cr, 1);
            cairo_stroke(_cr);
            text(_cr, r.x + 6, y, value, l);
        } else {
            text(_cr, r.x, y, value, l);
        }
        note(element, r);
    }

    void sectionTitle(const Rect& content, double y, const std::string& title)
    {
        Style h{kSans, 14, true, 0x1D1D1F};
        Style arrow{kSans, 10, false, kSecondary};
        text(_cr, content.x + 24, y, "\xe2\x96\xbc", arrow, Align::Center);
        text(_cr, content.x + 38, y, title, h);
    }

    void generalSettings(const Rect& content)
    {
        const double labelRight = content.x + 260;
        double y = content.y + 30;
        sectionTitle(content, y, "Supported Destinations");
        y += 34;
        settingRow(labelRight, y, "iPhone", "iOS 17.0", "setting:iPhone", false);
        y += 28;
        settingRow(labelRight, y, "iPad", "iPadOS 17.0", "setting:iPad", false);
        y += 48;
        sectionTitle(content, y, "Identity");
        y += 34;
        settingRow(labelRight, y, "Display Name", "", "field:Display Name", true);
        y += 34;
        settingRow(labelRight, y, "Bundle Identifier", bundleIdentifier(), "field:Bundle Identifier", true);
        y += 34;
        settingRow(labelRight, y, "Version", "1.0", "field:Version", true);
        y += 34;
        settingRow(labelRight, y, "Build", "1", "field:Build", true);
        y += 56;
        frameworksSection(content, y);
    }

    // The target's frameworks, libraries and embedded content ("frameworks":
    // "Alamofire.xcframework=Embed & Sign,…"): a table the learner drops
    // frameworks on ("frameworks"), its rows ("framework:NAME") and their
    // Embed pop-up menus ("embed:NAME").
    void frameworksSection(const Rect& content, double y)
    {
        sectionTitle(content, y, "Frameworks, Libraries, and Embedded Content");
        const std::vector<std::string> entries = splitOn(get("frameworks"), ',');
        const Rect table{content.x + 40, y + 20, content.w - 80, 26.0 + 24.0 * std::max<size_t>(entries.size(), 2) + 26};
        fillRect(_cr, table, 0xFFFFFF);
        strokeRounded(_cr, table, 3, 0xD0D0D4, 1);
        note("frameworks", table);
        Style head{kSans, 12, false, kSecondary};
        Style cell{kSans, 13, false, 0x1D1D1F};
        const double embedX = table.x + table.w - 200;
        text(_cr, table.x + 12, table.y + 13, "Name", head);
        text(_cr, embedX, table.y + 13, "Embed", head);
        line(_cr, table.x, table.y + 26.5, table.x + table.w, table.y + 26.5, 0xE6E6E8);
        double ry = table.y + 27;
        if (entries.empty())
            text(_cr, table.centerX(), ry + 24, "Add frameworks, libraries, and embedded content here", head, Align::Center);
        for (const std::string& e : entries) {
            const size_t eq = e.find('=');
            const std::string name = e.substr(0, eq);
            const std::string embed = eq == std::string::npos ? "Do Not Embed" : e.substr(eq + 1);
            const bool package = name.find('.') == std::string::npos;
            if (package)
                iconPackage(_cr, table.x + 10, ry + 12);
            else
                iconFolder(_cr, table.x + 10, ry + 12, 0x8E8E93);
            text(_cr, table.x + 34, ry + 12, name, cell);
            note("framework:" + name, Rect{table.x + 4, ry, table.w - 8, 24});
            if (!package) {
                const Rect pop{embedX - 6, ry + 2, 150, 20};
                strokeRounded(_cr, pop, 5, 0xC8C8CC, 1);
                text(_cr, pop.x + 8, pop.centerY(), embed, cell);
                text(_cr, pop.x + pop.w - 10, pop.centerY(), "\xe2\x8c\x84", Style{kSans, 10, false, kSecondary},
                     Align::Center);
                note("embed:" + name, pop);
            }
            ry += 24;
        }
        const double by = table.y + table.h - 13;
        line(_cr, table.x, table.y + table.h - 26.5, table.x + table.w, table.y + table.h - 26.5, 0xE6E6E8);
        text(_cr, table.x + 14, by, "+", Style{kSans, 15, false, 0x1D1D1F}, Align::Center);
        note("frameworks.add", Rect{table.x + 4, by - 11, 20, 22});
        text(_cr, table.x + 36, by, "\xe2\x88\x92", Style{kSans, 15, false, 0x1D1D1F}, Align::Center);
    }

    void checkbox(double x, double y, const std::string& label, bool ticked, uint32_t color = 0x1D1D1F)
    {
        const Rect box{x, y - 8, 16, 16};
        fillRounded(_cr, box, 4, ticked ? kBlue : 0xFFFFFF);
        if (ticked) {
            Style tick{kSans, 12, true, 0xFFFFFF};
            text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
        } else {
            strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
        }
        Style l{kSans, 13, false, color};
        const Rect t = text(_cr, x + 24, y, label, l);
        note("checkbox:" + label, Rect{box.x - 2, box.y - 4, t.x + t.w - box.x + 6, 24});
    }

    void signingSettings(const Rect& content)
    {
        // The Capability button and the configurations.
        Style b{kSans, 13, false, 0x1D1D1F};
        const Rect add{content.x + 16, content.y + 10, textWidth(_cr, "+ Capability", b) + 20, 24};
        fillRounded(_cr, add, 6, 0xFFFFFF);
        strokeRounded(_cr, add, 6, 0xC8C8CC, 1);
        text(_cr, add.centerX(), add.centerY(), "+ Capability", b, Align::Center);
        note("button:+ Capability", add);
        double cx = add.x + add.w + 16;
        for (const char* c : {"All", "Debug", "Release"}) {
            const double w = textWidth(_cr, c, b) + 20;
            const Rect r{cx, add.y, w, 24};
            if (std::string(c) == "All")
                fillRounded(_cr, r, 6, 0xE3E3E6);
            text(_cr, r.centerX(), r.centerY(), c, b, Align::Center);
            cx += w;
        }
        line(_cr, content.x, content.y + 44.5, content.x + content.w, content.y + 44.5, 0xE6E6E8);

        const double labelRight = content.x + 260;
        double y = content.y + 74;
        sectionTitle(content, y, "Signing");
        y += 34;
        const bool automatic = get("auto-signing") == "yes";
        checkbox(labelRight + 12, y, "Automatically manage signing", automatic);
        y += 22;
        Style dim{kSans, 11.5, false, kSecondary};
        text(_cr, labelRight + 36, y, "Xcode will create and update profiles, app IDs, and certificates.", dim);
        y += 34;
        // The team's pop-up menu.
        const std::string team = get("team");
        Style l{kSans, 13, false, 0x1D1D1F};
        text(_cr, labelRight, y, "Team", l, Align::Right);
        const double w = std::max(200.0, textWidth(_cr, team, l) + 44);
        const Rect popupRect{labelRight + 12, y - 12, w, 24};
        fillRounded(_cr, popupRect, 5, 0xFFFFFF);
        strokeRounded(_cr, popupRect, 5, 0xC3C3C7, 1);
        text(_cr, popupRect.x + 10, y, team, l);
        fillRounded(_cr, Rect{popupRect.x + popupRect.w - 20, popupRect.y + 3, 16, 18}, 4, kBlue);
        Style arrows{kSans, 9, true, 0xFFFFFF};
        text(_cr, popupRect.x + popupRect.w - 12, y, "\xe2\x8c\x83", arrows, Align::Center);
        note("popup:Team", popupRect);
        y += 36;
        settingRow(labelRight, y, "Bundle Identifier", bundleIdentifier(), "field:Bundle Identifier", true);
        y += 36;
        const bool hasTeam = team != "None" && !team.empty();
        const std::string person = team.substr(0, team.find(" ("));
        settingRow(labelRight, y, "Provisioning Profile", hasTeam ? "Xcode Managed Profile" : "None",
                   "setting:Provisioning Profile", false);
        y += 28;
        settingRow(labelRight, y, "Signing Certificate", hasTeam ? "Apple Development: " + person : "None",
                   "setting:Signing Certificate", false);
        if (!hasTeam) {
            y += 32;
            text(_cr, labelRight, y, "Status", l, Align::Right);
            cairo_arc(_cr, labelRight + 20, y, 7, 0, 2 * M_PI);
            setColor(_cr, 0xE5443A);
            cairo_fill(_cr);
            Style mark{kSans, 10, true, 0xFFFFFF};
            text(_cr, labelRight + 20, y, "!", mark, Align::Center);
            const double h = wrapped(Rect{labelRight + 34, y - 9, 420, 0},
                                     "Signing for \xe2\x80\x9c" + _lesson.project.name +
                                         "\xe2\x80\x9d requires a development team. Select a development team in the "
                                         "Signing & Capabilities editor.",
                                     Style{kSans, 12.5, false, 0x1D1D1F});
            note("setting:Status", Rect{labelRight + 12, y - 12, 440, h + 6});
        }
        y += 48;
        // The capabilities added, each in its section.
        for (const std::string& capability : splitOn(get("capabilities"), ',')) {
            line(_cr, content.x + 16, y - 24.5, content.x + content.w - 16, y - 24.5, 0xE6E6E8);
            sectionTitle(content, y, capability);
            Style x{kSans, 13, false, kSecondary};
            text(_cr, content.x + content.w - 28, y, "\xc3\x97", x, Align::Center);
            note("capability:" + capability, Rect{content.x + 16, y - 14, content.w - 32, 28});
            y += 32;
            if (capability == "Background Modes") {
                const std::vector<std::string> ticked = splitOn(get("background-modes"), ',');
                text(_cr, labelRight, y, "Modes", l, Align::Right);
                for (const char* mode :
                     {"Audio, AirPlay, and Picture in Picture", "Location updates", "Voice over IP",
                      "External accessory communication", "Uses Bluetooth LE accessories", "Background fetch",
                      "Remote notifications", "Background processing"}) {
                    checkbox(labelRight + 12, y, mode,
                             std::find(ticked.begin(), ticked.end(), mode) != ticked.end());
                    y += 24;
                }
            } else {
                text(_cr, labelRight + 12, y, "Added to the app\xe2\x80\x99s entitlements.", dim);
                y += 24;
            }
            y += 40;
        }
    }

    // -- the Organizer -----------------------------------------------------------

    // The Organizer's archives ("archives": "name~date~version" separated by
    // "|", newest first; select one with "selected archive:N") and, over it,
    // the distribution sheet.
    void organizerWindow()
    {
        const Rect win{60, 64, 1214, 660};
        note("organizer", win);
        shadow(_cr, win, 12, 24);
        fillRounded(_cr, win, 12, 0xFFFFFF);
        cairo_save(_cr);
        roundedRect(_cr, win.x, win.y, win.w, win.h, 12);
        cairo_clip(_cr);
        const double sideW = 200;
        fillRect(_cr, Rect{win.x, win.y, sideW, win.h}, 0xEEEEF1);
        fillRect(_cr, Rect{win.x + sideW, win.y, win.w - sideW, 52}, 0xF7F7F8);
        cairo_restore(_cr);
        line(_cr, win.x + sideW + 0.5, win.y, win.x + sideW + 0.5, win.y + win.h, kSeparator);
        line(_cr, win.x + sideW, win.y + 52.5, win.x + win.w, win.y + 52.5, kSeparator);
        trafficLights(win.x + 20, win.y + 26);
        Style title{kSans, 14, true, 0x1D1D1F};
        text(_cr, win.x + sideW + 20, win.y + 26, "Archives", title);
        // The sidebar.
        Style head{kSans, 11, true, kSecondary};
        Style n{kSans, 13, false, 0x1D1D1F};
        double y = win.y + 66;
        const Rect archivesRow{win.x + 8, y - 12, sideW - 16, 24};
        fillRounded(_cr, archivesRow, 5, 0xD5D5DA);
        text(_cr, win.x + 20, y, "Archives", n);
        note("organizer:Archives", archivesRow);
        y += 34;
        text(_cr, win.x + 14, y, "REPORTS", head);
        y += 24;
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
        const double tw = win.x + win.w - detailsW - tx;
        fillRect(_cr, Rect{tx, win.y + 53, tw, 26}, 0xF7F7F8);
        line(_cr, tx, win.y + 79.5, tx + tw, win.y + 79.5, 0xE6E6E8);
        const double cols[] = {tx + 14, tx + tw * 0.45, tx + tw * 0.8};
        text(_cr, cols[0], win.y + 66, "Name", head);
        text(_cr, cols[1], win.y + 66, "Creation Date", head);
        text(_cr, cols[2], win.y + 66, "Version", head);
        const std::string chosen = get("selected");
        int number = 0;
        std::vector<std::string> picked;
        y = win.y + 80;
        for (const std::string& entry : splitOn(get("archives"), '|')) {
            ++number;
            const std::vector<std::string> f = splitOn(entry, '~');
            const Rect row{tx, y, tw, 28};
            const bool on = sameName(chosen, "archive:" + std::to_string(number));
            if (on) {
                fillRect(_cr, row, kBlue);
                picked = f;
            }
            Style s = n;
            s.color = on ? 0xFFFFFF : 0x1D1D1F;
            for (size_t i = 0; i < 3 && i < f.size(); ++i)
                text(_cr, cols[i], row.centerY(), f[i], s);
            note("archive:" + std::to_string(number), row);
            y += 28;
        }
        // The chosen archive's details and actions.
        const double dx = tx + tw;
        line(_cr, dx + 0.5, win.y + 52, dx + 0.5, win.y + win.h, kSeparator);
        if (!picked.empty()) {
            Style big{kSans, 15, true, 0x1D1D1F};
            text(_cr, dx + 20, win.y + 80, picked[0], big);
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
        if (get("sheet") == "distribute")
            distributeSheet(win);
    }

    // How to distribute the archive ("distribute-method"), its upload and
    // the result ("distribute-status").
    void distributeSheet(const Rect& win)
    {
        const Rect s{win.x + win.w / 2 - 330, win.y + 52, 660, 470};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        const std::string status = get("distribute-status");
        Style h{kSans, 15, true, 0x1D1D1F};
        Style dim{kSans, 12, false, kSecondary};
        if (status == "choose") {
            text(_cr, s.x + 30, s.y + 34, "Select a method for distribution:", h);
            static const std::pair<const char*, const char*> methods[] = {
                {"TestFlight & App Store", "Distribute on TestFlight and the App Store."},
                {"TestFlight Internal Only", "Distribute on TestFlight to members of your team."},
                {"Release Testing", "Install on designated devices for testing."},
                {"Enterprise", "Distribute to members of your organization."},
                {"Debugging", "Install on designated devices for debugging."},
                {"Custom", "Choose the distribution settings yourself."}};
            const std::string chosen = get("distribute-method");
            double y = s.y + 62;
            for (const auto& [label, what] : methods) {
                const Rect row{s.x + 24, y, s.w - 48, 50};
                const bool on = sameName(chosen, label);
                if (on)
                    fillRounded(_cr, row, 8, 0xDCE7FB);
                cairo_arc(_cr, row.x + 20, row.centerY(), 7, 0, 2 * M_PI);
                setColor(_cr, on ? kBlue : 0xFFFFFF);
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
        text(_cr, s.centerX(), s.y + 214, "App \xe2\x80\x9c" + _lesson.project.name + "\xe2\x80\x9d successfully uploaded.",
             h, Align::Center);
        text(_cr, s.centerX(), s.y + 242, "After processing, the build appears in App Store Connect and TestFlight.",
             dim, Align::Center);
        note("distribute.result", Rect{s.x + 40, s.y + 110, s.w - 80, 150});
        sheetButtons(s, Previous::None, "Done");
    }

    // -- what the editor marks ---------------------------------------------------

    // Selected text per line, as byte ranges; a range ending one past the
    // line's end takes the line's end of line too. "selection" holds entries
    // separated by ";": "LINE:text" (the text's first place on the line),
    // "LINE" or "FIRST-LAST" (whole lines).
    using Ranges = std::vector<std::pair<size_t, size_t>>;
    using Selections = std::map<int, Ranges>;
    Selections selections(const std::vector<std::string>& lines, const std::string& file) const
    {
        Selections out;
        for (const std::string& entry : splitOn(get("selection"), ';')) {
            const int first = std::atoi(entry.c_str());
            const size_t colon = entry.find(':');
            if (colon != std::string::npos) {
                const std::string wanted = entry.substr(colon + 1);
                const size_t at = first >= 1 && first <= int(lines.size()) ? lines[size_t(first - 1)].find(wanted)
                                                                           : std::string::npos;
                if (wanted.empty() || at == std::string::npos)
                    throw SourceError("line " + std::to_string(first) + " of " + file + " has no \"" + wanted +
                                      "\" to select");
                out[first].emplace_back(at, at + wanted.size());
                continue;
            }
            const size_t dash = entry.find('-');
            const int last = dash == std::string::npos ? first : std::atoi(entry.c_str() + dash + 1);
            if (first < 1 || last < first || last > int(lines.size()))
                throw SourceError("\"" + entry + "\" selects no lines of " + file);
            for (int l = first; l <= last; ++l) {
                const std::string& t = lines[size_t(l - 1)];
                const size_t indent = std::min(t.size(), t.find_first_not_of(' '));
                out[l].emplace_back(l == first ? indent : 0, t.size() + 1);
            }
        }
        return out;
    }

    // Line numbers: "9,12-14".
    static std::set<int> lineSet(const std::string& value)
    {
        std::set<int> out;
        for (const std::string& entry : splitOn(value, ',')) {
            const int first = std::atoi(entry.c_str());
            const size_t dash = entry.find('-');
            const int last = dash == std::string::npos ? first : std::atoi(entry.c_str() + dash + 1);
            for (int l = first; l <= last && l > 0; ++l)
                out.insert(l);
        }
        return out;
    }

    // The breakpoints of the file in the editor: "9,-12" (a minus marks a
    // disabled one); true for an enabled breakpoint.
    std::map<int, bool> breakpointLines() const
    {
        std::map<int, bool> out;
        for (const std::string& entry : splitOn(get("breakpoints"), ',')) {
            const int n = std::atoi(entry.c_str());
            if (n == 0)
                throw SourceError("\"" + entry + "\" is not a line for a breakpoint");
            out[std::abs(n)] = n > 0;
        }
        return out;
    }

    struct Issue {
        std::string file;
        int line = 0;
        bool error = true;
        std::string message;
    };

    // "issues": entries separated by "|", each "FILE:LINE:error:message" or
    // "FILE:LINE:warning:message".
    std::vector<Issue> allIssues() const
    {
        std::vector<Issue> out;
        for (const std::string& entry : splitOn(get("issues"), '|')) {
            Issue i;
            const size_t a = entry.find(':');
            const size_t b = a == std::string::npos ? a : entry.find(':', a + 1);
            const size_t c = b == std::string::npos ? b : entry.find(':', b + 1);
            if (c == std::string::npos)
                throw SourceError("\"" + entry + "\" is not an issue FILE:LINE:error:message or FILE:LINE:warning:message");
            i.file = entry.substr(0, a);
            i.line = std::atoi(entry.c_str() + a + 1);
            const std::string kind = entry.substr(b + 1, c - b - 1);
            if (kind != "error" && kind != "warning")
                throw SourceError("an issue is an error or a warning, not \"" + kind + "\"");
            i.error = kind == "error";
            i.message = entry.substr(c + 1);
            if (!_in.files.count(i.file) || i.line < 1 || i.line > int(_in.files.at(i.file).size()))
                throw SourceError("the issue \"" + entry + "\" names no line of the project's files");
            out.push_back(i);
        }
        return out;
    }

    std::vector<Issue> issuesOf(const std::string& file) const
    {
        std::vector<Issue> out;
        for (const Issue& i : allIssues())
            if (i.file == file)
                out.push_back(i);
        return out;
    }

    void issueIcon(double cx, double cy, bool error)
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
    void fixItPopover(const Issue& issue, const Rect& banner, double left)
    {
        const std::string suggestion = get("fixit");
        Style m{kSans, 12, true, 0x1D1D1F};
        Style sg{kSans, 12, false, 0x1D1D1F};
        const double w = std::max(textWidth(_cr, issue.message, m), textWidth(_cr, suggestion, sg) + 70) + 44;
        const double x = std::max(left + 60, banner.x + banner.w - w);
        const Rect box{x, banner.y, banner.x + banner.w - x, 64};
        shadow(_cr, box, 6, 10);
        fillRounded(_cr, box, 6, issue.error ? 0xF9D4D2 : 0xF8E9B8);
        issueIcon(box.x + 14, box.y + 12, issue.error);
        text(_cr, box.x + 28, box.y + 12, issue.message, m);
        const Rect fixRow{box.x + 6, box.y + 28, box.w - 12, 30};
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
    std::map<int, std::string> testDiamonds(const std::string& file, const std::vector<std::string>& lines) const
    {
        std::map<int, std::string> out;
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
                classLine = int(i + 1);
                continue;
            }
            const std::string name = testName(l);
            if (name.empty())
                continue;
            const auto r = results.find(name);
            const std::string state = r == results.end() ? "none" : r->second;
            out[int(i + 1)] = state;
            anyRunning = anyRunning || state == "running";
            allPassed = allPassed && state == "passed";
            anyFailed = anyFailed || state == "failed";
        }
        if (classLine)
            out[classLine] = anyFailed ? "failed" : anyRunning ? "running" : allPassed && out.size() > 0 ? "passed" : "none";
        return out;
    }

    // "func testSomething()" gives "testSomething".
    static std::string testName(const std::string& l)
    {
        const size_t at = l.find("func test");
        if (at == std::string::npos)
            return "";
        const size_t from = at + 5;
        size_t end = from;
        while (end < l.size() && (std::isalnum(static_cast<unsigned char>(l[end])) || l[end] == '_'))
            ++end;
        return l.substr(from, end - from);
    }

    std::map<std::string, std::string> testResults() const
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

    void testDiamond(const Rect& r, const std::string& state, int number)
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
            cairo_fill_preserve(_cr);
            setColor(_cr, state == "running" ? kBlue : 0x9A9AA0);
            cairo_set_line_width(_cr, 1.4);
            cairo_stroke(_cr);
        }
        if (number > 0)
            note("diamond:" + std::to_string(number), Rect{cx - 10, cy - 10, 20, 20});
    }

    // The completion list under the caret: items separated by "|", each
    // "K:label" with K the kind of symbol (S struct, C class, M method, V
    // variable, K keyword, E enum); the highlighted item ("menu-item", else
    // the first) and "completion-doc" at the bottom.
    void completionList(int caretLine, int caretColumn)
    {
        Rect typed;
        if (caretColumn < 1 || !_map || !_map->find("line:" + std::to_string(caretLine), &typed))
            throw SourceError("the completion list opens at the caret: set \"caret\"");
        struct Item {
            char kind;
            std::string label;
        };
        std::vector<Item> items;
        for (const std::string& entry : splitOn(get("completion"), '|')) {
            if (entry.size() < 3 || entry[1] != ':')
                throw SourceError("\"" + entry + "\" is not a completion K:label");
            items.push_back({entry[0], entry.substr(2)});
        }
        Style ls{kMono, 12.5, false, 0x1D1D1F};
        double w = 260;
        for (const Item& i : items)
            w = std::max(w, textWidth(_cr, i.label, ls) + 60);
        const std::string doc = get("completion-doc");
        const double rowH = 22;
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
            const uint32_t kindColor = i.kind == 'S' || i.kind == 'C' ? 0x8E5CD9
                                       : i.kind == 'M'                 ? 0x3C7FF0
                                       : i.kind == 'V'                 ? 0x34A853
                                       : i.kind == 'E'                 ? 0xF29A38
                                                                       : 0x9A9AA0;
            fillRounded(_cr, Rect{row.x + 6, row.y + 3, 16, 16}, 3, kindColor);
            Style letter{kSans, 10.5, true, 0xFFFFFF};
            text(_cr, row.x + 14, row.centerY(), std::string(1, i.kind), letter, Align::Center);
            Style t = ls;
            t.color = on ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, row.x + 30, row.centerY(), i.label, t);
            note("completion:" + i.label, row);
            y += rowH;
        }
        if (!doc.empty()) {
            line(_cr, box.x, y + 4.5, box.x + box.w, y + 4.5, kSeparator);
            Style d{kSans, 11.5, false, 0x5F5F63};
            text(_cr, box.x + 12, y + 20, doc, d);
        }
    }

    // Quick Help of a symbol ("quick-help": "name|declaration|summary"),
    // in a popover under the element named by "quick-help-at".
    void quickHelpPopover()
    {
        Rect at;
        const std::string where = get("quick-help-at");
        if (!_map || !_map->find(where, &at))
            throw SourceError("Quick Help opens at \"" + where + "\", which the screen does not show");
        const std::vector<std::string> parts = quickHelpParts();
        const double w = 430;
        const Rect box{std::min(at.x - 20, kDesignWidth - w - 10), at.y + at.h + 6, w, 150};
        shadow(_cr, box, 10, 14);
        fillRounded(_cr, box, 10, 0xFFFFFF);
        strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
        note("quick-help", box);
        quickHelpText(Rect{box.x + 16, box.y + 10, box.w - 32, box.h - 20}, parts, true);
    }

    std::vector<std::string> quickHelpParts() const
    {
        std::vector<std::string> parts;
        std::string v = get("quick-help");
        size_t start = 0;
        for (size_t bar = v.find('|'); bar != std::string::npos; bar = v.find('|', start)) {
            parts.push_back(v.substr(start, bar - start));
            start = bar + 1;
        }
        parts.push_back(v.substr(start));
        if (parts.size() != 3)
            throw SourceError("\"quick-help\" is \"name|declaration|summary\"");
        return parts;
    }

    // The name, its declaration and its summary, wrapped in the box.
    void quickHelpText(const Rect& r, const std::vector<std::string>& parts, bool link)
    {
        Style title{kSans, 15, true, 0x1D1D1F};
        text(_cr, r.x, r.y + 10, parts[0], title);
        Style head{kSans, 11, true, kSecondary};
        text(_cr, r.x, r.y + 34, "Declaration", head);
        double y = r.y + 44;
        y += wrapped(Rect{r.x, y, r.w, 0}, parts[1], Style{kMono, 12, false, 0x3A3A3C}) + 8;
        text(_cr, r.x, y + 6, "Summary", head);
        y += 16;
        y += wrapped(Rect{r.x, y, r.w, 0}, parts[2], Style{kSans, 12.5, false, 0x1D1D1F}) + 8;
        if (link) {
            Style l{kSans, 12, false, kBlue};
            const Rect t = text(_cr, r.x, y + 4, "Open in Developer Documentation", l);
            note("link:Open in Developer Documentation", t);
        }
    }

    // Draws a text wrapped to the rectangle's width from its top; gives its
    // height.
    double wrapped(const Rect& r, const std::string& s, const Style& style)
    {
        PangoLayout* layout = makeLayout(_cr, s, style);
        pango_layout_set_width(layout, int(r.w * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        int w = 0;
        int h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        cairo_move_to(_cr, r.x, r.y);
        setColor(_cr, style.color, style.alpha);
        pango_cairo_show_layout(_cr, layout);
        cairo_new_path(_cr);
        g_object_unref(layout);
        return h;
    }

    // One line of code, coloured. Placeholders "<#name#>" show as tokens
    // (their name in a rounded box; a selected one darker). Gives the x of
    // every byte of the line as written.
    void codeLine(double x, double y, const std::string& s, const std::set<std::string>& types, CodeState* state,
                  std::vector<double>* byteX, bool plain, const Ranges& selectedRanges = {})
    {
        std::string shown;
        std::vector<size_t> toShown(s.size() + 1, 0);
        std::vector<std::pair<size_t, size_t>> tokens;  // in shown, with their range as written
        std::vector<bool> tokenSelected;
        for (size_t i = 0; i < s.size();) {
            const size_t end = s.compare(i, 2, "<#") == 0 ? s.find("#>", i + 2) : std::string::npos;
            if (end != std::string::npos) {
                const size_t from = shown.size();
                toShown[i] = toShown[i + 1] = from;
                for (size_t k = i + 2; k < end; ++k) {
                    toShown[k] = shown.size();
                    shown += s[k];
                }
                toShown[end] = toShown[end + 1] = shown.size();
                tokens.emplace_back(from, shown.size());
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
        for (const Span& sp : plain ? std::vector<Span>() : colorize(shown, types, state)) {
            const uint32_t c = tokenColor(sp.token);
            PangoAttribute* a = pango_attr_foreground_new(guint16(((c >> 16) & 255) * 257), guint16(((c >> 8) & 255) * 257),
                                                          guint16((c & 255) * 257));
            a->start_index = guint(sp.from);
            a->end_index = guint(sp.to);
            pango_attr_list_insert(attrs, a);
            if (sp.token == Token::Keyword) {
                PangoAttribute* b = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
                b->start_index = guint(sp.from);
                b->end_index = guint(sp.to);
                pango_attr_list_insert(attrs, b);
            }
        }
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
        int w = 0;
        int h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        std::vector<double> shownX(shown.size() + 1, x);
        for (size_t i = 0; i <= shown.size(); ++i) {
            PangoRectangle pos;
            pango_layout_index_to_pos(layout, int(i), &pos);
            shownX[i] = x + pos.x / double(PANGO_SCALE);
        }
        if (!shown.empty())
            shownX[shown.size()] = x + w;
        for (size_t t = 0; t < tokens.size(); ++t)
            fillRounded(_cr,
                        Rect{shownX[tokens[t].first] - 3, y + 3, shownX[tokens[t].second] - shownX[tokens[t].first] + 6,
                             kCodeLineHeight - 6},
                        4, tokenSelected[t] ? 0x9DC3F7 : 0xD5E3F6);
        cairo_move_to(_cr, x, std::round(y + (kCodeLineHeight - h) / 2.0));
        setColor(_cr, base.color);
        pango_cairo_show_layout(_cr, layout);
        cairo_new_path(_cr);
        byteX->assign(s.size() + 1, x);
        for (size_t i = 0; i <= s.size(); ++i)
            (*byteX)[i] = shownX[toShown[i]];
        g_object_unref(layout);
    }

    void debugArea(double left, double right)
    {
        const Rect bar{left, kDebugTop, right - left, 26};
        fillRect(_cr, bar, 0xF2F2F4);
        line(_cr, left, kDebugTop + 0.5, right, kDebugTop + 0.5, kSeparator);
        line(_cr, left, kDebugTop + 25.5, right, kDebugTop + 25.5, kSeparator);
        iconSidebar(_cr, left + 20, kDebugTop + 13, 0x5F5F63);
        note("debug.toggle", Rect{left + 6, kDebugTop, 28, 26});
        const bool paused = !get("stopped").empty();
        iconPlay(_cr, left + 56, kDebugTop + 13, 12, paused ? 0x3C7FF0 : 0x7D7D82);
        note("debug.continue", Rect{left + 44, kDebugTop, 24, 26});
        if (paused)
            steppingButtons(left + 80, kDebugTop + 13);
        fillRect(_cr, Rect{left, kDebugTop + 26, right - left, kDesignHeight - kDebugTop - 26}, 0xFFFFFF);
        // While the app is paused the variables view takes the left half.
        double consoleLeft = left;
        if (paused) {
            consoleLeft = (left + right) / 2;
            line(_cr, consoleLeft + 0.5, kDebugTop + 26, consoleLeft + 0.5, kDesignHeight, kSeparator);
            Style v{kMono, 12, false, 0x1D1D1F};
            Style t{kMono, 12, false, kSecondary};
            double vy = kDebugTop + 42;
            for (const std::string& entry : splitOn(get("variables"), '|')) {
                const size_t eq = entry.find(" = ");
                const std::string name = entry.substr(0, eq);
                // A disclosure triangle, the kind's badge, then "name = value".
                cairo_move_to(_cr, left + 12, vy - 4);
                cairo_line_to(_cr, left + 18, vy);
                cairo_line_to(_cr, left + 12, vy + 4);
                cairo_close_path(_cr);
                setColor(_cr, 0xA8A8AD);
                cairo_fill(_cr);
                fillRounded(_cr, Rect{left + 24, vy - 7, 14, 14}, 3, 0x8E5CD9);
                Style letter{kSans, 9.5, true, 0xFFFFFF};
                text(_cr, left + 31, vy, "L", letter, Align::Center);
                const Rect nameRect = text(_cr, left + 44, vy, name, v);
                if (eq != std::string::npos)
                    text(_cr, nameRect.x + nameRect.w, vy, " = " + entry.substr(eq + 3), t);
                note("variable:" + name, Rect{left + 6, vy - 9, consoleLeft - left - 12, 18});
                vy += 20;
            }
            note("debug.variables", Rect{left, kDebugTop + 26, consoleLeft - left, kDesignHeight - kDebugTop - 26});
        }
        Style s{kMono, 12.5, false, 0x1D1D1F};
        double y = kDebugTop + 40;
        int n = 0;
        for (const std::string& l : _in.console) {
            text(_cr, consoleLeft + 12, y, l, s);
            note("console:" + std::to_string(++n), Rect{consoleLeft + 8, y - 9, right - consoleLeft - 16, 18});
            y += 18;
        }
        note("debug.console", Rect{consoleLeft, kDebugTop + 26, right - consoleLeft, kDesignHeight - kDebugTop - 26});
    }

    // Step Over, Step Into and Step Out, after Continue in the debug bar.
    void steppingButtons(double x, double cy)
    {
        const uint32_t c = 0x3C7FF0;
        const char* names[] = {"debug.step-over", "debug.step-into", "debug.step-out"};
        for (int i = 0; i < 3; ++i) {
            const double bx = x + i * 28;
            cairo_new_path(_cr);
            if (i == 0) {
                // An arc over a dot.
                cairo_arc(_cr, bx + 7, cy + 1, 6, M_PI, 2 * M_PI);
                setColor(_cr, c);
                cairo_set_line_width(_cr, 1.5);
                cairo_stroke(_cr);
                fillRect(_cr, Rect{bx + 11, cy - 1, 4, 4}, c);
            } else {
                // An arrow down (into) or up (out) over a bar.
                const double dir = i == 1 ? 1 : -1;
                line(_cr, bx + 7, cy - 6 * dir, bx + 7, cy + 2 * dir, c, 1.5);
                cairo_move_to(_cr, bx + 3, cy + (i == 1 ? -1 : 1));
                cairo_line_to(_cr, bx + 7, cy + 4 * dir);
                cairo_line_to(_cr, bx + 11, cy + (i == 1 ? -1 : 1));
                setColor(_cr, c);
                cairo_stroke(_cr);
                line(_cr, bx + 2, cy + 7, bx + 12, cy + 7, c, 1.5);
            }
            note(names[i], Rect{bx - 5, cy - 13, 24, 26});
        }
    }

    // -- the canvas and the inspector ------------------------------------------

    void canvas(double left, double right)
    {
        const double top = kToolbarBottom;
        fillRect(_cr, Rect{left, top, right - left, kDesignHeight - top}, 0xEDEDF0);
        note("canvas", Rect{left, top, right - left, kDesignHeight - top});
        line(_cr, left + 0.5, top, left + 0.5, kDesignHeight, kSeparator);
        Style s{kSans, 12.5, false, 0x3A3A3C};
        fillRect(_cr, Rect{left + 1, top, right - left, kTabBarHeight}, 0xF2F2F4);
        line(_cr, left, top + kTabBarHeight - 0.5, right, top + kTabBarHeight - 0.5, kSeparator);
        text(_cr, left + 14, top + kTabBarHeight / 2, "Preview", s);
        // Live and selectable modes at the bottom.
        const double by = kDesignHeight - 22;
        const Rect live{left + 12, by - 12, 26, 24};
        const Rect select{left + 42, by - 12, 26, 24};
        const bool selectable = get("canvas-mode") == "selectable";
        fillRounded(_cr, selectable ? select : live, 5, 0xD8D8DC);
        iconPlay(_cr, live.centerX(), live.centerY(), 11, selectable ? 0x5F5F63 : kBlue);
        cairo_move_to(_cr, select.centerX() - 5, select.centerY() - 6);
        cairo_line_to(_cr, select.centerX() + 5, select.centerY() + 1);
        cairo_line_to(_cr, select.centerX(), select.centerY() + 2);
        cairo_line_to(_cr, select.centerX() - 2, select.centerY() + 7);
        cairo_close_path(_cr);
        setColor(_cr, selectable ? kBlue : 0x5F5F63);
        cairo_fill(_cr);
        note("canvas.live", live);
        note("canvas.selectable", select);
        const std::string settings = get("canvas-settings");
        Rect settingsButton;
        if (!settings.empty()) {
            // Variants and Device Settings.
            const Rect variants{left + 72, by - 12, 26, 24};
            settingsButton = Rect{left + 102, by - 12, 26, 24};
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    strokeRounded(_cr, Rect{variants.x + 6 + i * 8, variants.y + 5 + j * 8, 6, 6}, 1, 0x5F5F63, 1.2);
            if (settings == "open")
                fillRounded(_cr, settingsButton, 5, 0xD8D8DC);
            for (int k = 0; k < 3; ++k) {
                line(_cr, settingsButton.x + 6, settingsButton.y + 7 + k * 5, settingsButton.x + 20,
                     settingsButton.y + 7 + k * 5, 0x5F5F63, 1.2);
                fillRect(_cr, Rect{settingsButton.x + 8 + k * 4, settingsButton.y + 5.5 + k * 5, 3, 3}, 0x5F5F63);
            }
            note("canvas.variants", variants);
            note("canvas.settings", settingsButton);
        }
        const double cx = (left + right) / 2;
        const double cy = (top + kTabBarHeight + by - 14) / 2;
        const std::string state = get("canvas");
        std::string app = appName(get("preview"));
        device(_cr, cx, cy + 6, 540, app, "canvas", state != "live");
        const std::string chosen = get("canvas-selected");
        if (!chosen.empty()) {
            Rect r;
            if (!_map || !_map->find("canvas:" + chosen, &r))
                throw SourceError("the preview shows no \"" + chosen + "\" to select");
            strokeRounded(_cr, Rect{r.x - 4, r.y - 3, r.w + 8, r.h + 6}, 3, kBlue, 2);
        }

        if (state == "paused" || state == "updating") {
            const Rect pill{cx - 92, top + kTabBarHeight + 14, 184, 30};
            shadow(_cr, pill, 15, 8);
            fillRounded(_cr, pill, 15, 0xFFFFFF);
            Style ps{kSans, 12.5, false, 0x3A3A3C};
            text(_cr, pill.x + 16, pill.centerY(), state == "paused" ? "Preview paused" : "Updating\xe2\x80\xa6", ps);
            // The resume button: a circular arrow.
            const double rx = pill.x + pill.w - 22;
            const double ry = pill.centerY();
            cairo_new_path(_cr);
            cairo_arc(_cr, rx, ry, 7, 0.3, 2 * M_PI - 0.6);
            setColor(_cr, kBlue);
            cairo_set_line_width(_cr, 1.8);
            cairo_stroke(_cr);
            cairo_move_to(_cr, rx + 7, ry - 6);
            cairo_line_to(_cr, rx + 8, ry + 1);
            cairo_line_to(_cr, rx + 1, ry - 2);
            cairo_close_path(_cr);
            cairo_fill(_cr);
            note("canvas.resume", Rect{rx - 12, ry - 12, 24, 24});
        }
    }

    // The canvas's Device Settings: color scheme, orientation and the
    // Dynamic Type slider, in a popover above their button.
    void deviceSettings(const Rect& button)
    {
        const Rect box{button.x - 20, button.y - 218, 300, 210};
        shadow(_cr, box, 10, 14);
        fillRounded(_cr, box, 10, 0xFFFFFF);
        strokeRounded(_cr, box, 10, 0xC4C4C8, 0.8);
        note("canvas.device-settings", box);
        Style h{kSans, 13, true, 0x1D1D1F};
        Style l{kSans, 12.5, false, 0x1D1D1F};
        Style dim{kSans, 11.5, false, kSecondary};
        text(_cr, box.x + 16, box.y + 22, "Device Settings", h);
        double y = box.y + 56;
        const auto segmented = [&](const std::string& label, const char* a, const char* b) {
            text(_cr, box.x + 16, y, label, l);
            const Rect seg{box.x + box.w - 146, y - 11, 130, 22};
            fillRounded(_cr, seg, 6, 0xE4E4E8);
            fillRounded(_cr, Rect{seg.x + 2, seg.y + 2, seg.w / 2 - 2, seg.h - 4}, 5, 0xFFFFFF);
            text(_cr, seg.x + seg.w / 4, seg.centerY(), a, dim, Align::Center);
            text(_cr, seg.x + seg.w * 3 / 4, seg.centerY(), b, dim, Align::Center);
            note("segment:" + label, seg);
            y += 38;
        };
        segmented("Color Scheme", "Light", "Dark");
        segmented("Orientation", "Portrait", "Landscape");
        text(_cr, box.x + 16, y, "Dynamic Type", l);
        const int size = std::atoi(get("dynamic-type").c_str());
        const char* names[] = {"xSmall", "Small", "Medium", "Large", "xLarge", "xxLarge", "xxxLarge"};
        text(_cr, box.x + box.w - 16, y, names[size], dim, Align::Right);
        y += 32;
        const double x0 = box.x + 28;
        const double x1 = box.x + box.w - 28;
        fillRounded(_cr, Rect{x0, y - 2, x1 - x0, 4}, 2, 0xD6D6D9);
        fillRounded(_cr, Rect{x0, y - 2, (x1 - x0) * size / 6, 4}, 2, kBlue);
        note("slider:Dynamic Type", Rect{x0 - 10, y - 12, x1 - x0 + 20, 24});
        for (int i = 0; i <= 6; ++i) {
            const double tx = x0 + (x1 - x0) * i / 6;
            fillRect(_cr, Rect{tx - 1, y + 8, 2, 6}, 0xB4B4B8);
            note("tick:" + std::to_string(i), Rect{tx - 10, y - 10, 20, 20});
        }
        const double kx = x0 + (x1 - x0) * size / 6;
        // A knob being dragged is drawn by the lesson player, not here.
        if (get("slider-knob") == "shown") {
            cairo_arc(_cr, kx, y, 10, 0, 2 * M_PI);
            setColor(_cr, 0xFFFFFF);
            cairo_fill_preserve(_cr);
            setColor(_cr, 0x000000, 0.25);
            cairo_set_line_width(_cr, 1);
            cairo_stroke(_cr);
        }
        note("knob:Dynamic Type", Rect{kx - 11, y - 11, 22, 22});
        Style small{kSans, 10, false, kSecondary};
        text(_cr, x0 - 8, y + 22, "A", small, Align::Center);
        Style big{kSans, 15, false, kSecondary};
        text(_cr, x1 + 8, y + 22, "A", big, Align::Center);
    }

    void inspector(double left, double right)
    {
        const double top = kToolbarBottom;
        fillRect(_cr, Rect{left, top, right - left, kDesignHeight - top}, 0xF7F7F8);
        note("inspector", Rect{left, top, right - left, kDesignHeight - top});
        line(_cr, left + 0.5, top, left + 0.5, kDesignHeight, kSeparator);
        line(_cr, left, top + 26.5, right, top + 26.5, kSeparator);
        const std::string tab = get("inspector");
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
        const std::pair<const char*, std::string> rows[] = {
            {"Name", file.empty() ? _lesson.project.name : file},
            {"Type", file.empty() ? "Project" : file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0
                                                     ? "C Header"
                                                     : "Swift Source"},
            {"Location", "Relative to Group"},
            {"Full Path", "~/Developer/" + _lesson.project.name},
        };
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
    void attributesInspector(double left, double right, double top)
    {
        const std::string kind = get("inspect");
        Style h{kSans, 12.5, true, 0x1D1D1F};
        Style l{kSans, 12, false, kSecondary};
        Style v{kSans, 12, false, 0x1D1D1F};
        if (kind.empty()) {
            Style none{kSans, 12.5, false, kSecondary};
            text(_cr, (left + right) / 2, top + 120, "No Selection", none, Align::Center);
            return;
        }
        double y = top + 46;
        text(_cr, left + 12, y, kind, h);
        y += 30;
        for (const std::string& entry : splitOn(get("attributes"), '|')) {
            const size_t eq = entry.find('=');
            const std::string label = entry.substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
            text(_cr, left + 76, y, label, l, Align::Right);
            const Rect r{left + 84, y - 11, right - left - 96, 22};
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xC8C8CC, 1);
            text(_cr, r.x + 8, r.centerY(), value, v);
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
        const Rect add{left + 12, y - 12, right - left - 24, 24};
        fillRounded(_cr, add, 6, 0xFFFFFF);
        strokeRounded(_cr, add, 6, 0xC8C8CC, 1);
        Style ph{kSans, 12, false, 0xA8A8AD};
        text(_cr, add.x + 10, add.centerY(), "Add Modifier", ph);
        note("inspector:Add Modifier", add);
    }

    // The inspector's tabs: File, History, Quick Help, Attributes.
    void inspectorTabs(double left, double right, double top, const std::string& current)
    {
        const char* tabs[] = {"file", "history", "quick-help", "attributes"};
        const double cx0 = (left + right) / 2 - 45;
        for (int i = 0; i < 4; ++i) {
            const double cx = cx0 + i * 30;
            const double cy = top + 13;
            const uint32_t c = current == tabs[i] ? kBlue : 0x7D7D82;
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
            note(std::string("inspector.") + tabs[i], Rect{cx - 12, cy - 12, 24, 24});
        }
    }

    // -- the simulated device ------------------------------------------------

    // Draws a phone of the given height centred on (cx, cy), showing an app
    // screen, or the home screen for an empty name. `prefix` names the
    // elements ("sim:screen", "canvas:Hello").
    void device(cairo_t* cr, double cx, double cy, double height, const std::string& app, const std::string& prefix,
                bool dim = false)
    {
        const double k = height / kDeviceHeight;
        const double w = kDeviceWidth * k;
        const Rect body{cx - w / 2, cy - height / 2, w, height};
        // Side buttons, body, screen.
        fillRounded(cr, Rect{body.x - 3 * k, body.y + 120 * k, 4 * k, 40 * k}, 2 * k, 0x2C2C2E);
        fillRounded(cr, Rect{body.x - 3 * k, body.y + 175 * k, 4 * k, 60 * k}, 2 * k, 0x2C2C2E);
        fillRounded(cr, Rect{body.x + w - 1 * k, body.y + 190 * k, 4 * k, 90 * k}, 2 * k, 0x2C2C2E);
        fillRounded(cr, body, 54 * k, 0x1C1C1E);
        strokeRounded(cr, body, 54 * k, 0x6E6E73, 2 * k);
        const Rect screen{body.x + 13 * k, body.y + 13 * k, w - 26 * k, height - 26 * k};
        cairo_save(cr);
        roundedRect(cr, screen.x, screen.y, screen.w, screen.h, 42 * k);
        cairo_clip(cr);
        if (app.empty())
            homeScreen(cr, screen, k, prefix);
        else
            appScreen(cr, screen, k, app, prefix);
        if (dim)
            fillRect(cr, screen, 0xFFFFFF, 0.55);
        cairo_restore(cr);
        // The island.
        fillRounded(cr, Rect{cx - 46 * k, screen.y + 11 * k, 92 * k, 27 * k}, 13.5 * k, 0x000000);
        note(prefix + ":device", body);
        note(prefix + ":screen", screen);
    }

    void statusBar(cairo_t* cr, const Rect& screen, double k, uint32_t color)
    {
        Style s{kSans, 15 * k, true, color};
        text(cr, screen.x + 52 * k, screen.y + 25 * k, "9:41", s, Align::Center);
        // Signal bars and the battery.
        for (int i = 0; i < 4; ++i)
            fillRounded(cr, Rect{screen.x + screen.w - 86 * k + i * 5 * k, screen.y + (28 - 3 * i) * k, 3.2 * k,
                                 (4 + 3 * i) * k},
                        1 * k, color);
        strokeRounded(cr, Rect{screen.x + screen.w - 50 * k, screen.y + 19 * k, 24 * k, 12 * k}, 3.5 * k, color, 1 * k,
                      0.5);
        fillRounded(cr, Rect{screen.x + screen.w - 48 * k, screen.y + 21 * k, 20 * k, 8 * k}, 2 * k, color);
    }

    void homeScreen(cairo_t* cr, const Rect& screen, double k, const std::string& prefix)
    {
        cairo_pattern_t* g = cairo_pattern_create_linear(0, screen.y, 0, screen.y + screen.h);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.42, 0.85);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.86, 0.42, 0.62);
        cairo_rectangle(cr, screen.x, screen.y, screen.w, screen.h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        statusBar(cr, screen, k, 0xFFFFFF);
        struct AppIcon {
            const char* name;
            uint32_t color;
        };
        const AppIcon icons[] = {{"FaceTime", 0x34C759}, {"Calendar", 0xFFFFFF}, {"Photos", 0xFFFFFF},
                                 {"Camera", 0x8E8E93},   {"Mail", 0x1E90FF},     {"Notes", 0xFFD60A},
                                 {"Reminders", 0xFFFFFF}, {"Clock", 0x1C1C1E},   {"Maps", 0x63C27A},
                                 {"Weather", 0x4AA3F0},  {"Settings", 0x8E8E93}, {nullptr, 0}};
        const double icon = 58 * k;
        const double gapX = (screen.w - 4 * icon) / 5;
        Style label{kSans, 10.5 * k, false, 0xFFFFFF};
        for (int i = 0; i < 12; ++i) {
            const double x = screen.x + gapX + (i % 4) * (icon + gapX);
            const double y = screen.y + 70 * k + (i / 4) * (icon + 28 * k);
            const Rect r{x, y, icon, icon};
            if (!icons[i].name) {
                // The lesson's app, last on the third row.
                cairo_pattern_t* a = cairo_pattern_create_linear(0, y, 0, y + icon);
                cairo_pattern_add_color_stop_rgb(a, 0, 0.35, 0.62, 1.0);
                cairo_pattern_add_color_stop_rgb(a, 1, 0.10, 0.36, 0.90);
                roundedRect(cr, x, y, icon, icon, 13 * k);
                cairo_set_source(cr, a);
                cairo_fill(cr);
                cairo_pattern_destroy(a);
                iconGlobe(cr, x + icon / 2, y + icon / 2, icon * 0.28, 0xFFFFFF);
                text(cr, x + icon / 2, y + icon + 10 * k, _lesson.project.name, label, Align::Center);
                note(prefix + ":icon", r);
                continue;
            }
            fillRounded(cr, r, 13 * k, icons[i].color);
            switch (i) {
            case 1: {
                Style d{kSans, 26 * k, false, 0x1D1D1F};
                Style m{kSans, 9 * k, true, 0xFF3B30};
                text(cr, x + icon / 2, y + 14 * k, "MONDAY", m, Align::Center);
                text(cr, x + icon / 2, y + 36 * k, "15", d, Align::Center);
                break;
            }
            case 2:
                for (int p = 0; p < 6; ++p) {
                    cairo_save(cr);
                    cairo_translate(cr, x + icon / 2, y + icon / 2);
                    cairo_rotate(cr, p * M_PI / 3);
                    const uint32_t petals[] = {0xFF9500, 0xFFCC00, 0x34C759, 0x5AC8FA, 0xAF52DE, 0xFF2D55};
                    fillRounded(cr, Rect{-5 * k, -20 * k, 10 * k, 18 * k}, 5 * k, petals[p], 0.85);
                    cairo_restore(cr);
                }
                break;
            case 3:
                fillRounded(cr, Rect{x + 12 * k, y + 19 * k, icon - 24 * k, 24 * k}, 5 * k, 0x3A3A3C);
                cairo_arc(cr, x + icon / 2, y + 31 * k, 8 * k, 0, 2 * M_PI);
                setColor(cr, 0xD1D1D6);
                cairo_fill(cr);
                break;
            case 4:
                fillRounded(cr, Rect{x + 12 * k, y + 18 * k, icon - 24 * k, 22 * k}, 3 * k, 0xFFFFFF);
                line(cr, x + 12 * k, y + 18 * k, x + icon / 2, y + 31 * k, 0x1E90FF, 2 * k);
                line(cr, x + icon - 12 * k, y + 18 * k, x + icon / 2, y + 31 * k, 0x1E90FF, 2 * k);
                break;
            case 5:
                fillRect(cr, Rect{x, y + 16 * k, icon, icon - 16 * k}, 0xFFFFFF);
                for (int l = 0; l < 3; ++l)
                    line(cr, x + 8 * k, y + (28 + 9 * l) * k, x + icon - 8 * k, y + (28 + 9 * l) * k, 0xD1D1D6, 1 * k);
                break;
            case 6:
                for (int l = 0; l < 3; ++l) {
                    const uint32_t dots[] = {0xFF9500, 0x007AFF, 0xFF3B30};
                    cairo_arc(cr, x + 14 * k, y + (17 + 12 * l) * k, 4 * k, 0, 2 * M_PI);
                    setColor(cr, dots[l]);
                    cairo_fill(cr);
                    line(cr, x + 23 * k, y + (17 + 12 * l) * k, x + icon - 9 * k, y + (17 + 12 * l) * k, 0xD1D1D6,
                         1.5 * k);
                }
                break;
            case 7:
                cairo_arc(cr, x + icon / 2, y + icon / 2, 22 * k, 0, 2 * M_PI);
                setColor(cr, 0xFFFFFF);
                cairo_fill(cr);
                line(cr, x + icon / 2, y + icon / 2, x + icon / 2, y + 14 * k, 0x1D1D1F, 2 * k);
                line(cr, x + icon / 2, y + icon / 2, x + icon / 2 + 12 * k, y + icon / 2 + 4 * k, 0x1D1D1F, 2 * k);
                break;
            case 8:
                line(cr, x + 8 * k, y + icon - 10 * k, x + icon - 10 * k, y + 8 * k, 0xFFFFFF, 5 * k);
                line(cr, x + 8 * k, y + 20 * k, x + icon - 16 * k, y + icon - 6 * k, 0xF5D76E, 4 * k);
                break;
            case 9:
                cairo_arc(cr, x + 24 * k, y + 24 * k, 10 * k, 0, 2 * M_PI);
                setColor(cr, 0xFFD60A);
                cairo_fill(cr);
                fillRounded(cr, Rect{x + 16 * k, y + 30 * k, 32 * k, 14 * k}, 7 * k, 0xFFFFFF);
                break;
            case 10:
                for (int t = 0; t < 8; ++t) {
                    cairo_save(cr);
                    cairo_translate(cr, x + icon / 2, y + icon / 2);
                    cairo_rotate(cr, t * M_PI / 4);
                    fillRect(cr, Rect{-3 * k, -19 * k, 6 * k, 8 * k}, 0xD1D1D6);
                    cairo_restore(cr);
                }
                cairo_arc(cr, x + icon / 2, y + icon / 2, 13 * k, 0, 2 * M_PI);
                setColor(cr, 0xD1D1D6);
                cairo_set_line_width(cr, 5 * k);
                cairo_stroke(cr);
                break;
            default:
                cairo_arc(cr, x + icon / 2, y + icon / 2, 14 * k, 0, 2 * M_PI);
                setColor(cr, 0xFFFFFF);
                cairo_fill(cr);
                break;
            }
            text(cr, x + icon / 2, y + icon + 10 * k, icons[i].name, label, Align::Center);
        }
        // The dock.
        const Rect dock{screen.x + 12 * k, screen.y + screen.h - 104 * k, screen.w - 24 * k, 86 * k};
        fillRounded(cr, dock, 30 * k, 0xFFFFFF, 0.3);
        const uint32_t dockColors[] = {0x34C759, 0x1E90FF, 0x34C759, 0xFF2D55};
        for (int i = 0; i < 4; ++i) {
            const double x = dock.x + (dock.w - 4 * icon) / 5 * (i + 1) + i * icon;
            fillRounded(cr, Rect{x, dock.y + 14 * k, icon, icon}, 13 * k, dockColors[i]);
        }
    }

    static bool isRowKind(const std::string& kind)
    {
        return kind == "row" || kind == "toggle" || kind == "field" || kind == "picker" || kind == "stepper" ||
               kind == "segmented";
    }

    // A SwiftUI shape, filled or outlined, in its colour, `h` high.
    static Rect shape(cairo_t* cr, const AppElement& e, double cx, double y, double h, double k)
    {
        static const std::map<std::string, uint32_t> colors = {
            {"blue", 0x007AFF},   {"orange", 0xFF9500}, {"green", 0x34C759}, {"red", 0xFF3B30},
            {"purple", 0xAF52DE}, {"yellow", 0xFFCC00}, {"gray", 0x8E8E93}, {"black", 0x000000}};
        const auto c = colors.find(e.color);
        const uint32_t rgb = c == colors.end() ? 0x007AFF : c->second;
        const double w = e.value == "circle" ? h : e.value == "capsule" ? h * 2.2 : h * 1.5;
        const Rect r{cx - w / 2, y, w, h};
        const double line = 4 * k;
        const double in = e.stroke ? line / 2 : 0;
        const Rect body{r.x + in, r.y + in, r.w - 2 * in, r.h - 2 * in};
        cairo_new_path(cr);
        if (e.value == "circle")
            cairo_arc(cr, body.centerX(), body.centerY(), body.h / 2, 0, 2 * M_PI);
        else if (e.value == "capsule")
            roundedRect(cr, body.x, body.y, body.w, body.h, body.h / 2);
        else if (e.value == "rounded")
            roundedRect(cr, body.x, body.y, body.w, body.h, 16 * k);
        else
            cairo_rectangle(cr, body.x, body.y, body.w, body.h);
        setColor(cr, rgb);
        if (e.stroke) {
            cairo_set_line_width(cr, line);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
        return r;
    }

    void appScreen(cairo_t* cr, const Rect& screen, double k, const std::string& appName_, const std::string& prefix)
    {
        // The preview follows the canvas's Dynamic Type size (Large, 3, by default).
        static const double textScales[] = {0.82, 0.88, 0.94, 1.0, 1.12, 1.24, 1.36};
        const double ts = prefix == "canvas" ? textScales[std::atoi(get("dynamic-type").c_str())] : 1.0;
        const auto found = _lesson.apps.find(appName_);
        if (found == _lesson.apps.end())
            throw SourceError("the lesson has no app screen \"" + appName_ + "\"");
        bool grouped = false;
        const AppElement* navTitle = nullptr;
        const AppElement* back = nullptr;
        bool listed = false;
        for (const AppElement& e : found->second) {
            grouped = grouped || e.kind == "grouped";
            listed = listed || isRowKind(e.kind);
            if (e.kind == "navtitle")
                navTitle = &e;
            else if (e.kind == "back")
                back = &e;
        }
        fillRect(cr, screen, grouped ? 0xF2F2F7 : 0xFFFFFF);
        statusBar(cr, screen, k, 0x000000);
        const double cx = screen.x + screen.w / 2;
        // A navigation bar: the back button, then the large title.
        double top = screen.y;
        if (back || navTitle) {
            top = screen.y + 54 * k;
            if (back) {
                Style s{kSans, 17 * k, false, 0x007AFF};
                Style chevron{kSans, 24 * k, false, 0x007AFF};
                const Rect c = text(cr, screen.x + 10 * k, top + 16 * k, "\xe2\x80\xb9", chevron);
                const Rect t = text(cr, c.x + c.w + 4 * k, top + 16 * k, back->value, s);
                note(prefix + ":back", Rect{c.x - 4 * k, top, t.x + t.w - c.x + 8 * k, 32 * k});
            }
            top += 32 * k;
            if (navTitle) {
                Style s{kSans, 32 * k, true, 0x000000};
                note(prefix + ":" + navTitle->value, text(cr, screen.x + 18 * k, top + 22 * k, navTitle->value, s));
                top += 52 * k;
            }
        }
        // A SwiftUI stack: centred vertically, 8 points apart. A list's rows
        // start at the top, one under the other.
        struct Item {
            const AppElement* e;
            double h;
            double y = 0;
        };
        std::vector<Item> items;
        std::vector<const AppElement*> tabs;
        double total = 0;
        for (const AppElement& e : found->second) {
            if (e.kind == "navtitle" || e.kind == "back" || e.kind == "grouped")
                continue;
            if (e.kind == "tab") {
                tabs.push_back(&e);
                continue;
            }
            double h = 22;
            if (e.kind == "title")
                h = 40;
            else if (e.kind == "symbol")
                h = e.size > 0 ? e.size : 44;
            else if (e.kind == "button" || e.kind == "field" || e.kind == "toggle" || e.kind == "slider" ||
                     e.kind == "stepper" || e.kind == "picker" || e.kind == "segmented")
                h = 44;
            else if (e.kind == "row")
                h = 46;
            else if (e.kind == "image" || e.kind == "shape")
                h = e.size > 0 ? e.size : e.kind == "image" ? 150 : 100;
            else if (e.kind == "spacer")
                h = std::atof(e.value.c_str()) > 0 ? std::atof(e.value.c_str()) : 40;
            else if (e.kind == "caption")
                h = 18;
            if (e.kind == "title" || e.kind == "text" || e.kind == "caption")
                h *= ts;
            items.push_back({&e, h * k});
        }
        // A List or a Form (grouped) starts at the top, like rows under a
        // navigation title.
        const bool fromTop = grouped || (navTitle && listed);
        const auto gap = [&](size_t i) {
            if (i == 0)
                return 0.0;
            return fromTop && isRowKind(items[i - 1].e->kind) && isRowKind(items[i].e->kind) ? 0.0 : 8 * k;
        };
        for (size_t i = 0; i < items.size(); ++i)
            total += items[i].h + gap(i);
        // A tab bar takes the bottom of the screen; the stack is centred above it.
        const double tabBar = tabs.empty() ? 0 : 83 * k;
        const double bottom = screen.y + screen.h - tabBar - 20 * k;
        double at = fromTop ? top + (grouped ? 12 * k : 0) : top + (bottom - top - total) / 2;
        if (!navTitle && !back)
            at = fromTop ? screen.y + 60 * k : screen.y + (screen.h - tabBar - total) / 2;
        for (size_t i = 0; i < items.size(); ++i) {
            at += gap(i);
            items[i].y = at;
            at += items[i].h;
        }
        // Rows of a grouped form sit on white cards, one per run of rows.
        const double inset = grouped ? 16 * k : 0;
        for (size_t i = 0; grouped && i < items.size();) {
            if (!isRowKind(items[i].e->kind)) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j + 1 < items.size() && isRowKind(items[j + 1].e->kind) && gap(j + 1) == 0)
                ++j;
            const Rect card{screen.x + inset, items[i].y, screen.w - 2 * inset, items[j].y + items[j].h - items[i].y};
            fillRounded(cr, card, 10 * k, 0xFFFFFF);
            i = j + 1;
        }
        const double left = screen.x + inset + 20 * k;
        const double right = screen.x + screen.w - inset;
        for (size_t i = 0; i < items.size(); ++i) {
            const AppElement& e = *items[i].e;
            const double y = items[i].y;
            const double h = items[i].h;
            Rect r{screen.x + 16 * k, y, screen.w - 32 * k, h};
            if (e.kind == "title") {
                Style s{kSans, 30 * k * ts, true, 0x000000};
                r = text(cr, cx, y + h / 2, e.value, s, Align::Center);
            } else if (e.kind == "text" || e.kind == "caption") {
                Style s{kSans, (e.kind == "text" ? 17 : 13) * k * ts, false, e.kind == "text" ? 0x000000u : 0x8A8A8Eu};
                r = text(cr, cx, y + h / 2, e.value, s, Align::Center);
            } else if (e.kind == "symbol") {
                symbol(cr, e.value, cx, y + h / 2, h * 18 / 44, 0x007AFF);
                r = Rect{cx - h * 20 / 44, y, h * 40 / 44, h};
            } else if (e.kind == "button") {
                Style s{kSans, 17 * k * ts, false, 0x007AFF};
                const Rect b = text(cr, cx, y + h / 2, e.value, s, Align::Center);
                r = Rect{b.x - 10 * k, y, b.w + 20 * k, h};
            } else if (e.kind == "field") {
                const Rect f{left, y + 4 * k, right - left - 20 * k, h - 8 * k};
                if (!grouped) {
                    fillRounded(cr, f, 6 * k, 0xFFFFFF);
                    strokeRounded(cr, f, 6 * k, 0xC7C7CC, 1 * k);
                }
                Style s{kSans, 16 * k, false, e.filled ? 0x000000u : 0xC4C4C7u};
                text(cr, f.x + (grouped ? 0 : 10 * k), f.centerY(), e.value, s);
                r = f;
            } else if (e.kind == "toggle") {
                Style s{kSans, 17 * k, false, 0x000000};
                text(cr, left, y + h / 2, e.value, s);
                const Rect t{right - 72 * k, y + h / 2 - 15 * k, 51 * k, 31 * k};
                fillRounded(cr, t, 15.5 * k, e.off ? 0xE9E9EB : 0x34C759);
                cairo_arc(cr, e.off ? t.x + 15.5 * k : t.x + t.w - 15.5 * k, t.centerY(), 13.5 * k, 0, 2 * M_PI);
                setColor(cr, 0xFFFFFF);
                cairo_fill(cr);
                r = t;  // the switch is what is tapped
            } else if (e.kind == "row") {
                Style s{kSans, 17 * k, false, 0x000000};
                text(cr, left, y + h / 2, e.value, s);
                if (!fromTop)
                    line(cr, left, y + h, screen.x + screen.w, y + h, 0xE5E5EA, 1 * k);
                if (!e.plain) {
                    Style chevron{kSans, 17 * k, true, 0xC4C4C7};
                    text(cr, right - 20 * k, y + h / 2, "\xe2\x80\xba", chevron, Align::Right);
                }
            } else if (e.kind == "picker") {
                Style s{kSans, 17 * k, false, 0x000000};
                text(cr, left, y + h / 2, e.value, s);
                Style v{kSans, 17 * k, false, 0x8A8A8E};
                const Rect chosen = text(cr, right - 34 * k, y + h / 2, e.detail, v, Align::Right);
                // The up and down chevrons of a menu-style picker.
                const double ax = right - 24 * k;
                for (int dir : {-1, 1}) {
                    cairo_move_to(cr, ax - 4 * k, y + h / 2 + dir * 2 * k);
                    cairo_line_to(cr, ax, y + h / 2 + dir * 6 * k);
                    cairo_line_to(cr, ax + 4 * k, y + h / 2 + dir * 2 * k);
                    setColor(cr, 0x8A8A8E);
                    cairo_set_line_width(cr, 1.6 * k);
                    cairo_stroke(cr);
                }
                note(prefix + ":" + e.detail, Rect{chosen.x, y, right - 16 * k - chosen.x, h});
                r = Rect{left, y, right - left - 20 * k, h};
            } else if (e.kind == "stepper") {
                Style s{kSans, 17 * k, false, 0x000000};
                text(cr, left, y + h / 2, e.value, s);
                const Rect box{right - 114 * k, y + h / 2 - 16 * k, 94 * k, 32 * k};
                fillRounded(cr, box, 8 * k, 0xE9E9EB);
                line(cr, box.centerX(), box.y + 7 * k, box.centerX(), box.y + box.h - 7 * k, 0xC4C4C7, 1 * k);
                line(cr, box.x + box.w / 4 - 7 * k, box.centerY(), box.x + box.w / 4 + 7 * k, box.centerY(), 0x000000,
                     2 * k);
                iconPlus(cr, box.x + box.w * 3 / 4, box.centerY(), 16 * k, 0x000000);
                note(prefix + ":-", Rect{box.x, box.y, box.w / 2, box.h});
                note(prefix + ":+", Rect{box.centerX(), box.y, box.w / 2, box.h});
                r = Rect{left, y, right - left - 20 * k, h};
            } else if (e.kind == "segmented") {
                // Equal segments in a grey track; the chosen one on a white pill.
                std::vector<std::string> segments = splitOn(e.value, '|');
                const Rect track{left - 4 * k, y + h / 2 - 15 * k, right - left - 12 * k, 30 * k};
                fillRounded(cr, track, 8 * k, 0xE3E3E8);
                const double w = track.w / double(segments.size());
                for (size_t n = 0; n < segments.size(); ++n) {
                    std::string label = segments[n];
                    const bool chosen = !label.empty() && label[0] == '*';
                    if (chosen)
                        label.erase(0, 1);
                    const Rect seg{track.x + w * double(n), track.y, w, track.h};
                    if (chosen)
                        fillRounded(cr, Rect{seg.x + 2 * k, seg.y + 2 * k, seg.w - 4 * k, seg.h - 4 * k}, 7 * k,
                                    0xFFFFFF);
                    else if (n > 0 && (segments[n - 1].empty() || segments[n - 1][0] != '*'))
                        line(cr, seg.x, seg.y + 8 * k, seg.x, seg.y + seg.h - 8 * k, 0xC4C4C7, 1 * k);
                    Style s{kSans, 13 * k, chosen, 0x000000};
                    text(cr, seg.centerX(), seg.centerY(), label, s, Align::Center);
                    note(prefix + ":" + label, seg);
                }
                r = track;
            } else if (e.kind == "slider") {
                const double x0 = screen.x + 28 * k;
                const double x1 = screen.x + screen.w - 28 * k;
                const double kx = x0 + (x1 - x0) * std::atof(e.value.c_str());
                fillRounded(cr, Rect{x0, y + h / 2 - 2 * k, x1 - x0, 4 * k}, 2 * k, 0xE5E5EA);
                fillRounded(cr, Rect{x0, y + h / 2 - 2 * k, kx - x0, 4 * k}, 2 * k, 0x007AFF);
                cairo_arc(cr, kx, y + h / 2, 13 * k, 0, 2 * M_PI);
                setColor(cr, 0xFFFFFF);
                cairo_fill_preserve(cr);
                setColor(cr, 0x000000, 0.2);
                cairo_set_line_width(cr, 1 * k);
                cairo_stroke(cr);
                note(prefix + ":slider", Rect{x0, y, x1 - x0, h});
                note(prefix + ":knob", Rect{kx - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
                note(prefix + ":slider-start", Rect{x0 - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
                note(prefix + ":slider-end", Rect{x1 - 14 * k, y + h / 2 - 14 * k, 28 * k, 28 * k});
            } else if (e.kind == "shape") {
                r = shape(cr, e, cx, y, h, k);
            } else if (e.kind == "image") {
                const Rect img{e.circle ? cx - h / 2 : cx - h * 2 / 3, y, e.circle ? h : h * 4 / 3, h};
                cairo_pattern_t* g = cairo_pattern_create_linear(img.x, img.y, img.x + img.w, img.y + img.h);
                cairo_pattern_add_color_stop_rgb(g, 0, 0.99, 0.75, 0.35);
                cairo_pattern_add_color_stop_rgb(g, 1, 0.95, 0.40, 0.45);
                if (e.circle)
                    cairo_arc(cr, img.centerX(), img.centerY(), h / 2, 0, 2 * M_PI);
                else
                    roundedRect(cr, img.x, img.y, img.w, img.h, 14 * k);
                cairo_set_source(cr, g);
                cairo_fill(cr);
                cairo_pattern_destroy(g);
                r = img;
            }
            // Rows of a list are parted by a line, inset like their text.
            if (fromTop && isRowKind(e.kind) && i + 1 < items.size() && gap(i + 1) == 0)
                line(cr, left, y + h, right, y + h, 0xE5E5EA, 1 * k);
            if (!e.value.empty() && e.kind != "slider" && e.kind != "segmented")
                note(prefix + ":" + e.value, r);
            else if (e.kind == "image" || e.kind == "shape")
                note(prefix + ":" + e.kind, r);
        }
        if (!tabs.empty()) {
            const Rect bar{screen.x, screen.y + screen.h - tabBar, screen.w, tabBar};
            fillRect(cr, bar, 0xF7F7F7);
            line(cr, bar.x, bar.y, bar.x + bar.w, bar.y, 0xD1D1D6, 1 * k);
            const double w = bar.w / static_cast<double>(tabs.size());
            for (size_t i = 0; i < tabs.size(); ++i) {
                const AppElement& e = *tabs[i];
                const Rect cell{bar.x + w * static_cast<double>(i), bar.y, w, 49 * k};
                const uint32_t colour = e.selected ? 0x007AFF : 0x8E8E93;
                symbol(cr, e.symbol, cell.centerX(), cell.y + 18 * k, 11 * k, colour);
                Style s{kSans, 10 * k, false, colour};
                text(cr, cell.centerX(), cell.y + 39 * k, e.value, s, Align::Center);
                note(prefix + ":" + e.value, cell);
            }
        }
        // The home indicator.
        fillRounded(cr, Rect{cx - 67 * k, screen.y + screen.h - 14 * k, 134 * k, 5 * k}, 2.5 * k, 0x000000);
    }

    // -- the welcome window -------------------------------------------------

    void welcomeWindow()
    {
        const Rect win{217, 120, 900, 520};
        note("welcome", win);
        shadow(_cr, win, 12, 24);
        fillRounded(_cr, win, 12, 0xFFFFFF);
        // The recent projects on the right.
        cairo_save(_cr);
        roundedRect(_cr, win.x, win.y, win.w, win.h, 12);
        cairo_clip(_cr);
        fillRect(_cr, Rect{win.x + 580, win.y, 320, win.h}, 0xF3F2F7);
        cairo_restore(_cr);
        line(_cr, win.x + 580.5, win.y, win.x + 580.5, win.y + win.h, kSeparator);
        trafficLights(win.x + 20, win.y + 20);
        const double cx = win.x + 290;
        xcodeIcon(_cr, cx, win.y + 130, 120);
        Style title{kSans, 32, true, 0x1D1D1F};
        Style version{kSans, 14, false, kSecondary};
        text(_cr, cx, win.y + 232, "Welcome to Xcode", title, Align::Center);
        text(_cr, cx, win.y + 264, "Version 15.3", version, Align::Center);
        struct Action {
            const char* label;
            const char* id;
        };
        const Action actions[] = {{"Create New Project\xe2\x80\xa6", "create"},
                                  {"Clone Git Repository\xe2\x80\xa6", "clone"},
                                  {"Open Existing Project\xe2\x80\xa6", "open"}};
        double y = win.y + 320;
        for (const Action& a : actions) {
            const Rect r{win.x + 140, y, 300, 44};
            const bool hot = get("menu-item") == a.label || sameName(get("menu-item"), a.label);
            fillRounded(_cr, r, 8, hot ? 0xE3E3E8 : 0xF3F3F6);
            const Rect icon{r.x + 12, r.y + 10, 24, 24};
            fillRounded(_cr, icon, 6, 0xDEDEE3);
            if (std::string(a.id) == "create")
                iconPlus(_cr, icon.centerX(), icon.centerY(), 12, 0x4B4B50);
            else if (std::string(a.id) == "clone")
                strokeRounded(_cr, Rect{icon.x + 6, icon.y + 6, 12, 12}, 6, 0x4B4B50, 1.5);
            else
                iconFolder(_cr, icon.x + 4, icon.centerY(), 0x4B4B50);
            Style s{kSans, 14.5, true, 0x1D1D1F};
            text(_cr, r.x + 48, r.centerY(), a.label, s);
            note(std::string("welcome:") + a.label, r);
            y += 54;
        }
        // Recent projects.
        const std::vector<std::string> recent = splitRecent(get("recent"));
        if (recent.empty()) {
            Style s{kSans, 14, false, 0xA8A8AD};
            text(_cr, win.x + 740, win.y + win.h / 2, "No Recent Projects", s, Align::Center);
        }
        double ry = win.y + 50;
        for (const std::string& r : recent) {
            const Rect row{win.x + 592, ry, 296, 48};
            iconProject(_cr, row.x + 10, row.centerY());
            Style n{kSans, 14, true, 0x1D1D1F};
            Style p{kSans, 11.5, false, kSecondary};
            text(_cr, row.x + 36, row.y + 16, r, n);
            text(_cr, row.x + 36, row.y + 34, "~/Developer/" + r, p);
            note("recent:" + r, row);
            ry += 52;
        }
    }

    static std::vector<std::string> splitRecent(const std::string& s) { return splitOn(s, ','); }

    // -- sheets ---------------------------------------------------------------

    Rect sheetFrame(const std::string& heading)
    {
        // Dim the window under the sheet a little.
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{237, kToolbarBottom, 860, 560};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        Style h{kSans, 15, true, 0x1D1D1F};
        text(_cr, s.x + 24, s.y + 30, heading, h);
        return s;
    }

    // The sheet's buttons: Cancel, then the default button at the right with
    // Previous before it (enabled or not) unless the sheet has none.
    enum class Previous { None, Disabled, Enabled };
    void sheetButtons(const Rect& s, Previous previous, const std::string& defaultLabel)
    {
        line(_cr, s.x, s.y + s.h - 56.5, s.x + s.w, s.y + s.h - 56.5, kSeparator);
        const double y = s.y + s.h - 28;
        Style b{kSans, 13.5, false, 0x1D1D1F};
        const auto button = [&](double x, const std::string& label, bool isDefault, bool enabled) {
            const double w = std::max(86.0, textWidth(_cr, label, b) + 28);
            const Rect r{x, y - 12, w, 24};
            fillRounded(_cr, r, 6, isDefault ? kBlue : 0xFFFFFF);
            if (!isDefault)
                strokeRounded(_cr, r, 6, 0xC8C8CC, 1);
            Style bs = b;
            bs.color = isDefault ? 0xFFFFFF : enabled ? 0x1D1D1F : 0xB4B4B8;
            text(_cr, r.centerX(), r.centerY(), label, bs, Align::Center);
            note("button:" + label, r);
            return w;
        };
        button(s.x + 24, "Cancel", false, true);
        const double defaultW = std::max(86.0, textWidth(_cr, defaultLabel, b) + 28);
        const double prevW = std::max(86.0, textWidth(_cr, "Previous", b) + 28);
        button(s.x + s.w - 24 - defaultW, defaultLabel, true, true);
        if (previous != Previous::None)
            button(s.x + s.w - 24 - defaultW - 12 - prevW, "Previous", false, previous == Previous::Enabled);
    }

    void sheetWindow(const std::string& kind)
    {
        if (kind == "template" || kind == "new-file")
            templateSheet(kind == "new-file");
        else if (kind == "options")
            optionsSheet();
        else if (kind == "save-file")
            saveFileSheet();
        else if (kind == "alert")
            alertSheet();
        else if (kind == "commit")
            commitSheet();
        else if (kind == "new-branch")
            newBranchSheet();
        else if (kind == "clone")
            cloneDialog();
        else if (kind == "scheme")
            schemeSheet();
        else if (kind == "add-package")
            addPackageSheet();
        else if (kind == "package-products")
            packageProductsSheet();
        else
            saveSheet();
    }

    void templateIcon(const std::string& name, const Rect& r)
    {
        const uint32_t colors[] = {0x2F7CF6, 0x34A0F6, 0xF5524C, 0x9A5CF0, 0xF6B232, 0x3CC45D, 0x48A7F0, 0x8E8E93,
                                   0x5E5CE6, 0xFF7A45};
        const uint32_t c = colors[std::hash<std::string>()(name) % 10];
        fillRounded(_cr, r, r.w * 0.22, c);
        if (name == "App")
            iconProject(_cr, r.centerX() - 8, r.centerY());
        else if (name == "Swift File" || name == "SwiftUI View") {
            // A page with the swift on it.
            fillRounded(_cr, Rect{r.x + r.w * 0.26, r.y + r.h * 0.16, r.w * 0.48, r.h * 0.68}, 3, 0xFFFFFF);
            iconSwiftFile(_cr, r.centerX() - 7.5, r.centerY() + 2);
        }
        else if (name == "Game")
            iconStar(_cr, r.centerX(), r.centerY(), r.w * 0.28, 0xFFFFFF);
        else
            strokeRounded(_cr, Rect{r.x + r.w * 0.28, r.y + r.h * 0.22, r.w * 0.44, r.h * 0.56}, 3, 0xFFFFFF, 2);
    }

    void templateSheet(bool file)
    {
        const Rect s = sheetFrame(file ? "Choose a template for your new file:" : "Choose a template for your new project:");
        const char* platforms[] = {"Multiplatform", "iOS", "macOS", "watchOS", "tvOS", "visionOS"};
        // The platform tabs, a segmented control.
        Style t{kSans, 13, false, 0x1D1D1F};
        double total = 0;
        for (const char* p : platforms)
            total += textWidth(_cr, p, t) + 28;
        double x = s.x + (s.w - total) / 2;
        const double ty = s.y + 66;
        fillRounded(_cr, Rect{x - 2, ty - 13, total + 4, 26}, 6, 0xE4E4E8);
        for (const char* p : platforms) {
            const double w = textWidth(_cr, p, t) + 28;
            const Rect r{x, ty - 11, w, 22};
            if (get("platform") == p) {
                fillRounded(_cr, r, 5, 0xFFFFFF);
                strokeRounded(_cr, r, 5, 0xD0D0D4, 0.8);
            }
            text(_cr, r.centerX(), ty, p, t, Align::Center);
            note(std::string("platform:") + p, r);
            x += w;
        }
        // Sections of templates.
        struct Section {
            const char* title;
            std::vector<const char*> items;
        };
        const std::vector<Section> projects = {
            {"Application", {"App", "Document App", "Game", "Augmented Reality App", "Sticker Pack App", "iMessage App",
                             "Safari Extension App"}},
            {"Framework & Library", {"Framework", "Static Library", "Metal Library"}},
        };
        const std::vector<Section> files = {
            {"Source", {"Swift File", "Cocoa Touch Class", "UI Test Case Class", "Unit Test Case Class", "Test Plan",
                        "Objective-C File", "Header File", "C File"}},
            {"User Interface", {"SwiftUI View", "Storyboard", "View", "Empty", "Launch Screen"}},
        };
        const std::vector<Section>& sections = file ? files : projects;
        double y = ty + 36;
        Style h{kSans, 13, true, 0x5F5F63};
        Style n{kSans, 12, false, 0x1D1D1F};
        for (const Section& sec : sections) {
            text(_cr, s.x + 30, y, sec.title, h);
            line(_cr, s.x + 30, y + 12, s.x + s.w - 30, y + 12, 0xDCDCE0);
            y += 26;
            const double cellW = (s.w - 60) / 6;
            for (size_t i = 0; i < sec.items.size(); ++i) {
                const double cx = s.x + 30 + (i % 6) * cellW + cellW / 2;
                const double cy = y + (i / 6) * 108 + 36;
                const Rect cell{cx - cellW / 2 + 4, cy - 34, cellW - 8, 100};
                const bool selected = get("template") == sec.items[i];
                if (selected)
                    fillRounded(_cr, cell, 8, 0xDCE7FB);
                templateIcon(sec.items[i], Rect{cx - 26, cy - 26, 52, 52});
                Style ns = n;
                if (selected) {
                    const double tw = textWidth(_cr, sec.items[i], n);
                    fillRounded(_cr, Rect{cx - tw / 2 - 6, cy + 34, tw + 12, 18}, 4, kBlue);
                    ns.color = 0xFFFFFF;
                }
                text(_cr, cx, cy + 43, sec.items[i], ns, Align::Center);
                note(std::string("template:") + sec.items[i], cell);
            }
            y += ((sec.items.size() + 5) / 6) * 108 + 8;
        }
        sheetButtons(s, Previous::Disabled, "Next");
    }

    void optionsSheet()
    {
        const Rect s = sheetFrame("Choose options for your new project:");
        Style label{kSans, 13, false, 0x1D1D1F};
        Style value{kSans, 13, false, 0x1D1D1F};
        Style dimmed{kSans, 13, false, kSecondary};
        const double labelRight = s.x + 330;
        const double fieldX = s.x + 342;
        const double fieldW = 330;
        double y = s.y + 110;
        const std::string product = get("product-name");
        const std::string org = get("organization");
        const std::string focus = get("focus");
        const auto field = [&](const std::string& name, const std::string& v, const std::string& placeholder) {
            text(_cr, labelRight, y, name + ":", label, Align::Right);
            const Rect r{fieldX, y - 12, fieldW, 24};
            fillRect(_cr, r, 0xFFFFFF);
            if (focus == name) {
                strokeRounded(_cr, Rect{r.x - 3, r.y - 3, r.w + 6, r.h + 6}, 5, 0x7FB2F5, 3);
            }
            cairo_rectangle(_cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
            setColor(_cr, 0xC3C3C7);
            cairo_set_line_width(_cr, 1);
            cairo_stroke(_cr);
            Style vs = v.empty() ? Style{kSans, 13, false, 0xB4B4B8} : value;
            const Rect shown = text(_cr, r.x + 6, r.centerY(), v.empty() ? placeholder : v, vs);
            if (focus == name)
                fillRect(_cr, Rect{v.empty() ? r.x + 6 : shown.x + shown.w + 1, r.y + 4, 1.2, r.h - 8}, 0x1D1D1F);
            note("field:" + name, r);
            y += 34;
        };
        const auto popup = [&](const std::string& name, const std::string& v) {
            text(_cr, labelRight, y, name + ":", label, Align::Right);
            const double w = std::max(140.0, textWidth(_cr, v, value) + 44);
            const Rect r{fieldX, y - 12, w, 24};
            fillRounded(_cr, r, 5, 0xFFFFFF);
            strokeRounded(_cr, r, 5, 0xC3C3C7, 1);
            text(_cr, r.x + 10, r.centerY(), v, value);
            fillRounded(_cr, Rect{r.x + r.w - 20, r.y + 3, 16, 18}, 4, kBlue);
            Style arrows{kSans, 9, true, 0xFFFFFF};
            text(_cr, r.x + r.w - 12, r.centerY(), "\xe2\x8c\x83", arrows, Align::Center);
            note("popup:" + name, r);
            y += 34;
        };
        field("Product Name", product, "");
        popup("Team", get("team"));
        field("Organization Identifier", org, "");
        text(_cr, labelRight, y, "Bundle Identifier:", label, Align::Right);
        text(_cr, fieldX, y, org + "." + (product.empty() ? "ProductName" : product), dimmed);
        note("field:Bundle Identifier", Rect{fieldX, y - 12, fieldW, 24});
        y += 44;
        popup("Interface", get("interface"));
        popup("Language", get("language"));
        y += 10;
        popup("Storage", get("storage"));
        y += 10;
        // The tests checkbox.
        const Rect box{fieldX, y - 8, 16, 16};
        const bool tests = get("tests") == "yes";
        fillRounded(_cr, box, 4, tests ? kBlue : 0xFFFFFF);
        if (!tests)
            strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
        else {
            Style tick{kSans, 12, true, 0xFFFFFF};
            text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
        }
        text(_cr, fieldX + 24, y, "Include Tests", label);
        note("checkbox:Include Tests", Rect{box.x - 2, box.y - 4, 130, 24});
        sheetButtons(s, Previous::Enabled, "Next");
    }

    void saveSheet()
    {
        const Rect s = sheetFrame("");
        Style label{kSans, 13, false, 0x1D1D1F};
        Style small{kSans, 12, false, kSecondary};
        const double y = s.y + 30;
        text(_cr, s.x + 250, y, "Save As:", label, Align::Right);
        const Rect name{s.x + 262, y - 12, 330, 24};
        fillRect(_cr, name, 0xFFFFFF);
        strokeRounded(_cr, name, 2, 0xC3C3C7, 1);
        text(_cr, name.x + 6, name.centerY(), get("product-name").empty() ? _lesson.project.name : get("product-name"),
             label);
        note("field:Save As", name);
        // Sidebar of places and the folder's contents.
        const Rect side{s.x + 12, s.y + 60, 180, s.h - 160};
        fillRect(_cr, side, 0xEDEDF0);
        Style head{kSans, 11, true, 0xA0A0A5};
        text(_cr, side.x + 12, side.y + 16, "Favorites", head);
        const char* places[] = {"Desktop", "Documents", "Downloads", "Developer", "Applications"};
        double py = side.y + 40;
        for (const char* p : places) {
            const Rect r{side.x + 4, py - 11, side.w - 8, 22};
            const bool on = get("save-folder") == p;
            if (on)
                fillRounded(_cr, r, 5, 0xD5D5DA);
            iconFolder(_cr, side.x + 14, py, 0x1E8CF0);
            text(_cr, side.x + 36, py, p, label);
            note(std::string("place:") + p, r);
            py += 24;
        }
        const Rect list{side.x + side.w + 1, side.y, s.w - side.w - 25, side.h};
        fillRect(_cr, list, 0xFFFFFF);
        Style path{kSans, 12, false, 0x5F5F63};
        text(_cr, list.x + 12, list.y + 14, get("save-folder"), path);
        line(_cr, list.x, list.y + 28.5, list.x + list.w, list.y + 28.5, 0xE6E6E8);
        const std::vector<std::string> recent = splitRecent(get("recent"));
        double ly = list.y + 44;
        for (const std::string& r : recent) {
            iconFolder(_cr, list.x + 14, ly, 0x1E8CF0);
            text(_cr, list.x + 38, ly, r, label);
            ly += 22;
        }
        // Source control.
        const double gy = s.y + s.h - 82;
        const bool git = get("git") == "yes";
        const Rect box{s.x + 262, gy - 8, 16, 16};
        fillRounded(_cr, box, 4, git ? kBlue : 0xFFFFFF);
        if (git) {
            Style tick{kSans, 12, true, 0xFFFFFF};
            text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
        } else {
            strokeRounded(_cr, box, 4, 0xB4B4B8, 1);
        }
        text(_cr, s.x + 250, gy, "Source Control:", label, Align::Right);
        text(_cr, box.x + 24, gy, "Create Git repository on my Mac", label);
        note("checkbox:Create Git repository on my Mac", Rect{box.x - 2, gy - 12, 260, 24});
        text(_cr, box.x + 24, gy + 18, "Xcode will place your project under source control", small);
        sheetButtons(s, Previous::None, "Create");
        Style b{kSans, 13.5, false, 0x1D1D1F};
        const Rect folder{s.x + 24 + 98, s.y + s.h - 40, 110, 24};
        fillRounded(_cr, folder, 6, 0xFFFFFF);
        strokeRounded(_cr, folder, 6, 0xC8C8CC, 1);
        text(_cr, folder.centerX(), folder.centerY(), "New Folder", b, Align::Center);
        note("button:New Folder", folder);
    }

    // A file as the project holds it at the start of the lesson (its last
    // commit).
    const std::vector<std::string>* committedText(const std::string& name) const
    {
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
        return item ? &item->text : nullptr;
    }

    // The lines of a change: ' ' kept, '-' removed, '+' added (a longest
    // common subsequence of the two texts).
    static std::vector<std::pair<char, std::string>> lineDiff(const std::vector<std::string>& before,
                                                              const std::vector<std::string>& after)
    {
        const size_t n = before.size();
        const size_t m = after.size();
        std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1
                                                     : std::max(common[i + 1][j], common[i][j + 1]);
        std::vector<std::pair<char, std::string>> out;
        size_t i = 0;
        size_t j = 0;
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
    void commitSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{137, kToolbarBottom, 1060, 600};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        std::vector<std::pair<std::string, const char*>> files;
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
        const auto current = _in.files.find(shown);
        const std::vector<std::string>* before = committedText(shown);
        if (current != _in.files.end()) {
            const std::vector<std::pair<char, std::string>> lines =
                lineDiff(before ? *before : std::vector<std::string>(), current->second);
            // Show the changes with a few lines around them.
            size_t first = lines.size();
            size_t last = 0;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].first != ' ') {
                    first = std::min(first, i);
                    last = i;
                }
            if (first == lines.size())
                first = last = 0;
            const size_t from = first > 5 ? first - 5 : 0;
            const size_t to = std::min(lines.size(), last + 7);
            Style code{kMono, 12.5, false, 0x1D1D1F};
            double dy = diff.y + 14;
            const double rowH = 20;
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
        if (focused)
            fillRect(_cr, Rect{m.empty() ? message.x + 12 : typed.x + typed.w + 1, message.y + 7, 1.2, 18}, 0x1D1D1F);
        note("field:Commit message", message);
        sheetButtons(s, Previous::None,
                     "Commit " + std::to_string(files.size()) + (files.size() == 1 ? " File" : " Files"));
    }

    // A new branch: its name, and the branch it starts from.
    void newBranchSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{407, kToolbarBottom, 520, 170};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        Style h{kSans, 13.5, true, 0x1D1D1F};
        text(_cr, s.x + 24, s.y + 30,
             "Create a branch from \xe2\x80\x9c" + get("current-branch") + "\xe2\x80\x9d:", h);
        Style l{kSans, 13, false, 0x1D1D1F};
        text(_cr, s.x + 120, s.y + 72, "Branch name:", l, Align::Right);
        const Rect field{s.x + 130, s.y + 60, s.w - 154, 24};
        fillRect(_cr, field, 0xFFFFFF);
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
    void searchField(const Rect& field, const std::string& value, const std::string& placeholder, bool focused,
                     const std::string& element)
    {
        fillRounded(_cr, field, 7, 0xFFFFFF);
        strokeRounded(_cr, field, 7, focused ? kBlue : 0xC8C8CC, focused ? 2 : 1);
        Style q{kSans, 13, false, value.empty() ? 0xB4B4B8u : 0x1D1D1Fu};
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

    void cloneDialog()
    {
        const Rect s{317, 110, 700, 420};
        note("sheet", s);
        shadow(_cr, s, 12, 24);
        fillRounded(_cr, s, 12, 0xF6F6F7);
        strokeRounded(_cr, s, 12, 0xC8C8CC, 1);
        const std::string url = get("clone-url");
        searchField(Rect{s.x + 20, s.y + 20, s.w - 40, 30}, url, "Search or enter repository URL",
                    get("focus") == "url", "field:Repository URL");
        const std::string progress = get("clone-progress");
        Style dim{kSans, 13, false, kSecondary};
        if (progress.empty()) {
            wrapped(Rect{s.x + 40, s.y + 170, s.w - 80, 0},
                    "Enter the address of a Git repository to clone, such as a GitHub project's address.", dim);
        } else {
            const std::string name = url.substr(url.find_last_of('/') + 1, url.rfind(".git") - url.find_last_of('/') - 1);
            Style h{kSans, 14, true, 0x1D1D1F};
            text(_cr, s.x + s.w / 2, s.y + 170, "Cloning \xe2\x80\x9c" + name + "\xe2\x80\x9d\xe2\x80\xa6", h,
                 Align::Center);
            const Rect bar{s.x + 120, s.y + 200, s.w - 240, 6};
            fillRounded(_cr, bar, 3, 0xD6D6D9);
            const double p = std::atof(progress.c_str());
            if (p > 0)
                fillRounded(_cr, Rect{bar.x, bar.y, bar.w * p, bar.h}, 3, kBlue);
            note("clone.progress", bar);
        }
        sheetButtons(s, Previous::None, "Clone");
    }

    // The package's name from its address: "https://github.com/A/B.git" is B.
    std::string packageName() const
    {
        std::string url = get("package-search");
        while (!url.empty() && url.back() == '/')
            url.pop_back();
        std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".git") == 0)
            name.resize(name.size() - 4);
        return name;
    }

    // The upper bound Xcode fills in for a version rule: the next major or
    // minor version.
    static std::string upperBound(const std::string& version, bool major)
    {
        const int a = std::atoi(version.c_str());
        const size_t dot = version.find('.');
        const int b = dot == std::string::npos ? 0 : std::atoi(version.c_str() + dot + 1);
        return major ? std::to_string(a + 1) + ".0.0" : std::to_string(a) + "." + std::to_string(b + 1) + ".0";
    }

    // File > Add Package Dependencies…: the collections, the search field
    // ("package-search", an address finds its package), the package found
    // and, once it is chosen, its dependency rule ("package-rule" from
    // "package-version") and the project it goes to.
    void addPackageSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{117, kToolbarBottom, 1100, 600};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        // The collections.
        const Rect side{s.x + 1, s.y + 1, 200, s.h - 58};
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
        const double top = field.y + field.h + 12;
        line(_cr, side.x + side.w, top - 0.5, s.x + s.w, top - 0.5, kSeparator);
        const std::string name = packageName();
        const double listW = 300;
        const Rect list{side.x + side.w + 1, top, listW, s.y + s.h - 57 - top};
        line(_cr, list.x + list.w + 0.5, top, list.x + list.w + 0.5, list.y + list.h, kSeparator);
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
        const auto versionField = [&](double x, const std::string& v, const std::string& element) {
            const Rect f{x, y - 12, 80, 24};
            fillRect(_cr, f, 0xFFFFFF);
            strokeRounded(_cr, f, 2, 0xC3C3C7, 1);
            text(_cr, f.x + 8, f.centerY(), v, l);
            note(element, f);
            return f;
        };
        if (rule != "Commit") {
            const Rect first = versionField(popup.x + popup.w + 12, version, "field:Version");
            if (rule == "Up to Next Major Version" || rule == "Up to Next Minor Version") {
                text(_cr, first.x + first.w + 10, y, "<", l, Align::Center);
                const Rect upper{first.x + first.w + 20, y - 12, 80, 24};
                fillRect(_cr, upper, 0xEFEFF1);
                strokeRounded(_cr, upper, 2, 0xD6D6D9, 1);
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
    void packageProductsSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{267, kToolbarBottom, 800, 330};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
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
        const std::vector<std::string> products = splitOn(get("list").empty() ? name : get("list"), '|');
        for (size_t i = 0; i < products.size(); ++i) {
            iconPackage(_cr, table.x + 10, y + 13);
            text(_cr, table.x + 32, y + 13, products[i], cell);
            text(_cr, kindX, y + 13, "Library", cell);
            const Rect pop{targetX - 6, y + 2, 180, 22};
            strokeRounded(_cr, pop, 5, 0xC8C8CC, 1);
            if (i == 0)
                iconProject(_cr, pop.x + 6, pop.centerY());
            text(_cr, pop.x + (i == 0 ? 28 : 8), pop.centerY(), i == 0 ? _lesson.project.name : "None", cell);
            note("product:" + products[i], Rect{table.x + 4, y, table.w - 8, 26});
            note("target-popup:" + products[i], pop);
            y += 26;
        }
        sheetButtons(s, Previous::None, "Add Package");
    }

    // A Finder window over the others ("finder": "Carthage/Build|A.xcframework|B"):
    // the folder's path, then its items ("finder:NAME").
    void finderWindow()
    {
        const std::vector<std::string> parts = splitOn(get("finder"), '|');
        const Rect win{770, 100, 520, 280};
        note("finder", win);
        shadow(_cr, win, 10, 24);
        fillRounded(_cr, win, 10, 0xFFFFFF);
        cairo_save(_cr);
        roundedRect(_cr, win.x, win.y, win.w, win.h, 10);
        cairo_clip(_cr);
        fillRect(_cr, Rect{win.x, win.y, win.w, 40}, 0xF3F2F7);
        fillRect(_cr, Rect{win.x, win.y + 40, 140, win.h - 40}, kSidebar);
        cairo_restore(_cr);
        line(_cr, win.x, win.y + 40.5, win.x + win.w, win.y + 40.5, kSeparator);
        line(_cr, win.x + 140.5, win.y + 40, win.x + 140.5, win.y + win.h, kSeparator);
        trafficLights(win.x + 18, win.y + 20);
        const std::string path = parts.empty() ? "" : parts[0];
        const std::string folder = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        text(_cr, win.x + 160, win.y + 20, "\xe2\x80\xb9  \xe2\x80\xba   " + folder, Style{kSans, 14, true, 0x1D1D1F});
        Style head{kSans, 11, true, kSecondary};
        Style side{kSans, 12.5, false, 0x1D1D1F};
        text(_cr, win.x + 14, win.y + 58, "Favorites", head);
        const char* places[] = {"Recents", "Applications", "Desktop", "Documents", "Downloads"};
        for (int i = 0; i < 5; ++i)
            text(_cr, win.x + 20, win.y + 82 + i * 24, places[i], side);
        Style cell{kSans, 13, false, 0x1D1D1F};
        double y = win.y + 52;
        for (size_t i = 1; i < parts.size(); ++i) {
            const Rect r{win.x + 150, y, win.w - 160, 24};
            if (i % 2 == 0)
                fillRect(_cr, r, 0xF4F4F6);
            iconFolder(_cr, r.x + 8, r.centerY(), 0x1E8CF0);
            text(_cr, r.x + 32, r.centerY(), parts[i], cell);
            note("finder:" + parts[i], r);
            y += 24;
        }
        // Where the folder lies.
        text(_cr, win.x + 150, win.y + win.h - 14, path, Style{kSans, 11, false, kSecondary});
    }

    // A question from Xcode: its icon, a title, a text and buttons
    // ("alert-buttons": "Cancel|Clean", the last the default).
    void alertSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{427, kToolbarBottom, 480, 190};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        xcodeIcon(_cr, s.x + 52, s.y + 52, 56);
        Style t{kSans, 14, true, 0x1D1D1F};
        Style m{kSans, 12.5, false, 0x3A3A3C};
        const double h1 = wrapped(Rect{s.x + 96, s.y + 24, s.w - 120, 0}, get("alert-title"), t);
        wrapped(Rect{s.x + 96, s.y + 32 + h1, s.w - 120, 0}, get("alert-text"), m);
        const std::vector<std::string> buttons = splitOn(get("alert-buttons"), '|');
        Style b{kSans, 13.5, false, 0x1D1D1F};
        double x = s.x + s.w - 20;
        for (size_t i = buttons.size(); i-- > 0;) {
            const bool isDefault = i + 1 == buttons.size();
            const double w = std::max(86.0, textWidth(_cr, buttons[i], b) + 28);
            const Rect r{x - w, s.y + s.h - 38, w, 24};
            fillRounded(_cr, r, 6, isDefault ? kBlue : 0xFFFFFF);
            if (!isDefault)
                strokeRounded(_cr, r, 6, 0xC8C8CC, 1);
            Style bs = b;
            bs.color = isDefault ? 0xFFFFFF : 0x1D1D1F;
            text(_cr, r.centerX(), r.centerY(), buttons[i], bs, Align::Center);
            note("button:" + buttons[i], r);
            x -= w + 12;
        }
    }

    // The scheme editor: the scheme's actions on the left, the chosen
    // action's tabs on the right (Info, Arguments with the launch arguments
    // and the environment variables, "NAME=value" separated by "|").
    void schemeSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{237, kToolbarBottom, 860, 520};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        Style title{kSans, 13, false, 0x1D1D1F};
        iconProject(_cr, s.x + 20, s.y + 22);
        text(_cr, s.x + 42, s.y + 22, _lesson.project.name + "  \xe2\x80\xba  " + get("destination"), title);
        line(_cr, s.x, s.y + 44.5, s.x + s.w, s.y + 44.5, kSeparator);
        // The actions.
        const Rect side{s.x + 1, s.y + 45, 200, s.h - 45 - 57};
        fillRect(_cr, side, 0xEDEDF0);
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
            text(_cr, row.x + 38, row.y + (config[0] ? 13 : 20), name, n);
            if (config[0])
                text(_cr, row.x + 38, row.y + 28, config, c);
            note(std::string("scheme:") + name, row);
            y += 44;
        }
        // The tabs.
        const char* tabs[] = {"Info", "Arguments", "Options", "Diagnostics"};
        Style t{kSans, 12.5, false, 0x1D1D1F};
        double total = 0;
        for (const char* tb : tabs)
            total += textWidth(_cr, tb, t) + 28;
        const double right0 = side.x + side.w;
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
            const auto table = [&](const std::string& heading, const std::string& id,
                                   const std::vector<std::string>& rows, bool pairs) {
                Style h{kSans, 13, true, 0x1D1D1F};
                text(_cr, cx, y, heading, h);
                y += 16;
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
                    const size_t eq = r.find('=');
                    const Rect rr{box.x + 1, ry, box.w - 2, 24};
                    fillRounded(_cr, Rect{rr.x + 10, rr.y + 5, 14, 14}, 3, kBlue);
                    Style tick{kSans, 11, true, 0xFFFFFF};
                    text(_cr, rr.x + 17, rr.centerY(), "\xe2\x9c\x93", tick, Align::Center);
                    Style mono{kMono, 12.5, false, 0x1D1D1F};
                    text(_cr, rr.x + 35, rr.centerY(), pairs ? r.substr(0, eq) : r, mono);
                    if (pairs && eq != std::string::npos)
                        text(_cr, box.x + box.w / 2, rr.centerY(), r.substr(eq + 1), mono);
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
        const Rect close{s.x + s.w - 110, s.y + s.h - 40, 86, 24};
        fillRounded(_cr, close, 6, kBlue);
        Style cb{kSans, 13.5, false, 0xFFFFFF};
        text(_cr, close.centerX(), close.centerY(), "Close", cb, Align::Center);
        note("button:Close", close);
    }

    // The panel that names a new file: its name, where it goes, its group and
    // the targets it belongs to.
    void saveFileSheet()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
        const Rect s{347, kToolbarBottom, 640, 318};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        Style label{kSans, 13, false, 0x1D1D1F};
        const double labelRight = s.x + 170;
        const double fieldX = s.x + 182;
        double y = s.y + 34;
        const auto row = [&](const std::string& name, const std::string& value, bool popup) {
            text(_cr, labelRight, y, name + ":", label, Align::Right);
            const Rect r{fieldX, y - 12, popup ? 220.0 : 300.0, 24};
            if (popup) {
                fillRounded(_cr, r, 5, 0xFFFFFF);
                strokeRounded(_cr, r, 5, 0xC3C3C7, 1);
                iconFolder(_cr, r.x + 8, r.centerY(), 0x1E8CF0);
                text(_cr, r.x + 30, r.centerY(), value, label);
                fillRounded(_cr, Rect{r.x + r.w - 20, r.y + 3, 16, 18}, 4, kBlue);
                Style arrows{kSans, 9, true, 0xFFFFFF};
                text(_cr, r.x + r.w - 12, r.centerY(), "\xe2\x8c\x83", arrows, Align::Center);
                note("popup:" + name, r);
            } else {
                fillRect(_cr, r, 0xFFFFFF);
                strokeRounded(_cr, r, 2, get("focus") == name ? kBlue : 0xC3C3C7, get("focus") == name ? 2 : 1);
                text(_cr, r.x + 6, r.centerY(), value, label);
                note("field:" + name, r);
            }
            y += 36;
        };
        std::string name = get("file-name");
        if (name.empty())
            name = "File";
        row("Save As", name, false);
        row("Tags", "", false);
        row("Where", _lesson.project.name, true);
        line(_cr, s.x + 20, y - 10.5, s.x + s.w - 20, y - 10.5, kSeparator);
        y += 8;
        row("Group", _lesson.project.name, true);
        text(_cr, labelRight, y, "Targets:", label, Align::Right);
        for (const std::string& target : {_lesson.project.name}) {
            const Rect box{fieldX, y - 8, 16, 16};
            fillRounded(_cr, box, 4, kBlue);
            Style tick{kSans, 12, true, 0xFFFFFF};
            text(_cr, box.centerX(), box.centerY(), "\xe2\x9c\x93", tick, Align::Center);
            iconProject(_cr, fieldX + 24, y);
            text(_cr, fieldX + 46, y, target, label);
            note("checkbox:" + target, Rect{box.x - 2, y - 12, 200, 24});
            y += 26;
        }
        sheetButtons(s, Previous::None, "Create");
    }

    // -- Instruments ------------------------------------------------------------

    // Instruments: the template chooser, or a trace document with its
    // record button, the Time Profiler's track ("trace": how much of it is
    // recorded, 0 to 1) and its call tree ("calltree": rows "weight~self
    // weight=symbol" separated by "|", each a call of the one above; select a
    // row with "selected calltree:SYMBOL").
    void instrumentsWindow()
    {
        const Rect win{0, kMenuBarHeight, kDesignWidth, kDesignHeight - kMenuBarHeight};
        fillRect(_cr, win, 0xFFFFFF);
        // The toolbar.
        const double cy = (kMenuBarHeight + kToolbarBottom) / 2;
        fillRect(_cr, Rect{0, kMenuBarHeight, kDesignWidth, kToolbarBottom - kMenuBarHeight}, 0xF7F7F8);
        line(_cr, 0, kToolbarBottom - 0.5, kDesignWidth, kToolbarBottom - 0.5, kSeparator);
        trafficLights(22, cy);
        const std::string rec = get("recording");
        const Rect record{100, cy - 14, 28, 28};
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
        const double traced = std::max(0.0, std::min(1.0, std::atof(get("trace").c_str())));
        const bool document = get("instruments") == "trace";
        if (document) {
            const int seconds = int(std::lround(traced * 13));
            char clock[32];
            std::snprintf(clock, sizeof clock, "00:00:%02d", seconds);
            const Rect timer{600, cy - 14, 134, 28};
            fillRounded(_cr, timer, 6, 0xECECEE);
            Style mono{kMono, 14, false, 0x1D1D1F};
            text(_cr, timer.centerX(), cy, clock, mono, Align::Center);
            note("instruments.timer", timer);
            Style run{kSans, 12, false, kSecondary};
            text(_cr, 750, cy, rec == "no" ? (traced > 0 ? "Run 1 of 1" : "Ready to record") : "Recording\xe2\x80\xa6",
                 run);
        }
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
        for (int sec = 0; sec <= 13; ++sec) {
            const double x = timelineX + timelineW * sec / 13.0;
            line(_cr, x, tracksTop, x, tracksTop + 8, 0xC8C8CC);
            if (sec % 2 == 0)
                text(_cr, x + 3, tracksTop + 12, "00:" + std::string(sec < 10 ? "0" : "") + std::to_string(sec), ruler);
        }
        const auto track = [&](double top, const std::string& name, bool graph) {
            Style tn{kSans, 13, true, 0x1D1D1F};
            fillRounded(_cr, Rect{14, top + 18, 22, 22}, 5, graph ? 0x3C7FF0 : 0xE5443A);
            text(_cr, 46, top + 29, name, tn);
            note("track:" + name, Rect{0, top, kDesignWidth, 60});
            line(_cr, 0, top + 60.5, kDesignWidth, top + 60.5, kSeparator);
            if (traced <= 0)
                return;
            const double w = timelineW * traced;
            if (graph) {
                // A CPU graph: busy in the middle, when the list scrolls.
                // The same samples at every length, so that the graph grows.
                cairo_move_to(_cr, timelineX, top + 58);
                for (int i = 0; i <= int(120 * traced); ++i) {
                    const double t = i / 120.0;
                    const double x = timelineX + timelineW * t;
                    const double busy = (t > 0.3 && t < 0.75) ? 0.85 : 0.2;
                    const double wobble = 0.12 * std::sin(i * 1.7) + 0.08 * std::sin(i * 0.53);
                    cairo_line_to(_cr, x, top + 58 - 50 * std::max(0.05, std::min(1.0, busy + wobble)));
                }
                cairo_line_to(_cr, timelineX + w, top + 58);
                cairo_close_path(_cr);
                setColor(_cr, 0x3C7FF0, 0.55);
                cairo_fill(_cr);
            } else if (traced > 0.45) {
                const double x0 = timelineX + timelineW * 0.45;
                const double x1 = timelineX + timelineW * std::min(traced, 0.62);
                fillRounded(_cr, Rect{x0, top + 20, x1 - x0, 20}, 4, 0xE5443A, 0.8);
                Style hang{kSans, 11, true, 0xFFFFFF};
                if (x1 - x0 > 60)
                    text(_cr, x0 + 8, top + 30, "Hang", hang);
            }
        };
        track(tracksTop + 24, "Time Profiler", true);
        track(tracksTop + 86, "Hangs", false);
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
        int depth = 0;
        for (const std::string& entry : splitOn(get("calltree"), '|')) {
            // "weight~self weight=symbol".
            const size_t eq = entry.find('=');
            const std::string weights = entry.substr(0, eq);
            const size_t tilde = weights.find('~');
            const std::string weight = weights.substr(0, tilde);
            const std::string self = tilde == std::string::npos ? "0 ms" : weights.substr(tilde + 1);
            const std::string symbol = eq == std::string::npos ? "" : entry.substr(eq + 1);
            const std::string name = "calltree:" + symbol;
            const Rect row{0, y, kDesignWidth, 24};
            const bool on = sameName(chosen, name);
            if (on)
                fillRect(_cr, row, kBlue);
            else if (depth % 2)
                fillRect(_cr, row, 0xF7F7F8);
            Style cell{kMono, 12, false, on ? 0xFFFFFFu : 0x1D1D1Fu};
            text(_cr, 16, row.centerY(), weight, cell);
            text(_cr, 180, row.centerY(), self, cell);
            const double indent = 320 + depth * 16;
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
    void templateChooser()
    {
        fillRect(_cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0xECECEE);
        const Rect s{237, kToolbarBottom + 20, 860, 540};
        note("sheet", s);
        shadow(_cr, s, 10, 20);
        fillRounded(_cr, s, 10, 0xF6F6F7);
        strokeRounded(_cr, s, 10, 0xC8C8CC, 1);
        Style h{kSans, 15, true, 0x1D1D1F};
        text(_cr, s.x + 24, s.y + 30, "Choose a profiling template for: " + _lesson.project.name, h);
        const char* templates[] = {"Blank",       "Activity Monitor", "Allocations", "Animation Hitches",
                                   "App Launch",  "Core Data",        "Energy Log",  "Leaks",
                                   "Network",     "SwiftUI",          "System Trace", "Time Profiler"};
        const uint32_t colors[] = {0x8E8E93, 0x34A853, 0xF29A38, 0xAF52DE, 0x3C7FF0, 0x5AC8FA,
                                   0x34C759, 0xE5443A, 0x007AFF, 0x3C7FF0, 0x5E5CE6, 0x3C7FF0};
        const double cellW = (s.w - 60) / 6;
        Style n{kSans, 12, false, 0x1D1D1F};
        for (int i = 0; i < 12; ++i) {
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
            line(_cr, cx, cy + 2, cx + 8, cy - 8, 0xFFFFFF, 2);
            Style ns = n;
            if (on) {
                const double tw = textWidth(_cr, templates[i], n);
                fillRounded(_cr, Rect{cx - tw / 2 - 6, cy + 36, tw + 12, 18}, 4, kBlue);
                ns.color = 0xFFFFFF;
            }
            text(_cr, cx, cy + 45, templates[i], ns, Align::Center);
            note(std::string("template:") + templates[i], cell);
        }
        // The chosen template's description.
        Style d{kSans, 12.5, false, 0x3A3A3C};
        if (get("template") == "Time Profiler")
            wrapped(Rect{s.x + 30, s.y + 390, s.w - 60, 0},
                    "Performs low-overhead time-based sampling of processes running on the system's CPUs.", d);
        sheetButtons(s, Previous::None, "Choose");
    }

    // -- the terminal ----------------------------------------------------------

    void terminalWindow()
    {
        const Rect win{90, 54, 1154, 660};
        shadow(_cr, win, 10, 24);
        fillRounded(_cr, win, 10, 0xFFFFFF);
        cairo_save(_cr);
        roundedRect(_cr, win.x, win.y, win.w, win.h, 10);
        cairo_clip(_cr);
        fillRect(_cr, Rect{win.x, win.y, win.w, 30}, 0xECECEE);
        cairo_restore(_cr);
        line(_cr, win.x, win.y + 30.5, win.x + win.w, win.y + 30.5, kSeparator);
        trafficLights(win.x + 18, win.y + 15);
        Style title{kSans, 13, true, 0x4B4B50};
        text(_cr, win.x + win.w / 2, win.y + 15, _lesson.project.name + " \xe2\x80\x94 -zsh \xe2\x80\x94 120\xc3\x97" "36",
             title, Align::Center);
        Style mono{kMono, 14, false, 0x1D1D1F};
        double y = win.y + 52;
        int n = 0;
        // "terminal-lines" shows only the first lines (output still to come).
        const std::string shown = get("terminal-lines");
        const size_t count = shown.empty() ? _in.terminal.size()
                                           : std::min(_in.terminal.size(), size_t(std::max(0, std::atoi(shown.c_str()))));
        for (size_t i = 0; i < count; ++i) {
            const std::string& l = _in.terminal[i];
            ++n;
            const Rect r = text(_cr, win.x + 14, y, l, mono);
            note("terminal:" + std::to_string(n), Rect{win.x + 10, y - 10, std::max(20.0, r.w + 8), 20});
            note("terminal.end", Rect{r.x + r.w, y - 10, 10, 20});
            note("terminal-end:" + std::to_string(n), Rect{r.x + r.w, y - 10, 10, 20});
            // What was typed after a shell prompt ("… % "): the part that
            // "animation type terminal N" types in.
            const size_t prompt = l.find("% ");
            if (prompt != std::string::npos && prompt + 2 < l.size()) {
                const double from = r.x + textWidth(_cr, l.substr(0, prompt + 2), mono);
                note("terminal-input:" + std::to_string(n), Rect{from, y - 10, r.x + r.w - from, 20});
            }
            y += 20;
        }
        // The cursor after the last line.
        Rect end{win.x + 14, y - 30, 10, 20};
        if (_map)
            _map->find("terminal.end", &end);
        fillRect(_cr, Rect{end.x + 1, end.y + 2, 8, 16}, 0x1D1D1F, 0.75);
        note("terminal", Rect{win.x, win.y + 31, win.w, win.h - 31});
    }

    const ScreenInput& _in;
    const Lesson& _lesson;
    ElementMap* _map;
    cairo_t* _cr;
    Rect _menuOrigin;
    Menu _menu;
};

Image fromSurface(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    image.rgba.resize(size_t(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            unsigned r = (p >> 16) & 255;
            unsigned g = (p >> 8) & 255;
            unsigned b = p & 255;
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            unsigned char* out = &image.rgba[(size_t(y) * image.width + x) * 4];
            out[0] = (unsigned char)std::min(255u, r);
            out[1] = (unsigned char)std::min(255u, g);
            out[2] = (unsigned char)std::min(255u, b);
            out[3] = (unsigned char)a;
        }
    }
    return image;
}

cairo_surface_t* toSurface(const Image& image)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            const unsigned a = p[3];
            row[x] = (a << 24) | (((p[0] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) |
                     ((p[2] * a + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

Image renderScreen(const ScreenInput& input, ElementMap* elements)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDesignWidth, kDesignHeight);
    cairo_t* cr = cairo_create(surface);
    try {
        Painter(input, elements, cr).paint();
    } catch (...) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

void writePng(const Image& image, const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        throw SourceError(path + ": cannot encode the picture");
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr))
        throw SourceError(path + ": cannot encode the picture");
    bytes.resize(size);
    writeFileAtomically(path, bytes);
}

Image cropTo(const Image& image, const Rect& rect, double opacity)
{
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(image.rgba.size(), 0);
    const int x0 = std::max(0, int(std::floor(rect.x)));
    const int y0 = std::max(0, int(std::floor(rect.y)));
    const int x1 = std::min(image.width, int(std::ceil(rect.x + rect.w)));
    const int y1 = std::min(image.height, int(std::ceil(rect.y + rect.h)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t i = (size_t(y) * image.width + x) * 4;
            out.rgba[i] = image.rgba[i];
            out.rgba[i + 1] = image.rgba[i + 1];
            out.rgba[i + 2] = image.rgba[i + 2];
            out.rgba[i + 3] = (unsigned char)std::lround(image.rgba[i + 3] * opacity);
        }
    return out;
}

Image ringAround(const Rect& rect)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDesignWidth, kDesignHeight);
    cairo_t* cr = cairo_create(surface);
    const Rect r{rect.x - 6, rect.y - 6, rect.w + 12, rect.h + 12};
    strokeRounded(cr, Rect{r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 10, 0xFFFFFF, 6, 0.9);
    strokeRounded(cr, r, 8, 0xFF9F0A, 3.5);
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

Image caretImage(double height)
{
    Image image;
    image.width = 2;
    image.height = std::max(4, int(std::lround(height)));
    image.rgba.assign(size_t(image.width) * image.height * 4, 0);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 0x1D;
        image.rgba[i + 1] = 0x1D;
        image.rgba[i + 2] = 0x1F;
        image.rgba[i + 3] = 255;
    }
    return image;
}

Image scaled(const Image& image, double factor)
{
    cairo_surface_t* source = toSurface(image);
    const int w = std::max(1, int(std::lround(image.width * factor)));
    const int h = std::max(1, int(std::lround(image.height * factor)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, factor, factor);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image out = fromSurface(surface);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(source);
    return out;
}

}  // namespace lessonkit
