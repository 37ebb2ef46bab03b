/*
 * Clips drawing with one stencil bit per nesting level. onBeforeVisit claims the next bit, saves
 * the GL stencil state and prepares the bit for the clip shape; onAfterDrawStencil switches to
 * testing the bits, and onAfterVisit puts the saved state back. The open level is counted in one
 * static variable shared by the managers, while the saved state sits in each object, so the three
 * calls must run in that order and an object must be closed before it is opened again.
 */
#include "renderer/StencilStateManager.h"

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"

namespace gx {

namespace {
GLint s_layer = -1;

// Keeps RenderState's default block in step with the glDepthMask calls made directly here; without
// a default block there is nothing to update.
void recordDepthWrite(bool enabled)
{
    if (RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState())
        defaults->setDepthWrite(enabled);
}
}  // namespace

StencilStateManager::StencilStateManager() = default;

int StencilStateManager::getCurrentStencilLayer()
{
    return s_layer;
}

void StencilStateManager::onBeforeVisit()
{
    s_layer++;
    const GLint layer = s_layer;

    // The stencil bits of the bound framebuffer decide how deep clipping
    // can nest.
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // The limit of 32 keeps the shifts below within a 32-bit mask.
    _clipping = layer < stencilBits && layer < 32;

    const GLuint mask_layer = _clipping ? (1u << layer) : 0u;
    // The bits of this level and the outer ones: for layer 2, mask_layer is 4 and this is
    // 0xFFFFFFFF >> 29, which is 7.
    _mask_layer_le = _clipping ? static_cast<GLint>(0xFFFFFFFFu >> (31 - layer)) : 0;

    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    GLint value = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &value);
    _currentStencilWriteMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FUNC, &value);
    _currentStencilFunc = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value);
    _currentStencilValueMask = static_cast<GLuint>(value);
    glGetIntegerv(GL_STENCIL_FAIL, &value);
    _currentStencilFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &value);
    _currentStencilPassDepthFail = static_cast<GLenum>(value);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &value);
    _currentStencilPassDepthPass = static_cast<GLenum>(value);

    if (!_clipping) {
        log("StencilStateManager: clipping level %d needs more than the %d stencil bits; it is not clipped",
            static_cast<int>(layer) + 1, static_cast<int>(stencilBits));
        // The shape neither shows nor writes anything; the outer levels
        // still clip the content.
        glGetBooleanv(GL_COLOR_WRITEMASK, _currentColorMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
        glDepthMask(GL_FALSE);
        recordDepthWrite(false);
        return;
    }

    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask_layer);

    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);
    recordDepthWrite(false);

    // Clear the layer's bit everywhere (set it when inverted).
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask_layer), mask_layer);
    // GL_NEVER fails each fragment, so only the first operation runs and no colour is written.
    // GL_REPLACE writes the reference, which holds this layer's bit, and the write mask leaves the
    // outer levels' bits as they are.
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearLayerWithQuad();

    // The shape sets the bit (clears it when inverted) without drawing.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask_layer), mask_layer);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil()
{
    glDepthMask(_currentDepthWriteMask);
    recordDepthWrite(_currentDepthWriteMask == GL_TRUE);

    if (!_clipping) {
        // Content is drawn through the enclosing levels' set-up.
        glColorMask(_currentColorMask[0], _currentColorMask[1], _currentColorMask[2], _currentColorMask[3]);
        return;
    }
    // At layer 2 content passes where stencil & 7 equals 7. Inversion needs no case here, since it
    // already swapped which pixels hold the bit.
    glStencilFunc(GL_EQUAL, _mask_layer_le, static_cast<GLuint>(_mask_layer_le));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit()
{
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled)
        glDisable(GL_STENCIL_TEST);
    // Counted down for an unclipped level too, because onBeforeVisit counted it up.
    s_layer--;
}

void StencilStateManager::clearLayerWithQuad()
{
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::ModelView);
    // With both matrices at identity the corners from -1 to 1 are clip coordinates, so the quad
    // covers the viewport whatever the camera.
    director->loadIdentityMatrix(Director::MatrixStackType::ModelView);
    director->pushMatrix(Director::MatrixStackType::Projection);
    director->loadIdentityMatrix(Director::MatrixStackType::Projection);

    const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};

    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr;
    if (program) {
        const GLint colorLocation = program->getUniformLocation("u_color");
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationWith4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);

        // Client memory is read only while no array buffer is bound; otherwise the pointer would
        // count as an offset into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    director->popMatrix(Director::MatrixStackType::Projection);
    director->popMatrix(Director::MatrixStackType::ModelView);
}

}  // namespace gx
