// The screen painter: the painter's state, its element map and the window frame.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Splits a list value at a separator; items are trimmed, empty ones dropped.
std::vector<std::string> splitOn(const std::string& s, char separator)
{
    std::vector<std::string> out;
    size_t start = 0;
    // A separator at the very end yields no last item, since start then equals the size and the
    // loop stops.
    while (start < s.size()) {
        size_t end = s.find(separator, start);
        if (end == std::string::npos)
            end = s.size();
        std::string item = s.substr(start, end - start);
        // For an item of spaces alone the search gives npos, and erasing that many characters
        // empties it, so the check below drops it.
        item.erase(0, item.find_first_not_of(' '));
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty())
            out.push_back(item);
        // When no separator was left, end is the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return out;
}

std::string lowered(std::string s)
{
    // The cast matters for bytes above 127, which may be negative as plain char and are then
    // outside what tolower accepts.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Both sides are lowered byte by byte before the search; an empty part is found in any text.
bool containsFolded(const std::string& text, const std::string& part)
{
    return lowered(text).find(lowered(part)) != std::string::npos;
}

void dimUnderSheet(cairo_t* cr)
{
    fillRect(cr, Rect{0, kToolbarBottom, kDesignWidth, kDesignHeight - kToolbarBottom}, 0x000000, 0.08);
}

// Later calls paint over earlier ones, so the order here is the stacking order: desktop, window,
// dialog, Finder, device, menus.
void Painter::paint()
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
    // "home" passes an empty app name to the device; other values pass the lesson's app, the first
    // one if "app" is empty.
    if (sim != "none")
        device(_cr, kDeviceCenterX, kDeviceCenterY, kDeviceHeight, sim == "home" ? "" : appName(get("app")), "sim");
    menus();
}

// The input's own entry wins, even an empty one; otherwise the key must have a default.
std::string Painter::get(const std::string& key) const
{
    const auto it = _in.state.find(key);
    if (it != _in.state.end())
        return it->second;
    return defaultScreenState().at(key);
}

// Without an element map the painter only draws.
void Painter::note(const std::string& name, const Rect& r, const Shape& shape)
{
    if (_map)
        _map->add(name, r, shape);
}

void Painter::trafficLights(double x, double cy)
{
    const uint32_t colors[] = {0xFF5F57, 0xFEBC2E, 0x28C840};
    for (int i = 0; i < 3; ++i) {
        cairo_arc(_cr, x + i * 20, cy, 6, 0, 2 * M_PI);
        setColor(_cr, colors[i]);
        // The path is kept so that the stroke below outlines the same circle.
        cairo_fill_preserve(_cr);
        setColor(_cr, 0x000000, 0.12);
        cairo_set_line_width(_cr, 0.6);
        cairo_stroke(_cr);
    }
}

void Painter::windowFrame(const Rect& win, double radius, std::initializer_list<Band> bands, double lightsX,
                          double lightsY)
{
    shadow(_cr, win, radius, 24);
    fillRounded(_cr, win, radius, 0xFFFFFF);
    // The clip cuts the square bands to the rounded corners; restoring lifts it before the traffic
    // lights are drawn.
    cairo_save(_cr);
    roundedRect(_cr, win.x, win.y, win.w, win.h, radius);
    cairo_clip(_cr);
    for (const Band& band : bands)
        fillRect(_cr, band.rect, band.rgb);
    cairo_restore(_cr);
    trafficLights(lightsX, lightsY);
}

double Painter::screenToolbar()
{
    fillRect(_cr, Rect{0, kMenuBarHeight, kDesignWidth, kToolbarBottom - kMenuBarHeight}, 0xF7F7F8);
    line(_cr, 0, kToolbarBottom - 0.5, kDesignWidth, kToolbarBottom - 0.5, kSeparator);
    // Halfway between 24 and 76, so 50.
    const double cy = (kMenuBarHeight + kToolbarBottom) / 2;
    trafficLights(22, cy);
    return cy;
}

void Painter::sheetPanel(const Rect& s, double radius, double spread)
{
    shadow(_cr, s, radius, spread);
    fillRounded(_cr, s, radius, 0xF6F6F7);
    strokeRounded(_cr, s, radius, 0xC8C8CC, 1);
}

}  // namespace lessonkit::screen
