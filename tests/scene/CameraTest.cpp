// Cameras on the CPU side: the default set-up for the director's projections,
// view and view-projection caching, projection to and from the window, view
// depth, render order, and the screen-point hit test built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "foundation/Vec4.h"
#include "scene/Camera.h"
#include "renderer/CustomCommand.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderView.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"

namespace camera_test {

using gx::Camera;
using gx::Director;
using gx::Mat4;
using gx::Size;
using gx::Vec2;
using gx::Vec3;
using Projection = gx::Director::Projection;

constexpr float kTolerance = 1e-3f;

// Normalised device coordinates of a point under `m`.
gx::Vec4 ndc(const Mat4& m, const Vec3& p)
{
    gx::Vec4 clip;
    m.transformVector(gx::Vec4(p.x, p.y, p.z, 1.0f), &clip);
    return gx::Vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f);
}

class CameraTest : public gxtest::SceneViewTest {
protected:
    // Hands the director a view of width x height and sets `projection`.
    void useWindow(float width, float height, Projection projection)
    {
        auto* view = new gxtest::TestGLView(width, height);
        director->setOpenGLView(view);
        view->release();
        director->setProjection(projection);
    }
};

TEST_F(CameraTest, TwoDimensionalCameraMapsTheWindowOntoClipSpace)
{
    useWindow(1334, 750, Projection::TwoD);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    EXPECT_EQ(camera->getNearPlane(), -1024.0f);
    EXPECT_EQ(camera->getFarPlane(), 1024.0f);
    EXPECT_EQ(camera->getDepth(), 0);

    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    const gx::Vec4 low = ndc(viewProjection, Vec3(0, 0, 0));
    const gx::Vec4 high = ndc(viewProjection, Vec3(1334, 750, 0));
    EXPECT_NEAR(low.x, -1, kTolerance);
    EXPECT_NEAR(low.y, -1, kTolerance);
    EXPECT_NEAR(high.x, 1, kTolerance);
    EXPECT_NEAR(high.y, 1, kTolerance);

    const Vec2 centre = camera->projectToWindow(Vec3(667, 375, 0));
    EXPECT_NEAR(centre.x, 667, kTolerance);
    EXPECT_NEAR(centre.y, 375, kTolerance);
}

TEST_F(CameraTest, ThreeDimensionalCameraLooksDownAtTheWindowFromTheEyeDistance)
{
    useWindow(1334, 750, Projection::ThreeD);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    const float zEye = director->getZEye();

    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    const Vec3 position = camera->getPosition3D();
    EXPECT_NEAR(position.x, 667, kTolerance);
    EXPECT_NEAR(position.y, 375, kTolerance);
    EXPECT_NEAR(position.z, zEye, kTolerance);
    EXPECT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_NEAR(camera->getFarPlane(), zEye + 375, kTolerance);

    // At z = 0 the window fills the view exactly, whatever the camera's
    // rotation had to be to look at it.
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    const struct {
        Vec3 world;
        float x, y;
    } corners[] = {
        {Vec3(0, 0, 0), -1, -1}, {Vec3(1334, 0, 0), 1, -1}, {Vec3(0, 750, 0), -1, 1}, {Vec3(667, 375, 0), 0, 0}};
    for (const auto& corner : corners) {
        const gx::Vec4 p = ndc(viewProjection, corner.world);
        EXPECT_NEAR(p.x, corner.x, kTolerance) << corner.world.x << "," << corner.world.y;
        EXPECT_NEAR(p.y, corner.y, kTolerance) << corner.world.x << "," << corner.world.y;
    }

    // A point nearer the camera is deeper into the view's depth range.
    EXPECT_LT(ndc(viewProjection, Vec3(667, 375, 100)).z, ndc(viewProjection, Vec3(667, 375, 0)).z);
}

TEST_F(CameraTest, AWindowOfZeroSizeLeavesTheMatricesFinite)
{
    // No window yet (the view's design size is zero): the camera cannot
    // look at anything, and must not turn its matrices into infinities.
    useWindow(0, 0, Projection::TwoD);
    ASSERT_EQ(director->getWinSize(), Size::ZERO);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    for (float value : camera->getViewProjectionMatrix().m)
        EXPECT_TRUE(std::isfinite(value));
}

TEST_F(CameraTest, TheViewFollowsTheCameraNode)
{
    useWindow(200, 100, Projection::TwoD);
    Camera* camera = Camera::create();
    EXPECT_TRUE(camera->computeViewMatrix().isIdentity());

    camera->setPosition(Vec2(30, 40));
    const Vec2 atCamera = camera->projectToWindow(Vec3(30, 40, 0));
    EXPECT_NEAR(atCamera.x, 0, kTolerance);
    EXPECT_NEAR(atCamera.y, 0, kTolerance);
    Mat4 expected;
    Mat4::createTranslation(-30, -40, 0, &expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(camera->computeViewMatrix().m[i], expected.m[i], kTolerance) << i;

    // Under a moved parent the view is that of the world transform.
    gx::Node* parent = gx::Node::create();
    parent->setPosition(Vec2(5, 6));
    parent->addChild(camera);
    const Vec2 atCameraInWorld = camera->projectToWindow(Vec3(35, 46, 0));
    EXPECT_NEAR(atCameraInWorld.x, 0, kTolerance);
    EXPECT_NEAR(atCameraInWorld.y, 0, kTolerance);
    parent->removeChild(camera, false);
}

TEST_F(CameraTest, TheKeptViewFollowsEveryChangeOfTheCameraOrItsAncestors)
{
    // The view is kept between questions; each change below must show in
    // the next projection of the camera's own position.
    useWindow(200, 100, Projection::TwoD);
    Camera* camera = Camera::create();
    gx::Node* grandparent = gx::Node::create();
    gx::Node* parent = gx::Node::create();
    grandparent->addChild(parent);
    parent->addChild(camera);
    struct Case {
        const char* what;
        std::function<void()> change;
        Vec3 cameraInWorld;  // where the camera's origin is afterwards
    };
    Mat4 shifted;
    Mat4::createTranslation(1, 2, 0, &shifted);
    gx::Node* other = gx::Node::create();
    other->setPosition(Vec2(-50, -60));
    const Case cases[] = {
        {"camera moved", [&] { camera->setPosition(Vec2(10, 20)); }, Vec3(10, 20, 0)},
        {"parent moved", [&] { parent->setPosition(Vec2(3, 4)); }, Vec3(13, 24, 0)},
        {"grandparent moved", [&] { grandparent->setPosition(Vec2(100, 0)); }, Vec3(113, 24, 0)},
        {"parent scaled", [&] { parent->setScale(2); }, Vec3(123, 44, 0)},
        {"parent turned", [&] { parent->setRotation(90); }, Vec3(143, -16, 0)},
        {"parent given a matrix", [&] { parent->setNodeToParentTransform(shifted); }, Vec3(111, 22, 0)},
        {"an additional transform", [&] { parent->setAdditionalTransform(shifted); }, Vec3(112, 24, 0)},
        {"moved to another parent",
         [&] {
             parent->removeChild(camera, false);
             other->addChild(camera);
         },
         Vec3(-40, -40, 0)},
    };
    for (const Case& c : cases) {
        camera->projectToWindow(Vec3(0, 0, 0));  // the view as it was
        c.change();
        const Vec2 at = camera->projectToWindow(c.cameraInWorld);
        EXPECT_NEAR(at.x, 0, kTolerance) << c.what;
        EXPECT_NEAR(at.y, 0, kTolerance) << c.what;
    }
    other->removeChild(camera, false);
}

TEST_F(CameraTest, AnAdditionalProjectionMultipliesFromTheLeft)
{
    useWindow(200, 100, Projection::TwoD);
    Camera* camera = Camera::create();
    const Mat4 before = camera->getProjectionMatrix();
    Mat4 zoom;
    Mat4::createScale(2, 2, 1, &zoom);
    camera->setAdditionalProjection(zoom);

    EXPECT_EQ(camera->getProjectionMatrix(), zoom * before);
    // The view-projection followed: a quarter of the window now lands on
    // its corner.
    const Vec2 p = camera->projectToWindow(Vec3(50, 25, 0));
    EXPECT_NEAR(p.x, 0, kTolerance);
    EXPECT_NEAR(p.y, 0, kTolerance);
}

TEST_F(CameraTest, UnprojectInvertsProjectToWindow)
{
    for (Projection projection : {Projection::TwoD, Projection::ThreeD}) {
        SCOPED_TRACE(projection == Projection::TwoD ? "2D" : "3D");
        useWindow(400, 300, projection);
        Camera* camera = Camera::create();
        // The window point of a world point on the plane z = 0, and its
        // depth, lead back to the same world point.
        const Vec3 world(123, 45, 0);
        const gx::Vec4 p = ndc(camera->getViewProjectionMatrix(), world);
        const Vec2 window = camera->projectToWindow(world);
        const Vec3 back = camera->unproject(Vec3(window.x, window.y, (p.z + 1) * 0.5f));
        EXPECT_NEAR(back.x, world.x, 0.05f);
        EXPECT_NEAR(back.y, world.y, 0.05f);
        EXPECT_NEAR(back.z, world.z, 0.05f);
    }
}

TEST_F(CameraTest, UnprojectDoesNotDivideByAZeroW)
{
    // With no projection of its own, the camera's projection becomes a
    // matrix that swaps z and w: a depth of 0.5 then gives w = 0.
    useWindow(200, 100, Projection::Custom);
    Camera* camera = Camera::create();
    ASSERT_TRUE(camera->getProjectionMatrix().isIdentity());
    Mat4 swap = Mat4::ZERO;
    swap.m[0] = 1;
    swap.m[5] = 1;
    swap.m[11] = 1;  // z goes to w
    swap.m[14] = 1;  // w goes to z
    camera->setAdditionalProjection(swap);

    const Vec3 r = camera->unprojectInViewport(Size(200, 100), Vec3(150, 25, 0.5f));
    EXPECT_NEAR(r.x, 0.5f, kTolerance);
    EXPECT_NEAR(r.y, -0.5f, kTolerance);
    EXPECT_NEAR(r.z, 1.0f, kTolerance);
}

TEST_F(CameraTest, ViewDepthIsTheDistanceInFrontOfTheCamera)
{
    useWindow(400, 300, Projection::ThreeD);
    Camera* camera = Camera::create();
    const float zEye = director->getZEye();
    for (float z : {0.0f, 100.0f, -50.0f}) {
        Mat4 modelView;
        Mat4::createTranslation(10, 20, z, &modelView);
        EXPECT_NEAR(camera->viewDepthOf(modelView), zEye - z, 0.01f) << z;
    }

    // 3D commands take their depth from the visiting camera.
    Mat4 modelView;
    Mat4::createTranslation(0, 0, 100, &modelView);
    gx::CustomCommand command;
    Camera::setVisitingCamera(camera);
    command.init(0, modelView, gx::RenderCommand::FLAGS_RENDER_AS_3D);
    Camera::setVisitingCamera(nullptr);
    EXPECT_TRUE(command.is3D());
    EXPECT_NEAR(command.getDepth(), zEye - 100, 0.01f);
}

TEST_F(CameraTest, RenderOrderIsFrameBufferIdThenDepth)
{
    Camera* camera = Camera::create();
    EXPECT_EQ(camera->getRenderOrder(), 32512);
    camera->setDepth(-1);
    EXPECT_EQ(camera->getRenderOrder(), 32511);

    gx::experimental::FrameBuffer* fbo = gx::experimental::FrameBuffer::create(3, 16, 16);
    ASSERT_NE(fbo, nullptr);
    camera->setFrameBuffer(fbo);
    camera->setDepth(2);
    EXPECT_EQ(camera->getRenderOrder(), 3 * 256 + 2);
    camera->setFrameBuffer(nullptr);
    EXPECT_EQ(camera->getRenderOrder(), 127 * 256 + 2);
}

TEST_F(CameraTest, ADeletedCameraIsNoLongerTheVisitingCamera)
{
    auto* camera = Camera::create();
    camera->retain();
    Camera::setVisitingCamera(camera);
    drain();
    camera->release();
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    EXPECT_EQ(gx::RenderView::getCurrent(), nullptr);
}

TEST_F(CameraTest, TheVisitingCameraIsTheRenderersViewAndOnlyTheSceneDefaultIsTheDefaultView)
{
    useWindow(400, 300, Projection::TwoD);
    gx::Scene* scene = gx::Scene::create();
    director->runWithScene(scene);
    frame();
    Camera* extra = Camera::create();
    scene->addChild(extra);

    for (Camera* camera : {scene->getDefaultCamera(), extra}) {
        Camera::setVisitingCamera(camera);
        EXPECT_EQ(gx::RenderView::getCurrent(), static_cast<gx::RenderView*>(camera));
    }
    EXPECT_TRUE(scene->getDefaultCamera()->isDefaultView());
    EXPECT_FALSE(extra->isDefaultView());
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(gx::RenderView::getCurrent(), nullptr);
}

// --- the hit test --------------------------------------------------------------------------

TEST_F(CameraTest, ScreenPointHitTest)
{
    for (Projection projection : {Projection::TwoD, Projection::ThreeD}) {
        SCOPED_TRACE(projection == Projection::TwoD ? "2D" : "3D");
        useWindow(400, 300, projection);
        Camera* camera = Camera::create();

        // A node of 50 x 40 whose lower-left corner is at (100, 60),
        // scaled by 2 about that corner: it covers (100..200, 60..140).
        gx::Node* node = gx::Node::create();
        node->setContentSize(Size(50, 40));
        node->setPosition(Vec2(100, 60));
        node->setScale(2);
        const Mat4 worldToLocal = node->getWorldToNodeTransform();
        const gx::Rect rect(0, 0, 50, 40);

        struct Case {
            Vec2 point;
            bool inside;
            bool onEdge;  // exact only where the ray is computed exactly (2D)
        };
        const Case cases[] = {
            {Vec2(150, 100), true, false},  {Vec2(100, 60), true, true},  {Vec2(200, 140), true, true},
            {Vec2(101, 61), true, false},   {Vec2(99, 100), false, false}, {Vec2(150, 141), false, false},
            {Vec2(350, 250), false, false},
        };
        for (const Case& c : cases) {
            if (c.onEdge && projection != Projection::TwoD)
                continue;
            gx::Vec3 hit;
            EXPECT_EQ(gx::isScreenPointInRect(c.point, camera, worldToLocal, rect, &hit), c.inside)
                << c.point.x << "," << c.point.y;
            // The hit point is in the node's space, on its plane.
            EXPECT_NEAR(hit.x, (c.point.x - 100) / 2, 0.05f);
            EXPECT_NEAR(hit.y, (c.point.y - 60) / 2, 0.05f);
            EXPECT_NEAR(hit.z, 0, 0.05f);
        }

        EXPECT_FALSE(gx::isScreenPointInRect(Vec2(150, 100), nullptr, worldToLocal, rect, nullptr));
        EXPECT_FALSE(gx::isScreenPointInRect(Vec2(100, 60), camera, worldToLocal, gx::Rect(0, 0, 0, 40), nullptr));
        EXPECT_FALSE(gx::isScreenPointInRect(Vec2(100, 60), camera, worldToLocal, gx::Rect(0, 0, 50, -1), nullptr));
    }
}

TEST_F(CameraTest, HitTestOnAPlaneSeenEdgeOnIsFalse)
{
    useWindow(400, 300, Projection::TwoD);
    Camera* camera = Camera::create();
    // A node turned a quarter about Y (its X axis along -Z, its Z axis along
    // X): its plane contains the 2D camera's viewing direction.
    gx::Node* node = gx::Node::create();
    Mat4 turned = Mat4::ZERO;
    turned.m[2] = -1;
    turned.m[5] = 1;
    turned.m[8] = 1;
    turned.m[15] = 1;
    node->setNodeToParentTransform(turned);
    gx::Vec3 untouched(7, 7, 7);
    EXPECT_FALSE(gx::isScreenPointInRect(Vec2(0, 0), camera, node->getWorldToNodeTransform(),
                                         gx::Rect(-1000, -1000, 2000, 2000), &untouched));
    EXPECT_EQ(untouched, Vec3(7, 7, 7));
}

}  // namespace camera_test
