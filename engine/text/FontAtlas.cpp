/*
 * Renders the glyphs of a font on demand into texture pages and keeps a record of where each one
 * lies. For FreeType fonts, prepareLetterDefinitions picks the characters without a record, turns
 * them into the font's codes, packs the glyphs in rows into a memory copy of the current page and
 * uploads the rows it touched. Packing position, row height and page number carry over between
 * calls, and only the current page has a memory copy. Other fonts need their textures and records
 * brought in through addTexture and addLetterDefinition.
 */
#include "text/FontAtlas.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "renderer/Texture2D.h"
#include "text/FontFreeType.h"
#include "text/Label.h"

namespace gx {

namespace {

constexpr int kPageWidth = FontAtlas::CACHE_TEXTURE_WIDTH;
constexpr int kPageHeight = FontAtlas::CACHE_TEXTURE_HEIGHT;

iconv_t toIconv(void* handle)
{
    return reinterpret_cast<iconv_t>(handle);
}

}  // namespace

FontAtlas::FontAtlas(Font* font) : _font(font)
{
    if (_font)
        _font->retain();
    // Null marks a font whose glyphs are not rendered here; such an atlas makes no page itself,
    // and prepareLetterDefinitions returns false for it.
    _fontFreeType = dynamic_cast<FontFreeType*>(font);
    if (_fontFreeType) {
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
        _fontAscender = _fontFreeType->getFontAscender();
        _letterEdgeExtend = 2;
        // Distance fields need room around the glyph: the spread on both sides, hence twice. The
        // edge of 2 is likewise 1 pixel per side.
        _letterPadding = _fontFreeType->isDistanceFieldEnabled() ? 2 * FontFreeType::DistanceMapSpread : 0;
        reinit();
    }
}

FontAtlas::~FontAtlas()
{
    if (_font)
        _font->release();
    for (auto& page : _atlasTextures)
        page.second->release();
    _atlasTextures.clear();
    if (_iconv)
        iconv_close(toIconv(_iconv));
}

void FontAtlas::reinit()
{
    _currentPageData.clear();
    _currentPageDataSize = kPageWidth * kPageHeight;
    const float outline = _fontFreeType ? _fontFreeType->getOutlineSize() : 0.0f;
    if (outline > 0.0f) {
        // Adds to the line height, so the plain height must be set before each call: 30 with an
        // outline of 2 gives 34, and a second call without that would give 38. An outlined page
        // has two bytes per pixel, which addPageTexture and uploadRows deduce from the buffer
        // size.
        _lineHeight += 2 * outline;
        _currentPageDataSize *= 2;
    }
    _currentPageData.assign(static_cast<size_t>(_currentPageDataSize), 0);
    addPageTexture(0);
}

bool FontAtlas::addPageTexture(int slot)
{
    auto* texture = new Texture2D();
    if (!_antialiasEnabled)
        texture->setAliasTexParameters();
    const bool outlined = _currentPageDataSize > kPageWidth * kPageHeight;
    const bool made =
        texture->initWithData(_currentPageData.data(), _currentPageDataSize,
                              outlined ? Texture2D::PixelFormat::AI88 : Texture2D::PixelFormat::A8, kPageWidth,
                              kPageHeight, Size(kPageWidth, kPageHeight));
    addTexture(texture, slot);
    // addTexture took its own reference, so dropping the one from new leaves the texture to the
    // atlas.
    texture->release();
    return made;
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    if (!texture)
        return;
    // Retained before the old entry is released, so putting the same texture into its own slot
    // again does not destroy it.
    texture->retain();
    auto found = _atlasTextures.find(slot);
    if (found != _atlasTextures.end()) {
        found->second->release();
        found->second = texture;
    } else {
        _atlasTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    const auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

void FontAtlas::addLetterDefinition(char32_t utf32Char, const FontLetterDefinition& letterDefinition)
{
    _letterDefinitions[utf32Char] = letterDefinition;
}

bool FontAtlas::getLetterDefinitionForChar(char32_t utf32Char, FontLetterDefinition& letterDefinition) const
{
    const auto found = _letterDefinitions.find(utf32Char);
    if (found == _letterDefinitions.end())
        return false;
    letterDefinition = found->second;
    return letterDefinition.validDefinition;
}

void FontAtlas::scaleFontLetterDefinition(float scale)
{
    for (auto& entry : _letterDefinitions) {
        FontLetterDefinition& def = entry.second;
        def.width *= scale;
        def.height *= scale;
        def.offsetX *= scale;
        def.offsetY *= scale;
        // The cast drops the fraction: an advance of 7 scaled by 0.5 becomes 3. Calls build on
        // each other, and U and V keep their values.
        def.xAdvance = static_cast<int>(static_cast<float>(def.xAdvance) * scale);
    }
}

void FontAtlas::findNewCharacters(const std::u32string& u32Text, std::map<char32_t, unsigned int>& charCodeMap)
{
    std::u32string newChars;
    if (_letterDefinitions.empty()) {
        newChars = u32Text;
    } else {
        // Characters that failed before have a record too, marked invalid, so they are not looked
        // up again.
        for (char32_t ch : u32Text)
            if (_letterDefinitions.find(ch) == _letterDefinitions.end())
                newChars.push_back(ch);
    }
    if (newChars.empty() || !_fontFreeType)
        return;
    switch (_fontFreeType->getEncoding()) {
    case FontFreeType::Encoding::UNICODE:
        for (char32_t ch : newChars)
            charCodeMap[ch] = static_cast<unsigned int>(ch);
        break;
    case FontFreeType::Encoding::GB2312:
        conversionU32TOGB2312(newChars, charCodeMap);
        break;
    case FontFreeType::Encoding::OTHER:
        break;
    }
}

void FontAtlas::conversionU32TOGB2312(const std::u32string& u32Text, std::map<char32_t, unsigned int>& charCodeMap)
{
    // The converter is opened on first use and kept; a failed open is remembered so that it is not
    // tried on every call.
    if (!_iconv && !_iconvFailed) {
        iconv_t handle = iconv_open("GBK//TRANSLIT", "UTF-32LE");
        if (handle == reinterpret_cast<iconv_t>(-1))
            _iconvFailed = true;
        else
            _iconv = reinterpret_cast<void*>(handle);
    }
    for (char32_t ch : u32Text) {
        if (ch < 256) {
            charCodeMap[ch] = static_cast<unsigned int>(ch);
            continue;
        }
        unsigned int code = 0;
        if (_iconv) {
            // One code point at a time: GBK codes are one or two bytes, and a
            // transliteration may be longer, so the codes never get out of
            // step with the text.
            char in[4] = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF),
                          static_cast<char>((ch >> 16) & 0xFF), static_cast<char>((ch >> 24) & 0xFF)};
            char out[16] = {};
            char* inPtr = in;
            char* outPtr = out;
            size_t inLeft = sizeof(in);
            size_t outLeft = sizeof(out);
            // Clears any state left by an earlier character, so that each conversion starts fresh.
            iconv(toIconv(_iconv), nullptr, nullptr, nullptr, nullptr);
            const size_t result = iconv(toIconv(_iconv), &inPtr, &inLeft, &outPtr, &outLeft);
            const size_t produced = sizeof(out) - outLeft;
            // Only one- or two-byte results count: U+4E2D gives the bytes D6 D0 and so the code
            // 0xD6D0. The unsigned casts keep bytes above 0x7F from turning negative. Anything
            // else leaves the code 0.
            if (result != static_cast<size_t>(-1) && produced == 2)
                code = (static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]);
            else if (result != static_cast<size_t>(-1) && produced == 1)
                code = static_cast<unsigned char>(out[0]);
        }
        charCodeMap[ch] = code;
    }
}

void FontAtlas::uploadRows(int top, int bottom)
{
    top = std::max(0, top);
    bottom = std::min(kPageHeight, bottom);
    Texture2D* texture = getTexture(_currentPage);
    if (!texture || bottom <= top)
        return;
    const int bytesPerPixel = _currentPageDataSize / (kPageWidth * kPageHeight);
    texture->updateWithData(_currentPageData.data() + static_cast<size_t>(top) * kPageWidth * bytesPerPixel, 0, top,
                            kPageWidth, bottom - top);
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text)
{
    if (!_fontFreeType)
        return false;
    // The map holds a repeated character once and goes in code point order, so glyphs are not
    // packed in text order.
    std::map<char32_t, unsigned int> codes;
    findNewCharacters(utf32Text, codes);
    if (codes.empty())
        return false;

    const int halfPadding = _letterPadding / 2;
    const int halfExtend = _letterEdgeExtend / 2;
    const float scaleFactor = Director::getInstance()->getContentScaleFactor();
    // Rows above the current one do not change in this call, so the upload starts here.
    int startY = static_cast<int>(_currentPageOrigY);

    for (const auto& entry : codes) {
        GlyphBitmap glyph;
        const bool loaded = _fontFreeType->getGlyphBitmap(entry.second, glyph);
        FontLetterDefinition def;
        def.xAdvance = glyph.xAdvance;
        // The cell on the page: the glyph's pixels with padding and edge.
        const int cellWidth = glyph.width + _letterPadding + _letterEdgeExtend;
        const int cellHeight = glyph.height + _letterPadding + _letterEdgeExtend;
        if (loaded && glyph.width > 0 && glyph.height > 0 && cellWidth <= kPageWidth && cellHeight <= kPageHeight) {
            def.validDefinition = true;
            def.width = glyph.rect.size.width + _letterPadding + _letterEdgeExtend;
            def.height = glyph.rect.size.height + _letterPadding + _letterEdgeExtend;
            // The cell begins half the padding and edge before the glyph, so the offsets move back
            // by as much and the pixels stay where the font puts them.
            def.offsetX = glyph.rect.origin.x - halfPadding - halfExtend;
            def.offsetY = static_cast<float>(_fontAscender) + glyph.rect.origin.y - halfPadding - halfExtend;

            // The row is full: the next row starts below its tallest cell.
            const bool newRow = _currentPageOrigX + static_cast<float>(cellWidth) > kPageWidth;
            if (newRow) {
                _currentPageOrigY += static_cast<float>(_currLineHeight);
                _currLineHeight = 0;
                _currentPageOrigX = 0.0f;
            }
            // The page is full: another row of the line height would not fit,
            // or this cell would not.
            const float lineRoom = _lineHeight + static_cast<float>(_letterPadding + _letterEdgeExtend);
            if ((newRow && _currentPageOrigY + lineRoom >= kPageHeight) ||
                _currentPageOrigY + static_cast<float>(cellHeight) > kPageHeight) {
                // The memory copy serves one page at a time: what was drawn must reach the old
                // texture before the buffer is wiped and _currentPage moves on. The new page is
                // then filled from the top, hence startY = 0.
                uploadRows(startY, kPageHeight);
                startY = 0;
                _currentPageOrigY = 0.0f;
                _currentPageOrigX = 0.0f;
                _currLineHeight = 0;
                std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
                ++_currentPage;
                addPageTexture(_currentPage);
            }
            _currLineHeight = std::max(_currLineHeight, cellHeight);

            _fontFreeType->renderCharAt(_currentPageData.data(), kPageWidth, kPageHeight,
                                        static_cast<int>(_currentPageOrigX) + halfExtend,
                                        static_cast<int>(_currentPageOrigY) + halfExtend, glyph);

            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // One more pixel keeps neighbours apart: a 12-pixel cell at 0 puts the next at 13.
            _currentPageOrigX += static_cast<float>(cellWidth + 1);

            // Sizes and positions on the page become points, while offsets and advance stay in
            // pixels: at a scale factor of 2, a cell 12 pixels wide at 26 gets width 6 and U 13.
            def.width /= scaleFactor;
            def.height /= scaleFactor;
            def.U /= scaleFactor;
            def.V /= scaleFactor;
        } else {
            // No pixels (a space), a glyph that cannot be loaded, or one
            // larger than a page: it takes no room on the page.
            def.validDefinition = glyph.xAdvance != 0;
            _currentPageOrigX += 1.0f;
        }
        _letterDefinitions[entry.first] = def;
    }

    uploadRows(startY, static_cast<int>(_currentPageOrigY) + _currLineHeight);
    return true;
}

// Drops every page and record and starts packing again at page 0. An atlas of another font kind is
// left empty until textures and records are added again.
void FontAtlas::reset()
{
    for (auto& page : _atlasTextures)
        page.second->release();
    _atlasTextures.clear();
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    _letterDefinitions.clear();
    if (_fontFreeType) {
        // reinit adds the outline again.
        _lineHeight = static_cast<float>(_font->getFontMaxHeight());
        reinit();
    }
}

void FontAtlas::purgeTexturesAtlas()
{
    if (!_fontFreeType)
        return;
    // The labels give the atlas back while they hear of the purge.
    retain();
    // The atlas is emptied before the events go out, so listeners that ask for glyphs during them
    // get freshly rendered ones.
    reset();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchCustomEvent(Label::PURGE_FONTATLAS_EVENT, this);
    dispatcher->dispatchCustomEvent(Label::RESET_FONTATLAS_EVENT, this);
    release();
}

void FontAtlas::setAntiAliasTexParameters()
{
    if (_antialiasEnabled)
        return;
    // addPageTexture reads the flag, so pages made later follow the setting; the loop brings the
    // existing ones into line.
    _antialiasEnabled = true;
    for (auto& page : _atlasTextures)
        page.second->setAntiAliasTexParameters();
}

void FontAtlas::setAliasTexParameters()
{
    if (!_antialiasEnabled)
        return;
    _antialiasEnabled = false;
    for (auto& page : _atlasTextures)
        page.second->setAliasTexParameters();
}

}  // namespace gx
