// Scene changes through the cross-fade: the lifecycle both scenes see, what
// is on screen during the fade, touches while it runs, and the change when
// no snapshot can be taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "SceneGraphFixture.h"
#include "SceneViewFixture.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "platform/GLView.h"
#include "scene/Layer.h"
#include "scene/TransitionScene.h"
#include "scene/actions/ActionInterval.h"

namespace gxtest {
namespace transition_test {

using SceneProbe = Recording<gx::Scene>;

SceneProbe* makeScene(const std::string& label, Log* log, const gx::Color4B& fill)
{
    auto* scene = make<SceneProbe>(label, log);
    scene->init();
    scene->addChild(gx::LayerColor::create(fill));
    return scene;
}

class TransitionTest : public SceneViewTest {
protected:
    void SetUp() override
    {
        SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        a = makeScene("A", &log, gx::Color4B(255, 0, 0, 255));
        b = makeScene("B", &log, gx::Color4B(0, 0, 255, 255));
        // Kept until the transitions below take it.
        b->retain();
        director->runWithScene(a);
        frame(0.0f);
        log.clear();
    }

    void TearDown() override
    {
        if (b)
            b->release();
        SceneViewTest::TearDown();
    }

    // Frames of `dt` until B runs (at most `limit`); the number taken.
    int runUntilB(float dt, int limit = 20)
    {
        for (int i = 1; i <= limit; ++i) {
            frame(dt);
            if (director->getRunningScene() == b)
                return i;
        }
        return -1;
    }

    Log lifecycle() const
    {
        return only(log, {"onEnter", "onEnterTransitionDidFinish", "onExitTransitionDidStart", "onExit", "cleanup",
                          "deleted"});
    }

    void touch(float x, float y)
    {
        intptr_t id = 1;
        // View coordinates run from the top.
        float vy = static_cast<float>(kHeight) - y;
        director->getOpenGLView()->handleTouchesBegin(1, &id, &x, &vy);
        director->getOpenGLView()->handleTouchesEnd(1, &id, &x, &vy);
    }

    Log log;
    SceneProbe* a = nullptr;
    SceneProbe* b = nullptr;
};

TEST_F(TransitionTest, CrossFadeHandsOverInLifecycleOrder)
{
    b->setPosition(30.0f, 40.0f);
    b->setScale(2.0f);
    b->setRotation(45.0f);
    auto* fade = gx::TransitionCrossFade::create(0.5f, b);
    ASSERT_NE(fade, nullptr);
    director->replaceScene(fade);

    frame(0.0f);
    ASSERT_EQ(director->getRunningScene(), fade);
    EXPECT_EQ(lifecycle(), (Log{"A.onExitTransitionDidStart", "B.onEnter"}));
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());
    EXPECT_NE(fade->getChildByTag(gx::TransitionCrossFade::kSceneFadeTag), nullptr);
    EXPECT_EQ(gx::TransitionCrossFade::kSceneFadeTag, -86050082);

    ASSERT_GT(runUntilB(0.1f), 0);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    drain();
    // A is exited, cleaned up (the change came from replaceScene) and, no
    // longer held by anything, deleted; B never enters twice.
    EXPECT_EQ(lifecycle(), (Log{"A.onExitTransitionDidStart", "B.onEnter", "A.onExit", "B.onEnterTransitionDidFinish",
                                "A.cleanup", "A.deleted"}));
    EXPECT_TRUE(b->isVisible());
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(b->getPosition(), gx::Vec2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->getRotation(), 0.0f);

    // B draws itself again.
    frame(0.0f);
    const Pixel p = pixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.b, 255);
}

TEST_F(TransitionTest, MidFadeShowsOutSnapshotOverInSnapshot)
{
    director->replaceScene(gx::TransitionCrossFade::create(1.0f, b));
    frame(0.0f);  // the transition enters, the out snapshot fully opaque
    Pixel p = pixel(kWidth / 2, kHeight / 2);
    EXPECT_GE(p.r, 250);
    EXPECT_LE(p.b, 5);

    frame(0.0f);  // the fade's first step counts no time
    frame(0.5f);  // half way
    p = pixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(p.r, 128, 12);
    EXPECT_NEAR(p.b, 128, 12);
    EXPECT_LE(p.g, 5);
    // The same everywhere: both snapshots cover the window.
    const Pixel corner = pixel(2, 2);
    EXPECT_NEAR(corner.r, p.r, 2);
    EXPECT_NEAR(corner.b, p.b, 2);

    frame(0.25f);
    const Pixel later = pixel(kWidth / 2, kHeight / 2);
    EXPECT_LT(later.r, p.r);
    EXPECT_GT(later.b, p.b);
}

TEST_F(TransitionTest, TouchesReachNoSceneDuringTheFade)
{
    int touches = 0;
    auto* target = gx::Node::create();
    b->addChild(target);
    auto* listener = gx::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&touches](gx::Touch*, gx::Event*) {
        ++touches;
        return true;
    };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
    // And one bound to no scene at all.
    int unbound = 0;
    auto* anyScene = gx::EventListenerTouchOneByOne::create();
    anyScene->onTouchBegan = [&unbound](gx::Touch*, gx::Event*) {
        ++unbound;
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(anyScene, 1);

    director->replaceScene(gx::TransitionCrossFade::create(0.3f, b));
    frame(0.0f);
    frame(0.1f);
    touch(100.0f, 100.0f);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(unbound, 0);

    ASSERT_GT(runUntilB(0.1f), 0);
    touch(100.0f, 100.0f);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(unbound, 1);
}

TEST_F(TransitionTest, ZeroDurationHandsOverThroughTheTimer)
{
    director->replaceScene(gx::TransitionCrossFade::create(0.0f, b));
    frame(0.0f);
    EXPECT_EQ(lifecycle(), (Log{"A.onExitTransitionDidStart", "B.onEnter"}));
    const int frames = runUntilB(0.0f, 5);
    ASSERT_GT(frames, 0);
    EXPECT_LE(frames, 3);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
}

// The change completes when the snapshots cannot be made: the scene is not
// left on screen with touches off.
TEST_F(TransitionTest, ChangeCompletesWhenNoSnapshotCanBeMade)
{
    // A window larger than any texture the GL allows.
    auto* huge = new TestGLView(40000.0f, 40000.0f);
    director->setOpenGLView(huge);
    huge->release();

    auto* fade = gx::TransitionCrossFade::create(0.3f, b);
    director->replaceScene(fade);
    frame(0.0f);
    EXPECT_EQ(fade->getChildByTag(gx::TransitionCrossFade::kSceneFadeTag), nullptr);
    ASSERT_GT(runUntilB(0.0f, 5), 0);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(lifecycle(), (Log{"A.onExitTransitionDidStart", "B.onEnter", "A.onExit", "B.onEnterTransitionDidFinish",
                                "A.cleanup", "A.deleted"}));
}

// A change asked for while a transition runs waits for its end; every scene
// that runs is entered, and the one the change leaves is exited.
TEST_F(TransitionTest, ChangesAskedForDuringAFadeFollowItLastRequestWinning)
{
    SceneProbe* c = makeScene("C", &log, gx::Color4B(0, 255, 0, 255));
    c->retain();
    SceneProbe* d = makeScene("D", &log, gx::Color4B(255, 255, 0, 255));
    d->retain();
    struct Case {
        const char* what;
        std::function<void()> ask;
        SceneProbe* shown;
        Log after;  // what the scenes see once B has taken over
    };
    const Case cases[] = {
        {"a plain replace", [&] { director->replaceScene(c); }, c,
         {"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "C.onEnter", "C.onEnterTransitionDidFinish"}},
        {"a second fade", [&] { director->replaceScene(gx::TransitionCrossFade::create(0.2f, c)); }, c,
         {"B.onExitTransitionDidStart", "C.onEnter", "B.onExit", "C.onEnterTransitionDidFinish", "B.cleanup"}},
        {"a fade, then a plain replace",
         [&] {
             director->replaceScene(gx::TransitionCrossFade::create(0.2f, c));
             director->replaceScene(d);
         },
         d, {"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "D.onEnter", "D.onEnterTransitionDidFinish"}},
    };
    a->retain();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // From A to B, with nothing else pending.
        if (director->getRunningScene() != a) {
            director->replaceScene(a);
            frame(0.0f);
        }
        director->replaceScene(gx::TransitionCrossFade::create(0.3f, b));
        frame(0.0f);
        frame(0.1f);
        k.ask();
        ASSERT_GT(runUntilB(0.1f), 0);
        log.clear();

        for (int i = 0; i < 20 && director->getRunningScene() != k.shown; ++i)
            frame(0.1f);
        ASSERT_EQ(director->getRunningScene(), k.shown);
        EXPECT_EQ(only(log, {"onEnter", "onEnterTransitionDidFinish", "onExitTransitionDidStart", "onExit", "cleanup"}),
                  k.after);
        EXPECT_TRUE(k.shown->isRunning());
        EXPECT_FALSE(b->isRunning());
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        frame(0.0f);
        const Pixel p = pixel(kWidth / 2, kHeight / 2);
        EXPECT_EQ(p.g, 255);
        EXPECT_EQ(p.b, 0);
        EXPECT_EQ(p.r, k.shown == d ? 255 : 0);
        log.clear();
    }
    a->release();
    c->release();
    d->release();
}

// Ending the director (the application quitting) in any moment of a fade
// exits, cleans up and deletes both scenes and the transition: nothing of the
// change stays alive, running or scheduled.
TEST_F(TransitionTest, EndingTheDirectorDuringAFadeLetsBothScenesGo)
{
    struct Moment {
        const char* what;
        int frames;  // frames of 0.1 s into a 0.3 s fade
    };
    const Moment moments[] = {
        {"as the fade is asked for", -1},
        {"as it enters", 0},
        {"mid-fade", 2},
        {"at the hand-over", 3},
    };
    b->release();
    b = nullptr;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        if (!director) {
            director = gx::Director::getInstance();
            setView(kWidth, kHeight);
            director->setProjection(gx::Director::Projection::TwoD);
        }
        log.clear();
        a = makeScene("A", &log, gx::Color4B(255, 0, 0, 255));
        if (director->getRunningScene())
            director->replaceScene(a);
        else
            director->runWithScene(a);
        frame(0.0f);
        drain();
        log.clear();
        SceneProbe* in = makeScene("B", &log, gx::Color4B(0, 0, 255, 255));
        // Both scenes animate, as the application's do: the action manager
        // holds what runs actions.
        for (gx::Scene* scene : {static_cast<gx::Scene*>(a), static_cast<gx::Scene*>(in)})
            scene->getChildren().front()->runAction(gx::RepeatForever::create(gx::RotateBy::create(1.0f, 90.0f)));
        auto* fade = gx::TransitionCrossFade::create(0.3f, in);
        ASSERT_NE(fade, nullptr);
        director->replaceScene(fade);
        for (int i = 0; i <= m.frames; ++i)
            frame(i == 0 ? 0.0f : 0.1f);
        endDirector();
        drain();
        const Log seen = lifecycle();
        for (const char* gone : {"A.deleted", "B.deleted"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), gone), seen.end())
                << gone << " missing in " << testing::PrintToString(seen);
        // Whatever runs exits: A was running, B is entered with the fade.
        const auto count = [&](const std::string& what) { return std::count(seen.begin(), seen.end(), what); };
        EXPECT_EQ(count("A.onExit"), 1) << testing::PrintToString(seen);
        EXPECT_EQ(count("B.onExit"), count("B.onEnter")) << testing::PrintToString(seen);
        a = nullptr;
    }
}

class TransitionNoSceneTest : public SceneViewTest {
protected:
    Log log;
};

// A transition made while nothing runs fades from a fresh empty scene.
TEST_F(TransitionNoSceneTest, FadesFromAnEmptySceneWhenNothingRuns)
{
    auto* b = makeScene("B", &log, gx::Color4B(0, 0, 255, 255));
    auto* fade = gx::TransitionCrossFade::create(0.1f, b);
    ASSERT_NE(fade, nullptr);
    director->runWithScene(fade);
    for (int i = 0; i < 10 && director->getRunningScene() != b; ++i)
        frame(0.05f);
    ASSERT_EQ(director->getRunningScene(), b);
    EXPECT_EQ(only(log, {"onEnter", "onEnterTransitionDidFinish"}), (Log{"B.onEnter", "B.onEnterTransitionDidFinish"}));
    frame(0.0f);
    EXPECT_EQ(pixel(kWidth / 2, kHeight / 2).b, 255);
}

}  // namespace transition_test
}  // namespace gxtest
