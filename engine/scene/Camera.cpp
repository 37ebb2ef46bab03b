/*
 * Supplies the view, projection and GL target of one rendering pass. A new projection, or a camera
 * move noticed by computeViewMatrix, raises _viewProjectionDirty, and getViewProjectionMatrix
 * multiplies the two again when it finds the flag set. Projecting and unprojecting points both
 * start from that product. For a pass, apply binds the frame buffer and saves the GL viewport, and
 * restore must follow on the same camera to put both back. attachToScene keeps _scene and the
 * scene's camera list in step, and changes of depth or frame buffer mark that list's order dirty.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/Director.h"
#include "foundation/Quaternion.h"
#include "foundation/Vec4.h"
#include "platform/GLView.h"
#include "renderer/CameraBackgroundBrush.h"
#include "renderer/FrameBuffer.h"
#include "scene/Scene.h"

namespace gx {

namespace {

Camera* s_visitingCamera = nullptr;

}  // namespace

// --- process-wide ------------------------------------------------------------------

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    // The depth starts at -1, so this call does change it; no scene is attached yet, so no order
    // is marked dirty.
    camera->setDepth(0);
    return camera;
}

Camera* Camera::getDefaultCamera()
{
    Scene* scene = Director::getInstance()->getRunningScene();
    return scene ? scene->getDefaultCamera() : nullptr;
}

Camera* Camera::getVisitingCamera()
{
    return s_visitingCamera;
}

void Camera::setVisitingCamera(Camera* camera)
{
    s_visitingCamera = camera;
    // The renderer reads the current view from RenderView, so both records have to change
    // together.
    RenderView::setCurrent(camera);
}

const experimental::Viewport& Camera::getDefaultViewport()
{
    return GLView::getDefaultViewport();
}

void Camera::setDefaultViewport(const experimental::Viewport& viewport)
{
    GLView::setDefaultViewport(viewport);
}

// --- construction ------------------------------------------------------------------

Camera::Camera()
{
    _brush = CameraBackgroundBrush::createDepth(1.0f);
    if (_brush)
        _brush->retain();
}

Camera::~Camera()
{
    // Without this the scene's camera list would keep a pointer to a destroyed camera.
    attachToScene(nullptr);
    // (RenderView's destructor stops it being the current view.)
    if (s_visitingCamera == this)
        s_visitingCamera = nullptr;
    if (_brush)
        _brush->release();
    if (_frameBuffer)
        _frameBuffer->release();
}

bool Camera::initDefault()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSize();
    // Without a window there is nothing to look at; the director's
    // projection change sets the camera up once there is one.
    if (size.width <= 0.0f || size.height <= 0.0f)
        return true;

    switch (director->getProjection()) {
    case Director::Projection::ThreeD: {
        const float zEye = director->getZEye();
        _fieldOfView = 60.0f;
        _aspectRatio = size.width / size.height;
        _nearPlane = 10.0f;
        // Puts the far plane half a window height behind z = 0: with a height of 640 it lies at z
        // = -320.
        _farPlane = zEye + size.height * 0.5f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        _type = Type::PERSPECTIVE;
        // The position must be set before faceTowards, which takes its viewing direction from it.
        setPosition3D(Vec3(size.width * 0.5f, size.height * 0.5f, zEye));
        faceTowards(Vec3(size.width * 0.5f, size.height * 0.5f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case Director::Projection::TwoD:
        _zoom[0] = size.width;
        _zoom[1] = size.height;
        _nearPlane = -1024.0f;
        _farPlane = 1024.0f;
        Mat4::createOrthographicOffCenter(0.0f, _zoom[0], 0.0f, _zoom[1], _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        _type = Type::ORTHOGRAPHIC;
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        // Clears a rotation left by an earlier faceTowards, so the orthographic view looks
        // straight along z.
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    case Director::Projection::Custom:
        break;
    }
    return true;
}

// --- matrices ----------------------------------------------------------------------

const Mat4& Camera::computeViewMatrix()
{
    // No node moved since the last time: the camera's world transform, and
    // so its view, are the same (culling asks once per sprite).
    const uint64_t generation = Node::getTransformGeneration();
    if (_viewKnown && generation == _viewGeneration)
        return _view;
    _viewKnown = true;
    _viewGeneration = generation;
    const Mat4 viewInv = getNodeToWorldTransform();
    // The generation also changes when other nodes move, so the transform itself is compared
    // before paying for an inverse and a new view-projection product.
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(_viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix()
{
    // Must run before the flag is tested, because it is what raises the flag after the camera has
    // moved.
    computeViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        Mat4::multiply(_projection, _view, &_viewProjection);
    }
    return _viewProjection;
}

void Camera::setAdditionalProjection(const Mat4& matrix)
{
    // Calls accumulate: A and then B leave B x A x projection, until initDefault builds a 2D or 3D
    // projection afresh.
    _projection = matrix * _projection;
    _viewProjectionDirty = true;
    getViewProjectionMatrix();
}

void Camera::faceTowards(const Vec3& target, const Vec3& up)
{
    Vec3 upv = up;
    upv.normalize();
    // The axis points from the target back to the camera, as the camera looks along its negative
    // z. The target must be in the same space as the camera's position, that of its parent. From
    // (0, 0, 10) towards the origin with up (0, 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y is (0,
    // 1, 0): no rotation.
    Vec3 zaxis = getPosition3D() - target;
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    // The y axis is derived again from the other two, so the three stay perpendicular even when
    // `up` is tilted towards the target.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    Mat4 rotation;
    // Each axis fills one column of the column-major matrix.
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0.0f;

    Quaternion quat;
    Quaternion::createFromRotationMatrix(rotation, &quat);
    quat.normalize();
    setRotationQuat(quat);
}

Vec2 Camera::projectToWindow(const Vec3& point)
{
    return projectThrough(getViewProjectionMatrix(), point, Director::getInstance()->getWinSize());
}

Vec3 Camera::unproject(const Vec3& point)
{
    return unprojectInViewport(Director::getInstance()->getWinSize(), point);
}

Vec3 Camera::unprojectInViewport(const Size& size, const Vec3& point)
{
    // Maps the window point to the -1 to 1 cube: in a size of 800 x 600, (400, 150, 0.5) becomes
    // (0, -0.5, 0).
    const Vec4 ndc(point.x / size.width * 2.0f - 1.0f, point.y / size.height * 2.0f - 1.0f, point.z * 2.0f - 1.0f,
                   1.0f);
    const Mat4 inverse = getViewProjectionMatrix().getInversed();
    Vec4 r;
    inverse.transformVector(ndc, &r);
    // Undoes the perspective divide; a w of 0 leaves the coordinates undivided.
    if (r.w != 0.0f) {
        r.x /= r.w;
        r.y /= r.w;
        r.z /= r.w;
    }
    return Vec3(r.x, r.y, r.z);
}

bool Camera::isDefaultView() const
{
    return this == getDefaultCamera();
}

float Camera::viewDepthOf(const Mat4& modelView)
{
    // The view matrix is the inverse of the node-to-world transform.
    const Mat4& view = computeViewMatrix();
    // Takes the matrix's translation as a world position and computes its view-space z, negated
    // because the camera looks along negative z. For an unrotated camera at z = 500 and a node at
    // z = 0, v[10] is 1 and v[14] is -500, so the answer is 500.
    const float* v = view.m;
    const float x = modelView.m[12];
    const float y = modelView.m[13];
    const float z = modelView.m[14];
    return -(v[2] * x + v[6] * y + v[10] * z + v[14]);
}

// --- order, brush, frame buffer ----------------------------------------------------

void Camera::setDepth(int8_t depth)
{
    if (_depth == depth)
        return;
    _depth = depth;
    if (_scene)
        _scene->setCameraOrderDirty();
}

int Camera::getRenderOrder() const
{
    // The factor 256 spans the whole int8_t range of depths, so ids do not overlap: id 3 at depth
    // 127 gives 895 and id 4 at depth -128 gives 896. Screen cameras start from 32512, after frame
    // buffers with ids below 127.
    const int high = _frameBuffer ? static_cast<int>(_frameBuffer->getFID()) * 256 : 127 * 256;
    return high + _depth;
}

void Camera::setBackgroundBrush(CameraBackgroundBrush* brush)
{
    if (brush == _brush)
        return;
    // Retained before the old brush is released, in case the old one held the last reference to
    // it.
    if (brush)
        brush->retain();
    if (_brush)
        _brush->release();
    _brush = brush;
}

void Camera::setFrameBuffer(experimental::FrameBuffer* frameBuffer)
{
    if (frameBuffer == _frameBuffer)
        return;
    if (frameBuffer)
        frameBuffer->retain();
    if (_frameBuffer)
        _frameBuffer->release();
    _frameBuffer = frameBuffer;
    // The frame buffer id is part of the render order.
    if (_scene)
        _scene->setCameraOrderDirty();
}

// --- the pass ----------------------------------------------------------------------

void Camera::apply()
{
    _viewProjectionUpdated = _transformUpdated;
    if (_frameBuffer)
        _frameBuffer->bindForDrawing();
    setGLViewport();
}

void Camera::setGLViewport()
{
    // There is one saved viewport per camera, so a second call before restore overwrites the
    // values to go back to.
    glGetIntegerv(GL_VIEWPORT, _oldViewport);
    if (_frameBuffer) {
        // The fractions are scaled to the buffer's size: a left of 0.5 in a buffer 512 wide starts
        // at 256.
        const float width = static_cast<float>(_frameBuffer->getWidth());
        const float height = static_cast<float>(_frameBuffer->getHeight());
        glViewport(static_cast<GLint>(_viewport.left * width), static_cast<GLint>(_viewport.bottom * height),
                   static_cast<GLsizei>(_viewport.width * width), static_cast<GLsizei>(_viewport.height * height));
    } else {
        // The screen viewport is already in pixels and is used unscaled; _viewport plays no part
        // here.
        const experimental::Viewport& screen = GLView::getDefaultViewport();
        glViewport(static_cast<GLint>(screen.left), static_cast<GLint>(screen.bottom),
                   static_cast<GLsizei>(screen.width), static_cast<GLsizei>(screen.height));
    }
}

void Camera::restore()
{
    if (_frameBuffer)
        _frameBuffer->bindPrevious();
    glViewport(_oldViewport[0], _oldViewport[1], _oldViewport[2], _oldViewport[3]);
}

void Camera::clearBackground()
{
    if (_brush)
        _brush->paint(this);
}

// --- the node ----------------------------------------------------------------------

void Camera::onEnter()
{
    // A camera attached to a scene by hand beforehand keeps that scene.
    if (!_scene) {
        if (Scene* scene = getScene())
            attachToScene(scene);
    }
    Node::onEnter();
}

void Camera::onExit()
{
    attachToScene(nullptr);
    Node::onExit();
}

void Camera::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Read before the base visit, so it tells the state at the start of this visit.
    _viewProjectionUpdated = _transformUpdated;
    Node::visit(renderer, parentTransform, parentFlags);
}

void Camera::attachToScene(Scene* scene)
{
    if (scene == _scene)
        return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        // Removal keeps the remaining cameras in their relative order, so the order is not marked
        // dirty here.
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        // Guards against a duplicate entry, with which the camera would be in the list twice.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

}  // namespace gx
