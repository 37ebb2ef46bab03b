// The extension scroll view: the drag threshold, rubber band, fling and
// relocation, animated offsets, pinches, children and scissor clipping,
// with touches through the dispatcher and frames of a fixed length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "scene/Node.h"
#include "ui/UiFixture.h"
#include "ui/extension/ScrollView.h"

namespace gxtest {
namespace extension_scroll_view_test {

using gx::Vec2;
using gx::extension::ScrollView;

class RecordingDelegate : public gx::extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// A 100 x 100 view at (50, 50) over content of 100 x 400: the container's
// y may range from -300 (top of the content at the top of the view) to 0.
class ExtensionScrollViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        view = ScrollView::create(gx::Size(100.0f, 100.0f));
        view->setPosition(50.0f, 50.0f);
        view->setContentSize(gx::Size(100.0f, 400.0f));
        view->setDirection(ScrollView::Direction::VERTICAL);
        view->setDelegate(&delegate);
        scene->addChild(view);
        frame(0.0f);
    }

    float offsetY() { return view->getContentOffset().y; }

    ScrollView* view = nullptr;
    RecordingDelegate delegate;
};

TEST_F(ExtensionScrollViewTest, StartsAsAViewOverItsContainer)
{
    EXPECT_EQ(view->getViewSize(), gx::Size(100.0f, 100.0f));
    EXPECT_EQ(view->getContentSize(), gx::Size(100.0f, 400.0f));
    EXPECT_EQ(view->getContainer()->getParent(), view);
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, 0.0f));
    EXPECT_TRUE(view->isBounceable());
    EXPECT_TRUE(view->isClippingToBounds());
    EXPECT_EQ(view->minContainerOffset(), Vec2(0.0f, -300.0f));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0.0f, 0.0f));
    EXPECT_TRUE(view->getViewRect().equals(gx::Rect(50.0f, 50.0f, 100.0f, 100.0f)));
}

TEST_F(ExtensionScrollViewTest, SmallMovesDoNotScrollAndTheFirstLongOneDoesNotJump)
{
    const float threshold = thresholdPoints();
    ASSERT_GT(threshold, 5.0f);
    begin(100.0f, 100.0f);
    move(100.0f, 100.0f - (threshold - 2.0f));
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0.0f);
    EXPECT_EQ(delegate.scrolls, 0);

    // Past the threshold: the drag is armed without moving the content.
    move(100.0f, 100.0f - (threshold + 2.0f));
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(offsetY(), 0.0f);

    // From then on the content follows the finger.
    move(100.0f, 100.0f - (threshold + 12.0f));
    EXPECT_FLOAT_EQ(offsetY(), -10.0f);
    EXPECT_GE(delegate.scrolls, 1);
    end(100.0f, 100.0f - (threshold + 12.0f));
}

TEST_F(ExtensionScrollViewTest, MovementAcrossTheDirectionIsIgnored)
{
    begin(100.0f, 100.0f);
    move(100.0f, 70.0f);  // arms
    move(130.0f, 60.0f);
    EXPECT_EQ(view->getContentOffset(), Vec2(0.0f, -10.0f));
    end(130.0f, 60.0f);
}

TEST_F(ExtensionScrollViewTest, PastAnEdgeTheContentFollowsAtAThirdOfTheSpeed)
{
    begin(100.0f, 60.0f);
    move(100.0f, 80.0f);   // arms
    move(100.0f, 100.0f);  // inside the limits before the move: full speed
    EXPECT_FLOAT_EQ(offsetY(), 20.0f);
    move(100.0f, 120.0f);  // outside: 0.35 of the finger
    EXPECT_FLOAT_EQ(offsetY(), 27.0f);
    end(100.0f, 120.0f);

    // The release relocates the content to its limit in 0.15 s.
    run(0.5f);
    EXPECT_FLOAT_EQ(offsetY(), 0.0f);
}

TEST_F(ExtensionScrollViewTest, AFlingSlowsDownAndSettlesAtTheLimit)
{
    begin(100.0f, 140.0f);
    move(100.0f, 120.0f);  // arms
    move(100.0f, 100.0f);  // 20 points in one frame
    EXPECT_FLOAT_EQ(offsetY(), -20.0f);
    end(100.0f, 100.0f);

    // Each frame moves by the last speed, which falls by 5 % (the frame
    // after the release only starts the per-frame timer).
    frame(kFrame);
    EXPECT_FLOAT_EQ(offsetY(), -20.0f);
    frame(kFrame);
    EXPECT_FLOAT_EQ(offsetY(), -40.0f);
    frame(kFrame);
    EXPECT_FLOAT_EQ(offsetY(), -59.0f);
    frame(kFrame);
    EXPECT_FLOAT_EQ(offsetY(), -77.05f);

    // 20 / 0.05 = 400 points in all would pass the limit: the fling stops
    // 20 % of the view past it and the content moves back to -300.
    run(2.0f);
    EXPECT_FLOAT_EQ(offsetY(), -300.0f);
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ExtensionScrollViewTest, ASlowFlingStopsWhereItIs)
{
    begin(100.0f, 140.0f);
    move(100.0f, 120.0f);  // arms
    move(100.0f, 118.0f);
    end(100.0f, 118.0f);
    run(1.0f);
    // 2 points a frame, 5 % less each frame, until the speed is at most 1.
    float expected = -2.0f;
    for (float speed = 2.0f; speed > 1.0f; speed *= 0.95f)
        expected -= speed;
    EXPECT_NEAR(offsetY(), expected, 0.01f);
    EXPECT_LT(expected, -20.0f);
}

TEST_F(ExtensionScrollViewTest, WithoutBouncingOffsetsAreClamped)
{
    view->setBounceable(false);
    view->setContentOffset(Vec2(0.0f, 50.0f));
    EXPECT_EQ(offsetY(), 0.0f);
    view->setContentOffset(Vec2(0.0f, -500.0f));
    EXPECT_EQ(offsetY(), -300.0f);

    view->setContentOffset(Vec2(0.0f, -250.0f));
    begin(100.0f, 140.0f);
    move(100.0f, 120.0f);
    move(100.0f, 80.0f);  // 40 points a frame towards the bottom limit
    end(100.0f, 80.0f);
    frame(kFrame);
    frame(kFrame);
    EXPECT_EQ(offsetY(), -300.0f);  // stopped at the edge, never past it
    run(0.5f);
    EXPECT_EQ(offsetY(), -300.0f);
}

TEST_F(ExtensionScrollViewTest, AnAnimatedOffsetTellsTheDelegateEveryFrameAndOnceMoreAtTheEnd)
{
    view->setContentOffsetInDuration(Vec2(0.0f, -100.0f), 0.5f);
    EXPECT_EQ(delegate.scrolls, 1);  // stopping the (absent) earlier move tells it
    delegate.scrolls = 0;
    frame(kFrame);  // the action starts
    for (int i = 0; i < 14; ++i)
        frame(kFrame);
    const float halfway = offsetY();
    EXPECT_LT(halfway, -20.0f);
    EXPECT_GT(halfway, -80.0f);
    run(0.6f);
    EXPECT_FLOAT_EQ(offsetY(), -100.0f);
    const int afterEnd = delegate.scrolls;
    EXPECT_GE(afterEnd, 30);
    run(0.2f);
    EXPECT_EQ(delegate.scrolls, afterEnd);  // nothing after the end

    view->setContentOffset(Vec2(0.0f, -200.0f), true);  // animated: 0.15 s
    run(0.3f);
    EXPECT_FLOAT_EQ(offsetY(), -200.0f);
}

TEST_F(ExtensionScrollViewTest, ScrollByMayLeaveTheLimitsUntilAFlingRelocates)
{
    view->scrollByInDuration(Vec2(0.0f, 80.0f), 0.5f);
    run(1.0f);
    EXPECT_FLOAT_EQ(offsetY(), 80.0f);

    begin(100.0f, 140.0f);
    move(100.0f, 120.0f);
    move(100.0f, 119.0f);
    end(100.0f, 119.0f);
    run(0.5f);
    EXPECT_FLOAT_EQ(offsetY(), 0.0f);
}

TEST_F(ExtensionScrollViewTest, ADragStopsTheAnimatedScrollsNotifications)
{
    view->setContentOffsetInDuration(Vec2(0.0f, -100.0f), 1.0f);
    frame(kFrame);
    begin(100.0f, 100.0f);
    frame(kFrame);
    delegate.scrolls = 0;
    frame(kFrame);
    frame(kFrame);
    // The move itself goes on; the per-frame notification has ended.
    EXPECT_EQ(delegate.scrolls, 0);
    end(100.0f, 100.0f);
}

TEST_F(ExtensionScrollViewTest, APinchWithDefaultLimitsKeepsTheScaleButNotifies)
{
    begin(80.0f, 100.0f, 1);
    begin(120.0f, 100.0f, 2);
    EXPECT_FALSE(view->isDragging());
    move(140.0f, 100.0f, 2);
    EXPECT_EQ(view->getContainer()->getScale(), 1.0f);
    EXPECT_EQ(delegate.zooms, 1);
    EXPECT_GE(delegate.scrolls, 1);
    end(140.0f, 100.0f, 2);
    end(80.0f, 100.0f, 1);
}

TEST_F(ExtensionScrollViewTest, TwoFingersOnOnePointDoNotBreakTheScale)
{
    begin(100.0f, 100.0f, 1);
    begin(100.0f, 100.0f, 2);
    move(130.0f, 100.0f, 2);
    const float scale = view->getContainer()->getScale();
    EXPECT_FALSE(std::isnan(scale));
    EXPECT_EQ(scale, 1.0f);
    EXPECT_FALSE(std::isnan(offsetY()));
    end(130.0f, 100.0f, 2);
    end(100.0f, 100.0f, 1);
}

TEST_F(ExtensionScrollViewTest, TouchesOutsideTheViewOrUnderAHiddenParentAreRefused)
{
    int passedOn = 0;
    auto* fallback = gx::EventListenerTouchOneByOne::create();
    fallback->onTouchBegan = [&](gx::Touch*, gx::Event*) {
        ++passedOn;
        return false;
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(fallback, 1);

    begin(20.0f, 20.0f);
    EXPECT_EQ(passedOn, 1);
    EXPECT_TRUE(view->getTouches().empty());
    end(20.0f, 20.0f);

    auto* parent = gx::Node::create();
    view->retain();
    view->removeFromParentAndCleanup(false);
    parent->addChild(view);
    view->release();
    scene->addChild(parent);
    parent->setVisible(false);
    frame(0.0f);
    begin(100.0f, 100.0f);
    EXPECT_TRUE(view->getTouches().empty());
    EXPECT_EQ(passedOn, 2);
    end(100.0f, 100.0f);
    director->getEventDispatcher()->removeEventListener(fallback);
}

TEST_F(ExtensionScrollViewTest, ChildrenGoToTheContainerAndRemoveAllTakesTheContainerToo)
{
    auto* child = gx::Node::create();
    view->addChild(child, 0, 7);
    EXPECT_EQ(child->getParent(), view->getContainer());
    EXPECT_EQ(view->getContainer()->getChildByTag(7), child);

    view->removeChild(child);
    EXPECT_EQ(child->getParent(), nullptr);

    view->removeAllChildren();
    EXPECT_TRUE(view->getChildren().empty());
    EXPECT_EQ(view->getContainer()->getParent(), nullptr);
    // The view still answers for its container.
    view->setContentOffset(Vec2(0.0f, -10.0f));
    EXPECT_EQ(offsetY(), -10.0f);
    begin(100.0f, 100.0f);
    move(100.0f, 60.0f);
    end(100.0f, 60.0f);
    run(0.5f);
}

TEST_F(ExtensionScrollViewTest, DisablingTouchForgetsTheDrag)
{
    begin(100.0f, 100.0f);
    EXPECT_TRUE(view->isDragging());
    view->setTouchEnabled(false);
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_FALSE(view->isDragging());
    EXPECT_TRUE(view->getTouches().empty());
    end(100.0f, 100.0f);
    view->setTouchEnabled(true);
    begin(100.0f, 100.0f);
    EXPECT_TRUE(view->isDragging());
    end(100.0f, 100.0f);
}

// --- clipping, read back from the frame ---

class ExtensionScrollViewClipTest : public UiTest {};

TEST_F(ExtensionScrollViewClipTest, ContentIsDrawnOnlyInsideTheView)
{
    auto* view = ScrollView::create(gx::Size(100.0f, 100.0f));
    view->setPosition(50.0f, 50.0f);
    view->setContentSize(gx::Size(200.0f, 200.0f));
    view->addChild(box(kRed, -50.0f, -50.0f, 300.0f, 300.0f));
    scene->addChild(view);
    frame(kFrame);

    EXPECT_EQ(pixel(60, 60), kRedPixel);
    EXPECT_EQ(pixel(140, 140), kRedPixel);
    EXPECT_NE(pixel(45, 100), kRedPixel);
    EXPECT_NE(pixel(155, 100), kRedPixel);
    EXPECT_NE(pixel(100, 45), kRedPixel);
    EXPECT_NE(pixel(100, 155), kRedPixel);
    // The scissor test is off again after the view.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);

    view->setClippingToBounds(false);
    frame(kFrame);
    EXPECT_EQ(pixel(20, 20), kRedPixel);
}

TEST_F(ExtensionScrollViewClipTest, ANestedViewIsClippedToTheOverlapAndTheParentClipReturns)
{
    auto* outer = ScrollView::create(gx::Size(100.0f, 100.0f));
    outer->setPosition(20.0f, 20.0f);  // 20..120
    outer->setContentSize(gx::Size(100.0f, 100.0f));
    scene->addChild(outer);

    auto* inner = ScrollView::create(gx::Size(100.0f, 100.0f));
    inner->setPosition(60.0f, 60.0f);  // world 80..180: overlap 80..120
    inner->setContentSize(gx::Size(100.0f, 100.0f));
    // Content wider than the view on both sides.
    inner->addChild(box(kRed, -100.0f, 0.0f, 300.0f, 100.0f));
    outer->addChild(inner);
    // Drawn after the inner view, inside the outer one: the outer scissor
    // must be back.
    outer->addChild(box(kGreen, -20.0f, -20.0f, 50.0f, 50.0f), 1);
    frame(kFrame);

    EXPECT_EQ(pixel(90, 90), kRedPixel);
    EXPECT_EQ(pixel(118, 118), kRedPixel);
    EXPECT_NE(pixel(70, 90), kRedPixel);  // inside the outer view only
    EXPECT_NE(pixel(125, 125), kRedPixel);
    EXPECT_NE(pixel(150, 150), kRedPixel);
    EXPECT_EQ(pixel(25, 25), kGreenPixel);
    EXPECT_NE(pixel(15, 15), kGreenPixel);

    // An inner view wholly outside the outer one shows nothing, not even
    // the part of its content that lies over the outer view.
    inner->setPosition(110.0f, 0.0f);  // world x 130..230; content from 30
    frame(kFrame);
    EXPECT_NE(pixel(100, 60), kRedPixel);
    EXPECT_NE(pixel(200, 60), kRedPixel);
}

}  // namespace extension_scroll_view_test
}  // namespace gxtest
