// A full-window layer that tracks one finger over its menu items.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "foundation/Vector.h"
#include "scene/Layer.h"
#include "scene/MenuItem.h"

namespace gx {

class Camera;
class Event;
class Touch;

// Highlights the item under the finger while it is down and activates the
// item under it when it is lifted. The menu claims (and swallows) a touch
// only when it begins on an enabled, visible item of an enabled menu whose
// ancestors are all visible; while it tracks one touch it refuses others.
// The menu's own touch listener is not the layer's (whose touch flag stays
// off).
class Menu : public Layer {
public:
    enum class State : int32_t {
        WAITING = 0,
        TRACKING_TOUCH = 1,
    };

    // A menu without items.
    static Menu* create();
    // A menu of the items up to the first null: Menu::create(a, b, nullptr).
    template <class... Items>
    static Menu* create(MenuItem* first, Items... rest)
    {
        return createFromList({first, rest...});
    }
    // Autoreleased; null on failure.
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    ~Menu() override;

    bool init() override;
    // Covers the window (lower-left corner at the window's) and adds each
    // item with its index as local Z.
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    // The first visible, enabled item (in children-list order) under the
    // touch as seen through `camera`, or null.
    virtual MenuItem* getItemForTouch(Touch* touch, Camera* camera);

    State getState() const { return _state; }

    // Forgets the selected item when it goes.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::removeAllChildren;

    void onEnter() override;
    // Unselects a tracked item and stops tracking.
    void onExit() override;

    std::string getDescription() const override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Menu();

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;
    Camera* _selectedWithCamera = nullptr;

private:
    static Menu* createFromList(std::initializer_list<MenuItem*> items);
};

}  // namespace gx
