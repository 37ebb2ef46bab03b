// The table view: cells on demand at cumulative positions, both fill
// orders, recycling, taps against drags, and reloading.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "ui/UiFixture.h"
#include "ui/extension/TableView.h"

namespace gxtest {
namespace table_view_test {

using gx::Size;
using gx::Vec2;
using gx::extension::ScrollView;
using gx::extension::TableView;
using gx::extension::TableViewCell;

// Builds table views over a small in-memory row source and checks which cells exist, where they
// sit and what the delegate hears. The source makes a fresh counted cell for each request and logs
// requests and tap events, while helpers read the shown rows back from the table's container.
// Touches go in through the fixture's begin, move, end and cancel calls, and run or frame lets
// time pass. The live-cell counter is shared by the tests, so it has to be back at zero once a
// test's scene is torn down.
int g_liveCells = 0;

// Counts itself in and out, so a cell that is kept too long shows up as a number instead of
// passing unnoticed.
class CountedCell : public TableViewCell {
public:
    CountedCell() { ++g_liveCells; }
    ~CountedCell() override { --g_liveCells; }
};

// Rows of the given heights (all 100 wide); records what the table asks
// and tells.
class Rows : public gx::extension::TableViewDataSource, public gx::extension::TableViewDelegate {
public:
    explicit Rows(std::vector<float> heights) : heights(std::move(heights)) {}

    Size tableCellSizeForIndex(TableView*, ssize_t idx) override
    {
        // The width is fixed at 100, so a horizontal table sees equal steps whatever the heights
        // are.
        return Size(100.0f, heights[static_cast<size_t>(idx)]);
    }
    TableViewCell* tableCellAtIndex(TableView*, ssize_t idx) override
    {
        // Logged before the cell is made, so the list holds each request in order, including
        // repeated ones for the same row.
        requested.push_back(idx);
        auto* cell = new CountedCell();
        // The source keeps no reference of its own. Until the pool is drained the cell stays alive
        // even if the table has dropped it, which is why the counting tests drain first.
        cell->autorelease();
        cell->setContentSize(Size(100.0f, heights[static_cast<size_t>(idx)]));
        return cell;
    }
    ssize_t numberOfCellsInTableView(TableView*) override { return static_cast<ssize_t>(heights.size()); }

    void tableCellTouched(TableView*, TableViewCell* cell) override { events.push_back("touched " + idx(cell)); }
    void tableCellHighlight(TableView*, TableViewCell* cell) override { events.push_back("highlight " + idx(cell)); }
    void tableCellUnhighlight(TableView*, TableViewCell* cell) override
    {
        events.push_back("unhighlight " + idx(cell));
    }
    void tableCellWillRecycle(TableView*, TableViewCell*) override { ++recycled; }
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }

    // Reads the index at the moment of the event, so a cell that the table has already reset is
    // logged as -1.
    static std::string idx(TableViewCell* cell) { return std::to_string(cell->getIdx()); }

    // Gives both the row count and the sizes. A test that changes it must call reloadData before
    // the table can match it again.
    std::vector<float> heights;
    std::vector<ssize_t> requested;
    std::vector<std::string> events;
    int recycled = 0;
    int scrolls = 0;
};

// The rows shown, by index, with their positions in the container.
std::vector<std::pair<ssize_t, Vec2>> shown(TableView* table)
{
    std::vector<std::pair<ssize_t, Vec2>> rows;
    for (gx::Node* child : table->getContainer()->getChildren()) {
        // Children of the container that are not cells are skipped.
        auto* cell = dynamic_cast<TableViewCell*>(child);
        if (cell)
            rows.emplace_back(cell->getIdx(), cell->getPosition());
    }
    // Cells join the container in whatever order scrolling created them. Sorting by index makes
    // the expected lists independent of that order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

std::vector<ssize_t> shownIndices(TableView* table)
{
    std::vector<ssize_t> indices;
    for (const auto& row : shown(table))
        indices.push_back(row.first);
    return indices;
}

class TableViewTest : public UiTest {
protected:
    void TearDown() override
    {
        // The base teardown has to come first: a table still in the scene keeps its cells, and the
        // count would not yet be zero.
        UiTest::TearDown();
        EXPECT_EQ(g_liveCells, 0) << "cells outlived their table";
        // Reset even after a failure, so that one leak does not fail the tests that follow.
        g_liveCells = 0;
    }

    // A 100 x 100 table at (50, 50), as the list scenes make it.
    TableView* makeTable(Rows* rows, TableView::VerticalFillOrder order = TableView::VerticalFillOrder::TOP_DOWN)
    {
        // The rows act as data source and delegate at once, and the table is given plain pointers
        // to them, so they must outlive its use in the test.
        auto* table = TableView::create(rows, Size(100.0f, 100.0f));
        table->setDirection(ScrollView::Direction::VERTICAL);
        table->setVerticalFillOrder(order);
        table->setDelegate(rows);
        table->setPosition(50.0f, 50.0f);
        scene->addChild(table);
        frame(0.0f);
        return table;
    }
};

TEST_F(TableViewTest, RowsOfDifferentHeightsFollowEachOtherFromTheTop)
{
    Rows rows({30.0f, 50.0f, 40.0f, 60.0f, 20.0f});
    TableView* table = makeTable(&rows);

    EXPECT_EQ(table->getContentSize(), Size(100.0f, 200.0f));
    // Top aligned: the top of the content at the top of the view.
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, -100.0f));
    // Rows 0 to 2 meet the view (heights 30 + 50 + 40 = 120 > 100).
    using Row = std::pair<ssize_t, Vec2>;
    // Rows are placed down from the content height of 200: 200 - 30 = 170, 170 - 50 = 120, 120 -
    // 40 = 80. The view shows content y 100 to 200, so row 2, spanning 80 to 120, is still partly
    // visible.
    EXPECT_EQ(shown(table), (std::vector<Row>{{0, Vec2(0, 170)}, {1, Vec2(0, 120)}, {2, Vec2(0, 80)}}));
    EXPECT_EQ(table->offsetFromIndex(3), Vec2(0.0f, 20.0f));
    EXPECT_EQ(table->offsetFromIndex(4), Vec2(0.0f, 0.0f));
}

TEST_F(TableViewTest, BottomUpPutsRowZeroAtTheBottom)
{
    Rows rows({30.0f, 50.0f, 40.0f, 60.0f, 20.0f});
    // Made without makeTable, so the default direction and fill order can be checked, and with no
    // frame run before the layout is read.
    auto* table = TableView::create(&rows, Size(100.0f, 100.0f));
    table->setDelegate(&rows);
    scene->addChild(table);

    EXPECT_EQ(table->getVerticalFillOrder(), TableView::VerticalFillOrder::BOTTOM_UP);
    EXPECT_EQ(table->getDirection(), ScrollView::Direction::VERTICAL);
    // The first layout also starts at the top of the content: rows 2 to 4.
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, -100.0f));
    // Rows now start at 0, 30, 80, 120 and 180. The view shows content y 100 to 200, which leaves
    // out rows 0 and 1.
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{2, 3, 4}));
    EXPECT_EQ(table->cellAtIndex(2)->getPosition(), Vec2(0.0f, 80.0f));
    EXPECT_EQ(table->cellAtIndex(4)->getPosition(), Vec2(0.0f, 180.0f));
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

TEST_F(TableViewTest, AHorizontalTableLaysRowsLeftToRight)
{
    Rows rows({30.0f, 50.0f, 40.0f});  // widths 100 each
    auto* table = TableView::create(&rows, Size(150.0f, 60.0f));
    table->setDirection(ScrollView::Direction::HORIZONTAL);
    // The table was first laid out in its default vertical direction, so the cells are rebuilt for
    // the new one.
    table->reloadData();
    scene->addChild(table);

    EXPECT_EQ(table->getContentSize(), Size(300.0f, 60.0f));
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, 0.0f));
    // The view covers x 0 to 150, and row 2 only starts at 200.
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1}));
    EXPECT_EQ(table->cellAtIndex(1)->getPosition(), Vec2(100.0f, 0.0f));
}

TEST_F(TableViewTest, IndexFromOffsetBisectsTheCumulativePositions)
{
    Rows rows({10.0f, 20.0f, 30.0f, 40.0f});
    TableView* table = makeTable(&rows, TableView::VerticalFillOrder::BOTTOM_UP);
    struct Case {
        float y;
        ssize_t index;
    };
    // Boundaries belong to whichever neighbour the bisection tries first.
    const Case cases[] = {{0.0f, 0}, {5.0f, 0}, {10.0f, 1}, {29.9f, 1}, {30.0f, 1},
                          {45.0f, 2}, {60.0f, 2}, {99.0f, 3}, {100.0f, 3}, {100.5f, -1}, {-1.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(table->indexFromOffset(Vec2(0.0f, c.y)), c.index) << "y = " << c.y;
}

TEST_F(TableViewTest, ScrollingRecyclesCellsAndKeepsOnlyTheVisibleOnesAlive)
{
    Rows rows(std::vector<float>(1000, 20.0f));
    TableView* table = makeTable(&rows);
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2, 3, 4}));
    drain();
    EXPECT_EQ(g_liveCells, 5);
    rows.requested.clear();

    // Walk the content down through the whole table, a frame a step (new
    // cells are autoreleased until the frame ends).
    for (float y = table->getContentOffset().y; y < 0.0f; y += 37.0f) {
        table->setContentOffset(Vec2(0.0f, y));
        drain();
        EXPECT_LE(g_liveCells, 7);  // 100 / 20 rows, one more at each edge
    }
    table->setContentOffset(Vec2(0.0f, 0.0f));
    drain();
    const std::vector<ssize_t> last = shownIndices(table);
    EXPECT_EQ(last.back(), 999);
    // Row 994 starts at content y 100, exactly on the view's top edge, so it may count as shown.
    EXPECT_GE(last.front(), 994);
    // The first five cells were requested before the log was cleared, hence the 5. Every cell made
    // and no longer shown must have been recycled exactly once.
    EXPECT_EQ(rows.recycled, static_cast<int>(5 + rows.requested.size() - last.size()));
    EXPECT_EQ(g_liveCells, static_cast<int>(last.size()));
}

TEST_F(TableViewTest, ATapHighlightsAndReportsTheCell)
{
    Rows rows({40.0f, 40.0f, 40.0f, 40.0f});
    makeTable(&rows);
    // Row 0 spans the top 40 points of the view: window y 110..150.
    begin(100.0f, 140.0f);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0"}));
    move(100.0f, 140.0f - (thresholdPoints() - 3.0f));  // under the threshold
    // Still over row 0 and never past the threshold, so this is a tap. The highlight is taken back
    // before the touch is reported.
    end(100.0f, 135.0f);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0", "unhighlight 0", "touched 0"}));
}

TEST_F(TableViewTest, ADragUnhighlightsAndReportsNoTap)
{
    Rows rows({40.0f, 40.0f, 40.0f, 40.0f});
    makeTable(&rows);
    // The content is 160 high at offset -60, so window y 100 is content y 110, inside row 1 (80 to
    // 120).
    begin(100.0f, 100.0f);
    move(100.0f, 100.0f + thresholdPoints() + 2.0f);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 1", "unhighlight 1"}));
    // The finger is back where it began, yet the drag has already ruled out a tap.
    end(100.0f, 100.0f);
    EXPECT_EQ(rows.events.size(), 2u);
}

TEST_F(TableViewTest, ATouchEndingOutsideTheTableIsNoTap)
{
    Rows rows({40.0f, 40.0f, 40.0f, 40.0f});
    makeTable(&rows);
    begin(145.0f, 100.0f);
    // Sideways: the vertical table does not count it as a drag.
    move(160.0f, 100.0f);
    // The view ends at x 150, so the finger lifts outside it.
    end(160.0f, 100.0f);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 1"}));

    // The cell was forgotten: the next tap reports its own.
    begin(100.0f, 140.0f);
    end(100.0f, 140.0f);
    EXPECT_EQ(rows.events.back(), "touched 0");
}

TEST_F(TableViewTest, ASecondFingerUnhighlights)
{
    Rows rows({40.0f, 40.0f, 40.0f, 40.0f});
    makeTable(&rows);
    begin(100.0f, 140.0f, 1);
    begin(120.0f, 100.0f, 2);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
    end(120.0f, 100.0f, 2);
    end(100.0f, 140.0f, 1);
    // Lifting either finger adds neither a tap nor a second unhighlight.
    EXPECT_EQ(rows.events.size(), 2u);
}

TEST_F(TableViewTest, ACancelledTouchUnhighlights)
{
    Rows rows({40.0f, 40.0f, 40.0f, 40.0f});
    makeTable(&rows);
    begin(100.0f, 140.0f);
    cancel(100.0f, 140.0f);
    EXPECT_EQ(rows.events, (std::vector<std::string>{"highlight 0", "unhighlight 0"}));
}

TEST_F(TableViewTest, APullTheHostTakesBackComesBackInsideTheTable)
{
    // Ten rows of 40 in a view of 100: the top row at the top, offset -300.
    Rows rows(std::vector<float>(10, 40.0f));
    TableView* table = makeTable(&rows);
    const Vec2 top = table->getContentOffset();
    ASSERT_EQ(top, Vec2(0.0f, -300.0f));

    // Pulled down past the top, then taken back with the finger still down:
    // the rows come back as a release brings them.
    begin(100.0f, 140.0f);
    move(100.0f, 120.0f);  // arms
    // The first step starts at the limit and moves the full 20, to -320. The next two are past it
    // and move 0.35 of 20, 7 each, to about -334.
    for (float y = 100.0f; y >= 60.0f; y -= 20.0f)
        move(100.0f, y);
    ASSERT_LT(table->getContentOffset().y, top.y - 20.0f);
    cancel(100.0f, 60.0f);
    run(1.0f);
    EXPECT_EQ(table->getContentOffset(), top);
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1, 2}));
    // Row 0 starts at content y 360, so it lies at 50 - 300 + 360 = 110 in the window.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2::ZERO), Vec2(50.0f, 110.0f));

    // Inside the limits a drag taken back stays where the finger left it:
    // no fling follows.
    begin(100.0f, 60.0f);
    move(100.0f, 80.0f);  // arms
    move(100.0f, 100.0f);
    move(100.0f, 120.0f);
    cancel(100.0f, 120.0f);
    run(1.0f);
    // The two moves after arming add 20 each, giving -260. An ordinary release at that speed would
    // have carried on from there.
    EXPECT_EQ(table->getContentOffset(), top + Vec2(0.0f, 40.0f));
}

TEST_F(TableViewTest, ADelegateMayReloadFromItsTap)
{
    struct Reloading : Rows {
        using Rows::Rows;
        void tableCellTouched(TableView* table, TableViewCell* cell) override
        {
            heights.resize(2);
            table->reloadData();
            // The cell is used after the reload on purpose: it must survive the callback although
            // the table has already let go of it.
            events.push_back("touched " + idx(cell));
        }
    } rows({40.0f, 40.0f, 40.0f, 40.0f});
    TableView* table = makeTable(&rows);
    begin(100.0f, 140.0f);
    end(100.0f, 140.0f);
    EXPECT_EQ(rows.events.back(), "touched -1");  // the cell lived on, reset
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1}));
}

TEST_F(TableViewTest, ReloadingAfterTheCountChangedRebuildsAndReturnsToTheStart)
{
    Rows rows(std::vector<float>(10, 40.0f));
    TableView* table = makeTable(&rows);
    table->setContentOffset(Vec2(0.0f, -100.0f));
    // The view shows content y 100 to 200. Row 4 starts at 200 and only touches the edge, while
    // row 7 spans 80 to 120.
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{4, 5, 6, 7}));

    rows.heights.assign(3, 50.0f);
    rows.requested.clear();
    table->reloadData();
    EXPECT_EQ(table->getContentSize(), Size(100.0f, 150.0f));
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, -50.0f));
    EXPECT_EQ(shownIndices(table), (std::vector<ssize_t>{0, 1}));
    // Both rows are requested anew, once each; no cell from before the reload is reused.
    EXPECT_EQ(rows.requested, (std::vector<ssize_t>{0, 1}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), Vec2(0.0f, 100.0f));
}

TEST_F(TableViewTest, AnEmptyTableAsksForNoCells)
{
    Rows rows({});
    TableView* table = makeTable(&rows);
    EXPECT_EQ(table->getContentSize(), Size(0.0f, 0.0f));
    EXPECT_TRUE(rows.requested.empty());
    // With no rows, neither a new offset nor an update of index 0 may reach the data source, and
    // the delegate hears of no scroll.
    table->setContentOffset(Vec2(0.0f, -10.0f));
    table->updateCellAtIndex(0);
    EXPECT_TRUE(rows.requested.empty());
    EXPECT_EQ(rows.scrolls, 0);
}

TEST_F(TableViewTest, AShortTopDownTableStaysAtTheTopAfterADrag)
{
    Rows rows({30.0f, 30.0f});
    TableView* table = makeTable(&rows);
    // The content is only 60 high, so top alignment needs a positive offset: 100 - 60 = 40.
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, 40.0f));
    begin(100.0f, 100.0f);
    move(100.0f, 80.0f);
    move(100.0f, 60.0f);
    end(100.0f, 60.0f);
    run(1.0f);
    EXPECT_EQ(table->getContentOffset(), Vec2(0.0f, 40.0f));
    // Row 0 starts at content y 30, so its window y is 50 + 40 + 30 = 120 and its top meets the
    // view's top at 150.
    EXPECT_EQ(table->cellAtIndex(0)->convertToWorldSpace(Vec2::ZERO), Vec2(50.0f, 120.0f));
}

}  // namespace table_view_test
}  // namespace gxtest
