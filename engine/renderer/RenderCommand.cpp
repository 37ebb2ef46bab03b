#include "renderer/RenderCommand.h"

#include "renderer/Camera.h"

namespace gx {

RenderCommand::~RenderCommand() = default;

void RenderCommand::init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags)
{
    _globalOrder = globalZOrder;
    if (flags & FLAGS_RENDER_AS_3D) {
        if (Camera* camera = Camera::getVisitingCamera()) {
            // The distance along the camera's view axis: the translation of
            // the matrix seen from the camera.
            const Mat4 view = camera->getNodeToWorldTransform().getInversed();
            const float x = modelViewTransform.m[12];
            const float y = modelViewTransform.m[13];
            const float z = modelViewTransform.m[14];
            _depth = -(view.m[2] * x + view.m[6] * y + view.m[10] * z + view.m[14]);
        }
        set3D(true);
    } else {
        set3D(false);
        _depth = 0.0f;
    }
}

}  // namespace gx
