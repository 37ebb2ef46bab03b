/*
 * Scales a 3-D vector to unit length in place and computes cross products into a caller's vector.
 */
#include "foundation/Vec3.h"

namespace gx {

void Vec3::normalize()
{
    float n = x * x + y * y + z * z;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst)
{
    // Finish all three components before writing, because dst may be a or b.
    const float x = a.y * b.z - a.z * b.y;
    const float y = a.z * b.x - a.x * b.z;
    const float z = a.x * b.y - a.y * b.x;
    dst->x = x;
    dst->y = y;
    dst->z = z;
}

} // namespace gx
