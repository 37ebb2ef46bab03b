#include "platform/GLView.h"

namespace gx {

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::pollEvents()
{
    pollInputEvents();
}

// GLView::renderScene is defined with the scene (scene/Scene.cpp) and
// GLView::setViewPortInPoints with the cameras (renderer/Camera.cpp): the
// platform layer sits below both and does not include them.

}  // namespace gx
