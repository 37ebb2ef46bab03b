/*
 * Turns a screen state into a picture and answers where the elements in it lie. renderScreen hands
 * a Cairo surface and the caller's ElementMap to the painter; once it returns, the map can be
 * asked for places and shapes, and the image functions can cut, dim, scale or encode the picture.
 * One table of screen keys serves both the defaults and the check of a lesson's changes. An Image
 * holds straight alpha while Cairo's ARGB32 surfaces hold premultiplied alpha, so pixels pass
 * between the two through fromSurface and toSurface.
 */
#include "tools/lessonkit/Screen.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "tools/draw/Pixels.h"
#include "tools/lessonkit/screen/Drawing.h"
#include "tools/lessonkit/screen/Painter.h"

namespace lessonkit {

// ---------------------------------------------------------------------------
// Element map

namespace {

// Builds the key under which names are stored and looked up. "Menu : Run..." is lowered to "menu :
// run...", loses its dots and then the spaces beside the colon, which leaves "menu:run". The
// result can be shorter than the name, so a position in one is not a position in the other.
std::string normalizeName(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // std::tolower needs a value in unsigned char's range, and a plain char may be negative.
        // Bytes from 0x80 up are copied as they are, which keeps UTF-8 sequences whole, including
        // the ellipsis looked for below.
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
        // The space before a colon is found by looking ahead in the input, the one after it by
        // looking back at what was kept. Looking back also drops a whole run of spaces after the
        // colon.
        if (out[i] == ' ' && ((i + 1 < out.size() && out[i + 1] == ':') || (!compact.empty() && compact.back() == ':')))
            continue;
        compact += out[i];
    }
    // Removing the ellipsis can leave a space at the end: "Open ..." has become "open " by now.
    while (!compact.empty() && compact.back() == ' ')
        compact.pop_back();
    return compact;
}

}  // namespace

// Adding a name again replaces its rectangle and shape but keeps its first spelling and its place
// in the order. Names that normalize alike count as the same element.
void ElementMap::add(const std::string& name, const Rect& rect, const Shape& shape)
{
    const std::string key = normalizeName(name);
    if (!_rects.count(key))
        _order.push_back(name);
    _rects[key] = rect;
    // Only shapes that differ from the default are stored. The erase is needed when a name is
    // added again as a plain rectangle: without it, shape() would go on returning the earlier
    // corners.
    if (shape.radius > 0 || shape.underIsland)
        _shapes[key] = shape;
    else
        _shapes.erase(key);
}

Shape ElementMap::shape(const std::string& name) const
{
    const auto it = _shapes.find(normalizeName(name));
    return it == _shapes.end() ? Shape{} : it->second;
}

// byteX must hold one entry more than the text has bytes, because find() reads the entry just past
// the last character for the right edge of a line. A number added again replaces the earlier line.
void ElementMap::addCodeLine(int number, const std::string& text, const std::vector<double>& byteX, double top,
                             double height)
{
    _lines[number] = CodeLine{text, byteX, top, height};
    _order.push_back("line:" + std::to_string(number));
}

// A noted element comes first; only when there is none is the name read as a place in the code.
// The rectangle is written only on success, so a caller's value survives a false result.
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
        // The number is read from the name as given, and the stop position is returned as an index
        // into that name, so the callers below can check what follows the digits.
        const long n = std::strtol(name.c_str() + from, &stop, 10);
        *end = size_t(stop - name.c_str());
        return int(n);
    };
    for (const char* prefix : {"line:", "end:", "code:"}) {
        const size_t n = std::strlen(prefix);
        // The prefix is compared with the normalized key, so "Line : 4" is accepted as well as
        // "line:4".
        if (key.compare(0, n, prefix) != 0)
            continue;
        size_t end = 0;
        // Positions come from the original name, not the key: the key may have lost spaces, and it
        // is in lower case, while the text wanted from a code line is matched with its case.
        const size_t start = name.find(':') + 1;
        const int lineNumber = number(start, &end);
        const auto line = _lines.find(lineNumber);
        if (line == _lines.end())
            return false;
        const CodeLine& l = line->second;
        size_t from = 0;
        size_t to = l.text.size();
        // The first letter is enough to tell the three prefixes apart. Each branch sets from and
        // to, byte offsets into the line's text, and the shared code at the end turns them into a
        // rectangle.
        if (key[0] == 'l') {
            if (end != name.size())
                return false;
            // Indentation is left out, so the rectangle begins at the first character that is not
            // a space.
            while (from < to && l.text[from] == ' ')
                ++from;
            // A line that is empty or all spaces is placed at its left edge rather than after its
            // last space.
            if (from == to)
                from = to = 0;
        } else if (key[0] == 'e') {
            if (end != name.size())
                return false;
            // An empty range at the end of the text; the minimum width below makes it a narrow
            // strip there.
            from = to;
        } else {
            if (end >= name.size() || name[end] != ':')
                return false;
            // Everything after the second colon is wanted text, further colons included:
            // "code:6:a: b" looks for "a: b".
            const std::string wanted = name.substr(end + 1);
            // The first match counts. In the line `Text("Text")`, "code:6:Text" gives bytes 0 to
            // 4, the call and not the string.
            const size_t at = l.text.find(wanted);
            if (wanted.empty() || at == std::string::npos)
                return false;
            from = at;
            to = at + wanted.size();
        }
        rect->x = l.byteX[from];
        // At least 2 pixels wide, so that an empty range still gives a rectangle that can be seen.
        rect->w = std::max(2.0, l.byteX[to] - l.byteX[from]);
        rect->y = l.top;
        rect->h = l.height;
        return true;
    }
    return false;
}

// Names keep the spelling they were first added with, in the order of adding; code lines appear as
// "line:N".
std::vector<std::string> ElementMap::names() const
{
    return _order;
}

// ---------------------------------------------------------------------------
// Screen keys

namespace {

// One screen key with its default. An empty string within the values is a real choice and lets the
// key be empty, unlike an empty list, which puts no limit on the text.
struct KeySpec {
    const char* name;
    const char* defaultValue;
    std::vector<const char*> values;  // empty: any text
};

// The single list of screen keys. Names must be unique: the check stops at the first match, while
// the defaults would keep the last. Defaults are not checked against their own values, so a new
// key with a list needs its default in it. The order here is also the order in which an unknown
// key's message lists them.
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

// Built from the table on the first call and shared afterwards. A state copied from it has an
// entry for every key that checkScreenChange knows.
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

// Returns normally only if the change is acceptable. The lesson's project items and app screens
// must already be read, since "hidden", "app" and "preview" are checked against them.
void checkScreenChange(const std::string& key, const std::string& value, const Lesson& lesson,
                       const std::string& file, int line)
{
    for (const KeySpec& k : keySpecs()) {
        if (key != k.name)
            continue;
        // The comparison is exact, case included: "ios" is refused for "platform", and the message
        // lists the permitted words.
        if (!k.values.empty() &&
            std::none_of(k.values.begin(), k.values.end(), [&](const char* v) { return value == v; })) {
            std::string allowed;
            for (const char* v : k.values)
                allowed += std::string(allowed.empty() ? "" : ", ") + v;
            fail(file, line, "the screen key \"" + key + "\" takes " + allowed + ", not \"" + value + "\"");
        }
        // The search goes down through the children, so an item matches by its bare name at any
        // depth, without a path. The lambda calls itself, which is why it is held in a
        // std::function.
        if (key == "hidden") {
            // Only items of the project can be hidden.
            std::function<bool(const std::vector<ProjectItem>&, const std::string&)> has =
                [&](const std::vector<ProjectItem>& items, const std::string& name) {
                    return std::any_of(items.begin(), items.end(), [&](const ProjectItem& i) {
                        return i.name == name || has(i.children, name);
                    });
                };
            for (const std::string& name : screen::splitOn(value, ','))
                if (!has(lesson.project.items, name))
                    fail(file, line, "the project has no item \"" + name + "\" to hide");
        }
        if (key == "test-results")
            for (const std::string& entry : screen::splitOn(value, ',')) {
                // The result is what follows the first colon, so "LoginTests:passed" gives
                // "passed". Without a colon the substring starts at the end and is empty, which
                // the test below refuses.
                const std::string state = entry.substr(entry.find(':') == std::string::npos ? entry.size()
                                                                                            : entry.find(':') + 1);
                if (state != "passed" && state != "failed" && state != "running")
                    fail(file, line, "\"" + entry + "\" is not a test result NAME:passed, NAME:failed or NAME:running");
            }
        if ((key == "app" || key == "preview") && !value.empty() && !lesson.apps.count(value))
            fail(file, line, "the lesson has no app screen \"" + value + "\"");
        // An empty value is let through first. For the rest, *end is not zero when text is left
        // after the number, so "0.5x" and "50%" are refused, while both 0 and 1 are allowed.
        if (key == "progress" && !value.empty()) {
            char* end = nullptr;
            const double p = std::strtod(value.c_str(), &end);
            if (*end || p < 0 || p > 1)
                fail(file, line, "\"progress\" is a fraction from 0 to 1, or empty");
        }
        return;
    }
    // Reached only when no key in the table matched.
    std::string known;
    for (const KeySpec& k : keySpecs())
        known += std::string(known.empty() ? "" : ", ") + k.name;
    fail(file, line, "\"" + key + "\" is not a screen key (" + known + ")");
}

namespace {

// Copies a surface's pixels into an Image with straight alpha. The flush makes Cairo finish
// pending drawing before its memory is read. The surface still belongs to the caller.
Image fromSurface(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.rgba = draw::straightRgba(cairo_image_surface_get_data(surface), image.width, image.height,
                                    cairo_image_surface_get_stride(surface));
    return image;
}

// Makes a new premultiplied surface from an Image; the caller must destroy it.
cairo_surface_t* toSurface(const Image& image)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        // Rows are stepped by Cairo's stride, not by the width. Pixels are written as whole 32-bit
        // values because ARGB32 is defined in the machine's byte order, with alpha in the top
        // eight bits.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            const unsigned a = p[3];
            // Adding 127 before dividing rounds to the nearest value: a channel of 201 at alpha
            // 128 gives 25728 / 255, about 100.9, and is stored as 101, where plain division would
            // store 100.
            row[x] = (a << 24) | (((p[0] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) |
                     ((p[2] * a + 127) / 255);
        }
    }
    // Cairo has to be told that its memory was changed directly, or it may go on using what it
    // knew of the surface before.
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

// The surface has the fixed design size, so the element map's rectangles and the picture's pixels
// share one coordinate system.
Image renderScreen(const ScreenInput& input, ElementMap* elements)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDesignWidth, kDesignHeight);
    cairo_t* cr = cairo_create(surface);
    try {
        screen::Painter(input, elements, cr).paint();
    } catch (...) {
        // Cairo's handles are not freed by unwinding, so they are released here before the
        // painter's error goes on to the caller.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// Encodes the whole picture in memory before touching the file, so a failed encoding leaves an
// existing file as it was.
void writePng(const Image& image, const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed. The row stride of 0 means rows without
    // padding, which is how Image stores them.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr))
        throw SourceError(path + ": cannot encode the picture");
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr))
        throw SourceError(path + ": cannot encode the picture");
    // The second call sets size to the bytes really written, so the string is cut to that length
    // before it is saved.
    bytes.resize(size);
    writeFileAtomically(path, bytes);
}

// Keeps the picture's size and the part's position, so the result can be laid over the original
// without an offset. Opacity should lie between 0 and 1.
Image cropTo(const Image& image, const Rect& rect, double opacity)
{
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(image.rgba.size(), 0);
    // Edges are rounded outwards and kept within the picture, so partly covered pixels are
    // included: x 10.4 with width 5.2 takes columns 10 to 15.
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
            // Alpha is straight, so fading changes this byte alone: 255 at opacity 0.5 becomes
            // 128, and the colours stay as they are.
            out.rgba[i + 3] = (unsigned char)std::lround(image.rgba[i + 3] * opacity);
        }
    return out;
}

// Rounds the edges outwards as cropTo does, but returns just that part, whose pixel (0, 0) is the
// picture's (x0, y0).
Image cropExactly(const Image& image, const Rect& rect, double cornerRadius)
{
    const int x0 = std::max(0, int(std::floor(rect.x)));
    const int y0 = std::max(0, int(std::floor(rect.y)));
    const int x1 = std::min(image.width, int(std::ceil(rect.x + rect.w)));
    const int y1 = std::min(image.height, int(std::ceil(rect.y + rect.h)));
    Image out;
    out.width = std::max(1, x1 - x0);
    out.height = std::max(1, y1 - y0);
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (int y = y0; y < y1; ++y)
        std::copy_n(&image.rgba[(size_t(y) * image.width + x0) * 4], size_t(x1 - x0) * 4,
                    &out.rgba[(size_t(y - y0) * out.width) * 4]);
    if (cornerRadius <= 0)
        return out;
    // The rounded shape's coverage, as the painter clips the element to it,
    // takes the place of what lies outside its corners.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, out.width, out.height);
    cairo_t* cr = cairo_create(mask);
    // The path keeps the rectangle's fraction of a pixel: with x at 10.4 and x0 at 10 it starts at
    // 0.4. Where the picture's edge cuts the rectangle, the path runs past the mask, so the cut
    // side is not rounded. A new context paints opaque black, so the fill writes pure coverage
    // into the A8 mask.
    screen::roundedRect(cr, rect.x - x0, rect.y - y0, rect.w, rect.h, cornerRadius);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const unsigned char* coverage = cairo_image_surface_get_data(mask);
    // Cairo may pad the rows of an A8 surface, so the coverage is indexed by stride and the output
    // by width.
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            unsigned char& alpha = out.rgba[(size_t(y) * out.width + x) * 4 + 3];
            // Scales the alpha already there instead of replacing it, so transparent pixels stay
            // transparent. Full alpha under a coverage of 128 becomes 128; the straight colours
            // need no change.
            alpha = (unsigned char)((alpha * coverage[size_t(y) * stride + x] + 127) / 255);
        }
    cairo_surface_destroy(mask);
    return out;
}

// The ring stands clear of the element: for one at (100, 100) of 50 x 20, the inner outline
// follows (94, 94) with 62 x 32 and the outer one (92, 92) with 66 x 36. Parts beyond the design
// size are lost.
Image ringAround(const Rect& rect)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDesignWidth, kDesignHeight);
    cairo_t* cr = cairo_create(surface);
    const Rect r{rect.x - 6, rect.y - 6, rect.w + 12, rect.h + 12};
    // The white outline is drawn first so that the orange one lies on top where they overlap.
    screen::strokeRounded(cr, Rect{r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 10, 0xFFFFFF, 6, 0.9);
    screen::strokeRounded(cr, r, 8, 0xFF9F0A, 3.5);
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

// Always 2 pixels wide and at least 4 high: a height of 17.6 gives 18 rows, a height of 2 gives 4.
// The pixels are all opaque and of one colour.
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

// Draws on a surface made from a copy of the pixels, so the picture passed in is not changed.
Image dimmedUnderSheet(const Image& image)
{
    cairo_surface_t* surface = toSurface(image);
    cairo_t* cr = cairo_create(surface);
    screen::dimUnderSheet(cr);
    cairo_destroy(cr);
    Image out = fromSurface(surface);
    cairo_surface_destroy(surface);
    return out;
}

// The factor must be above 0, as Cairo cannot draw through a zero scale. Each side is rounded and
// kept at 1 pixel or more: 1334 x 750 at 0.3 becomes 400 x 225.
Image scaled(const Image& image, double factor)
{
    cairo_surface_t* source = toSurface(image);
    const int w = std::max(1, int(std::lround(image.width * factor)));
    const int h = std::max(1, int(std::lround(image.height * factor)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // The scale has to be set before the source, because Cairo fixes a source's placement by the
    // transformation in force when it is set.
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
