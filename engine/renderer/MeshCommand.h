// The render command of a mesh: indexed geometry in GL buffers drawn with a
// program state or a material's passes. Nothing in this system creates one;
// the renderer dispatches it all the same.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace gx {

class GLProgramState;
class MaterialPass;

class MeshDrawCommand : public RenderCommand {
public:
    MeshDrawCommand();
    ~MeshDrawCommand() override;

    MeshDrawCommand(const MeshDrawCommand&) = delete;
    MeshDrawCommand& operator=(const MeshDrawCommand&) = delete;

    // Without a material: the program state, texture and state block (the
    // state and block retained while held; the block may be null) draw the
    // mesh.
    void init(float globalOrder, GLuint textureName, GLProgramState* glProgramState,
              RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
              GLenum indexFormat, int64_t indexCount, const Mat4& modelView, uint32_t flags);
    // With a material: the passes of its first technique (retained) draw the
    // mesh.
    void init(float globalOrder, const std::vector<MaterialPass*>& passes, GLuint vertexBuffer,
              GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView,
              uint32_t flags);

    int32_t getMaterialId() const { return _materialID; }
    void setMaterialId(int32_t id) { _materialID = id; }

    // Batch protocol of the renderer: begin once, draw each command of the
    // same material, end once.
    void beginBatch();
    void drawInBatch();
    void endBatch();
    // Draws this command alone.
    void execute();

    void buildVertexArray();
    void releaseVertexArray();

private:
    void draw();
    void setPasses(const std::vector<MaterialPass*>& passes);
    void setProgramState(GLProgramState* state);
    void setStateBlock(RenderState::StateBlock* block);
    // What both inits take alike: the buffers, how to draw them, and where.
    void setGeometry(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                     int64_t indexCount, const Mat4& modelView);
    bool hasMaterial() const { return !_passes.empty(); }

    int32_t _materialID = 0;
    GLuint _vao = 0;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    GLenum _primitive = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    int64_t _indexCount = 0;
    Mat4 _mv;
    std::vector<MaterialPass*> _passes;
    GLProgramState* _glProgramState = nullptr;
    RenderState::StateBlock* _stateBlock = nullptr;
    GLuint _textureName = 0;
};

}  // namespace gx
