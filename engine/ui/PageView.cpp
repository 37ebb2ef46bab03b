/*
 * Turns a list view into a pager: items are resized to the view, magnetic centring brings one to
 * rest in the middle, and the item at the centre gives the current page index. Movement arrives at
 * moveInnerContainer, which works out that index again and moves the highlighted dot. The dots are
 * an optional protected child that exists while enabled, and they must be reset to the item count
 * before a page can be marked. Release handling replaces the list's own and picks between settling
 * and turning one page.
 */
#include "ui/PageView.h"

#include <algorithm>
#include <new>

#include "foundation/ObjectFactory.h"
#include "scene/Sprite.h"
#include "scene/SpriteFromBase64.h"

namespace gx {
namespace ui {

namespace {

// Faster releases (points per second) turn the page.
constexpr float kInertiaThreshold = 500.0f;

Ref* createPageView()
{
    return PageView::create();
}

}  // namespace

// Registered with the object factory when the program starts.
extern "C" const ObjectFactory::TInfo gx_ui_PageView_registration("PageView", &createPageView);

// --- PageDotsIndicator ---

const char* const PageDotsIndicator::CIRCLE_IMAGE =
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAQAAADZc7J/AAAAxUlEQVR42q2VuxGEIBCGNyahCajgurEmOoCWzKxCchKD/9bxbu4FyrH7"
    "mTi4fiO4DwJVLosJETMydjLfRV6xtdjfJYeEghqFn7hzgUHAhjM2jjAtgceCHhaOrAhuWNHLytFfAv/H64fCvwtM58d/bsS8BAEjhKfAXZx8"
    "+4+4Q5AwStoFtpE2PRRY4hSVMBFnuYRIXCgSZnpU3CiZIERBIN6C+BDFv1GcSOJUFheTQjmLG4pCSxM3VYW2rjBYFEabwnAdGO93WKwdgivK"
    "A5cAAAAASUVORK5CYII=";

PageDotsIndicator::PageDotsIndicator() = default;

PageDotsIndicator::~PageDotsIndicator() = default;

PageDotsIndicator* PageDotsIndicator::create()
{
    // With nothrow a failed allocation gives null, and the && then skips init.
    auto* indicator = new (std::nothrow) PageDotsIndicator();
    return autoreleasedOrNull(indicator, indicator && indicator->init());
}

bool PageDotsIndicator::init()
{
    if (!ProtectedNode::init())
        return false;
    _currentIndexNode = utils::createSpriteFromBase64(CIRCLE_IMAGE);
    if (!_currentIndexNode)
        return false;
    // Stays hidden until reset has made at least one dot to lie over.
    _currentIndexNode->setVisible(false);
    addProtectedChild(_currentIndexNode, 1);
    return true;
}

void PageDotsIndicator::setDirection(ScrollView::Direction direction)
{
    _direction = direction;
    rearrange();
}

void PageDotsIndicator::setSpaceBetweenIndexNodes(float space)
{
    if (_spaceBetweenIndexNodes == space)
        return;
    _spaceBetweenIndexNodes = space;
    rearrange();
}

void PageDotsIndicator::reset(ssize_t count)
{
    // At most one of these loops runs. Each step forgets the marked dot, so after a change of
    // count the highlight keeps its old position until indicate is called.
    while (static_cast<ssize_t>(_indexNodes.size()) < count)
        increaseNumberOfPages();
    while (static_cast<ssize_t>(_indexNodes.size()) > count)
        decreaseNumberOfPages();
    rearrange();
    _currentIndexNode->setVisible(!_indexNodes.empty());
}

void PageDotsIndicator::indicate(ssize_t index)
{
    // The page view's index is -1 before any page is known; the mark then stays as it was.
    if (index < 0 || index >= static_cast<ssize_t>(_indexNodes.size()))
        return;
    Sprite* dot = _indexNodes.at(static_cast<size_t>(index));
    _currentIndexNode->setPosition(dot->getPosition());
    // The dot under the highlight is hidden so that the two do not blend. Showing the old one
    // before hiding the new one keeps a repeated call for the same index correct.
    if (_currentOverlappingIndexNode)
        _currentOverlappingIndexNode->setVisible(true);
    _currentOverlappingIndexNode = dot;
    _currentOverlappingIndexNode->setVisible(false);
}

// Centres the dots on the indicator's origin. It does not move the highlight, which only indicate
// places.
void PageDotsIndicator::rearrange()
{
    if (_indexNodes.empty())
        return;
    const bool horizontal = _direction == ScrollView::Direction::HORIZONTAL;
    const Size dotSize = _indexNodes.at(0)->getContentSize();
    const float size = horizontal ? dotSize.width : dotSize.height;
    const auto count = static_cast<float>(_indexNodes.size());
    const float total = size * count + _spaceBetweenIndexNodes * (count - 1.0f);
    // Three dots of 32 with a space of 23 take 142 in all, so their centres fall at 16 - 71 = -55,
    // then 0, then 55.
    float position = size / 2.0f - total / 2.0f;
    for (Sprite* dot : _indexNodes) {
        // A column negates the position because y points up: the first page's dot is at the top.
        if (horizontal)
            dot->setPosition(position, dotSize.height / 2.0f);
        else
            dot->setPosition(dotSize.width / 2.0f, -position);
        position += size + _spaceBetweenIndexNodes;
    }
}

void PageDotsIndicator::increaseNumberOfPages()
{
    if (_currentOverlappingIndexNode) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    Sprite* dot = nullptr;
    if (_useDefaultTexture)
        dot = utils::createSpriteFromBase64(CIRCLE_IMAGE);
    else if (_indexNodesTexType == Widget::TextureResType::LOCAL)
        dot = Sprite::create(_indexNodesTextureFile);
    else
        dot = Sprite::createWithSpriteFrameName(_indexNodesTextureFile);
    if (!dot)
        dot = Sprite::create();  // an image that did not load: an empty dot
    dot->setColor(_indexNodesColor);
    dot->setScale(_indexNodesScale);
    dot->setOpacity(_indexNodesOpacity);
    addProtectedChild(dot);
    _indexNodes.pushBack(dot);
}

void PageDotsIndicator::decreaseNumberOfPages()
{
    // The dot about to go may be the marked one, so the pointer is dropped before it could dangle.
    if (_currentOverlappingIndexNode) {
        _currentOverlappingIndexNode->setVisible(true);
        _currentOverlappingIndexNode = nullptr;
    }
    if (_indexNodes.empty())
        return;
    Sprite* first = _indexNodes.front();
    removeProtectedChild(first, true);
    _indexNodes.erase(_indexNodes.begin());
}

// --- PageView ---

PageView::PageView() = default;

PageView::~PageView() = default;

PageView* PageView::create()
{
    auto* view = new (std::nothrow) PageView();
    return autoreleasedOrNull(view, view && view->init());
}

std::string PageView::getDescription() const
{
    return "PageView";
}

bool PageView::init()
{
    if (!ListView::init())
        return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

void PageView::setDirection(Direction direction)
{
    // Puts the dots back at the default place for the direction, low in the middle for a row and
    // left in the middle for a column. An anchor chosen by the caller is overwritten, so it has to
    // be set after the direction.
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL)
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    else if (direction == Direction::VERTICAL)
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    if (_indicator) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::setIndicatorEnabled(bool enabled)
{
    // The pointer doubles as the enabled flag, so asking twice neither builds a second indicator
    // nor removes a missing one.
    if (enabled == (_indicator != nullptr))
        return;
    if (enabled) {
        _indicator = PageDotsIndicator::create();
        _indicator->setDirection(getDirection());
        addProtectedChild(_indicator, 10000);
        refreshIndicatorPosition();
        // The dots must exist before updateCurrentPage can mark one.
        _indicator->reset(static_cast<ssize_t>(_items.size()));
        updateCurrentPage();
    } else {
        removeProtectedChild(_indicator, true);
        _indicator = nullptr;
    }
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& anchor)
{
    _indicatorPositionAsAnchorPoint = anchor;
    refreshIndicatorPosition();
}

void PageView::refreshIndicatorPosition()
{
    // In a view of 400 x 300 the anchor (0.5, 0.1) gives the position (200, 30).
    if (_indicator)
        _indicator->setPosition(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                _contentSize.height * _indicatorPositionAsAnchorPoint.y);
}

void PageView::addEventListenerPageView(Ref* target, SEL_PageViewEvent selector)
{
    _pageViewEventListener = target;
    _pageViewEventSelector = selector;
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

void PageView::remedyLayoutParameter(Widget* item)
{
    // Any size the page had is replaced before the list works out its layout parameters.
    item->setContentSize(getContentSize());
    ListView::remedyLayoutParameter(item);
}

void PageView::onItemListChanged()
{
    ListView::onItemListChanged();
    // Only the number of dots is settled here; the mark returns when updateCurrentPage next runs,
    // as in doLayout.
    if (_indicator)
        _indicator->reset(static_cast<ssize_t>(_items.size()));
}

void PageView::updateCurrentPage()
{
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    if (_indicator)
        _indicator->indicate(_currentPageIndex);
}

void PageView::doLayout()
{
    if (!_innerContainerDoLayoutDirty)
        return;
    ListView::doLayout();
    // Without an indicator the index is not refreshed here but at the next move or first press.
    if (_indicator)
        updateCurrentPage();
    _innerContainerDoLayoutDirty = false;
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    // The container has to move first, since the index is read from what lies at the centre.
    // During a page turn the index therefore follows the motion.
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    updateCurrentPage();
}

float PageView::getAutoScrollStopEpsilon() const
{
    // Looser than the scroll view's own limit. The quint ease reaches 1 - 0.001 after about three
    // quarters of the time, so a page turn ends there instead of creeping through the rest.
    return _autoScrollStopEpsilon;
}

void PageView::handlePressLogic(Touch* touch)
{
    ListView::handlePressLogic(touch);
    if (!_isTouchBegin) {
        _currentPageIndex = getIndex(getCenterItemInCurrentView());
        _previousPageIndex = _currentPageIndex;
        _isTouchBegin = true;
    }
}

void PageView::handleReleaseLogic(Touch* touch)
{
    // The scroll view's release, without the list's snap: the page view
    // decides where to go.
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty())
        return;

    const Vec2 velocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    Widget* current = getItem(_currentPageIndex);
    // A slow or long gesture has a velocity of zero and ends up here too, as does an index with no
    // item.
    if (velocity.getLength() < kInertiaThreshold || !current) {
        startMagneticScroll();
        return;
    }

    // Centring the current page would go the way of the fling: settle on
    // it. Otherwise turn to the next page that way.
    const Vec2 centred(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    // The container position that would centre the current page. In a view 400 wide, a page
    // centred at x = 600 needs 200 - 600 = -400.
    const Vec2 destination = centred - calculateItemPositionWithAnchor(current, Vec2(0.5f, 0.5f));
    const Vec2 toCurrent = flattenVectorByDirection(destination - getInnerContainerPosition());
    // With the container at -350 the way to -400 is -50, so a fling to the left (negative x)
    // settles on this page. At -450 the way is +50, the signs differ and the page turns.
    if (velocity.x * toCurrent.x > 0.0f || velocity.y * toCurrent.y > 0.0f) {
        startMagneticScroll();
        return;
    }
    // Pages run left to right and top to bottom, so pushing the content left or up brings in the
    // next one.
    if (velocity.x < 0.0f || velocity.y > 0.0f)
        ++_currentPageIndex;
    else
        --_currentPageIndex;
    // A fling beyond the last of three pages gives 3, which becomes 2; one before the first gives
    // -1, which becomes 0.
    _currentPageIndex = std::max<ssize_t>(0, std::min<ssize_t>(_currentPageIndex, _items.size() - 1));
    scrollToItem(_currentPageIndex, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// --- copies ---

Widget* PageView::createCloneInstance()
{
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* model)
{
    // A model of another type copies nothing, not even the list's part.
    auto* view = dynamic_cast<PageView*>(model);
    if (!view)
        return;
    ListView::copySpecialProperties(model);
    _pageViewCallback = view->_pageViewCallback;
    Widget::_eventCallback = view->Widget::_eventCallback;
    _pageViewEventListener = view->_pageViewEventListener;
    _pageViewEventSelector = view->_pageViewEventSelector;
    _currentPageIndex = view->_currentPageIndex;
    _previousPageIndex = view->_previousPageIndex;
    _childFocusCancelOffset = view->_childFocusCancelOffset;
    _autoScrollStopEpsilon = view->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = view->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = view->_isTouchBegin;
}

}  // namespace ui
}  // namespace gx
