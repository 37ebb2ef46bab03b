// The widget scroll view and its scroll bars: drags within the bounds, the
// glide after a flick, programmatic scrolls and jumps, widgets inside the
// content, events, clipping read back from the frame, and the bars. Time is
// a manual clock advanced with frames of a fixed length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ObjectFactory.h"
#include "ui/ScrollView.h"
#include "ui/ScrollViewBar.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace scroll_view_test {

using gx::Size;
using gx::Vec2;
using gx::ui::ScrollView;
using gx::ui::ScrollViewBar;
using gx::ui::Widget;
using Event = ScrollView::EventType;

using ClockedScrollView = Clocked<ScrollView>;

const char* name(Event e)
{
    static const char* const names[] = {"to top",        "to bottom",     "to left",      "to right",   "scrolling",
                                        "bounce top",    "bounce bottom", "bounce left",  "bounce right",
                                        "moved",         "began",         "ended",        "autoscroll ended"};
    return names[static_cast<int>(e)];
}

class ScrollViewTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        if (HasFatalFailure())
            return;
        // A 100 x 100 view at (50, 50) over content 100 x 2000: the inner
        // container's y runs from -1900 (top shown) to 0 (bottom shown).
        view = ClockedScrollView::create();
        view->setContentSize(Size(100, 100));
        view->setInnerContainerSize(Size(100, 2000));
        view->setPosition(50, 50);
        view->addEventListener([this](gx::Ref*, Event e) {
            if (e != Event::CONTAINER_MOVED)
                events.push_back(name(e));
        });
        scene->addChild(view);
        step(0.0f);
    }

    float innerY() const { return view->getInnerContainerPosition().y; }

    ClockedScrollView* view = nullptr;
    std::vector<std::string> events;
};

TEST_F(ScrollViewTest, StartsAtTheTopWithAVerticalBar)
{
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_EQ(view->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_EQ(innerY(), -1900.0f);
    ASSERT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    view->setDirection(ScrollView::Direction::BOTH);
    EXPECT_NE(view->getHorizontalScrollBar(), nullptr);

    // Content smaller than the view grows to the view.
    view->setInnerContainerSize(Size(10, 10));
    EXPECT_EQ(view->getInnerContainerSize(), Size(100, 100));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, ADragMovesTheContentWithinItsBounds)
{
    begin(100, 100);
    uiClockMs() += 100;
    move(100, 130);
    EXPECT_EQ(innerY(), -1870.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "scrolling"}));
    // Downwards would pass the top: the content stays at its edge.
    move(100, 60);
    EXPECT_EQ(innerY(), -1900.0f);
    EXPECT_EQ(events.back(), "to top");
    uiClockMs() += 600;
    end(100, 60);
    EXPECT_EQ(events.back(), "ended");
    steps(0.5f);
    EXPECT_EQ(innerY(), -1900.0f);  // slow: no glide
}

TEST_F(ScrollViewTest, AFlickGlidesOnAndSlowsDown)
{
    begin(100, 60);
    for (int i = 1; i <= 5; ++i) {
        uiClockMs() += 10;
        move(100, 60 + 10.0f * i);
    }
    EXPECT_EQ(innerY(), -1850.0f);
    end(100, 110);
    // 1000 points a second: 700 points in the fourth root of 200 seconds.
    ASSERT_TRUE(view->isAutoScrolling());
    const float total = std::sqrt(std::sqrt(200.0f));
    steps(total / 2.0f);
    const float halfway = innerY() + 1850.0f;
    EXPECT_GT(halfway, 0.9f * 700.0f);  // quintic ease-out: most of the way early
    EXPECT_LT(halfway, 700.0f);
    steps(total / 2.0f + 0.1f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(innerY(), -1150.0f);
    EXPECT_EQ(events.back(), "autoscroll ended");
}

TEST_F(ScrollViewTest, AFlickTowardsAnEdgeStopsExactlyThere)
{
    view->jumpToPercentVertical(95);  // 95 points from the bottom
    EXPECT_EQ(innerY(), -95.0f);
    begin(100, 60);
    for (int i = 1; i <= 5; ++i) {
        uiClockMs() += 10;
        move(100, 60 + 10.0f * i);
    }
    end(100, 110);
    steps(1.0f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(innerY(), 0.0f);
    EXPECT_EQ(events.back(), "autoscroll ended");
}

TEST_F(ScrollViewTest, ScrollsAndJumpsToEdgesAndPercentages)
{
    struct Case {
        const char* what;
        std::function<void()> call;
        Vec2 expected;
    };
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerSize(Size(300, 2000));
    const Case cases[] = {
        {"bottom", [&] { view->jumpToBottom(); }, Vec2(0, 0)},
        {"top", [&] { view->jumpToTop(); }, Vec2(0, -1900)},
        {"right", [&] { view->jumpToRight(); }, Vec2(-200, -1900)},
        {"left", [&] { view->jumpToLeft(); }, Vec2(0, -1900)},
        {"bottom right", [&] { view->jumpToBottomRight(); }, Vec2(-200, 0)},
        {"top left", [&] { view->jumpToTopLeft(); }, Vec2(0, -1900)},
        {"25 % down", [&] { view->jumpToPercentVertical(25); }, Vec2(0, -1425)},
        {"50 % across", [&] { view->jumpToPercentHorizontal(50); }, Vec2(-100, -1425)},
        {"both", [&] { view->jumpToPercentBothDirection(Vec2(100, 100)); }, Vec2(-200, 0)},
        {"scroll to top in 0.5 s", [&] { view->scrollToTop(0.5f, true); }, Vec2(-200, -1900)},
        {"scroll to 10 % in 0.3 s", [&] { view->scrollToPercentVertical(10, 0.3f, false); }, Vec2(-200, -1710)},
        {"scroll to the bottom left", [&] { view->scrollToBottomLeft(0.2f, true); }, Vec2(0, 0)},
        {"scroll at once", [&] { view->scrollToTopRight(0.0f, true); }, Vec2(-200, -1900)},
    };
    for (const Case& c : cases) {
        c.call();
        if (view->isAutoScrolling())
            steps(0.6f);
        EXPECT_FALSE(view->isAutoScrolling()) << c.what;
        EXPECT_EQ(view->getInnerContainerPosition(), c.expected) << c.what;
    }

    // The corner operations need both directions.
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->jumpToBottomRight();
    view->scrollToTopLeft(0.1f, false);
    steps(0.2f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-200, -1900));
}

TEST_F(ScrollViewTest, AWidgetInsideIsTappedOrScrolledAway)
{
    Widget* button = Widget::create();
    button->setContentSize(Size(80, 40));
    button->setPosition(50, 1980);  // near the content's top: world (100, 130)
    button->setTouchEnabled(true);
    std::vector<std::string> phases;
    button->addTouchEventListener([&](gx::Ref*, Widget::TouchEventType type) {
        static const char* const names[] = {"began", "moved", "ended", "canceled"};
        phases.push_back(names[static_cast<int>(type)]);
    });
    view->addChild(button);
    EXPECT_EQ(button->getParent(), view->getInnerContainer());
    step();

    begin(100, 130);
    end(100, 130);
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));

    // Sideways does not count towards the threshold.
    phases.clear();
    begin(100, 125);
    move(100 + thresholdPoints() + 5, 125);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(innerY(), -1900.0f);
    end(100, 125);
    EXPECT_EQ(phases.back(), "ended");

    // Along the direction past 7/160 inch: the content scrolls and the
    // release is a cancel.
    phases.clear();
    begin(100, 125);
    move(100, 125 + thresholdPoints() - 2);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(innerY(), -1900.0f);
    move(100, 125 + thresholdPoints() + 2);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(innerY(), -1900.0f + 4.0f);
    end(100, 125 + thresholdPoints() + 2);
    EXPECT_EQ(phases.back(), "canceled");
}

TEST_F(ScrollViewTest, TheContentIsClippedAndFollowsTheScroll)
{
    view->addChild(box(kRed, 0, 0, 100, 1000));      // the lower half
    view->addChild(box(kGreen, 0, 1000, 100, 1000));  // the upper half
    view->addChild(box(kBlue, -50, 1950, 250, 100));  // wider than the view, at the top
    step();
    EXPECT_EQ(pixel(100, 140), kBluePixel);
    EXPECT_EQ(pixel(100, 60), kGreenPixel);
    EXPECT_NE(pixel(40, 140), kBluePixel);
    EXPECT_NE(pixel(160, 140), kBluePixel);

    view->scrollToBottom(0.5f, true);
    steps(0.6f);
    EXPECT_EQ(pixel(100, 100), kRedPixel);
    EXPECT_NE(pixel(100, 160), kRedPixel);
}

TEST_F(ScrollViewTest, TheBarShowsTheShareAndThePlaceOfTheView)
{
    ScrollViewBar* bar = view->getVerticalScrollBar();
    // Content twice the view: (100 - 40) / 2 long, at the top.
    view->setInnerContainerSize(Size(100, 200));
    view->jumpToTop();
    const float length = (100.0f - 40.0f) * 0.5f;
    EXPECT_EQ(bar->getPosition(), Vec2(100 - 20, 100 - 20 - length));
    view->jumpToBottom();
    EXPECT_EQ(bar->getPosition(), Vec2(80, 20));

    // The upper cap sits at the end of the body: its height is the length.
    auto barLength = [bar] { return bar->getProtectedChildByTag(gx::Node::INVALID_TAG)->getPositionY(); };
    EXPECT_FLOAT_EQ(barLength(), length);

    // Pulled 10 points past the bottom edge: the bar shrinks sharply.
    view->getInnerContainer()->setPositionY(10);
    bar->onScrolled(Vec2(0, -10));
    EXPECT_FLOAT_EQ(barLength(), 60.0f * 100.0f / (200.0f + 200.0f));
    EXPECT_EQ(bar->getPosition(), Vec2(80, 20));
    EXPECT_EQ(bar->getPositionFromCorner(), Vec2(20, 20));

    // A horizontal bar is the vertical one turned, 20 points up.
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    ScrollViewBar* across = view->getHorizontalScrollBar();
    ASSERT_NE(across, nullptr);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(across->getRotation(), 90.0f);
    EXPECT_EQ(across->getPosition().y, 20.0f);
    EXPECT_EQ(across->getPositionFromCorner(), Vec2(20, 20));
    across->setWidth(24);
    EXPECT_FLOAT_EQ(across->getWidth(), 24.0f);
}

TEST_F(ScrollViewTest, TheBarFadesOnlyAfterTheTouchEnds)
{
    ScrollViewBar* bar = view->getVerticalScrollBar();
    steps(0.5f);  // the set-up's scroll has faded
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
    EXPECT_EQ(bar->getOpacity(), 102);
    begin(100, 100);
    move(100, 120);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    steps(1.0f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);  // held
    uiClockMs() += 1000;
    end(100, 120);
    step(0.1f);
    EXPECT_NEAR(bar->getDisplayedOpacity(), 51, 1);
    step(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    bar->setAutoHideEnabled(false);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
}

TEST_F(ScrollViewTest, TheBarIsDrawnAtTheRightEdge)
{
    view->setScrollBarAutoHideEnabled(false);
    view->setInnerContainerSize(Size(100, 200));
    view->jumpToTop();
    step();
    // Bar centre x = 50 + 80 = 130, from y 50 + 50 - 6 ... 50 + 80 + 6.
    const Pixel bar = pixel(130, 115);
    const Pixel beside = pixel(110, 115);
    EXPECT_NE(bar, beside);
    EXPECT_GT(int(bar.b), int(bar.r));  // its colour is (52, 65, 87) at 40 %
}

TEST_F(ScrollViewTest, TheObjectFactoryMakesScrollViews)
{
    const auto* info = gx::ObjectFactory::getInstance()->findType("ScrollView");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(dynamic_cast<ScrollView*>(info->createFunction()), nullptr);
}

TEST_F(ScrollViewTest, ACloneKeepsTheDirectionSizeAndBars)
{
    view->setDirection(ScrollView::Direction::BOTH);
    view->setInnerContainerSize(Size(400, 2000));
    view->jumpToPercentHorizontal(50);
    view->setScrollBarWidth(10);
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_EQ(copy->getInnerContainerSize(), Size(400, 2000));
    ASSERT_NE(copy->getHorizontalScrollBar(), nullptr);
    EXPECT_FLOAT_EQ(copy->getHorizontalScrollBar()->getWidth(), 10.0f);
}

}  // namespace scroll_view_test
}  // namespace gxtest
