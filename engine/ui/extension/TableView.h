// A scroll view showing one column or row of cells that a data source hands
// out on demand.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/Vector.h"
#include "scene/Node.h"
#include "ui/extension/ScrollView.h"

namespace gx {
namespace extension {

class TableView;

// One row (or column) of a table: a plain node that knows its index.
class TableViewCell : public Node {
public:
    static TableViewCell* create();

    TableViewCell() = default;
    ~TableViewCell() override;

    // The row shown, -1 for none.
    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Shows no row any more.
    void reset() { _idx = -1; }

private:
    ssize_t _idx = -1;
};

// Supplies a table's rows. Not retained by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    // The size of row `idx`; cellSizeForTable unless overridden.
    virtual Size tableCellSizeForIndex(TableView* table, ssize_t idx);
    // The size of every row when they are all alike.
    virtual Size cellSizeForTable(TableView* /*table*/) { return Size::ZERO; }
    // A cell for row `idx` (autoreleased; the table adds it to its content).
    virtual TableViewCell* tableCellAtIndex(TableView* table, ssize_t idx) = 0;
    virtual ssize_t numberOfCellsInTableView(TableView* table) = 0;
};

// Told of taps on cells and of cells coming and going. Not retained.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // A touch went down and up on the cell without becoming a drag.
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    virtual void tableCellUnhighlight(TableView* /*table*/, TableViewCell* /*cell*/) {}
    // The cell leaves the table (scrolled out of sight or reloaded).
    virtual void tableCellWillRecycle(TableView* /*table*/, TableViewCell* /*cell*/) {}
};

// Rows are laid end to end along the scrolling axis from their sizes, so
// rows of different sizes each start where the previous one ends. Only the
// rows that meet the view exist, as children of the container; a row that
// leaves the view is dropped and one that enters it is asked of the data
// source. The row under an offset is found by bisection over the running
// positions, so the cost of a scroll does not grow with the row count.
//
// A touch that goes down on a cell highlights it; a tap (one finger that
// never moved 7/160 inch and lifted inside the table) reports it to the
// delegate. Main thread only.
class TableView : public ScrollView, public ScrollViewDelegate {
public:
    enum class VerticalFillOrder : int32_t {
        TOP_DOWN = 0,   // row 0 at the top of the content
        BOTTOM_UP = 1,  // row 0 at the bottom
    };

    // A vertical table of `size` filled from `source` (bottom up), its
    // content at its start.
    static TableView* create(TableViewDataSource* source, Size size);
    static TableView* create(TableViewDataSource* source, Size size, Node* container);

    ~TableView() override;

    bool initWithViewSize(Size size, Node* container = nullptr) override;

    // A different order reloads the rows that are shown.
    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return _vordering; }

    TableViewDataSource* getDataSource() { return _dataSource; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    TableViewDelegate* getDelegate() { return _tableViewDelegate; }
    void setDelegate(TableViewDelegate* delegate) { _tableViewDelegate = delegate; }

    // Drops every cell, asks the data source again for the row count and
    // sizes, puts the content back at its start and shows the rows there.
    void reloadData();
    // The cell shown for row `idx`, or null.
    TableViewCell* cellAtIndex(ssize_t idx);
    // Asks the data source again for row `idx` when the row exists.
    void updateCellAtIndex(ssize_t idx);

    // The row at a point of the content's space, -1 for none.
    ssize_t indexFromOffset(Vec2 offset);
    // Where row `index` starts in the content's space.
    Vec2 offsetFromIndex(ssize_t index);

    // Keeps the shown rows in step with the content's position, then tells
    // the table's delegate.
    void scrollViewDidScroll(ScrollView* view) override;
    void scrollViewDidZoom(ScrollView* /*view*/) override {}

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    TableView();

    ssize_t searchIndexFromOffset(Vec2 offset);
    Vec2 rawOffsetFromIndex(ssize_t index);
    void moveCellOutOfSight(TableViewCell* cell);
    void setIndexForCell(ssize_t index, TableViewCell* cell);
    void addCellIfNecessary(TableViewCell* cell);
    void updateCellPositions();
    void updateContentSize();
    // Unhighlights the cell under the current touch and forgets it.
    void forgetTouchedCell();

    TableViewCell* _touchedCell = nullptr;
    VerticalFillOrder _vordering = VerticalFillOrder::BOTTOM_UP;
    std::set<ssize_t> _indices;
    std::vector<float> _cellsPositions;
    Vector<TableViewCell*> _cellsUsed;
    TableViewDataSource* _dataSource = nullptr;
    TableViewDelegate* _tableViewDelegate = nullptr;
    Direction _oldDirection = Direction::NONE;
    bool _isUsedCellsDirty = false;
};

}  // namespace extension
}  // namespace gx
