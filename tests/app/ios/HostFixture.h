// What the application controller's tests share: a scene on the headless
// test surface, the controller's host services started over it with
// settings of the test's own, taps at points of the design, the overlays
// shown, and frames run until something holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "foundation/Director.h"
#include "ios/AppController.h"
#include "ios/HostOverlay.h"
#include "platform/GLView.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"

namespace iostest {

class HostFixture : public gxtest::SceneViewTest {
protected:
    static inline const gx::Color4B kSceneColor{200, 40, 40, 255};

    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = gxtest::tempDir(std::string("ios/") + info->test_suite_name() + "/" + info->name());
        ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
        ::setenv("GX_CACHE_PATH", (folder + "/caches/").c_str(), 1);
        setLanguage("en");

        scene = gx::Scene::create();
        scene->addChild(gx::LayerColor::create(kSceneColor, kWidth, kHeight));
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        controller.stopHostServices();
        setLanguage("en");
        ::unsetenv("GX_CACHE_PATH");
        gxtest::SceneViewTest::TearDown();
    }

    // Starts the controller's services over the scene with `settings`.
    void startServices()
    {
        HostServiceOptions options;
        options.pointScale = 0.5f;
        options.settings = &settings;
        options.video.audioSink = "none";
        controller.startHostServices(options);
    }

    static void setLanguage(const std::string& language)
    {
        Global* global = Global::getInstance();
        global->language = language;
        global->isNotChinese = language != "cn";
    }

    gx::Node* overlayRoot() const { return controller.overlays()->root(); }

    template <class T>
    std::vector<T*> shown() const
    {
        std::vector<T*> found;
        for (gx::Node* child : overlayRoot()->getChildren()) {
            if (auto* typed = dynamic_cast<T*>(child))
                found.push_back(typed);
        }
        return found;
    }

    // A tap at a point of the design (y up).
    void tap(const gx::Vec2& point)
    {
        intptr_t id = 1;
        float x = point.x;
        float y = static_cast<float>(kHeight) - point.y;
        director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &y);
        director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &y);
    }

    // Frames of `dt`, 5 ms apart, until `done` (60 s at most: what comes
    // from a server, a speech synthesiser or a video pipeline can take that
    // long on a busy machine).
    bool runUntil(const std::function<bool()>& done, float dt = 1.0f / 60.0f)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static gx::Vec2 middle(const gx::Rect& rect) { return gx::Vec2(rect.getMidX(), rect.getMidY()); }

    std::string folder;
    HostSettings settings;
    AppController controller;
    gx::Scene* scene = nullptr;
};

}  // namespace iostest
