// A fresh director per test drawing into the headless test surface through a
// GL view of the surface's size, with the 2D projection, and helpers that
// run frames and read pixels back.
#pragma once

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "foundation/Director.h"
#include "foundation/Geometry.h"
#include "foundation/ReleasePool.h"
#include "platform/GLView.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"

namespace gxtest {

class SceneViewTest : public GLTest {
protected:
    static constexpr int kWidth = GLTestContext::kWidth;
    static constexpr int kHeight = GLTestContext::kHeight;

    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        drain();
        director = gx::Director::getInstance();
        auto* view = new TestGLView(kWidth, kHeight);
        director->setOpenGLView(view);
        view->release();
        director->setProjection(gx::Director::Projection::TwoD);
    }

    void TearDown() override
    {
        if (director) {
            drain();
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        drain();
        GLTest::TearDown();
    }

    // Releases everything autoreleased so far.
    static void drain() { gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear(); }

    // One frame: update, clear, the running scene's passes.
    void frame(float dt = 1.0f / 60.0f) { director->mainLoop(dt); }

    static Pixel pixel(int x, int y) { return GLTestContext::readPixel(x, y); }

    gx::Director* director = nullptr;
};

}  // namespace gxtest
