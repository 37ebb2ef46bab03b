/*
 * Scales quaternions to unit length and builds rotations from an axis and angle or a matrix.
 */
#include "foundation/Quaternion.h"

#include "foundation/Mat4.h"

namespace gx {

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < MATH_FLOAT_SMALL)
        return;
    x /= n;
    y /= n;
    z /= n;
    w /= n;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst)
{
    // A unit quaternion holds half the angle: half a turn about z gives about (0, 0, 1, 0).
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * s;
    dst->y = n.y * s;
    dst->z = n.z * s;
    dst->w = std::cos(half);
}

bool Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst)
{
    return m.getRotation(dst);
}

} // namespace gx
