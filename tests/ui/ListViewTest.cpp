// The list view: items lined up with paddings and margins, gravity,
// selection reports, snapping to items (magnetic modes) after drags and
// flings, and clones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ObjectFactory.h"
#include "ui/ListView.h"
#include "ui/UiFixture.h"

namespace gxtest {
namespace list_view_test {

using gx::Size;
using gx::Vec2;
using gx::ui::ListView;
using gx::ui::Widget;
using Magnetic = ListView::MagneticType;

Widget* item(float w, float h)
{
    Widget* widget = Widget::create();
    widget->setContentSize(Size(w, h));
    widget->setTouchEnabled(true);
    return widget;
}

class ListViewTest : public UiTest {
protected:
    // A 100 x 100 list at (50, 50) of `count` items 100 x 50.
    ListView* makeList(int count, float itemHeight = 50.0f)
    {
        ListView* list = Clocked<ListView>::create();
        list->setContentSize(Size(100, 100));
        list->setPosition(50, 50);
        for (int i = 0; i < count; ++i)
            list->addChild(item(100, itemHeight));
        scene->addChild(list);
        step();
        return list;
    }

    // A quick drag by `dy` (five moves in 50 ms) from (100, y0).
    void flick(float y0, float dy)
    {
        begin(100, y0);
        for (int i = 1; i <= 5; ++i) {
            uiClockMs() += 10;
            move(100, y0 + dy * float(i) / 5.0f);
        }
        end(100, y0 + dy);
    }

    // Where an item's bottom and top edges are on the screen.
    static float bottomOnScreen(Widget* w) { return w->convertToWorldSpace(Vec2::ZERO).y; }
    static float topOnScreen(Widget* w) { return w->convertToWorldSpace(Vec2(0, w->getContentSize().height)).y; }
};

TEST_F(ListViewTest, ItemsLineUpWithPaddingsAndMargins)
{
    ListView* list = makeList(3);
    list->setPadding(4, 10, 6, 10);
    list->setItemsMargin(5);
    step();
    // 10 + 50 + 5 + 50 + 5 + 50 + 10.
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 180));
    const auto& items = list->getItems();
    ASSERT_EQ(items.size(), 3u);
    // Anchored at their centres, 4 from the left (the gravity across a
    // vertical list is left unless set).
    EXPECT_EQ(items.at(0)->getPosition(), Vec2(54, 145));
    EXPECT_EQ(items.at(1)->getPosition(), Vec2(54, 90));
    EXPECT_EQ(items.at(2)->getPosition(), Vec2(54, 35));
    EXPECT_EQ(list->getIndex(items.at(2)), 2);
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_EQ(list->getIndex(Widget::create()), -1);

    list->setGravity(ListView::Gravity::RIGHT);
    items.at(1)->setContentSize(Size(40, 50));
    step();
    EXPECT_EQ(items.at(1)->getPosition(), Vec2(100 - 20 + 4, 90));
}

TEST_F(ListViewTest, AHorizontalListLinesItemsUpInARow)
{
    ListView* list = makeList(0);
    list->setDirection(gx::ui::ScrollView::Direction::HORIZONTAL);
    list->setPadding(3, 0, 7, 0);
    list->setItemsMargin(2);
    list->setGravity(ListView::Gravity::BOTTOM);
    for (int i = 0; i < 3; ++i)
        list->addChild(item(30, 20));
    step();
    EXPECT_EQ(list->getInnerContainerSize(), Size(3 + 30 * 3 + 2 * 2 + 7, 100));
    EXPECT_EQ(list->getItems().at(0)->getPosition(), Vec2(18, 10));
    EXPECT_EQ(list->getItems().at(2)->getPosition(), Vec2(3 + 30 + 2 + 30 + 2 + 15, 10));
}

TEST_F(ListViewTest, ItemsAddedLaterGrowTheContent)
{
    ListView* list = makeList(2);
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 100));
    list->addChild(item(100, 50));
    list->addChild(gx::Node::create());  // not an item
    step();
    EXPECT_EQ(list->getItems().size(), 3u);
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 150));
    list->removeAllChildren();
    step();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getInnerContainerSize(), Size(100, 100));
}

TEST_F(ListViewTest, TouchesReportTheSelectedItem)
{
    ListView* list = makeList(4);
    std::vector<std::string> reports;
    list->addEventListener([&](gx::Ref*, ListView::EventType type) {
        reports.push_back((type == ListView::EventType::SELECTED_ITEM_START ? "start " : "end ") +
                          std::to_string(list->getCurSelectedIndex()));
    });
    int generic = 0;
    list->addEventListener([&](gx::Ref*, int) { ++generic; });

    // The top of the content shows: item 1 covers 50..100 on the screen.
    begin(100, 75);
    end(100, 75);
    EXPECT_EQ(reports, (std::vector<std::string>{"start 1", "end 1"}));
    EXPECT_GE(generic, 2);

    // Selected item 1; an earlier removal moves it, its own removal clears
    // it.
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
    list->removeChild(list->getItem(0));
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_EQ(list->getItems().size(), 2u);
}

TEST_F(ListViewTest, ACentreMagnetSettlesTheNearestItemInTheMiddle)
{
    ListView* list = makeList(6);
    list->setMagneticType(Magnetic::CENTER);
    steps(1.1f);
    // The first item may be centred (the magnet lets it leave the edge).
    EXPECT_FLOAT_EQ(bottomOnScreen(list->getItem(0)), 75.0f);

    // A slow drag up by 60: item 1 is nearer the centre than item 2.
    begin(100, 60);
    uiClockMs() += 300;
    move(100, 90);
    uiClockMs() += 300;
    move(100, 120);
    uiClockMs() += 300;
    end(100, 120);
    steps(1.1f);
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_FLOAT_EQ(bottomOnScreen(list->getItem(1)), 75.0f);
    EXPECT_EQ(list->getCenterItemInCurrentView(), list->getItem(1));
}

TEST_F(ListViewTest, BothEndsSnapAnItemToTheEdgeAFlingGoesTowards)
{
    ListView* list = makeList(10);
    list->setMagneticType(Magnetic::BOTH_END);
    steps(1.1f);

    // Finger up: the content moves up and the item nearest to where the
    // glide would end lands on the bottom edge instead.
    flick(60, 20);
    steps(4.0f);
    EXPECT_FALSE(list->isAutoScrolling());
    const float innerY = list->getInnerContainerPosition().y;
    EXPECT_GT(innerY, -400.0f);  // it moved
    EXPECT_LT(innerY, -200.0f);  // and not as far as the edge
    bool onBottom = false;
    for (Widget* w : list->getItems())
        onBottom = onBottom || std::fabs(bottomOnScreen(w) - 50.0f) < 0.01f;
    EXPECT_TRUE(onBottom) << innerY;

    // Finger down: an item lands on the top edge.
    flick(140, -20);
    steps(4.0f);
    bool onTop = false;
    for (Widget* w : list->getItems())
        onTop = onTop || std::fabs(topOnScreen(w) - 150.0f) < 0.01f;
    EXPECT_TRUE(onTop) << list->getInnerContainerPosition().y;
}

TEST_F(ListViewTest, ScrollingToAnItemPutsItsAnchorAtThePoint)
{
    ListView* list = makeList(10);
    list->setScrollDuration(0.5f);
    list->scrollToItem(5, Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f));
    steps(0.6f);
    EXPECT_FLOAT_EQ(bottomOnScreen(list->getItem(5)), 50.0f);
    list->scrollToItem(99, Vec2(0, 0), Vec2(0, 0));  // no such item
    EXPECT_FALSE(list->isAutoScrolling());
    list->jumpToTop();
    EXPECT_FLOAT_EQ(topOnScreen(list->getItem(0)), 150.0f);
}

TEST_F(ListViewTest, AcloneHasClonesOfTheItems)
{
    ListView* list = makeList(3);
    list->setItemsMargin(7);
    list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    list->setItemModel(item(10, 10));
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "ListView");
    ASSERT_EQ(copy->getItems().size(), 3u);
    EXPECT_NE(copy->getItem(0), list->getItem(0));
    EXPECT_EQ(copy->getItemsMargin(), 7.0f);
    EXPECT_EQ(copy->getGravity(), ListView::Gravity::CENTER_HORIZONTAL);
    EXPECT_EQ(copy->getItemModel(), list->getItemModel());
    copy->forceDoLayout();
    EXPECT_EQ(copy->getInnerContainerSize(), Size(100, 164));

    const auto* info = gx::ObjectFactory::getInstance()->findType("ListView");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(dynamic_cast<ListView*>(info->createFunction()), nullptr);
}

}  // namespace list_view_test
}  // namespace gxtest
