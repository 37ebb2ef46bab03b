// A node that draws a grid of cells from one texture atlas.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "foundation/Types.h"
#include "renderer/QuadCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace gx {

class Texture2D;
class TextureAtlas;

// Reads its texture as a grid of equal items (itemWidth x itemHeight) and
// draws a run of quads over them from one TextureAtlas, with one quad
// command. The node itself leaves the quads empty: a subclass fills them in
// updateAtlasValues (character-map labels put one cell per character there)
// and sets how many to draw.
//
// Colour: while opacity modifies RGB (textures with premultiplied alpha),
// the colour handed to the node is the base colour times the displayed
// opacity, so the premultiplied vertex colour follows the opacity; getColor
// still answers the base colour.
//
// Main (GL) thread only.
class AtlasNode : public Node, public TextureProtocol {
public:
    ~AtlasNode() override;

    // Sets the node up over `texture` with room for `itemsToRender` quads,
    // all drawn. False, with a log line, when there is no texture, an item
    // size is not positive or the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    // Fills the quads; nothing here.
    virtual void updateAtlasValues();

    // The atlas texture, or null before init.
    Texture2D* getTexture() const override;
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Gives the atlas `texture` and takes the blending that suits it.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Measure the texture in pixels rather than points the next time the
    // grid is computed.
    void setIgnoreContentScaleFactor(bool ignoreContentScaleFactor)
    {
        _ignoreContentScaleFactor = ignoreContentScaleFactor;
    }

    // Queues the quad command, also when there is nothing to draw.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // The base colour while opacity modifies RGB, else the node's colour.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacity(uint8_t opacity) override;
    // Keeps the visible colour across the switch.
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

protected:
    AtlasNode();

    // The texture's size (points, or pixels when ignoring the content scale
    // factor) divided by the item size, truncated.
    void calculateMaxItems();
    // ALPHA_PREMULTIPLIED for a premultiplied texture, else
    // ALPHA_NON_PREMULTIPLIED; opacity-modifies-RGB follows.
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas = nullptr;
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc;
    ssize_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace gx
