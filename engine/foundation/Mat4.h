// The 4 x 4 matrix of the engine's transforms and projections.
#pragma once

#include "foundation/Quaternion.h"
#include "foundation/Vec3.h"
#include "foundation/Vec4.h"

namespace gx {

// A 4 x 4 float matrix in column-major order, as OpenGL ES expects:
// m[0..3] is the first column and m[12], m[13], m[14] the translation.
// Points are column vectors: a point v transforms as M x v.
// Every function taking a destination accepts one of its operands as it.
class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Sixteen floats in column-major order.
    explicit Mat4(const float* mat) { set(mat); }

    void set(const float* mat);
    void setIdentity() { *this = IDENTITY; }
    void setZero();
    bool isIdentity() const { return *this == IDENTITY; }

    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // fieldOfView in degrees. Leaves dst untouched when half the field of view
    // is a multiple of 90 degrees (0 and 180 among them).
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Mat4* dst);
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst) { createScale(scale.x, scale.y, scale.z, dst); }
    static void createRotation(const Quaternion& q, Mat4* dst);
    // Rotations of angle radians, counter-clockwise about the axis.
    static void createRotationX(float angle, Mat4* dst);
    static void createRotationY(float angle, Mat4* dst);
    static void createRotationZ(float angle, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& t, Mat4* dst) { createTranslation(t.x, t.y, t.z, dst); }

    float determinant() const;

    // Splits into scale, rotation and translation; any output may be null.
    // False when the rotation is asked for and an axis has (nearly) zero
    // length; scale and translation are written even then.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    void getScale(Vec3* scale) const { decompose(scale, nullptr, nullptr); }
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

    // Inverts in place. False, and the matrix unchanged, when it is singular.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix is singular.
    Mat4 getInversed() const;

    void transpose();
    Mat4 getTransposed() const { Mat4 t(*this); t.transpose(); return t; }

    // this = this x mat.
    void multiply(const Mat4& mat) { multiply(*this, mat, this); }
    // dst = m1 x m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    // Every element times scalar.
    void multiply(float scalar) { multiply(*this, scalar, this); }
    static void multiply(const Mat4& mat, float scalar, Mat4* dst);

    // this = this x T(x, y, z), this x S(x, y, z), this x R.
    void translate(float x, float y, float z);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }
    void scale(float x, float y, float z);
    void scale(float s) { scale(s, s, s); }
    void scale(const Vec3& s) { scale(s.x, s.y, s.z); }
    void rotate(const Quaternion& q);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);

    // dst = the first three components of M x (x, y, z, w).
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;
    // dst = M x (v, 0): a direction, unaffected by the translation.
    void transformVector(const Vec3& v, Vec3* dst) const { transformVector(v.x, v.y, v.z, 0.0f, dst); }
    void transformVector(Vec3* v) const { transformVector(v->x, v->y, v->z, 0.0f, v); }
    // v = M x v.
    void transformVector(Vec4* v) const { transformVector(*v, v); }
    // dst = M x v.
    void transformVector(const Vec4& v, Vec4* dst) const;
    // dst = M x (p, 1): a point, moved by the translation.
    void transformPoint(const Vec3& p, Vec3* dst) const { transformVector(p.x, p.y, p.z, 1.0f, dst); }
    void transformPoint(Vec3* p) const { transformVector(p->x, p->y, p->z, 1.0f, p); }

    Mat4 operator*(const Mat4& mat) const { Mat4 r; multiply(*this, mat, &r); return r; }
    Mat4& operator*=(const Mat4& mat) { multiply(mat); return *this; }
    Vec4 operator*(const Vec4& v) const { Vec4 r; transformVector(v, &r); return r; }
    // Element-wise exact comparison.
    bool operator==(const Mat4& mat) const;
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;

private:
    struct ZeroTag {};
    constexpr explicit Mat4(ZeroTag) : m{} {}
};

inline constexpr Mat4 Mat4::IDENTITY{};
inline constexpr Mat4 Mat4::ZERO{Mat4::ZeroTag{}};

// Inline: culling and batching transform a point per node and frame.
namespace detail {
// out[r] = m[r] x + m[4 + r] y + m[8 + r] z + m[12 + r] w, summed in that order.
inline void transformSums(const float* m, float x, float y, float z, float w, float* out)
{
    for (int r = 0; r < 4; ++r) {
        float sum = m[r] * x;
        sum += m[4 + r] * y;
        sum += m[8 + r] * z;
        sum += m[12 + r] * w;
        out[r] = sum;
    }
}
} // namespace detail

inline void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const
{
    float out[4];
    detail::transformSums(m, x, y, z, w, out);
    dst->set(out[0], out[1], out[2]);
}

inline void Mat4::transformVector(const Vec4& v, Vec4* dst) const
{
    float out[4];
    detail::transformSums(m, v.x, v.y, v.z, v.w, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

} // namespace gx
