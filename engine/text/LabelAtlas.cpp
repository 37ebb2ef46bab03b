/*
 * Draws text by cutting one texture into equal cells and placing one textured quad per byte of the
 * string, side by side from the left. Text enters through setString, which makes room in the
 * atlas, stores the string, has updateAtlasValues write the quads, then sets the content size and
 * the number of quads to draw. Both updateAtlasValues and updateColor work on the stored string
 * and the shared quad array, so the string must be in place first. Until initWithString has made
 * the atlas, the text is stored and nothing else happens.
 */
#include "text/LabelAtlas.h"

#include <new>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

LabelAtlas::LabelAtlas() = default;

LabelAtlas::~LabelAtlas() = default;

std::string LabelAtlas::getDescription() const
{
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

LabelAtlas* LabelAtlas::create()
{
    auto* label = new (std::nothrow) LabelAtlas();
    if (label)
        label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap)
{
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size())))
        return false;
    // The first code must be set before the text, because setString builds the quads at once and
    // subtracts it from each byte.
    _mapStartChar = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label)
{
    if (!_textureAtlas) {
        _string = label;
        return;
    }
    const auto length = static_cast<int64_t>(label.size());
    // Capacity grows when needed and stays as it is for shorter texts. If it cannot grow, the old
    // string, quads and size remain in step with each other.
    if (length > _textureAtlas->getCapacity() && !_textureAtlas->resizeCapacity(length)) {
        log("LabelAtlas: no room for a text of %lld characters", static_cast<long long>(length));
        return;
    }
    _string = label;
    updateAtlasValues();
    // Length counts bytes: five bytes with 16 x 24 cells give a size of 80 x 24, and a multi-byte
    // UTF-8 character takes several places.
    setContentSize(Size(static_cast<float>(length) * static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = static_cast<ssize_t>(length);
}

void LabelAtlas::updateAtlasValues()
{
    Texture2D* texture = getTexture();
    if (!_textureAtlas || !texture)
        return;

    const float scale = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Cells are given in points but the texture is measured in pixels, so texture coordinates use
    // scaled cells, while vertices below keep the unscaled size.
    const float cellWide = static_cast<float>(_itemWidth) * scale;
    const float cellHigh = static_cast<float>(_itemHeight) * scale;
    const Color4B color(_displayedColor, _displayedOpacity);

    const auto length = static_cast<int64_t>(_string.size());
    if (length > _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < length; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        // Starting from a blank quad wipes the previous text's glyph, so a byte without a cell
        // leaves nothing behind.
        quad = V3F_C4B_T2F_Quad();
        // Codes before the first character wrap around, as bytes do.
        const int cell = static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<size_t>(i)]) -
                                                    static_cast<unsigned char>(_mapStartChar));
        if (_itemsPerRow <= 0 || cell / _itemsPerRow >= _itemsPerColumn || textureWide <= 0.0f ||
            textureHigh <= 0.0f)
            continue;  // no such cell: an empty place

        // Here row is the position along a texture row and column is the number of that row. With
        // 16 cells per row, 'A' (65) counted from '0' (48) is cell 17, which gives row 1 and
        // column 1.
        const int row = cell % _itemsPerRow;
        const int column = cell / _itemsPerRow;
        const float left = row * cellWide / textureWide;
        const float right = left + cellWide / textureWide;
        const float top = column * cellHigh / textureHigh;
        const float bottom = top + cellHigh / textureHigh;

        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const float y1 = static_cast<float>(_itemHeight);
        quad.tl.vertices = Vec3(x0, y1, 0.0f);
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.vertices = Vec3(x0, 0.0f, 0.0f);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.vertices = Vec3(x1, y1, 0.0f);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.vertices = Vec3(x1, 0.0f, 0.0f);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    }
    // The count is raised to cover a longer text and not lowered for a shorter one; setString sets
    // how many quads are drawn.
    if (length > _textureAtlas->getTotalQuads())
        _textureAtlas->increaseTotalQuadsWith(length - _textureAtlas->getTotalQuads());
}

void LabelAtlas::updateColor()
{
    if (!_textureAtlas)
        return;
    const Color4B color(_displayedColor, _displayedOpacity);
    const auto count = static_cast<int64_t>(_string.size());
    if (count > _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (int64_t i = 0; i < count; ++i) {
        // Empty places stay transparent.
        if (quads[i].tl.texCoords == Tex2F() && quads[i].br.texCoords == Tex2F())
            continue;
        quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
    }
}

}  // namespace gx
