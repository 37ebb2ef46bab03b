/*
 * Describes a picture inside a texture and the triangle mesh used to draw it. A mesh record either
 * owns its arrays or borrows them, and one flag decides whether they are freed; assignment turns
 * either kind into an owned copy, which is how a frame gets a mesh of its own. A frame keeps its
 * rectangle, offset and untrimmed size both in pixels and in points, the points being computed
 * once, at initialisation, from the director's scale factor at that moment.
 */
#include "scene/SpriteFrame.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/Director.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {

// The indices of a quad stored top-left, bottom-left, top-right,
// bottom-right: the triangles 0, 1, 2 and 3, 2, 1.
unsigned short QUAD_INDICES[] = {0, 1, 2, 3, 2, 1};

Rect rectInPoints(const Rect& pixels)
{
    const float f = Director::getInstance()->getContentScaleFactor();
    return Rect(pixels.origin.x / f, pixels.origin.y / f, pixels.size.width / f, pixels.size.height / f);
}

}  // namespace

// --- PolygonInfo --------------------------------------------------------------

PolygonInfo::PolygonInfo(const PolygonInfo& other)
{
    *this = other;
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other)
{
    // Without this test, self-assignment would free the arrays it is about to copy.
    if (this == &other)
        return *this;
    releaseVertsAndIndices();
    filename = other.filename;
    rect = other.rect;
    isVertsOwner = true;
    triangles = TrianglesCommand::Triangles();

    const int vertCount = other.triangles.vertCount > 0 ? other.triangles.vertCount : 0;
    const int indexCount = other.triangles.indexCount > 0 ? other.triangles.indexCount : 0;
    // A count is set after its array has been copied, so a failed allocation leaves a null array
    // with count 0. Indices are copied only when there are vertices for them to refer to.
    if (vertCount > 0 && other.triangles.verts) {
        triangles.verts = new (std::nothrow) V3F_C4B_T2F[vertCount];
        if (triangles.verts) {
            std::memcpy(triangles.verts, other.triangles.verts, sizeof(V3F_C4B_T2F) * vertCount);
            triangles.vertCount = vertCount;
        }
    }
    if (indexCount > 0 && other.triangles.indices && triangles.verts) {
        triangles.indices = new (std::nothrow) unsigned short[indexCount];
        if (triangles.indices) {
            std::memcpy(triangles.indices, other.triangles.indices, sizeof(unsigned short) * indexCount);
            triangles.indexCount = indexCount;
        }
    }
    return *this;
}

PolygonInfo::~PolygonInfo()
{
    releaseVertsAndIndices();
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    // Reads the quad as four consecutive vertices in the order QUAD_INDICES expects. Later changes
    // to the quad show in the mesh, and the quad must stay alive as long as the mesh is used.
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quad);
    triangles.indices = QUAD_INDICES;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other)
{
    releaseVertsAndIndices();
    isVertsOwner = false;
    triangles = other;
}

void PolygonInfo::releaseVertsAndIndices()
{
    // Borrowed arrays, the static QUAD_INDICES among them, must not reach delete[]. The flag keeps
    // its value, so callers set it themselves after the release.
    if (isVertsOwner) {
        delete[] triangles.verts;
        delete[] triangles.indices;
    }
    triangles = TrianglesCommand::Triangles();
}

// --- SpriteFrame --------------------------------------------------------------

SpriteFrame::SpriteFrame()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _anchorPoint = Vec2(nan, nan);
    _centerRect = Rect(nan, nan, nan, nan);
}

SpriteFrame::~SpriteFrame()
{
    if (_texture)
        _texture->release();
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame && frame->initWithTexture(texture, rect)) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame && frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels)) {
        frame->autorelease();
        return frame;
    }
    delete frame;
    return nullptr;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // Converts to pixels and lets the other overload store everything. At scale factor 2, a rect
    // of 30 x 40 points is kept as 60 x 80 pixels and divided back to 30 x 40 points.
    const float f = Director::getInstance()->getContentScaleFactor();
    const Rect pixels(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f);
    return initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels)
{
    // Retain precedes release: if the frame already holds this same texture, releasing first could
    // destroy it.
    if (texture)
        texture->retain();
    if (_texture)
        _texture->release();
    _texture = texture;

    const float f = Director::getInstance()->getContentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = rectInPoints(rectInPixels);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / f, offsetInPixels.y / f);
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = Size(originalSizeInPixels.width / f, originalSizeInPixels.height / f);
    _rotated = rotated;

    // Initialising again drops an anchor point or centre rect set earlier; the polygon mesh is
    // left as it was.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    _anchorPoint = Vec2(nan, nan);
    _centerRect = Rect(nan, nan, nan, nan);
    return true;
}

SpriteFrame* SpriteFrame::clone() const
{
    auto* copy = new (std::nothrow) SpriteFrame();
    if (!copy)
        return nullptr;
    copy->initWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    // The assignment behind this duplicates the arrays, so the clone and this frame can be
    // destroyed in either order.
    copy->setPolygonInfo(_polygonInfo);
    copy->autorelease();
    return copy;
}

bool SpriteFrame::hasAnchorPoint() const
{
    // NaN compares unequal even to itself, so an == test could not find it. The x coordinate
    // answers for the whole point.
    return !std::isnan(_anchorPoint.x);
}

bool SpriteFrame::hasCenterRect() const
{
    return !std::isnan(_centerRect.origin.x);
}

}  // namespace gx
