// The root node of one screen.
#pragma once

#include <vector>

#include "scene/Node.h"

namespace gx {

class Camera;
class Mat4;
class Renderer;

// The director runs one scene at a time and has it render itself once per
// frame through the GL view. A scene makes its default camera (its first
// child); cameras join its camera list when they enter it.
class Scene : public Node {
public:
    // A new autoreleased scene, or null.
    static Scene* create();

    ~Scene() override;

    bool init() override;

    // Renders the scene for one view.
    virtual void render(Renderer* renderer, const Mat4& eyeTransform, const Mat4* eyeProjection = nullptr);
    // Renders the scene for `multiViewCount` views (eyeProjections may be
    // null).
    virtual void render(Renderer* renderer, const Mat4* eyeTransforms, const Mat4* eyeProjections,
                        unsigned int multiViewCount);

    // Steps the attached physics worlds and navigation mesh; none can be
    // attached yet.
    void stepPhysicsAndNavigation(float deltaTime);

    // The cameras that entered the scene (not retained), in render order;
    // equal orders keep their order of entry.
    const std::vector<Camera*>& getCameras();
    // The camera the scene made for itself.
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // The camera list is re-sorted at the next getCameras.
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

protected:
    Scene();

private:
    friend class Camera;

    std::vector<Camera*> _cameras;
    Camera* _defaultCamera = nullptr;
    bool _cameraOrderDirty = true;
};

}  // namespace gx
