// Conversions between the engine's math types and Bullet's. Only the 3-D
// physics sources include this header (it pulls in Bullet).
#pragma once

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include "foundation/Mat4.h"
#include "foundation/Vec3.h"

namespace gx {

// The rigid transform of a matrix: its upper-left 3 x 3 block as the basis
// (rows (m[0], m[4], m[8]), (m[1], m[5], m[9]), (m[2], m[6], m[10])) and
// (m[12], m[13], m[14]) as the origin. Scale is not removed.
btTransform mat4ToBulletTransform(const Mat4& m);
// The column-major matrix of a Bullet transform.
Mat4 bulletTransformToMat4(const btTransform& transform);

inline Vec3 bulletVector3ToVec3(const btVector3& v)
{
    return Vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}

inline btVector3 vec3ToBulletVector3(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}

}  // namespace gx
