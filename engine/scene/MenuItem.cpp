/*
 * Keeps an item's selected and enabled flags, runs its callback, and for the sprite kind decides
 * which of up to three child nodes is visible. The base methods only store the flags; the sprite
 * overrides call them first and then adjust the images. updateImagesVisibility() sets the look of
 * an item that is not highlighted, and selected() is the one place that shows the selected image.
 */
#include "scene/MenuItem.h"

#include <new>

#include "foundation/StringUtils.h"

namespace gx {

// --- MenuItem ------------------------------------------------------------------

MenuItem::MenuItem() = default;

MenuItem::~MenuItem() = default;

std::string MenuItem::getDescription() const
{
    return StringUtils::format("<MenuItem | tag = %d>", _tag);
}

// Runs the callback before returning, with the item as sender. _enabled starts false, so a plain
// item stays silent until setEnabled(true). An empty callback is skipped because calling an empty
// std::function throws.
void MenuItem::activate()
{
    if (_enabled && _callback)
        _callback(this);
}

void MenuItem::selected()
{
    _selected = true;
}

void MenuItem::unselected()
{
    _selected = false;
}

void MenuItem::setEnabled(bool enabled)
{
    _enabled = enabled;
}

// --- MenuItemSprite --------------------------------------------------------------

MenuItemSprite::MenuItemSprite() = default;

MenuItemSprite::~MenuItemSprite() = default;

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, const Callback& callback)
{
    return create(normalImage, selectedImage, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const Callback& callback)
{
    auto* item = new (std::nothrow) MenuItemSprite();
    if (!item)
        return nullptr;
    // The result is ignored because this init has no failing path.
    item->initWithNormalSprite(normalImage, selectedImage, disabledImage, callback);
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                          const Callback& callback)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
    changeNormalImage(normalImage);
    changeSelectedImage(selectedImage);
    changeDisabledImage(disabledImage);
    // changeNormalImage() returns early for the image already in use, so a second init with the
    // same image takes its size here.
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// A node that already has a parent trips the assertion in addChild(), so the new image must be
// free. Passing null takes the normal image away but leaves the item's size as it was.
void MenuItemSprite::changeNormalImage(Node* image)
{
    if (image == _normalImage)
        return;
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (_normalImage)
        removeChild(_normalImage, true);
    _normalImage = image;
    if (_normalImage)
        setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

// With create(a, a, callback) the selected image stays null, and selected() then shows a.
void MenuItemSprite::changeSelectedImage(Node* image)
{
    // The same node may serve as normal and selected image; it stays the
    // normal image's child only once. Passing the current image again
    // changes nothing either.
    if (image == _normalImage || image == _selectedImage)
        return;
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (_selectedImage)
        removeChild(_selectedImage, true);
    _selectedImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::changeDisabledImage(Node* image)
{
    if (image == _normalImage || image == _disabledImage)
        return;
    if (image) {
        addChild(image);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (_disabledImage)
        removeChild(_disabledImage, true);
    _disabledImage = image;
    updateImagesVisibility();
}

void MenuItemSprite::selected()
{
    MenuItem::selected();
    if (!_normalImage)
        return;
    if (_disabledImage)
        _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected()
{
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// A disabled item without a disabled image falls through to the normal one. _selected is not
// consulted, so changing an image or the enabled flag while a finger is on the item brings back
// the unhighlighted look.
void MenuItemSprite::updateImagesVisibility()
{
    if (!_enabled && _disabledImage) {
        if (_normalImage)
            _normalImage->setVisible(false);
        if (_selectedImage)
            _selectedImage->setVisible(false);
        _disabledImage->setVisible(true);
        return;
    }
    if (_normalImage)
        _normalImage->setVisible(true);
    if (_selectedImage)
        _selectedImage->setVisible(false);
    if (_disabledImage)
        _disabledImage->setVisible(false);
}

}  // namespace gx
