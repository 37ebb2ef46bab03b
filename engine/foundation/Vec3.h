// Vectors and points of three floats.
#pragma once

#include <cmath>

#include "foundation/MathBase.h"

namespace gx {

// A 3-D point or vector of three floats.
class Vec3 {
public:
    // Zero defaults make a default-constructed vector the origin.
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }
    void setZero() { x = y = z = 0.0f; }
    // Exact test with no tolerance: a tiny non-zero component makes it false, while -0.0f counts
    // as zero.
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // Skips the square root, so it is enough for comparing lengths as long as the other side is
    // squared too.
    float lengthSquared() const { return x * x + y * y + z * z; }
    float distance(const Vec3& v) const { return std::sqrt(distanceSquared(v)); }
    float distanceSquared(const Vec3& v) const
    {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return dx * dx + dy * dy + dz * dz;
    }

    // Scales to unit length; vectors shorter than MATH_TOLERANCE are left as they are.
    void normalize();
    // Works on a copy, so this vector stays unchanged; one too short to scale comes back as it
    // was.
    Vec3 getNormalized() const { Vec3 v(*this); v.normalize(); return v; }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // this x v.
    Vec3 cross(const Vec3& v) const { Vec3 r; cross(*this, v, &r); return r; }
    // dst = a x b; dst may be a or b.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    // dst = a - b.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst)
    {
        // Each component reads only its own inputs before being written, so dst may be a or b here
        // without temporaries.
        dst->x = a.x - b.x;
        dst->y = a.y - b.y;
        dst->z = a.z - b.z;
    }

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    // There is no check for zero: under IEEE floats, dividing by 0 gives infinities, or NaN for a
    // zero component.
    constexpr Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    // The factor is taken by value, so v *= v.x scales all components by the old x.
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison, so results that differ only by rounding are unequal, and a vector holding
    // NaN is not equal even to itself.
    constexpr bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const Vec3& v) const { return !(*this == v); }

    // Only declared here, since Vec3 is still incomplete inside its own body; the constexpr
    // definitions follow the class.
    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

// A free function, because a member operator cannot take the scalar on the left.
constexpr Vec3 operator*(float s, const Vec3& v) { return Vec3(v.x * s, v.y * s, v.z * s); }

// Being inline, these can be defined in a header that several source files include.
inline constexpr Vec3 Vec3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::ONE{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 Vec3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 Vec3::UNIT_Z{0.0f, 0.0f, 1.0f};

} // namespace gx
