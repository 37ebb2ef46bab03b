/*
 * Keeps a camera's scene pointer and the scene's camera list in step, and holds the process-wide
 * visiting camera and default viewport. Entering and leaving the scene graph and destruction all
 * go through attachToScene, the one place here that edits the list. Changes that affect drawing
 * order only mark the scene's order dirty; no sorting happens here.
 */
#include "renderer/Camera.h"

#include <algorithm>
#include <new>

#include "foundation/Director.h"
#include "platform/GLView.h"
#include "scene/Scene.h"

namespace gx {

namespace {

// Not retained; the destructor clears it if that camera dies.
Camera* s_visitingCamera = nullptr;
experimental::Viewport s_defaultViewport;

}  // namespace

Camera* Camera::create()
{
    auto* camera = new (std::nothrow) Camera();
    if (!camera)
        return nullptr;
    camera->initDefault();
    camera->autorelease();
    // The depth field starts at -1, so this is a real change; with no scene yet, nothing is marked
    // dirty.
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
}

const experimental::Viewport& Camera::getDefaultViewport()
{
    return s_defaultViewport;
}

void Camera::setDefaultViewport(const experimental::Viewport& viewport)
{
    s_defaultViewport = viewport;
}

Camera::Camera() = default;

Camera::~Camera()
{
    // The scene's list holds bare pointers, so the camera must leave it before it is gone.
    attachToScene(nullptr);
    if (s_visitingCamera == this)
        s_visitingCamera = nullptr;
}

bool Camera::initDefault()
{
    // The view and projection matrices come with the rendering passes.
    return true;
}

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
    // Depth -1 gives 32511, depth 0 gives 32512.
    return 127 * 256 + _depth;
}

void Camera::onEnter()
{
    // A camera already attached to a scene stays with it.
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

void Camera::attachToScene(Scene* scene)
{
    if (scene == _scene)
        return;
    if (_scene) {
        auto& cameras = _scene->_cameras;
        cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
            scene->setCameraOrderDirty();
        }
    }
}

// Defined here rather than with the GL view: the platform layer sits below
// the cameras.
void GLView::setViewPortInPoints(float x, float y, float w, float h)
{
    // With scale 2 and origin 10, x = 5 and w = 100 become 20 and 200: the origin shifts
    // positions, not sizes.
    Camera::setDefaultViewport(experimental::Viewport(x * _scaleX + _viewPortRect.origin.x,
                                                      y * _scaleY + _viewPortRect.origin.y, w * _scaleX,
                                                      h * _scaleY));
}

}  // namespace gx
