#include "renderer/RenderCommand.h"

#include "renderer/RenderView.h"

namespace gx {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (RenderView* view = RenderView::getCurrent())
            _depth = view->viewDepthOf(modelViewTransform);
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

}  // namespace gx
