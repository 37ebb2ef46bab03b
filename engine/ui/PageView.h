// A list of pages the size of the view that a drag turns one at a time, and
// its row of page dots.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Types.h"
#include "foundation/Vector.h"
#include "scene/ProtectedNode.h"
#include "ui/ListView.h"

namespace gx {

class Sprite;

namespace ui {

// A row (or column) of dots, one per page, with the current page's dot
// drawn over in full.
class PageDotsIndicator : public ProtectedNode {
public:
    static PageDotsIndicator* create();
    ~PageDotsIndicator() override;

    bool init() override;

    void setDirection(ScrollView::Direction direction);
    // Adds or removes dots (the first ones first) until there are `count`.
    void reset(ssize_t count);
    // Marks the dot of `index`; nothing outside the dots.
    void indicate(ssize_t index);

    void setSpaceBetweenIndexNodes(float space);
    float getSpaceBetweenIndexNodes() const { return _spaceBetweenIndexNodes; }
    const Vector<Sprite*>& getIndexNodes() const { return _indexNodes; }
    Sprite* getCurrentIndexNode() const { return _currentIndexNode; }

    // The built-in dot: a 32 x 32 white disc with a soft edge, base64 PNG.
    static const char* const CIRCLE_IMAGE;

protected:
    PageDotsIndicator();

    void rearrange();
    void increaseNumberOfPages();
    void decreaseNumberOfPages();

    ScrollView::Direction _direction = ScrollView::Direction::HORIZONTAL;
    Vector<Sprite*> _indexNodes;
    Sprite* _currentIndexNode = nullptr;
    Sprite* _currentOverlappingIndexNode = nullptr;
    float _spaceBetweenIndexNodes = 23.0f;
    float _indexNodesScale = 1.0f;
    Color3B _indexNodesColor = Color3B::WHITE;
    uint8_t _indexNodesOpacity = 77;
    bool _useDefaultTexture = true;
    std::string _indexNodesTextureFile;
    Widget::TextureResType _indexNodesTexType = Widget::TextureResType::LOCAL;
};

// The pages are the list's items, each made the size of the view and lined
// up in a row (horizontal, the default) or a column. A released drag
// settles on the nearest page; a release faster than 500 points a second
// turns to the neighbouring page in the direction of the fling. Registered
// as "PageView" with the object factory.
class PageView : public ListView {
public:
    enum class EventType : int32_t {
        TURNING = 0,
    };
    using PageViewCallback = std::function<void(Ref* sender, EventType type)>;
    using SEL_PageViewEvent = void (Ref::*)(Ref* sender, EventType type);

    static PageView* create();
    ~PageView() override;

    // "PageView"
    std::string getDescription() const override;
    bool init() override;

    void setDirection(Direction direction) override;

    // The page at the centre of the view, -1 before any.
    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }

    // Shows the page dots.
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    PageDotsIndicator* getIndicator() const { return _indicator; }
    // Where the dots sit, as a fraction of the view's size.
    void setIndicatorPositionAsAnchorPoint(const Vec2& anchor);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }

    using ListView::addEventListener;
    void addEventListener(const PageViewCallback& callback) { _pageViewCallback = callback; }
    void addEventListenerPageView(Ref* target, SEL_PageViewEvent selector);

    void doLayout() override;

protected:
    PageView();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override;
    void onItemListChanged() override;
    void remedyLayoutParameter(Widget* item) override;

    void refreshIndicatorPosition();
    // The page at the centre of the view now; its dot marked.
    void updateCurrentPage();

    PageDotsIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint{0.5f, 0.1f};
    ssize_t _currentPageIndex = -1;
    float _childFocusCancelOffset = 5.0f;
    Ref* _pageViewEventListener = nullptr;
    SEL_PageViewEvent _pageViewEventSelector = nullptr;
    PageViewCallback _pageViewCallback;
    float _autoScrollStopEpsilon = 0.001f;
    ssize_t _previousPageIndex = -1;
    bool _isTouchBegin = false;
};

}  // namespace ui
}  // namespace gx
