// A fresh director per test drawing into the headless test surface through a
// GL view of the surface's size, with the 2D projection, and helpers that
// run frames and read pixels back.
#pragma once

#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include "foundation/Geometry.h"
#include "platform/GLView.h"
#include "support/DirectorFixture.h"

namespace gxtest {

class SceneViewTest : public DirectorFixture {
protected:
    static constexpr int kWidth = GLTestContext::kWidth;
    static constexpr int kHeight = GLTestContext::kHeight;

    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        setView(kWidth, kHeight);
        director->setProjection(gx::Director::Projection::TwoD);
    }

    static Pixel pixel(int x, int y) { return GLTestContext::readPixel(x, y); }
};

}  // namespace gxtest
