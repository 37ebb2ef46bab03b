// 2-D affine transforms, applied to points and rectangles.
#pragma once

#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Vec2.h"

namespace gx {

// A 2-D affine transform: a point (x, y) maps to
// (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
    float tx = 0.0f, ty = 0.0f;

    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The transformed point, computed in double precision.
Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The axis-aligned box around the rectangle's four transformed corners.
Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// t1 followed by t2.
AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// The inverse. A singular transform yields infinities or NaNs.
AffineTransform affineTransformInvert(const AffineTransform& t);
// The 2-D part of m: a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13].
void mat4ToAffineTransform(const Mat4& m, AffineTransform* t);

} // namespace gx
