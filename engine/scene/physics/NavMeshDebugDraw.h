// The drawer recastnavigation draws its debug view into. Only the navigation
// sources include this header (it pulls in recastnavigation).
#pragma once

#include <GLES2/gl2.h>

#include <DebugDraw.h>

#include <vector>

#include "renderer/CustomCommand.h"
#include "scene/physics/DebugVertex3D.h"

namespace gx {

class GLProgram;
class Renderer;

// Collects the primitives of the navigation debug drawing (lines and
// triangles; quads become two triangles each; points are not drawn) and
// draws them through one custom command, each with its own depth-write
// setting and line width.
class NavMeshDebugDraw : public duDebugDraw {
public:
    struct Primitive {
        GLenum type = 0;  // GL_LINES, GL_TRIANGLES, or 0 (not drawn)
        bool depthMask = true;
        GLint start = 0;
        GLint end = 0;
        float size = 1.0f;
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;

    void depthMask(bool state) override { _currentDepthMask = state; }
    void texture(bool /*state*/) override {}
    void begin(duDebugDrawPrimitives prim, float size = 1.0f) override;
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* pos, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override;
    void end() override;

    // Forgets the vertices and primitives.
    void clear();
    // Queues the collected primitives.
    void draw(Renderer* renderer);

    const std::vector<DebugVertex3D>& getVertices() const { return _vertices; }
    const std::vector<Primitive>& getPrimitives() const { return _primitives; }

private:
    void onDraw();

    std::vector<DebugVertex3D> _vertices;
    std::vector<Primitive> _primitives;
    bool _open = false;
    Primitive _current;
    bool _quads = false;
    std::vector<DebugVertex3D> _pendingQuad;
    bool _currentDepthMask = true;
    bool _dirty = true;
    GLuint _vbo = 0;
    GLProgram* _program = nullptr;
    CustomCommand _customCommand;
};

}  // namespace gx
