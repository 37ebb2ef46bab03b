// The renderer's view of the pass: render commands take their 3D depth from
// the current RenderView, and only the default view culls, whatever
// implements the view.
#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "foundation/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/RenderView.h"
#include "renderer/Renderer.h"

namespace render_view_test {

using gx::RenderView;

// Answers fixed values and records the matrix it was asked about.
class FakeView : public RenderView {
public:
    float viewDepthOf(const gx::Mat4& modelView) override
    {
        askedModelView = modelView;
        return depth;
    }
    gx::Vec2 projectToWindow(const gx::Vec3& /*point*/) override { return windowPoint; }
    bool isDefaultView() const override { return isDefault; }

    float depth = 0.0f;
    gx::Vec2 windowPoint;
    bool isDefault = true;
    gx::Mat4 askedModelView;
};

// Leaves no current view behind, whatever the test does.
class RenderViewTest : public gxtest::RenderTest {
protected:
    void TearDown() override
    {
        RenderView::setCurrent(nullptr);
        RenderTest::TearDown();
    }
};

TEST_F(RenderViewTest, ThreeDimensionalCommandsTakeTheirDepthFromTheCurrentView)
{
    FakeView view;
    view.depth = 42.5f;
    RenderView::setCurrent(&view);
    gx::Mat4 modelView;
    gx::Mat4::createTranslation(1, 2, 3, &modelView);

    gx::CustomCommand command;
    command.init(0, modelView, gx::RenderCommand::FLAGS_RENDER_AS_3D);
    EXPECT_EQ(command.getDepth(), 42.5f);
    EXPECT_EQ(view.askedModelView, modelView);

    command.init(0, modelView, 0);
    EXPECT_EQ(command.getDepth(), 0.0f);
}

TEST_F(RenderViewTest, AViewThatGoesAwayIsNoLongerCurrent)
{
    {
        FakeView view;
        RenderView::setCurrent(&view);
        EXPECT_EQ(RenderView::getCurrent(), &view);
    }
    EXPECT_EQ(RenderView::getCurrent(), nullptr);
}

TEST_F(RenderViewTest, OnlyTheDefaultViewCullsWhatLiesOutsideTheWindow)
{
    // Without a GL view the window is empty: a 10 x 10 node is visible only
    // when it lands within its own size of the origin.
    struct Case {
        const char* name;
        bool hasView;
        bool isDefault;
        gx::Vec2 windowPoint;
        bool visible;
    };
    const Case cases[] = {
        {"no view", false, true, gx::Vec2(1e6f, 1e6f), true},
        {"another view", true, false, gx::Vec2(1e6f, 1e6f), true},
        {"default view, far away", true, true, gx::Vec2(1e6f, 1e6f), false},
        {"default view, in the window", true, true, gx::Vec2(2, 3), true},
    };
    gx::Renderer* renderer = director->getRenderer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        view.isDefault = c.isDefault;
        view.windowPoint = c.windowPoint;
        RenderView::setCurrent(c.hasView ? &view : nullptr);
        EXPECT_EQ(renderer->checkVisibility(gx::Mat4::IDENTITY, gx::Size(10, 10)), c.visible);
        RenderView::setCurrent(nullptr);
    }
}

TEST_F(RenderViewTest, EachPassAsksWhetherItsViewCulls)
{
    // One view, made the current one again for each pass: a pass sees what
    // the view is when the pass starts.
    FakeView view;
    view.windowPoint = gx::Vec2(1e6f, 1e6f);
    gx::Renderer* renderer = director->getRenderer();
    const bool isDefault[] = {false, true, false};
    for (bool d : isDefault) {
        view.isDefault = d;
        RenderView::setCurrent(&view);
        EXPECT_EQ(renderer->checkVisibility(gx::Mat4::IDENTITY, gx::Size(10, 10)), !d) << d;
    }
}

}  // namespace render_view_test
