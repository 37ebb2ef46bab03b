// The line drawer Bullet draws its debug view into. Only the 3-D physics
// sources include this header (it pulls in Bullet).
#pragma once

#include <GLES2/gl2.h>

#include <LinearMath/btIDebugDraw.h>

#include <vector>

#include "foundation/Types.h"
#include "renderer/CustomCommand.h"
#include "scene/physics/DebugVertex3D.h"

namespace gx {

class GLProgram;
class Renderer;

// Collects the coloured lines of the physics world's debug drawing and
// draws them with depth testing through one custom command.
class Physics3DDebugDrawer : public btIDebugDraw {
public:
    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer() override;

    // Queues the lines collected so far.
    void draw(Renderer* renderer);
    // Forgets the lines.
    void clear();

    const std::vector<DebugVertex3D>& getVertices() const { return _buffer; }

    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance, int lifeTime,
                          const btVector3& color) override;
    void reportErrorWarning(const char* warningString) override;
    void draw3dText(const btVector3& location, const char* textString) override;
    void setDebugMode(int debugMode) override { _debugMode = debugMode; }
    int getDebugMode() const override { return _debugMode; }

private:
    void onDraw();
    void ensureBuffers();

    std::vector<DebugVertex3D> _buffer;
    bool _dirty = true;
    GLuint _vbo = 0;
    GLuint _vao = 0;
    GLProgram* _program = nullptr;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    CustomCommand _customCommand;
    int _debugMode = DBG_DrawWireframe;
};

}  // namespace gx
