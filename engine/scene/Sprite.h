// The node that shows a rectangle of a texture.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "renderer/TrianglesCommand.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"
#include "scene/TextureProtocol.h"

namespace gx {

class SpriteBatchNode;
class Texture2D;
class TextureAtlas;

// A sprite shows the texture rect of its texture, usually a frame of a
// sprite sheet. Its geometry is one of:
//  - QUAD: four vertices, the normal case;
//  - POLYGON: the triangle mesh of a sprite frame that carries one;
//  - SLICE9: a 4 x 4 vertex grid (nine quads) whose centre stretches while
//    the borders keep their size;
//  - QUAD_BATCHNODE: the quad is written, in the batch node's space, into
//    the texture atlas of the SpriteBatchNode the sprite belongs to, which
//    draws it.
// The geometry is rebuilt only when the rect, frame, content size, centre
// rect or flips change. A self-drawn sprite queues one triangles command per
// frame, which the renderer batches with neighbours of the same texture,
// program and blend function.
//
// Sizes and rects are in points; the texture rect is in the picture's own
// (unturned) orientation, and a rotated rect lies turned 90 degrees
// clockwise in the texture.
//
// Main thread only.
class Sprite : public Node, public TextureProtocol {
public:
    enum class RenderMode : int {
        QUAD = 0,
        POLYGON = 1,
        SLICE9 = 2,
        QUAD_BATCHNODE = 3,
    };

    // The cache key of the texture shown in place of a missing one.
    static constexpr const char* WHITE_TEXTURE_KEY = "/gx_2x2_white_image";

    // A sprite of the 2 x 2 white texture with an empty rect.
    static Sprite* create();
    // A sprite of the whole image file; null when the name is empty or the
    // image does not load.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null when the sprite-frame cache knows no such frame or alias.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // "<Sprite | Tag = %d, TextureID = %d>"
    std::string getDescription() const override;

    // --- Batch node ---

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // A node: batched mode, drawn by the node's atlas. Null: drawn by the
    // sprite itself again, its quad rewritten from the offset and rect.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    // --- Texture and rect ---

    // Loads the image through the texture cache and shows all of it.
    virtual void setTexture(const std::string& filename);
    // Null shows the 2 x 2 white texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }

    virtual void setTextureRect(const Rect& rect);
    // `untrimmedSize` becomes the content size.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    // --- Nine-slice ---

    // The centre as fractions of the texture rect, origin at the top-left;
    // (0, 0, 1, 1) turns slicing off. Ignored in polygon and batched modes.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // The centre in points of the texture rect, origin at the top-left.
    // Ignored while the untrimmed size is zero.
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;
    // Whether the picture stretches to the content size (the default) or
    // keeps its size, centred. Disabling turns slicing off.
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }

    // --- Sprite frames ---

    // The cache's frame of that name; an unknown name changes nothing.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // Null changes nothing.
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    // Whether the sprite shows `frame` (rect, texture and offset).
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame set last, else a new autoreleased frame of what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    // Frame `frameIndex` of the named animation of the animation cache; an
    // unknown animation or an index outside it changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // --- Batched dirty state and blending ---

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // --- Initializers ---

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // --- Flips ---

    // Mirrors the picture top to bottom (a change only).
    void setVerticalFlip(bool flippedY);
    bool isVerticalFlip() const { return _flippedY; }
    bool isHorizontalFlip() const { return _flippedX; }

    // --- Batch bookkeeping (used by SpriteBatchNode and labels) ---

    // Recomputes the quad of a dirty batched sprite into the atlas; then
    // lets the children do the same.
    void updateTransform() override;
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    // The quad (batched: in the batch node's space after updateTransform).
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    // Where the (trimmed) picture starts inside the untrimmed size.
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    RenderMode getRenderMode() const { return _renderMode; }

    // --- Node overrides ---

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void reorderChild(Node* child, int zOrder) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    void setContentSize(const Size& size) override;
    void setIgnoreAnchorPointForPosition(bool value) override;

    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

protected:
    Sprite();

    void updateColor() override;
    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void updateBlendFunc();
    virtual void flipX();
    virtual void flipY();

    // Rebuilds the geometry of the current mode.
    void updatePoly();
    // The stretch of the picture from the content size.
    void updateStretchFactor();
    // Marks the sprite (and its sprite children) dirty after a transform
    // change in batched mode. Inline: every move runs it.
    void setDirtyAfterTransformChange()
    {
        if (_recursiveDirty)
            return;
        _recursiveDirty = true;
        setDirty(true);
        if (!_children.empty())
            setDirtyRecursively(true);
    }

    // Laid out by use, as Node's members are: what every frame reads or
    // writes first, then the rest. A batched sprite's update reads the
    // transform to batch, the flags, the batch fields, the rect and offset
    // and writes the quad; a self-drawn sprite's draw reads the texture and
    // material keys, the flags, the quad, the command and the polygon info.
    // Each set lies in one run of lines.

    // --- Read or written at every frame ---
    // Batched mode: the node-to-batch-node transform.
    Mat4 _transformToBatch;

    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    RenderMode _renderMode = RenderMode::QUAD;
    // (The batch dirty flags, _dirty and _recursiveDirty, are Node's.)
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    bool _rectRotated = false;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _opacityModifyRGB = false;

    // Batched mode.
    SpriteBatchNode* _batchNode = nullptr;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;

    Rect _rect;
    Vec2 _offsetPosition;

    V3F_C4B_T2F_Quad _quad;
    TrianglesCommand _trianglesCommand;
    PolygonInfo _polygonInfo;

    // --- Used when the picture or the geometry changes ---
    SpriteFrame* _spriteFrame = nullptr;
    // Origin at the bottom-left.
    Rect _centerRectNormalized{0.0f, 0.0f, 1.0f, 1.0f};
    Vec2 _stretchFactor{1.0f, 1.0f};
    Size _originalContentSize;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F* _trianglesVertex = nullptr;
    unsigned short* _trianglesIndex = nullptr;

    std::string _fileName;
    int _fileType = 0;
    bool _stretchEnabled = true;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

}  // namespace gx
