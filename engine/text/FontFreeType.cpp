/*
 * Turns the characters of scalable font files into pixels with FreeType and copies them onto atlas
 * pages. All fonts share one library handle and a cache of file bytes by name; creating a font
 * takes a reference to the bytes, opens a face over them, then picks a character map and sets the
 * size. A glyph goes first through getGlyphBitmap, which yields coverage or, with an outline, two
 * interleaved channels, and then through renderCharAt, which writes it to a page, as a distance
 * field when the font asks for one. The shared state has no lock, so the calls belong on one
 * thread. The library is shut down only while no font is alive.
 */
#include "text/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_map>

#include "foundation/PurgeRegistry.h"
#include "foundation/Data.h"
#include "foundation/Director.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "text/FontAtlas.h"

namespace gx {

namespace {

// Sizes beyond this many points are refused: no glyph could fit a page.
constexpr float kMaxFontSize = 4096.0f;

// Valid only while libraryInitialised is true. Faces and strokers belong to this handle, so it
// must outlive them.
FT_Library library = nullptr;
bool libraryInitialised = false;
// Fonts holding a face or a stroker of the library.
int liveFonts = 0;

// The bytes of one font file and the number of fonts using them. A memory face reads from these
// bytes for as long as it is open and makes no copy, so an entry may go only after the faces over
// it are closed.
struct FontData {
    Data data;
    unsigned referenceCount = 0;
};

// Keyed by the font name exactly as given, so two spellings of one path hold two copies.
// References to an entry stay valid when others are added, as an unordered_map does not move its
// elements.
std::unordered_map<std::string, FontData>& fontDataCache()
{
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}

// Starts the library on first need and again after a shutdown. A failed start leaves the flag
// false, so the next call tries again.
bool initFreeType()
{
    if (!libraryInitialised) {
        if (FT_Init_FreeType(&library) != 0)
            return false;
        libraryInitialised = true;
    }
    return true;
}

// "!" to "~", then a space.
std::u32string glyphsNEHE()
{
    // 94 characters from 0x21 to 0x7E and the space make 95.
    std::u32string glyphs;
    for (char32_t c = U'!'; c <= U'~'; ++c)
        glyphs.push_back(c);
    glyphs.push_back(U' ');
    return glyphs;
}

// The double quote, "!", "#" to "~", U+00A1 to U+00FE, then a space.
std::u32string glyphsASCII()
{
    std::u32string glyphs = U"\"!";
    for (char32_t c = U'#'; c <= U'~'; ++c)
        glyphs.push_back(c);
    // The range from 0x7F to 0xA0, control codes and the no-break space, is left out. The whole
    // set has 2 + 92 + 94 + 1 = 189 characters.
    for (char32_t c = 0xA1; c <= 0xFE; ++c)
        glyphs.push_back(c);
    glyphs.push_back(U' ');
    return glyphs;
}

// A FreeType bitmap as one byte of coverage a pixel, rows top to bottom.
bool copyBitmap(const FT_Bitmap& bitmap, std::vector<unsigned char>& out)
{
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // A glyph without pixels, such as a space, succeeds with an empty result; the buffer is looked
    // at only after that.
    out.assign(static_cast<size_t>(width) * rows, 0);
    if (width == 0 || rows == 0)
        return true;
    if (!bitmap.buffer)
        return false;
    // The pitch is the step between rows in bytes and may exceed the width through padding. When
    // it is negative the buffer starts with the bottom row: with 3 rows and a pitch of -4, the top
    // row is read at offset 2 * 4 = 8.
    const int pitch = bitmap.pitch;
    for (int y = 0; y < rows; ++y) {
        const unsigned char* row =
            pitch >= 0 ? bitmap.buffer + static_cast<long>(y) * pitch
                       : bitmap.buffer + static_cast<long>(rows - 1 - y) * -pitch;
        unsigned char* target = out.data() + static_cast<size_t>(y) * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(row, row + width, target);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit a pixel, the leftmost in the highest bit: x = 10 reads byte 1 with the mask
            // 0x80 >> 2 = 0x20.
            for (int x = 0; x < width; ++x)
                target[x] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
        } else {
            // Other layouts, such as colour or subpixel bitmaps, do not hold one coverage byte a
            // pixel and are refused.
            return false;
        }
    }
    return true;
}

// --- The anti-aliased Euclidean distance transform (Gustavson and Strand) ---

constexpr double kSqrt2 = 1.4142136;
// Stands for "no edge found yet". It has to be larger than any distance within an image, so that
// the first real candidate wins.
constexpr double kBackground = 1000000.0;
// The least gain that counts as an improvement. Without it, rounding differences could keep the
// passes in transform() going.
constexpr double kDistanceEpsilon = 1e-3;

// The gradient of the coverage at partly covered pixels (Sobel-like).
void computeGradient(const std::vector<double>& img, int w, int h, std::vector<double>& gx, std::vector<double>& gy)
{
    // The outermost pixels are skipped because the 3x3 neighbourhood would leave the image. Their
    // gradient stays 0, which edgeDistance treats as an edge along an axis.
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                        kSqrt2 * img[k + 1] + img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                        kSqrt2 * img[k + w] + img[k + w + 1];
                // Scaled to unit length, since only the direction counts. Where the neighbours
                // cancel out the gradient stays zero, and the division is avoided.
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// The distance to the edge within a pixel of coverage a, in the direction
// of the gradient.
double edgeDistance(double gx, double gy, double a)
{
    // The edge is parallel to a pixel side or its direction is unknown, so the distance is linear
    // in the coverage: 0.5 at a = 0, 0 at half coverage, -0.5 at full. This also keeps a zero gx
    // out of the division below.
    if (gx == 0.0 || gy == 0.0)
        return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // By symmetry every direction can be folded into the one octant where gx >= gy > 0, so three
    // cases are enough.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy)
        std::swap(gx, gy);
    // The coverage at which the edge line passes a pixel corner. Below a1 the covered part is a
    // triangle, above 1 - a1 the uncovered part is one, and between them the distance is linear.
    // For the direction (0.8, 0.6), a1 is 0.375; a = 0.25 gives 0.7 - sqrt(0.24), about 0.21, and
    // a = 0.75 gives about -0.21.
    const double a1 = 0.5 * gy / gx;
    if (a < a1)
        return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1)
        return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Spreads distances from edge pixels over an image by repeated sweeps. The image and its gradients
// are held by reference and must outlive the object, each having w * h values. For each pixel,
// distx and disty are the steps from its closest known edge pixel to it, and dist is the distance
// they give; relax() changes the three together.
struct DistanceField {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    int w;
    int h;
    std::vector<int> distx;
    std::vector<int> disty;
    std::vector<double> dist;

    // The distance from pixel c's closest edge pixel, c being (xc, yc) from
    // it, moved by (xi, yi).
    double distanceThrough(int c, int xc, int yc, int xi, int yi) const
    {
        // Walks back from c to its edge pixel: with w = 10, c = 25 and the steps (1, 2), the edge
        // pixel is 25 - 1 - 20 = 4.
        const int closest = c - xc - yc * w;
        if (closest < 0 || closest >= w * h)
            return kBackground;
        double a = img[size_t(closest)];
        if (a > 1.0)
            a = 1.0;
        if (a < 0.0)
            a = 0.0;
        // A pixel without coverage has no edge to measure from. Neighbours not reached yet still
        // point at themselves and end here, so they offer no candidate.
        if (a == 0.0)
            return kBackground;
        const double dx = xi;
        const double dy = yi;
        const double di = std::sqrt(dx * dx + dy * dy);
        // At distance 0 the pixel is its own edge pixel and the local gradient gives the
        // direction. Further away the direction of the step is used instead. One row below a fully
        // covered pixel this gives 1 + (0.5 - 1) = 0.5, two rows below 1.5.
        const double df = di == 0.0 ? edgeDistance(gx[size_t(closest)], gy[size_t(closest)], a)
                                    : edgeDistance(dx, dy, a);
        return di + df;
    }

    // Tries the neighbour at offset `offset` with the move (mx, my).
    bool relax(int i, int offset, int mx, int my, double& olddist)
    {
        // The neighbour's steps plus the move from it to i make the steps from the same edge pixel
        // to i. Hence the move is the opposite of the offset: for the pixel above (-w) it is (0,
        // 1).
        const int c = i + offset;
        const int cdistx = distx[size_t(c)];
        const int cdisty = disty[size_t(c)];
        const int newdistx = cdistx + mx;
        const int newdisty = cdisty + my;
        const double newdist = distanceThrough(c, cdistx, cdisty, newdistx, newdisty);
        if (newdist < olddist - kDistanceEpsilon) {
            distx[size_t(i)] = newdistx;
            disty[size_t(i)] = newdisty;
            dist[size_t(i)] = newdist;
            // The caller goes on to further neighbours with the same variable, so each must beat
            // the best distance found so far.
            olddist = newdist;
            return true;
        }
        return false;
    }

    // Sets the start values, then sweeps down and up until a whole round changes nothing. It ends
    // because each accepted change lowers a distance by more than kDistanceEpsilon.
    void transform()
    {
        const size_t count = size_t(w) * size_t(h);
        distx.assign(count, 0);
        disty.assign(count, 0);
        dist.assign(count, 0.0);
        // Uncovered pixels start at the background value and full ones at 0. Partly covered ones
        // get their edge distance, which is negative above half coverage; the sweeps skip all
        // pixels at 0 or below.
        for (size_t i = 0; i < count; ++i) {
            if (img[i] <= 0.0)
                dist[i] = kBackground;
            else if (img[i] < 1.0)
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
            else
                dist[i] = 0.0;
        }
        const int up = -w, upLeft = -w - 1, upRight = -w + 1;
        const int down = w, downLeft = w - 1, downRight = w + 1;
        bool changed = true;
        while (changed) {
            changed = false;
            // Down the rows: from above and from the left, then from the right.
            for (int y = 1; y < h; ++y) {
                // The first and last pixel of a row are handled apart from the loop, as they have
                // no left or right neighbour; an offset of -1 or +1 there would land in another
                // row.
                int i = y * w;
                double olddist = dist[size_t(i)];
                if (olddist > 0.0) {
                    changed |= relax(i, up, 0, 1, olddist);
                    if (w > 1)
                        changed |= relax(i, upRight, -1, 1, olddist);
                }
                ++i;
                for (int x = 1; x < w - 1; ++x, ++i) {
                    olddist = dist[size_t(i)];
                    if (olddist <= 0.0)
                        continue;
                    changed |= relax(i, -1, 1, 0, olddist);
                    changed |= relax(i, upLeft, 1, 1, olddist);
                    changed |= relax(i, up, 0, 1, olddist);
                    changed |= relax(i, upRight, -1, 1, olddist);
                }
                if (w > 1) {
                    olddist = dist[size_t(i)];
                    if (olddist > 0.0) {
                        changed |= relax(i, -1, 1, 0, olddist);
                        changed |= relax(i, upLeft, 1, 1, olddist);
                        changed |= relax(i, up, 0, 1, olddist);
                    }
                }
                // A second run over the same row, backwards, carries distances from right to left,
                // which the run before could not do within the row. It starts at the last pixel
                // but one, which has a right neighbour.
                i = y * w + w - 2;
                for (int x = w - 2; x >= 0; --x, --i) {
                    olddist = dist[size_t(i)];
                    if (olddist <= 0.0)
                        continue;
                    changed |= relax(i, 1, -1, 0, olddist);
                }
            }
            // Up the rows: from below and from the right, then from the left.
            for (int y = h - 2; y >= 0; --y) {
                // The mirror image of the downward sweep: rows from the bottom, pixels from the
                // right, with the moves' signs turned round.
                int i = y * w + w - 1;
                double olddist = dist[size_t(i)];
                if (olddist > 0.0) {
                    changed |= relax(i, down, 0, -1, olddist);
                    if (w > 1)
                        changed |= relax(i, downLeft, 1, -1, olddist);
                }
                --i;
                for (int x = w - 2; x > 0; --x, --i) {
                    olddist = dist[size_t(i)];
                    if (olddist <= 0.0)
                        continue;
                    changed |= relax(i, 1, -1, 0, olddist);
                    changed |= relax(i, downRight, -1, -1, olddist);
                    changed |= relax(i, down, 0, -1, olddist);
                    changed |= relax(i, downLeft, 1, -1, olddist);
                }
                if (w > 1) {
                    olddist = dist[size_t(i)];
                    if (olddist > 0.0) {
                        changed |= relax(i, 1, -1, 0, olddist);
                        changed |= relax(i, downRight, -1, -1, olddist);
                        changed |= relax(i, down, 0, -1, olddist);
                    }
                }
                // The return run from left to right starts at the second pixel, the first with a
                // left neighbour.
                i = y * w + 1;
                for (int x = 1; x < w; ++x, ++i) {
                    olddist = dist[size_t(i)];
                    if (olddist <= 0.0)
                        continue;
                    changed |= relax(i, -1, 1, 0, olddist);
                }
            }
        }
    }
};

// The distances from the covered part, negative values taken as 0.
std::vector<double> distancesOf(const std::vector<double>& img, int w, int h)
{
    std::vector<double> gx(img.size(), 0.0);
    std::vector<double> gy(img.size(), 0.0);
    computeGradient(img, w, h, gx, gy);
    DistanceField field{img, gx, gy, w, h, {}, {}, {}};
    field.transform();
    // Pixels more than half covered come out negative. They are cut to 0 here because
    // makeDistanceMap measures the inner side separately, on the inverted image.
    for (double& d : field.dist)
        d = std::max(d, 0.0);
    return field.dist;
}

}  // namespace

// --- Library and font data ----------------------------------------------------

void FontFreeType::shutdownFreeType()
{
    // Closing the library would also destroy faces and strokers that living fonts still point to.
    // With a font alive the call does nothing at all and is not repeated later; after a real
    // shutdown initFreeType can start the library anew.
    if (!libraryInitialised || liveFonts > 0)
        return;
    FT_Done_FreeType(library);
    library = nullptr;
    fontDataCache().clear();
    libraryInitialised = false;
}

bool FontFreeType::isFreeTypeInitialised()
{
    return libraryInitialised;
}

// Counts font names, not fonts: three fonts under one name make one entry.
size_t FontFreeType::getFontDataCacheSize()
{
    return fontDataCache().size();
}

// --- Creation ---------------------------------------------------------------------

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled)
{
    // Counted from construction, before the library is touched, and taken back in the destructor,
    // so fonts whose creation fails are balanced too.
    ++liveFonts;
    if (outline > 0) {
        // The outline is given in points and kept in pixels. The stroker takes its radius in 1/64
        // pixel: an outline of 2 at a content scale of 2 is 4 pixels, passed as 256.
        _outlineSize = static_cast<float>(outline) * Director::getInstance()->getContentScaleFactor();
        if (initFreeType() && FT_Stroker_New(library, &_stroker) == 0) {
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            // A constructor cannot report this, so create() checks for the null stroker when an
            // outline was asked for.
            _stroker = nullptr;
        }
    }
}

// The order matters: the face is closed before the reference to the bytes it reads is given back.
// The last font of a name removes the entry.
FontFreeType::~FontFreeType()
{
    if (libraryInitialised) {
        if (_stroker)
            FT_Stroker_Done(_stroker);
        if (_fontRef)
            FT_Done_Face(_fontRef);
    }
    --liveFonts;
    // Set only once this font has counted itself in, so a font that failed to load its file does
    // not take away a reference of another. The entry is found by _fontName, which must therefore
    // stay as createFontObject set it.
    if (_holdsFontData) {
        auto& cache = fontDataCache();
        auto found = cache.find(_fontName);
        if (found != cache.end() && --found->second.referenceCount == 0)
            cache.erase(found);
    }
}

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline)
{
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font)
        return nullptr;
    // The glyph choice is only stored here; createFontAtlas acts on it. Custom glyphs given as
    // null leave the text as it is.
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs)
        font->_customGlyphs = customGlyphs;
    const bool made = (outline <= 0 || font->_stroker) && font->createFontObject(fontName, fontSize);
    return autoreleasedOrNull(font, made);
}

// Takes the file bytes, opens the face, selects a character map and sets the size, in this order.
// A false return may leave some of these held; the destructor releases what was reached.
bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        ++found->second.referenceCount;
    } else {
        // Reads the file only for the first font of a name. A failed read leaves no entry behind,
        // so a later font tries again.
        Data data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (data.isNull())
            return false;
        FontData entry;
        entry.data = std::move(data);
        entry.referenceCount = 1;
        found = cache.emplace(fontName, std::move(entry)).first;
    }
    // Set before the steps that can still fail, so that the destructor gives the reference back
    // after a failure as well.
    _holdsFontData = true;

    if (!initFreeType())
        return false;
    FT_Face face = nullptr;
    // A reference into the cache, not a copy: the face keeps using this memory after the function
    // returns.
    const Data& bytes = found->second.data;
    if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0)
        return false;
    _fontRef = face;

    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        // Without a Unicode map the first one with a known encoding is taken, and a face with none
        // is refused. Character codes are then looked up in that map, and _encoding records which
        // kind it is.
        int charmapIndex = -1;
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                charmapIndex = i;
                break;
            }
        }
        if (charmapIndex < 0)
            return false;
        const FT_Encoding encoding = face->charmaps[charmapIndex]->encoding;
        _encoding = encoding == FT_ENCODING_GB2312 ? Encoding::GB2312 : Encoding::OTHER;
        if (FT_Select_Charmap(face, encoding) != 0)
            return false;
    }

    const float scaled = fontSize * Director::getInstance()->getContentScaleFactor();
    // Written as a negation so that NaN is refused along with zero and negative sizes. The upper
    // limit applies to the size after scaling.
    if (!(scaled > 0.0f) || scaled > kMaxFontSize)
        return false;
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel. A 24 point font at a
    // content scale of 2 gives 48 pixels, passed as 3072.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(64.0f * scaled);
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0)
        return false;
    // The descender is negative below the baseline, so subtracting it adds its depth: 2816 -
    // (-768) = 3584, and 3584 / 64 = 56 pixels.
    _lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

// Makes the atlas on the first call and returns the same one afterwards. Fixed glyph sets are
// prepared at once; a dynamic font starts with none.
FontAtlas* FontFreeType::createFontAtlas()
{
    if (_fontAtlas)
        return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(this);
    if (!_fontAtlas)
        return nullptr;
    std::u32string glyphs;
    switch (_usedGlyphs) {
    case GlyphCollection::DYNAMIC:
        break;
    case GlyphCollection::NEHE:
        glyphs = glyphsNEHE();
        break;
    case GlyphCollection::ASCII:
        glyphs = glyphsASCII();
        break;
    case GlyphCollection::CUSTOM:
        // Text that does not convert may leave part of a result, so it is dropped and the atlas
        // starts without prepared glyphs.
        if (!StringUtils::UTF8ToUTF32(_customGlyphs, glyphs))
            glyphs.clear();
        break;
    }
    if (!glyphs.empty())
        _fontAtlas->prepareLetterDefinitions(glyphs);
    return _fontAtlas;
}

// --- Metrics ---------------------------------------------------------------------

std::vector<int> FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text) const
{
    std::vector<int> kernings;
    if (!_fontRef || text.empty())
        return kernings;
    // Entry i belongs to the pair (i - 1, i), so the first is 0: "AVA" gives 0, the kerning of
    // "AV" and that of "VA". A face without kerning data gives zeros, while no face or no text
    // gives an empty vector.
    kernings.assign(text.size(), 0);
    if (FT_HAS_KERNING(_fontRef)) {
        for (size_t i = 1; i < text.size(); ++i)
            kernings[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return kernings;
}

int FontFreeType::getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const
{
    if (!_fontRef)
        return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, static_cast<FT_ULong>(firstChar));
    const FT_UInt second = FT_Get_Char_Index(_fontRef, static_cast<FT_ULong>(secondChar));
    // Index 0 is the face's glyph for missing characters, for which a pair has no meaning.
    if (!first || !second)
        return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0)
        return 0;
    // From 1/64 pixel to whole pixels; -128 becomes -2, moving the second character closer.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

// --- Glyphs ------------------------------------------------------------------------

bool FontFreeType::getGlyphBitmapWithOutline(uint64_t charCode, std::vector<unsigned char>& bitmap, int& width,
                                             int& height, long& xMin, long& yMin, long& xMax, long& yMax)
{
    // Bitmaps embedded in the font are turned off because only an outline can be stroked. The load
    // replaces the content of the face's glyph slot, so the caller must have copied what it needs
    // from there.
    if (!_stroker || FT_Load_Char(_fontRef, static_cast<FT_ULong>(charCode), FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0)
        return false;
    bool made = false;
    // Takes the outer border only, so the result is the whole glyph grown by the radius, not a
    // hollow ring. On success the old glyph is destroyed and replaced; on failure it stays, so the
    // one FT_Done_Glyph below fits both cases.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox box;
        // The box is in 1/64 pixel but widened to whole pixels, so the shifts lose nothing: from
        // -128 to 1152 is 1280, or 20 pixels.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
        width = static_cast<int>((box.xMax - box.xMin) >> 6);
        height = static_cast<int>((box.yMax - box.yMin) >> 6);
        // Bounds the memory taken for one glyph and turns away empty boxes.
        if (width > 0 && height > 0 && width <= 4 * FontAtlas::CACHE_TEXTURE_WIDTH &&
            height <= 4 * FontAtlas::CACHE_TEXTURE_HEIGHT) {
            bitmap.assign(static_cast<size_t>(width) * height, 0);
            FT_Bitmap target;
            FT_Bitmap_Init(&target);
            target.buffer = bitmap.data();
            target.width = static_cast<unsigned>(width);
            target.rows = static_cast<unsigned>(height);
            target.pitch = width;
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            target.num_grays = 256;
            FT_Raster_Params params = {};
            params.source = outline;
            params.target = &target;
            params.flags = FT_RASTER_FLAG_AA;
            // Moves the lower left corner of the box to the origin, where the bitmap begins. The
            // limits returned are those from before the move, still relative to the pen.
            FT_Outline_Translate(outline, -box.xMin, -box.yMin);
            made = FT_Outline_Render(library, outline, &params) == 0;
            xMin = box.xMin;
            yMin = box.yMin;
            xMax = box.xMax;
            yMax = box.yMax;
        }
    }
    FT_Done_Glyph(glyph);
    return made;
}

// Loads and renders one character. The result is assigned at the end, so every false return leaves
// an empty glyph.
bool FontFreeType::getGlyphBitmap(uint64_t charCode, GlyphBitmap& glyph)
{
    glyph = GlyphBitmap();
    if (!_fontRef)
        return false;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Hinting fits a shape to the pixel grid of one size, whereas a distance field is meant to be
    // drawn at many.
    if (_distanceFieldEnabled)
        flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Char(_fontRef, static_cast<FT_ULong>(charCode), flags) != 0)
        return false;

    const FT_Glyph_Metrics& metrics = _fontRef->glyph->metrics;
    // In pixels with y pointing down from the baseline: a glyph whose top is 20 pixels above it
    // gets y = -20.
    Rect rect(static_cast<float>(metrics.horiBearingX >> 6), static_cast<float>(-(metrics.horiBearingY >> 6)),
              static_cast<float>(metrics.width >> 6), static_cast<float>(metrics.height >> 6));
    // The advance, pixels and size are copied out now, because stroking below loads the character
    // again into the same slot.
    const int xAdvance = static_cast<int>(_fontRef->glyph->metrics.horiAdvance >> 6);
    std::vector<unsigned char> pixels;
    if (!copyBitmap(_fontRef->glyph->bitmap, pixels))
        return false;
    int width = static_cast<int>(_fontRef->glyph->bitmap.width);
    int height = static_cast<int>(_fontRef->glyph->bitmap.rows);

    if (_outlineSize > 0.0f && width > 0 && height > 0) {
        std::vector<unsigned char> outline;
        int outlineWidth = 0;
        int outlineHeight = 0;
        long xMin = 0, yMin = 0, xMax = 0, yMax = 0;
        if (!getGlyphBitmapWithOutline(charCode, outline, outlineWidth, outlineHeight, xMin, yMin, xMax, yMax))
            return false;
        // Boxes in pixels, y up.
        const int glyphMinX = static_cast<int>(rect.origin.x);
        const int glyphMaxX = glyphMinX + width;
        // The rectangle has y down and the outline box y up, hence the signs. A glyph at (2, -20),
        // 12 by 20 pixels, spans x 2 to 14 and y 0 to 20; an outline of 2 pixels spans 0 to 16 and
        // -2 to 22.
        const int glyphMinY = -height - static_cast<int>(rect.origin.y);
        const int glyphMaxY = -static_cast<int>(rect.origin.y);
        const int outlineMinX = static_cast<int>(xMin >> 6);
        const int outlineMaxX = static_cast<int>(xMax >> 6);
        const int outlineMinY = static_cast<int>(yMin >> 6);
        const int outlineMaxY = static_cast<int>(yMax >> 6);

        // The smallest box around both. In the example it starts at x = 0 with its top at 22, 16
        // wide and 24 high.
        const int blendMinX = std::min(glyphMinX, outlineMinX);
        const int blendMaxY = std::max(glyphMaxY, outlineMaxY);
        const int blendWidth = std::max(glyphMaxX, outlineMaxX) - blendMinX;
        const int blendHeight = blendMaxY - std::min(glyphMinY, outlineMinY);

        rect.origin.x = static_cast<float>(blendMinX);
        // Adding the outline size takes back the height it gained at the top: -22 + 2 = -20, the
        // same as for the plain glyph.
        rect.origin.y = static_cast<float>(-blendMaxY) + _outlineSize;
        std::vector<unsigned char> blend;
        if (blendWidth > 0 && blendHeight > 0) {
            blend.assign(static_cast<size_t>(blendWidth) * blendHeight * 2, 0);
            // Copies one coverage image into one of the two interleaved channels, leaving out
            // pixels beyond the box.
            const auto place = [&](const std::vector<unsigned char>& source, int sourceWidth, int sourceHeight,
                                   int px, int py, int channel) {
                for (int y = 0; y < sourceHeight; ++y) {
                    const int ty = py + y;
                    if (ty < 0 || ty >= blendHeight)
                        continue;
                    for (int x = 0; x < sourceWidth; ++x) {
                        const int tx = px + x;
                        if (tx < 0 || tx >= blendWidth)
                            continue;
                        blend[(static_cast<size_t>(ty) * blendWidth + tx) * 2 + channel] =
                            source[static_cast<size_t>(y) * sourceWidth + x];
                    }
                }
            };
            // Channel 0 holds the grown shape, channel 1 the glyph itself. Rows count from the
            // top, so the offset is the distance from the top of the box: 22 - 20 = 2 for the
            // glyph in the example.
            place(outline, outlineWidth, outlineHeight, outlineMinX - blendMinX, blendMaxY - outlineMaxY, 0);
            place(pixels, width, height, glyphMinX - blendMinX, blendMaxY - glyphMaxY, 1);
        }
        rect.size = Size(static_cast<float>(std::max(blendWidth, 0)), static_cast<float>(std::max(blendHeight, 0)));
        width = std::max(blendWidth, 0);
        height = std::max(blendHeight, 0);
        pixels = std::move(blend);
        glyph.bytesPerPixel = 2;
    } else if (_outlineSize > 0.0f) {
        // A glyph without pixels is not stroked, but it reports the same format as the others of
        // an outlined font.
        glyph.bytesPerPixel = 2;
    }

    glyph.pixels = std::move(pixels);
    glyph.width = width;
    glyph.height = height;
    glyph.rect = rect;
    glyph.xAdvance = xAdvance;
    return true;
}

// Returns a map larger than the input by DistanceMapSpread on each side, giving the field room to
// fall off around the shape. Empty when the bitmap is null or a size is negative.
std::vector<unsigned char> FontFreeType::makeDistanceMap(const unsigned char* bitmap, int width, int height)
{
    const int spread = DistanceMapSpread;
    const int w = width + 2 * spread;
    const int h = height + 2 * spread;
    std::vector<unsigned char> out;
    if (width < 0 || height < 0 || !bitmap)
        return out;
    std::vector<double> img(size_t(w) * size_t(h), 0.0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img[size_t(y + spread) * w + size_t(x + spread)] = bitmap[size_t(y) * width + x] / 255.0;

    // Measured twice: from the shape for pixels outside it, and from the inverted image for those
    // inside.
    const std::vector<double> outside = distancesOf(img, w, h);
    for (double& v : img)
        v = 1.0 - v;
    const std::vector<double> inside = distancesOf(img, w, h);

    out.resize(img.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // 128 lies on the edge, and each pixel of distance is worth 16 steps. Just outside a
        // straight edge, at 0.5, the value is 120, just inside it 136; 8 pixels outside it reaches
        // 0.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        out[i] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)));
    }
    return out;
}

// Copies a glyph to the page with its top left corner at (x, y), cutting off what lies beyond the
// page. The page must have as many bytes a pixel as the glyph, since both are addressed with the
// same figure.
void FontFreeType::renderCharAt(unsigned char* page, int pageWidth, int pageHeight, int x, int y,
                                const GlyphBitmap& glyph)
{
    if (!page || glyph.width <= 0 || glyph.height <= 0)
        return;
    const std::vector<unsigned char>* source = &glyph.pixels;
    std::vector<unsigned char> distanceMap;
    int width = glyph.width;
    int height = glyph.height;
    const int bytesPerPixel = glyph.bytesPerPixel;
    // Only single channel glyphs become distance fields; outlined ones are copied as they are. The
    // map is larger than the glyph, so (x, y) is then the corner of the enlarged map.
    if (_distanceFieldEnabled && bytesPerPixel == 1) {
        distanceMap = makeDistanceMap(glyph.pixels.data(), width, height);
        source = &distanceMap;
        width += 2 * DistanceMapSpread;
        height += 2 * DistanceMapSpread;
    }
    // Catches a pixel buffer shorter than its stated size before any row is read from it.
    if (source->size() < size_t(width) * size_t(height) * size_t(bytesPerPixel))
        return;
    for (int row = 0; row < height; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= pageHeight)
            continue;
        // The columns that fall on the page: x = -3 skips the first 3, and x = 508 on a page 512
        // wide keeps only 4.
        const int firstColumn = std::max(0, -x);
        const int lastColumn = std::min(width, pageWidth - x);
        if (lastColumn <= firstColumn)
            continue;
        const unsigned char* from = source->data() + (size_t(row) * width + firstColumn) * bytesPerPixel;
        unsigned char* to = page + (size_t(ty) * pageWidth + size_t(x + firstColumn)) * bytesPerPixel;
        std::copy(from, from + size_t(lastColumn - firstColumn) * bytesPerPixel, to);
    }
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeFreeType(PurgeStage::TextLibraries, &FontFreeType::shutdownFreeType);
}  // namespace

}  // namespace gx
