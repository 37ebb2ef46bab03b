/*
 * Turns an image of equal cells into a ready-filled font atlas. The property-list and image-file
 * forms of create check their input and end in the texture form, which makes an autoreleased font.
 * createFontAtlas then walks the grid, gives consecutive code points to the cells and adds the
 * texture as page 0. The font keeps a bare texture pointer, so the atlas has to be built while
 * something else still holds the texture.
 */
#include "text/FontCharMap.h"

#include <new>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/Value.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/FontAtlas.h"
#include "text/FontNames.h"

namespace gx {

namespace {

// A missing key reads as 0: without a cell size the list is refused, while without "firstChar" the
// map starts at code point 0.
int intOf(ValueMap& dict, const char* key)
{
    const auto found = dict.find(key);
    return found == dict.end() ? 0 : found->second.asInt();
}

}  // namespace

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight)
{
}

FontCharMap* FontCharMap::create(const std::string& plistFile)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plistFile);
    if (fullPath.empty()) {
        log("FontCharMap: %s cannot be found", plistFile.c_str());
        return nullptr;
    }
    const size_t slash = fullPath.rfind('/');
    const std::string folder = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    const auto name = dict.find("textureFilename");
    const std::string textureName = name == dict.end() ? std::string() : name->second.asString();
    // An absent or empty image name is refused here too, since nameStaysInFolder rejects the empty
    // string.
    if (!nameStaysInFolder(textureName)) {
        log("FontCharMap: %s names an image outside its folder", plistFile.c_str());
        return nullptr;
    }
    const int width = intOf(dict, "itemWidth");
    const int height = intOf(dict, "itemHeight");
    const int startChar = intOf(dict, "firstChar");
    if (width <= 0 || height <= 0) {
        log("FontCharMap: %s has cells of %d x %d", plistFile.c_str(), width, height);
        return nullptr;
    }
    return create(folder + textureName, width, height, startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    if (itemWidth <= 0 || itemHeight <= 0)
        return nullptr;
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (!texture)
        return nullptr;
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture || itemWidth <= 0 || itemHeight <= 0)
        return nullptr;
    auto* font = new (std::nothrow) FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (font)
        font->autorelease();
    return font;
}

std::vector<int> FontCharMap::getHorizontalKerningForTextUTF32(const std::u32string& /*text*/) const
{
    return {};
}

FontAtlas* FontCharMap::createFontAtlas()
{
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (!atlas)
        return nullptr;
    const Size size = _texture->getContentSizeInPixels();
    // Truncation drops partial cells at the right and bottom edges: a 500 x 64 pixel image with 48
    // x 32 cells gives 10 columns and 2 rows, so 20 glyphs.
    const int rows = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    atlas->setLineHeight(static_cast<float>(_itemHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    FontLetterDefinition def;
    def.offsetX = 0.0f;
    def.offsetY = 0.0f;
    def.validDefinition = true;
    def.textureID = 0;
    // Sizes and positions are divided by the content scale, while the advance and line height keep
    // the cell's pixel count. With scale 2, a 48 pixel cell is 24 wide and advances 48.
    def.width = static_cast<float>(_itemWidth) / scale;
    def.height = static_cast<float>(_itemHeight) / scale;
    def.xAdvance = _itemWidth;

    // The code runs on across rows: starting at 48 with 10 columns, row 1, column 2 gets 48 + 12 =
    // 60.
    int charId = _mapStartChar;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            def.U = static_cast<float>(_itemWidth * column) / scale;
            def.V = static_cast<float>(_itemHeight * row) / scale;
            atlas->addLetterDefinition(static_cast<char32_t>(charId), def);
            ++charId;
        }
    }
    // From here the atlas holds its own reference to the texture, and its glyphs refer to it as
    // page 0.
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace gx
