#include "scene/Scene.h"

#include <algorithm>
#include <new>

#include "foundation/Mat4.h"
#include "platform/GLView.h"
#include "renderer/Camera.h"

namespace gx {

Scene::Scene()
{
    _defaultCamera = Camera::create();
    if (_defaultCamera)
        addChild(_defaultCamera);
    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene()
{
    // The cameras outlive the list (the children go with the node part).
    for (Camera* camera : _cameras)
        camera->_scene = nullptr;
    _cameras.clear();
}

Scene* Scene::create()
{
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init()
{
    return true;
}

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* /*renderer*/, const Mat4* /*eyeTransforms*/, const Mat4* /*eyeProjections*/,
                   unsigned int /*multiViewCount*/)
{
    // A scene renders once per camera; no camera can be made yet.
}

void Scene::stepPhysicsAndNavigation(float /*deltaTime*/) {}

const std::vector<Camera*>& Scene::getCameras()
{
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

// Defined here rather than with the GL view: the platform layer sits below
// the scene graph.
void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene)
        scene->render(renderer, Mat4::IDENTITY, nullptr);
}

}  // namespace gx
