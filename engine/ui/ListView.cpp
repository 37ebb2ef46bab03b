/*
 * Keeps the widget children in an item list beside the scroll view's own children, and turns that
 * list into positions and a content size. Changes to items, margins, paddings or view size set a
 * dirty flag; doLayout later renumbers the items, refreshes their layout parameters, then resizes
 * and lays out the inner container. Jumps and scrolls to an item run doLayout first, because they
 * depend on its results. Snapping maps a magnetic type to an anchor, finds an item near it and
 * scrolls there, or bends a glide to end there. Touches on items set the selected index before the
 * listeners hear of them.
 */
#include "ui/ListView.h"

#include <new>

#include "foundation/ObjectFactory.h"
#include "ui/LayoutParameter.h"

namespace gx {
namespace ui {

namespace {

Ref* createListView()
{
    return ListView::create();
}

bool isZero(const Vec2& v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

}  // namespace

// Registered with the object factory when the program starts.
extern "C" const ObjectFactory::TInfo gx_ui_ListView_registration("ListView", &createListView);

ListView::ListView() = default;

ListView::~ListView()
{
    // Gives back the reference that setItemModel took.
    if (_model) {
        _model->release();
        _model = nullptr;
    }
}

ListView* ListView::create()
{
    auto* list = new (std::nothrow) ListView();
    return autoreleasedOrNull(list, list && list->init());
}

std::string ListView::getDescription() const
{
    return "ListView";
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // This acts on the layout and scroll state of the base, so it runs only once the base init has
    // succeeded.
    setDirection(Direction::VERTICAL);
    return true;
}

// The layout type follows the direction, so that items line up along the axis that scrolls. A
// direction that is neither vertical nor horizontal leaves the layout type as it was.
void ListView::setDirection(Direction direction)
{
    if (direction == Direction::VERTICAL)
        setLayoutType(Type::VERTICAL);
    else if (direction == Direction::HORIZONTAL)
        setLayoutType(Type::HORIZONTAL);
    ScrollView::setDirection(direction);
}

// --- items ---

void ListView::setItemModel(Widget* model)
{
    // Null keeps the present model, so a model can be replaced here but not cleared.
    // copySpecialProperties may therefore pass on a null model without harm to the one already
    // set.
    if (!model)
        return;
    assignRetained(_model, model);
}

Widget* ListView::getItem(ssize_t index) const
{
    // The size is cast to the signed type so that a negative index compares as negative. With 3
    // items, both -1 and 3 give null.
    if (index < 0 || index >= static_cast<ssize_t>(_items.size()))
        return nullptr;
    return _items.at(static_cast<size_t>(index));
}

ssize_t ListView::getIndex(Widget* item) const
{
    if (!item)
        return -1;
    return _items.getIndex(item);
}

// Fills in the child's own z order and name and hands over to the overload that takes a name,
// which records the item.
void ListView::addChild(Node* child)
{
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    ScrollView::addChild(child, localZOrder, tag);
    addedChild(child);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    ScrollView::addChild(child, localZOrder, name);
    addedChild(child);
}

// Items keep the order in which they were added, whatever z order they came with. A node that is
// no widget stays a child but gets no index and takes no part in item layout or snapping.
void ListView::addedChild(Node* child)
{
    auto* widget = dynamic_cast<Widget*>(child);
    if (!widget)
        return;
    _items.pushBack(widget);
    onItemListChanged();
    // The content grows with the new item at the next layout.
    requestDoLayout();
}

void ListView::removeChild(Node* child, bool cleanup)
{
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Keeps the selection on the same item while later ones move down: with 3 selected,
        // removing item 1 makes it 2, and removing item 3 makes it -1. The index has to be read
        // before the erase, which takes the item out of the list.
        if (_curSelectedIndex != -1) {
            const ssize_t removed = getIndex(widget);
            if (_curSelectedIndex > removed)
                --_curSelectedIndex;
            else if (_curSelectedIndex == removed)
                _curSelectedIndex = -1;
        }
        // Kept alive until the scroll view has taken it out too.
        widget->retain();
        _items.eraseObject(widget);
        onItemListChanged();
        ScrollView::removeChild(child, cleanup);
        widget->release();
    } else {
        ScrollView::removeChild(child, cleanup);
    }
    requestDoLayout();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    // The old index means nothing once the items are gone, so the selection is cleared with them.
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
    requestDoLayout();
}

// The bounds of a magnetic list depend on the sizes of its first and last items. Marking the
// amount stale keeps getHowMuchOutOfBoundary from returning the one stored for the former items.
void ListView::onItemListChanged()
{
    _outOfBoundaryAmountDirty = true;
}

// --- settings ---

void ListView::setGravity(Gravity gravity)
{
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom)
{
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType type)
{
    _magneticType = type;
    // The allowed bounds also depend on the magnetic type, so the stored amount is marked stale
    // before the snap starts.
    onItemListChanged();
    startMagneticScroll();
}

void ListView::setMagneticAllowedOutOfBoundary(bool allowed)
{
    _magneticAllowedOutOfBoundary = allowed;
    onItemListChanged();
}

void ListView::addEventListenerListView(Ref* target, SEL_ListViewEvent selector)
{
    // The target is held without a retain, so it must outlive the list or be replaced before it
    // goes.
    _listViewEventListener = target;
    _listViewEventSelector = selector;
}

// --- layout ---

void ListView::requestDoLayout()
{
    // Only the flag is set, so several changes in a row are met by one pass of doLayout.
    _innerContainerDoLayoutDirty = true;
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The content takes the view's width in a vertical list and its height in a horizontal one, so
    // a new view size needs a new layout.
    requestDoLayout();
}

// Writes the list's gravity, margin and paddings into the item's linear parameter. The gap between
// items sits on the leading side: with a top padding of 5 and an items margin of 10, items 0, 1
// and 2 get top margins of 5, 10 and 10. doLayout repeats this for every item, since adding or
// removing one can change which is first or last.
void ListView::remedyLayoutParameter(Widget* item)
{
    // A linear parameter the item already has is changed in place; a new one is made and attached
    // only when there is none.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool existed = parameter != nullptr;
    if (!parameter)
        parameter = LinearLayoutParameter::create();
    const ssize_t index = getIndex(item);
    const ssize_t last = static_cast<ssize_t>(_items.size()) - 1;
    using LinearGravity = LinearLayoutParameter::LinearGravity;

    if (_direction == Direction::VERTICAL) {
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(LinearGravity::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(LinearGravity::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(LinearGravity::CENTER_HORIZONTAL);
            break;
        // A gravity meant for the other axis leaves the parameter's gravity alone. The initial
        // CENTER_VERTICAL does so in a vertical list, where a new parameter keeps NONE.
        default:
            break;
        }
        const float top = index == 0 ? _topPadding : _itemsMargin;
        const float bottom = index != 0 && index == last ? _bottomPadding : 0.0f;
        parameter->setMargin(Margin(_leftPadding, top, _rightPadding, bottom));
    } else if (_direction == Direction::HORIZONTAL) {
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(LinearGravity::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(LinearGravity::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(LinearGravity::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        // No item carries the right padding here; it enters through the content width in
        // updateInnerContainerSize.
        const float left = index == 0 ? _leftPadding : _itemsMargin;
        parameter->setMargin(Margin(left, _topPadding, 0.0f, _bottomPadding));
    }
    if (!existed)
        item->setLayoutParameter(parameter);
}

void ListView::updateInnerContainerSize()
{
    const size_t count = _items.size();
    if (_direction == Direction::VERTICAL) {
        // An empty list is handled apart because count is unsigned and count - 1 would wrap. Three
        // items 50 high, with an items margin of 10 and paddings of 5, give 5 + 5 + 20 + 150 =
        // 180.
        float height = count == 0 ? 0.0f : _topPadding + _bottomPadding + _itemsMargin * float(count - 1);
        for (Widget* item : _items)
            height += item->getContentSize().height;
        setInnerContainerSize(Size(_contentSize.width, height));
    } else if (_direction == Direction::HORIZONTAL) {
        float width = count == 0 ? 0.0f : _leftPadding + _rightPadding + _itemsMargin * float(count - 1);
        for (Widget* item : _items)
            width += item->getContentSize().width;
        setInnerContainerSize(Size(width, _contentSize.height));
    }
}

void ListView::doLayout()
{
    if (!_innerContainerDoLayoutDirty)
        return;
    int z = 0;
    for (Widget* item : _items) {
        // Replaces the z orders given to addChild, so that z order and item order agree.
        item->setLocalZOrder(z++);
        remedyLayoutParameter(item);
    }
    // The parameters and the content size are settled first, so the container lays its items out
    // with final values.
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    // Cleared last, so a request raised during this pass is dropped with it instead of causing
    // another.
    _innerContainerDoLayoutDirty = false;
}

// --- closest items ---

Vec2 ListView::getAnchorPointByMagneticType(MagneticType type)
{
    switch (type) {
    case MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    // Joins the left x with the top y: a horizontal list depends on the first, a vertical one on
    // the second.
    case MagneticType::BOTH_END:
        return Vec2(0.0f, 1.0f);
    case MagneticType::LEFT:
        return Vec2(0.0f, 0.5f);
    case MagneticType::RIGHT:
        return Vec2(1.0f, 0.5f);
    case MagneticType::TOP:
        return Vec2(0.5f, 1.0f);
    case MagneticType::BOTTOM:
        return Vec2(0.5f, 0.0f);
    case MagneticType::NONE:
        break;
    }
    return Vec2::ZERO;
}

// Measures from the item's left and bottom edges, in the coordinates of the content. An item with
// its bottom at 500 and a height of 100 gives y = 550 for an anchor y of 0.5.
Vec2 ListView::calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint)
{
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftBoundary() + size.width * itemAnchorPoint.x,
                item->getBottomBoundary() + size.height * itemAnchorPoint.y);
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    if (_items.empty())
        return nullptr;
    // Bisection over the range (first, last), keeping the half whose end is
    // nearer.
    ssize_t first = 0;
    ssize_t last = static_cast<ssize_t>(_items.size()) - 1;
    auto distanceTo = [&](ssize_t index) {
        return targetPosition.distance(calculateItemPositionWithAnchor(_items.at(size_t(index)), itemAnchorPoint));
    };
    float distanceFromFirst = distanceTo(first);
    float distanceFromLast = distanceTo(last);
    // Only distances are compared, so positions may rise or fall with the index. With anchors at
    // 0, 100, 200, 300 and 400 and a target of 290, the range goes from 0-4 to 2-4 to 2-3, and
    // item 3 wins with a distance of 10 against 90.
    while (last - first > 1) {
        const ssize_t middle = (first + last) / 2;
        const float distanceFromMiddle = distanceTo(middle);
        if (distanceFromFirst <= distanceFromLast) {
            last = middle;
            distanceFromLast = distanceFromMiddle;
        } else {
            first = middle;
            distanceFromFirst = distanceFromMiddle;
        }
    }
    // Equal distances go to the lower index; with a single item both ends are that item.
    return _items.at(size_t(distanceFromFirst <= distanceFromLast ? first : last));
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    // The container moves against the scroll, so subtracting its position turns a point of the
    // view into a point of the content. With the container at y = -300 and a view 400 high, a
    // ratio of 0.5 gives 300 + 200 = 500.
    const Vec2& inner = _innerContainer->getPosition();
    const Vec2 target(-inner.x + _contentSize.width * positionRatioInView.x,
                      -inner.y + _contentSize.height * positionRatioInView.y);
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

void ListView::scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(index, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    Widget* item = getItem(index);
    if (!item)
        return;
    // Item positions must be current before the destination is derived from them, or a pending
    // change would send the list to an old place.
    doLayout();
    const Vec2 inView(_contentSize.width * positionRatioInView.x, _contentSize.height * positionRatioInView.y);
    // This is the container position that brings the item's anchor to the wanted point. For an
    // anchor at y = 550 and a wanted y of 200 it is -350.
    const Vec2 destination = inView - calculateItemPositionWithAnchor(item, itemAnchorPoint);
    startAutoScrollToDestination(destination, timeInSec, true);
}

void ListView::startMagneticScroll()
{
    if (_items.empty() || _magneticType == MagneticType::NONE)
        return;
    const Vec2 anchor = getAnchorPointByMagneticType(_magneticType);
    // One anchor serves as the point in the view and the point on the item, so CENTER brings
    // centre to centre and TOP brings top edge to top edge.
    Widget* target = getClosestItemToPositionInCurrentView(anchor, anchor);
    scrollToItem(getIndex(target), anchor, anchor);
}

// --- bounds and gliding ---

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition)
{
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_END)
        return ScrollView::getHowMuchOutOfBoundary(addition);
    // The stored amount describes the present position only, so a non-zero addition is computed
    // afresh.
    if (isZero(addition) && !_outOfBoundaryAmountDirty)
        return _outOfBoundaryAmount;

    // The first and last items may stop at the magnetic point instead of at
    // the edges.
    const Size& view = _contentSize;
    const Size& firstSize = _items.front()->getContentSize();
    const Size& lastSize = _items.back()->getContentSize();
    Vec2 firstAdjustment;
    Vec2 lastAdjustment;
    switch (_magneticType) {
    case MagneticType::CENTER:
        // In a view 400 high, a first item 100 high may stop 150 below the top edge, where its
        // centre meets the centre of the view.
        firstAdjustment = Vec2((view.width - firstSize.width) / 2.0f, (view.height - firstSize.height) / 2.0f);
        lastAdjustment = Vec2((view.width - lastSize.width) / 2.0f, (view.height - lastSize.height) / 2.0f);
        break;
    case MagneticType::LEFT:
    case MagneticType::TOP:
        // The last item may travel as far as the left or top edge, with empty room after it. The
        // first item needs no adjustment, as it rests at that edge already.
        lastAdjustment = Vec2(view.width - lastSize.width, view.height - lastSize.height);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        firstAdjustment = Vec2(view.width - firstSize.width, view.height - firstSize.height);
        break;
    default:
        break;
    }
    // The adjustments move the bounds inwards. The first item is the topmost in a vertical list,
    // so its share lowers the top bound and the last item's share raises the bottom one.
    return outOfBoundary(addition, _leftBoundary + firstAdjustment.x, _rightBoundary - lastAdjustment.x,
                         _topBoundary - firstAdjustment.y, _bottomBoundary + lastAdjustment.y);
}

void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    Vec2 adjusted = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        adjusted = flattenVectorByDirection(adjusted);
        // A glide that would leave the bounds is stopped at the edge anyway.
        if (isZero(getHowMuchOutOfBoundary(adjusted))) {
            MagneticType type = _magneticType;
            if (type == MagneticType::BOTH_END) {
                // Content moving right brings its left part into view, so the glide settles by
                // left edges; content moving up settles by bottom edges.
                if (_direction == Direction::HORIZONTAL)
                    type = adjusted.x > 0.0f ? MagneticType::LEFT : MagneticType::RIGHT;
                else if (_direction == Direction::VERTICAL)
                    type = adjusted.y > 0.0f ? MagneticType::BOTTOM : MagneticType::TOP;
            }
            const Vec2 anchor = getAnchorPointByMagneticType(type);
            // The point of the content at the anchor now, and where the
            // glide would bring it.
            const Vec2& inner = _innerContainer->getPosition();
            const Vec2 now(-inner.x + _contentSize.width * anchor.x, -inner.y + _contentSize.height * anchor.y);
            // Moving the container shifts the content point under the anchor the opposite way:
            // from 500, a move of 120 lands on 380.
            const Vec2 landing = now - adjusted;
            // Glide instead so that the item closest to the landing point
            // stops at the anchor.
            Widget* target = getClosestItemToPosition(landing, anchor);
            // The move is recomputed to end exactly on the item: with its anchor at 350, the move
            // of 120 becomes 500 - 350 = 150.
            adjusted = now - calculateItemPositionWithAnchor(target, anchor);
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjusted, initialVelocity);
}

void ListView::handleReleaseLogic(Touch* touch)
{
    ScrollView::handleReleaseLogic(touch);
    // If the base has started a scroll of its own, a snap here would replace it. Otherwise the
    // list snaps from where the drag left it.
    if (!_autoScrolling)
        startMagneticScroll();
}

// --- selection ---

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (!_touchEnabled || event == TouchEventType::MOVED)
        return;
    // The sender may sit deep inside an item, so the walk climbs until it meets a direct child of
    // the inner container.
    for (Widget* widget = sender; widget; widget = dynamic_cast<Widget*>(widget->getParent())) {
        if (widget->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
    }
    // Comes after the index is updated, so a listener can read getCurSelectedIndex for this touch.
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    // A callback may drop the last outside reference to the list. This one keeps it alive until
    // the remaining callbacks have run.
    retain();
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::SELECTED_ITEM_START : EventType::SELECTED_ITEM_END;
    if (_listViewEventListener && _listViewEventSelector)
        (_listViewEventListener->*_listViewEventSelector)(this, type);
    if (_listViewCallback)
        _listViewCallback(this, type);
    if (Widget::_eventCallback)
        Widget::_eventCallback(this, static_cast<int>(type));
    release();
}

// --- jumps lay the list out first ---

void ListView::jumpToBottom()
{
    // The jump depends on the content size, which is out of date while a layout is pending.
    // Without a pending request doLayout returns at once.
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop()
{
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft()
{
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight()
{
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft()
{
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight()
{
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft()
{
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight()
{
    doLayout();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent)
{
    // The place a percentage stands for changes with the content length, so pending items have to
    // be counted first.
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent)
{
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent)
{
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// --- copies ---

Widget* ListView::createCloneInstance()
{
    return ListView::create();
}

void ListView::copySpecialProperties(Widget* model)
{
    // A model of another class copies nothing, not even the scroll view's properties.
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    ScrollView::copySpecialProperties(model);
    // The item model is shared with the source list, not cloned.
    setItemModel(list->_model);
    setItemsMargin(list->_itemsMargin);
    setGravity(list->_gravity);
    // The copy reports to the same listeners as the source, but passes itself as the sender.
    _listViewEventListener = list->_listViewEventListener;
    _listViewEventSelector = list->_listViewEventSelector;
    _listViewCallback = list->_listViewCallback;
}

void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list)
        return;
    for (Widget* item : list->getItems()) {
        // An item that fails to clone is skipped, so those after it get lower indices than in the
        // source.
        Widget* cloned = item->clone();
        if (!cloned)
            continue;
        // The clone is not in the list yet and has index -1, so these margins are provisional;
        // doLayout sets them again from its real place.
        remedyLayoutParameter(cloned);
        addChild(cloned);
        requestDoLayout();
    }
}

}  // namespace ui
}  // namespace gx
