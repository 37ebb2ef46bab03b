// The screen painter: the canvas.
#include "tools/lessonkit/screen/Painter.h"

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints from back to front, so that a later layer covers an earlier one: background, tab bar,
// bottom buttons, device, selection frame, status pill. The values from get decide which of the
// optional parts appear.
void Painter::canvas(double left, double right)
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
    // by is 22 above the bottom edge, so these 24-high buttons end 10 above it. The buttons are 26
    // wide and start 30 apart, at 12, 42, 72 and 102.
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
        // Two by two squares of 6 at a step of 8 span 14, which leaves 6 at either side of the
        // 26-wide button and 5 above and below.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                strokeRounded(_cr, Rect{variants.x + 6 + i * 8, variants.y + 5 + j * 8, 6, 6}, 1, 0x5F5F63, 1.2);
        if (settings == "open")
            fillRounded(_cr, settingsButton, 5, 0xD8D8DC);
        // Three slider tracks 5 apart, their handles stepping 4 to the right. A handle starts 1.5
        // above its track and is 3 high, so the track runs through its middle.
        for (int k = 0; k < 3; ++k) {
            line(_cr, settingsButton.x + 6, settingsButton.y + 7 + k * 5, settingsButton.x + 20,
                 settingsButton.y + 7 + k * 5, 0x5F5F63, 1.2);
            fillRect(_cr, Rect{settingsButton.x + 8 + k * 4, settingsButton.y + 5.5 + k * 5, 3, 3}, 0x5F5F63);
        }
        note("canvas.variants", variants);
        note("canvas.settings", settingsButton);
    }
    const double cx = (left + right) / 2;
    // Centres between the tab bar and a point 2 above the bottom buttons.
    const double cy = (top + kTabBarHeight + by - 14) / 2;
    const std::string state = get("canvas");
    std::string app = appName(get("preview"));
    device(_cr, cx, cy + 6, 540, app, "canvas", state != "live");
    const std::string chosen = get("canvas-selected");
    if (!chosen.empty()) {
        Rect r;
        // A name that is not in the map, or having no map at all, stops the painting with an error
        // instead of leaving the frame out.
        if (!_map || !_map->find("canvas:" + chosen, &r))
            throw SourceError("the preview shows no \"" + chosen + "\" to select");
        // strokeRounded keeps the 2-wide stroke inside the widened rectangle, so 2 stay clear at
        // the sides and 1 above and below.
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
        // cairo_arc first draws a line from the current point if there is one; an empty path
        // avoids that.
        cairo_new_path(_cr);
        // The arc leaves 0.9 radians open on the right, and the triangle below sits at its upper
        // end as the arrowhead.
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
void Painter::deviceSettings(const Rect& button)
{
    // The bottom edge lies 8 above the button: 218 up, 210 high.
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
    // y is captured by reference and moves down 38 a call, so the order of the calls sets the
    // rows: 56 and 94 below the box top, then Dynamic Type at 132 and its slider at 164. The white
    // half lies under a, which makes the first option look chosen.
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
    // Must be 0 to 6, as it indexes the seven names. atoi turns empty text into 0, which is
    // xSmall.
    const int size = std::atoi(get("dynamic-type").c_str());
    const char* names[] = {"xSmall", "Small", "Medium", "Large", "xLarge", "xxLarge", "xxxLarge"};
    text(_cr, box.x + box.w - 16, y, names[size], dim, Align::Right);
    y += 32;
    const double x0 = box.x + 28;
    const double x1 = box.x + box.w - 28;
    fillRounded(_cr, Rect{x0, y - 2, x1 - x0, 4}, 2, 0xD6D6D9);
    // The track is 300 - 2 * 28 = 244 long, so size 3 fills 122. The ticks and the knob use the
    // same sixths, so the knob's centre falls on the tick of its size.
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
    // Noted even when the knob is not drawn.
    note("knob:Dynamic Type", Rect{kx - 11, y - 11, 22, 22});
    Style small{kSans, 10, false, kSecondary};
    text(_cr, x0 - 8, y + 22, "A", small, Align::Center);
    Style big{kSans, 15, false, kSecondary};
    text(_cr, x1 + 8, y + 22, "A", big, Align::Center);
}

}  // namespace lessonkit::screen
