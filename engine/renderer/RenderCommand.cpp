#include "renderer/RenderCommand.h"

#include "scene/Camera.h"

namespace gx {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (Camera* camera = Camera::getVisitingCamera())
            _depth = camera->viewDepthOf(modelViewTransform);
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

}  // namespace gx
