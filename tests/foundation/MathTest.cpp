// Tests of the math types: vectors, sizes, rectangles, quaternions, 4 x 4
// matrices and 2-D affine transforms.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/GxMath.h"

using gx::AffineTransform;
using gx::Mat4;
using gx::Quaternion;
using gx::Rect;
using gx::Size;
using gx::Vec2;
using gx::Vec3;
using gx::Vec4;

namespace math_test {

// As a float this lies slightly above pi, so the sine of kPi and the cosine of kPi / 2 come out
// near 1e-7 instead of 0. Results that depend on them are compared with a tolerance.
constexpr float kPi = 3.14159265358979f;
// An absolute bound, the default of the helpers below. It suits elements of moderate size; tests
// with larger coordinates or longer calculations pass a looser one.
constexpr float kTol = 1e-5f;

::testing::AssertionResult matNear(const Mat4& a, const Mat4& b, float tol = kTol)
{
    for (int i = 0; i < 16; ++i) {
        // The negated <= also catches NaN: every comparison with NaN is false, so a test for
        // "greater than tol" would let it pass. Only the first bad element is reported, and its
        // index is column * 4 + row.
        if (!(std::fabs(a.m[i] - b.m[i]) <= tol)) {
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult vec3Near(const Vec3& a, const Vec3& b, float tol = kTol)
{
    // NaN fails here too, because each difference has to be proven small before success is
    // returned.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// Same rotation: q and -q describe the same one.
::testing::AssertionResult sameRotation(const Quaternion& a, const Quaternion& b, float tol = 1e-5f)
{
    // One sum is taken against b and one against -b. For b = -a the first is large and the second
    // is 0, which counts as a match.
    const float plus = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    const float minus = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) + std::fabs(a.w + b.w);
    // The bound of 4 * tol covers the sum over four components, so a single component may use up
    // all of it if the others agree.
    if (plus <= 4 * tol || minus <= 4 * tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// A well-conditioned matrix with rotation, non-uniform scale, translation and
// a perspective row, so that no element is trivially zero.
Mat4 sampleMatrix()
{
    // The values are in column order, four to a column. The elements at 3, 7 and 11 (0.1, -0.2,
    // 0.05) form the perspective row, and 5, -7, 2.5 at 12 to 14 are the translation.
    const float v[16] = {2.0f, 0.5f, -1.0f, 0.1f, 0.3f, 3.0f, 0.7f, -0.2f,
                         -0.4f, 1.1f, 1.5f, 0.05f, 5.0f, -7.0f, 2.5f, 1.0f};
    return Mat4(v);
}

// Determinant by cofactor expansion in double precision, independent of the
// minors used by Mat4.
double referenceDeterminant(const double* a, int n)
{
    // The recursion ends at a single element. Elements are read row by row, yet a column-major
    // matrix can be passed as it is, because a matrix and its transpose have the same determinant.
    if (n == 1)
        return a[0];
    double det = 0.0;
    // Room for a 3 x 3 minor, which limits n to 4.
    double sub[9];
    for (int col = 0; col < n; ++col) {
        int k = 0;
        // The minor leaves out row 0 and the current column. k starts again at 0 for each column,
        // so the buffer is refilled from its beginning.
        for (int r = 1; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (c != col)
                    sub[k++] = a[r * n + c];
        // The signs alternate along the first row: +, -, +, - for a 4 x 4 matrix.
        det += ((col % 2) ? -1.0 : 1.0) * a[col] * referenceDeterminant(sub, n - 1);
    }
    return det;
}

// ---------------------------------------------------------------- Vec2 / Vec3

TEST(Vec2Test, NormalizeCases)
{
    struct Case {
        Vec2 in;
        Vec2 expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}},         // zero stays zero, no division
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{1.0f, 0.0f}, {1.0f, 0.0f}},         // already unit
        {{0.0f, -5.0f}, {0.0f, -1.0f}},
        {{1e-38f, 0.0f}, {1e-38f, 0.0f}},     // below the tolerance: untouched
    };
    for (const Case& c : cases) {
        // normalize works in place, so a copy is changed and the table entry stays available for
        // the comparison with getNormalized.
        Vec2 v = c.in;
        v.normalize();
        EXPECT_NEAR(v.x, c.expected.x, 1e-6f) << c.in.x << ", " << c.in.y;
        EXPECT_NEAR(v.y, c.expected.y, 1e-6f) << c.in.x << ", " << c.in.y;
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y));
        const Vec2 n = c.in.getNormalized();
        // Compared exactly: both ways of normalising must give the same floats, including for the
        // two inputs that are left as they are.
        EXPECT_EQ(n, v);
    }
}

TEST(Vec2Test, EqualsUsesFloatEpsilon)
{
    const Vec2 p(1.0f, 2.0f);
    // Near 1 neighbouring floats are about 1.2e-7 apart. Adding 1e-8 therefore rounds back to 1,
    // while 1e-6 moves several steps away and has to count as different.
    EXPECT_TRUE(p.equals(Vec2(1.0f + 1e-8f, 2.0f - 1e-8f)));
    EXPECT_FALSE(p.equals(Vec2(1.0f + 1e-6f, 2.0f)));
    EXPECT_FALSE(p.equals(Vec2(1.0f, 2.0f - 1e-6f)));
    // Near zero the tolerance is absolute.
    EXPECT_TRUE(Vec2(0.0f, 0.0f).equals(Vec2(1e-8f, -1e-8f)));
    EXPECT_FALSE(Vec2(0.0f, 0.0f).equals(Vec2(0.0f, 1e-6f)));
    // The operator stays exact.
    EXPECT_FALSE(p == Vec2(1.0f + 1e-7f, 2.0f));

    EXPECT_TRUE(Size(10.0f, 20.0f).equals(Size(10.0f + 1e-8f, 20.0f)));
    EXPECT_FALSE(Size(0.0f, 0.0f).equals(Size(0.0f, 1e-6f)));
    EXPECT_TRUE(Rect(1.0f, 2.0f, 3.0f, 4.0f).equals(Rect(1.0f, 2.0f + 1e-8f, 3.0f, 4.0f)));
    // A difference in one component is enough, whichever it is: here the height, in the next line
    // the origin.
    EXPECT_FALSE(Rect(0.0f, 0.0f, 3.0f, 4.0f).equals(Rect(0.0f, 0.0f, 3.0f, 1e-6f)));
    EXPECT_FALSE(Rect(0.0f, 0.0f, 3.0f, 4.0f).equals(Rect(1e-6f, 0.0f, 3.0f, 4.0f)));
}

TEST(Vec2Test, LengthsDistancesAndProducts)
{
    EXPECT_FLOAT_EQ(Vec2(3.0f, 4.0f).getLength(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(3.0f, 4.0f).getLengthSq(), 25.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 1.0f).distance(Vec2(4.0f, 5.0f)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 1.0f).distanceSquared(Vec2(4.0f, 5.0f)), 25.0f);
    // 1 * 3 + 2 * (-4) = -5.
    EXPECT_FLOAT_EQ(Vec2(1.0f, 2.0f).dot(Vec2(3.0f, -4.0f)), -5.0f);
    EXPECT_FLOAT_EQ(Vec2(1.0f, 0.0f).cross(Vec2(0.0f, 1.0f)), 1.0f); // counter-clockwise positive
    // Without an argument the angle is measured from the positive x axis. With one it is the
    // signed turn from this vector to the argument, so swapping the two flips the sign.
    EXPECT_FLOAT_EQ(Vec2(0.0f, 2.0f).getAngle(), kPi / 2);
    EXPECT_NEAR(Vec2(1.0f, 0.0f).getAngle(Vec2(0.0f, 1.0f)), kPi / 2, 1e-6f);
    EXPECT_NEAR(Vec2(0.0f, 1.0f).getAngle(Vec2(1.0f, 0.0f)), -kPi / 2, 1e-6f);
    // A quarter of the way: 2 + 0.25 * 2 = 2.5 and 4 + 0.25 * 4 = 5. These values are exact in
    // binary, which permits an exact comparison.
    EXPECT_EQ(Vec2(2.0f, 4.0f).lerp(Vec2(4.0f, 8.0f), 0.25f), Vec2(2.5f, 5.0f));
    EXPECT_EQ(Vec2(2.0f, 4.0f).getMidpoint(Vec2(4.0f, 8.0f)), Vec2(3.0f, 6.0f));
    // getPerp turns a quarter counter-clockwise, (x, y) to (-y, x); getRPerp turns clockwise, (x,
    // y) to (y, -x).
    EXPECT_EQ(Vec2(1.0f, 2.0f).getPerp(), Vec2(-2.0f, 1.0f));
    EXPECT_EQ(Vec2(1.0f, 2.0f).getRPerp(), Vec2(2.0f, -1.0f));

    // The value runs (1, 2), (2, 3), (4, 6), (3.5, 5.5), (7, 11). Each step is exact in binary, so
    // no tolerance is needed.
    Vec2 v(1.0f, 2.0f);
    v += Vec2(1.0f, 1.0f);
    v *= 2.0f;
    v -= Vec2(0.5f, 0.5f);
    v /= 0.5f;
    EXPECT_EQ(v, Vec2(7.0f, 11.0f));
    // For x: -7 + 2 - 3 = -8; for y: -11 + 2 - 3 = -12.
    EXPECT_EQ(-v + 2.0f * Vec2(1.0f, 1.0f) - Vec2(1.0f, 1.0f) * 3.0f, Vec2(-8.0f, -12.0f));
    EXPECT_EQ(Vec2(4.0f, 6.0f) / 2.0f, Vec2(2.0f, 3.0f));
}

TEST(Vec2Test, RotateByAngleAboutPivot)
{
    struct Case {
        Vec2 point, pivot;
        float angle;
        Vec2 expected;
    };
    const Case cases[] = {
        {{1.0f, 0.0f}, {0.0f, 0.0f}, kPi / 2, {0.0f, 1.0f}}, // counter-clockwise
        {{2.0f, 1.0f}, {1.0f, 1.0f}, kPi / 2, {1.0f, 2.0f}},
        {{2.0f, 1.0f}, {1.0f, 1.0f}, -kPi / 2, {1.0f, 0.0f}},
        {{3.0f, 4.0f}, {3.0f, 4.0f}, 1.234f, {3.0f, 4.0f}},   // the pivot itself
        {{2.0f, 3.0f}, {1.0f, 1.0f}, kPi, {0.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        // The offset from the pivot is turned and the pivot added back. For (2, 3) about (1, 1) by
        // a half turn, the offset (1, 2) becomes (-1, -2), which gives (0, -1).
        const Vec2 r = c.point.rotateByAngle(c.pivot, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f);
    }
}

TEST(Vec2Test, IsLineIntersect)
{
    // Lies outside the results in the table, which run from -2 to 3, so an output that was never
    // written can be recognised.
    constexpr float kUnset = -99.0f;
    struct Case {
        const char* name;
        Vec2 A, B, C, D;
        bool result;
        float s, t; // expected when result is true
    };
    // s counts along A to B and t along C to D, each 0 at the first point and 1 at the second. The
    // lines are unbounded: from (0, 0) through (1, 0) the line x = 3 is met at s = 3, which still
    // is a hit. Parallel lines, coinciding lines and a line given by two equal points have no
    // single crossing and return false.
    const Case cases[] = {
        {"crossing diagonals", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, 0.5f, 0.5f},
        {"hit beyond both segments", {0, 0}, {1, 0}, {3, -1}, {3, 1}, true, 3.0f, 0.5f},
        {"hit before the first segment", {2, 0}, {3, 0}, {0, -1}, {0, 1}, true, -2.0f, 0.5f},
        {"perpendicular at an end", {0, 0}, {4, 0}, {4, 0}, {4, 4}, true, 1.0f, 0.0f},
        {"parallel", {0, 0}, {1, 1}, {0, 1}, {1, 2}, false, 0, 0},
        {"same line", {0, 0}, {1, 1}, {2, 2}, {3, 3}, false, 0, 0},
        {"A equals B", {1, 1}, {1, 1}, {0, 2}, {2, 0}, false, 0, 0},
        {"C equals D", {0, 0}, {2, 2}, {1, 0}, {1, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both are reset for every case, so a value from an earlier hit cannot hide a missing
        // write.
        float s = kUnset, t = kUnset;
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D, &s, &t), c.result) << c.name;
        if (c.result) {
            EXPECT_NEAR(s, c.s, 1e-6f) << c.name;
            EXPECT_NEAR(t, c.t, 1e-6f) << c.name;
            // S and T locate the same point on both lines.
            const Vec2 p1 = c.A + (c.B - c.A) * s;
            const Vec2 p2 = c.C + (c.D - c.C) * t;
            EXPECT_NEAR(p1.x, p2.x, 1e-5f) << c.name;
            EXPECT_NEAR(p1.y, p2.y, 1e-5f) << c.name;
        } else {
            // Without a crossing the outputs must keep what the caller had in them.
            EXPECT_EQ(s, kUnset) << c.name;
            EXPECT_EQ(t, kUnset) << c.name;
        }
        // Either output may be omitted.
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.result) << c.name;
        float only = kUnset;
        Vec2::isLineIntersect(c.A, c.B, c.C, c.D, nullptr, &only);
        // With s omitted, t must still be written exactly when there is a crossing.
        EXPECT_EQ(only == kUnset, !c.result) << c.name;
    }
}

TEST(Vec3Test, NormalizeCrossDot)
{
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3::ZERO);

    // The square of 1e-38 is too small for a float and becomes 0, so the vector has to be treated
    // like a zero one and kept unchanged.
    Vec3 tiny(1e-38f, 0.0f, 0.0f);
    tiny.normalize();
    EXPECT_EQ(tiny, Vec3(1e-38f, 0.0f, 0.0f));

    // The length is 7, since 4 + 9 + 36 = 49.
    Vec3 v(2.0f, 3.0f, 6.0f);
    v.normalize();
    EXPECT_TRUE(vec3Near(v, Vec3(2.0f / 7, 3.0f / 7, 6.0f / 7), 1e-6f));
    EXPECT_NEAR(v.length(), 1.0f, 1e-6f);

    // 1 * 4 + 2 * (-5) + 3 * 6 = 12, for the static and the member form alike.
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 12.0f);

    Vec3 c;
    Vec3::cross(Vec3::UNIT_X, Vec3::UNIT_Y, &c);
    EXPECT_EQ(c, Vec3::UNIT_Z); // right-handed
    Vec3 a(1, 2, 3), b(4, 5, 6);
    Vec3::cross(a, b, &a); // the destination may be an operand
    // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3). Writing x into a before y and z
    // are computed would spoil both, because they still need the old x.
    EXPECT_EQ(a, Vec3(-3, 6, -3));
    // Swapping the operands reverses the sign of the cross product.
    EXPECT_EQ(Vec3(4, 5, 6).cross(Vec3(1, 2, 3)), Vec3(3, -6, 3));

    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
    EXPECT_FLOAT_EQ(Vec3(1, 2, 2).length(), 3.0f);
    EXPECT_FLOAT_EQ(Vec3(1, 1, 1).distance(Vec3(2, 3, 3)), 3.0f);
}

TEST(Vec4Test, ScaleMultipliesAllComponents)
{
    // w is scaled like the rest, 0.5 to 1, so for a homogeneous point this is not a change of its
    // position.
    Vec4 v(1.0f, -2.0f, 3.0f, 0.5f);
    v.scale(2.0f);
    EXPECT_EQ(v, Vec4(2.0f, -4.0f, 6.0f, 1.0f));
}

// ---------------------------------------------------------------- Rect

TEST(RectTest, ContainsPointIncludesAllEdges)
{
    // Spans x from 10 to 40 and y from 20 to 60. The inside points are the four corners, the
    // centre and one point on each edge.
    const Rect r(10.0f, 20.0f, 30.0f, 40.0f);
    const Vec2 inside[] = {{10, 20}, {40, 20}, {10, 60}, {40, 60}, {25, 40}, {10, 35}, {40, 35}, {25, 20}, {25, 60}};
    for (const Vec2& p : inside)
        EXPECT_TRUE(r.containsPoint(p)) << p.x << ", " << p.y;
    // The first four points each lie 0.001 beyond a different edge, so a mistake in a single
    // comparison shows up.
    const Vec2 outside[] = {{9.999f, 20}, {40.001f, 20}, {10, 19.999f}, {10, 60.001f}, {0, 0}};
    for (const Vec2& p : outside)
        EXPECT_FALSE(r.containsPoint(p)) << p.x << ", " << p.y;

    // A negative size is not normalised: the rectangle contains nothing
    // but its origin line.
    const Rect flipped(10.0f, 10.0f, -5.0f, 5.0f);
    // 10 + (-5) = 5, below the minimum x of 10. No x can be at least 10 and at most 5, hence the
    // point at x = 7 is rejected.
    EXPECT_FLOAT_EQ(flipped.getMaxX(), 5.0f);
    EXPECT_FALSE(flipped.containsPoint(Vec2(7.0f, 12.0f)));
}

TEST(RectTest, IntersectsRect)
{
    const Rect base(0.0f, 0.0f, 10.0f, 10.0f);
    struct Case {
        const char* name;
        Rect other;
        bool expected;
    };
    // Touching counts as intersecting, down to a single shared corner. The misses keep a gap of
    // 0.001: the rectangle from x = -5 with width 4.999 ends at -0.001.
    const Case cases[] = {
        {"overlap", {5, 5, 10, 10}, true},
        {"contained", {2, 2, 1, 1}, true},
        {"containing", {-5, -5, 20, 20}, true},
        {"shared right edge", {10, 0, 5, 10}, true},
        {"shared top edge", {0, 10, 10, 5}, true},
        {"shared left edge", {-5, 0, 5, 10}, true},
        {"shared bottom edge", {0, -5, 10, 5}, true},
        {"shared corner", {10, 10, 1, 1}, true},
        {"right of", {10.001f, 0, 5, 10}, false},
        {"left of", {-5, 0, 4.999f, 10}, false},
        {"above", {0, 10.001f, 10, 10}, false},
        {"below", {0, -20, 10, 19.999f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base.intersectsRect(c.other), c.expected) << c.name;
        // The relation is symmetric, so each case must give the same answer with the two
        // rectangles exchanged.
        EXPECT_EQ(c.other.intersectsRect(base), c.expected) << c.name << " (reversed)";
    }
}

TEST(RectTest, AccessorsAndSetters)
{
    Rect r(Vec2(1.0f, 2.0f), Size(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(r.getMinX(), 1.0f);
    // Half the size from the origin: 1 + 3 / 2 = 2.5 for x and 2 + 4 / 2 = 4 for y.
    EXPECT_FLOAT_EQ(r.getMidX(), 2.5f);
    EXPECT_FLOAT_EQ(r.getMaxX(), 4.0f);
    EXPECT_FLOAT_EQ(r.getMinY(), 2.0f);
    EXPECT_FLOAT_EQ(r.getMidY(), 4.0f);
    EXPECT_FLOAT_EQ(r.getMaxY(), 6.0f);
    r.setRect(-1.0f, -2.0f, 5.0f, 6.0f);
    EXPECT_EQ(r.origin, Vec2(-1.0f, -2.0f));
    EXPECT_EQ(r.size, Size(5.0f, 6.0f));

    Size s;
    s.setSize(2.0f, 3.0f);
    // The operators return new sizes. s remains (2, 3) throughout, and each of the four lines
    // starts from it.
    EXPECT_EQ(s + Size(1, 1), Size(3, 4));
    EXPECT_EQ(s - Size(1, 1), Size(1, 2));
    EXPECT_EQ(s * 2.0f, Size(4, 6));
    EXPECT_EQ(s / 2.0f, Size(1, 1.5f));
}

TEST(ViewportTest, DefaultIsUnitRectangle)
{
    const gx::experimental::Viewport v;
    EXPECT_EQ(v.left, 0.0f);
    EXPECT_EQ(v.bottom, 0.0f);
    EXPECT_EQ(v.width, 1.0f);
    EXPECT_EQ(v.height, 1.0f);
    const gx::experimental::Viewport w(1.0f, 2.0f, 640.0f, 480.0f);
    EXPECT_EQ(w.left, 1.0f);
    EXPECT_EQ(w.bottom, 2.0f);
    EXPECT_EQ(w.width, 640.0f);
    EXPECT_EQ(w.height, 480.0f);
}

// ---------------------------------------------------------------- Quaternion

TEST(QuaternionTest, NormalizeGuards)
{
    // Dividing by a zero length would give NaN, and NaN is not equal to itself, so the exact
    // comparison would fail.
    Quaternion zero(0.0f, 0.0f, 0.0f, 0.0f);
    zero.normalize();
    EXPECT_EQ(zero, Quaternion(0.0f, 0.0f, 0.0f, 0.0f));

    Quaternion tiny(1e-7f, 0.0f, 0.0f, 0.0f); // length below 1e-6
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(1e-7f, 0.0f, 0.0f, 0.0f));

    // The length is 5, so z becomes 3 / 5 and w becomes 4 / 5.
    Quaternion q(0.0f, 0.0f, 3.0f, 4.0f);
    q.normalize();
    EXPECT_FLOAT_EQ(q.z, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);

    EXPECT_TRUE(Quaternion().isIdentity());
}

TEST(QuaternionTest, FromAxisAngleNormalisesTheAxis)
{
    // The vector part is the unit axis times the sine of half the angle, and w is the cosine of
    // half the angle. With the axis of length 10 taken as it is, z would be about 7.07 instead of
    // 0.707.
    const Quaternion q(Vec3(0.0f, 0.0f, 10.0f), kPi / 2);
    EXPECT_NEAR(q.x, 0.0f, 1e-7f);
    EXPECT_NEAR(q.y, 0.0f, 1e-7f);
    EXPECT_NEAR(q.z, std::sin(kPi / 4), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-6f);

    // A counter-clockwise quarter turn about z takes the x axis to the y axis.
    Mat4 r;
    Mat4::createRotation(q, &r);
    Vec3 v;
    r.transformVector(Vec3::UNIT_X, &v);
    EXPECT_TRUE(vec3Near(v, Vec3::UNIT_Y, 1e-6f));

    Mat4 z;
    Mat4::createRotationZ(kPi / 2, &z);
    // The quaternion path and the direct z rotation have to agree in all elements, not only for
    // the vector tried above.
    EXPECT_TRUE(matNear(r, z, 1e-6f));
}

// ---------------------------------------------------------------- Mat4 projections

TEST(Mat4Test, PerspectiveGuardLeavesDestinationUntouched)
{
    // None of its elements is zero, so a destination that is cleared or partly filled before the
    // guard returns is noticed.
    const Mat4 sentinel = sampleMatrix();
    // Half of each angle is a multiple of 90 degrees, where the tangent is 0 or has no finite
    // value, so no projection can be built. The call has no return value, and the unchanged
    // destination is the only sign of that.
    for (float fov : {0.0f, 180.0f, 360.0f, -180.0f}) {
        Mat4 dst = sentinel;
        Mat4::createPerspective(fov, 1.5f, 1.0f, 100.0f, &dst);
        EXPECT_EQ(dst, sentinel) << "fov " << fov;
    }
}

TEST(Mat4Test, PerspectiveNinetyDegrees)
{
    // Starts with non-zero elements, so the call must write all sixteen, including those that end
    // up 0.
    Mat4 p = sampleMatrix();
    const float aspect = 2.0f, n = 1.0f, f = 101.0f;
    Mat4::createPerspective(90.0f, aspect, n, f, &p);
    // The cotangent of half the field of view, 1 for 90 degrees. With aspect 2 the x scale is 0.5,
    // and with planes at 1 and 101 the depth elements are -1.02 and -2.02.
    const float f5 = 1.0f / std::tan(kPi / 4);
    Mat4 expected = Mat4::ZERO;
    expected.m[0] = f5 / aspect;
    expected.m[5] = f5;
    expected.m[10] = -(n + f) / (f - n);
    // Puts -z into w, so that the later division by w makes distant points smaller.
    expected.m[11] = -1.0f;
    expected.m[14] = -2.0f * f * n / (f - n);
    EXPECT_TRUE(matNear(p, expected, 1e-6f));
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6f);

    // The near and far planes land on -1 and 1 in clip space.
    for (auto [z, ndc] : {std::pair<float, float>{-n, -1.0f}, {-f, 1.0f}}) {
        Vec4 v(0.0f, 0.0f, z, 1.0f);
        p.transformVector(&v);
        // At z = -1 the depth is 1.02 - 2.02 = -1 with w = 1. At z = -101 it is 103.02 - 2.02 =
        // 101 with w = 101, which gives 1.
        EXPECT_NEAR(v.z / v.w, ndc, 1e-5f) << z;
    }
}

TEST(Mat4Test, OrthographicOffCenterMapsBoxToClipCube)
{
    // Near and far are distances along -z, so the near value of -1024 places the near plane at z =
    // 1024. That is why the table below uses -n and -f as z coordinates.
    const float l = 0, r = 1334, b = 0, t = 750, n = -1024, f = 1024;
    Mat4 o;
    Mat4::createOrthographicOffCenter(l, r, b, t, n, f, &o);
    struct Case {
        Vec3 in, out;
    };
    const Case cases[] = {
        {{l, b, -n}, {-1, -1, -1}},
        {{r, t, -f}, {1, 1, 1}},
        {{(l + r) / 2, (b + t) / 2, 0}, {0, 0, 0}},
        {{r, b, 0}, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        Vec3 p;
        o.transformPoint(c.in, &p);
        EXPECT_TRUE(vec3Near(p, c.out, 1e-5f));
    }
    // x adds nothing to w and the constant part of w is 1, unlike in the perspective matrix, where
    // depth enters w.
    EXPECT_EQ(o.m[3], 0.0f);
    EXPECT_EQ(o.m[15], 1.0f);
}

TEST(Mat4Test, LookAt)
{
    struct Case {
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{667, 375, 649.52f}, {667, 375, 0}, {0, 1, 0}},
        {{1, 2, 3}, {4, -1, 0}, {0, 3, 0}}, // up not unit, not perpendicular
    };
    for (const Case& c : cases) {
        Mat4 v;
        Mat4::createLookAt(c.eye, c.target, c.up, &v);

        // The eye goes to the origin and the target straight ahead on -z.
        Vec3 eye, target;
        v.transformPoint(c.eye, &eye);
        v.transformPoint(c.target, &target);
        // A view matrix only turns and moves, so the target must end up as far from the origin as
        // it was from the eye.
        const float dist = c.eye.distance(c.target);
        // The bound is wider than usual because in the second case coordinates of several hundred
        // cancel out to 0.
        EXPECT_TRUE(vec3Near(eye, Vec3::ZERO, 1e-3f));
        EXPECT_TRUE(vec3Near(target, Vec3(0, 0, -dist), 1e-3f));

        // The rotation part is orthonormal and a proper rotation.
        Mat4 rot = v;
        // Clears the translation so that only the 3 x 3 rotation remains in the products below.
        rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
        // A matrix times its transpose is the identity exactly when its axes are perpendicular and
        // of unit length. A mirror image passes that as well; the determinant of 1, not -1, rules
        // it out.
        EXPECT_TRUE(matNear(rot * rot.getTransposed(), Mat4::IDENTITY, 1e-5f));
        EXPECT_NEAR(rot.determinant(), 1.0f, 1e-5f);

        // Up stays in the upper half of the view.
        Vec3 up;
        // Transformed as a direction, so the position of the eye has no influence. x must be 0
        // because the side axis is perpendicular to up; y is positive but need not be the length
        // of up.
        v.transformVector(c.up, &up);
        EXPECT_GT(up.y, 0.0f);
        EXPECT_NEAR(up.x, 0.0f, 1e-5f);

        Mat4 nine;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y, c.up.z,
                           &nine);
        // Exact, since the overload with nine floats gets the same input and must take the same
        // steps.
        EXPECT_EQ(nine, v);
    }
}

// ---------------------------------------------------------------- Mat4 algebra

TEST(Mat4Test, DefaultIsIdentityAndPointerConstructorIsColumnMajor)
{
    EXPECT_EQ(Mat4(), Mat4::IDENTITY);
    EXPECT_TRUE(Mat4().isIdentity());
    float v[16];
    // Sixteen different values, so that a swapped or transposed element is detected by the byte
    // comparison.
    for (int i = 0; i < 16; ++i)
        v[i] = static_cast<float>(i + 1);
    const Mat4 m(v);
    EXPECT_EQ(std::memcmp(m.m, v, sizeof(v)), 0);
    Mat4 t;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &t);
    // Translation sits in the fourth column, elements 12 to 14. Other tests here write to those
    // elements directly and depend on this layout.
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.m[13], 2.0f);
    EXPECT_EQ(t.m[14], 3.0f);
}

TEST(Mat4Test, MultiplyMatchesReferenceAndAllowsAliasing)
{
    const Mat4 a = sampleMatrix();
    Mat4 b;
    // A rotation about a skew axis plus a translation does not commute with a, so a product in the
    // wrong order would not match.
    Mat4::createRotation(Quaternion(Vec3(1, 2, 3), 0.7f), &b);
    b.m[12] = -3.0f;
    b.m[14] = 4.0f;

    Mat4 expected;
    // Element (r, c) is stored at c * 4 + r and is row r of a times column c of b. Summing in
    // double keeps the rounding of the reference well below the tolerance.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.m[k * 4 + r]) * b.m[c * 4 + k];
            expected.m[c * 4 + r] = static_cast<float>(sum);
        }

    Mat4 dst;
    Mat4::multiply(a, b, &dst);
    EXPECT_TRUE(matNear(dst, expected));
    EXPECT_TRUE(matNear(a * b, expected));

    // The destination is in turn the left operand, the right operand, the object itself and both
    // operands at once. A product written straight into the destination would read elements it had
    // already replaced.
    Mat4 left = a;
    Mat4::multiply(left, b, &left);
    EXPECT_TRUE(matNear(left, expected));
    Mat4 right = b;
    Mat4::multiply(a, right, &right);
    EXPECT_TRUE(matNear(right, expected));
    Mat4 self = a;
    self.multiply(b);
    EXPECT_TRUE(matNear(self, expected));
    Mat4 square = a;
    Mat4::multiply(square, square, &square);
    EXPECT_TRUE(matNear(square, a * a));

    Mat4 scaled = a;
    scaled.multiply(2.0f);
    // The scalar multiplies all sixteen elements, the bottom row included. Doubling only changes
    // the exponent of a float, so exact equality can be asked for.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scaled.m[i], 2.0f * a.m[i]);
}

TEST(Mat4Test, TranslateScaleRotateApplyOnTheRight)
{
    // M = T x S x R: a point is rotated, then scaled, then translated.
    Mat4 m;
    // Each call multiplies on the right, so the call made last acts first on a point: (1, 0, 1)
    // turns into (0, 1, 1), scales to (0, 3, 4) and moves to (10, 23, 34). Reordering the calls
    // changes the result.
    m.translate(10.0f, 20.0f, 30.0f);
    m.scale(2.0f, 3.0f, 4.0f);
    m.rotateZ(kPi / 2);
    Vec3 p;
    m.transformPoint(Vec3(1.0f, 0.0f, 1.0f), &p);
    EXPECT_TRUE(vec3Near(p, Vec3(10.0f, 23.0f, 34.0f)));

    Mat4 s;
    Mat4::createScale(2.0f, 3.0f, 4.0f, &s);
    Mat4 r;
    Mat4::createRotationZ(kPi / 2, &r);
    Mat4 t;
    Mat4::createTranslation(10.0f, 20.0f, 30.0f, &t);
    // The same matrix built from separate factors, which fixes the order of the product
    // independently of the point above.
    EXPECT_TRUE(matNear(m, t * s * r));

    // Positive quarter turns in a right-handed system: about x the y axis goes to z, about y the z
    // axis goes to x.
    Mat4 rx, ry;
    Mat4::createRotationX(kPi / 2, &rx);
    Mat4::createRotationY(kPi / 2, &ry);
    Vec3 v;
    rx.transformVector(Vec3::UNIT_Y, &v);
    EXPECT_TRUE(vec3Near(v, Vec3::UNIT_Z, 1e-6f));
    ry.transformVector(Vec3::UNIT_Z, &v);
    EXPECT_TRUE(vec3Near(v, Vec3::UNIT_X, 1e-6f));
}

TEST(Mat4Test, TransformVectorOverloads)
{
    const Mat4 m = sampleMatrix();
    const Vec4 in(1.0f, -2.0f, 0.5f, 1.0f);
    Vec4 expected;
    float* e = &expected.x;
    const float* v = &in.x;
    // Row r of a column-major matrix lies at r, 4 + r, 8 + r and 12 + r, one element from each
    // column.
    for (int r = 0; r < 4; ++r)
        e[r] = m.m[r] * v[0] + m.m[4 + r] * v[1] + m.m[8 + r] * v[2] + m.m[12 + r] * v[3];

    Vec4 dst;
    m.transformVector(in, &dst);
    EXPECT_NEAR(dst.x, expected.x, kTol);
    EXPECT_NEAR(dst.w, expected.w, kTol);
    // The in-place overload must read all four components before it writes any of them; otherwise
    // y would be computed from the new x.
    Vec4 inPlace = in;
    m.transformVector(&inPlace);
    EXPECT_EQ(inPlace, dst);

    // Takes w as a fourth input but returns only x, y and z, without dividing by the resulting w.
    Vec3 d3;
    m.transformVector(in.x, in.y, in.z, in.w, &d3);
    EXPECT_TRUE(vec3Near(d3, Vec3(expected.x, expected.y, expected.z)));

    // A direction ignores the translation column.
    Mat4 t;
    Mat4::createTranslation(5.0f, 6.0f, 7.0f, &t);
    Vec3 dir;
    t.transformVector(Vec3(1.0f, 2.0f, 3.0f), &dir);
    EXPECT_EQ(dir, Vec3(1.0f, 2.0f, 3.0f));
    Vec3 point;
    t.transformPoint(Vec3(1.0f, 2.0f, 3.0f), &point);
    // A point counts as having w = 1 and picks up the translation: 1 + 5, 2 + 6, 3 + 7. The
    // direction above counts as w = 0.
    EXPECT_EQ(point, Vec3(6.0f, 8.0f, 10.0f));
}

TEST(Mat4Test, Transpose)
{
    Mat4 m = sampleMatrix();
    // The in-place call overwrites m, so the comparison needs a copy from before.
    const Mat4 original = m;
    m.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.m[c * 4 + r], original.m[r * 4 + c]);
    m.transpose();
    // Transposing only moves elements, so doing it twice must restore them exactly.
    EXPECT_EQ(m, original);
}

TEST(Mat4Test, DeterminantMatchesCofactorExpansion)
{
    Mat4 diag;
    Mat4::createScale(2.0f, 3.0f, -4.0f, &diag);
    // 2 * 3 * (-4) = -24. The negative sign tells that the matrix mirrors, which the decomposition
    // below relies on.
    EXPECT_FLOAT_EQ(diag.determinant(), -24.0f);

    const Mat4 m = sampleMatrix();
    double d[16];
    for (int i = 0; i < 16; ++i)
        d[i] = m.m[i];
    const double ref = referenceDeterminant(d, 4);
    // The permitted error is relative to the size of the determinant, because an absolute bound
    // would mean little without knowing that size.
    EXPECT_NEAR(m.determinant(), ref, std::fabs(ref) * 1e-5);
}

TEST(Mat4Test, InverseOfRegularMatrices)
{
    Mat4 trs;
    trs.translate(3.0f, -4.0f, 5.0f);
    trs.rotate(Quaternion(Vec3(1.0f, 1.0f, 0.0f), 0.8f));
    trs.scale(2.0f, 0.5f, 3.0f);

    // One matrix with a perspective row and one without, so the inverse cannot assume that the
    // bottom row is (0, 0, 0, 1).
    for (const Mat4& m : {sampleMatrix(), trs}) {
        Mat4 inv = m;
        ASSERT_TRUE(inv.inverse());
        // Both orders are checked against the identity. Rounding may affect them differently, even
        // though a true inverse works on either side.
        EXPECT_TRUE(matNear(m * inv, Mat4::IDENTITY, 1e-5f));
        EXPECT_TRUE(matNear(inv * m, Mat4::IDENTITY, 1e-5f));
        // A tolerance of 0 asks for equal elements, yet 0 and -0 still match, since the difference
        // is taken first.
        EXPECT_TRUE(matNear(m.getInversed(), inv, 0.0f));
        Mat4 back = inv;
        ASSERT_TRUE(back.inverse());
        // Two inversions in a row add up their rounding errors, hence the wider bound.
        EXPECT_TRUE(matNear(back, m, 1e-4f));
    }

    // A pure translation inverts to the opposite translation.
    Mat4 t;
    Mat4::createTranslation(1.0f, 2.0f, 3.0f, &t);
    Mat4 expected;
    Mat4::createTranslation(-1.0f, -2.0f, -3.0f, &expected);
    EXPECT_TRUE(matNear(t.getInversed(), expected, 0.0f));
}

TEST(Mat4Test, InverseOfSingularMatrixLeavesItUnchanged)
{
    Mat4 zeroColumn = sampleMatrix();
    // Clears the whole second column, which makes the determinant 0 although the other columns are
    // regular.
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = zeroColumn.m[7] = 0.0f;
    Mat4 tinyScale;
    Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tinyScale); // determinant 1e-39, below the tolerance

    for (const Mat4& singular : {zeroColumn, tinyScale, Mat4::ZERO}) {
        Mat4 m = singular;
        EXPECT_FALSE(m.inverse());
        // Comparing bytes detects even a changed sign of zero, which a comparison of floats would
        // accept.
        EXPECT_EQ(std::memcmp(m.m, singular.m, sizeof(m.m)), 0);
        // getInversed has no result flag: for a singular matrix it returns a plain copy. Callers
        // that must notice the failure have to use inverse and check what it returns.
        const Mat4 copy = singular.getInversed();
        EXPECT_EQ(std::memcmp(copy.m, singular.m, sizeof(copy.m)), 0);
    }
}

// ---------------------------------------------------------------- decomposition

TEST(Mat4Test, DecomposeNegativeZScale)
{
    Mat4 m;
    Mat4::createScale(2.0f, 3.0f, -4.0f, &m);
    m.m[12] = 7.0f;
    m.m[13] = 8.0f;
    m.m[14] = 9.0f;
    Vec3 scale, translation;
    // Starts away from the identity, so the check below fails if the rotation is never written.
    Quaternion rotation(0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    // The lengths of the axes are 2, 3 and 4 and cannot show a mirror. The negative determinant
    // does, and its sign is put on z. Put on x or y, it would leave a rotation other than the
    // identity.
    EXPECT_TRUE(vec3Near(scale, Vec3(2.0f, 3.0f, -4.0f), 1e-6f));
    EXPECT_TRUE(vec3Near(translation, Vec3(7.0f, 8.0f, 9.0f), 0.0f));
    EXPECT_TRUE(sameRotation(rotation, Quaternion::IDENTITY, 1e-7f));
    // sameRotation also accepts w = -1, so the sign of w is checked separately.
    EXPECT_NEAR(rotation.w, 1.0f, 1e-7f);
}

TEST(Mat4Test, DecomposeZeroAxis)
{
    Mat4 m;
    // An x axis of length 0 has no direction, so no rotation can be derived from the matrix.
    Mat4::createScale(0.0f, 3.0f, 4.0f, &m);
    m.m[12] = 1.0f;

    // Filled with -1 to show that scale and translation are delivered even when the call returns
    // false. Only the rotation keeps its old value.
    Vec3 scale(-1, -1, -1), translation(-1, -1, -1);
    const Quaternion untouched(0.1f, 0.2f, 0.3f, 0.4f);
    Quaternion rotation = untouched;
    EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(scale, Vec3(0.0f, 3.0f, 4.0f)); // determinant 0: z keeps its sign
    EXPECT_EQ(translation, Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(rotation, untouched);
    EXPECT_FALSE(m.getRotation(&rotation));
    EXPECT_FALSE(Quaternion::createFromRotationMatrix(m, &rotation));
    EXPECT_EQ(rotation, untouched);

    // Without the rotation nothing can fail.
    EXPECT_TRUE(m.decompose(&scale, nullptr, &translation));
    // Each output may be null. False only means that a rotation was asked for and could not be
    // found.
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4Test, RotationRoundTripThroughDecompose)
{
    // The angles near a half turn reach the three branches that avoid a
    // small trace.
    struct Case {
        Vec3 axis;
        float angle;
    };
    // The half turns about x, y and z give a diagonal sum of 1 + 2 * cos(pi) = -1, each with a
    // different largest element. 2.0944 is about a third of a turn, which about (1, 1, 1) cycles
    // the axes and leaves the whole diagonal near 0.
    const Case cases[] = {
        {{0, 0, 1}, 0.0f},     {{0, 0, 1}, 0.5f},     {{1, 2, 3}, 1.2f},    {{-1, 0.5f, 2}, -2.0f},
        {{1, 0, 0}, kPi},      {{0, 1, 0}, kPi},      {{0, 0, 1}, kPi},     {{1, 0.1f, 0}, 3.1f},
        {{0.1f, 1, 0.2f}, 3.1f}, {{0.2f, 0.1f, 1}, 3.1f}, {{1, 1, 1}, 2.0944f},
    };
    for (const Case& c : cases) {
        const Quaternion q(c.axis, c.angle);
        Mat4 r;
        Mat4::createRotation(q, &r);

        Quaternion back;
        ASSERT_TRUE(r.getRotation(&back));
        // Extraction may return q or -q, so the comparison has to accept either sign.
        EXPECT_TRUE(sameRotation(back, q)) << c.axis.x << " " << c.axis.y << " " << c.axis.z << " / " << c.angle;

        // With scale and translation around it the rotation is still found.
        Mat4 trs;
        // The scale comes last, so it acts first and only stretches the columns of the rotation.
        // The column lengths then are the scale factors. An uneven scale applied after the
        // rotation could skew the axes, and the parts could not be recovered like this.
        trs.translate(1.0f, -2.0f, 3.0f);
        trs.rotate(q);
        trs.scale(1.5f, 2.0f, 0.5f);
        Vec3 scale, translation;
        Quaternion rot;
        ASSERT_TRUE(trs.decompose(&scale, &rot, &translation));
        EXPECT_TRUE(vec3Near(scale, Vec3(1.5f, 2.0f, 0.5f)));
        EXPECT_TRUE(vec3Near(translation, Vec3(1.0f, -2.0f, 3.0f)));
        EXPECT_TRUE(sameRotation(rot, q));

        // Close to a half turn the trace is tiny but still above the branch
        // threshold, which costs a few digits: hence the looser bound.
        Mat4 rebuilt;
        Mat4::createRotation(rot, &rebuilt);
        EXPECT_TRUE(matNear(rebuilt, r, 2e-4f));
    }
}

// ---------------------------------------------------------------- affine transforms

TEST(AffineTransformTest, PointAndRect)
{
    // Scale 2 on x, then a translation.
    const AffineTransform t{2.0f, 0.0f, 0.0f, 1.0f, 5.0f, -3.0f};
    // x is 2 * 1 + 5 = 7 and y is 2 - 3 = -1.
    EXPECT_EQ(gx::pointApplyAffineTransform(Vec2(1.0f, 2.0f), t), Vec2(7.0f, -1.0f));

    // A quarter turn: (x, y) -> (-y, x).
    const AffineTransform rot{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(gx::pointApplyAffineTransform(Vec2(1.0f, 0.0f), rot), Vec2(0.0f, 1.0f));
    // x from 1 to 4 and y from 2 to 6 turn into x from -6 to -2 and y from 1 to 4. Width and
    // height change places, and the origin is the new minimum corner, not the turned old one.
    const Rect box = gx::rectApplyAffineTransform(Rect(1.0f, 2.0f, 3.0f, 4.0f), rot);
    EXPECT_TRUE(box.equals(Rect(-6.0f, 1.0f, 4.0f, 3.0f)));

    // 45 degrees: the box around a rotated square grows.
    const float c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    const Rect diamond = gx::rectApplyAffineTransform(Rect(0.0f, 0.0f, 1.0f, 1.0f), {c, s, -s, c, 0.0f, 0.0f});
    // The corners go to (0, 0), (c, s), (-s, c) and (c - s, s + c). x therefore runs from -s to c
    // and y from 0 to s + c, about 1.414 each way.
    EXPECT_NEAR(diamond.origin.x, -s, 1e-6f);
    EXPECT_NEAR(diamond.origin.y, 0.0f, 1e-6f);
    EXPECT_NEAR(diamond.size.width, 2 * c, 1e-6f);
    EXPECT_NEAR(diamond.size.height, 2 * c, 1e-6f);

    // Double precision inside: large translations and small offsets survive.
    const AffineTransform far{1.0f, 0.0f, 0.0f, 1.0f, 16777216.0f, 0.0f};
    const Vec2 p = gx::pointApplyAffineTransform(Vec2(-16777215.0f, 0.0f), far);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(AffineTransformTest, ConcatAndInvert)
{
    const AffineTransform t{1.5f, 0.5f, -0.25f, 2.0f, 10.0f, -4.0f};
    const AffineTransform& id = AffineTransform::IDENTITY;

    // The identity on either side must leave all six values exactly equal, so concatenating with
    // it costs no precision.
    const AffineTransform ti = gx::affineTransformConcat(t, id);
    const AffineTransform it = gx::affineTransformConcat(id, t);
    for (const AffineTransform& r : {ti, it}) {
        EXPECT_EQ(r.a, t.a);
        EXPECT_EQ(r.b, t.b);
        EXPECT_EQ(r.c, t.c);
        EXPECT_EQ(r.d, t.d);
        EXPECT_EQ(r.tx, t.tx);
        EXPECT_EQ(r.ty, t.ty);
    }

    // The determinant is 1.5 * 2 - 0.5 * (-0.25) = 3.125, well away from 0, so the inverse exists.
    const AffineTransform inv = gx::affineTransformInvert(t);
    for (const AffineTransform& r : {gx::affineTransformConcat(t, inv), gx::affineTransformConcat(inv, t)}) {
        EXPECT_NEAR(r.a, 1.0f, 1e-6f);
        EXPECT_NEAR(r.b, 0.0f, 1e-6f);
        EXPECT_NEAR(r.c, 0.0f, 1e-6f);
        EXPECT_NEAR(r.d, 1.0f, 1e-6f);
        // The offsets are sums of larger products than the other four elements, so they get a
        // wider bound.
        EXPECT_NEAR(r.tx, 0.0f, 1e-5f);
        EXPECT_NEAR(r.ty, 0.0f, 1e-5f);
    }

    // Concat is "t1 then t2": applying the result equals applying t1, then t2.
    const AffineTransform t2{0.0f, 1.0f, -1.0f, 0.0f, 3.0f, 7.0f};
    const Vec2 p(2.0f, -1.0f);
    // t takes (2, -1) to (13.25, -5), and t2 takes that to (8, 20.25). The opposite order gives a
    // different point, so swapped arguments would be found.
    const Vec2 stepwise = gx::pointApplyAffineTransform(gx::pointApplyAffineTransform(p, t), t2);
    const Vec2 combined = gx::pointApplyAffineTransform(p, gx::affineTransformConcat(t, t2));
    EXPECT_NEAR(stepwise.x, combined.x, 1e-5f);
    EXPECT_NEAR(stepwise.y, combined.y, 1e-5f);
}

TEST(AffineTransformTest, FromMat4AgreesWithMatrixOnThePlane)
{
    Mat4 m;
    m.translate(10.0f, 20.0f, 0.0f);
    m.rotateZ(0.6f);
    m.scale(2.0f, 0.5f, 1.0f);
    AffineTransform t;
    gx::mat4ToAffineTransform(m, &t);
    // Only x and y of the first two columns and of the translation are taken over. The matrix here
    // neither tilts out of the plane nor has perspective, so nothing is lost for points at z = 0.
    EXPECT_EQ(t.a, m.m[0]);
    EXPECT_EQ(t.b, m.m[1]);
    EXPECT_EQ(t.c, m.m[4]);
    EXPECT_EQ(t.d, m.m[5]);
    EXPECT_EQ(t.tx, m.m[12]);
    EXPECT_EQ(t.ty, m.m[13]);

    // The origin tests the translation alone, (1, 0) adds the first column, and the last point
    // uses both columns.
    for (const Vec2& p : {Vec2(0, 0), Vec2(1, 0), Vec2(-3, 4.5f)}) {
        Vec3 viaMatrix;
        m.transformPoint(Vec3(p.x, p.y, 0.0f), &viaMatrix);
        const Vec2 viaAffine = gx::pointApplyAffineTransform(p, t);
        EXPECT_NEAR(viaAffine.x, viaMatrix.x, 1e-5f);
        EXPECT_NEAR(viaAffine.y, viaMatrix.y, 1e-5f);
    }
}

}  // namespace math_test
