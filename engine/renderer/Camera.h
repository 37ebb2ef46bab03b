// The camera: a node that supplies the view of one rendering pass.
#pragma once

#include <cstdint>

#include "foundation/Geometry.h"
#include "scene/Node.h"

namespace gx {

class Scene;

// Every scene makes a default camera and renders once per visible camera,
// in render order, with that camera as the visiting camera. Nodes are drawn
// (and hear touches) in the passes of the cameras whose flag shares a bit
// with the node's camera mask.
//
// This holds what the scene graph and the event dispatcher need of a
// camera: its flag, its depth and render order, its membership in a scene's
// camera list, and the process-wide visiting camera and default viewport.
// Main thread only.
class Camera : public Node {
public:
    // The flag of the default camera; nodes have it in their mask at first.
    static constexpr unsigned short FLAG_DEFAULT = 1;

    // A new autoreleased camera of depth 0, or null.
    static Camera* create();

    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();
    // The camera whose pass (or touch walk) is in progress, or null.
    static Camera* getVisitingCamera();
    // Set by the scene around each pass and by the event dispatcher around
    // its touch walk; null outside them.
    static void setVisitingCamera(Camera* camera);
    // The viewport, in pixels, of cameras that draw to the screen; zero
    // until the GL view sets it.
    static const experimental::Viewport& getDefaultViewport();
    static void setDefaultViewport(const experimental::Viewport& viewport);

    ~Camera() override;

    // Sets the camera up for the director's current projection.
    bool initDefault();

    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    // Cameras with a larger depth draw later.
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    // The key by which a scene orders its cameras: 127 x 256 for a camera
    // that draws to the screen, plus its depth.
    int getRenderOrder() const;

    // The scene whose camera list holds this camera, or null.
    Scene* getCameraScene() const { return _scene; }

    // Joins the scene it enters, leaves it on exit.
    void onEnter() override;
    void onExit() override;

    // Leaves the current scene's camera list and joins `scene`'s (null:
    // none). The same scene again does nothing.
    void attachToScene(Scene* scene);

protected:
    Camera();

    friend class Scene;

    Scene* _scene = nullptr;
    unsigned short _cameraFlag = FLAG_DEFAULT;
    int8_t _depth = -1;
};

}  // namespace gx
