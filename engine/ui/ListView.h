// A scroll view whose widget children form a list.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Vector.h"
#include "ui/ScrollView.h"

namespace gx {
namespace ui {

// The widget children are the items, lined up in one column (or row) with
// paddings at the ends and a margin between items; the content takes their
// total length. With a magnetic mode, an item settles at a chosen point of
// the view after a drag or a fling. A touch that starts or ends on an item
// is reported with the item's index. Registered as "ListView" with the
// object factory.
class ListView : public ScrollView {
public:
    // Where items sit across a vertical list (the first three) or a
    // horizontal one (the last three).
    enum class Gravity : int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class MagneticType : int32_t {
        NONE = 0,
        CENTER = 1,
        BOTH_END = 2,
        LEFT = 3,
        RIGHT = 4,
        TOP = 5,
        BOTTOM = 6,
    };
    enum class EventType : int32_t {
        SELECTED_ITEM_START = 0,
        SELECTED_ITEM_END = 1,
    };
    using ListViewCallback = std::function<void(Ref* sender, EventType type)>;
    using SEL_ListViewEvent = void (Ref::*)(Ref* sender, EventType type);

    static ListView* create();
    ~ListView() override;

    // "ListView"
    std::string getDescription() const override;
    bool init() override;

    // A vertical list lays its items out in a column, a horizontal one in a
    // row.
    void setDirection(Direction direction) override;

    // The widget items are cloned from (retained); null is ignored.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    const Vector<Widget*>& getItems() const { return _items; }
    // Null outside the list.
    Widget* getItem(ssize_t index) const;
    // -1 for null or a widget that is no item.
    ssize_t getIndex(Widget* item) const;
    // The item a touch last started or ended on, -1 for none.
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // Each of these lays the list out again.
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setPadding(float left, float top, float right, float bottom);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    // The time of a snap or a scroll to an item (1 s at first).
    void setScrollDuration(float seconds) { _scrollTime = seconds; }
    float getScrollDuration() const { return _scrollTime; }

    // Snaps at once to the closest item.
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    // Whether a snap may hold the first and last items away from the edges.
    void setMagneticAllowedOutOfBoundary(bool allowed);
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }

    // Glides so that the item's anchor point lands at that fraction of the
    // view, in `timeInSec` (the scroll duration when not given).
    void scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t index, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint, float timeInSec);
    // The item whose anchor point lies nearest a point of the content (the
    // items assumed in order of position).
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;

    using ScrollView::addEventListener;
    void addEventListener(const ListViewCallback& callback) { _listViewCallback = callback; }
    void addEventListenerListView(Ref* target, SEL_ListViewEvent selector);

    // --- ScrollView ---

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void requestDoLayout() override;
    void doLayout() override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

protected:
    ListView();

    virtual void onItemListChanged();
    virtual void remedyLayoutParameter(Widget* item);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void handleReleaseLogic(Touch* touch) override;

    // Items added after the layout: remembered, laid out before the next draw.
    void addedChild(Node* child);
    void updateInnerContainerSize();
    void startMagneticScroll();
    void selectedItemEvent(TouchEventType event);
    static Vec2 getAnchorPointByMagneticType(MagneticType type);
    static Vec2 calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint);

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    ssize_t _curSelectedIndex = -1;
    bool _innerContainerDoLayoutDirty = true;
    Ref* _listViewEventListener = nullptr;
    SEL_ListViewEvent _listViewEventSelector = nullptr;
    ListViewCallback _listViewCallback;
};

}  // namespace ui
}  // namespace gx
