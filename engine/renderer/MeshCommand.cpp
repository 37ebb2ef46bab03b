/*
 * Draws one indexed mesh, either with a program state, texture and state block or with a list of
 * material passes; the two init overloads choose by emptying or filling that list. The renderer
 * calls execute for a single draw, or brackets drawInBatch calls with beginBatch and endBatch.
 * Without a material, a batch keeps its attribute set-up in a vertex-array object where those are
 * supported, built on first use and dropped when what it recorded changes.
 */
#include "renderer/MeshCommand.h"

#include "foundation/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/MaterialPass.h"
#include "renderer/Renderer.h"

namespace gx {

MeshDrawCommand::MeshDrawCommand()
{
    _type = Type::MESH_COMMAND;
}

// The setters do the releasing: an empty list and null pointers drop the references the command
// holds. A vertex array still held is deleted through GL, which needs a current context.
MeshDrawCommand::~MeshDrawCommand()
{
    releaseVertexArray();
    setPasses({});
    setProgramState(nullptr);
    setStateBlock(nullptr);
}

void MeshDrawCommand::setPasses(const std::vector<MaterialPass*>& passes)
{
    // New passes are retained before the old ones are released, so a pass in both lists does not
    // drop to zero references in between.
    for (MaterialPass* pass : passes) {
        if (pass)
            pass->retain();
    }
    for (MaterialPass* pass : _passes) {
        if (pass)
            pass->release();
    }
    _passes = passes;
}

void MeshDrawCommand::setProgramState(GLProgramState* state)
{
    if (state == _glProgramState)
        return;
    assignRetained(_glProgramState, state);
}

void MeshDrawCommand::setStateBlock(RenderState::StateBlock* block)
{
    if (block == _stateBlock)
        return;
    assignRetained(_stateBlock, block);
}

void MeshDrawCommand::init(float globalOrder, GLuint textureName, GLProgramState* glProgramState,
                           RenderState::StateBlock* stateBlock, GLuint vertexBuffer, GLuint indexBuffer,
                           GLenum primitive, GLenum indexFormat, int64_t indexCount, const Mat4& modelView,
                           uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    // The vertex array recorded the old buffers and attribute set-up, so it is kept only if all
    // three stay the same. The test must come before the setters below overwrite the old values.
    if (glProgramState != _glProgramState || vertexBuffer != _vertexBuffer || indexBuffer != _indexBuffer)
        releaseVertexArray();
    // An empty list makes hasMaterial false, which sends drawing down the program-state path.
    setPasses({});
    _textureName = textureName;
    setProgramState(glProgramState);
    setStateBlock(stateBlock);
    setGeometry(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView);
}

void MeshDrawCommand::init(float globalOrder, const std::vector<MaterialPass*>& passes, GLuint vertexBuffer,
                           GLuint indexBuffer, GLenum primitive, GLenum indexFormat, int64_t indexCount,
                           const Mat4& modelView, uint32_t flags)
{
    RenderCommand::init(globalOrder, modelView, flags);
    releaseVertexArray();
    setPasses(passes);
    setProgramState(nullptr);
    setStateBlock(nullptr);
    setGeometry(vertexBuffer, indexBuffer, primitive, indexFormat, indexCount, modelView);
}

void MeshDrawCommand::setGeometry(GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive, GLenum indexFormat,
                                  int64_t indexCount, const Mat4& modelView)
{
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _mv = modelView;
}

void MeshDrawCommand::buildVertexArray()
{
    releaseVertexArray();
    if (!GLExt::hasVertexArrayObject())
        return;
    GLExt::genVertexArraysOES(1, &_vao);
    GL::bindVAO(_vao);
    // GL ties an attribute pointer to the array buffer bound when it is set, so this comes before
    // applyAttributes.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) {
        // Applying first brings the state's attribute mask up to date.
        _glProgramState->applyAttributes(false);
        const uint32_t flags = _glProgramState->getVertexAttribsFlags();
        for (GLuint i = 0; i < 32; ++i) {
            if (flags & (1u << i))
                glEnableVertexAttribArray(i);
        }
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The index-buffer binding is part of the vertex array, so the array is unbound first;
    // clearing the buffer while the array was current would erase its index buffer.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshDrawCommand::releaseVertexArray()
{
    if (_vao) {
        if (GLExt::hasVertexArrayObject()) {
            GL::bindVAO(0);
            GLExt::deleteVertexArraysOES(1, &_vao);
        }
        _vao = 0;
    }
}

// Expects the index buffer to be bound, directly or through a vertex array; the null pointer is
// then byte offset 0 in it. Each call counts one batch, so two passes over 36 indices add 2
// batches and 72 vertices.
void MeshDrawCommand::draw()
{
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_indexCount);
    }
}

void MeshDrawCommand::beginBatch()
{
    // Passes bind their own attributes in drawInBatch, so there is no set-up to share across the
    // batch.
    if (hasMaterial())
        return;
    if (GLExt::hasVertexArrayObject() && !_vao)
        buildVertexArray();
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState)
            _glProgramState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshDrawCommand::drawInBatch()
{
    if (hasMaterial()) {
        for (MaterialPass* pass : _passes) {
            pass->bind(_mv);
            draw();
            pass->unbind();
        }
        return;
    }
    // Attributes are in place from beginBatch, so only the program, texture and state block are
    // set per draw.
    if (_glProgramState)
        _glProgramState->applyGLProgram(_mv);
    GL::bindTexture2D(_textureName);
    if (_stateBlock)
        _stateBlock->bind();
    draw();
}

void MeshDrawCommand::endBatch()
{
    if (hasMaterial())
        return;
    if (_vao) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    RenderState::StateBlock::restore(0);
}

void MeshDrawCommand::execute()
{
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    if (hasMaterial()) {
        for (MaterialPass* pass : _passes) {
            pass->bind(_mv, true);
            draw();
            pass->unbind();
        }
    } else {
        if (_glProgramState)
            _glProgramState->apply(_mv);
        GL::bindTexture2D(_textureName);
        if (_stateBlock)
            _stateBlock->bind();
        draw();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace gx
