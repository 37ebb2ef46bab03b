// Sprite frames: named pictures inside a texture, and the triangle meshes
// that sprites draw.
#pragma once

#include <string>

#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "renderer/TrianglesCommand.h"
#include "scene/actions/Action.h"

namespace gx {

class Texture2D;

// A triangle mesh: vertices, 16-bit indices, the mesh's bounding rectangle
// and the texture file it was made for. The arrays are either owned (a copy
// made by this record, freed with it) or borrowed (a sprite's own quad or
// slice grid, never freed here).
class PolygonInfo {
public:
    PolygonInfo() = default;
    // Copies own their arrays.
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Borrows the four vertices of `quad` with the indices 0, 1, 2, 3, 2, 1.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Borrows the arrays and counts of `triangles`.
    void setTriangles(const TrianglesCommand::Triangles& triangles);

    int getVertCount() const { return triangles.vertCount; }
    int getTrianglesCount() const { return triangles.indexCount / 3; }
    const Rect& getRect() const { return rect; }
    void setRect(const Rect& r) { rect = r; }
    const std::string& getFilename() const { return filename; }
    void setFilename(const std::string& name) { filename = name; }

    TrianglesCommand::Triangles triangles;
    // Whether the arrays were allocated for this record.
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;

private:
    void releaseVertsAndIndices();
};

// One picture inside a texture: the rectangle that holds it (in pixels and
// in points), whether it is stored turned 90 degrees clockwise, and how the
// trimmed picture sits in its untrimmed size. It may carry an anchor point,
// a nine-slice centre rectangle and a polygon mesh.
//
// Points are pixels divided by the director's content scale factor.
class SpriteFrame : public Ref, public Clonable {
public:
    // A frame of `rect` (points) of the texture: not rotated, no offset,
    // untrimmed size the rect's. Autoreleased; null on failure.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // A frame from pixel values. Autoreleased; null on failure.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    // Retains the texture; stores pixel and point values; no anchor point,
    // no centre rect.
    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                         const Size& originalSizeInPixels);

    // A new autoreleased frame of the same texture, rects, rotation, offset,
    // untrimmed size and polygon; without anchor point or centre rect.
    SpriteFrame* clone() const override;

    Texture2D* getTexture() const { return _texture; }

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

    // NaN coordinates mean "none".
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    // The nine-slice centre in points of the frame; a NaN origin means none.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRect(const Rect& centerRect) { _centerRect = centerRect; }
    bool hasCenterRect() const;

    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    // Copies the mesh.
    void setPolygonInfo(const PolygonInfo& polygonInfo) { _polygonInfo = polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

protected:
    SpriteFrame();

    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    PolygonInfo _polygonInfo;
};

}  // namespace gx
