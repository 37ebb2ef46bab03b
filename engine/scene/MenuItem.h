// The items a menu tracks: a base with a callback, and an item that shows
// one of three images (normal, selected, disabled).
#pragma once

#include <functional>
#include <string>

#include "scene/Node.h"

namespace gx {

// An item of a menu: selected while a finger is on it, activated when the
// finger is lifted over it.
class MenuItem : public Node {
public:
    using Callback = std::function<void(Ref*)>;

    // The font of text items (kept for them; no item kind here reads it).
    static constexpr const char* DEFAULT_FONT_NAME = "Marker Felt";

    ~MenuItem() override;

    std::string getDescription() const override;

    // Calls the callback with this item when enabled; nothing when disabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

protected:
    MenuItem();

    bool _selected = false;
    bool _enabled = false;
    Callback _callback;
};

// Shows its normal image, its selected image while selected (the normal one
// when it has none) and its disabled image while disabled (the normal one
// when it has none). The images become children of the item.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, const Callback& callback);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const Callback& callback);

    ~MenuItemSprite() override;

    bool initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage, const Callback& callback);

    // Each adds the new image as a child (anchored at its lower-left
    // corner), removes and cleans up the one it replaces and updates what
    // shows. A new normal image also gives the item its size.
    void changeNormalImage(Node* image);
    void changeSelectedImage(Node* image);
    void changeDisabledImage(Node* image);

    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite();

    virtual void updateImagesVisibility();

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

}  // namespace gx
