/*
 * Runs a push button built from three image sprites, one per look, and a title label made on first
 * need. Loading an image fills its sprite, records its size and whether it loaded, and marks the
 * sprite for refitting; adaptRenderers later fits the marked sprites to the button. The loaded
 * flags steer the look handlers, which swap sprites, scale the normal one or turn it grey.
 * Nine-slicing and following the content's size exclude each other, so the earlier choice is kept
 * for when slicing goes off. The sprites must exist before an image or a look is set, as those
 * methods use them unchecked.
 */
#include "ui/Button.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "foundation/ObjectFactory.h"
#include "platform/FileUtils.h"
#include "text/Label.h"
#include "ui/LayoutComponent.h"
#include "ui/Scale9Sprite.h"

namespace gx {
namespace ui {

namespace {

// Higher values draw later, so the title at -1 lies over the images at -2. The images can share a
// level because the look handlers choose between them by visibility.
constexpr int kNormalRendererZ = -2;
constexpr int kPressedRendererZ = -2;
constexpr int kDisabledRendererZ = -2;
constexpr int kTitleRendererZ = -1;

Ref* createButton()
{
    return Button::create();
}

// Loads `name` into `renderer` as a file or a sprite frame; true when it
// now shows that image. An image that does not load (the cache has said
// why) leaves the look empty.
bool loadInto(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type)
{
    if (name.empty()) {
        renderer->resetRender();
        return false;
    }
    const bool loaded = type == Widget::TextureResType::LOCAL ? renderer->initWithFile(name)
                                                              : renderer->initWithSpriteFrameName(name);
    // A failed load falls back to a plain init, so the sprite stays usable and the false result
    // sends the look handlers to their no-image paths.
    if (!loaded)
        renderer->init();
    return loaded;
}

}  // namespace

// Registered with the object factory when the program starts.
extern "C" const ObjectFactory::TInfo gx_ui_Button_registration("Button", &createButton);

Button::Button()
{
    setTouchEnabled(true);
}

Button::~Button() = default;

Button* Button::create()
{
    // The nothrow form gives null when memory runs out, and the && below then skips init.
    auto* button = new (std::nothrow) Button();
    return autoreleasedOrNull(button, button && button->init());
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType)
{
    auto* button = new (std::nothrow) Button();
    return autoreleasedOrNull(button, button && button->init(normalImage, selectedImage, disableImage, texType));
}

std::string Button::getDescription() const
{
    return "Button";
}

bool Button::init()
{
    return Widget::init();
}

bool Button::init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
                  TextureResType texType)
{
    // The base init comes first because loadTextures writes to the sprites without checking that
    // they exist.
    if (!Widget::init())
        return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer()
{
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    // SIMPLE has to match the initial _scale9Enabled of false: setScale9Enabled returns early when
    // nothing changes and would not correct a mismatch.
    _buttonNormalRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonClickedRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    _buttonDisabledRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_buttonNormalRenderer, kNormalRendererZ, -1);
    addProtectedChild(_buttonClickedRenderer, kPressedRendererZ, -1);
    addProtectedChild(_buttonDisabledRenderer, kDisabledRendererZ, -1);
}

// --- images ---

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType)
{
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType)
{
    _normalFileName = normal;
    _normalTexType = texType;
    const bool loaded = loadInto(_buttonNormalRenderer, normal, texType);
    // A button with a fixed size that nobody has set yet takes the size of its first image instead
    // of staying at zero.
    if (!_ignoreSize && _customSize.equals(Size::ZERO))
        _customSize = _buttonNormalRenderer->getContentSize();
    setupNormalTexture(loaded);
}

// Reads the size from the sprite, so the sprite must already hold its image; both
// loadTextureNormal and copySpecialProperties fill it first. Of the three setup methods only this
// one passes a size on to the button, so pressed and disabled images never resize it.
void Button::setupNormalTexture(bool loaded)
{
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    // Known before the size is taken: a button with an image is the
    // image's size, not its title's.
    _normalTextureLoaded = loaded;
    updateContentSizeWithTextureSize(_normalTextureSize);
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType)
{
    _clickedFileName = selected;
    _pressedTexType = texType;
    setupPressedTexture(loadInto(_buttonClickedRenderer, selected, texType));
}

void Button::setupPressedTexture(bool loaded)
{
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _pressedTextureLoaded = loaded;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType)
{
    _disabledFileName = disabled;
    _disabledTexType = texType;
    setupDisabledTexture(loadInto(_buttonDisabledRenderer, disabled, texType));
}

void Button::setupDisabledTexture(bool loaded)
{
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    updateChildrenDisplayedRGBA();
    _disabledTextureLoaded = loaded;
    _disabledTextureAdaptDirty = true;
}

void Button::setScale9Enabled(bool enabled)
{
    // More than a shortcut: enabling twice would save the _ignoreSize that the first call had
    // already turned off, and the original choice would be lost.
    if (_scale9Enabled == enabled)
        return;
    _brightStyle = BrightStyle::NONE;
    _scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    _buttonNormalRenderer->setRenderingType(type);
    _buttonClickedRenderer->setRenderingType(type);
    _buttonDisabledRenderer->setRenderingType(type);

    if (_scale9Enabled) {
        // The call below also overwrites _prevIgnoreSize with false, so the old flag is saved and
        // put back. With _ignoreSize true, the call leaves both flags false, then _prevIgnoreSize
        // becomes true again, and switching slicing off later restores true.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        // This passes the guard in ignoreContentAdaptWithSize only because _scale9Enabled has
        // already been cleared above.
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }

    // While slicing is off the setters only store the insets, so they are applied again here to
    // reach the sprites once it is on.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);

    _brightStyle = BrightStyle::NONE;
    setBright(_bright);

    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::ignoreContentAdaptWithSize(bool ignore)
{
    // A sliced button keeps a size of its own, so a request to follow the content is dropped, and
    // _prevIgnoreSize stays as it was.
    if (_scale9Enabled && ignore)
        return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets)
{
    // The limit is the image size known at this moment, so load the image before setting its
    // insets. The restricted rectangle is what gets stored, not the one passed in.
    _capInsetsNormal = WidgetUtils::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled)
        _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets)
{
    _capInsetsPressed = WidgetUtils::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled)
        _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets)
{
    _capInsetsDisabled = WidgetUtils::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled)
        _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

// Being disabled outranks the bright style. With a style other than NORMAL or HIGHLIGHT, such as
// the NONE that setScale9Enabled sets for a while, the result is null.
Node* Button::getVirtualRenderer()
{
    if (!_bright)
        return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

// The title counts only when there is no normal image and the text is not empty. An 80x20 title
// alone gives 80x20; with a 100x40 image loaded the answer is 100x40, even if the title is wider.
Size Button::getVirtualRendererSize() const
{
    if (_titleRenderer && !_normalTextureLoaded && !_titleRenderer->getString().empty())
        return _titleRenderer->getContentSize();
    return _normalTextureSize;
}

// Each axis is compared on its own, so the result may match neither part: a 120x20 title over a
// 100x40 image gives 120x40. A missing part counts as zero.
Size Button::getNormalSize() const
{
    Size title;
    if (_titleRenderer)
        title = _titleRenderer->getContentSize();
    Size image;
    if (_buttonNormalRenderer)
        image = _buttonNormalRenderer->getContentSize();
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

// --- looks ---

void Button::onPressStateChangedToNormal()
{
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    // Undoes the grey that the disabled look may have put on this sprite.
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // With a pressed image the pressed look swaps sprites and does not scale, so there is no zoom
    // to undo.
    if (_pressedTextureLoaded)
        return;
    _buttonNormalRenderer->stopAllActions();
    _buttonNormalRenderer->setScale(1.0f);
    if (_titleRenderer) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f);
        _titleRenderer->setScaleY(1.0f);
    }
}

void Button::onPressStateChangedToPressed()
{
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        return;
    }
    // The disabled look may have hidden the normal sprite, and here it is the one that has to show
    // the press.
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(true);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->stopAllActions();
    // The scale is set outright, not multiplied, so repeated presses do not add up: a zoom of 0.1
    // gives 1.1 each time.
    _buttonNormalRenderer->setScale(1.0f + _zoomScale, 1.0f + _zoomScale);
    if (_titleRenderer) {
        _titleRenderer->stopAllActions();
        _titleRenderer->setScaleX(1.0f + _zoomScale);
        _titleRenderer->setScaleY(1.0f + _zoomScale);
    }
}

void Button::onPressStateChangedToDisabled()
{
    if (_disabledTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    } else if (_normalTextureLoaded) {
        // Without a disabled image the normal sprite stands in, in grey, until one of the other
        // looks sets its state back to NORMAL.
        _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    }
    _buttonClickedRenderer->setVisible(false);
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
}

// --- size ---

void Button::onSizeChanged()
{
    Widget::onSizeChanged();
    if (_titleRenderer)
        updateTitleLocation();
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Fits only the sprites marked dirty, then clears their marks, so repeated calls cost little. A
// 200x60 button gives each marked sprite that size, centred at (100, 30). Whatever changes an
// image or the size must set the marks again.
void Button::adaptRenderers()
{
    const Vec2 centre(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    auto adapt = [this, &centre](Scale9Sprite* renderer, bool& dirty) {
        if (!dirty)
            return;
        renderer->setPreferredSize(_contentSize);
        renderer->setPosition(centre);
        dirty = false;
    };
    adapt(_buttonNormalRenderer, _normalTextureAdaptDirty);
    adapt(_buttonClickedRenderer, _pressedTextureAdaptDirty);
    adapt(_buttonDisabledRenderer, _disabledTextureAdaptDirty);
}

void Button::updateContentSize()
{
    if (_ignoreSize)
        setContentSize(getVirtualRendererSize());
}

// --- title ---

void Button::createTitleRenderer()
{
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kTitleRendererZ, -1);
}

// Needs an existing title: onSizeChanged checks for one and setTitleText creates one first. The
// title's anchor is its middle, so half the button's size centres it.
void Button::updateTitleLocation()
{
    _titleRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

void Button::setTitleText(const std::string& text)
{
    if (text == getTitleText())
        return;
    if (!_titleRenderer)
        createTitleRenderer();
    _titleRenderer->setString(text);
    // Passes the stored size to the label, which may have just been created and not know it yet.
    setTitleFontSize(static_cast<float>(_fontSize));
    // setTitleFontSize skips this for a bitmap font, yet new text can change the title's size
    // there too.
    updateContentSize();
    updateTitleLocation();
}

std::string Button::getTitleText() const
{
    return _titleRenderer ? _titleRenderer->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color)
{
    if (!_titleRenderer)
        createTitleRenderer();
    _titleRenderer->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const
{
    if (!_titleRenderer)
        return Color3B::WHITE;
    const Color4B& c = _titleRenderer->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleFontSize(float size)
{
    if (!_titleRenderer)
        createTitleRenderer();
    // The fraction is dropped before use, so 14.7 is applied and reported as 14. The number is
    // stored for a bitmap font as well, ready for a later change to another font type.
    _fontSize = static_cast<int>(size);
    if (_type == FontType::SYSTEM) {
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
    } else if (_type == FontType::TTF) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(_fontSize);
        _titleRenderer->setTTFConfig(config);
    }
    // A bitmap font keeps its own size.
    if (_type != FontType::BMFONT)
        updateContentSize();
}

float Button::getTitleFontSize() const
{
    return static_cast<float>(_fontSize);
}

void Button::setTitleFontName(const std::string& fontName)
{
    if (!_titleRenderer)
        createTitleRenderer();
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        std::string lower = fontName;
        // Lower-casing a copy lets "Title.FNT" count as a bitmap font while the label still gets
        // the name as written. The unsigned char parameter keeps tolower defined for bytes above
        // 127.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find(".fnt") != std::string::npos) {
            _titleRenderer->setBMFontFilePath(fontName);
            _type = FontType::BMFONT;
        } else {
            // Starts from the label's current settings so that outline, glyph set and styles
            // survive the change of file.
            TTFConfig config = _titleRenderer->getTTFConfig();
            config.fontFilePath = fontName;
            config.fontSize = static_cast<float>(_fontSize);
            _titleRenderer->setTTFConfig(config);
            _type = FontType::TTF;
        }
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // Tests the type the title had until now, so _type must not be updated before this point.
        if (_type == FontType::TTF)
            _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _type = FontType::SYSTEM;
    }
    _fontName = fontName;
    updateContentSize();
}

std::string Button::getTitleFontName() const
{
    if (!_titleRenderer)
        return _fontName;
    switch (_type) {
    case FontType::SYSTEM:
        return _titleRenderer->getSystemFontName();
    case FontType::TTF:
        return _titleRenderer->getTTFConfig().fontFilePath;
    case FontType::BMFONT:
        return _titleRenderer->getBMFontFilePath();
    }
    return std::string();
}

// --- copies ---

Widget* Button::createCloneInstance()
{
    return Button::create();
}

// A model that is not a Button changes nothing here. Images come before insets, because insets are
// restricted to the image sizes. In the title, the font name comes before the size, because the
// name sets _type and that decides how setTitleFontSize applies the size.
void Button::copySpecialProperties(Widget* model)
{
    auto* button = dynamic_cast<Button*>(model);
    if (!button)
        return;
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);

    button->_buttonNormalRenderer->copyTo(_buttonNormalRenderer);
    _normalFileName = button->_normalFileName;
    _normalTextureSize = button->_normalTextureSize;
    _normalTexType = button->_normalTexType;
    // Takes the model's loaded flag, since copyTo filled the sprite without going through
    // loadInto.
    setupNormalTexture(button->_normalTextureLoaded);

    button->_buttonClickedRenderer->copyTo(_buttonClickedRenderer);
    _clickedFileName = button->_clickedFileName;
    _pressedTextureSize = button->_pressedTextureSize;
    _pressedTexType = button->_pressedTexType;
    setupPressedTexture(button->_pressedTextureLoaded);

    button->_buttonDisabledRenderer->copyTo(_buttonDisabledRenderer);
    _disabledFileName = button->_disabledFileName;
    _disabledTextureSize = button->_disabledTextureSize;
    _disabledTexType = button->_disabledTexType;
    setupDisabledTexture(button->_disabledTextureLoaded);

    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);

    if (button->_titleRenderer) {
        setTitleText(button->getTitleText());
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    _pressedActionEnabled = button->_pressedActionEnabled;
    _zoomScale = button->_zoomScale;
}

}  // namespace ui
}  // namespace gx
