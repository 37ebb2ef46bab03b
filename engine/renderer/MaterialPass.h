// The mesh path's vertex binding and material pass. Nothing in this system
// creates either.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Ref.h"
#include "renderer/GLProgramState.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/RenderState.h"

namespace gx {

// How one mesh's buffers feed a program's attributes: a vertex-array object
// when one was made, otherwise the buffers and attribute values bound at
// every draw.
class VertexLayoutBinding : public Ref {
public:
    // Attribute names by location 0 to 10.
    static const char* const ATTRIBUTE_NAMES[11];

    // Every binding made (none in this system).
    static const std::vector<VertexLayoutBinding*>& getBindings();

    VertexLayoutBinding(MeshVertexBuffer vertexBuffer, MeshIndexBuffer indexBuffer);
    ~VertexLayoutBinding() override;

    // Enables the attribute `name` with a pointer set-up (an offset into the
    // vertex buffer).
    void setVertexAttribPointer(VertexAttrib* attribute, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, const GLvoid* pointer);
    // Takes a vertex-array object made by the owner (0 for none).
    void setVertexArrayObject(GLuint vao) { _handle = vao; }

    void bind();
    void unbind();

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }

private:
    GLuint _handle = 0;
    MeshVertexBuffer _vertexBuffer;
    MeshIndexBuffer _indexBuffer;
    std::unordered_map<std::string, GLProgramState::VertexAttribValue> _attributes;
    uint32_t _vertexAttribsFlags = 0;
};

// One pass of a material: a render-state node (the parent chain runs pass,
// technique, material) with its own optional program state and vertex
// binding.
class MaterialPass : public RenderState {
public:
    // A new autoreleased pass under `parent` (may be null), or null.
    static MaterialPass* create(RenderState* parent);

    ~MaterialPass() override;

    // The pass's own program state, or null.
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setGLProgramState(GLProgramState* state);
    void setVertexAttributeBinding(VertexLayoutBinding* binding);
    VertexLayoutBinding* getVertexAttributeBinding() const { return _vertexAttributeBinding; }

    // Binds the vertex binding (when asked and present), applies the
    // program state (the pass's, or the drawn node's) with `modelView` and
    // binds the render-state chain.
    void bind(const Mat4& modelView, bool bindAttributes = true);
    // Back to the default render state; unbinds the vertex binding.
    void unbind();

protected:
    MaterialPass() = default;

    GLProgramState* _glProgramState = nullptr;
    VertexLayoutBinding* _vertexAttributeBinding = nullptr;
};

}  // namespace gx
