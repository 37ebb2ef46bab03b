/*
 * Shows a rectangle of a texture as a plain quad, a nine-slice grid or a polygon mesh, or as one
 * quad in a batch node's atlas; _renderMode tells which. Texture, rect, size, flips and centre
 * rect feed one chain: updateStretchFactor, then updatePoly, which fills _quad or the grid and
 * hands the result to _polygonInfo. draw passes those triangles to the renderer. In batched mode
 * geometry changes mark the sprite dirty instead, and updateTransform later writes the quad, in
 * the batch node's coordinates, into the atlas. Colours take their own path through updateColor.
 */
#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "platform/image/Image.h"
#include "scene/Camera.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Animation.h"
#include "scene/AnimationCache.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrameCache.h"

namespace gx {

namespace {

// The nine cells share a grid of 4 x 4 vertices.
constexpr int kSliceVertexCount = 16;
// Nine cells of two triangles with three indices each: 9 * 2 * 3 = 54.
constexpr int kSliceIndexCount = 54;

TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

// Non-finite and negative stretches give no stretch at all.
float clampStretch(float value)
{
    // Catches the divisions by an empty size in updateStretchFactor: 0 / 0 is not a number and 10
    // / 0 is infinite, and both become 0, as a negative ratio does.
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// The 2 x 2 white texture shown in place of a missing one.
Texture2D* whiteTexture()
{
    TextureCache* cache = textureCache();
    if (!cache)
        return nullptr;
    // The key makes the texture shared: the first sprite without a texture creates it, later ones
    // find it in the cache.
    Texture2D* texture = cache->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    if (texture)
        return texture;
    // Four pixels of four bytes each; filled with 0xFF they are opaque white, so the sprite's own
    // colour shows unchanged.
    unsigned char pixels[16];
    std::memset(pixels, 0xFF, sizeof(pixels));
    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false))
        texture = cache->addImage(image, Sprite::WHITE_TEXTURE_KEY);
    // Drops the reference that came with new, whether or not the pixels were accepted. On failure
    // texture is still null, and callers must cope with that.
    image->release();
    return texture;
}

}  // namespace

// --- Creation -------------------------------------------------------------------

template <class Init>
static Sprite* makeSprite(Sprite* sprite, Init init)
{
    // Takes over a freshly allocated sprite, which is null when memory ran out. A sprite whose
    // init fails is deleted here, so the caller gets either an autoreleased sprite or null.
    if (sprite && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

Sprite* Sprite::create()
{
    return makeSprite(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    // An unknown name gives null before a sprite is allocated.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
        return nullptr;
    return createWithSpriteFrame(frame);
}

Sprite::Sprite() = default;

Sprite::~Sprite()
{
    delete[] _trianglesVertex;
    delete[] _trianglesIndex;
    _trianglesVertex = nullptr;
    _trianglesIndex = nullptr;
    // The polygon info may borrow the buffers just freed: forget them.
    _polygonInfo.setQuad(&_quad);
    if (_spriteFrame)
        _spriteFrame->release();
    if (_texture)
        _texture->release();
}

std::string Sprite::getDescription() const
{
    GLuint name = 0;
    // A batched sprite is drawn from the atlas, and setTexture leaves _texture alone in that mode,
    // so the atlas texture is the one to report. The name stays 0 when there is no texture.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        if (_textureAtlas && _textureAtlas->getTexture())
            name = _textureAtlas->getTexture()->getName();
    } else if (_texture) {
        name = _texture->getName();
    }
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<Sprite | Tag = %d, TextureID = %d>", _tag, static_cast<int>(name));
    return buffer;
}

// --- Initializers ---------------------------------------------------------------

bool Sprite::init()
{
    initWithTexture(nullptr, Rect::ZERO);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    // Without a texture the rect stays empty: setTexture puts the white texture in, but the quad
    // has no area until a rect is set.
    Rect rect = Rect::ZERO;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    const bool result = Node::init();
    if (result) {
        // Clears the batch state and the flips first, as the setters further down read them when
        // they build the quad.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        _opacityModifyRGB = true;
        _flippedX = false;
        _flippedY = false;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setAnchorPoint(Vec2(0.5f, 0.5f));

        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad();
        const Color4B white(255, 255, 255, 255);
        _quad.bl.colors = white;
        _quad.br.colors = white;
        _quad.tl.colors = white;
        _quad.tr.colors = white;

        // The texture has to come before the rect, because setTextureCoords divides by the
        // texture's size in pixels. setBatchNode(nullptr) comes last and returns the sprite to a
        // plain quad, unless it is in nine-slice mode.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // Left dirty on purpose: updateTransform skips clean sprites, so a sprite that joins a batch
    // node later would otherwise not write its quad.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    // The call above knows the rect and the rotation. This one adds what else the frame carries:
    // trim offset, untrimmed size, mesh, anchor point and centre rect.
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return false;
    _fileName = spriteFrameName;
    // _fileType tells how to read _fileName: 1 for a sprite frame name, 0 for an image file.
    _fileType = 1;
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename)
{
    if (filename.empty())
        return false;
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture)
        return false;
    Rect rect = Rect::ZERO;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    if (filename.empty())
        return false;
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(info.filename) : nullptr;
    if (!texture)
        return false;
    // Must run before the mesh is stored, since it ends by switching to a plain quad and pointing
    // _polygonInfo at _quad.
    const bool result = initWithTexture(texture);
    _polygonInfo = info;
    _renderMode = RenderMode::POLYGON;
    // The mesh's rect is in pixels while content sizes are in points: 200 pixels at a scale factor
    // of 2 make 100 points. The base setter is enough, because updatePoly does nothing for a mesh.
    const float f = Director::getInstance()->getContentScaleFactor();
    Node::setContentSize(Size(info.rect.size.width / f, info.rect.size.height / f));
    return result;
}

// --- Texture and rect -----------------------------------------------------------

void Sprite::setTexture(const std::string& filename)
{
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // The new picture is a whole image, so the trim offset of an earlier frame must go. It is
    // cleared before setTextureRect, whose geometry reads it.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect = Rect::ZERO;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    // Made for the first texture and kept for later ones, so a program state set by someone else
    // survives a change of texture.
    if (!_glProgramState)
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));

    if (!texture)
        texture = whiteTexture();

    // A batched sprite takes its picture from the atlas, so _texture and the blend function stay
    // as they are.
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
        return;

    if (texture != _texture) {
        if (texture)
            texture->retain();
        if (_texture)
            _texture->release();
        _texture = texture;
        // Overwrites the blend function in place with the one that suits the new texture.
        updateBlendFunc();
    }
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    // The order matters: the stretch factor compares the content size with the rect and untrimmed
    // size stored here, and updatePoly needs the finished factor. Node's setter is called directly
    // because the sprite's own would rebuild the geometry with the old rect.
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setContentSize(const Size& size)
{
    // _originalContentSize keeps its value, and the ratio of the two is the stretch: a picture of
    // 100 points set to 150 gets a factor of 1.5.
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setIgnoreAnchorPointForPosition(bool value)
{
    Node::setIgnoreAnchorPointForPosition(value);
}

// --- Geometry -------------------------------------------------------------------

void Sprite::updateStretchFactor()
{
    const Size size = getContentSize();
    if (_renderMode == RenderMode::QUAD) {
        _stretchFactor.x = clampStretch(size.width / _originalContentSize.width);
        _stretchFactor.y = clampStretch(size.height / _originalContentSize.height);
    } else if (_renderMode == RenderMode::SLICE9) {
        // Takes the trimmed margin and the two outer bands off the content size and divides the
        // rest by the centre's natural size. An untrimmed picture 30 wide, cut into thirds and set
        // to 50, gives (50 - 10 - 10) / 10 = 3. At 15 the result is negative and is clamped to 0.
        // In the other modes the factor is left alone.
        const Size r = _rect.size;
        const Size u = _originalContentSize;
        const Rect& c = _centerRectNormalized;
        const float x = (size.width - (u.width - r.width) - r.width * c.origin.x -
                         r.width * (1.0f - c.origin.x - c.size.width)) /
                        (r.width * c.size.width);
        const float y = (size.height - (u.height - r.height) - r.height * c.origin.y -
                         r.height * (1.0f - c.origin.y - c.size.height)) /
                        (r.height * c.size.height);
        _stretchFactor.x = clampStretch(x);
        _stretchFactor.y = clampStretch(y);
    }
}

void Sprite::updatePoly()
{
    if (_renderMode == RenderMode::QUAD || _renderMode == RenderMode::QUAD_BATCHNODE) {
        Rect vertexRect;
        if (_stretchEnabled) {
            vertexRect = Rect(0.0f, 0.0f, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y);
        } else {
            // Without stretching the picture keeps its size and sits in the middle of the content:
            // a content width of 120 for an original 100 moves it right by 10.
            vertexRect = Rect((_contentSize.width - _originalContentSize.width) / 2.0f,
                              (_contentSize.height - _originalContentSize.height) / 2.0f, _rect.size.width,
                              _rect.size.height);
        }
        // In batched mode setVertexCoords stops after marking the sprite dirty, so the corners in
        // _quad wait for updateTransform.
        setTextureCoords(_rect, &_quad);
        setVertexCoords(vertexRect, &_quad);
        _polygonInfo.setQuad(&_quad);
        return;
    }
    // A polygon sprite leaves here, as its vertices come with the mesh.
    if (_renderMode != RenderMode::SLICE9 || !_trianglesVertex || !_trianglesIndex)
        return;

    const float rx = _rect.origin.x;
    const float ry = _rect.origin.y;
    const float rw = _rect.size.width;
    const float rh = _rect.size.height;
    const float cx = _centerRectNormalized.origin.x;
    const float cy = _centerRectNormalized.origin.y;
    const float cw = _centerRectNormalized.size.width;
    const float ch = _centerRectNormalized.size.height;

    // Column widths and row heights of the picture's parts (row 0 the
    // bottom band, column 0 the left one).
    const float partW[3] = {cx * rw, cw * rw, (1.0f - cx - cw) * rw};
    const float partH[3] = {cy * rh, ch * rh, (1.0f - cy - ch) * rh};

    Rect textureParts[9];
    for (int k = 0; k < 9; ++k) {
        const int row = k / 3;
        const int column = k % 3;
        // For an unrotated region 30 high, starting at 0 and cut into thirds, y is {20, 10, 0}:
        // the picture's bottom band starts 20 down in the texture.
        if (!_rectRotated) {
            const float x[3] = {rx, rx + partW[0], rx + partW[0] + partW[1]};
            // The texture's rows run downward: top band first.
            const float y[3] = {ry + partH[2] + partH[1], ry + partH[2], ry};
            textureParts[k] = Rect(x[column], y[row], partW[column], partH[row]);
        } else {
            // The picture lies turned clockwise: its bottom edge at the
            // region's left, its left edge at the region's top.
            const float x[3] = {rx, rx + partH[0], rx + partH[0] + partH[1]};
            const float y[3] = {ry, ry + partW[0], ry + partW[0] + partW[1]};
            // Row and column trade places for the position, but width and height are given as the
            // picture has them: setTextureCoords does the swap for rotated regions.
            textureParts[k] = Rect(x[row], y[column], partW[column], partH[row]);
        }
    }

    const Size size = getContentSize();
    float left = partW[0];
    float right = partW[2];
    float bottom = partH[0];
    float top = partH[2];
    const float centerW = _stretchFactor.x * rw * cw;
    const float centerH = _stretchFactor.y * rh * ch;
    // When the outer bands do not fit they share the size equally: bands of 10 and 10 in a width
    // of 15 become 7.5 each. The centre has already been clamped to 0 in that case.
    if (left + right > size.width) {
        left = size.width / 2.0f;
        right = size.width / 2.0f;
    }
    if (bottom + top > size.height) {
        bottom = size.height / 2.0f;
        top = size.height / 2.0f;
    }
    const float widths[3] = {left, centerW, right};
    const float heights[3] = {bottom, centerH, top};
    float xs[3] = {0.0f, left, left + centerW};
    float ys[3] = {0.0f, bottom, bottom + centerH};
    // Mirrors the order of the columns. With widths 10, 30 and 10, the left column moves from 0 to
    // 40, the centre stays at 10 and the right column moves to 0.
    if (_flippedX) {
        xs[0] = centerW + right;
        xs[1] = right;
        xs[2] = 0.0f;
    }
    if (_flippedY) {
        ys[0] = centerH + top;
        ys[1] = top;
        ys[2] = 0.0f;
    }

    for (int k = 0; k < 9; k += 2) {
        if (k == 4)
            continue;  // the corners 0, 2, 6 and 8 cover every grid vertex
        const int row = k / 3;
        const int column = k % 3;
        // Copying _quad brings the sprite's current colours along; positions and texture
        // coordinates are overwritten next.
        V3F_C4B_T2F_Quad part = _quad;
        setTextureCoords(textureParts[k], &part);
        setVertexCoords(Rect(xs[column], ys[row], widths[column], heights[row]), &part);

        // Finds the cell where the part lands after the flips, so that the grid keeps its layout
        // and the indices stay valid. Flipped in x, corner 0 goes to 2; flipped in y, it goes to
        // 6; with both it goes to 8.
        int target = k;
        if (_flippedX)
            target = (target % 3 == 0) ? target + 2 : target - 2;
        if (_flippedY)
            target = target > 2 ? target - 6 : target + 6;
        // The number of the cell's lower left vertex in rows of four. Integer division gives 0, 2,
        // 8 and 10 for the corners 0, 2, 6 and 8, the same as row * 4 + column. Adding 1 steps
        // right and adding 4 steps up.
        const int g = (4 * target) / 3;
        _trianglesVertex[g] = part.bl;
        _trianglesVertex[g + 1] = part.br;
        _trianglesVertex[g + 4] = part.tl;
        _trianglesVertex[g + 5] = part.tr;
    }

    TrianglesCommand::Triangles triangles;
    triangles.verts = _trianglesVertex;
    triangles.indices = _trianglesIndex;
    triangles.vertCount = kSliceVertexCount;
    triangles.indexCount = kSliceIndexCount;
    _polygonInfo.setTriangles(triangles);
}

void Sprite::setTextureCoords(const Rect& rect)
{
    setTextureCoords(rect, &_quad);
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    Texture2D* texture = _texture;
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
        texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    // Without a texture of known size nothing can be normalized, and the quad keeps the
    // coordinates it had.
    if (!texture)
        return;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    if (atlasWidth <= 0.0f || atlasHeight <= 0.0f)
        return;

    // Points become pixels, then fractions of the texture. At a scale factor of 2, x = 32 and
    // width 64 in a texture 256 pixels wide give left = 64 / 256 = 0.25 and right = 192 / 256 =
    // 0.75.
    const float f = Director::getInstance()->getContentScaleFactor();
    const float x = rectInPoints.origin.x * f;
    const float y = rectInPoints.origin.y * f;
    float w = rectInPoints.size.width * f;
    float h = rectInPoints.size.height * f;
    // A rotated picture lies on its side: one of 30 x 40 covers 40 x 30 in the texture.
    if (_rectRotated)
        std::swap(w, h);

    float left = x / atlasWidth;
    float right = (x + w) / atlasWidth;
    float top = y / atlasHeight;
    float bottom = (y + h) / atlasHeight;

    // Texture rows run downward, so the quad's lower corners take the larger coordinate, bottom. A
    // flip swaps the coordinates and leaves the vertices in place.
    if (!_rectRotated) {
        if (_flippedX)
            std::swap(left, right);
        if (_flippedY)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
    } else {
        // In a turned region the picture's vertical runs along the texture's horizontal, so the
        // vertical flip swaps left and right and the horizontal one top and bottom.
        if (_flippedY)
            std::swap(left, right);
        if (_flippedX)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, top);
        outQuad->br.texCoords = Tex2F(left, bottom);
        outQuad->tl.texCoords = Tex2F(right, top);
        outQuad->tr.texCoords = Tex2F(right, bottom);
    }
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad)
{
    // The offset runs from the centre of the untrimmed size to the centre of the trimmed picture,
    // so a flip merely changes its sign. For a width of 60 trimmed from 100 with offset 5 the
    // picture starts at 5 + 20 = 25; flipped, it starts at -5 + 20 = 15.
    float relativeOffsetX = _unflippedOffsetPositionFromCenter.x;
    float relativeOffsetY = _unflippedOffsetPositionFromCenter.y;
    if (_flippedX)
        relativeOffsetX = -relativeOffsetX;
    if (_flippedY)
        relativeOffsetY = -relativeOffsetY;

    // The trimmed picture's corner inside the untrimmed size.
    _offsetPosition.x = relativeOffsetX + (_originalContentSize.width - _rect.size.width) / 2.0f;
    _offsetPosition.y = relativeOffsetY + (_originalContentSize.height - _rect.size.height) / 2.0f;

    // _offsetPosition is up to date by now, and updateTransform builds the batched quad from it.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
        return;
    }
    // A stretched picture moves its trim offset with it; a picture kept at
    // its own size keeps the offset as it is.
    if (_renderMode == RenderMode::QUAD && _stretchEnabled) {
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }

    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0.0f);
    outQuad->br.vertices = Vec3(x2, y1, 0.0f);
    outQuad->tl.vertices = Vec3(x1, y2, 0.0f);
    outQuad->tr.vertices = Vec3(x2, y2, 0.0f);
}

// --- Nine-slice -----------------------------------------------------------------

void Sprite::setCenterRectNormalized(const Rect& rectTopLeft)
{
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9)
        return;
    // Callers measure from the top, while the geometry counts rows from the bottom. An origin of
    // 0.2 with a height of 0.5 becomes 1 - 0.2 - 0.5 = 0.3.
    const Rect rect(rectTopLeft.origin.x, 1.0f - rectTopLeft.origin.y - rectTopLeft.size.height,
                    rectTopLeft.size.width, rectTopLeft.size.height);
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height)) {
        log("Sprite: a centre rect (%g, %g, %g, %g) that is not finite is ignored", rectTopLeft.origin.x,
            rectTopLeft.origin.y, rectTopLeft.size.width, rectTopLeft.size.height);
        return;
    }
    if (rect.equals(_centerRectNormalized))
        return;

    // A centre that covers the whole picture leaves no borders, so the sprite goes back to a plain
    // quad. _polygonInfo is pointed at _quad before the grid it may still refer to is freed.
    if (rect.equals(Rect(0.0f, 0.0f, 1.0f, 1.0f))) {
        _centerRectNormalized = rect;
        _renderMode = RenderMode::QUAD;
        _polygonInfo.setQuad(&_quad);
        delete[] _trianglesVertex;
        delete[] _trianglesIndex;
        _trianglesVertex = nullptr;
        _trianglesIndex = nullptr;
    } else {
        if (_renderMode != RenderMode::SLICE9) {
            // Both arrays are obtained before any member changes, so running out of memory leaves
            // the sprite as it was.
            auto* vertices = new (std::nothrow) V3F_C4B_T2F[kSliceVertexCount];
            auto* indices = new (std::nothrow) unsigned short[kSliceIndexCount];
            if (!vertices || !indices) {
                delete[] vertices;
                delete[] indices;
                log("Sprite: no memory for the nine-slice grid");
                return;
            }
            _trianglesVertex = vertices;
            _trianglesIndex = indices;
            for (int k = 0; k < 9; ++k) {
                // The cell's lower left vertex in rows of four. The centre cell k = 4 gives a = 5
                // and the triangles 9, 5, 10 and 6, 10, 5. The indices do not depend on sizes or
                // flips, so they are written once per grid.
                const auto a = static_cast<unsigned short>((k / 3) * 4 + k % 3);
                unsigned short* out = _trianglesIndex + k * 6;
                out[0] = a + 4;
                out[1] = a;
                out[2] = a + 5;
                out[3] = a + 1;
                out[4] = a + 5;
                out[5] = a;
            }
            _renderMode = RenderMode::SLICE9;
        }
        _centerRectNormalized = rect;
    }
    // The mode may have changed above, and with it the stretch formula, the vertices drawn and the
    // vertices that need the colour; hence all three updates, in this order.
    updateStretchFactor();
    updatePoly();
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const
{
    // Turning the y axis twice gives the first value back: 0.3 with a height of 0.5 returns as
    // 0.2.
    const Rect& r = _centerRectNormalized;
    return Rect(r.origin.x, 1.0f - r.origin.y - r.size.height, r.size.width, r.size.height);
}

void Sprite::setCenterRect(const Rect& rectInPoints)
{
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9)
        return;
    if (_originalContentSize.equals(Size::ZERO))
        return;
    // The rect is relative to the picture, so its own size is the divisor: 10 points out of 30
    // become one third. An empty picture has no such ratio and is left alone.
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    if (w <= 0.0f || h <= 0.0f)
        return;
    setCenterRectNormalized(Rect(rectInPoints.origin.x / w, rectInPoints.origin.y / h, rectInPoints.size.width / w,
                                 rectInPoints.size.height / h));
}

Rect Sprite::getCenterRect() const
{
    const Rect r = getCenterRectNormalized();
    const float w = _rect.size.width;
    const float h = _rect.size.height;
    return Rect(r.origin.x * w, r.origin.y * h, r.size.width * w, r.size.height * h);
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (_stretchEnabled == enabled)
        return;
    _stretchEnabled = enabled;
    // A nine-slice is a form of stretching, so turning stretching off also drops the grid. The
    // updates below are still needed, as this call returns early when the centre already covers
    // the picture.
    if (!enabled)
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    updateStretchFactor();
    updatePoly();
}

// --- Sprite frames --------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return;
    // An unknown name leaves the current frame on show.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame)
        setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    if (!newFrame)
        return;
    if (newFrame != _spriteFrame) {
        newFrame->retain();
        if (_spriteFrame)
            _spriteFrame->release();
        _spriteFrame = newFrame;
    }

    // Stored before setTextureRect, whose geometry reads the offset to place the trimmed picture.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture)
        setTexture(texture);

    // A mesh shown before does not belong to a plain frame.
    if (_renderMode == RenderMode::POLYGON && !newFrame->hasPolygonInfo())
        _renderMode = RenderMode::QUAD;

    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());

    // Comes after setTextureRect because the flips mirror the mesh about the content size set
    // there. The flips in force are applied to the mesh just taken over, and its vertices get the
    // sprite's colour.
    if (newFrame->hasPolygonInfo()) {
        _polygonInfo = newFrame->getPolygonInfo();
        _renderMode = RenderMode::POLYGON;
        if (_flippedX)
            flipX();
        if (_flippedY)
            flipY();
        updateColor();
    }
    if (newFrame->hasAnchorPoint())
        setAnchorPoint(newFrame->getAnchorPoint());
    // Last, because setCenterRect divides by the size of the new rect. It has no effect on a
    // sprite that now shows a mesh.
    if (newFrame->hasCenterRect())
        setCenterRect(newFrame->getCenterRect());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    // Compares rect, texture name and trim offset, so another frame object with the same values
    // counts as displayed too.
    if (!frame || !frame->getTexture() || !_texture)
        return false;
    return frame->getRect().equals(_rect) && frame->getTexture()->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (_spriteFrame)
        return _spriteFrame;
    // A sprite that was not set from a frame gets one built from its present state. The frame
    // takes pixels, so each length in points is multiplied by the scale factor: 50 points at
    // factor 2 become 100.
    const float f = Director::getInstance()->getContentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture, Rect(_rect.origin.x * f, _rect.origin.y * f, _rect.size.width * f, _rect.size.height * f),
        _rectRotated, Vec2(_unflippedOffsetPositionFromCenter.x * f, _unflippedOffsetPositionFromCenter.y * f),
        Size(_originalContentSize.width * f, _originalContentSize.height * f));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    if (animationName.empty())
        return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named \"%s\"", animationName.c_str());
        return;
    }
    const auto& frames = animation->getFrames();
    // The sign is tested first, as the cast would turn a negative index into a huge one.
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: animation \"%s\" has no frame %zd", animationName.c_str(),
            frameIndex);
        return;
    }
    AnimationFrame* frame = frames.at(static_cast<size_t>(frameIndex));
    if (frame)
        setSpriteFrame(frame->getSpriteFrame());
}

// --- Flips and colour -----------------------------------------------------------

void Sprite::setVerticalFlip(bool flippedY)
{
    // Returning on an equal value is needed: flipY mirrors a mesh in place, and a second call
    // would turn it back.
    if (_flippedY == flippedY)
        return;
    _flippedY = flippedY;
    flipY();
}

void Sprite::flipX()
{
    // Mirrors the mesh about the middle of the content: with a width of 100, x = 30 moves to 70.
    // Texture coordinates stay with their vertices, so the picture turns along.
    if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polygonInfo.triangles.verts;
        for (int i = 0; verts && i < _polygonInfo.triangles.vertCount; ++i)
            verts[i].vertices.x = _contentSize.width - verts[i].vertices.x;
    }
    // updateTransform recomputes the texture coordinates of a dirty batched sprite and picks up
    // the flip there. For a mesh updatePoly returns without touching the vertices mirrored above.
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
        setDirty(true);
    else
        updatePoly();
}

void Sprite::flipY()
{
    if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polygonInfo.triangles.verts;
        for (int i = 0; verts && i < _polygonInfo.triangles.vertCount; ++i)
            verts[i].vertices.y = _contentSize.height - verts[i].vertices.y;
    }
    if (_renderMode == RenderMode::QUAD_BATCHNODE)
        setDirty(true);
    else
        updatePoly();
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (_opacityModifyRGB == modify)
        return;
    _opacityModifyRGB = modify;
    updateColor();
}

void Sprite::updateColor()
{
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Scales the colour by the opacity for premultiplied blending: red 200 at opacity 128 gives
    // 200 * 128 / 255 = 100, rounded down. Alpha keeps the opacity itself.
    if (_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255);
    }
    V3F_C4B_T2F* verts = _polygonInfo.triangles.verts;
    for (int i = 0; verts && i < _polygonInfo.triangles.vertCount; ++i)
        verts[i].colors = color;
    // _quad is coloured in the other modes as well, because updatePoly copies its colours into the
    // nine-slice parts.
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;

    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // With a slot in the atlas the new colours can be written at once. Without one the sprite
        // is marked dirty, and updateTransform hands the quad over later.
        if (_atlasIndex != -1 && _textureAtlas)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        else
            setDirty(true);
    }
}

void Sprite::updateBlendFunc()
{
    // The opacity rule follows the texture: colours are multiplied by the opacity when its pixels
    // are premultiplied. The vertices are recoloured if that changes.
    _blendFunc = Texture2D::blendFuncFor(_texture);
    setOpacityModifyRGB(_texture && _texture->hasPremultipliedAlpha());
}

// --- Drawing --------------------------------------------------------------------

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_texture || !renderer)
        return;
    Camera* visiting = Camera::getVisitingCamera();
    // Without a visiting camera there is no view to test against, so the sprite counts as visible.
    if (!visiting) {
        _insideBounds = true;
    } else if ((flags & VISIT_TRANSFORM_DIRTY) == 0 && !visiting->isViewProjectionUpdated() &&
               visiting == Camera::getDefaultCamera()) {
        // Nothing moved: the last answer holds.
    } else {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds)
        return;
    // The command is a member that this call refills, so it must be drawn before the sprite is
    // drawn again. Scene::render sees to that by having the renderer draw at the end of each
    // camera's pass.
    _trianglesCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _polygonInfo.triangles,
                           transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

// --- Batched mode ---------------------------------------------------------------

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    _batchNode = spriteBatchNode;
    if (!_batchNode) {
        // A nine-slice sprite keeps its grid here, which lets initWithTexture and others call this
        // with null without losing the mode.
        if (_renderMode != RenderMode::SLICE9) {
            _renderMode = RenderMode::QUAD;
            _polygonInfo.setQuad(&_quad);
        }
        // -1 stands for no slot in an atlas; updateColor and updateTransform test for it.
        _atlasIndex = -1;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        // updateTransform leaves the corners in the batch node's coordinates, so they are put back
        // into the sprite's own.
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        _quad.bl.vertices = Vec3(x1, y1, 0.0f);
        _quad.br.vertices = Vec3(x2, y1, 0.0f);
        _quad.tl.vertices = Vec3(x1, y2, 0.0f);
        _quad.tr.vertices = Vec3(x2, y2, 0.0f);
    } else {
        // From here on the quad is filled by updateTransform, and the identity matrix stands in
        // until its first run.
        _renderMode = RenderMode::QUAD_BATCHNODE;
        _polygonInfo.setQuad(&_quad);
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

void Sprite::updateTransform()
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE && isDirty()) {
        // The batch node itself does not count as a parent sprite; a sprite directly below it
        // starts from its own transform.
        auto* parentSprite = (_parent && _parent != _batchNode) ? dynamic_cast<Sprite*>(_parent) : nullptr;
        // A batched sprite has a place in a shared atlas, so it is hidden by collapsing its
        // corners into one point, which covers no pixels. _shouldBeHidden passes the state on to
        // child sprites, visible or not.
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            _quad.br.vertices = Vec3::ZERO;
            _quad.tl.vertices = Vec3::ZERO;
            _quad.tr.vertices = Vec3::ZERO;
            _quad.bl.vertices = Vec3::ZERO;
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (!parentSprite)
                _transformToBatch = getNodeToParentTransform();
            else
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();

            // The matrix is stored by columns: 12 and 13 hold the translation, 0, 1, 4 and 5
            // rotation, scale and skew. With a pure shift by (5, 7) the corner (10, 0) lands on
            // (15, 7). Depth is the sprite's own _positionZ.
            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            auto map = [m, z](float x, float y) {
                return Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], z);
            };
            _quad.bl.vertices = map(x1, y1);
            _quad.br.vertices = map(x2, y1);
            _quad.tl.vertices = map(x1, y2);
            _quad.tr.vertices = map(x2, y2);
        }

        // Renewed here too, since flips and rect changes in batched mode merely set the dirty
        // flag.
        setTextureCoords(_rect);
        if (_textureAtlas && _atlasIndex >= 0)
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    // Children come after their parent, because they read the _transformToBatch and
    // _shouldBeHidden just written.
    if (!_children.empty())
        Node::updateTransform();
}

void Sprite::setDirtyRecursively(bool value)
{
    _recursiveDirty = value;
    setDirty(value);
    // A child sprite's corners in the atlas contain this sprite's matrix, so they have to be
    // computed again along with it.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::setReorderChildDirtyRecursively()
{
    // A set flag means the way up was marked before, which stops the walk and keeps the nested
    // calls below from repeating it.
    if (_reorderChildDirty)
        return;
    _reorderChildDirty = true;
    Node* node = _parent;
    // Marks the sprites between this one and the batch node, so that sortAllChildren does not
    // return early on the way down to the changed child.
    while (node && node != _batchNode) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

void Sprite::addChild(Node* child, int zOrder, int tag)
{
    if (!child)
        return;
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        // A batched sprite's children are drawn from the atlas as quads too, which another kind of
        // node cannot supply. The child is refused with a log entry and is not added.
        if (!sprite) {
            log("Sprite::addChild: a batched sprite takes sprite children only");
            return;
        }
        // The batch node learns of the child before it enters the tree below.
        _batchNode->attachSprite(sprite);
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!child)
        return;
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (!sprite) {
            log("Sprite::addChild: a batched sprite takes sprite children only");
            return;
        }
        _batchNode->attachSprite(sprite);
        if (!_reorderChildDirty)
            setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder)
{
    if (!child)
        return;
    // The batch node is told once; while the flag is set a sort is already due, and further
    // changes of order are covered by it.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->markReorder(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // Detaches while the child still hangs in the tree. The parent test keeps a node that belongs
    // elsewhere from being taken out of the batch.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            _batchNode->detachSprite(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode) {
        // Detaching edits the batch node's lists, not our children.
        const auto children = _children;
        for (Node* child : children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                _batchNode->detachSprite(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;
    Node::sortAllChildren();
    // In batched mode the subtree shares one drawing order, so the sort goes on into the children.
    // Those without a pending change return at once.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        for (Node* child : _children)
            child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

// --- Transform setters ----------------------------------------------------------

void Sprite::setPosition(const Vec2& position)
{
    // This setter and those below store the value through Node first and then report the change: a
    // batched sprite's corners contain its transform, so a new value shows once updateTransform
    // has run.
    Node::setPosition(position);
    setDirtyAfterTransformChange();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    setDirtyAfterTransformChange();
}

void Sprite::setPositionZ(float positionZ)
{
    // The depth is written straight into the z of each batched corner, not taken from the matrix.
    Node::setPositionZ(positionZ);
    setDirtyAfterTransformChange();
}

void Sprite::setSkewX(float skewX)
{
    Node::setSkewX(skewX);
    setDirtyAfterTransformChange();
}

void Sprite::setSkewY(float skewY)
{
    Node::setSkewY(skewY);
    setDirtyAfterTransformChange();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    setDirtyAfterTransformChange();
}

void Sprite::setVisible(bool visible)
{
    // Hiding a batched sprite takes a pass of updateTransform, which collapses its quad; the flag
    // alone would leave the old corners in the atlas.
    Node::setVisible(visible);
    setDirtyAfterTransformChange();
}

void Sprite::setRotation(float rotation)
{
    // Rotation, like skew and scale, reaches the batched corners through getNodeToParentTransform.
    Node::setRotation(rotation);
    setDirtyAfterTransformChange();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    setDirtyAfterTransformChange();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    setDirtyAfterTransformChange();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    setDirtyAfterTransformChange();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    setDirtyAfterTransformChange();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    setDirtyAfterTransformChange();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    setDirtyAfterTransformChange();
}

}  // namespace gx
