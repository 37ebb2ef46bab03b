// Layers: the touch, keyboard and accelerometer helpers (through the real
// event dispatcher), and the colour and gradient layers' corners and pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "foundation/EventAcceleration.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventKeyboard.h"
#include "foundation/EventTouch.h"
#include "foundation/Touch.h"
#include "renderer/Renderer.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace layer_test {

using gx::Color4B;
using gx::Color4F;
using gx::Layer;
using gx::LayerColor;
using gx::LayerGradient;
using gx::Size;
using gx::Vec2;
using gxtest::Pixel;
using Code = gx::EventTouch::EventCode;
using TouchMode = gx::Layer::TouchMode;

// A layer that logs what its handlers hear as "name:handler".
class LoggingLayer : public Layer {
public:
    // The layer is autoreleased, so a test has to add it to the scene to keep it past a drain. The
    // log is borrowed and must outlive the layer.
    static LoggingLayer* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* layer = new LoggingLayer(name, log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(gx::Touch*, gx::Event*) override
    {
        note("began");
        // Returning true claims the touch in one-by-one mode. Without that the layer would not be
        // sent the moves, the end or the cancellation that follow.
        return true;
    }
    void onTouchMoved(gx::Touch*, gx::Event*) override { note("moved"); }
    void onTouchEnded(gx::Touch*, gx::Event*) override { note("ended"); }
    void onTouchCancelled(gx::Touch*, gx::Event*) override { note("cancelled"); }
    void onTouchesBegan(const std::vector<gx::Touch*>&, gx::Event*) override { note("touchesBegan"); }
    void onTouchesMoved(const std::vector<gx::Touch*>&, gx::Event*) override { note("touchesMoved"); }
    void onTouchesEnded(const std::vector<gx::Touch*>&, gx::Event*) override { note("touchesEnded"); }
    void onTouchesCancelled(const std::vector<gx::Touch*>&, gx::Event*) override { note("touchesCancelled"); }
    void onKeyPressed(gx::EventKeyboard::KeyCode, gx::Event*) override { note("keyPressed"); }
    void onKeyReleased(gx::EventKeyboard::KeyCode, gx::Event*) override { note("keyReleased"); }
    void onAcceleration(gx::Acceleration* acceleration, gx::Event*) override
    {
        note("acceleration");
        // The value is copied because the sample belongs to the sender, here a local variable that
        // is gone once the event has been dispatched.
        lastX = acceleration->x;
    }

    double lastX = 0.0;

private:
    LoggingLayer(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    void note(const char* what) { _log->push_back(_name + ":" + what); }

    std::string _name;
    std::vector<std::string>* _log;
};

class LayerTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        // If the base set-up failed, the rest is skipped and touch stays null, which TearDown()
        // allows for.
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
        // Created with one reference, which the fixture owns until TearDown() releases it. The
        // same finger serves all touch events of a test, so an ENDED matches the BEGAN before it.
        touch = new gx::Touch();
        touch->updatePoint(1, 50, 50);
    }

    void TearDown() override
    {
        if (touch)
            touch->release();
        gxtest::SceneViewTest::TearDown();
    }

    LoggingLayer* addLayer(const std::string& name)
    {
        // The layers of a test write to one shared log, so it also shows the order in which they
        // hear an event. A layer added later lies above the earlier ones.
        auto* layer = LoggingLayer::create(name, &log);
        scene->addChild(layer);
        return layer;
    }

    // One touch event of `code` with the test's finger.
    std::vector<std::string> touchEvent(Code code)
    {
        gx::EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        // The listeners run before dispatchEvent() returns, so the event can live on the stack and
        // the log is complete when it is taken.
        director->getEventDispatcher()->dispatchEvent(&event);
        return take();
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // Swapping empties the log at the same time, so each result holds only what was heard
        // since the previous take().
        out.swap(log);
        return out;
    }

    gx::Scene* scene = nullptr;
    gx::Touch* touch = nullptr;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// --- Layer ----------------------------------------------------------------------------

TEST_F(LayerTest, ALayerCoversTheWindowFromItsLowerLeftCorner)
{
    Layer* layer = Layer::create();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), Size(kWidth, kHeight));
    // With the anchor ignored, the position places the lower-left corner, although the anchor
    // point is the centre. Otherwise the bounding box below would begin half a window to the left
    // of and below the origin.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(layer->getBoundingBox().equals(gx::Rect(0, 0, kWidth, kHeight)));
    layer->setTag(3);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 3>");
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), TouchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
}

TEST_F(LayerTest, TouchEnabledHearsTouchesInItsMode)
{
    LoggingLayer* layer = addLayer("a");
    // Being in the scene is not enough: no listener exists until touches are enabled.
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{});

    layer->setTouchEnabled(true);
    // The mode has not been set yet, so the default, all at once, picks the handlers that take a
    // list of touches.
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:touchesBegan"});
    EXPECT_EQ(touchEvent(Code::MOVED), Log{"a:touchesMoved"});
    EXPECT_EQ(touchEvent(Code::ENDED), Log{"a:touchesEnded"});
    EXPECT_EQ(touchEvent(Code::CANCELLED), Log{"a:touchesCancelled"});

    // Enabling again keeps the listener: the touch is heard once.
    layer->setTouchEnabled(true);
    // A second listener would show up here as a second "a:touchesBegan".
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:touchesBegan"});

    // Changing the mode while enabled re-registers at once.
    layer->setTouchMode(TouchMode::ONE_BY_ONE);
    // Only the single-touch handler answers, so the listener of the old mode was removed when the
    // new one was registered.
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:began"});
    EXPECT_EQ(touchEvent(Code::MOVED), Log{"a:moved"});
    EXPECT_EQ(touchEvent(Code::ENDED), Log{"a:ended"});

    layer->setTouchEnabled(false);
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{});
}

TEST_F(LayerTest, TouchModeWhileDisabledIsOnlyStored)
{
    LoggingLayer* layer = addLayer("a");
    layer->setTouchMode(TouchMode::ONE_BY_ONE);
    EXPECT_EQ(layer->getTouchMode(), TouchMode::ONE_BY_ONE);
    EXPECT_FALSE(layer->isTouchEnabled());
    // Setting the mode must not register a listener by itself; the stored value is used when
    // touches are enabled below.
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{});

    layer->setTouchEnabled(true);
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:began"});
    // The cancellation arrives because the layer claimed the touch in the BEGAN just before.
    EXPECT_EQ(touchEvent(Code::CANCELLED), Log{"a:cancelled"});
}

TEST_F(LayerTest, SwallowingHidesTheTouchFromTheLayersBelow)
{
    LoggingLayer* below = addLayer("below");
    LoggingLayer* above = addLayer("above");
    // Swallowing takes a listener that claims single touches, so both layers are switched to
    // one-by-one. Swallowing is on by default; "above" was added last and is asked first, so it
    // takes the touch.
    for (LoggingLayer* layer : {below, above}) {
        layer->setTouchMode(TouchMode::ONE_BY_ONE);
        layer->setTouchEnabled(true);
    }
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"above:began"});
    // Ends the touch so that the next BEGAN starts a new one. The returned log is dropped on
    // purpose.
    touchEvent(Code::ENDED);

    // Changed while touches are enabled. The new value has to reach the listener already in use,
    // as nothing here enables the layer again.
    above->setSwallowsTouches(false);
    EXPECT_FALSE(above->isSwallowsTouches());
    EXPECT_EQ(touchEvent(Code::BEGAN), (Log{"above:began", "below:began"}));
    touchEvent(Code::ENDED);
}

TEST_F(LayerTest, ListenersPauseResumeAndGoWithTheLayer)
{
    LoggingLayer* layer = addLayer("a");
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);

    layer->pause();
    // Pausing silences the listener without removing it: resume() brings it back with no new call
    // to setTouchEnabled().
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{});
    layer->resume();
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:touchesBegan"});

    // Cleanup removes the listeners behind the layer's back; turning the
    // helpers off or on afterwards must still be safe.
    layer->cleanup();
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{});
    // The layer still counts as enabled although its listeners are gone. Switching off therefore
    // has to cope with a listener the dispatcher no longer knows, and switching on again has to
    // register a new one.
    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    layer->setTouchEnabled(true);
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:touchesBegan"});

    // So does a director reset, which drops every listener.
    director->getEventDispatcher()->removeAllEventListeners();
    // The layer still counts as enabled after its listener was dropped, so a change of mode is
    // enough to register a new listener, now for single touches.
    layer->setTouchMode(TouchMode::ONE_BY_ONE);
    EXPECT_EQ(touchEvent(Code::BEGAN), Log{"a:began"});
    layer->removeFromParent();
}

TEST_F(LayerTest, KeyboardAndAccelerometerHelpers)
{
    LoggingLayer* layer = addLayer("a");
    // Sends one key event through the dispatcher and returns what was heard. The flag chooses
    // between pressed and released.
    auto key = [this](bool pressed) {
        gx::EventKeyboard event(gx::EventKeyboard::KeyCode::KEY_SPACE, pressed);
        director->getEventDispatcher()->dispatchEvent(&event);
        return take();
    };
    // Delivers a made-up sample through the dispatcher, so no real sensor is needed.
    auto accelerate = [this](double x) {
        gx::Acceleration sample;
        sample.x = x;
        gx::EventAcceleration event(sample);
        director->getEventDispatcher()->dispatchEvent(&event);
        return take();
    };

    EXPECT_EQ(key(true), Log{});
    layer->setKeyboardEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_EQ(key(true), Log{"a:keyPressed"});
    EXPECT_EQ(key(false), Log{"a:keyReleased"});
    // Keypad and keyboard are two names for one switch: turning the keypad off also stops the key
    // events that setKeyboardEnabled() turned on.
    layer->setKeypadEnabled(false);
    EXPECT_FALSE(layer->isKeypadEnabled());
    EXPECT_EQ(key(true), Log{});

    EXPECT_EQ(accelerate(0.5), Log{});
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    // Must be accepted while the accelerometer is on. The event sent below does not wait for the
    // interval, as it goes straight to the dispatcher.
    layer->setAccelerometerInterval(0.1);
    EXPECT_EQ(accelerate(0.5), Log{"a:acceleration"});
    EXPECT_EQ(layer->lastX, 0.5);
    layer->setAccelerometerEnabled(false);
    EXPECT_EQ(accelerate(0.25), Log{});
}

// --- LayerColor -----------------------------------------------------------------------

TEST_F(LayerTest, ColourLayerCornersAndColours)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    ASSERT_NE(layer, nullptr);
    // The corners come in the order lower left, lower right, upper left, upper right. The other
    // colour and gradient tests index the arrays the same way, so index 3 is the corner that shows
    // the full size.
    const Vec2 corners[] = {Vec2(0, 0), Vec2(100, 0), Vec2(0, 50), Vec2(100, 50)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(layer->getSquareVertices()[i], corners[i]) << i;
        const Color4F& c = layer->getSquareColors()[i];
        EXPECT_EQ(c.r, 1.0f);
        EXPECT_EQ(c.g, 0.0f);
        // 128 / 255 is about 0.50196. Red stays at 1.0 beside it, so the colour is not multiplied
        // by alpha, which is what the non-premultiplied blend function below expects.
        EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
    }
    EXPECT_EQ(layer->getContentSize(), Size(100, 50));
    EXPECT_EQ(layer->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getColor(), gx::Color3B(255, 0, 0));
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = -1>");

    // The corners follow the size, the colours the node's colour and opacity.
    layer->setContentSize(Size(30, 20));
    // Resizing moves the corners at once; no frame has to be drawn in between.
    EXPECT_EQ(layer->getSquareVertices()[3], Vec2(30, 20));
    EXPECT_EQ(layer->getSquareVertices()[1], Vec2(30, 0));
    layer->setColor(gx::Color3B(0, 0, 255));
    layer->setOpacity(255);
    // Colour and opacity are set separately, and both have to show up in the corner colours: blue
    // from setColor(), full alpha from setOpacity().
    EXPECT_EQ(layer->getSquareColors()[2], Color4F(0, 0, 1, 1));

    // Without arguments the layer covers the window and is fully transparent black. Given only a
    // colour, as in the next case, it still takes the window's size.
    LayerColor* transparent = LayerColor::create();
    EXPECT_EQ(transparent->getContentSize(), Size(kWidth, kHeight));
    EXPECT_EQ(transparent->getSquareColors()[0], Color4F(0, 0, 0, 0));
    LayerColor* full = LayerColor::create(Color4B(1, 2, 3, 4));
    EXPECT_EQ(full->getSquareVertices()[3], Vec2(kWidth, kHeight));
}

TEST_F(LayerTest, ColourLayerDrawsItsRectangleWhereTheTreePutsIt)
{
    // A 50 x 50 layer at (10, 10) under a parent at (100, 100) scaled by 2:
    // on screen at (120..220, 120..220).
    gx::Node* parent = gx::Node::create();
    parent->setPosition(Vec2(100, 100));
    // Scaling applies to the child's position as well as its size: the left edge is at 100 + 2 *
    // 10 = 120 and the width is 2 * 50 = 100.
    parent->setScale(2);
    scene->addChild(parent);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 50, 50);
    layer->setPosition(Vec2(10, 10));
    parent->addChild(layer);
    frame();

    const Pixel red{255, 0, 0, 255};
    const Pixel black{0, 0, 0, 255};
    // The four samples sit one or two pixels inside or outside the edges, so a small error in
    // position or scale would be noticed.
    EXPECT_EQ(pixel(121, 121), red);
    EXPECT_EQ(pixel(218, 218), red);
    EXPECT_EQ(pixel(118, 150), black);
    EXPECT_EQ(pixel(150, 222), black);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // The rectangle is drawn as one quad of four shared corners, not as two separate triangles
    // with six.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);

    // Half-transparent red blends over the black frame.
    layer->setOpacity(128);
    frame();
    // Alpha is blended by the same factors as the colour. Red gives 255 * 128/255 = 128; alpha
    // gives 128 * 128/255 + 255 * 127/255, about 64 + 127 = 191. The frame therefore ends up less
    // than opaque.
    EXPECT_TRUE(gxtest::near(pixel(150, 150), Pixel{128, 0, 0, 191}, 2)) << pixel(150, 150);
}

// --- LayerGradient --------------------------------------------------------------------

TEST_F(LayerTest, GradientCornersFollowTheDirection)
{
    const Color4F start(1, 0, 0, 1);
    const Color4F end(0, 0, 1, 1);
    const Color4F middle(0.5f, 0, 0.5f, 1);
    struct Case {
        Vec2 direction;
        // Listed in the order of getSquareColors(), so the expected values can be compared index
        // by index.
        Color4F lowerLeft, lowerRight, upperLeft, upperRight;
    };
    // A corner's colour depends on how far it lies along the direction. For (1,1) the lower-left
    // corner is the start and the upper-right the end, while the other two are halfway and get the
    // even mix (0.5, 0, 0.5). For (0,-1) the upper corners are the start.
    const Case cases[] = {
        {Vec2(0, -1), end, end, start, start},
        {Vec2(0, -7), end, end, start, start},  // only the direction counts
        {Vec2(1, 0), start, end, start, end},
        {Vec2(1, 1), start, middle, middle, end},
        {Vec2(0, 0), start, start, start, start},  // no direction: the plain start colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction.x) + "," + std::to_string(c.direction.y));
        LayerGradient* gradient = LayerGradient::create();
        ASSERT_NE(gradient, nullptr);
        gradient->setStartColor(gx::Color3B(255, 0, 0));
        gradient->setEndColor(gx::Color3B(0, 0, 255));
        // Set last, after both colours; the corners must be up to date straight after it, without
        // a frame.
        gradient->setVector(c.direction);
        const Color4F expected[] = {c.lowerLeft, c.lowerRight, c.upperLeft, c.upperRight};
        for (int i = 0; i < 4; ++i) {
            const Color4F& got = gradient->getSquareColors()[i];
            EXPECT_NEAR(got.r, expected[i].r, 1e-5f) << i;
            EXPECT_NEAR(got.g, expected[i].g, 1e-5f) << i;
            EXPECT_NEAR(got.b, expected[i].b, 1e-5f) << i;
            EXPECT_NEAR(got.a, expected[i].a, 1e-5f) << i;
        }
    }
}

TEST_F(LayerTest, GradientOpacitiesScaleWithTheNodesOpacity)
{
    LayerGradient* gradient = LayerGradient::create();
    // Initialises the layer a second time with its own colours. The direction points down, so
    // index 2, upper left, shows the start colour and index 0, lower left, the end colour.
    gradient->initWithColor(Color4B(255, 0, 0, 128), Color4B(0, 0, 255, 255), Vec2(0, -1));
    // The node's own opacity starts full; the start opacity is kept apart.
    EXPECT_EQ(gradient->getOpacity(), 255);
    EXPECT_NEAR(gradient->getSquareColors()[2].a, 128 / 255.0f, 1e-5f);
    EXPECT_NEAR(gradient->getSquareColors()[0].a, 1.0f, 1e-5f);

    gradient->setOpacity(51);
    // The two opacities multiply: 51 / 255 = 0.2, so the start corner has 0.502 * 0.2, about 0.1,
    // and the opaque end corner has 0.2.
    EXPECT_NEAR(gradient->getSquareColors()[2].a, 128 / 255.0f * 0.2f, 1e-5f);
    EXPECT_NEAR(gradient->getSquareColors()[0].a, 0.2f, 1e-5f);
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = -1>");
}

TEST_F(LayerTest, GradientDrawsFromStartAtTheTopToEndAtTheBottom)
{
    // No direction is set, so this also checks the default, which runs from top to bottom.
    LayerGradient* gradient = LayerGradient::create();
    gradient->setStartColor(gx::Color3B(255, 0, 0));
    gradient->setEndColor(gx::Color3B(0, 0, 255));
    scene->addChild(gradient);
    frame();

    // Rows are counted from the bottom, so kHeight - 1 is the top row of the window.
    const Pixel top = pixel(128, kHeight - 1);
    const Pixel middle = pixel(128, kHeight / 2);
    const Pixel bottom = pixel(128, 0);
    EXPECT_TRUE(gxtest::near(top, Pixel{255, 0, 0, 255}, 2)) << top;
    EXPECT_TRUE(gxtest::near(bottom, Pixel{0, 0, 255, 255}, 2)) << bottom;
    // Halfway up, the two colours mix evenly. The sampled row lies half a pixel off the exact
    // middle and the channels are rounded, hence the slightly wider tolerance.
    EXPECT_TRUE(gxtest::near(middle, Pixel{128, 0, 127, 255}, 3)) << middle;
    // The same colour along a row.
    EXPECT_TRUE(gxtest::near(pixel(3, kHeight / 2), middle, 1));
    // Compared with the sampled middle pixel, not a computed colour. The tolerance can thus be
    // tighter, and a slant in the gradient would show at either end of the row.
    EXPECT_TRUE(gxtest::near(pixel(kWidth - 3, kHeight / 2), middle, 1));
}

}  // namespace layer_test
