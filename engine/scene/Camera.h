// The camera: a node that supplies the view and projection of one rendering
// pass.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Geometry.h"
#include "foundation/Mat4.h"
#include "foundation/Vec2.h"
#include "foundation/Vec3.h"
#include "renderer/RenderView.h"
#include "scene/Node.h"

namespace gx {

class CameraBackgroundBrush;
class Scene;

namespace experimental {
class FrameBuffer;
}

// Every scene makes a default camera and renders once per visible camera,
// in render order, with that camera as the visiting camera. Nodes are drawn
// (and hear touches) in the passes of the cameras whose flag shares a bit
// with the node's camera mask.
//
// The visiting camera is the renderer's current view (RenderView) for the
// pass.
//
// The camera's view is the inverse of its node-to-world transform; its
// projection is set up from the director's projection by initDefault. Before
// a pass the camera binds its frame buffer (when it has one), sets the GL
// viewport and lets its background brush prepare the depth buffer; after the
// pass it puts both back. Main (GL) thread only.
class Camera : public Node, public RenderView {
public:
    enum class Type : int32_t {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    // The flag of the default camera; nodes have it in their mask at first.
    static constexpr unsigned short FLAG_DEFAULT = 1;

    // A new autoreleased camera of depth 0 set up for the director's
    // projection, or null.
    static Camera* create();

    // The running scene's default camera, or null without a running scene.
    static Camera* getDefaultCamera();
    // The camera whose pass (or touch walk) is in progress, or null.
    static Camera* getVisitingCamera();
    // Set by the scene around each pass and by the event dispatcher around
    // its touch walk; null outside them.
    static void setVisitingCamera(Camera* camera);
    // The viewport, in pixels, of cameras that draw to the screen: the GL
    // view's default viewport (GLView::getDefaultViewport), zero until the
    // view sets it.
    static const experimental::Viewport& getDefaultViewport();
    static void setDefaultViewport(const experimental::Viewport& viewport);

    ~Camera() override;

    // Sets the camera up for the director's current projection and window
    // size: 2D is an orthographic view of the window (depth -1024 to 1024)
    // from the origin, 3D a 60-degree perspective from the director's eye
    // distance above the window's centre, looking at it. A custom
    // projection, or a window of zero size, changes nothing. True.
    bool initDefault();

    Type getType() const { return _type; }
    float getFOV() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    const Mat4& getProjectionMatrix() const { return _projection; }
    // The view matrix (inverse of the node-to-world transform), recomputed
    // only when that transform changed.
    const Mat4& computeViewMatrix();
    // Projection x view, recomputed only when either changed.
    const Mat4& getViewProjectionMatrix();
    // projection = matrix x projection.
    void setAdditionalProjection(const Mat4& matrix);

    // Turns the camera (about its position) to look at `target`, with `up`
    // as the upward direction.
    virtual void faceTowards(const Vec3& target, const Vec3& up);

    // Where a world point lands in the window, in points from the
    // bottom-left corner.
    Vec2 projectToWindow(const Vec3& point) override;
    const Mat4* getWindowProjection() override { return &getViewProjectionMatrix(); }
    // The world point under a window point (x, y from the bottom-left
    // corner, z the depth from 0 near to 1 far).
    Vec3 unproject(const Vec3& point);
    // The same within a viewport of `size`.
    Vec3 unprojectInViewport(const Size& size, const Vec3& point);
    // How far in front of the camera the origin of a node with that
    // model-view matrix lies.
    float viewDepthOf(const Mat4& modelView) override;
    // Whether this is the running scene's default camera.
    bool isDefaultView() const override;

    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }

    // Cameras with a larger depth draw later.
    int8_t getDepth() const { return _depth; }
    void setDepth(int8_t depth);
    // The key by which a scene orders its cameras: the frame buffer id x 256
    // (127 x 256 for a camera that draws to the screen), plus the depth.
    int getRenderOrder() const;

    // Retained; null: nothing prepares the pass. A depth brush of depth 1
    // at first.
    void setBackgroundBrush(CameraBackgroundBrush* brush);
    CameraBackgroundBrush* getBackgroundBrush() const { return _brush; }

    // Where the camera draws (retained); null: the screen.
    void setFrameBuffer(experimental::FrameBuffer* frameBuffer);
    experimental::FrameBuffer* getFrameBuffer() const { return _frameBuffer; }
    // Fractions of the frame buffer's size; used only with a frame buffer.
    void setViewport(const experimental::Viewport& viewport) { _viewport = viewport; }
    const experimental::Viewport& getViewport() const { return _viewport; }

    // Whether the camera's transform had changed when it was last applied
    // or visited.
    bool isViewProjectionUpdated() const { return _viewProjectionUpdated; }

    // Before a pass: binds the frame buffer when there is one and sets the
    // GL viewport (saving the old one).
    void apply();
    void setGLViewport();
    // After a pass: the previous frame buffer and viewport.
    void restore();
    // Lets the background brush paint, when there is one.
    void clearBackground();

    // The scene whose camera list holds this camera, or null.
    Scene* getCameraScene() const { return _scene; }

    // Joins the scene it enters, leaves it on exit.
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Leaves the current scene's camera list and joins `scene`'s (null:
    // none). The same scene again does nothing.
    void attachToScene(Scene* scene);

protected:
    Camera();

    friend class Scene;

    Scene* _scene = nullptr;
    Mat4 _projection;
    Mat4 _view;
    Mat4 _viewInv;
    // The node transform generation _viewInv was read at (see computeViewMatrix).
    uint64_t _viewGeneration = 0;
    bool _viewKnown = false;
    Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::ORTHOGRAPHIC;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    bool _viewProjectionDirty = true;
    bool _viewProjectionUpdated = false;
    unsigned short _cameraFlag = FLAG_DEFAULT;
    int8_t _depth = -1;
    CameraBackgroundBrush* _brush = nullptr;
    experimental::Viewport _viewport{0.0f, 0.0f, 0.0f, 0.0f};
    experimental::FrameBuffer* _frameBuffer = nullptr;
    GLint _oldViewport[4] = {0, 0, 0, 0};
};

}  // namespace gx
