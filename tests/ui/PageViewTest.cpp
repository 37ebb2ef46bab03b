// The page view: pages the size of the view, turning a page with a fast
// release, settling on the nearest page after a slow one, and the page dots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ObjectFactory.h"
#include "scene/Sprite.h"
#include "ui/Layout.h"
#include "ui/PageView.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace page_view_test {

using gx::Size;
using gx::Vec2;
using gx::ui::Layout;
using gx::ui::PageDotsIndicator;
using gx::ui::PageView;

class PageViewTest : public UiTest {
protected:
    // A 100 x 100 page view at (50, 50) of `count` pages.
    PageView* makePages(int count)
    {
        PageView* view = Clocked<PageView>::create();
        view->setContentSize(Size(100, 100));
        view->setPosition(50, 50);
        for (int i = 0; i < count; ++i)
            view->addChild(Layout::create());
        scene->addChild(view);
        step();
        return view;
    }

    // Moves of `dx` every `ms` milliseconds across the view (from near the
    // edge it leaves), then a release where the last move ended.
    void drag(int moves, float dx, int ms)
    {
        float x = dx < 0 ? 145.0f : 55.0f;
        begin(x, 100);
        for (int i = 0; i < moves; ++i) {
            uiClockMs() += ms;
            x += dx;
            move(x, 100);
        }
        end(x, 100);
    }
};

TEST_F(PageViewTest, PagesFillTheViewInARow)
{
    PageView* view = makePages(3);
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_EQ(view->getDirection(), gx::ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(view->getMagneticType(), gx::ui::ListView::MagneticType::CENTER);
    EXPECT_FALSE(view->isScrollBarEnabled());
    EXPECT_EQ(view->getInnerContainerSize(), Size(300, 100));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getItem(i)->getContentSize(), Size(100, 100));
        EXPECT_EQ(view->getItem(i)->getPosition(), Vec2(100.0f * i, 0)) << i;
    }
    EXPECT_EQ(view->getCurrentPageIndex(), -1);  // until the content first moves
    view->jumpToLeft();
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
}

TEST_F(PageViewTest, AFastReleaseTurnsToTheNextPageThatWay)
{
    PageView* view = makePages(5);
    view->jumpToPercentHorizontal(50);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);

    // 600 points a second to the left.
    drag(5, -6, 10);
    steps(1.2f);
    EXPECT_EQ(view->getCurrentPageIndex(), 3);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-300, 0));

    // To the right from page 3: page 2 again.
    drag(5, 6, 10);
    steps(1.2f);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-200, 0));

    // On the last page a fling further stays there.
    view->jumpToPercentHorizontal(100);
    drag(5, -6, 10);
    steps(1.2f);
    EXPECT_EQ(view->getCurrentPageIndex(), 4);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-400, 0));
}

TEST_F(PageViewTest, ASlowReleaseSettlesOnTheNearestPage)
{
    PageView* view = makePages(5);
    view->jumpToPercentHorizontal(50);
    // 70 points left at about 300 points a second: page 3 is nearer.
    drag(7, -10, 33);
    EXPECT_EQ(view->getCurrentPageIndex(), 3);
    steps(1.2f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-300, 0));

    // 30 points: back to page 3's place.
    drag(3, -10, 33);
    steps(1.2f);
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(-300, 0));
}

TEST_F(PageViewTest, TheDotsMarkTheCurrentPage)
{
    PageView* view = makePages(3);
    EXPECT_EQ(view->getIndicator(), nullptr);
    view->setIndicatorEnabled(true);
    PageDotsIndicator* dots = view->getIndicator();
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->getPosition(), Vec2(50, 10));
    dots->setSpaceBetweenIndexNodes(8);
    const auto& nodes = dots->getIndexNodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes.at(0)->getContentSize(), Size(32, 32));
    EXPECT_EQ(nodes.at(0)->getPosition(), Vec2(-40, 16));
    EXPECT_EQ(nodes.at(1)->getPosition(), Vec2(0, 16));
    EXPECT_EQ(nodes.at(2)->getPosition(), Vec2(40, 16));

    view->jumpToPercentHorizontal(50);
    EXPECT_EQ(dots->getCurrentIndexNode()->getPosition(), nodes.at(1)->getPosition());
    EXPECT_FALSE(nodes.at(1)->isVisible());
    EXPECT_TRUE(nodes.at(0)->isVisible());
    EXPECT_TRUE(dots->getCurrentIndexNode()->isVisible());

    // A page more or less: the dots follow.
    view->addChild(Layout::create());
    EXPECT_EQ(nodes.size(), 4u);
    view->removeChild(view->getItem(0));
    view->removeChild(view->getItem(0));
    view->removeChild(view->getItem(0));
    view->removeChild(view->getItem(0));
    EXPECT_TRUE(nodes.empty());
    EXPECT_FALSE(dots->getCurrentIndexNode()->isVisible());

    // A vertical view runs its dots downwards.
    view->addChild(Layout::create());
    view->addChild(Layout::create());
    view->setDirection(gx::ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(dots->getPosition(), Vec2(10, 50));
    EXPECT_EQ(nodes.at(0)->getPosition(), Vec2(16, 20));
    EXPECT_EQ(nodes.at(1)->getPosition(), Vec2(16, -20));
}

TEST_F(PageViewTest, TheObjectFactoryMakesPageViews)
{
    const auto* info = gx::ObjectFactory::getInstance()->findType("PageView");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(dynamic_cast<PageView*>(info->createFunction()), nullptr);
}

}  // namespace page_view_test
}  // namespace gxtest
