/*
 * Converts between the engine's column-major matrix and Bullet's transform; Bullet's basis
 * constructor takes rows, so its first three arguments are elements 0, 4 and 8.
 */
#include "scene/physics/Physics3DHelper.h"

namespace gx {

btTransform mat4ToBulletTransform(const Mat4& m)
{
    const btMatrix3x3 basis(m.m[0], m.m[4], m.m[8], m.m[1], m.m[5], m.m[9], m.m[2], m.m[6], m.m[10]);
    return btTransform(basis, btVector3(m.m[12], m.m[13], m.m[14]));
}

Mat4 bulletTransformToMat4(const btTransform& transform)
{
    Mat4 result;
    btScalar values[16];
    transform.getOpenGLMatrix(values);
    for (int i = 0; i < 16; ++i)
        result.m[i] = static_cast<float>(values[i]);
    return result;
}

}  // namespace gx
