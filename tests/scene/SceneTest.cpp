// Scenes: the default camera and the camera list, rendering once per camera
// in camera order (checked with pixels read back), and the default camera
// following the director's projection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "scene/Camera.h"
#include "renderer/FrameBuffer.h"
#include "renderer/Renderer.h"
#include "scene/Layer.h"
#include "scene/Scene.h"

namespace scene_test {

using gx::Camera;
using gx::Color4B;
using gx::Director;
using gx::Mat4;
using gx::Scene;
using gx::Size;
using gx::Vec2;
using gxtest::Pixel;

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

// Records, at each draw, what the pass looks like from inside.
class PassProbe : public gx::Node {
public:
    static PassProbe* create()
    {
        auto* probe = new PassProbe();
        probe->autorelease();
        return probe;
    }

    void draw(gx::Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) override
    {
        Seen seen;
        seen.camera = Camera::getVisitingCamera();
        seen.projection = Director::getInstance()->getMatrix(Director::MatrixStackType::Projection);
        seen.visible = renderer->checkVisibility(transform, getContentSize());
        passes.push_back(seen);
    }

    struct Seen {
        Camera* camera = nullptr;
        Mat4 projection;
        bool visible = false;
    };
    std::vector<Seen> passes;
};

class SceneTest : public gxtest::SceneViewTest {
protected:
    // A scene made the running one at the next frame.
    Scene* show(Scene* scene)
    {
        director->replaceScene(scene);
        frame();
        return scene;
    }

    // A full-window opaque layer seen by the cameras of `mask`.
    gx::LayerColor* layer(Scene* scene, const Color4B& color, unsigned short mask = 1)
    {
        auto* l = gx::LayerColor::create(color);
        l->setCameraMask(mask);
        scene->addChild(l);
        return l;
    }

    Camera* camera(Scene* scene, unsigned short flag, int8_t depth = 0)
    {
        Camera* c = Camera::create();
        c->setCameraFlag(flag);
        c->setDepth(depth);
        scene->addChild(c);
        return c;
    }
};

TEST_F(SceneTest, ANewSceneHoldsItsDefaultCameraAndListsItOnceEntered)
{
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    Camera* defaultCamera = scene->getDefaultCamera();
    ASSERT_NE(defaultCamera, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), defaultCamera);
    EXPECT_TRUE(scene->getCameras().empty());

    EXPECT_EQ(scene->getContentSize(), Size(kWidth, kHeight));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");

    show(scene);
    EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{defaultCamera}));
    EXPECT_EQ(defaultCamera->getCameraScene(), scene);
    EXPECT_EQ(Camera::getDefaultCamera(), defaultCamera);

    // Leaving and entering again lists it once.
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
    scene->onEnter();
    defaultCamera->attachToScene(scene);
    EXPECT_EQ(scene->getCameras().size(), 1u);
}

TEST_F(SceneTest, CamerasLeaveTheListWhenRemovedOrDeleted)
{
    Scene* scene = show(Scene::create());
    Camera* extra = camera(scene, 2);
    EXPECT_EQ(scene->getCameras().size(), 2u);
    scene->removeChild(extra);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(extra->getCameraScene(), nullptr);

    // Listed by hand while off the tree, then deleted.
    Camera* loose = Camera::create();
    loose->attachToScene(scene);
    EXPECT_EQ(scene->getCameras().size(), 2u);
    drain();
    EXPECT_EQ(scene->getCameras().size(), 1u);

    // A camera that outlives its scene forgets it.
    Scene* other = Scene::create();
    Camera* kept = Camera::create();
    kept->retain();
    kept->attachToScene(other);
    drain();
    EXPECT_EQ(kept->getCameraScene(), nullptr);
    kept->release();
}

TEST_F(SceneTest, RemovingAllChildrenKeepsTheDefaultCamera)
{
    enum class How { All, AllWithCleanup, AllWithoutCleanup };
    for (How how : {How::All, How::AllWithCleanup, How::AllWithoutCleanup}) {
        SCOPED_TRACE(static_cast<int>(how));
        Scene* scene = show(Scene::create());
        layer(scene, Color4B(0, 255, 0, 255));
        Camera* defaultCamera = scene->getDefaultCamera();
        const uint32_t arrival = defaultCamera->getOrderOfArrival();

        if (how == How::All)
            scene->removeAllChildren();
        else
            scene->removeAllChildrenWithCleanup(how == How::AllWithCleanup);

        ASSERT_EQ(scene->getChildrenCount(), 1);
        EXPECT_EQ(scene->getChildren().at(0), defaultCamera);
        EXPECT_GT(defaultCamera->getOrderOfArrival(), arrival);
        EXPECT_EQ(scene->getCameras(), (std::vector<Camera*>{defaultCamera}));

        // The scene still renders what is added afterwards.
        layer(scene, Color4B(255, 0, 0, 255));
        frame();
        EXPECT_EQ(pixel(10, 10), kRed);
    }
}

TEST_F(SceneTest, CamerasRenderInRenderOrder)
{
    // The red and the green camera each see one full-window layer; the
    // default camera (entered first, depth 0) sees none.
    enum Who { DEFAULT, RED, GREEN };
    struct Case {
        const char* title;
        int8_t redDepth;    // entered before the green one
        int8_t greenDepth;
        std::vector<Who> order;
        Pixel expected;     // the colour of the last of the two passes
    };
    const Case cases[] = {
        {"equal depth: order of entry", 0, 0, {DEFAULT, RED, GREEN}, kGreen},
        {"a larger depth draws later", 1, 0, {DEFAULT, GREEN, RED}, kRed},
        {"negative depth draws earlier", 0, -3, {GREEN, DEFAULT, RED}, kRed},
    };
    Camera* green = nullptr;
    Scene* scene = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        scene = Scene::create();
        layer(scene, Color4B(255, 0, 0, 255), 2);
        layer(scene, Color4B(0, 255, 0, 255), 4);
        Camera* red = camera(scene, 2, c.redDepth);
        green = camera(scene, 4, c.greenDepth);
        show(scene);
        EXPECT_EQ(pixel(128, 128), c.expected);

        std::vector<Camera*> expected;
        for (Who who : c.order)
            expected.push_back(who == DEFAULT ? scene->getDefaultCamera() : who == RED ? red : green);
        EXPECT_EQ(scene->getCameras(), expected);
    }

    // A depth change re-sorts the cameras at the next frame.
    green->setDepth(5);
    frame();
    EXPECT_EQ(pixel(128, 128), kGreen);
    EXPECT_EQ(scene->getCameras().back(), green);
}

TEST_F(SceneTest, InvisibleCamerasRenderNothing)
{
    Scene* scene = show(Scene::create());
    layer(scene, Color4B(255, 0, 0, 255));
    frame();
    EXPECT_EQ(pixel(128, 128), kRed);

    scene->getDefaultCamera()->setVisible(false);
    frame();
    EXPECT_EQ(pixel(128, 128), kBlack);

    scene->getDefaultCamera()->setVisible(true);
    frame();
    EXPECT_EQ(pixel(128, 128), kRed);
}

TEST_F(SceneTest, APassDrawsThroughTheCamerasViewProjection)
{
    Scene* scene = show(Scene::create());
    auto* probe = PassProbe::create();
    scene->addChild(probe);
    const Mat4 projectionBefore = director->getProjectionMatrix(0);
    frame();

    ASSERT_EQ(probe->passes.size(), 1u);
    Camera* defaultCamera = scene->getDefaultCamera();
    EXPECT_EQ(probe->passes[0].camera, defaultCamera);
    EXPECT_EQ(probe->passes[0].projection, defaultCamera->getViewProjectionMatrix());
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(director->getProjectionMatrix(0), projectionBefore);

    // Moving the camera moves what it shows the other way.
    auto* square = gx::LayerColor::create(Color4B(255, 0, 0, 255), 50, 50);
    scene->addChild(square);
    defaultCamera->setPosition(Vec2(-100, -100));
    frame();
    EXPECT_EQ(pixel(125, 125), kRed);
    EXPECT_EQ(pixel(25, 25), kBlack);
}

TEST_F(SceneTest, OnlyTheDefaultCamerasPassCulls)
{
    Scene* scene = show(Scene::create());
    Camera* second = camera(scene, 2, 1);
    struct Case {
        Vec2 position;
        bool visibleToDefault;
    };
    const Case cases[] = {{Vec2(100, 100), true}, {Vec2(-9, -9), true}, {Vec2(1000, 100), false},
                          {Vec2(100, -300), false}};
    for (const Case& c : cases) {
        auto* probe = PassProbe::create();
        probe->setContentSize(Size(10, 10));
        probe->setPosition(c.position);
        probe->setCameraMask(1 | 2);
        scene->addChild(probe);
        frame();
        ASSERT_EQ(probe->passes.size(), 2u);
        EXPECT_EQ(probe->passes[0].camera, scene->getDefaultCamera());
        EXPECT_EQ(probe->passes[0].visible, c.visibleToDefault) << c.position.x << "," << c.position.y;
        EXPECT_EQ(probe->passes[1].camera, second);
        EXPECT_TRUE(probe->passes[1].visible);
        scene->removeChild(probe);
    }
}

// Moves the default camera of the scene being drawn when it draws.
class CameraMover : public gx::Node {
public:
    static CameraMover* create(const Vec2& by)
    {
        auto* mover = new CameraMover();
        mover->_by = by;
        mover->autorelease();
        return mover;
    }

    void draw(gx::Renderer*, const Mat4&, uint32_t) override
    {
        Camera* camera = Camera::getVisitingCamera();
        camera->setPosition(camera->getPosition() + _by);
    }

private:
    Vec2 _by;
};

TEST_F(SceneTest, CullingFollowsTheCameraWhenItMovesDuringAFrame)
{
    // The probes are drawn in order: the first before the camera moves a
    // window's width to the right, the second after, at the same place.
    Scene* scene = show(Scene::create());
    auto probe = [&](int order) {
        auto* p = PassProbe::create();
        p->setContentSize(Size(10, 10));
        p->setPosition(Vec2(kWidth + 20.0f, 20.0f));
        scene->addChild(p, order);
        return p;
    };
    PassProbe* before = probe(0);
    scene->addChild(CameraMover::create(Vec2(float(kWidth), 0)), 1, "mover");
    PassProbe* after = probe(2);
    frame();
    ASSERT_EQ(before->passes.size(), 1u);
    ASSERT_EQ(after->passes.size(), 1u);
    EXPECT_FALSE(before->passes[0].visible);
    EXPECT_TRUE(after->passes[0].visible);

    // Without the mover and with the camera back, the next frame culls both.
    scene->removeChildByName("mover");
    scene->getDefaultCamera()->setPosition(Vec2(0, 0));
    before->passes.clear();
    after->passes.clear();
    frame();
    ASSERT_EQ(after->passes.size(), 1u);
    EXPECT_FALSE(before->passes[0].visible);
    EXPECT_FALSE(after->passes[0].visible);
}

TEST_F(SceneTest, TheCullingWindowIsTheViewsOfEachFrame)
{
    // Just right of the window: culled, until the window is twice as wide;
    // with the first window back, culled again.
    Scene* scene = show(Scene::create());
    auto* probe = PassProbe::create();
    probe->setContentSize(Size(10, 10));
    probe->setPosition(Vec2(kWidth + 20.0f, 20.0f));
    scene->addChild(probe);
    const float widths[] = {float(kWidth), 2.0f * kWidth, float(kWidth)};
    const bool visible[] = {false, true, false};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(widths[i]);
        setView(widths[i], kHeight);
        probe->passes.clear();
        frame();
        ASSERT_EQ(probe->passes.size(), 1u);
        EXPECT_EQ(probe->passes[0].visible, visible[i]);
    }
}

TEST_F(SceneTest, TheCameraBrushPreparesTheDepthOfEachPass)
{
    // Every frame starts with the nearest depth, and 2D drawing is depth
    // tested: only the brush's reset lets the layer through.
    auto* defaultFBO = gx::experimental::FrameBuffer::getOrCreateDefaultFBO(director->getOpenGLView());
    ASSERT_NE(defaultFBO, nullptr);
    defaultFBO->setClearDepth(0.0f);
    director->getRenderer()->setDepthTest(true);

    Scene* scene = show(Scene::create());
    layer(scene, Color4B(255, 0, 0, 255));
    frame();
    EXPECT_EQ(pixel(128, 128), kRed);

    scene->getDefaultCamera()->setBackgroundBrush(nullptr);
    frame();
    EXPECT_EQ(pixel(128, 128), kBlack);

    director->getRenderer()->setDepthTest(false);
    defaultFBO->setClearDepth(1.0f);
}

TEST_F(SceneTest, TheDefaultCameraFollowsProjectionChanges)
{
    Scene* scene = Scene::create();
    Camera* defaultCamera = scene->getDefaultCamera();
    EXPECT_EQ(defaultCamera->getType(), Camera::Type::ORTHOGRAPHIC);

    director->setProjection(Director::Projection::ThreeD);
    EXPECT_EQ(defaultCamera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_NEAR(defaultCamera->getPositionZ(), director->getZEye(), 1e-3f);

    director->setProjection(Director::Projection::TwoD);
    EXPECT_EQ(defaultCamera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(defaultCamera->getPosition3D(), gx::Vec3(0, 0, 0));

    // A scene that is gone no longer listens.
    drain();
    director->setProjection(Director::Projection::ThreeD);
    director->setProjection(Director::Projection::TwoD);
}

}  // namespace scene_test
