// The result page's fireworks (Firework.plist and its spark, fire.png) and
// the pictures of the host's own views: the close icon of the preview
// overlays (iconClose.png) and the picture the share sheet carries
// (share.png).
#include <cmath>
#include <string>

#include "tools/artgen/Art.h"
#include "tools/artgen/Style.h"

namespace artgen {
namespace {

// A soft round spark; the page cuts (0, 0, 32, 32) of it and adds it up.
bool paintSpark(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(32, 32);
    cairo_t* cr = canvas.cr();
    cairo_pattern_t* glow = cairo_pattern_create_radial(16, 16, 0, 16, 16, 16);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(glow, 0.25, 1, 0.95, 0.8, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 0.6, 1, 0.8, 0.45, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.7, 0.3, 0);
    cairo_rectangle(cr, 0, 0, 32, 32);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    out = canvas.picture("");
    return true;
}

const bool sparkRegistered = registerPicture("fire.png", paintSpark);

std::string entry(const std::string& key, double value)
{
    char number[32];
    std::snprintf(number, sizeof(number), "%g", value);
    return "  <key>" + key + "</key><real>" + number + "</real>\n";
}

std::string entry(const std::string& key, int value)
{
    return "  <key>" + key + "</key><integer>" + std::to_string(value) + "</integer>\n";
}

// A burst of sparks in every direction, warm and many-coloured, that fall a
// little and fade while they shrink; it goes on for as long as the page
// shows (the page scales it by 3 and adds the sparks up).
bool writeFirework(const std::string&, std::string& out, std::string*)
{
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n<dict>\n";
    plist += "  <key>configName</key><string>Firework</string>\n";
    plist += entry("maxParticles", 180);
    plist += entry("emitterType", 0);
    plist += entry("duration", -1.0);
    plist += entry("angle", 90.0);
    plist += entry("angleVariance", 180.0);
    plist += entry("speed", 70.0);
    plist += entry("speedVariance", 16.0);
    plist += entry("gravityx", 0.0);
    plist += entry("gravityy", -30.0);
    plist += entry("radialAcceleration", -12.0);
    plist += entry("radialAccelVariance", 4.0);
    plist += entry("tangentialAcceleration", 0.0);
    plist += entry("tangentialAccelVariance", 6.0);
    plist += entry("particleLifespan", 1.6);
    plist += entry("particleLifespanVariance", 0.4);
    plist += entry("sourcePositionx", 0.0);
    plist += entry("sourcePositiony", 0.0);
    plist += entry("sourcePositionVariancex", 6.0);
    plist += entry("sourcePositionVariancey", 6.0);
    plist += entry("startParticleSize", 9.0);
    plist += entry("startParticleSizeVariance", 3.0);
    plist += entry("finishParticleSize", 2.0);
    plist += entry("finishParticleSizeVariance", 1.0);
    plist += entry("rotationStart", 0.0);
    plist += entry("rotationStartVariance", 0.0);
    plist += entry("rotationEnd", 0.0);
    plist += entry("rotationEndVariance", 0.0);
    plist += entry("startColorRed", 1.0);
    plist += entry("startColorGreen", 0.72);
    plist += entry("startColorBlue", 0.3);
    plist += entry("startColorAlpha", 1.0);
    plist += entry("startColorVarianceRed", 0.1);
    plist += entry("startColorVarianceGreen", 0.28);
    plist += entry("startColorVarianceBlue", 0.3);
    plist += entry("startColorVarianceAlpha", 0.0);
    plist += entry("finishColorRed", 1.0);
    plist += entry("finishColorGreen", 0.3);
    plist += entry("finishColorBlue", 0.2);
    plist += entry("finishColorAlpha", 0.0);
    plist += entry("finishColorVarianceRed", 0.0);
    plist += entry("finishColorVarianceGreen", 0.2);
    plist += entry("finishColorVarianceBlue", 0.2);
    plist += entry("finishColorVarianceAlpha", 0.0);
    plist += entry("blendFuncSource", 770);      // GL_SRC_ALPHA
    plist += entry("blendFuncDestination", 1);   // GL_ONE
    plist += entry("yCoordFlipped", 1);
    plist += "  <key>textureFileName</key><string>fire.png</string>\n";
    plist += "</dict>\n</plist>\n";
    out = plist;
    return true;
}

const bool fireworkRegistered = registerParticles("Firework.plist", writeFirework);

bool paintClose(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(48, 48);
    cairo_t* cr = canvas.cr();
    circle(cr, 24, 24, 22);
    setColor(cr, Color::rgb(40, 42, 46, 0.85));
    cairo_fill_preserve(cr);
    setColor(cr, style::kWhite.withAlpha(0.8));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    drawGlyph(cr, Glyph::Close, 24, 24, 26, style::kWhite);
    out = canvas.picture("");
    return true;
}

const bool closeRegistered = registerPicture("iconClose.png", paintClose);

// The application's mark: a phone playing a lesson, on the course blue.
bool paintShare(const std::string&, const Context&, sheetpack::Picture& out, std::string*)
{
    Canvas canvas(512, 512);
    cairo_t* cr = canvas.cr();
    roundedRect(cr, 16, 16, 480, 480, 108);
    fillVertical(cr, style::kProgressBlue.shade(0.25), Color::rgb(36, 64, 170), 16, 496);
    cairo_new_path(cr);
    drawGlyph(cr, Glyph::PhonePlay, 256, 256, 330, style::kWhite);
    drawGlyph(cr, Glyph::Star, 370, 150, 90, style::kAmber);
    out = canvas.picture("");
    return true;
}

const bool shareRegistered = registerPicture("share.png", paintShare);

}  // namespace
}  // namespace artgen
