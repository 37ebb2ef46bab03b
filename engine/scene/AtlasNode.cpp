/*
 * Draws quads from a texture atlas through one quad command and keeps the node's colour in step
 * with its opacity. initWithTexture builds the atlas, after which the blend function, the grid
 * counts and the program state are derived from the texture. The base colour lives in
 * _colorUnmodified, while the node itself holds the colour that is shown; the colour and opacity
 * setters all end in setColor, which computes one from the other.
 */
#include "scene/AtlasNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

namespace {

// size / item, truncated toward zero; sizes beyond int's range count as 0.
int itemsAlong(float size, int item)
{
    // A part item at the edge is dropped: 100 / 32 = 3.125 gives 3.
    const float n = std::trunc(size / static_cast<float>(item));
    // Written as a negated comparison so that NaN, which fails every ordering test, also counts as
    // 0.
    if (!(n >= 0.0f) || n > static_cast<float>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(n);
}

}  // namespace

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender)
{
    if (!texture || itemWidth <= 0 || itemHeight <= 0 || itemsToRender < 0) {
        log("AtlasNode: cannot use %s with items of %d x %d (%d of them)", texture ? "the texture" : "no texture",
            itemWidth, itemHeight, itemsToRender);
        return false;
    }

    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        log("AtlasNode: no atlas for %d items", itemsToRender);
        return false;
    }
    // The node takes its own reference here and the one from new is given back below. This has to
    // come before updateBlendFunc and calculateMaxItems, because both reach the texture through
    // _textureAtlas.
    assignRetained(_textureAtlas, atlas);
    atlas->release();

    updateBlendFunc();
    setOpacityModifyRGB(texture->hasPremultipliedAlpha());
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    return true;
}

void AtlasNode::calculateMaxItems()
{
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) {
        _itemsPerRow = _itemsPerColumn = 0;
        return;
    }
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    _itemsPerRow = itemsAlong(size.width, _itemWidth);
    _itemsPerColumn = itemsAlong(size.height, _itemHeight);
}

void AtlasNode::updateAtlasValues() {}

Texture2D* AtlasNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
}

void AtlasNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    // Replaces whatever setBlendFunc gave earlier, so a custom blend function has to be set again
    // after setTexture.
    _blendFunc = Texture2D::blendFuncFor(texture);
    setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || !renderer)
        return;
    // A subclass's count never reaches past the quads there are.
    const ssize_t count = std::max<ssize_t>(0, std::min<ssize_t>(_quadsToDraw, _textureAtlas->getCapacity()));
    // The command is a member rather than a local because the renderer is handed its address and
    // queues it.
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const
{
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color)
{
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // Integer arithmetic, rounded down: a channel of 200 at displayed opacity 128 gives 25600
        // / 255 = 100.
        shown.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        shown.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        shown.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity)
{
    // The node takes the new opacity first, because setColor multiplies the base colour by
    // _displayedOpacity.
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB)
        setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value)
{
    // Copied before the flag flips, since the flag decides which colour getColor answers. With
    // base 200 shown as 100, switching off reads 200 and then hands the node 200 unscaled.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

}  // namespace gx
