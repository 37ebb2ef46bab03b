// What a camera does to the frame buffer before its pass draws.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/Ref.h"
#include "foundation/Types.h"

namespace gx {

class CameraBackgroundDepthBrush;
class GLProgramState;
class RenderView;

// The plain brush paints nothing. Main (GL) thread only.
class CameraBackgroundBrush : public Ref {
public:
    enum class Kind : int32_t {
        NONE = 0,
        DEPTH = 1,
    };

    // A depth brush that resets the depth buffer to `depth` (autoreleased),
    // or null when its GL objects cannot be made.
    static CameraBackgroundDepthBrush* createDepth(float depth);

    ~CameraBackgroundBrush() override;

    virtual Kind kind() const { return Kind::NONE; }
    // Prepares the viewport of `view` (the camera of the pass) for the pass.
    virtual void paint(RenderView* /*view*/) {}
    virtual bool isUsable() const { return true; }
    virtual bool init() { return true; }

    GLProgramState* getGLProgramState() const { return _glProgramState; }

protected:
    CameraBackgroundBrush() = default;

    GLProgramState* _glProgramState = nullptr;
};

// Writes `depth` into the depth buffer over the whole viewport, as the
// full-screen quad it keeps would at clip-space z = depth (nothing when that
// lies beyond the near or far plane), leaving colour and stencil untouched. None of the GL
// state it changes is left changed, and the renderer's draw counters are
// not touched.
class CameraBackgroundDepthBrush : public CameraBackgroundBrush {
public:
    ~CameraBackgroundDepthBrush() override;

    Kind kind() const override { return Kind::DEPTH; }
    void paint(RenderView* view) override;
    // Takes the camera-clear program and uploads the quad.
    bool init() override;

    float getDepth() const { return _depth; }
    void setDepth(float depth) { _depth = depth; }

protected:
    friend class CameraBackgroundBrush;

    CameraBackgroundDepthBrush() = default;

    float _depth = 0.0f;
    // Colour writes stay off while painting.
    bool _clearColor = false;
    V3F_C4B_T2F_Quad _quad;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
};

}  // namespace gx
