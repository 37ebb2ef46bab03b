// The director's view side: matrix stacks, projections, view geometry and
// the conversion of view points to GL coordinates.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/Mat4.h"
#include "foundation/Vec4.h"
#include "platform/GLView.h"
#include "renderer/GLStateCache.h"
#include "scene/Camera.h"
#include "support/DirectorFixture.h"
#include "support/TestGLView.h"

namespace director_projection_test {

using gx::Director;
using gx::Mat4;
using gx::Size;
using gx::Vec2;
using Stack = gx::Director::MatrixStackType;
using Projection = gx::Director::Projection;

// A view of a given design size over the tests' headless surface.
class TestGLView : public gxtest::TestGLView {
public:
    using gxtest::TestGLView::TestGLView;

    Size getVisibleSize() const override { return visibleSize; }
    gx::Vec2 getVisibleOrigin() const override { return visibleOrigin; }

    // Tests change these after the view is set, and the director's getters must report the new
    // values.
    Size visibleSize{0, 0};
    Vec2 visibleOrigin{0, 0};
};

// Where a point lands in normalised device coordinates under `m`.
gx::Vec4 project(const Mat4& m, float x, float y, float z)
{
    // The division by w turns clip coordinates into device coordinates, where the visible range is
    // -1 to 1 on each axis. The point must not lie in the plane of the eye, where w is 0 under a
    // perspective matrix.
    gx::Vec4 clip;
    m.transformVector(gx::Vec4(x, y, z, 1.0f), &clip);
    return gx::Vec4(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f);
}

Mat4 translation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

class DirectorProjectionTest : public gxtest::DirectorFixture {
protected:
    // The base set-up comes first because the listener is registered on the director's dispatcher.
    // Tests that count events enable the dispatcher themselves before the call they measure.
    void SetUp() override
    {
        DirectorFixture::SetUp();
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                               [this](gx::EventCustom* event) {
                                                                   EXPECT_EQ(event->getUserData(), director);
                                                                   ++projectionEvents;
                                                               });
    }

    int projectionEvents = 0;
};

TEST_F(DirectorProjectionTest, BeforeAViewThereIsNoGeometryAndNoProjection)
{
    // Enabled so that the count of 0 at the end means no event was sent, and not that the
    // dispatcher held it back.
    director->getEventDispatcher()->setEnabled(true);
    EXPECT_EQ(director->getVisibleSize(), Size::ZERO);
    EXPECT_EQ(director->getVisibleOrigin(), Vec2::ZERO);
    EXPECT_EQ(director->getWinSize(), Size::ZERO);
    EXPECT_EQ(director->convertToGL(Vec2(3, 4)), Vec2::ZERO);

    // Without a view the request is dropped as a whole: the mode, the matrix and the event count
    // all stay as they were.
    director->setProjection(Projection::TwoD);
    EXPECT_EQ(director->getProjection(), Projection::ThreeD);  // the configured default, unchanged
    EXPECT_TRUE(director->getMatrix(Stack::Projection).isIdentity());
    EXPECT_EQ(projectionEvents, 0);
}

TEST_F(DirectorProjectionTest, SettingTheViewAppliesTheProjectionAndTheGeometry)
{
    TestGLView* view = setView<TestGLView>(1334, 750);
    // Set after the view was handed over, so the director has to ask the view on each call and not
    // keep a copy from setView.
    view->visibleSize = Size(1000, 700);
    view->visibleOrigin = Vec2(12, 7);

    EXPECT_EQ(director->getWinSize(), Size(1334, 750));
    EXPECT_EQ(director->getWinSizeInPixels(), Size(1334, 750));
    EXPECT_EQ(director->getVisibleSize(), Size(1000, 700));
    EXPECT_EQ(director->getVisibleOrigin(), Vec2(12, 7));
    // The viewport of the cameras covers the window.
    const gx::experimental::Viewport& viewport = gx::Camera::getDefaultViewport();
    EXPECT_EQ(viewport.left, 0.0f);
    EXPECT_EQ(viewport.bottom, 0.0f);
    EXPECT_EQ(viewport.width, 1334.0f);
    EXPECT_EQ(viewport.height, 750.0f);
    // The configured 3-D projection is in place.
    EXPECT_EQ(director->getProjection(), Projection::ThreeD);
    EXPECT_FALSE(director->getMatrix(Stack::Projection).isIdentity());
    // Blending of premultiplied alpha, no depth test.
    GLint source = 0;
    GLint destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(DirectorProjectionTest, ANewViewSetsItsBlendFunctionThroughTheGLStateCache)
{
    setView(1334, 750);
    // Something drawn with another pair leaves it in the cache.
    gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The new view must bring GL_ONE back although the cache holds the other pair.
    setView(800, 600);
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_ONE);
    // The cache knows: asking for the other pair again sets it.
    gx::GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Had the view changed GL behind the cache, the cache would still believe the GL_SRC_ALPHA
    // pair was set and skip the call, and GL_ONE would be read here.
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
}

TEST_F(DirectorProjectionTest, TheTwoDProjectionShowsTheWindowWithDepthFromMinus1024To1024)
{
    setView<TestGLView>(1334, 750);
    // Enabled only after setView, so that the single event expected below is the one from
    // setProjection.
    director->getEventDispatcher()->setEnabled(true);
    // A model-view other than identity, to show that setting the projection resets that stack as
    // well.
    director->loadMatrix(Stack::ModelView, translation(5, 5, 0));

    director->setProjection(Projection::TwoD);
    EXPECT_EQ(director->getProjection(), Projection::TwoD);
    EXPECT_EQ(projectionEvents, 1);
    EXPECT_TRUE(director->getMatrix(Stack::ModelView).isIdentity());

    const Mat4& p = director->getMatrix(Stack::Projection);
    struct Case {
        float x, y, z;
        float nx, ny, nz;
    };
    // Corners of the window map to -1 and 1, and its centre (667, 375) to 0. Depth runs as -z /
    // 1024, so z = 1024 is the near end at -1 and z = -1024 the far end at 1.
    const Case cases[] = {
        {0, 0, 0, -1, -1, 0},
        {1334, 750, 0, 1, 1, 0},
        {667, 375, 1024, 0, 0, -1},
        {667, 375, -1024, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const gx::Vec4 ndc = project(p, c.x, c.y, c.z);
        EXPECT_NEAR(ndc.x, c.nx, 1e-5f);
        EXPECT_NEAR(ndc.y, c.ny, 1e-5f);
        EXPECT_NEAR(ndc.z, c.nz, 1e-5f);
    }
}

TEST_F(DirectorProjectionTest, TheThreeDProjectionLooksAtTheWindowFromTheEyeDistance)
{
    setView<TestGLView>(1334, 750);
    director->setProjection(Projection::ThreeD);
    const float zEye = director->getZEye();
    // This is 375 / tan(30°): half the window height seen under half of a 60 degree vertical
    // angle.
    EXPECT_NEAR(zEye, 649.519f, 1e-3f);
    EXPECT_TRUE(director->getMatrix(Stack::ModelView).isIdentity());

    // The plane z = 0 fills the window exactly; the near plane is 10 in front
    // of the eye and the far plane half a window height behind the plane.
    const Mat4& p = director->getMatrix(Stack::Projection);
    struct Case {
        float x, y, z;
        float nx, ny, nz;
        // Depth is compared only at the near and far planes. In between it is not linear: with
        // planes at 10 and about 1024.5 from the eye, z = 0 comes out near 0.989 and not 0.
        bool checkZ;
    };
    const Case cases[] = {
        {0, 0, 0, -1, -1, 0, false},
        {1334, 750, 0, 1, 1, 0, false},
        {667, 375, zEye - 10, 0, 0, -1, true},
        {667, 375, -375, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        const gx::Vec4 ndc = project(p, c.x, c.y, c.z);
        EXPECT_NEAR(ndc.x, c.nx, 1e-4f);
        EXPECT_NEAR(ndc.y, c.ny, 1e-4f);
        if (c.checkZ) {
            EXPECT_NEAR(ndc.z, c.nz, 1e-4f);
        }
    }
}

TEST_F(DirectorProjectionTest, TheCustomProjectionChangesNoMatrixButIsAnnounced)
{
    setView<TestGLView>(320, 240);
    director->getEventDispatcher()->setEnabled(true);
    // The two matrices differ, so the checks below would also notice one being stored in the
    // other's stack.
    const Mat4 projection = translation(1, 2, 3);
    const Mat4 modelView = translation(4, 5, 6);
    director->loadMatrix(Stack::Projection, projection);
    director->loadMatrix(Stack::ModelView, modelView);

    director->setProjection(Projection::Custom);
    EXPECT_EQ(director->getProjection(), Projection::Custom);
    EXPECT_EQ(director->getMatrix(Stack::Projection), projection);
    EXPECT_EQ(director->getMatrix(Stack::ModelView), modelView);
    EXPECT_EQ(projectionEvents, 1);
}

// Works on the stacks alone and needs no view. Each round loads a, pushes a copy of it, changes
// the copy and pops back to a.
TEST_F(DirectorProjectionTest, EachStackPushesPopsLoadsAndMultipliesItsTop)
{
    const Mat4 a = translation(1, 0, 0);
    const Mat4 b = translation(0, 2, 0);
    for (Stack type : {Stack::ModelView, Stack::Projection, Stack::Texture}) {
        SCOPED_TRACE(static_cast<int>(type));
        // Puts identity back on all stacks, so that a value left by the previous round cannot be
        // taken for a change made in this one.
        director->resetMatrixStack();
        director->loadMatrix(type, a);
        director->pushMatrix(type);
        EXPECT_EQ(director->getMatrix(type), a);
        // The new matrix goes on the right of the current top, and the copy of a below it is not
        // touched.
        director->multiplyMatrix(type, b);
        EXPECT_EQ(director->getMatrix(type), a * b);
        director->loadIdentityMatrix(type);
        EXPECT_TRUE(director->getMatrix(type).isIdentity());
        director->popMatrix(type);
        EXPECT_EQ(director->getMatrix(type), a);
        // The other stacks are untouched.
        for (Stack other : {Stack::ModelView, Stack::Projection, Stack::Texture}) {
            if (other != type) {
                EXPECT_TRUE(director->getMatrix(other).isIdentity());
            }
        }
    }

    // An unknown stack type changes nothing and reads the model-view top.
    director->resetMatrixStack();
    director->loadMatrix(Stack::ModelView, a);
    // A value outside the three stacks used above. The five calls that follow must be ignored, and
    // only reading falls back to the model-view stack, which holds a.
    const auto unknown = static_cast<Stack>(7);
    director->pushMatrix(unknown);
    director->popMatrix(unknown);
    director->loadMatrix(unknown, b);
    director->multiplyMatrix(unknown, b);
    director->loadIdentityMatrix(unknown);
    EXPECT_EQ(director->getMatrix(unknown), a);
    EXPECT_EQ(director->getMatrix(Stack::ModelView), a);
    EXPECT_TRUE(director->getMatrix(Stack::Projection).isIdentity());
    EXPECT_TRUE(director->getMatrix(Stack::Texture).isIdentity());

    // The projection side by index: one stack.
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);
    // Index 0 is the same stack as Stack::Projection, so b is visible through both getters. The
    // pop brings back the identity left by the reset.
    director->pushProjectionMatrix(0);
    director->loadProjectionMatrix(b, 0);
    EXPECT_EQ(director->getProjectionMatrix(0), b);
    EXPECT_EQ(director->getMatrix(Stack::Projection), b);
    director->popProjectionMatrix(0);
    EXPECT_TRUE(director->getProjectionMatrix(0).isIdentity());

    Mat4 clip;
    director->loadMatrix(Stack::Projection, b);
    director->computeClipTransform(&clip);
    // The product is projection times model-view. The model-view top is still the a loaded before
    // the unknown-type calls.
    EXPECT_EQ(clip, b * a);
    director->computeClipTransform(nullptr);
}

TEST_F(DirectorProjectionTest, ViewPointsBecomeGLPointsWithYUp)
{
    // Identity transforms over a 2 x 2 design: the corners of clip space.
    setView<TestGLView>(2, 2);
    // setView has applied a projection, so the stacks are reset to leave only the mapping to clip
    // space. For (0, 0) x becomes 2 * 0 / 2 - 1 = -1, and y is flipped first: 2 * (2 - 0) / 2 - 1
    // = 1.
    director->resetMatrixStack();
    EXPECT_EQ(director->convertToGL(Vec2(0, 0)), Vec2(-1, 1));
    EXPECT_EQ(director->convertToGL(Vec2(2, 2)), Vec2(1, -1));
}

TEST_F(DirectorProjectionTest, UnderEitherProjectionTheWindowPointsMapOntoThePlane)
{
    setView<TestGLView>(1334, 750);
    for (Projection projection : {Projection::TwoD, Projection::ThreeD}) {
        SCOPED_TRACE(static_cast<int>(projection));
        director->setProjection(projection);
        for (const Vec2& point : {Vec2(0, 0), Vec2(1334, 750), Vec2(100, 20), Vec2(667, 375), Vec2(1200, 740)}) {
            // The point is carried back through the current projection onto the plane z = 0, where
            // both projections show the window at its own size. So (100, 20) gives (100, 730) in
            // either mode.
            const Vec2 gl = director->convertToGL(point);
            // The tolerance leaves room for float rounding on the way through the matrices.
            EXPECT_NEAR(gl.x, point.x, 0.05f);
            EXPECT_NEAR(gl.y, 750 - point.y, 0.05f);
        }
    }
}

}  // namespace director_projection_test
