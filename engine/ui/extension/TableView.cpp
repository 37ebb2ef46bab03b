/*
 * Turns the container's position into a range of row indices and keeps the child cells matching
 * that range. Row sizes from the data source become running start positions and then a content
 * size; setting the content offset leads into scrollViewDidScroll, which drops rows at both ends
 * and requests missing ones. _cellsUsed, _indices and each cell's own index describe the same rows
 * and have to change together. When the row count or sizes change, reloadData has to run, because
 * lookups index the stored positions by the source's current count.
 */
#include "ui/extension/TableView.h"

#include <algorithm>
#include <new>

#include "foundation/Touch.h"

namespace gx {
namespace extension {

// --- TableViewCell ---

TableViewCell* TableViewCell::create()
{
    auto* cell = new (std::nothrow) TableViewCell();
    return autoreleasedOrNull(cell, cell && cell->init());
}

TableViewCell::~TableViewCell() = default;

Size TableViewDataSource::tableCellSizeForIndex(TableView* table, ssize_t /*idx*/)
{
    return cellSizeForTable(table);
}

// --- TableView ---

TableView::TableView() = default;

TableView::~TableView() = default;

TableView* TableView::create(TableViewDataSource* source, Size size)
{
    return create(source, size, nullptr);
}

TableView* TableView::create(TableViewDataSource* source, Size size, Node* container)
{
    auto* table = new (std::nothrow) TableView();
    if (!autoreleasedOrNull(table, table && table->initWithViewSize(size, container)))
        return nullptr;
    // The source is attached after init, so a scroll callback during init sees a count of 0 and
    // does nothing. updateContentSize then finds _oldDirection still NONE and sets the first
    // offset, whose callback loads the first rows.
    table->_dataSource = source;
    table->updateCellPositions();
    table->updateContentSize();
    return table;
}

// The qualified ScrollView::setDelegate is needed because TableView::setDelegate hides it and
// stores _tableViewDelegate instead.
bool TableView::initWithViewSize(Size size, Node* container)
{
    if (!ScrollView::initWithViewSize(size, container))
        return false;
    _indices.clear();
    _vordering = VerticalFillOrder::BOTTOM_UP;
    setDirection(Direction::VERTICAL);
    // Every move of the container reaches scrollViewDidScroll.
    ScrollView::setDelegate(this);
    return true;
}

void TableView::setVerticalFillOrder(VerticalFillOrder order)
{
    if (_vordering == order)
        return;
    _vordering = order;
    // Shown cells were placed under the old order and must be rebuilt; with none shown, storing
    // the order is enough.
    if (!_cellsUsed.empty())
        reloadData();
}

void TableView::reloadData()
{
    // NONE makes updateContentSize see a direction change, which sends the content back to its
    // start.
    _oldDirection = Direction::NONE;
    forgetTouchedCell();
    for (TableViewCell* cell : _cellsUsed) {
        if (_tableViewDelegate)
            _tableViewDelegate->tableCellWillRecycle(this, cell);
        // Reset follows the delegate call so that the delegate can still read the cell's index.
        cell->reset();
        if (cell->getParent() == _container)
            _container->removeChild(cell, true);
    }
    // Both must be empty before updateContentSize: the offset it sets triggers
    // scrollViewDidScroll, which skips rows still listed in _indices.
    _indices.clear();
    _cellsUsed.clear();

    updateCellPositions();
    updateContentSize();
    if (_dataSource && _dataSource->numberOfCellsInTableView(this) > 0)
        scrollViewDidScroll(this);
}

TableViewCell* TableView::cellAtIndex(ssize_t idx)
{
    if (_indices.find(idx) == _indices.end())
        return nullptr;
    for (TableViewCell* cell : _cellsUsed) {
        if (cell->getIdx() == idx)
            return cell;
    }
    return nullptr;
}

void TableView::updateCellAtIndex(ssize_t idx)
{
    if (idx == -1 || !_dataSource)
        return;
    const ssize_t count = _dataSource->numberOfCellsInTableView(this);
    if (count == 0 || idx >= count)
        return;

    // The old cell goes first so that a row never has two. If the source then returns null, the
    // row stays empty until a later scroll asks again.
    if (TableViewCell* old = cellAtIndex(idx))
        moveCellOutOfSight(old);
    TableViewCell* cell = _dataSource->tableCellAtIndex(this, idx);
    if (!cell)
        return;
    // The index is set first because addCellIfNecessary records cell->getIdx().
    setIndexForCell(idx, cell);
    addCellIfNecessary(cell);
}

// --- positions ---

void TableView::updateCellPositions()
{
    const ssize_t count = _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0;
    // Holds one entry more than there are rows: entry i is the start of row i and the last is the
    // total length. Heights 40, 60 and 50 give 0, 40, 100, 150.
    _cellsPositions.resize(static_cast<size_t>(std::max<ssize_t>(count, 0)) + 1, 0.0f);
    if (count <= 0)
        return;
    float position = 0.0f;
    for (ssize_t i = 0; i < count; ++i) {
        _cellsPositions[static_cast<size_t>(i)] = position;
        const Size size = _dataSource->tableCellSizeForIndex(this, i);
        position += _direction == Direction::HORIZONTAL ? size.width : size.height;
    }
    _cellsPositions[static_cast<size_t>(count)] = position;
}

void TableView::updateContentSize()
{
    Size size = Size::ZERO;
    const ssize_t count = _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (count > 0) {
        const float total = _cellsPositions[static_cast<size_t>(count)];
        if (_direction == Direction::HORIZONTAL)
            size = Size(total, _viewSize.height);
        else
            size = Size(_viewSize.width, total);
    }
    setContentSize(size);

    if (_oldDirection != _direction) {
        if (_direction == Direction::HORIZONTAL)
            setContentOffset(Vec2(0.0f, 0.0f));
        else
            setContentOffset(Vec2(0.0f, minContainerOffset().y));
        _oldDirection = _direction;
    }
}

Vec2 TableView::rawOffsetFromIndex(ssize_t index)
{
    const float position = _cellsPositions[static_cast<size_t>(index)];
    return _direction == Direction::HORIZONTAL ? Vec2(position, 0.0f) : Vec2(0.0f, position);
}

Vec2 TableView::offsetFromIndex(ssize_t index)
{
    Vec2 offset = rawOffsetFromIndex(index);
    // Positions count from the top here while y grows upwards, so the row's lower edge is
    // computed. With content 150 high, a row starting at 40 and 60 high lands at y = 150 - 40 - 60
    // = 50.
    if (_vordering == VerticalFillOrder::TOP_DOWN) {
        const Size cellSize = _dataSource->tableCellSizeForIndex(this, index);
        offset.y = _container->getContentSize().height - offset.y - cellSize.height;
    }
    return offset;
}

ssize_t TableView::searchIndexFromOffset(Vec2 offset)
{
    const ssize_t count = _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (count < 1)
        return 0;
    const float search = _direction == Direction::HORIZONTAL ? offset.x : offset.y;
    ssize_t low = 0;
    ssize_t high = count - 1;
    while (high >= low) {
        const ssize_t index = low + (high - low) / 2;
        const float cellStart = _cellsPositions[static_cast<size_t>(index)];
        const float cellEnd = _cellsPositions[static_cast<size_t>(index + 1)];
        // Both ends are inclusive, so on a shared edge the row probed first wins. With 0, 40, 100,
        // 150, an offset of 100 probes row 1 first and returns 1.
        if (search >= cellStart && search <= cellEnd)
            return index;
        if (search < cellStart)
            high = index - 1;
        else
            low = index + 1;
    }
    // Reached when the offset lies outside all rows. Before the first row low stays 0 and row 0 is
    // returned; past the last row low has grown and the result is -1.
    return low > 0 ? -1 : 0;
}

ssize_t TableView::indexFromOffset(Vec2 offset)
{
    const ssize_t maxIdx = (_dataSource ? _dataSource->numberOfCellsInTableView(this) : 0) - 1;
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y = _container->getContentSize().height - offset.y;
    ssize_t index = searchIndexFromOffset(offset);
    if (index != -1) {
        index = std::max<ssize_t>(0, index);
        // Catches the empty table, where the search returns 0 but maxIdx is -1.
        if (index > maxIdx)
            index = -1;
    }
    return index;
}

// --- cells ---

void TableView::setIndexForCell(ssize_t index, TableViewCell* cell)
{
    cell->setAnchorPoint(Vec2(0.0f, 0.0f));
    cell->setPosition(offsetFromIndex(index));
    cell->setIdx(index);
}

void TableView::addCellIfNecessary(TableViewCell* cell)
{
    if (cell->getParent() != _container)
        _container->addChild(cell);
    _cellsUsed.pushBack(cell);
    _indices.insert(cell->getIdx());
    // Cells are appended in arrival order, so the next scroll pass has to sort them.
    _isUsedCellsDirty = true;
}

void TableView::moveCellOutOfSight(TableViewCell* cell)
{
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellWillRecycle(this, cell);
    if (cell == _touchedCell)
        forgetTouchedCell();

    // Nothing hands recycled cells back to the data source: a cell that
    // leaves the view is released at once, so scrolling through any number
    // of rows keeps only the visible ones alive.
    cell->retain();
    _cellsUsed.eraseObject(cell);
    _isUsedCellsDirty = true;
    // Must precede reset, which overwrites the index with -1.
    _indices.erase(cell->getIdx());
    cell->reset();
    if (cell->getParent() == _container)
        _container->removeChild(cell, true);
    cell->release();
}

void TableView::scrollViewDidScroll(ScrollView* /*view*/)
{
    const ssize_t count = _dataSource ? _dataSource->numberOfCellsInTableView(this) : 0;
    if (count == 0)
        return;

    // Sorting puts the lowest index in front and the highest at the back, which lets the trimming
    // below work from the ends alone.
    if (_isUsedCellsDirty) {
        _isUsedCellsDirty = false;
        std::sort(_cellsUsed.begin(), _cellsUsed.end(),
                  [](TableViewCell* a, TableViewCell* b) { return a->getIdx() < b->getIdx(); });
    }

    const ssize_t maxIdx = std::max<ssize_t>(count - 1, 0);
    Vec2 offset = _container->getPosition() * -1.0f;
    // Row 0 is at the top, so the range starts at the view's upper edge. At scale 1, with ten rows
    // of 50, a view 200 high and the container at y = -300, the offset 500 gives row 0; the lower
    // edge at 300 then gives row 4.
    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y += _viewSize.height / _container->getScaleY();
    ssize_t startIdx = indexFromOffset(offset);
    // The view starts past the last row, as in a bounce, so the last row is kept.
    if (startIdx == -1)
        startIdx = count - 1;

    if (_vordering == VerticalFillOrder::TOP_DOWN)
        offset.y -= _viewSize.height / _container->getScaleY();
    else
        offset.y += _viewSize.height / _container->getScaleY();
    offset.x += _viewSize.width / _container->getScaleX();
    ssize_t endIdx = indexFromOffset(offset);
    if (endIdx == -1)
        endIdx = count - 1;

    while (!_cellsUsed.empty() && _cellsUsed.front()->getIdx() < startIdx)
        moveCellOutOfSight(_cellsUsed.front());
    while (!_cellsUsed.empty()) {
        const ssize_t idx = _cellsUsed.back()->getIdx();
        if (idx > maxIdx || idx <= endIdx)
            break;
        moveCellOutOfSight(_cellsUsed.back());
    }

    for (ssize_t i = startIdx; i <= endIdx; ++i) {
        if (_indices.find(i) == _indices.end())
            updateCellAtIndex(i);
    }

    // Told last, so the delegate finds the new rows through cellAtIndex.
    if (_tableViewDelegate)
        _tableViewDelegate->scrollViewDidScroll(this);
}

// --- touches ---

void TableView::forgetTouchedCell()
{
    if (!_touchedCell)
        return;
    TableViewCell* cell = _touchedCell;
    // Cleared before the callback, so a reload made from it does not unhighlight the cell twice.
    _touchedCell = nullptr;
    if (_tableViewDelegate)
        _tableViewDelegate->tableCellUnhighlight(this, cell);
}

bool TableView::onTouchBegan(Touch* touch, Event* event)
{
    for (Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible())
            return false;
    }

    const bool claimed = ScrollView::onTouchBegan(touch, event);
    // Counted after the base class has handled the touch; any count other than one cancels the
    // pending tap.
    if (_touches.size() == 1) {
        const Vec2 point = _container->convertTouchToNodeSpace(touch);
        const ssize_t index = indexFromOffset(point);
        _touchedCell = index == -1 ? nullptr : cellAtIndex(index);
        if (_touchedCell && _tableViewDelegate)
            _tableViewDelegate->tableCellHighlight(this, _touchedCell);
    } else {
        forgetTouchedCell();
    }
    return claimed;
}

void TableView::onTouchMoved(Touch* touch, Event* event)
{
    // The base class runs first because it decides whether the touch has become a drag.
    ScrollView::onTouchMoved(touch, event);
    if (_touchedCell && isTouchMoved())
        forgetTouchedCell();
}

void TableView::onTouchEnded(Touch* touch, Event* event)
{
    if (!isVisible())
        return;
    // A cell still remembered here means no drag or second finger cancelled the tap.
    if (_touchedCell) {
        TableViewCell* cell = _touchedCell;
        _touchedCell = nullptr;
        Rect box = getBoundingBox();
        if (_parent)
            box.origin = _parent->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && _tableViewDelegate) {
            // The delegate may reload the table, which lets the cell go.
            cell->retain();
            _tableViewDelegate->tableCellUnhighlight(this, cell);
            _tableViewDelegate->tableCellTouched(this, cell);
            cell->release();
        }
    }
    ScrollView::onTouchEnded(touch, event);
}

void TableView::onTouchCancelled(Touch* touch, Event* event)
{
    ScrollView::onTouchCancelled(touch, event);
    forgetTouchedCell();
}

}  // namespace extension
}  // namespace gx
