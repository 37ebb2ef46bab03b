/*
 * Gives a command its 3D depth, measured from the view whose pass is visiting the node.
 */
#include "renderer/RenderCommand.h"

#include "renderer/RenderView.h"

namespace gx {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init3D(const Mat4& modelViewTransform)
{
    if (RenderView* view = RenderView::getCurrent())
        _depth = view->viewDepthOf(modelViewTransform);
    set3D(true);
}

}  // namespace gx
