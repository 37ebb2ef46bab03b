// The whole start-up on an offscreen surface with a manual clock: the
// application launches, becomes active, the display link drives the
// director through the GL view, a frame is read back before it is
// presented, an injected finger reaches a scene's listener in design points,
// and ending the director stops the driver from inside its own tick.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/ReleasePool.h"
#include "foundation/Touch.h"
#include "host/DeviceProfile.h"
#include "host/RunLoop.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "platform/GXDirectorCaller.h"
#include "platform/GXEAGLView.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace headless_run_test {

using gx::Director;

// Fills a rectangle of the design area (in points) with a colour when drawn.
class Patch : public gx::Node {
public:
    static Patch* create(const gx::Rect& rect)
    {
        auto* patch = new Patch(rect);
        patch->autorelease();
        return patch;
    }

    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override
    {
        _command.init(getGlobalZOrder(), transform, flags);
        _command.func = [this] {
            gx::GLView* glview = Director::getInstance()->getOpenGLView();
            glEnable(GL_SCISSOR_TEST);
            glview->setScissorInPoints(_rect.origin.x, _rect.origin.y, _rect.size.width, _rect.size.height);
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        };
        renderer->addCommand(&_command);
    }

private:
    explicit Patch(const gx::Rect& rect) : _rect(rect) {}
    gx::Rect _rect;
    gx::CustomCommand _command;
};

// The application's delegate as it launches: the design resolution fitted
// to the screen and a first scene.
class HeadlessApplication : public gx::Application {
public:
    void initGLContextAttrs() override { gx::GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8}); }
    bool applicationDidFinishLaunching() override
    {
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::TwoD);
        director->getOpenGLView()->setDesignResolutionSize(200, 100, gx::ResolutionPolicy::SHOW_ALL);
        director->setAnimationInterval(1.0f / 60.0f);
        scene = gx::Scene::create();
        // The left half of the design area.
        scene->addChild(Patch::create(gx::Rect(0, 0, 100, 100)));
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }

    gx::Scene* scene = nullptr;
};

TEST(HeadlessRun, TheDisplayLinkDrivesTheDirectorThroughTheGLView)
{
    auto clock = std::make_shared<host::ManualClock>(10.0);
    host::RunLoop loop(clock);
    host::RunLoop::setMain(&loop);
    host::DeviceProfile screen;
    screen.pixelWidth = 240;
    screen.pixelHeight = 160;
    screen.scale = 2.0f;
    host::setCurrentDeviceProfile(screen);

    HeadlessApplication app;
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();

    // The platform's launch.
    app.initGLContextAttrs();
    gx::GLViewImpl::convertAttrs();
    EXPECT_EQ(gx::GLViewImpl::getPixelFormat(), gx::kEAGLColorFormatRGBA8);
    EXPECT_EQ(gx::GLViewImpl::getDepthFormat(), static_cast<unsigned>(GL_DEPTH24_STENCIL8_OES));
    std::unique_ptr<gx::GXEAGLView> view = gx::GXEAGLView::viewWithFrame(
        gx::Rect(0, 0, 120, 80), gx::GLViewImpl::getPixelFormat(), gx::GLViewImpl::getDepthFormat(), false, nullptr,
        false, 0);
    ASSERT_NE(view, nullptr);
    view->setMultipleTouchEnabled(true);
    view->didMoveToWindow();
    Director* director = Director::getInstance();
    director->setOpenGLView(gx::GLViewImpl::createWithEAGLView(view.get()));
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(director->getVisibleSize(), gx::Size(200, 100));

    // Every frame is read back before it is presented.
    std::vector<uint8_t> lastFrame;
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [&](gx::EventCustom*) { lastFrame = view->context()->readPixels(); });

    auto refresh = [&](int count) {
        for (int i = 0; i < count; ++i) {
            clock->advance(1.0 / 60.0);
            loop.runOnce();
        }
    };
    refresh(3);
    EXPECT_EQ(director->getTotalFrames(), 0u) << "not active yet";
    loop.setApplicationState(host::ApplicationState::Active);
    refresh(5);
    EXPECT_EQ(director->getTotalFrames(), 5u);
    EXPECT_EQ(director->getRunningScene(), app.scene);

    // 240 x 160 pixels show the 200 x 100 design area at 1.2: 120 x 240
    // pixels, centred with bars of 20 pixels above and below.
    ASSERT_EQ(lastFrame.size(), 240u * 160u * 4u);
    auto red = [&](int x, int yFromTop) {
        const uint8_t* p = &lastFrame[(static_cast<size_t>(yFromTop) * 240 + x) * 4];
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    EXPECT_TRUE(red(5, 80));
    EXPECT_TRUE(red(115, 25));
    EXPECT_TRUE(red(115, 135));
    EXPECT_FALSE(red(125, 80)) << "the right half of the design is not painted";
    EXPECT_FALSE(red(5, 10)) << "the bar above the design area";
    EXPECT_FALSE(red(5, 150)) << "the bar below the design area";

    // A finger on the window reaches a scene listener in design points.
    std::vector<gx::Vec2> touched;
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](gx::Touch* touch, gx::Event*) {
        touched.push_back(touch->getLocation());
        return true;
    };
    listener->onTouchEnded = [&](gx::Touch* touch, gx::Event*) { touched.push_back(touch->getLocation()); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, app.scene);
    refresh(1);
    // (60, 40) points = (120, 80) pixels, the centre of the screen and of the
    // design area.
    view->input().mouseDown(60, 40);
    view->input().mouseUp(61, 40);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_NEAR(touched[0].x, 100.0f, 1e-3);
    EXPECT_NEAR(touched[0].y, 50.0f, 1e-3);
    EXPECT_NEAR(touched[1].x, 100.0f + 2.0f / 1.2f, 1e-3);

    // The background stops the frames; the foreground brings them back.
    loop.setApplicationState(host::ApplicationState::Background);
    const unsigned before = director->getTotalFrames();
    refresh(10);
    EXPECT_EQ(director->getTotalFrames(), before);
    loop.setApplicationState(host::ApplicationState::Active);
    refresh(2);
    EXPECT_EQ(director->getTotalFrames(), before + 2);

    // The end comes in a tick: the purge ends the GL view, which destroys
    // the driver that is running the tick.
    director->end();
    refresh(1);
    EXPECT_EQ(loop.refreshSourceCount(), 0u);
    EXPECT_FALSE(view->isInWindow());
    refresh(3);

    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    view.reset();
    host::setCurrentDeviceProfile(host::DeviceProfile());
    host::RunLoop::setMain(nullptr);
}

}  // namespace headless_run_test
