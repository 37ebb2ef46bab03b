// A GL view over the benchmarks' headless surface: its screen and design
// sizes are the given ones, and presenting is left out of the timing.
#pragma once

#include "foundation/Types.h"
#include "platform/GLView.h"

namespace bench {

class BenchGLView : public gx::GLView {
public:
    BenchGLView(float width, float height)
    {
        _screenSize = gx::Size(width, height);
        _designResolutionSize = gx::Size(width, height);
    }

    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

}  // namespace bench
