#include "renderer/CameraBackgroundBrush.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace gx {

namespace {

// Whether a quad at clip-space z = depth (w = 1) survives clipping.
bool depthWritten(float depth)
{
    return depth >= -1.0f && depth <= 1.0f;
}

// Narrows the rectangle `box` (x, y, width, height) to its overlap with `other`.
void intersect(GLint* box, const GLint* other)
{
    const GLint left = std::max(box[0], other[0]);
    const GLint bottom = std::max(box[1], other[1]);
    const GLint right = std::min(box[0] + box[2], other[0] + other[2]);
    const GLint top = std::min(box[1] + box[3], other[1] + other[3]);
    box[0] = left;
    box[1] = bottom;
    box[2] = std::max(0, right - left);
    box[3] = std::max(0, top - bottom);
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

    // A full-screen quad at z = depth drawn with the depth test always
    // passing writes one value into the depth buffer over the viewport (as
    // far as the scissor lets it) and nothing at all when depth lies beyond
    // the near or far plane. A depth clear limited to that rectangle leaves
    // the same buffer, without rasterising a screenful of fragments each pass.
    if (depthWritten(_depth)) {
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLint box[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
        const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
        GLint oldScissor[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, oldScissor);
        if (scissorWasOn)
            intersect(box, oldScissor);
        if (box[2] > 0 && box[3] > 0) {
            GLfloat range[2] = {0.0f, 1.0f};
            glGetFloatv(GL_DEPTH_RANGE, range);
            GLfloat oldClearDepth = 1.0f;
            glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldClearDepth);
            GLboolean oldDepthWrite = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);

            glDepthMask(GL_TRUE);
            glEnable(GL_SCISSOR_TEST);
            glScissor(box[0], box[1], box[2], box[3]);
            glClearDepthf(range[0] + (range[1] - range[0]) * (_depth + 1.0f) * 0.5f);
            glClear(GL_DEPTH_BUFFER_BIT);

            glClearDepthf(oldClearDepth);
            glScissor(oldScissor[0], oldScissor[1], oldScissor[2], oldScissor[3]);
            if (scissorWasOn == GL_FALSE)
                glDisable(GL_SCISSOR_TEST);
            if (oldDepthWrite == GL_FALSE)
                glDepthMask(GL_FALSE);
        }
    }

    // Every stencil bit writable again, whatever the buffer's depth.
    glStencilMask(0xFFFFFFFFu);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace gx
