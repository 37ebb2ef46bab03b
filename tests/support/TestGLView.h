// A GL view for tests over the headless surface: its screen and design
// sizes are the given ones, presenting does nothing (the last frame stays
// in the framebuffer to be read), and ending it releases it.
#pragma once

#include "foundation/Types.h"
#include "platform/GLView.h"

namespace gxtest {

class TestGLView : public gx::GLView {
public:
    TestGLView(float width, float height)
    {
        _screenSize = gx::Size(width, height);
        _designResolutionSize = gx::Size(width, height);
    }

    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

}  // namespace gxtest
