#include "renderer/Renderer.h"

#include <GLES2/gl2.h>

#include "renderer/RenderState.h"

namespace gx {

Renderer::Renderer() = default;

Renderer::~Renderer() = default;

void Renderer::initGLView()
{
    _isGLViewAssigned = true;
}

void Renderer::clear()
{
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* defaultState = RenderState::StateBlock::getDefaultState())
        defaultState->setDepthWrite(false);
}

void Renderer::render()
{
    // No command kinds exist yet, so nothing is ever queued.
}

}  // namespace gx
