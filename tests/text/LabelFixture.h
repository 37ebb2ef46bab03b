// A director drawing into the test surface with a running scene, and helpers
// that read the drawn frame back and find where text left ink.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "platform/Device.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"

namespace gxtest {

// The whole frame, read back; x and y from the bottom-left corner.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;

    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    // The box (inclusive, y up) and count of the pixels for which `ink`
    // holds, within the rectangle x0..x1, y0..y1 (inclusive).
    struct Box {
        int left = INT_MAX, bottom = INT_MAX, right = -1, top = -1;
        long count = 0;
        bool empty() const { return count == 0; }
        int width() const { return right - left + 1; }
        int height() const { return top - bottom + 1; }
    };
    Box inkIn(int x0, int y0, int x1, int y1, const std::function<bool(const Pixel&)>& ink) const
    {
        Box box;
        for (int y = std::max(0, y0); y <= std::min(height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x)
                if (ink(at(x, y))) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.bottom = std::min(box.bottom, y);
                    box.top = std::max(box.top, y);
                    ++box.count;
                }
        return box;
    }
    Box ink(const std::function<bool(const Pixel&)>& ink) const { return inkIn(0, 0, width - 1, height - 1, ink); }
    // Bright pixels (text drawn in white on black).
    Box bright(int threshold = 96) const
    {
        return ink([threshold](const Pixel& p) { return p.r > threshold || p.g > threshold || p.b > threshold; });
    }
};

class LabelSceneTest : public SceneViewTest {
protected:
    void SetUp() override
    {
        SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    // Draws one frame and reads it back.
    Frame draw()
    {
        frame();
        Frame f;
        f.width = kWidth;
        f.height = kHeight;
        f.pixels = GLTestContext::readRect(0, 0, kWidth, kHeight);
        return f;
    }

    // How many text bitmaps the platform has drawn so far.
    static unsigned long long rasterised() { return gx::device_detail::textBitmapsDrawn(); }

    gx::Scene* scene = nullptr;
};

}  // namespace gxtest
