/*
 * Draws a tree of overlay nodes after the running scene, by visiting a root of its own when the
 * director signals that its visit is over. The layer must be attached before overlays are added to
 * it. An overlay that enters the tree registers a touch listener, with priorities handed out from
 * one shared counter, and the base class turns touches into calls of pressed and tapped. An alert
 * answers a tap by leaving the tree and calling back, while a preview merely hides and can be
 * reopened. The video preview polls its player in update and passes new frames to the picture code
 * it inherits.
 */
#include "ios/HostOverlay.h"

#include <algorithm>

#include "foundation/Director.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/EventListenerTouch.h"
#include "foundation/Log.h"
#include "foundation/Mat4.h"
#include "foundation/Touch.h"
#include "ios/HostTexts.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/Sprite.h"
#include "text/Label.h"

namespace {

const char* const kFont = "Arial";
const char* const kCloseIcon = "iconClose.png";

// Each overlay shown hears touches before those shown earlier.
int s_nextTouchPriority = -1000;

// The alert's measures, in points.
constexpr float kAlertWidth = 270.0f;
constexpr float kAlertPadding = 16.0f;
constexpr float kAlertGap = 6.0f;
constexpr float kTitleSize = 17.0f;
constexpr float kMessageSize = 13.0f;
constexpr float kButtonSize = 17.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kLineWidth = 1.0f;

// An alpha of 102 out of 255 is 40 per cent, so the scene stays recognisable behind an alert.
const gx::Color4B kDimColor(0, 0, 0, 102);
const gx::Color4B kLineColor(200, 200, 204, 255);
const gx::Color4B kPressedColor(216, 216, 220, 255);
const gx::Color4B kTextColor(0, 0, 0, 255);
const gx::Color4B kButtonTextColor(0, 122, 255, 255);
// The preview's measures, in points.
constexpr float kLoadingSize = 20.0f;
constexpr float kCloseSize = 48.0f;
constexpr float kCloseMargin = 30.0f;
constexpr float kCloseTop = 10.0f;
const gx::Color4B kLoadingColor(170, 170, 170, 255);

// The rectangle is in the space of the future parent, with its origin at the bottom-left corner,
// as the layer is positioned by that corner.
gx::LayerColor* colourLayer(const gx::Color4B& colour, const gx::Rect& rect)
{
    gx::LayerColor* layer = gx::LayerColor::create(colour, rect.size.width, rect.size.height);
    if (layer)
        layer->setPosition(rect.origin);
    return layer;
}

// The width makes long text wrap, and the height of 0 leaves the label as tall as its lines need.
// AlertOverlay::init relies on this when it measures the labels to size its panel.
gx::Label* label(const std::string& text, float size, const gx::Color4B& colour, float width)
{
    gx::Label* label = gx::Label::createWithSystemFont(text, kFont, size, gx::Size(width, 0),
                                                      gx::TextHAlignment::CENTER, gx::TextVAlignment::CENTER);
    if (label)
        label->setTextColor(colour);
    return label;
}

}  // namespace

// ---- OverlayLayer ---------------------------------------------------------------

OverlayLayer::OverlayLayer() = default;

// The draw callback holds a bare pointer to the root, so it must be unregistered before the layer
// goes.
OverlayLayer::~OverlayLayer()
{
    detach();
}

void OverlayLayer::attach()
{
    // A second registration would draw the root twice a frame and lose the pointer to the first
    // listener.
    if (attached())
        return;
    gx::Director* director = gx::Director::getInstance();
    // If no root can be made, the dispatcher stays null, so attached() remains false and a later
    // call can try again.
    _root = gx::Node::create();
    if (!_root)
        return;
    // The root has no parent to own it. This reference keeps it alive until detach gives it up.
    _root->retain();
    _dispatcher = director->getEventDispatcher();
    // Keeping the dispatcher lets detach unregister from the very one used here, whatever the
    // director returns by then. The pointer also serves as the attached() flag.
    _dispatcher->retain();
    // The callback captures the node and not this layer. The pointer stays valid because detach
    // removes the listener before it releases the root.
    gx::Node* root = _root;
    _afterVisit = _dispatcher->addCustomEventListener(gx::Director::EVENT_AFTER_VISIT, [root](gx::EventCustom*) {
        root->visit(gx::Director::getInstance()->getRenderer(), gx::Mat4(), 0);
    });
    if (_afterVisit)
        _afterVisit->retain();
    // Running, so that the overlays hear touches and run their updates.
    _root->onEnter();
}

// Undoes attach in an order that matters: drawing stops first, then the root exits so that its
// overlays drop their touch listeners, and then the children and the root are let go. The
// dispatcher is cleared last, which turns attached() false. A later attach starts with a new,
// empty root.
void OverlayLayer::detach()
{
    if (!attached())
        return;
    if (_afterVisit) {
        _dispatcher->removeEventListener(_afterVisit);
        _afterVisit->release();
        _afterVisit = nullptr;
    }
    _root->onExit();
    _root->removeAllChildren();
    _root->release();
    _root = nullptr;
    _dispatcher->release();
    _dispatcher = nullptr;
}

// Without an attached root the overlay is ignored, not queued for a later attach.
void OverlayLayer::add(gx::Node* overlay)
{
    if (_root && overlay)
        _root->addChild(overlay);
}

// ---- HostOverlay ----------------------------------------------------------------

bool HostOverlay::initOverlay(float pointScale)
{
    if (!gx::Node::init())
        return false;
    // A scale of zero or less would collapse or mirror the measures, so one design unit a point is
    // used instead.
    _pointScale = pointScale > 0.0f ? pointScale : 1.0f;
    const gx::Director* director = gx::Director::getInstance();
    setContentSize(director->getVisibleSize());
    setPosition(director->getVisibleOrigin());
    return true;
}

// Flips the y axis, because points count down from the top and design units up from the bottom.
// With 2 units a point and a height of 1000, the rectangle (30, 10, 48, 48) gets x = 60, y = 1000
// - 58 * 2 = 884 and sides of 96.
gx::Rect HostOverlay::fromPoints(float x, float y, float width, float height) const
{
    const float s = _pointScale;
    return gx::Rect(x * s, getContentSize().height - (y + height) * s, width * s, height * s);
}

void HostOverlay::onEnter()
{
    gx::Node::onEnter();
    // One listener per overlay: a repeated enter without an exit keeps the one it has.
    if (_listener)
        return;
    _listener = gx::EventListenerTouchOneByOne::create();
    _listener->setSwallowTouches(true);
    // Returning false while the overlay or its parent is hidden leaves the touch to the listeners
    // behind it. Returning true claims it, and swallowing then keeps it from them.
    _listener->onTouchBegan = [this](gx::Touch* touch, gx::Event*) {
        if (!isVisible() || !getParent() || !getParent()->isVisible())
            return false;
        _began = convertToNodeSpace(touch->getLocation());
        pressed(_began);
        return true;
    };
    _listener->onTouchEnded = [this](gx::Touch* touch, gx::Event*) {
        // The overlay may go within: keep it until the handler is done.
        retain();
        tapped(_began, convertToNodeSpace(touch->getLocation()));
        release();
    };
    // The point (-1, -1) lies outside the alert's buttons, so a cancelled touch clears the
    // highlight without counting as a tap.
    _listener->onTouchCancelled = [this](gx::Touch*, gx::Event*) { pressed(gx::Vec2(-1.0f, -1.0f)); };
    _listener->retain();
    // The counter falls with each registration: the first overlay gets -1000, the next -1001, and
    // the lower number is served first. An overlay that leaves and enters again takes a new number
    // and so moves to the front.
    _eventDispatcher->addEventListenerWithFixedPriority(_listener, s_nextTouchPriority--);
}

void HostOverlay::onExit()
{
    // The listener's callbacks hold a bare pointer to this overlay, so it has to be removed before
    // the overlay can be destroyed.
    if (_listener) {
        _eventDispatcher->removeEventListener(_listener);
        _listener->release();
        _listener = nullptr;
    }
    gx::Node::onExit();
}

// ---- AlertOverlay ----------------------------------------------------------------

const gx::Color4B AlertOverlay::kPanelColor(244, 244, 246, 255);

// Returns null when init fails, for instance for an empty button list. The result is autoreleased,
// so the caller must add it to a parent or retain it to keep it.
AlertOverlay* AlertOverlay::create(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, float pointScale, Callback callback)
{
    auto* alert = new (std::nothrow) AlertOverlay();
    if (alert && alert->init(title, message, buttons, pointScale, std::move(callback))) {
        alert->autorelease();
        return alert;
    }
    delete alert;
    return nullptr;
}

bool AlertOverlay::init(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                        float pointScale, Callback callback)
{
    // At least one button is required: a tap on a button is how an alert closes, and the row's
    // width is divided by their number.
    if (!initOverlay(pointScale) || buttons.empty())
        return false;
    _title = title;
    _message = message;
    _buttons = buttons;
    _callback = std::move(callback);
    gx::log("AppController: alert \"%s\": %s", title.c_str(), message.c_str());

    const float s = this->pointScale();
    const gx::Size size = getContentSize();
    addChild(colourLayer(kDimColor, gx::Rect(gx::Vec2::ZERO, size)));

    // On a narrow screen the panel shrinks to the full width. At full size the text gets 270 - 2 *
    // 16 = 238 points.
    const float width = std::min(kAlertWidth * s, size.width);
    const float textWidth = width - 2.0f * kAlertPadding * s;
    gx::Label* titleLabel = title.empty() ? nullptr : label(title, kTitleSize * s, kTextColor, textWidth);
    gx::Label* messageLabel = message.empty() ? nullptr : label(message, kMessageSize * s, kTextColor, textWidth);
    // Bold is set before the height is read, since it can change how the title wraps.
    if (titleLabel)
        titleLabel->enableBold();
    const float titleHeight = titleLabel ? titleLabel->getContentSize().height : 0.0f;
    const float messageHeight = messageLabel ? messageLabel->getContentSize().height : 0.0f;
    const float gap = titleLabel && messageLabel ? kAlertGap * s : 0.0f;
    const float buttonHeight = kButtonHeight * s;
    // An absent label counts as height 0, and the gap is added only between two labels. At a scale
    // of 1, a title 20 high and a message 32 high give 32 + 20 + 6 + 32 + 44 = 134.
    const float height = 2.0f * kAlertPadding * s + titleHeight + gap + messageHeight + buttonHeight;
    _panel = gx::Rect((size.width - width) / 2.0f, (size.height - height) / 2.0f, width, height);
    addChild(colourLayer(kPanelColor, _panel));

    // Runs down the panel as the upper edge of the next label. Labels are placed by their centres,
    // hence the half heights.
    float top = _panel.getMaxY() - kAlertPadding * s;
    if (titleLabel) {
        titleLabel->setPosition(_panel.getMidX(), top - titleHeight / 2.0f);
        addChild(titleLabel);
        top -= titleHeight + gap;
    }
    if (messageLabel) {
        messageLabel->setPosition(_panel.getMidX(), top - messageHeight / 2.0f);
        addChild(messageLabel);
    }

    // The buttons share the bottom row, a line above them and between them.
    addChild(colourLayer(kLineColor, gx::Rect(_panel.getMinX(), _panel.getMinY() + buttonHeight, width, kLineWidth * s)));
    const float buttonWidth = width / static_cast<float>(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) {
        // buttonRect works from _panel and _buttons, so both must be set by this point.
        const gx::Rect rect = buttonRect(static_cast<int>(i));
        gx::LayerColor* back = colourLayer(kPanelColor, rect);
        addChild(back);
        // The backs are kept in button order, so pressed can match them by index. The alert's
        // child list owns them.
        _buttonBacks.push_back(back);
        if (i > 0)
            addChild(colourLayer(kLineColor, gx::Rect(rect.getMinX(), rect.getMinY(), kLineWidth * s, rect.size.height)));
        if (gx::Label* text = label(buttons[i], kButtonSize * s, kButtonTextColor, buttonWidth)) {
            text->setPosition(rect.getMidX(), rect.getMidY());
            addChild(text);
        }
    }
    return true;
}

// The same rectangles serve for drawing and for hit testing, so the two cannot drift apart. A
// panel 270 wide with two buttons gives 135 each, with button 1 starting 135 from the left edge.
// The index is not checked.
gx::Rect AlertOverlay::buttonRect(int index) const
{
    const float width = _panel.size.width / static_cast<float>(std::max<size_t>(_buttons.size(), 1));
    return gx::Rect(_panel.getMinX() + width * static_cast<float>(index), _panel.getMinY(), width,
                    kButtonHeight * pointScale());
}

gx::Rect AlertOverlay::panelRect() const
{
    return _panel;
}

// Gives -1 for a point outside the buttons. If two neighbours both contain a point on their shared
// edge, the lower index wins.
int AlertOverlay::buttonAt(const gx::Vec2& point) const
{
    for (size_t i = 0; i < _buttons.size(); ++i) {
        if (buttonRect(static_cast<int>(i)).containsPoint(point))
            return static_cast<int>(i);
    }
    return -1;
}

// Repaints the whole row, so a point outside it serves to clear the highlight.
void AlertOverlay::pressed(const gx::Vec2& point)
{
    const int pressedButton = buttonAt(point);
    for (size_t i = 0; i < _buttonBacks.size(); ++i)
        _buttonBacks[i]->setColor(gx::Color3B(static_cast<int>(i) == pressedButton ? kPressedColor : kPanelColor));
}

void AlertOverlay::tapped(const gx::Vec2& began, const gx::Vec2& ended)
{
    pressed(gx::Vec2(-1.0f, -1.0f));
    const int button = buttonAt(ended);
    // Sliding off a button, or from one to another, before lifting the finger cancels the tap and
    // leaves the alert open.
    if (button < 0 || button != buttonAt(began))
        return;
    // The callback is copied first so that the call does not depend on the alert surviving its
    // removal. It runs with the alert already out of the tree, and an empty callback is allowed.
    const Callback callback = _callback;
    removeFromParent();
    if (callback)
        callback(button);
}

// ---- PreviewOverlay -------------------------------------------------------------

const gx::Color4B PreviewOverlay::kVeilColor(0, 0, 0, 230);

PreviewOverlay* PreviewOverlay::create(float pointScale, float sideMargin, float topMargin)
{
    auto* preview = new (std::nothrow) PreviewOverlay();
    if (preview && preview->init(pointScale, sideMargin, topMargin)) {
        preview->autorelease();
        return preview;
    }
    delete preview;
    return nullptr;
}

bool PreviewOverlay::init(float pointScale, float sideMargin, float topMargin)
{
    if (!initOverlay(pointScale))
        return false;
    const float s = this->pointScale();
    const gx::Size size = getContentSize();
    addChild(colourLayer(kVeilColor, gx::Rect(gx::Vec2::ZERO, size)));
    _loading = label(hosttexts::kLoadingText, kLoadingSize * s, kLoadingColor, size.width);
    if (_loading) {
        _loading->setPosition(size.width / 2.0f, size.height / 2.0f);
        addChild(_loading);
    }
    // Equal margins on opposite sides make a flip of the y axis needless. At a scale of 2, a 2000
    // by 1000 screen with margins 60 and 10 leaves an area of 1760 by 960 at (120, 20).
    _area = gx::Rect(sideMargin * s, topMargin * s, size.width - 2.0f * sideMargin * s,
                     size.height - 2.0f * topMargin * s);
    // The icon has no touch handling of its own, as a tap anywhere closes the preview. If it
    // cannot be loaded, the preview works without it.
    if (gx::Sprite* close = gx::Sprite::create(kCloseIcon)) {
        const gx::Rect place = fromPoints(kCloseMargin, kCloseTop, kCloseSize, kCloseSize);
        const gx::Size icon = close->getContentSize();
        if (icon.width > 0.0f && icon.height > 0.0f)
            close->setScale(place.size.width / icon.width, place.size.height / icon.height);
        close->setPosition(place.getMidX(), place.getMidY());
        // The order is veil and loading text at 0, picture at 1, icon at 2. The loading text is
        // not removed when a picture arrives, merely drawn beneath it.
        close->setLocalZOrder(2);
        addChild(close);
    }
    return true;
}

void PreviewOverlay::reopen()
{
    setVisible(true);
    // Dropping the former picture uncovers the loading text until the next one is set.
    setPicture(nullptr);
}

void PreviewOverlay::setPicture(gx::Texture2D* texture)
{
    if (!texture) {
        if (_picture) {
            _picture->removeFromParent();
            // The sprite belongs to the child list, so the pointer must not outlive its removal.
            // Null also tells the next call to create a new sprite.
            _picture = nullptr;
        }
        return;
    }
    if (!_picture) {
        _picture = gx::Sprite::createWithTexture(texture);
        if (!_picture)
            return;
        _picture->setLocalZOrder(1);
        addChild(_picture);
    } else if (_picture->getTexture() != texture) {
        _picture->setTexture(texture);
    }
    const gx::Size pixels(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()));
    // Set for a reused sprite too, because the new texture may differ in size from the last.
    _picture->setTextureRect(gx::Rect(gx::Vec2::ZERO, pixels));
    // Fitted whole into the area, in its middle.
    const float scale = std::min(_area.size.width / pixels.width, _area.size.height / pixels.height);
    _picture->setScale(scale);
    _picture->setPosition(_area.getMidX(), _area.getMidY());
}

void PreviewOverlay::tapped(const gx::Vec2&, const gx::Vec2&)
{
    // Hides without leaving the tree, so reopen can show the same overlay again.
    setVisible(false);
    if (onClose)
        onClose();
}

// ---- VideoPreviewOverlay ---------------------------------------------------------

VideoPreviewOverlay* VideoPreviewOverlay::create(float pointScale, const host::VideoPlayer::Options& options)
{
    auto* preview = new (std::nothrow) VideoPreviewOverlay();
    if (preview && preview->init(pointScale, options)) {
        preview->autorelease();
        return preview;
    }
    delete preview;
    return nullptr;
}

VideoPreviewOverlay::~VideoPreviewOverlay() = default;

bool VideoPreviewOverlay::init(float pointScale, const host::VideoPlayer::Options& options)
{
    // The video keeps 60 points from the sides, 10 from the top and bottom.
    if (!PreviewOverlay::init(pointScale, 60.0f, 10.0f))
        return false;
    _player = std::make_unique<gx::ui::UIVideoViewWrapperIos>(this, options);
    _player->setKeepRatioEnabled(true);
    // Without this, update would not run and no frame would reach the picture.
    scheduleUpdate();
    return true;
}

void VideoPreviewOverlay::play(const std::string& address)
{
    reopen();
    // Forgetting the last frame makes update treat the next texture as new, even if the player
    // hands out the same one.
    _shown = nullptr;
    _player->setURL(address.find("://") != std::string::npos ? 1 : 0, address);
    _player->play();
}

void VideoPreviewOverlay::pause()
{
    _player->pause();
}

// The player is advanced before its texture is read, and it is advanced while the preview is
// hidden too. The picture is set again only for a different texture object or when reopen has
// removed the sprite. The kept pointer is just compared, not followed.
void VideoPreviewOverlay::update(float)
{
    _player->update();
    gx::Texture2D* frame = _player->getTexture();
    if (frame && isVisible() && (frame != _shown || !picture())) {
        _shown = frame;
        setPicture(frame);
    }
}

void VideoPreviewOverlay::onPlayEvent(int event)
{
    // Played to its end: again from the start, until the preview is hidden.
    if (event == static_cast<int>(gx::ui::VideoPlayer::EventType::COMPLETED) && isVisible()) {
        _player->seekTo(0.0f);
        _player->play();
    }
}
