/*
 * Reads bitmap font descriptions, in text or binary form, and builds font atlases from them.
 * FNTConfigLoadFile parses a file once and keeps the configuration in a shared cache; FontFNT
 * retains that configuration, loads its page image and later turns its glyph records into an
 * atlas. Both parsers fill the same glyph, kerning and page fields, and a refused file is logged
 * and not cached. Kerning pairs are stored under a 64-bit key that the parsers and the lookup must
 * build in the same way.
 */
#include "text/FontFNT.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "foundation/PurgeRegistry.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"
#include "text/FontNames.h"

namespace gx {

namespace {

// Returns a reference to the pointer itself, so that the loader can create the map on demand and
// the purge can set the pointer back to null.
std::unordered_map<std::string, BMFontConfiguration*>*& configurationCache()
{
    static std::unordered_map<std::string, BMFontConfiguration*>* cache = nullptr;
    return cache;
}

// --- Reading the text form ---

bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.substr(0, prefix.size()) == prefix;
}

// The position just after `key` at or after `from`; npos when it is not
// there.
size_t afterKey(std::string_view line, size_t from, std::string_view key)
{
    // Keeps a start position beyond the line from being searched; a position equal to the line's
    // length is allowed and finds nothing.
    if (from > line.size())
        return std::string_view::npos;
    const size_t at = line.find(key, from);
    return at == std::string_view::npos ? at : at + key.size();
}

// A decimal integer at `pos` (spaces before it skipped, as scanf does);
// `pos` moves past it. Values beyond the range of 64 bits saturate.
bool readInteger(std::string_view line, size_t& pos, long long& value)
{
    // Works on a copy of the position, so a failed read leaves the caller's `pos` where it was.
    size_t i = pos;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) {
        negative = line[i] == '-';
        ++i;
    }
    const size_t first = i;
    unsigned long long magnitude = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        // Once the number has 18 significant digits, further ones are consumed but not added. The
        // magnitude stays below 10^18, so neither the conversion to a signed value nor the
        // negation can overflow.
        if (magnitude < 100000000000000000ULL)
            magnitude = magnitude * 10 + static_cast<unsigned>(line[i] - '0');
        ++i;
    }
    // No digit was seen, as with an empty value or a lone sign.
    if (i == first)
        return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    pos = i;
    return true;
}

// Reads a decimal number at `pos`, skipping leading spaces and tabs. The characters go through a
// local buffer because strtof needs a terminated string and a view into the file has no terminator
// at the end of the number. `pos` and `value` change only on success.
bool readFloat(std::string_view line, size_t& pos, float& value)
{
    size_t i = pos;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    char buffer[64];
    size_t length = 0;
    // At most 63 characters are taken, leaving room for the terminator. The separate test for '\0'
    // is needed because strchr also matches the terminator of its search string, so a zero byte in
    // the line would count as a number character.
    while (i + length < line.size() && length < sizeof(buffer) - 1 &&
           std::strchr("0123456789+-.eE", line[i + length]) != nullptr && line[i + length] != '\0') {
        buffer[length] = line[i + length];
        ++length;
    }
    buffer[length] = '\0';
    char* end = nullptr;
    const float parsed = std::strtof(buffer, &end);
    // Refuses text with no number in it and values that overflow to infinity, such as 1e99.
    if (end == buffer || !std::isfinite(parsed))
        return false;
    value = parsed;
    // Advances only past what strtof used: from "1.5-2" it takes 1.5 and leaves the position at
    // the minus sign.
    pos = i + static_cast<size_t>(end - buffer);
    return true;
}

// The integer after `key` (searched from `pos`); `pos` moves past it.
bool readIntegerAfter(std::string_view line, size_t& pos, std::string_view key, long long& value)
{
    size_t at = afterKey(line, pos, key);
    if (at == std::string_view::npos || !readInteger(line, at, value))
        return false;
    pos = at;
    return true;
}

// The counterpart of readIntegerAfter for fractional values; on failure `pos` stays put as well.
bool readFloatAfter(std::string_view line, size_t& pos, std::string_view key, float& value)
{
    size_t at = afterKey(line, pos, key);
    if (at == std::string_view::npos || !readFloat(line, at, value))
        return false;
    pos = at;
    return true;
}

// Keeps the low 16 bits and reads them as signed, so 65535 becomes -1. Going through unsigned
// types keeps the masking well defined for negative input.
int16_t toInt16(long long value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu));
}

// Keeps the low 32 bits, so -1 becomes 4294967295.
uint32_t toUInt32(long long value)
{
    return static_cast<uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
}

// --- Reading the binary form (little-endian) ---

uint16_t read16(const unsigned char* p)
{
    // Builds the value byte by byte, which works at any alignment and on any host byte order: the
    // bytes 0x10 0x27 give 0x2710, or 10000.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t read32(const unsigned char* p)
{
    // Each byte is widened before its shift; without that, a top byte of 0x80 or more would be
    // shifted into the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Tests a relative name as text, without touching the file system. It refuses empty names, a
// leading slash or backslash, embedded zero bytes and any path component that is exactly "..". So
// "a/../b.png" is refused, while "sub/b.png" and "a..b.png" pass. FontCharMap uses it for its
// image name as well.
bool nameStaysInFolder(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The start may equal the length, which checks the empty component after a trailing slash.
    // After the last component it is one past the length and the loop ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// --- BMFontConfiguration ----------------------------------------------------------

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (!configuration)
        return nullptr;
    const Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    bool parsed = false;
    if (data.isNull()) {
        // A file that cannot be read is reported by the file utilities.
        if (FileUtils::getInstance()->isFileExist(fntFile))
            log("BMFontConfiguration: %s is empty", fntFile.c_str());
    } else {
        // The string is built with an explicit length, because the binary form contains zero bytes
        // that would otherwise cut it short.
        const std::string contents(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
        parsed = configuration->initWithData(contents, fntFile);
    }
    return autoreleasedOrNull(configuration, parsed);
}

BMFontConfiguration::~BMFontConfiguration() = default;

std::string BMFontConfiguration::getDescription() const
{
    return StringUtils::format("<BMFontConfiguration | Glyphs:%d Kernings:%d | Image = %s>",
                               static_cast<int>(_fontDefDictionary.size()),
                               static_cast<int>(_kerningDictionary.size()), _atlasName.c_str());
}

// Logs the reason and always returns false, so that a parser can report and leave in one return
// statement.
bool BMFontConfiguration::refuse(const std::string& fntFile, const char* reason) const
{
    log("BMFontConfiguration: %s %s", fntFile.c_str(), reason);
    return false;
}

// Clears the tables and the page name, then chooses the parser by content, not by file extension:
// data starting with "BMF" is binary, anything else is read as text unless its first byte is zero.
bool BMFontConfiguration::initWithData(const std::string& contents, const std::string& fntFile)
{
    _fontDefDictionary.clear();
    _kerningDictionary.clear();
    _characterSet.clear();
    _atlasName.clear();
    if (contents.empty())
        return refuse(fntFile, "is empty");
    if (contents.size() >= 3 && contents.compare(0, 3, "BMF") == 0)
        return parseBinaryFile(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(), fntFile);
    if (contents[0] == '\0')
        return refuse(fntFile, "is not a font description");
    return parseTextFile(contents, fntFile);
}

// Both parsers set the page image through here, so the length and folder rules are the same for
// the two forms. The name is resolved relative to the description file, and a later page name
// replaces an earlier one.
bool BMFontConfiguration::setPageName(const std::string& name, const std::string& fntFile)
{
    if (name.size() > MAX_PAGE_NAME_LENGTH)
        return refuse(fntFile, "names a page longer than 254 characters");
    if (!nameStaysInFolder(name))
        return refuse(fntFile, "names a page outside its folder");
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
    return true;
}

// Splits the contents into lines and recognises each by how it begins; other lines are skipped. A
// bad page, char or kerning line refuses the whole file, whereas a missing size, padding or line
// height only leaves that field as it was.
bool BMFontConfiguration::parseTextFile(const std::string& contents, const std::string& fntFile)
{
    const std::string_view text(contents);
    size_t lineStart = 0;
    // Lines end in a newline; text after the last one is not read.
    for (size_t newline = text.find('\n'); newline != std::string_view::npos;
         lineStart = newline + 1, newline = text.find('\n', lineStart)) {
        const std::string_view line = text.substr(lineStart, newline - lineStart);
        if (line.size() > MAX_LINE_LENGTH)
            return refuse(fntFile, "has a line longer than 511 characters");

        if (startsWith(line, "info face")) {
            long long value = 0;
            size_t pos = 0;
            if (readIntegerAfter(line, pos, "size=", value))
                _fontSize = static_cast<int>(value);
            // Searches from the start of the line again, so padding is found whether it comes
            // before or after the size.
            pos = afterKey(line, 0, "padding=");
            long long top = 0, right = 0, bottom = 0, left = 0;
            // The chain stops at the first missing number or comma, and the fields are set only
            // when all four values were read. "padding=1,2,3,4" gives top 1, right 2, bottom 3 and
            // left 4.
            if (pos != std::string_view::npos && readInteger(line, pos, top) && pos < line.size() &&
                line[pos++] == ',' && readInteger(line, pos, right) && pos < line.size() && line[pos++] == ',' &&
                readInteger(line, pos, bottom) && pos < line.size() && line[pos++] == ',' &&
                readInteger(line, pos, left)) {
                _padding.top = static_cast<int>(top);
                _padding.right = static_cast<int>(right);
                _padding.bottom = static_cast<int>(bottom);
                _padding.left = static_cast<int>(left);
            }
        } else if (startsWith(line, "common lineHeight")) {
            long long value = 0;
            size_t pos = 0;
            if (readIntegerAfter(line, pos, "lineHeight=", value))
                _commonHeight = static_cast<int>(value);
        } else if (startsWith(line, "page id")) {
            // When there is no opening quote, `close` takes over npos, so the one test below
            // covers either quote being absent.
            const size_t open = line.find('"');
            const size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
            if (close == std::string_view::npos)
                return refuse(fntFile, "has a page line without a quoted file name");
            if (!setPageName(std::string(line.substr(open + 1, close - open - 1)), fntFile))
                return false;
        } else if (startsWith(line, "chars c")) {
            // The count of characters: not needed.
        } else if (startsWith(line, "char")) {
            // Each search starts where the previous value ended, so the entries must stand in the
            // order tested here; one that comes too early counts as lacking. The "chars c" branch
            // has to come before this one, because "chars count=95" also begins with "char" and
            // would be refused for having no "id=".
            BMFontDef def;
            long long id = 0, xOffset = 0, yOffset = 0, xAdvance = 0;
            size_t pos = 0;
            if (!readIntegerAfter(line, pos, "id=", id) || !readFloatAfter(line, pos, "x=", def.rect.origin.x) ||
                !readFloatAfter(line, pos, "y=", def.rect.origin.y) ||
                !readFloatAfter(line, pos, "width=", def.rect.size.width) ||
                !readFloatAfter(line, pos, "height=", def.rect.size.height) ||
                !readIntegerAfter(line, pos, "xoffset=", xOffset) ||
                !readIntegerAfter(line, pos, "yoffset=", yOffset) ||
                !readIntegerAfter(line, pos, "xadvance=", xAdvance))
                return refuse(fntFile, "has a char line that lacks an entry");
            def.charID = toUInt32(id);
            def.xOffset = toInt16(xOffset);
            def.yOffset = toInt16(yOffset);
            def.xAdvance = toInt16(xAdvance);
            // A repeated id replaces the earlier glyph.
            _fontDefDictionary[static_cast<int>(def.charID)] = def;
            _characterSet.insert(def.charID);
        } else if (startsWith(line, "kerning first")) {
            long long first = 0, second = 0, amount = 0;
            size_t pos = 0;
            if (!readIntegerAfter(line, pos, "first=", first) || !readIntegerAfter(line, pos, "second=", second) ||
                !readIntegerAfter(line, pos, "amount=", amount))
                return refuse(fntFile, "has a kerning line that lacks an entry");
            // The first character fills the high 32 bits and the second the low 32, so the order
            // of a pair matters. For 65 and 86 the key is 65 * 2^32 + 86 = 279172874326.
            // getHorizontalKerningForTextUTF32 builds its key the same way.
            const uint64_t key = (static_cast<uint64_t>(toUInt32(first)) << 32) | toUInt32(second);
            _kerningDictionary[key] = static_cast<int>(amount);
        }
    }
    return true;
}

// Walks the blocks that follow the 4-byte header. A block is one type byte, a 32-bit length and
// that many bytes of content. Lengths are checked before any content is read, and a block that
// does not fit refuses the file.
bool BMFontConfiguration::parseBinaryFile(const unsigned char* data, size_t size, const std::string& fntFile)
{
    if (size < 4)
        return refuse(fntFile, "is cut short in its header");
    size_t pos = 4;
    while (pos < size) {
        if (size - pos < 5)
            return refuse(fntFile, "is cut short in a block header");
        const unsigned char type = data[pos];
        const uint32_t blockSize = read32(data + pos + 1);
        // The check above guarantees at least 5 bytes from `pos`, so this subtraction cannot wrap.
        // In a 30-byte file, a block starting at 4 may hold at most 30 - 4 - 5 = 21 bytes.
        if (blockSize > size - pos - 5)
            return refuse(fntFile, "has a block running past its end");
        const unsigned char* block = data + pos + 5;
        switch (type) {
        case 1:
            // The last byte used is the left padding at offset 10, hence the minimum of 11.
            if (blockSize < 11)
                return refuse(fntFile, "has an info block too short");
            _fontSize = read16(block);
            _padding.top = block[7];
            _padding.right = block[8];
            _padding.bottom = block[9];
            _padding.left = block[10];
            break;
        case 2:
            if (blockSize < 2)
                return refuse(fntFile, "has a common block too short");
            _commonHeight = read16(block);
            break;
        case 3: {
            // The search is limited to the block, so a name without a terminator cannot read on
            // into the next one. Only the first name in the block is used.
            const void* end = std::memchr(block, '\0', blockSize);
            if (!end)
                return refuse(fntFile, "has a page name that runs past its block");
            const std::string name(reinterpret_cast<const char*>(block),
                                   static_cast<size_t>(static_cast<const unsigned char*>(end) - block));
            if (!setPageName(name, fntFile))
                return false;
            break;
        }
        case 4:
            // Records are 20 bytes each and the division ignores an incomplete one at the end: a
            // block of 50 bytes holds 2 glyphs. The last two bytes of a record are not read.
            for (uint32_t i = 0; i < blockSize / 20; ++i) {
                const unsigned char* record = block + size_t(i) * 20;
                BMFontDef def;
                def.charID = read32(record);
                def.rect = Rect(read16(record + 4), read16(record + 6), read16(record + 8), read16(record + 10));
                def.xOffset = static_cast<int16_t>(read16(record + 12));
                def.yOffset = static_cast<int16_t>(read16(record + 14));
                def.xAdvance = static_cast<int16_t>(read16(record + 16));
                _fontDefDictionary[static_cast<int>(def.charID)] = def;
                _characterSet.insert(def.charID);
            }
            break;
        case 5:
            // Records of 10 bytes: two 32-bit characters, then a signed 16-bit amount, where the
            // bytes 0xFE 0xFF mean -2.
            for (uint32_t i = 0; i < blockSize / 10; ++i) {
                const unsigned char* record = block + size_t(i) * 10;
                const uint64_t key = (static_cast<uint64_t>(read32(record)) << 32) | read32(record + 4);
                _kerningDictionary[key] = static_cast<int16_t>(read16(record + 8));
            }
            break;
        default:
            break;
        }
        // Moves on by the declared length, whatever the case above consumed, so unknown block
        // types and leftover bytes are skipped.
        pos += 5 + size_t(blockSize);
    }
    return true;
}

// Returns the cached configuration of a file, parsing it on first use. The cache holds one
// reference and the caller gets none, so whoever keeps the pointer must retain it, as the FontFNT
// constructor does. A failed load is not stored, and the next request tries the file again.
BMFontConfiguration* FNTConfigLoadFile(const std::string& file)
{
    auto*& cache = configurationCache();
    if (!cache)
        cache = new std::unordered_map<std::string, BMFontConfiguration*>();
    const auto found = cache->find(file);
    if (found != cache->end())
        return found->second;
    BMFontConfiguration* configuration = BMFontConfiguration::create(file);
    if (configuration) {
        configuration->retain();
        (*cache)[file] = configuration;
    }
    return configuration;
}

// --- FontFNT ---------------------------------------------------------------------------

void FontFNT::purgeCachedData()
{
    // Drops only the cache's references: a configuration still used by a FontFNT lives on with
    // that font, while the next load parses the file anew.
    auto*& cache = configurationCache();
    if (!cache)
        return;
    for (auto& entry : *cache)
        entry.second->release();
    delete cache;
    cache = nullptr;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset)
{
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

// Loads the page image up front, so that a font whose image is missing fails here and not later in
// createFontAtlas. The font starts at the size given in its description.
FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration)
        return nullptr;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(configuration->getAtlasName());
    if (!texture)
        return nullptr;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset comes in pixels and is stored divided by the content scale, ready to be added to
    // glyph positions that are scaled the same way.
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset / scale);
    if (!font)
        return nullptr;
    font->_fontSize = static_cast<float>(configuration->getFontSize());
    font->autorelease();
    return font;
}

int FontFNT::getOwnFontSize() const
{
    return _configuration->getFontSize();
}

// Gives one entry per character, where entry i is the adjustment between characters i - 1 and i
// and entry 0 stays 0. If only the pair A, V is listed, with -2, the text "AVA" gives 0, -2, 0.
// Empty text gives an empty list.
std::vector<int> FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text) const
{
    std::vector<int> kernings;
    if (text.empty())
        return kernings;
    kernings.assign(text.size(), 0);
    const auto& dictionary = _configuration->getKerningDictionary();
    if (dictionary.empty())
        return kernings;
    for (size_t i = 1; i < text.size(); ++i) {
        const uint64_t key = (static_cast<uint64_t>(text[i - 1]) << 32) | static_cast<uint32_t>(text[i]);
        const auto found = dictionary.find(key);
        if (found != dictionary.end())
            kernings[i] = found->second;
    }
    return kernings;
}

// Builds an atlas holding one definition per usable glyph and the page image as page 0. Returns
// null when the description has no glyphs or no line height, or when the image cannot be loaded.
// The caller owns the returned reference.
FontAtlas* FontFNT::createFontAtlas()
{
    if (_configuration->getFontDefDictionary().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0)
        return nullptr;
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas)
        return nullptr;

    const int ownSize = _configuration->getFontSize();
    // Scales the line height if the font's size was changed after loading: own size 32, size 16
    // and a common height of 40 give 20. An own size of 0 uses the factor 1, which avoids a
    // division by zero.
    const float factor =
        ownSize == 0 || std::fabs(_fontSize - static_cast<float>(ownSize)) < FLT_EPSILON ? 1.0f
                                                                                         : _fontSize / ownSize;
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonHeight()) * factor);

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& entry : _configuration->getFontDefDictionary()) {
        const BMFontDef& fontDef = entry.second;
        // Glyphs beyond the 16-bit range are left out, so code point 128512 gets no definition
        // even if the file lists it.
        if (fontDef.charID > 65535)
            continue;
        const Rect rect(fontDef.rect.origin.x / scale, fontDef.rect.origin.y / scale, fontDef.rect.size.width / scale,
                        fontDef.rect.size.height / scale);
        FontLetterDefinition def;
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        // Both parts are already divided by the content scale: at scale 2, x 100 with an image
        // offset of 20 gives 50 + 10 = 60.
        def.U = rect.origin.x + _imageOffset.x;
        def.V = rect.origin.y + _imageOffset.y;
        def.width = rect.size.width;
        def.height = rect.size.height;
        def.textureID = 0;
        def.validDefinition = true;
        def.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(static_cast<char32_t>(fontDef.charID), def);
    }

    // The font keeps no pointer to the image, so it asks the texture cache again by name.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(_configuration->getAtlasName());
    if (!texture) {
        // Nobody else holds the new atlas yet, so this release frees it, along with its reference
        // to this font.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

namespace {
// The director's reset purges it (PurgeRegistry).
const PurgeRegistration s_purgeFntConfigurations(PurgeStage::Text, &FontFNT::purgeCachedData);
}  // namespace

}  // namespace gx
