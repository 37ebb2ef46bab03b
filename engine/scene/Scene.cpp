/*
 * Draws a tree of nodes once per visible camera and steps the physics and navigation attached to
 * it. render works through a sorted copy of the camera list: for each camera it loads the
 * matrices, visits the tree and has the renderer draw before the next camera's turn. A last pass
 * may add the 3-D physics debug lines. _cameras holds bare pointers, so the destructor cuts each
 * camera's link back to the scene. The 2-D world is owned outright, while the 3-D world, its debug
 * camera and the navigation mesh are counted references.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/Mat4.h"
#include "foundation/StringUtils.h"
#include "foundation/Vector.h"
#include "platform/GLView.h"
#include "scene/Camera.h"
#include "renderer/Renderer.h"
#include "scene/physics/NavMesh.h"
#include "scene/physics/Physics3DWorld.h"
#include "scene/physics/PhysicsWorld2D.h"

namespace gx {

Scene::Scene()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    _defaultCamera = Camera::create();
    if (_defaultCamera)
        addChild(_defaultCamera);

    if (_eventDispatcher) {
        // The callback captures this, so the listener has to be removed before the scene is gone.
        // The extra reference keeps the pointer valid for the destructor even if the dispatcher
        // has dropped the listener by then.
        _projectionListener = _eventDispatcher->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [this](EventCustom* event) { handleProjectionChange(event); });
        if (_projectionListener)
            _projectionListener->retain();
    }

    Camera::setVisitingCamera(nullptr);
}

Scene::~Scene()
{
    if (_physics3DWorld)
        _physics3DWorld->release();
    if (_physics3DDebugCamera)
        _physics3DDebugCamera->release();
    if (_navMesh)
        _navMesh->release();
    _physics3DWorld = nullptr;
    _physics3DDebugCamera = nullptr;
    _navMesh = nullptr;
    delete _physicsWorld2D;
    _physicsWorld2D = nullptr;
    if (_projectionListener) {
        if (_eventDispatcher)
            _eventDispatcher->removeEventListener(_projectionListener);
        _projectionListener->release();
        _projectionListener = nullptr;
    }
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
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const
{
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::handleProjectionChange(EventCustom* /*event*/)
{
    if (_defaultCamera)
        _defaultCamera->initDefault();
}

// --- cameras -----------------------------------------------------------------------

const std::vector<Camera*>& Scene::getCameras()
{
    // Sorts on demand, so several changes of order cost one sort. Cameras entered as A, B, C with
    // render orders 1, 0, 1 come out as B, A, C: the stable sort leaves A before C.
    if (_cameraOrderDirty) {
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void Scene::removeAllChildrenWithCleanup(bool cleanup)
{
    // The extra reference carries the camera through the removal, which may drop the last other
    // one; it is given back once the camera has a parent again.
    Camera* camera = _defaultCamera;
    if (camera)
        camera->retain();
    Node::removeAllChildrenWithCleanup(cleanup);
    if (camera) {
        // Unless someone has given it another parent meanwhile.
        if (!camera->getParent())
            addChild(camera);
        camera->release();
    }
}

// --- rendering ---------------------------------------------------------------------

void Scene::render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection)
{
    // The single view is an array of one: with a count of 1 the loops read index 0 and nothing
    // beyond it.
    render(renderer, &eyeTransform, eyeProjection, 1);
}

void Scene::render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                   unsigned int multiViewCount)
{
    Director* director = Director::getInstance();
    const Mat4& transform = getNodeToParentTransform();

    // Retained for the loop: a pass may remove a camera from the scene.
    const std::vector<Camera*>& sceneCameras = getCameras();
    Vector<Camera*> cameras(sceneCameras.size());
    for (Camera* camera : sceneCameras)
        cameras.pushBack(camera);

    // Ends up as the last visible camera with the default flag, the fallback for the debug pass
    // below. It stays null when each such camera is hidden.
    Camera* defaultFlagCamera = nullptr;
    for (Camera* camera : cameras) {
        if (!camera->isVisible())
            continue;

        Camera::setVisitingCamera(camera);
        if (camera->getCameraFlag() == Camera::FLAG_DEFAULT)
            defaultFlagCamera = camera;

        for (unsigned int i = 0; i < multiViewCount; ++i) {
            // The inverse cancels the camera's own projection P: (E * P^-1) * P leaves the eye's
            // projection E. Both additional matrices must be set before getViewProjectionMatrix is
            // read below.
            if (eyeProjections)
                camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInversed());
            if (eyeTransforms)
                camera->setAdditionalTransform(eyeTransforms[i].getInversed());
            // One push per view, matched by the pops at the end of the pass; an exit between them
            // would leave the director's stacks unbalanced.
            director->pushProjectionMatrix(i);
            director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
        }

        camera->apply();
        camera->clearBackground();

        visit(renderer, transform, 0);

        // Queued before renderer->render, so the mesh lines are drawn with this camera's matrices
        // and frame buffer still in place.
        if (_navMesh && _navMeshDebugCamera == camera)
            _navMesh->debugDraw(renderer);

        // Each pass reaches the frame buffer before the next one starts.
        renderer->render();

        camera->restore();

        for (unsigned int i = 0; i < multiViewCount; ++i)
            director->popProjectionMatrix(i);
    }

    // The 3-D physics world's debug lines get a pass of their own.
    if (_physics3DWorld && _physics3DWorld->isDebugDrawEnabled()) {
        // With neither a debug camera nor a visible default-flag camera the lines are left out.
        Camera* camera = _physics3DDebugCamera ? _physics3DDebugCamera : defaultFlagCamera;
        if (camera) {
            Camera::setVisitingCamera(camera);
            for (unsigned int i = 0; i < multiViewCount; ++i) {
                if (eyeProjections)
                    camera->setAdditionalProjection(eyeProjections[i] * camera->getProjectionMatrix().getInversed());
                if (eyeTransforms)
                    camera->setAdditionalTransform(eyeTransforms[i].getInversed());
                director->pushProjectionMatrix(i);
                director->loadProjectionMatrix(camera->getViewProjectionMatrix(), i);
            }
            camera->apply();
            camera->clearBackground();
            _physics3DWorld->debugDraw(renderer);
            renderer->render();
            camera->restore();
            for (unsigned int i = 0; i < multiViewCount; ++i)
                director->popProjectionMatrix(i);
        }
    }

    // Code that runs outside a pass must not see the last camera as current; Sprite::draw, for
    // one, skips culling when this is null.
    Camera::setVisitingCamera(nullptr);
}

// --- physics and navigation hooks ------------------------------------------------

void Scene::stepPhysicsAndNavigation(float deltaTime)
{
    if (_physicsWorld2D && _physicsWorld2D->isAutoStep())
        _physicsWorld2D->update(deltaTime, false);
    // Kept alive through their steps, whose callbacks may detach them.
    if (DynamicsWorld3D* world = _physics3DWorld) {
        // The local pointer matters as much as the reference: a callback may replace the member,
        // and the release must reach the world that was retained.
        world->retain();
        world->stepSimulate(deltaTime);
        world->release();
    }
    if (NavigationMesh* navMesh = _navMesh) {
        navMesh->retain();
        navMesh->update(deltaTime);
        navMesh->release();
    }
}

void Scene::setPhysicsWorld2D(PhysicsWorld2D* world)
{
    // Setting the same world again must stop here, or the delete below would destroy the world
    // about to be stored.
    if (world == _physicsWorld2D)
        return;
    delete _physicsWorld2D;
    _physicsWorld2D = world;
}

void Scene::setPhysics3DWorld(DynamicsWorld3D* world)
{
    assignRetained(_physics3DWorld, world);
}

void Scene::setPhysics3DDebugCamera(Camera* camera)
{
    assignRetained(_physics3DDebugCamera, camera);
}

void Scene::setNavMesh(NavigationMesh* navMesh)
{
    assignRetained(_navMesh, navMesh);
}

Scene* sceneOf(Node* node)
{
    if (!node)
        return nullptr;
    if (auto* scene = dynamic_cast<Scene*>(node))
        return scene;
    return node->getScene();
}

}  // namespace gx
