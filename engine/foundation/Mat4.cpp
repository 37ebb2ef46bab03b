/*
 * Builds, combines, inverts and splits the matrices that place, view and project points. The
 * static builders write into dst, while translate, scale and the rotate methods build such a
 * matrix and multiply it onto the right of this one, so the step added last acts on a point first.
 * Products go through multiplyMatrices; determinant, decompose and inverse share the 2 x 2 minors.
 * Angles are in radians except the field of view.
 */
#include "foundation/Mat4.h"

#include <cmath>
#include <cstring>

namespace gx {

namespace {

// dst[c*4 + r] = sum over k = 0..3 of a[k*4 + r] * b[c*4 + k], accumulated in
// the order k = 0, 1, 2, 3. dst may alias a or b.
void multiplyMatrices(const float* a, const float* b, float* dst)
{
    // Collected here first: when dst is a or b, writing to it directly would overwrite elements
    // that later sums still read.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = a[r] * b[c * 4];
            sum += a[4 + r] * b[c * 4 + 1];
            sum += a[8 + r] * b[c * 4 + 2];
            sum += a[12 + r] * b[c * 4 + 3];
            product[c * 4 + r] = sum;
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

} // namespace

void Mat4::set(const float* mat)
{
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::setZero()
{
    *this = ZERO;
}

bool Mat4::operator==(const Mat4& mat) const
{
    // The test is exact: 0 equals -0, a NaN makes a matrix unequal even to itself, and one
    // rounding error is enough to make isIdentity() false.
    for (int i = 0; i < 16; ++i)
        if (m[i] != mat.m[i])
            return false;
    return true;
}

// The view matrix moves eye to the origin and looks down -z. The axes fill the rows, which inverts
// their rotation, and the last column holds the eye's negated coordinates along them. With eye (0,
// 0, 5), target (0, 0, 0) and up (0, 1, 0), o[14] is -5, so the target lands at z = -5, in front
// of the camera.
void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst)
{
    Vec3 upAxis(up);
    upAxis.normalize();

    Vec3 zaxis;
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    // up must not be parallel to the viewing direction, or this product is zero and gives no x
    // axis. Another tilt only shortens it, which normalize() undoes.
    Vec3::cross(upAxis, zaxis, &xaxis);
    xaxis.normalize();

    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* o = dst->m;
    o[0] = xaxis.x;
    o[1] = yaxis.x;
    o[2] = zaxis.x;
    o[3] = 0.0f;

    o[4] = xaxis.y;
    o[5] = yaxis.y;
    o[6] = zaxis.y;
    o[7] = 0.0f;

    o[8] = xaxis.z;
    o[9] = yaxis.z;
    o[10] = zaxis.z;
    o[11] = 0.0f;

    o[12] = -Vec3::dot(xaxis, eye);
    o[13] = -Vec3::dot(yaxis, eye);
    o[14] = -Vec3::dot(zaxis, eye);
    o[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst)
{
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

// Clip w becomes -z through m[11], so the divide by w shrinks distant points and takes z = -zNear
// to -1 and z = -zFar to 1. With 90 degrees, zNear 1 and zFar 3, f is 1, m[10] is -2 and m[14] is
// -3: z = -3 gives (6 - 3) / 3 = 1. zNear and zFar must differ.
void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst)
{
    const float theta = fieldOfView * MATH_DEG_TO_RAD * 0.5f;
    if (std::fabs(std::fmod(theta, 1.5707964f)) < MATH_FLOAT_SMALL)
        return; // the tangent is zero or undefined
    const float f = 1.0f / std::tan(theta);
    const float r = 1.0f / (zFar - zNear);

    *dst = ZERO;
    dst->m[0] = (1.0f / aspectRatio) * f;
    dst->m[5] = f;
    dst->m[10] = -(zNear + zFar) * r;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * r;
}

// Maps the box linearly to -1..1 on each axis, with z = -zNear going to -1. For left 0 and right
// 800, m[0] is 0.0025 and m[12] is -1, so x = 800 gives 1. Opposite bounds must differ, as their
// difference is a divisor.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* dst)
{
    *dst = ZERO;
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

// Expects a unit quaternion; another length distorts the axes. A quarter turn about z has z = w =
// 0.7071, so zz2 and wz2 are 1 and the first column becomes (0, 1, 0): x turns to y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst)
{
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* o = dst->m;
    o[0] = 1.0f - yy2 - zz2;
    o[1] = xy2 + wz2;
    o[2] = xz2 - wy2;
    o[3] = 0.0f;

    o[4] = xy2 - wz2;
    o[5] = 1.0f - xx2 - zz2;
    o[6] = yz2 + wx2;
    o[7] = 0.0f;

    o[8] = xz2 + wy2;
    o[9] = yz2 - wx2;
    o[10] = 1.0f - xx2 - yy2;
    o[11] = 0.0f;

    o[12] = 0.0f;
    o[13] = 0.0f;
    o[14] = 0.0f;
    o[15] = 1.0f;
}

void Mat4::createRotationX(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[5] = c;
    dst->m[6] = s;
    dst->m[9] = -s;
    dst->m[10] = c;
}

void Mat4::createRotationY(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[2] = -s;
    dst->m[8] = s;
    dst->m[10] = c;
}

void Mat4::createRotationZ(float angle, Mat4* dst)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *dst = IDENTITY;
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst)
{
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

namespace {

// The twelve 2 x 2 minors of the upper (a) and lower (b) two rows of m.
struct Minors {
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]), a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]), a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]), b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]), b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14])
    {
    }

    // Each a minor meets the b minor built from the two remaining indices: a0, from 0 and 1, pairs
    // with b5, from 2 and 3.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

} // namespace

float Mat4::determinant() const
{
    return Minors(m).determinant();
}

// The scale is the lengths of the first three columns, and the rotation comes from those columns
// divided by it, so they should be perpendicular. A scale of (-2, 3, 4) has determinant -24 and
// comes back as (2, 3, -4) with a half turn about y, which is the same matrix.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);

    if (!scale && !rotation)
        return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix gets a negative z scale.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;

    if (scale)
        scale->set(scaleX, scaleY, scaleZ);

    if (!rotation)
        return true;

    // Tested before the divisions below; on failure rotation is left untouched.
    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE)
        return false;

    xaxis /= scaleX;
    yaxis /= scaleY;
    zaxis /= scaleZ;

    // For a rotation this sum is 4 * w * w, so s is 1 / (4w); the identity gives 4, s = 0.25 and w
    // = 1. Near a half turn w approaches zero, so the other branches start from the component with
    // the largest diagonal element, which keeps the square root away from zero.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_FLOAT_SMALL) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::inverse()
{
    const Minors k(m);
    const float det = k.determinant();
    // At the limit of 2e-37 the reciprocal below is about 5e36, still within float range. A
    // uniform scale of 0.001 has determinant 1e-9 and is inverted.
    if (std::fabs(det) <= MATH_TOLERANCE)
        return false;

    // The adjugate, built from the same minors.
    float adj[16];
    // The elements are computed from m, so m must stay as it is until set() below. For a scale of
    // (2, 4, 5) the determinant is 40 and adj[0] is 4 * 5 = 20, which ends as 0.5.
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    set(adj);
    multiply(1.0f / det);
    return true;
}

Mat4 Mat4::getInversed() const
{
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

void Mat4::transpose()
{
    const float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                         m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    set(t);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst)
{
    multiplyMatrices(m1.m, m2.m, dst->m);
}

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst)
{
    for (int i = 0; i < 16; ++i)
        dst->m[i] = mat.m[i] * scalar;
}

// Moves within the space the matrix already defines: on a matrix that scales by 2, translate(1, 0,
// 0) takes the origin to x = 2, not 1.
void Mat4::translate(float x, float y, float z)
{
    Mat4 t;
    createTranslation(x, y, z, &t);
    multiply(t);
}

void Mat4::scale(float x, float y, float z)
{
    Mat4 s;
    createScale(x, y, z, &s);
    multiply(s);
}

void Mat4::rotate(const Quaternion& q)
{
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::rotateX(float angle)
{
    Mat4 r;
    createRotationX(angle, &r);
    multiply(r);
}

void Mat4::rotateY(float angle)
{
    Mat4 r;
    createRotationY(angle, &r);
    multiply(r);
}

void Mat4::rotateZ(float angle)
{
    Mat4 r;
    createRotationZ(angle, &r);
    multiply(r);
}

} // namespace gx
