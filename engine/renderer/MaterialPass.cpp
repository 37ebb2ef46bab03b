/*
 * Feeds vertex attributes to a program and sets up a material pass around a draw. A binding
 * collects attribute set-ups by name; its bind then either selects a vertex-array object or binds
 * both buffers and replays the set-ups. The pass's bind runs attributes, program and uniforms,
 * then the render-state chain, and its unbind belongs after the draw to put state back. Live
 * bindings are listed in one vector shared by the whole file.
 */
#include "renderer/MaterialPass.h"

#include <algorithm>
#include <new>

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

namespace gx {

namespace {
std::vector<VertexLayoutBinding*> s_bindings;
}

const char* const VertexLayoutBinding::ATTRIBUTE_NAMES[11] = {
    "a_position", "a_color",       "a_texCoord",   "a_texCoord1", "a_texCoord2", "a_texCoord3",
    "a_normal",   "a_blendWeight", "a_blendIndex", "a_tangent",   "a_binormal",
};

const std::vector<VertexLayoutBinding*>& VertexLayoutBinding::getBindings()
{
    return s_bindings;
}

VertexLayoutBinding::VertexLayoutBinding(MeshVertexBuffer vertexBuffer, MeshIndexBuffer indexBuffer)
    : _vertexBuffer(vertexBuffer), _indexBuffer(indexBuffer)
{
    s_bindings.push_back(this);
}

VertexLayoutBinding::~VertexLayoutBinding()
{
    // Leaving the shared list here keeps destroyed bindings out of what getBindings returns.
    s_bindings.erase(std::remove(s_bindings.begin(), s_bindings.end(), this), s_bindings.end());
}

void VertexLayoutBinding::setVertexAttribPointer(VertexAttrib* attribute, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, const GLvoid* pointer)
{
    if (!attribute)
        return;
    GLProgramState::VertexAttribValue value(attribute);
    value.setPointer(size, type, normalized, stride, pointer);
    _attributes[attribute->name] = value;
    // The mask has 32 bits, so a higher index is stored but not flagged; index 2 sets the bit
    // worth 4.
    if (attribute->index < 32)
        _vertexAttribsFlags |= 1u << attribute->index;
}

void VertexLayoutBinding::bind()
{
    // A vertex-array object carries its own attribute set-up, so the stored values and flags are
    // not used.
    if (_handle) {
        GL::bindVAO(_handle);
        return;
    }
    // The vertex buffer must be bound before the values are applied: GL ties an attribute pointer
    // to the array buffer current at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.name);
    GL::enableVertexAttribs(_vertexAttribsFlags);
    // enableVertexAttribs binds vertex array 0, which keeps the buffers.
    for (auto& entry : _attributes)
        entry.second.apply();
}

void VertexLayoutBinding::unbind()
{
    if (_handle) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

MaterialPass* MaterialPass::create(RenderState* parent)
{
    auto* pass = new (std::nothrow) MaterialPass();
    if (!pass)
        return nullptr;
    pass->setParent(parent);
    pass->autorelease();
    return pass;
}

MaterialPass::~MaterialPass()
{
    if (_glProgramState)
        _glProgramState->release();
    if (_vertexAttributeBinding)
        _vertexAttributeBinding->release();
}

void MaterialPass::setGLProgramState(GLProgramState* state)
{
    if (state == _glProgramState)
        return;
    assignRetained(_glProgramState, state);
}

void MaterialPass::setVertexAttributeBinding(VertexLayoutBinding* binding)
{
    if (binding == _vertexAttributeBinding)
        return;
    assignRetained(_vertexAttributeBinding, binding);
}

void MaterialPass::bind(const Mat4& modelView, bool bindAttributes)
{
    if (bindAttributes && _vertexAttributeBinding)
        _vertexAttributeBinding->bind();

    // With neither a state of its own nor one from the drawn node, the pass leaves the current
    // program and uniforms as they are.
    GLProgramState* state = _glProgramState ? _glProgramState : getTargetProgramState();
    if (state) {
        state->applyGLProgram(modelView);
        state->applyUniforms();
    }
    RenderState::bind(this);
}

void MaterialPass::unbind()
{
    RenderState::StateBlock::restore(0);
    if (_vertexAttributeBinding)
        _vertexAttributeBinding->unbind();
}

}  // namespace gx
