// A GL view over the benchmarks' headless surface: its screen and design
// sizes are the given ones, and presenting is left out of the timing.
#pragma once

#include "tools/bench/BenchSurface.h"

#include <memory>

#include "foundation/Director.h"
#include "foundation/Types.h"
#include "host/Surface.h"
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

// A headless surface of width x height with the director drawing into it
// through a BenchGLView in the 2D projection; null, with a line on stderr,
// when no GL surface can be made.
inline std::unique_ptr<host::Surface> startHeadlessDirector(int width, int height, const char* title)
{
    std::unique_ptr<host::Surface> surface = headlessSurface(width, height, title);
    if (!surface)
        return surface;
    gx::Director* director = gx::Director::getInstance();
    auto* view = new BenchGLView(static_cast<float>(width), static_cast<float>(height));
    director->setOpenGLView(view);
    view->release();
    director->setProjection(gx::Director::Projection::TwoD);
    return surface;
}

}  // namespace bench
