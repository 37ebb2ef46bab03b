// Shared helpers of the widget tests: a running scene over the headless
// surface, touches injected through the GL view (so they reach listeners
// through the event dispatcher with the visiting camera set), frames of a
// fixed length and pixel reads.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "platform/Device.h"
#include "platform/GLView.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"
#include "support/PngEncode.h"

namespace gxtest {

// The clock of the scroll views under test, in milliseconds; UiTest::step
// advances it with each frame.
inline int64_t& uiClockMs()
{
    static int64_t ms = 0;
    return ms;
}

// A widget scroll view (or a subclass) that reads the test's clock.
template <class View>
class Clocked : public View {
public:
    static Clocked* create()
    {
        auto* view = new Clocked();
        if (!view->init()) {
            delete view;
            return nullptr;
        }
        view->autorelease();
        return view;
    }

protected:
    int64_t currentMilliseconds() const override { return uiClockMs(); }
};

class UiTest : public SceneViewTest {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame(0.0f);
        uiClockMs() = 0;
    }

    void TearDown() override
    {
        // The GL view's touch slots outlive the view: let every finger go.
        if (director) {
            for (intptr_t id = 1; id <= 3; ++id)
                cancel(0.0f, 0.0f, id);
        }
        SceneViewTest::TearDown();
    }

    // Touch phases in window coordinates (y up), for finger `id`.
    void touch(void (gx::GLView::*phase)(int, intptr_t[], float[], float[]), float x, float y, intptr_t id)
    {
        float vy = static_cast<float>(kHeight) - y;
        (director->getOpenGLView()->*phase)(1, &id, &x, &vy);
    }
    void begin(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesBegin, x, y, id); }
    void move(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesMove, x, y, id); }
    void end(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesEnd, x, y, id); }
    void cancel(float x, float y, intptr_t id = 1) { touch(&gx::GLView::handleTouchesCancel, x, y, id); }

    // Runs frames of the fixed length for `seconds`.
    void run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
            frame(kFrame);
    }

    // A frame of `dt` seconds that also advances the scroll views' clock.
    void step(float dt = kFrame)
    {
        uiClockMs() += static_cast<int64_t>(dt * 1000.0f + 0.5f);
        frame(dt);
    }
    void steps(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame)
            step();
    }

    // The drag threshold in window points: 7/160 inch at the device's
    // density (the test view has a scale of 1).
    static float thresholdPoints() { return 7.0f / 160.0f * static_cast<float>(gx::Device::getDPI()); }

    // A solid rectangle of `color` with its lower-left corner at (x, y).
    static gx::LayerColor* box(gx::Color4B color, float x, float y, float w, float h)
    {
        auto* layer = gx::LayerColor::create(color, w, h);
        layer->setPosition(x, y);
        return layer;
    }

    gx::Scene* scene = nullptr;
};

// Writes a w x h PNG of `inner` inside a border of `border` pixels of
// `edge` to `path`; answers the path.
inline std::string writePicture(const std::string& path, int w, int h, gx::Color4B inner, int border = 0,
                                gx::Color4B edge = gx::Color4B(0, 0, 0, 255))
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool isEdge = x < border || y < border || x >= w - border || y >= h - border;
            const gx::Color4B c = isEdge ? edge : inner;
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    const std::vector<uint8_t> png = encodePng(w, h, PNG_COLOR_TYPE_RGBA, rgba);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return path;
}

const gx::Color4B kRed(255, 0, 0, 255);
const gx::Color4B kGreen(0, 255, 0, 255);
const gx::Color4B kBlue(0, 0, 255, 255);
const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};

}  // namespace gxtest
