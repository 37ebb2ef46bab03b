// Quaternions: rotations in three dimensions.
#pragma once

#include "foundation/Vec3.h"

namespace gx {

class Mat4;

// A rotation as the quaternion (x, y, z, w); the default is no rotation.
class Quaternion {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // A rotation of angle radians about axis (normalised first).
    Quaternion(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void setIdentity() { x = y = z = 0.0f; w = 1.0f; }
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

    // Divides by the length; does nothing when the length is exactly 1 or
    // below MATH_FLOAT_SMALL.
    void normalize();
    Quaternion getNormalized() const { Quaternion q(*this); q.normalize(); return q; }

    // dst = the rotation of angle radians about axis (normalised first).
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    // dst = the rotation part of m, as Mat4::getRotation gives it. False when
    // m has an axis of zero length (dst is then untouched).
    static bool createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    constexpr bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion IDENTITY;
};

inline constexpr Quaternion Quaternion::IDENTITY{0.0f, 0.0f, 0.0f, 1.0f};

} // namespace gx
