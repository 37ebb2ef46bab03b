// The shell's sheets and pictures besides home: the top bar's icon row
// (SceanTop, captions in the sheet's language), the back buttons (the plain
// one in SceanTop, SceanHornors and SceanProducts; the width-chosen ones of
// Elements; the lesson lists' back%d.png files) and the other-apps scene's
// store badge (SceanProducts).
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

// A round back button of diameter d.
sheetpack::Picture backButton(double d)
{
    const int side = static_cast<int>(std::ceil(d)) + 2;
    Canvas canvas(side, side);
    style::roundButton(canvas.cr(), side / 2.0, side / 2.0, d, Glyph::ArrowLeft);
    return canvas.picture("");
}

// The plain back button: 64 units at 1334, placed left of every scene's
// content (honours, other apps).
double plainBackDiameter(const Context& c)
{
    return c.pick(64, 78, 100);
}

struct TopIcon {
    const char* textKey;
    Glyph glyph;
    Color color;
};

const std::map<std::string, TopIcon>& topIcons()
{
    static const std::map<std::string, TopIcon> icons = {
        {"topIconLanguage.png", {"top.language", Glyph::Language, style::kProgressBlue}},
        {"topIconJiQiao.png", {"top.tips", Glyph::Bulb, style::kAmber}},
        {"topIconApp.png", {"top.apps", Glyph::AppGrid, style::kCyan}},
        {"topIconLove.png", {"top.review", Glyph::Heart, style::kRose}},
        {"topIconChengJi.png", {"top.honours", Glyph::Medal, style::kGreen}},
        {"topIconShuaTi.png", {"top.quiz", Glyph::Checklist, style::kViolet}},
    };
    return icons;
}

// The icons stand 100 units apart at 1334 (150 at the tightest hd layout)
// inside the top strip (130 units high at 1334, 200 at the lowest hd one).
bool paintTop(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "back.png") {
        out = backButton(plainBackDiameter(c));
        return true;
    }
    const auto icon = topIcons().find(frame);
    if (icon == topIcons().end())
        return fail(error, "not a frame of the top bar's sheet");
    style::CaptionedIcon spec;
    spec.width = c.pick(92, 120, 140);
    spec.height = c.pick(100, 130, 176);
    spec.tile = c.pick(52, 68, 88);
    spec.color = icon->second.color;
    spec.glyph = icon->second.glyph;
    spec.captionSize = c.pick(14, 18, 23);
    spec.captionMin = c.pick(9, 11, 14);
    spec.captionColor = style::kCaption;
    return style::captionedIcon(spec, c.text(icon->second.textKey), out, error);
}

const bool topRegistered = registerSheet("SceanTop", paintTop);

// The width-chosen back buttons: back1334 at 1334, back1704 at 1792,
// back2048 above, backOthers on the news page of every phone.
bool paintElements(const std::string& frame, const Context&, sheetpack::Picture& out, std::string* error)
{
    static const std::map<std::string, double> diameters = {
        {"back1334.png", 64}, {"back1704.png", 78}, {"back2048.png", 100}, {"backOthers.png", 78}};
    const auto d = diameters.find(frame);
    if (d == diameters.end())
        return fail(error, "not a frame of the Elements sheet");
    out = backButton(d->second);
    return true;
}

const bool elementsRegistered = registerSheet("Elements", paintElements);

// The lesson lists' back button, an image file per width.
bool paintListBack(const std::string& file, const Context&, sheetpack::Picture& out, std::string* error)
{
    int width = 0;
    if (std::sscanf(file.c_str(), "back%d.png", &width) != 1)
        return fail(error, "not a back button");
    out = backButton(width <= 1334 ? 64 : width <= 1792 ? 78 : 100);
    return true;
}

const bool listBackRegistered = registerPicture("back{1334,1792,2048}.png", paintListBack);

// The store badge: a dark pill with a download mark and the store's name,
// left of the row's right edge (150 units wide at 1334).
sheetpack::Picture storeBadge(const Context& c, std::string* error, bool* ok)
{
    const double w = c.pick(150, 190, 240);
    const double h = c.pick(48, 60, 76);
    Canvas canvas(static_cast<int>(w) + 2, static_cast<int>(h) + 2);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 1, 1, w, h, h * 0.22);
    fillVertical(cr, Color::rgb(34, 36, 40), Color::rgb(12, 12, 14), 1, 1 + h);
    cairo_new_path(cr);
    roundedRect(cr, 1.5, 1.5, w - 1, h - 1, h * 0.22);
    setColor(cr, Color::rgb(160, 164, 170));
    cairo_set_line_width(cr, std::max(1.0, h / 40));
    cairo_stroke(cr);
    const double mark = h * 0.62;
    circle(cr, 1 + h * 0.52, 1 + h / 2, mark / 2);
    fillVertical(cr, style::kCyan.shade(0.2), style::kProgressBlue, 1 + h / 2 - mark / 2, 1 + h / 2 + mark / 2);
    cairo_new_path(cr);
    drawGlyph(cr, Glyph::Download, 1 + h * 0.52, 1 + h / 2, mark * 0.6, style::kWhite);
    TextStyle text;
    text.size = h * 0.42;
    text.minSize = h * 0.3;
    text.color = style::kWhite;
    const double left = 1 + h * 0.95;
    *ok = drawText(cr, "App Store", text, left, 1, w - left - h * 0.2, h, error);
    return canvas.picture("");
}

bool paintProducts(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "back.png") {
        out = backButton(plainBackDiameter(c));
        return true;
    }
    if (frame != "appStore.png")
        return fail(error, "not a frame of the other-apps sheet");
    bool ok = false;
    out = storeBadge(c, error, &ok);
    return ok;
}

const bool productsRegistered = registerSheet("SceanProducts", paintProducts);

}  // namespace
}  // namespace artgen
