#include "scene/Scene.h"

#include <new>

#include "foundation/Mat4.h"
#include "platform/GLView.h"

namespace gx {

Scene::Scene() = default;

Scene::~Scene() = default;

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

// Defined here rather than with the GL view: the platform layer sits below
// the scene graph.
void GLView::renderScene(Scene* scene, Renderer* renderer)
{
    if (scene)
        scene->render(renderer, Mat4::IDENTITY, nullptr);
}

}  // namespace gx
