#include "platform/GLView.h"

namespace gx {

GLView::GLView() = default;

GLView::~GLView() = default;

void GLView::pollEvents()
{
    pollInputEvents();
}

// GLView::renderScene is defined with the scene (scene/Scene.cpp): the
// platform layer sits below the scene graph and does not include it.

}  // namespace gx
