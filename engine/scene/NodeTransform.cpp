// Node: geometry, lazy transforms, visiting, colour cascading and cameras.
#include <cfloat>
#include <cmath>

#include "foundation/Director.h"
#include "foundation/MathBase.h"
#include "foundation/Prefetch.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace gx {

// --- Geometric setters ---

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
        return;
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
        return;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
        return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    // The three axes are compared one by one, since the other scale setters can leave them apart.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
        return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

// Z keeps its scale here: after setScale(2), a call of setScale(1, 1) leaves _scaleZ at 2.
void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
        return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    // An explicit position always ends the normalized mode, also when it
    // equals the position the mode last computed.
    _usingNormalizedPosition = false;
    if (_position.x == x && _position.y == y)
        return;
    _position.x = x;
    _position.y = y;
    markTransformDirty();
}

void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

// Goes through setPosition, so this too ends the normalized mode and fixes y at its present value,
// even one computed from the parent's size.
void Node::setPositionX(float x)
{
    setPosition(x, _position.y);
}

void Node::setPositionY(float y)
{
    setPosition(_position.x, y);
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
        return;
    _positionZ = positionZ;
    markTransformDirty();
}

void Node::setPosition3D(const Vec3& position)
{
    // setPositionZ leaves the normalized mode alone; it is the setPosition call after it that ends
    // the mode.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setPositionNormalized(const Vec2& position)
{
    if (_normalizedPosition.equals(position))
        return;
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    // The position in points isn't known yet: processParentFlags computes it on the next visit,
    // and this flag makes it do so even when the parent's size has not changed. Until then
    // getPosition returns the old value.
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
        return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
        return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint.equals(anchorPoint))
        return;
    _anchorPoint = anchorPoint;
    // The anchor in points depends on both the size and the anchor, so setContentSize repeats this
    // line. A 200 x 100 node with the anchor (0.5, 0.5) gets (100, 50).
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.equals(contentSize))
        return;
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // processParentFlags turns this into VISIT_SIZE_DIRTY, which tells children with a normalized
    // position to compute it again.
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible)
{
    if (_visible == visible)
        return;
    _visible = visible;
    // While a node is hidden, visit returns before it looks at the parent's flags, so moves of the
    // parent in that time don't reach _modelViewTransform. The mark on showing makes up for them.
    if (_visible)
        markTransformDirty();
}

void Node::setRotation(float rotation)
{
    // Both parts are compared: after a rotation skew, the same angle as the
    // X part still has to make the rotation pure.
    if (_rotationZ_X == rotation && _rotationZ_Y == rotation)
        return;
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z &&
        _rotationZ_Y == rotation.z)
        return;
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZ_X == rotationX)
        return;
    _rotationZ_X = rotationX;
    markTransformDirty();
    updateRotationQuat();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZ_Y == rotationY)
        return;
    _rotationZ_Y = rotationY;
    markTransformDirty();
    updateRotationQuat();
}

// Stores the quaternion as it is given and derives the angles from it, so that the angle members
// follow. This also ends a rotation skew, because updateRotation3D makes both Z parts equal.
void Node::setRotationQuat(const Quaternion& quat)
{
    _rotationQuat = quat;
    updateRotation3D();
    markTransformDirty();
}

void Node::updateRotationQuat()
{
    // When the two Z parts differ, the Z rotation is applied on its own when
    // the matrix is built.
    const float halfRadX = _rotationX * 0.5f * MATH_DEG_TO_RAD;
    const float halfRadY = _rotationY * 0.5f * MATH_DEG_TO_RAD;
    // The minus makes a positive angle turn clockwise with Y pointing up. A pure rotation of 90
    // gives a half angle of -45 degrees, so z is about -0.707 and w about 0.707.
    const float halfRadZ = _rotationZ_X == _rotationZ_Y ? _rotationZ_X * 0.5f * -MATH_DEG_TO_RAD : 0.0f;
    const float cx = std::cos(halfRadX), sx = std::sin(halfRadX);
    const float cy = std::cos(halfRadY), sy = std::sin(halfRadY);
    const float cz = std::cos(halfRadZ), sz = std::sin(halfRadZ);
    // This is the product of the single-axis quaternions for a turn about X first, then Y, then Z.
    // updateRotation3D inverts this very order, so the two have to change together.
    _rotationQuat.x = sx * cy * cz - cx * sy * sz;
    _rotationQuat.y = cx * sy * cz + sx * cy * sz;
    _rotationQuat.z = cx * cy * sz - sx * sy * cz;
    _rotationQuat.w = cx * cy * cz + sx * sy * sz;
}

void Node::updateRotation3D()
{
    const float x = _rotationQuat.x, y = _rotationQuat.y, z = _rotationQuat.z, w = _rotationQuat.w;
    _rotationX = std::atan2(2.0f * (w * x + y * z), 1.0f - 2.0f * (x * x + y * y)) * MATH_RAD_TO_DEG;
    float sy = 2.0f * (w * y - z * x);
    // Rounding can push the value slightly past 1 or -1, where asin would return NaN and spoil the
    // angle.
    sy = sy < -1.0f ? -1.0f : (sy > 1.0f ? 1.0f : sy);
    _rotationY = std::asin(sy) * MATH_RAD_TO_DEG;
    // The minus undoes the one in updateRotationQuat: z = -0.707 and w = 0.707 give an atan2 of
    // -90 degrees, and so an angle of 90 again.
    _rotationZ_X = -std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z)) * MATH_RAD_TO_DEG;
    _rotationZ_Y = _rotationZ_X;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPointForPosition == ignore)
        return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// --- Transforms ---

uint64_t Node::s_transformGeneration = 0;


// Rebuilds the matrix from the members if it is dirty, then applies the additional transform if
// there is one. The work is done in a const method on cached state, so the returned reference
// shows later changes too.
const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty) {
        float x = _position.x;
        float y = _position.y;
        const float z = _positionZ;
        if (_ignoreAnchorPointForPosition) {
            // Adding the anchor cancels the subtraction further down, so the position places the
            // node's origin at scale 1, while scale and rotation still pivot on the anchor. With
            // the position 10 and the anchor at 50, x becomes 60 and the translation 60 - 50 = 10.
            x += _anchorPointInPoints.x;
            y += _anchorPointInPoints.y;
        }

        // The tests are exact on purpose: an angle of 0 yields exactly the identity quaternion. An
        // angle of 360 does not (w is -1), so it takes the general path, which gives the same
        // picture with more work.
        const bool planar = _rotationQuat.x == 0.0f && _rotationQuat.y == 0.0f && _rotationQuat.z == 0.0f &&
                            _rotationQuat.w == 1.0f && _rotationZ_X == _rotationZ_Y && _skewX == 0.0f &&
                            _skewY == 0.0f;
        // transform() leaves out the entries that are zero in a planar matrix. An additional
        // transform may fill them, so the flag stays off while one is set.
        _transformIsPlanar = planar && !_additionalTransform;
        if (planar) {
            // No rotation or skew: a scale and a translation, the anchor
            // taken back through the scale.
            float* o = _transform.m;
            o[0] = _scaleX;
            o[1] = o[2] = o[3] = 0.0f;
            o[4] = 0.0f;
            o[5] = _scaleY;
            o[6] = o[7] = 0.0f;
            o[8] = o[9] = 0.0f;
            o[10] = _scaleZ;
            o[11] = 0.0f;
            // With the position 100, the anchor at 50 and a scale of 2, the translation is 100 -
            // 50 * 2 = 0: a node 100 wide then covers 0 to 200, and its anchor lies at 100.
            o[12] = x - _anchorPointInPoints.x * _scaleX;
            o[13] = y - _anchorPointInPoints.y * _scaleY;
            o[14] = z;
            o[15] = 1.0f;
        } else {
            buildRotatedTransform(x, y, z);
        }
    }

    // Slot 1 holds the node's own matrix and slot 0 the extra one, which acts on points first. The
    // product starts from slot 1, not from _transform, so repeated calls before the next visit
    // don't apply the extra matrix twice.
    if (_additionalTransform) {
        if (_transformDirty)
            _additionalTransform[1] = _transform;
        if (_transformUpdated)
            _transform = _additionalTransform[1] * _additionalTransform[0];
    }

    _additionalTransformDirty = false;
    _transformDirty = false;
    return _transform;
}

// Builds translation x rotation x scale x skew x anchor offset, in column-major order. Points pass
// through these from right to left, so the anchor is taken off first and the position is added
// last.
void Node::buildRotatedTransform(float x, float y, float z) const
{
    Mat4 m;
    Mat4::createRotation(_rotationQuat, &m);
    float* o = m.m;

    if (_rotationZ_X != _rotationZ_Y) {
        // Rotation skew: X and Y axes turn by their own angles.
        const float radiansX = -_rotationZ_X * MATH_DEG_TO_RAD;
        const float radiansY = -_rotationZ_Y * MATH_DEG_TO_RAD;
        const float cx = std::cos(radiansX), sx = std::sin(radiansX);
        const float cy = std::cos(radiansY), sy = std::sin(radiansY);
        // The old values are copied first because the lines below overwrite entries that later
        // lines still need. The quaternion holds no Z rotation in this case (see
        // updateRotationQuat), so the turn isn't applied twice.
        const float m0 = o[0], m1 = o[1], m4 = o[4], m5 = o[5], m8 = o[8], m9 = o[9];
        o[0] = cy * m0 - sx * m1;
        o[1] = sy * m0 + cx * m1;
        o[4] = cy * m4 - sx * m5;
        o[5] = sy * m4 + cx * m5;
        o[8] = cy * m8 - sx * m9;
        o[9] = sy * m8 + cx * m9;
    }

    // The rotation has no translation: T x R only fills the last column.
    o[12] = x;
    o[13] = y;
    o[14] = z;

    // Scaling whole columns equals multiplying by a scale matrix on the right. The translation
    // column is left out, so the position isn't scaled.
    if (_scaleX != 1.0f) {
        o[0] *= _scaleX;
        o[1] *= _scaleX;
        o[2] *= _scaleX;
    }
    if (_scaleY != 1.0f) {
        o[4] *= _scaleY;
        o[5] *= _scaleY;
        o[6] *= _scaleY;
    }
    if (_scaleZ != 1.0f) {
        o[8] *= _scaleZ;
        o[9] *= _scaleZ;
        o[10] *= _scaleZ;
    }

    if (_skewX != 0.0f || _skewY != 0.0f) {
        // Just two entries are written, so this relies on a new Mat4 being the identity. A _skewX
        // of 45 degrees sets m[4] to 1, which shifts x by the full value of y.
        Mat4 skew;
        skew.m[1] = std::tan(_skewY * MATH_DEG_TO_RAD);
        skew.m[4] = std::tan(_skewX * MATH_DEG_TO_RAD);
        m = m * skew;
    }

    if (_anchorPointInPoints.x != 0.0f || _anchorPointInPoints.y != 0.0f) {
        const float ax = _anchorPointInPoints.x;
        const float ay = _anchorPointInPoints.y;
        // Equals a multiplication on the right by a translation of minus the anchor, which has no
        // Z part. It has to follow scale and skew, since it reads the finished columns; o still
        // points into m after the assignment above.
        o[12] += -ax * o[0] - ay * o[4];
        o[13] += -ax * o[1] - ay * o[5];
        o[14] += -ax * o[2] - ay * o[6];
    }

    _transform = m;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    mat4ToAffineTransform(getNodeToParentTransform(), &result);
    return result;
}

Mat4 Node::getNodeToParentTransform(Node* ancestor) const
{
    Mat4 t = getNodeToParentTransform();
    // The ancestor's own matrix is left out, so the result is in the ancestor's space. If the
    // ancestor isn't met above this node, as with null, the walk runs to the root and gives the
    // world transform.
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent())
        t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToParentAffineTransform(Node* ancestor) const
{
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr && p != ancestor; p = p->getParent())
        t = affineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

void Node::setNodeToParentTransform(const Mat4& transform)
{
    // Position, scale and rotation members are not changed to match. The given matrix holds until
    // _transformDirty is set again; then it is rebuilt from those members.
    _transform = transform;
    _transformIsPlanar = false;
    ++s_transformGeneration;
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
    if (_additionalTransform)
        _additionalTransform[1] = transform;
}

// Copies the matrix, so the caller keeps its own. Null removes the extra transform and puts back
// the node's own matrix from slot 1.
void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (!additionalTransform) {
        if (_additionalTransform) {
            _transform = _additionalTransform[1];
            delete[] _additionalTransform;
            _additionalTransform = nullptr;
        }
    } else {
        if (!_additionalTransform) {
            _additionalTransform = new Mat4[2];
            _additionalTransform[1] = _transform;
        }
        _additionalTransform[0] = *additionalTransform;
    }
    _transformIsPlanar = false;
    ++s_transformGeneration;
    // getNodeToParentTransform rebuilds the product just when this flag is set, so without it a
    // new extra matrix would have no effect on an unchanged node.
    _transformUpdated = true;
    _additionalTransformDirty = true;
    _inverseDirty = true;
}

void Node::setAdditionalTransform(const Mat4& additionalTransform)
{
    setAdditionalTransform(&additionalTransform);
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty) {
        // A singular matrix is kept as it is (Mat4's rule).
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform result;
    mat4ToAffineTransform(getParentToNodeTransform(), &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const
{
    return getNodeToParentTransform(nullptr);
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    return getNodeToParentAffineTransform(nullptr);
}

Mat4 Node::getWorldToNodeTransform() const
{
    // Neither the world matrix nor its inverse is cached: each call walks up the parents and
    // inverts the result, which matters in loops over many points.
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return affineTransformInvert(getNodeToWorldAffineTransform());
}

Mat4 Node::transform(const Mat4& parentTransform)
{
    // This call has to come before the test of _transformIsPlanar, because it may rebuild the
    // matrix and set the flag anew.
    const Mat4& local = getNodeToParentTransform();
    if (!_transformIsPlanar)
        return parentTransform * local;
    // The zeros of a planar transform left out of the product: the same
    // sums in the same order as the full product.
    const float* p = parentTransform.m;
    const float* l = local.m;
    Mat4 result;
    float* o = result.m;
    for (int r = 0; r < 4; ++r) {
        o[r] = p[r] * l[0] + p[4 + r] * l[1];
        o[4 + r] = p[r] * l[4] + p[4 + r] * l[5];
        o[8 + r] = p[8 + r] * l[10];
        o[12 + r] = p[r] * l[12] + p[4 + r] * l[13] + p[8 + r] * l[14] + p[12 + r];
    }
    return result;
}

// The box is in the parent's space and encloses the transformed rectangle along the axes. A 100 x
// 50 node at (0, 0) with the anchor (0, 0), turned by 90, gets the origin (0, -100) and the size
// 50 x 100, apart from rounding.
Rect Node::getBoundingBox() const
{
    const Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return rectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// --- Conversions ---

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    // The point is taken at a world Z of 0 and the resulting Z is dropped, so for nodes tilted in
    // 3D this isn't the point seen under a screen position; isScreenPointInRect follows the view
    // ray instead.
    Vec3 result;
    getWorldToNodeTransform().transformPoint(Vec3(worldPoint.x, worldPoint.y, 0.0f), &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec3 result;
    getNodeToWorldTransform().transformPoint(Vec3(nodePoint.x, nodePoint.y, 0.0f), &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

// --- Visiting ---

namespace {

// Siblings lie far apart in memory and every visit of a moved node misses the
// cache on its lines: the visit asks for those of a sibling a few places
// ahead, so that the misses overlap. The lines asked for are a node's first
// 320 bytes, where its per-frame members sit, and those of the bytes 704 to
// 1,088, where a sprite's per-frame members sit (for a smaller node they are
// a neighbour's, which costs no more than the asking).
constexpr size_t kPrefetchAhead = 3;

void prefetchForVisit(const Node* node)
{
    prefetchBytes<true>(node, 0, 320);
    prefetchBytes<true>(node, 704, 1088);
}

}  // namespace

bool Node::isVisitableByVisitingCamera() const
{
    const Camera* camera = Camera::getVisitingCamera();
    // One shared bit is enough: the flag 2 and the mask 3 share the bit 2. With no visiting camera
    // the mask isn't asked.
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    return processParentFlags(parentTransform, parentFlags, isVisitableByVisitingCamera());
}

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags, bool visibleByCamera)
{
    // A normalized position follows the parent's size. A node visited as a
    // root has no parent to follow.
    if (_usingNormalizedPosition && _parent && ((parentFlags & VISIT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        // Writes the members directly, as setPosition would end the normalized mode. In a 400 x
        // 200 parent, (0.5, 0.25) becomes (200, 50). This comes before the camera test, so a pass
        // that doesn't see the node computes it as well.
        _position.x = _normalizedPosition.x * size.width;
        _position.y = _normalizedPosition.y * size.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    // Not seen by this camera: keep the change flags for a pass that sees it.
    if (!visibleByCamera)
        return parentFlags;

    uint32_t flags = parentFlags;
    if (_transformUpdated)
        flags |= VISIT_TRANSFORM_DIRTY;
    if (_contentSizeDirty)
        flags |= VISIT_SIZE_DIRTY;

    // Has to run before _transformUpdated is cleared, since getNodeToParentTransform reads that
    // flag for the additional transform. The flags go on to the children, so a moved node makes
    // its whole visited subtree recompute.
    if (flags & (VISIT_TRANSFORM_DIRTY | VISIT_SIZE_DIRTY))
        _modelViewTransform = transform(parentTransform);

    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

// Draws in the order of local Z: children below 0, then the node itself, then the other children.
// The children are visited even if the camera doesn't see this node, as their own masks may
// differ.
void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    const bool visibleByCamera = isVisitableByVisitingCamera();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags, visibleByCamera);

    _director->pushModelViewMatrix(_modelViewTransform);

    if (!_children.empty()) {
        // The loops below rely on sorted children: the first stops at the first child with a Z
        // order of 0 or more, and the second goes on from that same index.
        sortAllChildren();
        std::size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->_localZOrder >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera)
            draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            if (i + kPrefetchAhead < _children.size())
                prefetchForVisit(_children.at(i + kPrefetchAhead));
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    // Balances the push above; a return between the two would leave the matrix stack one entry too
    // deep for the siblings.
    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void Node::visit()
{
    // Held by value, so that pushes during the visit can't alter it. The dirty flag forces a
    // recompute, since nothing is known here about changes further up.
    const Mat4 parentTransform = _director->getMatrix(Director::MatrixStackType::ModelView);
    visit(_director->getRenderer(), parentTransform, VISIT_TRANSFORM_DIRTY);
}

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

void Node::draw()
{
    // Uses the matrix of the last visit that saw this node; it doesn't bring it up to date.
    draw(_director->getRenderer(), _modelViewTransform, VISIT_TRANSFORM_DIRTY);
}

void Node::updateTransform()
{
    for (Node* child : _children)
        child->updateTransform();
}

void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren) {
        for (Node* child : _children)
            child->setCameraMask(mask, true);
    }
}

// --- Opacity and colour ---

void Node::setOpacity(uint8_t opacity)
{
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // The fraction is cut off: a real opacity of 100 under a parent at 200 shows as 78 (78.4). A
    // parent at 255 leaves the value unchanged.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * static_cast<double>(parentOpacity) / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children)
            child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::updateCascadeOpacity()
{
    // 255 is the neutral value, used for a node with no parent or whose parent doesn't cascade.
    uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled())
        parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    // Passing 255 takes this node's share out of the children's displayed opacity; those that
    // cascade themselves hand the change further down.
    for (Node* child : _children)
        child->updateDisplayedOpacity(255);
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled)
        return;
    // Set before the update, because updateDisplayedOpacity reads it to decide whether to go on to
    // the children.
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
        updateCascadeOpacity();
    else
        disableCascadeOpacity();
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

namespace {

uint8_t scaleChannel(uint8_t real, uint8_t parent)
{
    // Works from the real channel, not the displayed one, so repeated updates don't darken a
    // colour step by step. 255 from the parent keeps the channel.
    return static_cast<uint8_t>(real * static_cast<double>(parent) / 255.0);
}

}  // namespace

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = scaleChannel(_realColor.r, parentColor.r);
    _displayedColor.g = scaleChannel(_realColor.g, parentColor.g);
    _displayedColor.b = scaleChannel(_realColor.b, parentColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children)
            child->updateDisplayedColor(_displayedColor);
    }
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled())
        parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    // White is neutral for each channel, so the children fall back to their real colours.
    for (Node* child : _children)
        child->updateDisplayedColor(Color3B::WHITE);
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled)
        return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
        updateCascadeColor();
    else
        disableCascadeColor();
}

// --- Hit test ---

bool isScreenPointInRect(const Vec2& pt, Camera* camera, const Mat4& worldToLocal, const Rect& rect, Vec3* p)
{
    if (!camera || rect.size.width <= 0.0f || rect.size.height <= 0.0f)
        return false;

    // Two points of the ray under the window point, in local space.
    Vec3 nearPoint = camera->unproject(Vec3(pt.x, pt.y, -1.0f));
    Vec3 farPoint = camera->unproject(Vec3(pt.x, pt.y, 1.0f));
    worldToLocal.transformPoint(&nearPoint);
    worldToLocal.transformPoint(&farPoint);

    const Vec3 direction = farPoint - nearPoint;
    const Vec3 a(rect.origin.x, rect.origin.y, 0.0f);
    const Vec3 b(rect.size.width, 0.0f, 0.0f);
    const Vec3 c(0.0f, rect.size.height, 0.0f);
    Vec3 normal;
    Vec3::cross(b, c, &normal);

    const float d = Vec3::dot(normal, direction);
    // The normal points along Z, so 0 means that the ray runs parallel to the rectangle's plane
    // and has no single point of contact.
    if (d == 0.0f)
        return false;

    // Solves for the point where the ray meets the plane z = 0. With a near Z of 10 and a far Z of
    // -10, t is 0.5, halfway along.
    const float t = (Vec3::dot(normal, a) - Vec3::dot(normal, nearPoint)) / d;
    const Vec3 hit = nearPoint + direction * t;
    // Filled in even when the hit lies outside the rectangle, but left untouched by the early
    // returns above.
    if (p)
        *p = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

}  // namespace gx
