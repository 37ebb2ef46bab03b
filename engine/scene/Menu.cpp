/*
 * Turns one finger's touch into a highlighted and finally activated child item. initWithArray()
 * adds the items and registers a swallowing touch listener whose four lambdas call the virtual
 * handlers. A touch that begins on a usable item moves _state from WAITING to TRACKING_TOUCH and
 * fixes the camera for the rest of that touch; moves shift the highlight, and the end activates
 * the item still highlighted. _selectedItem is a plain pointer without a reference, so removal of
 * the child and onExit() have to clear it.
 */
#include "scene/Menu.h"

#include <new>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/StringUtils.h"
#include "foundation/Touch.h"
#include "scene/Camera.h"

namespace gx {

Menu::Menu() = default;

Menu::~Menu() = default;

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::createFromList(std::initializer_list<MenuItem*> items)
{
    Vector<MenuItem*> list;
    for (MenuItem* item : items) {
        // Items after the first null are ignored: create(a, nullptr, b) makes a menu of a alone.
        if (!item)
            break;
        list.pushBack(item);
    }
    return createWithArray(list);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    auto* menu = new (std::nothrow) Menu();
    return autoreleasedOrNull(menu, menu && menu->initWithArray(items));
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;
    _enabled = true;
    const Size size = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return false;
    listener->setSwallowTouches(true);
    // The lambdas hold a bare this. The listener is tied to this node, so Node's destructor
    // removes it from the dispatcher before the pointer goes stale; cleanup() removes it too, and
    // onEnter() does not register another.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    return StringUtils::format("<Menu | Tag = %d>", _tag);
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // item->removeFromParent() ends up here too, so an item removed from inside its own callback
    // is also forgotten.
    if (child == _selectedItem)
        _selectedItem = nullptr;
    Node::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The selected item is not retained: it must not outlive its removal
    // here.
    _selectedItem = nullptr;
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter()
{
    Layer::onEnter();
}

void Menu::onExit()
{
    // The tracked touch is forgotten with the camera it began through, which
    // may go with the scene being left: a menu moved to another scene while
    // a finger is down ignores the rest of that touch.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    _selectedWithCamera = nullptr;
    Layer::onExit();
}

MenuItem* Menu::getItemForTouch(Touch* touch, Camera* camera)
{
    const Vec2 location = touch->getLocation();
    // The first hit wins: where items 0 and 1 overlap, the touch goes to item 0 as long as it
    // comes first in the list.
    for (Node* child : _children) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const Size& size = item->getContentSize();
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(),
                                Rect(0.0f, 0.0f, size.width, size.height), nullptr))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/)
{
    Camera* camera = Camera::getVisitingCamera();
    if (_state != State::WAITING || !_visible || !_enabled || !camera)
        return false;
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }
    // A miss leaves null here and the state at WAITING, so the touch stays unclaimed and the next
    // one is tried afresh.
    _selectedItem = getItemForTouch(touch, camera);
    if (!_selectedItem)
        return false;
    _state = State::TRACKING_TOUCH;
    _selectedWithCamera = camera;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/)
{
    if (_state != State::TRACKING_TOUCH)
        return;  // a touch forgotten when the menu left the stage
    MenuItem* item = getItemForTouch(touch, _selectedWithCamera);
    // Null is a valid answer: sliding from an item into a gap unselects it and leaves nothing to
    // activate, and sliding back selects it again.
    if (item == _selectedItem)
        return;
    if (_selectedItem)
        _selectedItem->unselected();
    _selectedItem = item;
    if (_selectedItem)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    if (_state != State::TRACKING_TOUCH)
        return;  // a touch forgotten when the menu left the stage
    // The callback may remove the menu or the item.
    retain();
    // The local copy stays usable if onExit() or removeChild() clears the member during the
    // callback. Unless the callback takes the menu off the stage, the state is still
    // TRACKING_TOUCH while activate() runs, so a touch that begins meanwhile is refused.
    if (MenuItem* item = _selectedItem) {
        item->retain();
        item->unselected();
        item->activate();
        item->release();
    }
    _state = State::WAITING;
    _selectedWithCamera = nullptr;
    release();
}

void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    retain();
    if (_selectedItem)
        _selectedItem->unselected();
    _state = State::WAITING;
    release();
}

}  // namespace gx
