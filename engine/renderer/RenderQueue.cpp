/*
 * Files commands into five lists, puts three of them in drawing order, and keeps a copy of the GL
 * depth and culling switches around the drawing of a group. Commands are pushed while nodes are
 * visited, sorted once, read list by list and then cleared.
 */
#include "renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "renderer/RenderCommand.h"
#include "renderer/RenderState.h"

namespace gx {

void RenderQueue::push_back(RenderCommand* command)
{
    // The 3D flags count only at order 0: a 3D command of order 5 lands in the positive list and
    // is sorted by that order, not by its depth.
    const float z = command->getGlobalOrder();
    if (z < 0.0f) {
        _commands[GLOBALZ_NEG].push_back(command);
    } else if (z > 0.0f) {
        _commands[GLOBALZ_POS].push_back(command);
    } else if (!command->is3D()) {
        // Order 0, and also a NaN order.
        _commands[GLOBALZ_ZERO].push_back(command);
    } else if (command->isTransparent()) {
        _commands[TRANSPARENT_3D].push_back(command);
    } else {
        _commands[OPAQUE_3D].push_back(command);
    }
}

size_t RenderQueue::size() const
{
    size_t total = 0;
    for (const auto& list : _commands)
        total += list.size();
    return total;
}

void RenderQueue::sort()
{
    std::stable_sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
                     [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::stable_sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::stable_sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

void RenderQueue::clear()
{
    for (auto& list : _commands)
        list.clear();
}

void RenderQueue::saveRenderState()
{
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _isDepthWrite = depthWrite == GL_TRUE;
}

void RenderQueue::restoreRenderState()
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    if (_isCullEnabled)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    // The raw GL call bypasses the default block, so the block is told as well; bindNoRestore
    // compares against it and would otherwise skip a call that is needed.
    if (defaults)
        defaults->setCullFace(_isCullEnabled);

    if (_isDepthEnabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (defaults)
        defaults->setDepthTest(_isDepthEnabled);

    glDepthMask(_isDepthWrite ? GL_TRUE : GL_FALSE);
    if (defaults)
        defaults->setDepthWrite(_isDepthWrite);
}

}  // namespace gx
