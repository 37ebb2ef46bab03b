/*
 * Maps points and rectangles through six-coefficient 2-D transforms, and composes, inverts and
 * extracts such transforms. A rectangle goes corner by corner through the point function, while
 * composing and inverting work on the coefficients alone. No state is kept between calls.
 */
#include "foundation/AffineTransform.h"

#include <algorithm>

namespace gx {

Vec2 pointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

Rect rectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();

    const Vec2 corners[4] = {
        pointApplyAffineTransform(Vec2(left, bottom), t),
        pointApplyAffineTransform(Vec2(right, bottom), t),
        pointApplyAffineTransform(Vec2(left, top), t),
        pointApplyAffineTransform(Vec2(right, top), t),
    };

    // Starting from a transformed corner, not from zero, keeps the origin out of a box that lies
    // away from it.
    float minX = corners[0].x, maxX = corners[0].x;
    float minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // With a = 0, b = 1, c = -1, d = 0 and no offset, the rectangle (0, 0, 2, 1) becomes (-1, 0,
    // 1, 2).
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform affineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    AffineTransform r;
    r.a = t1.a * t2.a + t1.b * t2.c;
    r.b = t1.a * t2.b + t1.b * t2.d;
    r.c = t1.c * t2.a + t1.d * t2.c;
    r.d = t1.c * t2.b + t1.d * t2.d;
    // t1's offset still passes through t2, so order matters: moving by 1 and then scaling by 2
    // gives tx = 2, the reverse gives 1.
    r.tx = t1.tx * t2.a + t1.ty * t2.c + t2.tx;
    r.ty = t1.tx * t2.b + t1.ty * t2.d + t2.ty;
    return r;
}

AffineTransform affineTransformInvert(const AffineTransform& t)
{
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    AffineTransform r;
    r.a = k * t.d;
    r.b = -k * t.b;
    r.c = -k * t.c;
    r.d = k * t.a;
    // The old offset, negated and put through the inverted coefficients: scale 2 with tx = 6 gives
    // k = 1/4 and tx = -3.
    r.tx = k * (t.c * t.ty - t.d * t.tx);
    r.ty = k * (t.b * t.tx - t.a * t.ty);
    return r;
}

void mat4ToAffineTransform(const Mat4& m, AffineTransform* t)
{
    t->a = m.m[0];
    t->b = m.m[1];
    t->c = m.m[4];
    t->d = m.m[5];
    t->tx = m.m[12];
    t->ty = m.m[13];
}

} // namespace gx
