// The lesson players' sheets: SceanView (what the players draw over the
// lesson: the demonstration hand, the watch-mode cursor, the target star and
// bar, key buttons and the caption of every key, the four tip bubbles and
// their button, the tips bar's icon) and SceanViewTop (the panel that drops
// from the top, with captions in the sheet's language: its buttons, the
// show-panel tab, the slider knob, and the tip button's label).
//
// Sizes follow the content scale of the lesson (1 at 1334, 1.1 at 1792, 1.5
// to 1.8 on the hd layouts): the key buttons stand 120 units apart (130 from
// 1792 on), the panel's buttons 110 apart at 1334 and 160 at the tightest hd
// layout, right of the slider's knob and inside the band's height. The tip
// bubbles follow the players' table (TipBubble.h): their body's height and
// the button's size come from it, the body holds the label's box (416, 514
// or 688 wide) with the table's padding right of it, and each bubble points
// to its target from the offset the table gives. The bubbles that lie left
// of their target (tip3, tip4) reach past it by no more than the lessons'
// rightmost targets leave of the screen, above or below it.
#include <cmath>
#include <map>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"
#include "tutorials/player/TipBubble.h"

namespace artgen {
namespace {

const Color kInk = Color::rgb(40, 42, 46);

// The players' table of the sheet's size class (TipBubble.h): the tip
// bubbles and the sizes of what they must leave in sight.
const TipBubbleArt& tipArt(const Context& c)
{
    return c.sizeClass == "hd" ? kTipArtHd : c.sizeClass == "1792" ? kTipArt1792 : kTipArt1334;
}

// ---- what the players draw over the lesson --------------------------------

// A hand pointing up with its index finger; the fingertip lies at 12 % of the
// width and 6 % below the top, the anchor the players give it.
sheetpack::Picture hand(const Context& c)
{
    const double w = c.pick(64, 72, 100);
    const double h = w * 1.3;
    Canvas canvas(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, w / 100.0, h / 130.0);
    cairo_move_to(cr, 3, 18);
    cairo_arc(cr, 12, 18, 9, M_PI, 2 * M_PI);
    cairo_line_to(cr, 21, 50);
    cairo_arc(cr, 31, 50, 10, M_PI, 2 * M_PI);
    cairo_line_to(cr, 41, 56);
    cairo_arc(cr, 50, 56, 9, M_PI, 2 * M_PI);
    cairo_line_to(cr, 59, 63);
    cairo_arc(cr, 67, 64, 8, M_PI, 2 * M_PI);
    cairo_curve_to(cr, 80, 80, 82, 100, 70, 114);
    cairo_line_to(cr, 26, 114);
    cairo_curve_to(cr, 12, 104, 3, 92, 3, 76);
    cairo_close_path(cr);
    setColor(cr, style::kWhite);
    cairo_fill_preserve(cr);
    setColor(cr, kInk);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_move_to(cr, 21, 52);
    cairo_line_to(cr, 21, 72);
    cairo_move_to(cr, 41, 58);
    cairo_line_to(cr, 41, 72);
    cairo_move_to(cr, 59, 64);
    cairo_line_to(cr, 59, 74);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundedRect(cr, 22, 112, 52, 16, 3);
    setColor(cr, style::kProgressBlue);
    cairo_fill_preserve(cr);
    setColor(cr, kInk);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    return canvas.picture("");
}

// The arrow pointer, its tip at the top left (the cursor's anchor).
sheetpack::Picture cursor(const Context& c)
{
    const double w = c.pick(28, 32, 44);
    const double h = w * 1.43;
    Canvas canvas(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
    cairo_t* cr = canvas.cr();
    cairo_scale(cr, w / 20.0, h / 28.6);
    cairo_move_to(cr, 1.2, 1.2);
    cairo_line_to(cr, 1.2, 22.5);
    cairo_line_to(cr, 6.2, 17.8);
    cairo_line_to(cr, 9.8, 26.5);
    cairo_line_to(cr, 13.2, 25.0);
    cairo_line_to(cr, 9.6, 16.6);
    cairo_line_to(cr, 16.4, 16.6);
    cairo_close_path(cr);
    setColor(cr, Color::rgb(20, 20, 22));
    cairo_fill_preserve(cr);
    setColor(cr, style::kWhite);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    return canvas.picture("");
}

// The target of a tap: a golden star in a soft glow.
sheetpack::Picture star(const Context& c)
{
    const double d = tipArt(c).star;
    const int side = static_cast<int>(std::ceil(d));
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    const double m = side / 2.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(m, m, 0, m, m, m);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.85, 0.3, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.3, 0);
    circle(cr, m, m, m);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    starPath(cr, m, m * 1.04, d * 0.4, d * 0.17);
    fillVertical(cr, Color::rgb(255, 236, 120), Color::rgb(245, 156, 28), m - d * 0.4, m + d * 0.4);
    setColor(cr, Color::rgb(190, 110, 10));
    cairo_set_line_width(cr, std::max(1.0, d / 40));
    cairo_stroke(cr);
    return canvas.picture("");
}

// The target of a row: a highlight bar that the players stretch to the
// row's width, so it has no ends to distort.
sheetpack::Picture bar(const Context& c)
{
    const double w = tipArt(c).barWidth;
    const double h = tipArt(c).barHeight;
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = canvas.cr();
    cairo_rectangle(cr, 0, 0, w, h);
    setColor(cr, Color::rgb(255, 200, 60, 0.35));
    cairo_fill(cr);
    const double edge = std::max(2.0, h / 12);
    cairo_rectangle(cr, 0, 0, w, edge);
    cairo_rectangle(cr, 0, h - edge, w, edge);
    setColor(cr, Color::rgb(255, 184, 40, 0.95));
    cairo_fill(cr);
    return canvas.picture("");
}

struct KeyCap {
    double width;
    double height;
};

KeyCap keyCap(const Context& c)
{
    return {tipArt(c).keyWidth, tipArt(c).keyHeight};
}

// A keyboard key, up or pressed (the face lower and darker).
sheetpack::Picture key(const Context& c, bool pressed)
{
    const KeyCap k = keyCap(c);
    Canvas canvas(static_cast<int>(k.width), static_cast<int>(k.height));
    cairo_t* cr = canvas.cr();
    const double r = k.width * 0.14;
    const double drop = k.height * (pressed ? 0.04 : 0.1);
    roundedRect(cr, 1, 1 + (pressed ? k.height * 0.05 : 0), k.width - 2, k.height - 2 - (pressed ? k.height * 0.05 : 0),
                r);
    setColor(cr, Color::rgb(120, 124, 132));
    cairo_fill(cr);
    const double faceTop = 2 + (pressed ? k.height * 0.07 : 0);
    roundedRect(cr, 3, faceTop, k.width - 6, k.height - 4 - drop - (faceTop - 2), r * 0.8);
    if (pressed)
        fillVertical(cr, Color::rgb(214, 218, 224), Color::rgb(196, 200, 206), faceTop, k.height - drop);
    else
        fillVertical(cr, Color::rgb(252, 252, 253), Color::rgb(226, 229, 234), faceTop, k.height - drop);
    return canvas.picture("");
}

struct KeyLegend {
    const char* symbol;  // the large mark
    const char* word;    // the small word below it, or the character shifted above
    bool shifted;        // `word` is the shifted character, drawn above
};

const std::map<std::string, KeyLegend>& keyLegends()
{
    static const std::map<std::string, KeyLegend> legends = {
        {"ctrl", {"\u2303", "control", false}},      {"alt", {"\u2325", "option", false}},
        {"shift", {"\u21E7", "shift", false}},       {"command", {"\u2318", "command", false}},
        {"delete", {"\u232B", "delete", false}},     {"backspace", {"\u232B", "backspace", false}},
        {"enter", {"\u21A9", "return", false}},      {"space", {"\u2423", "space", false}},
        {"leftarrow", {"\u2190", "", false}},        {"rightarrow", {"\u2192", "", false}},
        {"downarrow", {"\u2193", "", false}},        {"fenhao", {";", ":", true}},
        {"douhao", {",", "<", true}},                {"jianhao", {"-", "_", true}},
        {"jiahao", {"=", "+", true}},                {"zero", {"0", ")", true}},
        {"zuokuohao", {"[", "{", true}},             {"youkuohao", {"]", "}", true}},
        {"syh", {"'", "\"", true}},
    };
    return legends;
}

// The caption drawn on a key: its legend on the key's face. The players put
// it at the key's position, so its canvas is the key's and the legend lies
// where the face of a key that is up lies.
bool keyCaption(const std::string& name, const Context& c, sheetpack::Picture& out, std::string* error)
{
    const KeyCap k = keyCap(c);
    Canvas canvas(static_cast<int>(k.width), static_cast<int>(k.height));
    cairo_t* cr = canvas.cr();
    const double w = k.width * 0.8;
    const double h = k.height * 0.74;
    cairo_translate(cr, (k.width - w) / 2, 2 + (k.height * 0.9 - 6 - h) / 2);
    TextStyle big;
    big.size = h * 0.5;
    big.minSize = h * 0.3;
    big.color = kInk;
    TextStyle small = big;
    small.size = h * 0.22;
    small.minSize = h * 0.14;
    small.bold = false;
    bool ok = true;
    const auto legend = keyLegends().find(name);
    if (legend == keyLegends().end()) {
        // A letter key.
        std::string letter = name;
        letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
        ok = drawText(cr, letter, big, 0, 0, w, h, error);
    } else if (legend->second.shifted) {
        TextStyle upper = big;
        upper.size = h * 0.36;
        upper.minSize = h * 0.24;
        ok = drawText(cr, legend->second.word, upper, 0, 0, w, h * 0.46, error) &&
             drawText(cr, legend->second.symbol, big, 0, h * 0.4, w, h * 0.6, error);
    } else if (legend->second.word[0] == '\0') {
        ok = drawText(cr, legend->second.symbol, big, 0, 0, w, h, error);
    } else {
        ok = drawText(cr, legend->second.symbol, big, 0, 0, w, h * 0.64, error) &&
             drawText(cr, legend->second.word, small, 0, h * 0.62, w, h * 0.38, error);
    }
    if (!ok)
        return false;
    out = canvas.picture("");
    return true;
}

// ---- the tip bubble ----------------------------------------------------------

// A bubble as the players' table draws it (TipBubble.h): the text box
// starts at the players' label position and the tail points towards the
// target offset of each image.
sheetpack::Picture bubble(const Context& c, int kind)
{
    const TipBubbleArt& art = tipArt(c);
    const TipBubbleShape& b = art.shapes[kind];
    const double bodyH = art.bodyHeight;
    Canvas canvas(static_cast<int>(b.width), static_cast<int>(b.height));
    cairo_t* cr = canvas.cr();
    auto y = [&b](double up) { return b.height - up; };
    // A thin outline and small corners: the label's box reaches close to
    // the body's bottom and right edges.
    const double edge = art.outline();
    auto body = [&]() {
        roundedRect(cr, b.bodyX + edge, y(b.bodyY + bodyH) + edge, b.bodyWidth - 2 * edge, bodyH - 2 * edge,
                    art.cornerRadius());
    };
    auto tail = [&]() {
        if (!b.hasTail())
            return;
        cairo_move_to(cr, b.tail[0][0], y(b.tail[0][1]));
        cairo_line_to(cr, b.tail[2][0], y(b.tail[2][1]));
        cairo_line_to(cr, b.tail[1][0], y(b.tail[1][1]));
        cairo_close_path(cr);
    };
    // The outline under the fill, so that the tail joins the body cleanly;
    // body and tail filled one by one, so that where the tail's base lies
    // inside the body neither leaves a hole in the other.
    body();
    tail();
    setColor(cr, Color::rgb(176, 170, 150));
    cairo_set_line_width(cr, 2 * edge);
    cairo_stroke(cr);
    auto fill = [&]() {
        fillVertical(cr, Color::rgb(255, 253, 244), Color::rgb(248, 243, 224), y(b.bodyY + bodyH), y(b.bodyY));
        cairo_new_path(cr);
    };
    body();
    fill();
    tail();
    fill();
    return canvas.picture("");
}

struct TipButton {
    double width;
    double height;
    double labelDrop;  // the label frame's origin lies this far below the button's
};

TipButton tipButton(const Context& c)
{
    const TipBubbleArt& art = tipArt(c);
    return {art.buttonWidth, art.buttonHeight, c.pick(29, 36, 43.5)};
}

sheetpack::Picture tipButtonBackground(const Context& c)
{
    const TipButton t = tipButton(c);
    Canvas canvas(static_cast<int>(t.width), static_cast<int>(t.height));
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 1, 1, t.width - 2, t.height - 2, t.height / 2);
    fillVertical(cr, style::kProgressBlue.shade(0.2), style::kProgressBlue.shade(-0.1), 1, t.height - 1);
    return canvas.picture("");
}

// The label sits 2 units right of the button and labelDrop below it (the
// players' offsets), so its canvas is as tall as needed to put the text on
// the button's middle.
bool tipButtonLabel(const Context& c, sheetpack::Picture& out, std::string* error)
{
    const TipButton t = tipButton(c);
    const double w = t.width - 4;
    const double h = 2 * t.labelDrop + t.height;
    Canvas canvas(static_cast<int>(w), static_cast<int>(std::ceil(h)));
    TextStyle text;
    text.size = t.height * 0.5;
    text.minSize = t.height * 0.34;
    text.color = style::kWhite;
    if (!drawText(canvas.cr(), c.text("tip.next"), text, 4, h / 2 - t.height / 2 + 3, w - 8, t.height - 6, error))
        return false;
    out = canvas.picture("");
    return true;
}

sheetpack::Picture tipsIcon(const Context& c)
{
    const double d = c.pick(60, 72, 96);
    const int side = static_cast<int>(d) + 2;
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    circle(cr, side / 2.0, side / 2.0, d / 2);
    fillVertical(cr, style::kAmber.shade(0.2), style::kAmber.shade(-0.1), 1, side - 1);
    cairo_new_path(cr);
    drawGlyph(cr, Glyph::Bulb, side / 2.0, side / 2.0, d * 0.64, style::kWhite);
    return canvas.picture("");
}

bool paintView(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "hand.png")
        out = hand(c);
    else if (frame == "cursor.png")
        out = cursor(c);
    else if (frame == "star.png")
        out = star(c);
    else if (frame == "star2.png")
        out = bar(c);
    else if (frame == "key1.png" || frame == "key2.png")
        out = key(c, frame == "key2.png");
    else if (frame == "tip.png")
        out = bubble(c, 0);
    else if (frame == "tip2.png" || frame == "tip3.png" || frame == "tip4.png")
        out = bubble(c, frame[3] - '1');
    else if (frame == "tipButtonBg.png")
        out = tipButtonBackground(c);
    else if (frame == "tips.png")
        out = tipsIcon(c);
    else {
        const std::string name = frame.size() > 4 ? frame.substr(0, frame.size() - 4) : std::string();
        const bool letter = name.size() == 1 && name[0] >= 'a' && name[0] <= 'z';
        if (!name.empty() && frame.compare(frame.size() - 4, 4, ".png") == 0 && (letter || keyLegends().count(name)))
            return keyCaption(name, c, out, error);
        return fail(error, "not a frame of the player's sheet");
    }
    return true;
}

const bool viewRegistered = registerSheet("SceanView", paintView);

// ---- the panel ----------------------------------------------------------------

// The tab that opens the panel: it hangs from the top edge, so only its
// lower part shows; the chevron sits there.
sheetpack::Picture showTab(const Context& c)
{
    const double w = c.pick(84, 96, 120);
    const double h = c.pick(64, 72, 96);
    Canvas canvas(static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = canvas.cr();
    const double r = h * 0.34;
    cairo_move_to(cr, 1, 0);
    cairo_line_to(cr, w - 1, 0);
    cairo_line_to(cr, w - 1, h - 1 - r);
    cairo_arc(cr, w - 1 - r, h - 1 - r, r, 0, M_PI / 2);
    cairo_arc(cr, 1 + r, h - 1 - r, r, M_PI / 2, M_PI);
    cairo_close_path(cr);
    fillVertical(cr, style::kStrip.shade(-0.1), style::kStrip.shade(0.08), 0, h);
    setColor(cr, style::kWhite.withAlpha(0.35));
    cairo_set_line_width(cr, std::max(1.5, h / 30));
    cairo_stroke(cr);
    drawGlyph(cr, Glyph::ChevronDown, w / 2, h * 0.66, h * 0.42, style::kWhite);
    return canvas.picture("");
}

sheetpack::Picture knob(const Context& c)
{
    const double d = c.pick(50, 56, 80);
    const int side = static_cast<int>(d) + 4;
    Canvas canvas(side, side);
    cairo_t* cr = canvas.cr();
    const double m = side / 2.0;
    circle(cr, m, m + d * 0.03, d / 2);
    setColor(cr, Color::rgb(0, 0, 0, 0.25));
    cairo_fill(cr);
    circle(cr, m, m, d / 2 - 1);
    fillVertical(cr, style::kWhite, Color::rgb(226, 230, 236), m - d / 2, m + d / 2);
    cairo_new_path(cr);
    circle(cr, m, m, d * 0.2);
    setColor(cr, Color::rgb(76, 118, 240));
    cairo_fill(cr);
    return canvas.picture("");
}

struct PanelIcon {
    Glyph glyph;
    Color color;
    const char* textKey;
};

const std::map<std::string, PanelIcon>& panelIcons()
{
    static const std::map<std::string, PanelIcon> icons = {
        {"exitView.png", {Glyph::Exit, style::kRose, "panel.exit"}},
        {"panelHide.png", {Glyph::Share, style::kProgressBlue, "panel.share"}},
        {"tipOn.png", {Glyph::Subtitles, style::kGreen, "panel.subtitles"}},
        {"tipOff.png", {Glyph::SubtitlesOff, Color::rgb(128, 134, 142), "panel.subtitles"}},
        {"modeHand.png", {Glyph::TapHand, style::kAmber, "panel.interactive"}},
        {"modeEye.png", {Glyph::Eye, style::kViolet, "panel.watch"}},
        {"viewQuestion.png", {Glyph::Envelope, style::kCyan, "panel.question"}},
    };
    return icons;
}

bool paintViewTop(const std::string& frame, const Context& c, sheetpack::Picture& out, std::string* error)
{
    if (frame == "show.png") {
        out = showTab(c);
        return true;
    }
    if (frame == "drag.png") {
        out = knob(c);
        return true;
    }
    if (frame == "tipButtonLabel.png")
        return tipButtonLabel(c, out, error);
    const auto icon = panelIcons().find(frame);
    if (icon == panelIcons().end())
        return fail(error, "not a frame of the player's panel sheet");
    // Dark captions: the panel's band is white.
    style::CaptionedIcon spec;
    // The exit button stands left of the slider, whose knob can reach the
    // slider's start: 60 units at 1334, 100 on the hd layouts.
    spec.width = frame == "exitView.png" ? c.pick(64, 92, 112) : c.pick(76, 92, 120);
    spec.height = c.pick(76, 92, 124);
    spec.tile = c.pick(44, 54, 72);
    spec.round = true;
    spec.color = icon->second.color;
    spec.glyph = icon->second.glyph;
    spec.captionSize = c.pick(13, 16, 21);
    spec.captionMin = c.pick(9, 10, 13);
    spec.captionColor = Color::rgb(56, 58, 62);
    return style::captionedIcon(spec, c.text(icon->second.textKey), out, error);
}

const bool viewTopRegistered = registerSheet("SceanViewTop", paintViewTop);

// The spinning circle of a resuming preview canvas (a sprite of the file,
// turned by the animation).
bool paintLoadingCircle(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(96, 96);
    cairo_t* cr = canvas.cr();
    const int dashes = 12;
    for (int i = 0; i < dashes; ++i) {
        const double a = i * 2 * M_PI / dashes;
        cairo_move_to(cr, 48 + std::cos(a) * 24, 48 + std::sin(a) * 24);
        cairo_line_to(cr, 48 + std::cos(a) * 40, 48 + std::sin(a) * 40);
        setColor(cr, Color::rgb(140, 146, 154, 0.15 + 0.85 * i / (dashes - 1)));
        cairo_set_line_width(cr, 7);
        cairo_stroke(cr);
    }
    out = canvas.picture("");
    return true;
}

const bool loadingRegistered = registerPicture("loadingCircle.png", paintLoadingCircle);

}  // namespace
}  // namespace artgen
