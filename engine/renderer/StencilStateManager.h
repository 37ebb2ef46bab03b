// Nested clipping with the stencil buffer: one stencil bit per level.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace gx {

// The owner (a clipping node) runs, through custom render commands:
// onBeforeVisit, the commands that draw the clip shape, onAfterDrawStencil,
// the clipped content, onAfterVisit. Level L (counted from 0) uses stencil
// bit L; content is drawn only where the bits of every open level are set.
// A level beyond the framebuffer's stencil bits cannot clip: it is logged,
// its shape draws nothing and its content is clipped by the outer levels
// only. Main (GL) thread only.
class StencilStateManager {
public:
    StencilStateManager();

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    // Fills the whole viewport through the current stencil set-up (clears
    // the layer's bit, or sets it when inverted).
    void clearLayerWithQuad();

    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    float getAlphaThreshold() const { return _alphaThreshold; }
    void setInverted(bool inverted) { _inverted = inverted; }
    bool isInverted() const { return _inverted; }

    // The open clipping level, -1 when none.
    static int getCurrentStencilLayer();

private:
    float _alphaThreshold = 1.0f;
    bool _inverted = false;

    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    GLboolean _currentColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};

    GLboolean _currentAlphaTestEnabled = GL_FALSE;
    GLenum _currentAlphaTestFunc = GL_ALWAYS;
    GLclampf _currentAlphaTestRef = 1.0f;

    GLint _mask_layer_le = 0;
    // Whether this level got a stencil bit of its own.
    bool _clipping = true;
};

}  // namespace gx
