#include "renderer/CameraBackgroundBrush.h"

#include <cstdint>
#include <new>

#include "foundation/Mat4.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace gx {

namespace {

const GLvoid* offsetOf(size_t bytes)
{
    return reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(bytes));
}

}  // namespace

// --- the plain brush -------------------------------------------------------------

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepth(float depth)
{
    auto* brush = new (std::nothrow) CameraBackgroundDepthBrush();
    if (!brush)
        return nullptr;
    if (!brush->init()) {
        delete brush;
        return nullptr;
    }
    brush->_depth = depth;
    brush->autorelease();
    return brush;
}

CameraBackgroundBrush::~CameraBackgroundBrush()
{
    if (_glProgramState)
        _glProgramState->release();
}

// --- the depth brush -------------------------------------------------------------

CameraBackgroundDepthBrush::~CameraBackgroundDepthBrush()
{
    if (_vertexBuffer)
        glDeleteBuffers(1, &_vertexBuffer);
    if (_indexBuffer)
        glDeleteBuffers(1, &_indexBuffer);
    if (_vao && GLExt::deleteVertexArraysOES) {
        GLExt::deleteVertexArraysOES(1, &_vao);
        GL::bindVAO(0);
    }
}

bool CameraBackgroundDepthBrush::init()
{
    _glProgramState = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_CAMERA_CLEAR);
    if (!_glProgramState)
        return false;
    _glProgramState->retain();

    const Color4B black(0, 0, 0, 255);
    _quad.tl = {Vec3(-1.0f, 1.0f, 0.0f), black, Tex2F(0.0f, 1.0f)};
    _quad.bl = {Vec3(-1.0f, -1.0f, 0.0f), black, Tex2F(0.0f, 0.0f)};
    _quad.tr = {Vec3(1.0f, 1.0f, 0.0f), black, Tex2F(1.0f, 1.0f)};
    _quad.br = {Vec3(1.0f, -1.0f, 0.0f), black, Tex2F(1.0f, 0.0f)};

    const bool useVAO = GLExt::hasVertexArrayObject();
    if (useVAO) {
        GLExt::genVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
    }

    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(_quad), &_quad, GL_STATIC_DRAW);

    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kQuadIndices), kQuadIndices, GL_STATIC_DRAW);

    if (useVAO) {
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        GL::setQuadAttribPointers();
        GL::bindVAO(0);
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void CameraBackgroundDepthBrush::paint(RenderView* /*view*/)
{
    const GLboolean colorWrite = _clearColor ? GL_TRUE : GL_FALSE;
    glColorMask(colorWrite, colorWrite, colorWrite, colorWrite);
    glStencilMask(0);

    const GLboolean depthTestWasOn = glIsEnabled(GL_DEPTH_TEST);
    GLint oldDepthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &oldDepthFunc);
    GLboolean oldDepthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);

    _glProgramState->setUniformFloat("depth", _depth);
    _glProgramState->apply(Mat4::IDENTITY);

    drawQuad();

    if (depthTestWasOn == GL_FALSE)
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(static_cast<GLenum>(oldDepthFunc));
    if (oldDepthWrite == GL_FALSE)
        glDepthMask(GL_FALSE);
    // Every stencil bit writable again, whatever the buffer's depth.
    glStencilMask(0xFFFFFFFFu);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void CameraBackgroundDepthBrush::drawQuad()
{
    // The vertex-array object is bound through the state cache, so that the
    // cache always knows which one is bound.
    if (_vao && GLExt::hasVertexArrayObject()) {
        GL::bindVAO(_vao);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, offsetOf(0));
        GL::bindVAO(0);
        return;
    }
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    GL::setQuadAttribPointers();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, offsetOf(0));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace gx
