#include "host/TextRenderer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "host/TextRules.h"

namespace host {

namespace {

// Widths beyond this many pixels are taken as this many; it keeps the Pango
// units (1/1024 pixel) well inside an int.
constexpr double kMaxLayoutWidth = 1.0e6;

// The family that stands for the desktop's default font.
constexpr const char* kSystemFamily = "sans-serif";

// fontconfig's configuration is process-wide; lookups and registrations go
// through this lock.
std::mutex& fontconfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Font files registered so far, by path, with their family.
std::map<std::string, std::string>& registeredFiles()
{
    static std::map<std::string, std::string> files;
    return files;
}

// Counts registrations, so that every thread's font map learns of new fonts.
std::atomic<unsigned> fontGeneration{0};

FcConfig* currentConfig()
{
    FcInit();
    return FcConfigGetCurrent();
}

bool familyInstalled(FcConfig* config, const char* family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    const bool found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

// Answers of installedFamily and whether any font is installed, by name,
// for the font generation they were found in (fonts registered later may
// change them). Guarded by the fontconfig lock.
struct FamilyCache {
    unsigned generation = 0;
    std::map<std::string, std::string> families;
    int anyFont = -1;

    void refresh()
    {
        const unsigned now = fontGeneration.load();
        if (now != generation) {
            generation = now;
            families.clear();
            anyFont = -1;
        }
    }
};

FamilyCache& familyCache()
{
    static FamilyCache cache;
    return cache;
}

// The installed family that a name stands for: the name itself or one of the
// aliases that the configuration binds to it firmly (metric-compatible
// replacements). The generic fallbacks that every name gets are weak and do
// not count.
std::string installedFamily(const std::string& name)
{
    std::lock_guard<std::mutex> lock(fontconfigMutex());
    FamilyCache& cache = familyCache();
    cache.refresh();
    const auto known = cache.families.find(name);
    if (known != cache.families.end()) return known->second;
    FcConfig* config = currentConfig();
    if (config == nullptr) return "";
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    std::string found;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type != FcTypeString) continue;
        if (i > 0 && binding == FcValueBindingWeak) continue;
        const char* family = reinterpret_cast<const char*>(value.u.s);
        if (familyInstalled(config, family)) {
            found = family;
            break;
        }
    }
    FcPatternDestroy(pattern);
    cache.families[name] = found;
    return found;
}

// The family of a font file, registering the file with fontconfig the first
// time. Empty when the path is not a regular file that fontconfig can read.
std::string familyOfFontFile(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";

    std::lock_guard<std::mutex> lock(fontconfigMutex());
    auto known = registeredFiles().find(path);
    if (known != registeredFiles().end()) return known->second;

    FcConfig* config = currentConfig();
    if (config == nullptr) return "";
    int count = 0;
    FcPattern* query = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (query == nullptr) return "";
    FcChar8* family = nullptr;
    std::string result;
    if (FcPatternGetString(query, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
        result = reinterpret_cast<const char*>(family);
    FcPatternDestroy(query);
    if (result.empty()) return "";
    if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()))) return "";
    registeredFiles()[path] = result;
    fontGeneration.fetch_add(1);
    return result;
}

bool validSize(double size)
{
    return std::isfinite(size) && size > 0.0;
}

// This thread's font map, told about fonts registered since it last looked.
PangoFontMap* threadFontMap()
{
    static thread_local unsigned seenGeneration = 0;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    const unsigned generation = fontGeneration.load();
    if (generation != seenGeneration) {
        seenGeneration = generation;
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
    }
    return map;
}

// This thread's Pango context with the options every layout uses, made
// again when fonts were registered.
PangoContext* threadContext()
{
    static thread_local PangoContext* context = nullptr;
    static thread_local unsigned contextGeneration = 0;
    PangoFontMap* map = threadFontMap();
    const unsigned generation = fontGeneration.load();
    if (context != nullptr && contextGeneration == generation) return context;
    if (context != nullptr) g_object_unref(context);
    contextGeneration = generation;
    context = pango_font_map_create_context(map);
    // Unhinted outlines at exact positions, so that sizes scale linearly and
    // measuring agrees with drawing.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

// Whether a line shows a glyph of a colour font (emoji), which Cairo draws
// in the font's own colours whatever the source colour.
bool showsColourGlyphs(const PangoLayoutLine* line)
{
    for (const GSList* r = line->runs; r != nullptr; r = r->next) {
        const auto* run = static_cast<const PangoLayoutRun*>(r->data);
        hb_font_t* font = pango_font_get_hb_font(run->item->analysis.font);
        if (font == nullptr)
            continue;
        hb_face_t* face = hb_font_get_face(font);
        if (hb_ot_color_has_png(face) || hb_ot_color_has_layers(face))
            return true;
    }
    return false;
}

int toPangoUnits(double pixels)
{
    return static_cast<int>(std::ceil(std::min(pixels, kMaxLayoutWidth) * PANGO_SCALE));
}

}  // namespace

bool findFont(const std::string& name, double size, Font* font)
{
    if (name.empty() || !validSize(size)) return false;
    std::string family = name.find('/') != std::string::npos ? familyOfFontFile(name) : installedFamily(name);
    if (family.empty()) return false;
    font->family = family;
    font->size = size;
    return true;
}

bool systemFont(double size, Font* font)
{
    if (!validSize(size)) return false;
    {
        std::lock_guard<std::mutex> lock(fontconfigMutex());
        FamilyCache& cache = familyCache();
        cache.refresh();
        if (cache.anyFont < 0) {
            FcConfig* config = currentConfig();
            if (config == nullptr) return false;
            FcPattern* all = FcPatternCreate();
            FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
            FcFontSet* fonts = FcFontList(config, all, objects);
            cache.anyFont = fonts != nullptr && fonts->nfont > 0 ? 1 : 0;
            if (fonts != nullptr) FcFontSetDestroy(fonts);
            FcObjectSetDestroy(objects);
            FcPatternDestroy(all);
        }
        if (cache.anyFont == 0) return false;
    }
    font->family = kSystemFamily;
    font->size = size;
    return true;
}

bool isValidUTF8(const char* text)
{
    return text != nullptr && g_utf8_validate(text, -1, nullptr);
}

// ---- TextLayout -----------------------------------------------------------

struct TextLayout::Impl {
    Font font;
    TextAlignment alignment = TextAlignment::LEFT;
    bool valid = false;
    // The marks the language put into the text, when it needed any.
    MarkedText marked;
    bool isMarked = false;
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;

    ~Impl()
    {
        if (layout != nullptr) g_object_unref(layout);
        if (context != nullptr) g_object_unref(context);
    }

    void applyFont()
    {
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, font.family.c_str());
        // Sizes not above 0 are laid out at the smallest size and measured
        // as nothing.
        const double size = validSize(font.size) ? std::min(font.size, kMaxLayoutWidth) : 1.0;
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
    }

    void setWrapWidth(double width) const
    {
        pango_layout_set_width(layout, width > 0.0 ? toPangoUnits(width) : -1);
    }

    // The logical width of the widest line, in Pango units.
    int widestLine() const
    {
        int widest = 0;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            widest = std::max(widest, logical.width);
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        return widest;
    }
};

TextLayout::TextLayout(const char* utf8, const Font& font, TextAlignment alignment, const std::string& language)
    : _impl(new Impl)
{
    _impl->font = font;
    _impl->alignment = alignment;
    if (!isValidUTF8(utf8)) return;
    _impl->isMarked = markText(utf8, language, &_impl->marked);
    if (_impl->isMarked) {
        if (_impl->marked.rightToLeft && alignment == TextAlignment::LEFT)
            _impl->alignment = TextAlignment::RIGHT;
        utf8 = _impl->marked.text.c_str();
    }

    _impl->context = threadContext();
    g_object_ref(_impl->context);

    _impl->layout = pango_layout_new(_impl->context);
    pango_layout_set_wrap(_impl->layout, PANGO_WRAP_WORD_CHAR);
    // Lines are placed one by one (TextBitmap), so the layout's own
    // alignment stays at the start.
    pango_layout_set_alignment(_impl->layout, PANGO_ALIGN_LEFT);
    pango_layout_set_text(_impl->layout, utf8, -1);
    _impl->applyFont();
    _impl->valid = true;
}

TextLayout::~TextLayout() = default;

bool TextLayout::isValid() const
{
    return _impl->valid;
}

const Font& TextLayout::getFont() const
{
    return _impl->font;
}

TextAlignment TextLayout::getAlignment() const
{
    return _impl->alignment;
}

void TextLayout::setFontSize(double size)
{
    _impl->font.size = size;
    if (_impl->valid) _impl->applyFont();
}

TextExtent TextLayout::measure(double wrapWidth) const
{
    TextExtent extent;
    if (!_impl->valid || !validSize(_impl->font.size)) return extent;
    // Laying out with a width costs more than without, even where no line
    // breaks; lines that all fit the width break no differently without
    // it, so the width is set only for a text wider than it.
    _impl->setWrapWidth(0.0);
    int widest = _impl->widestLine();
    if (wrapWidth > 0.0 && widest > toPangoUnits(wrapWidth)) {
        _impl->setWrapWidth(wrapWidth);
        widest = _impl->widestLine();
    }
    PangoRectangle logical;
    pango_layout_get_extents(_impl->layout, nullptr, &logical);
    extent.width = static_cast<double>(widest) / PANGO_SCALE;
    extent.height = static_cast<double>(logical.height) / PANGO_SCALE;
    return extent;
}

std::vector<size_t> TextLayout::lineStarts() const
{
    std::vector<size_t> starts;
    if (!_impl->valid)
        return starts;
    for (GSList* l = pango_layout_get_lines_readonly(_impl->layout); l != nullptr; l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        const auto start = static_cast<size_t>(line->start_index);
        starts.push_back(_impl->isMarked ? _impl->marked.sourceOffset(start) : start);
    }
    return starts;
}

bool TextLayout::breaksInsideWord() const
{
    if (!_impl->valid)
        return false;
    int count = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(_impl->layout, &count);
    const char* text = pango_layout_get_text(_impl->layout);
    for (GSList* l = pango_layout_get_lines_readonly(_impl->layout); l != nullptr; l = l->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(l->data);
        if (line->is_paragraph_start)
            continue;
        const long at = g_utf8_pointer_to_offset(text, text + line->start_index);
        if (at < count && !attrs[at].is_line_break)
            return true;
    }
    return false;
}

// ---- TextBitmap -----------------------------------------------------------

struct TextBitmap::Impl {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    // Some colour drawn so far has red and blue apart, or some glyph was
    // drawn in a colour font's own colours. Until then every pixel has equal
    // red and blue (the glyphs' coverage is grey), and Cairo's order needs
    // no swap to be R G B A.
    bool redBlueDiffer = false;

    void setSource(const TextColor& color)
    {
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
        redBlueDiffer = redBlueDiffer || color.r != color.b;
    }

    void drawLines(const TextLayout& text, double x, double y, double boxWidth, bool stroke);
};

TextBitmap::TextBitmap(unsigned char* pixels, int width, int height) : _impl(new Impl)
{
    // Cairo's own limit on image surfaces.
    constexpr int kMaxSide = 32767;
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width) != width * 4) return;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return;
    }
    _impl->pixels = pixels;
    _impl->width = width;
    _impl->height = height;
    _impl->surface = surface;
    _impl->cr = cr;
}

TextBitmap::~TextBitmap()
{
    finish();
}

bool TextBitmap::isValid() const
{
    return _impl->cr != nullptr;
}

void TextBitmap::Impl::drawLines(const TextLayout& text, double x, double y, double boxWidth, bool stroke)
{
    const TextLayout::Impl& source = *text._impl;
    if (cr == nullptr || !source.valid || !validSize(source.font.size)) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(boxWidth)) return;
    // The lines stay as the last measurement broke them: wrapping again at
    // the box width, rounded up from that measurement, could join lines.

    PangoLayoutIter* iter = pango_layout_get_iter(source.layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle own;
        pango_layout_line_get_extents(line, nullptr, &own);
        const double lineWidth = static_cast<double>(own.width) / PANGO_SCALE;
        double left = x;
        if (source.alignment == TextAlignment::RIGHT)
            left += boxWidth - lineWidth;
        else if (source.alignment == TextAlignment::CENTER)
            left += (boxWidth - lineWidth) * 0.5;
        const double baseline = y + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_move_to(cr, left - static_cast<double>(own.x) / PANGO_SCALE, baseline);
        if (stroke) {
            pango_cairo_layout_line_path(cr, line);
        } else {
            redBlueDiffer = redBlueDiffer || showsColourGlyphs(line);
            pango_cairo_show_layout_line(cr, line);
        }
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
}

void TextBitmap::fillText(const TextLayout& layout, double x, double y, double width, const TextColor& color)
{
    if (_impl->cr == nullptr) return;
    _impl->setSource(color);
    _impl->drawLines(layout, x, y, width, false);
}

void TextBitmap::strokeText(const TextLayout& layout, double x, double y, double width, const TextColor& color,
                            double lineWidth)
{
    if (_impl->cr == nullptr || !std::isfinite(lineWidth) || lineWidth <= 0.0) return;
    cairo_t* cr = _impl->cr;
    cairo_new_path(cr);
    _impl->drawLines(layout, x, y, width, true);
    _impl->setSource(color);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void TextBitmap::finish()
{
    if (_impl->cr == nullptr) return;
    cairo_destroy(_impl->cr);
    cairo_surface_flush(_impl->surface);
    cairo_surface_destroy(_impl->surface);
    _impl->cr = nullptr;
    _impl->surface = nullptr;

    // Cairo keeps each pixel as one native-endian 32-bit word A R G B.
    unsigned char* p = _impl->pixels;
    const size_t count = static_cast<size_t>(_impl->width) * static_cast<size_t>(_impl->height);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (!_impl->redBlueDiffer)
        return;
    // B G R A in memory: swapping red and blue in each word gives R G B A
    // (a loop the compiler vectorises).
    for (size_t i = 0; i < count; ++i, p += 4) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        word = (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
        std::memcpy(p, &word, 4);
    }
#else
    for (size_t i = 0; i < count; ++i, p += 4) {
        uint32_t argb;
        std::memcpy(&argb, p, 4);
        p[0] = static_cast<unsigned char>(argb >> 16);
        p[1] = static_cast<unsigned char>(argb >> 8);
        p[2] = static_cast<unsigned char>(argb);
        p[3] = static_cast<unsigned char>(argb >> 24);
    }
#endif
}

}  // namespace host
