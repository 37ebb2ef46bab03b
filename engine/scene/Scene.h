// The root node of one screen.
#pragma once

#include <string>
#include <vector>

#include "scene/Node.h"

namespace gx {

class Camera;
class DynamicsWorld3D;
class EventCustom;
class EventListenerCustom;
class Mat4;
class NavigationMesh;
class PhysicsWorld2D;
class Renderer;

// The director runs one scene at a time and has it render itself once per
// frame through the GL view. A scene makes its default camera (its first
// child); cameras join its camera list when they enter it and leave it on
// exit. Each frame the scene renders once per visible camera, in render
// order: the camera becomes the visiting camera, its view-projection goes
// onto the director's projection stack, the camera prepares the frame buffer,
// the whole tree is visited and the renderer draws what was queued. The
// default camera follows the director's projection changes.
class Scene : public Node {
public:
    // A new autoreleased scene the size of the window, or null.
    static Scene* create();

    ~Scene() override;

    std::string getDescription() const override;

    // Content size = the director's window size.
    bool init() override;

    // Renders the scene for one view: `eyeTransform` is the inverse of the
    // cameras' additional transform, `eyeProjection` (may be null) the
    // projection the cameras take on.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    // Renders the scene for `multiViewCount` views, one projection stack of
    // the director each (eyeTransforms and eyeProjections may be null).
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

    // Steps what is attached, in this order: the 2-D physics world (while its
    // automatic stepping is on), the 3-D physics world, the navigation mesh.
    // The director calls it once per frame before the scene renders.
    void stepPhysicsAndNavigation(float deltaTime);

    // ---- physics and navigation hooks -----------------------------------
    // Attach worlds and meshes before the nodes that use them enter the
    // scene: their components register when they enter.

    // The scene owns the 2-D world: it deletes it with itself or when another
    // one is set.
    void setPhysicsWorld2D(PhysicsWorld2D* world);
    PhysicsWorld2D* getPhysicsWorld2D() const { return _physicsWorld2D; }
    // Retained. With debug drawing on, the world is drawn in an extra pass of
    // its debug camera (retained), or of the last camera with the default
    // flag when none is set.
    void setPhysics3DWorld(DynamicsWorld3D* world);
    DynamicsWorld3D* getPhysics3DWorld() const { return _physics3DWorld; }
    void setPhysics3DDebugCamera(Camera* camera);
    Camera* getPhysics3DDebugCamera() const { return _physics3DDebugCamera; }
    // Retained. With debug drawing on, the mesh is drawn in the pass of its
    // debug camera (not retained).
    void setNavMesh(NavigationMesh* navMesh);
    NavigationMesh* getNavMesh() const { return _navMesh; }
    void setNavMeshDebugCamera(Camera* camera) { _navMeshDebugCamera = camera; }
    Camera* getNavMeshDebugCamera() const { return _navMeshDebugCamera; }

    // The cameras that entered the scene (not retained), in render order;
    // equal orders keep their order of entry.
    const std::vector<Camera*>& getCameras();
    // The camera the scene made for itself.
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // The camera list is re-sorted at the next getCameras.
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    // Remove every child but the default camera, which is removed (and
    // cleaned up when asked) like the others and then added again.
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

protected:
    Scene();

    // Sets the default camera up again for the director's projection.
    void handleProjectionChange(EventCustom* event);

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
    EventListenerCustom* _projectionListener = nullptr;

    // Physics and navigation hooks.
    PhysicsWorld2D* _physicsWorld2D = nullptr;
    DynamicsWorld3D* _physics3DWorld = nullptr;
    Camera* _physics3DDebugCamera = nullptr;
    NavigationMesh* _navMesh = nullptr;
    Camera* _navMeshDebugCamera = nullptr;
};

// The scene a node belongs to (the node itself when it is one); null for
// null or a node outside any scene.
Scene* sceneOf(Node* node);

}  // namespace gx
