/*
 * Turns text, box, font and effect settings into something drawable, as late as possible. Setters
 * store a value and raise _contentDirty or _systemFontDirty; updateContent then rebuilds when the
 * label is visited, measured or asked for its line count. With a _fontAtlas the text is laid out
 * as glyphs through alignText; without one it is drawn into the texture of _textSprite, with
 * _shadowNode as a second sprite behind it. Those two sprites are held by the label but are not
 * its children, so colour, opacity, depth and camera changes are passed on to them by hand.
 */
#include "text/Label.h"

#include <cfloat>
#include <new>

#include "foundation/Director.h"
#include "foundation/EventCustom.h"
#include "foundation/EventDispatcher.h"
#include "foundation/EventListenerCustom.h"
#include "foundation/StringUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/DrawNode.h"
#include "scene/SpriteBatchNode.h"

namespace gx {

namespace {

// The local Z order of the underline, above every letter.
constexpr int kUnderlineZOrder = 100000;
// The skew of italics, in degrees.
constexpr float kItalicsSkew = 12.0f;
// Where bold's second copy of the text sits, in points to the right.
constexpr float kBoldOffset = 0.9f;

// The member is cleared before the release, so code that runs during the release finds null
// instead of an object about to go. A null pointer is accepted and left alone.
template <class T>
void releaseAndForget(T*& object)
{
    if (object) {
        T* old = object;
        object = nullptr;
        old->release();
    }
}

}  // namespace

// --- Creation ---------------------------------------------------------------

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The alignments are stored after this call because reset puts them back to LEFT and TOP. It
    // also releases what the member pointers hold, so they must already be null or valid here.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;

    // Both callbacks capture the bare label pointer without keeping the label alive, so the
    // destructor has to take the listeners off the dispatcher.
    _purgeTextureListener = EventListenerCustom::create(PURGE_FONTATLAS_EVENT, [this](EventCustom* event) {
        onPurgeFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    _resetTextureListener = EventListenerCustom::create(RESET_FONTATLAS_EVENT, [this](EventCustom* event) {
        onResetFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    // Held by the label too, so that they can be removed safely even after
    // the dispatcher dropped every listener.
    if (_purgeTextureListener)
        _purgeTextureListener->retain();
    if (_resetTextureListener)
        _resetTextureListener->retain();
    if (_eventDispatcher) {
        if (_purgeTextureListener)
            _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
        if (_resetTextureListener)
            _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
    }
}

Label::~Label()
{
    // The letters and other children go while the atlas is still held, and the atlas is given up
    // last.
    if (_fontAtlas) {
        Node::removeAllChildrenWithCleanup(true);
        _letters.clear();
        releaseAndForget(_reusedLetter);
        releaseFontAtlas();
    }
    // Walks over the addresses of the two members, not copies of them, so that releaseAndForget
    // clears the members themselves. Removal from the dispatcher comes first, while the label's
    // own count still keeps the listener alive.
    for (EventListenerCustom** listener : {&_purgeTextureListener, &_resetTextureListener}) {
        if (*listener) {
            if (_eventDispatcher)
                _eventDispatcher->removeEventListener(*listener);
            releaseAndForget(*listener);
        }
    }
    releaseAndForget(_textSprite);
    releaseAndForget(_shadowNode);
    releaseAndForget(_reusedLetter);
}

Label* Label::create()
{
    auto* label = new (std::nothrow) Label();
    if (label)
        label->autorelease();
    return label;
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label)
        return nullptr;
    // These setters only record values and raise the dirty flags. The texture is made once, at the
    // first visit or size query, however many settings are changed before that.
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

// Brings the label back to an empty system font label with no effects. The event listeners stay as
// they are. Both dirty flags end up false, so nothing is rebuilt until a setter raises one again.
void Label::reset()
{
    releaseAndForget(_textSprite);
    releaseAndForget(_shadowNode);
    Node::removeAllChildrenWithCleanup(true);
    releaseAndForget(_reusedLetter);
    _letters.clear();
    _batchNodes.clear();
    _lettersInfo.clear();
    if (_fontAtlas)
        releaseFontAtlas();
    // Gone with the children.
    _underlineNode = nullptr;

    _currentLabelType = LabelType::STRING_TEXTURE;
    _contentDirty = false;
    _utf32Text.clear();
    _utf8Text.clear();
    _numberOfLines = 0;
    _bmFontPath.clear();
    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _reusedRect = Rect::ZERO;
    _lengthOfString = 0;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _additionalKerning = 0.0f;
    _horizontalKernings.clear();
    _hasKernings = false;
    _lineBreakWithoutSpaces = false;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    _linesOffsetX.clear();
    _letterOffsetY = 0.0f;
    _tailoredTopY = 0.0f;
    _tailoredBottomY = 0.0f;
    _currLabelEffect = LabelEffect::NORMAL;
    _effectColor = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    _shadowTransform = Mat4();
    _uniformEffectColor = -1;
    _uniformEffectType = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _shadowDirty = false;
    _shadowEnabled = false;
    _shadowOffset = Size::ZERO;
    _shadowColor4F = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _shadowColor3B = Color3B(0, 0, 0);
    _shadowOpacity = 0;
    _shadowBlurRadius = 0.0f;
    _clipEnabled = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _overflow = Overflow::NONE;
    _originalFontSize = 0.0f;
    _boldEnabled = false;
    _boldKerningAdded = false;
    _strikethroughEnabled = false;

    Node::setColor(Color3B::WHITE);
    // Italics live in the node's skew and not in a label field, so they are undone here.
    setRotationSkewX(0.0f);
}

std::string Label::getDescription() const
{
    // The text is appended after formatting instead of being passed as an argument, so its length
    // and any percent signs in it have no effect on the formatting.
    return StringUtils::format("<Label | Tag = %d, Label = >", _tag) + _utf8Text;
}

// --- System font -------------------------------------------------------------

void Label::setSystemFontName(const std::string& systemFont)
{
    if (systemFont == _systemFont)
        return;
    _systemFont = systemFont;
    _currentLabelType = LabelType::STRING_TEXTURE;
    // Makes updateContent release a font atlas if there is one, which sends the rebuild down the
    // sprite path.
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize == fontSize)
        return;
    _systemFontSize = fontSize;
    // Kept apart from _systemFontSize as the size before any shrinking; setDimensions calls
    // restoreFontSize only when it is above zero.
    _originalFontSize = fontSize;
    _currentLabelType = LabelType::STRING_TEXTURE;
    _systemFontDirty = true;
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _systemFont = textDefinition.fontName;
    _systemFontSize = static_cast<float>(textDefinition.fontSize);
    _hAlignment = textDefinition.alignment;
    _vAlignment = textDefinition.vertAlignment;
    setDimensions(textDefinition.dimensions.width, textDefinition.dimensions.height);
    setTextColor(Color4B(textDefinition.fontFillColor, textDefinition.fontAlpha));

    if (textDefinition.stroke.strokeEnabled && textDefinition.stroke.strokeSize > 0.0f) {
        // The stroke size loses its fraction on the way, so 2.7 becomes an outline of 2.
        enableOutline(Color4B(textDefinition.stroke.strokeColor, textDefinition.stroke.strokeAlpha),
                      static_cast<int>(textDefinition.stroke.strokeSize));
    }
    if (textDefinition.shadow.shadowEnabled) {
        // The shadow is black whatever the definition holds, with its opacity scaled to a byte and
        // cut: 0.5 gives 127.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(255 * textDefinition.shadow.shadowOpacity)),
                     textDefinition.shadow.shadowOffset, static_cast<int>(textDefinition.shadow.shadowBlur));
    }
}

// Describes the current settings in the form that Texture2D draws from. The font size is cut to a
// whole number, so 12.5 is drawn as 12.
FontDefinition Label::getFontDefinition() const
{
    FontDefinition systemFontDef;
    systemFontDef.fontName = _systemFont;
    systemFontDef.fontSize = static_cast<int32_t>(_systemFontSize);
    systemFontDef.alignment = _hAlignment;
    systemFontDef.vertAlignment = _vAlignment;
    systemFontDef.dimensions = Size(_labelWidth, _labelHeight);
    systemFontDef.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    systemFontDef.fontAlpha = _textColor.a;
    // The shadow is a sprite of its own, made by createShadowSpriteForSystemFont, so it must not
    // be drawn into the text's texture as well.
    systemFontDef.shadow.shadowEnabled = false;
    systemFontDef.enableWrap = _enableWrap;
    systemFontDef.overflow = static_cast<int32_t>(_overflow);

    // An outline of size 0 counts as none, even while the effect is still OUTLINE.
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f) {
        systemFontDef.stroke.strokeEnabled = true;
        systemFontDef.stroke.strokeColor = Color3B(_effectColor);
        // The effect colour is held as floats from 0 to 1 and goes back to a byte here, the
        // fraction cut: 0.5 gives 127.
        systemFontDef.stroke.strokeAlpha = static_cast<uint8_t>(_effectColor.a * 255);
        systemFontDef.stroke.strokeSize = _outlineSize;
    } else {
        systemFontDef.stroke.strokeEnabled = false;
    }
    return systemFontDef;
}

// Expects _textSprite to be null already, since the pointer is overwritten without a release;
// updateContent sees to that.
void Label::createSpriteForSystemFont(const FontDefinition& fontDef)
{
    _currentLabelType = LabelType::STRING_TEXTURE;

    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    _systemTextRect = Rect::ZERO;
    texture->initWithString(_utf8Text.c_str(), fontDef, &_systemTextRect);

    _textSprite = Sprite::createWithTexture(texture);
    // Gives up the count from new, leaving the sprite to hold the texture.
    // redrawSpriteForSystemFont depends on this, as it reuses a texture only at a count of exactly
    // one.
    texture->release();
    if (!_textSprite) {
        // Without a sprite the label measures as nothing, instead of keeping the size of the text
        // before.
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite->retain();
    // The sprite is not a child, so it inherits nothing through the node tree. It is given the
    // label's present state here, and the overrides further down keep it current.
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// Draws the new text into the texture the sprite already has, saving a new sprite and texture.
// False means nothing usable was drawn and the caller must build a new sprite.
bool Label::redrawSpriteForSystemFont(const FontDefinition& fontDef)
{
    Texture2D* texture = _textSprite ? _textSprite->getTexture() : nullptr;
    // A count above one means someone else shows this texture too, and drawing into it would
    // change their picture. The drawing comes last in the chain, so it is tried only once the
    // other conditions hold.
    if (!texture || texture->getReferenceCount() != 1 || _utf8Text.empty() ||
        !texture->initWithString(_utf8Text.c_str(), fontDef, &_systemTextRect))
        return false;
    // The new text may have another size, so the sprite's rectangle and the label's size have to
    // follow the texture.
    _textSprite->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    setContentSize(_textSprite->getContentSize());
    return true;
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef)
{
    if (!fontDef.stroke.strokeEnabled && fontDef.fontFillColor == _shadowColor3B &&
        fontDef.fontAlpha == _shadowOpacity) {
        // The shadow looks like the text: it shows the same texture.
        _shadowNode = Sprite::createWithTexture(_textSprite ? _textSprite->getTexture() : nullptr);
    } else {
        FontDefinition shadowFontDefinition = fontDef;
        shadowFontDefinition.fontFillColor = _shadowColor3B;
        shadowFontDefinition.fontAlpha = _shadowOpacity;
        // An outline in the definition takes the shadow's colour too, so that text and outline
        // together cast a shadow of one colour.
        shadowFontDefinition.stroke.strokeColor = shadowFontDefinition.fontFillColor;
        shadowFontDefinition.stroke.strokeAlpha = shadowFontDefinition.fontAlpha;

        auto* texture = new (std::nothrow) Texture2D();
        if (!texture)
            return;
        texture->initWithString(_utf8Text.c_str(), shadowFontDefinition);
        _shadowNode = Sprite::createWithTexture(texture);
        texture->release();
    }
    if (!_shadowNode)
        return;
    _shadowNode->retain();
    if (_blendFuncDirty)
        _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2::ZERO);
    // The offset is in the label's own space, because drawSelf visits this sprite with the label's
    // model view transform.
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

// --- Text and box -------------------------------------------------------------

void Label::setString(const std::string& text)
{
    if (text == _utf8Text)
        return;
    _utf8Text = text;
    _contentDirty = true;
    std::u32string utf32;
    // Decoded into a local first, so _utf32Text is replaced only by a complete result.
    if (StringUtils::UTF8ToUTF32(_utf8Text, utf32))
        _utf32Text = utf32;
    else
        // Malformed text lays out as nothing rather than as the text before.
        _utf32Text.clear();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment == _hAlignment && vAlignment == _vAlignment)
        return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setDimensions(float width, float height)
{
    // The height follows from the text in this mode, so one passed by the caller is dropped before
    // the comparison below.
    if (_overflow == Overflow::RESIZE_HEIGHT)
        height = 0.0f;
    if (height == _labelHeight && width == _labelWidth)
        return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    _maxLineWidth = width;
    _contentDirty = true;
    if (_overflow == Overflow::SHRINK && _originalFontSize > 0.0f)
        restoreFontSize();
}

void Label::setTextColor(const Color4B& color)
{
    // The colour of system text is part of the texture's pixels, so a change means drawing it
    // again. The other label types only need the stored values.
    if (_currentLabelType == LabelType::STRING_TEXTURE && _textColor != color)
        _contentDirty = true;
    _textColor = color;
    _textColorF = Color4F(color);
}

void Label::setLineHeight(float height)
{
    if (_lineHeight == height)
        return;
    _lineHeight = height;
    _contentDirty = true;
}

float Label::getLineHeight() const
{
    return _lineHeight;
}

void Label::setLineSpacing(float height)
{
    if (_lineSpacing == height)
        return;
    _lineSpacing = height;
    _contentDirty = true;
}

void Label::setAdditionalKerning(float space)
{
    if (_additionalKerning == space)
        return;
    _additionalKerning = space;
    _contentDirty = true;
}

void Label::enableWrap(bool enable)
{
    if (_enableWrap == enable)
        return;
    _enableWrap = enable;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (_lineBreakWithoutSpaces == breakWithoutSpace)
        return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

void Label::setOverflow(Overflow overflow)
{
    if (_overflow == overflow)
        return;
    // Has to run while _overflow still says SHRINK. The new mode is stored before setDimensions is
    // called, since that method looks at it.
    if (_overflow == Overflow::SHRINK)
        restoreFontSize();
    _overflow = overflow;
    if (overflow == Overflow::RESIZE_HEIGHT)
        setDimensions(_labelWidth, 0.0f);
    _contentDirty = true;
}

int Label::getStringNumLines()
{
    // The count is a result of the layout, so a pending rebuild runs first.
    if (_contentDirty || _systemFontDirty)
        updateContent();
    return _numberOfLines;
}

// Counts code points, not bytes: an emoji of four UTF-8 bytes counts as 1. Text that setString
// could not decode has length 0.
int Label::getStringLength()
{
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

// --- Effects -------------------------------------------------------------------

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius)
{
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowOffset = offset;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    _shadowBlurRadius = static_cast<float>(blurRadius);

    // With an up-to-date text sprite nothing would trigger a rebuild, so the shadow sprite is made
    // or moved at once. Otherwise updateContent makes it along with the text.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        const FontDefinition fontDef = getFontDefinition();
        if (_shadowNode) {
            // _shadowColor4F still holds the colour of the previous call here, which is why it is
            // stored only after this block. A new colour needs a new sprite, while a new offset
            // alone just moves the old one.
            if (shadowColor != _shadowColor4F) {
                releaseAndForget(_shadowNode);
                createShadowSpriteForSystemFont(fontDef);
            } else {
                _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            }
        } else {
            createShadowSpriteForSystemFont(fontDef);
        }
    }

    _shadowColor4F = Color4F(shadowColor);

    if (_currentLabelType == LabelType::BMFONT || _currentLabelType == LabelType::CHARMAP)
        useShadowProgram();
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    // A size of zero or less is ignored unless an outline is on. For a label that is not TTF it is
    // then stored, and getFontDefinition reports no stroke.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE)
        return;
    if (_currentLabelType == LabelType::TTF) {
        enableTTFOutline(outlineColor, outlineSize);
    } else if (_effectColor != outlineColor || _outlineSize != static_cast<float>(outlineSize)) {
        _effectColor = Color4F(outlineColor);
        _currLabelEffect = LabelEffect::OUTLINE;
        _contentDirty = true;
    }
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableItalics()
{
    // This is the node's own X skew, so no new layout is needed. Switching italics off sets the
    // skew to 0, whatever else may have set it.
    setRotationSkewX(kItalicsSkew);
}

// Takes over the label's single shadow: a shadow set before is replaced, and disabling bold
// switches the shadow off.
void Label::enableBold()
{
    if (_boldEnabled)
        return;
    // Bold is the text drawn twice, the copy a little to the right.
    enableShadow(Color4B::WHITE, Size(kBoldOffset, 0.0f), 0);
    if (_currentLabelType != LabelType::STRING_TEXTURE) {
        setAdditionalKerning(_additionalKerning + 1.0f);
        _boldKerningAdded = true;
        _contentDirty = true;
    }
    _boldEnabled = true;
}

void Label::enableUnderline()
{
    // The children list owns the node and _underlineNode only points at it. It stays empty until
    // drawUnderline fills it during the next rebuild.
    if (_underlineNode)
        return;
    _underlineNode = DrawNode::create();
    if (!_underlineNode)
        return;
    addChild(_underlineNode, kUnderlineZOrder);
    _contentDirty = true;
}

void Label::enableStrikethrough()
{
    if (_strikethroughEnabled)
        return;
    // Both effects share one line node, and the flag decides its height, so a label shows either
    // an underline or a strikethrough, not both.
    enableUnderline();
    _strikethroughEnabled = true;
    // An underline already drawn moves to the middle.
    _contentDirty = true;
}

void Label::disableEffect()
{
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::NORMAL:
        break;
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelType::TTF) {
                // The outline is part of the TTF configuration, so it is removed by applying that
                // configuration again with size 0.
                _fontConfig.outlineSize = 0;
                setTTFConfig(_fontConfig);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            releaseAndForget(_shadowNode);
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setRotationSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        if (_boldEnabled) {
            _boldEnabled = false;
            // Only what enableBold added is taken back (system fonts added
            // nothing).
            if (_boldKerningAdded) {
                _additionalKerning -= 1.0f;
                _boldKerningAdded = false;
            }
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode) {
            // The member is cleared before the child is removed, so it never points at a node that
            // is gone.
            DrawNode* underline = _underlineNode;
            _underlineNode = nullptr;
            removeChild(underline, true);
        }
        break;
    case LabelEffect::STRIKETHROUGH:
        _strikethroughEnabled = false;
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // Effects that are off are passed over by their own checks. The shadow goes before bold,
        // so the nested shadow call made for bold finds nothing left to do.
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        disableEffect(LabelEffect::ITALICS);
        disableEffect(LabelEffect::BOLD);
        disableEffect(LabelEffect::UNDERLINE);
        disableEffect(LabelEffect::STRIKETHROUGH);
        break;
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    // Stays set from now on, so that sprites made by later rebuilds get this function too; until
    // then they keep their own default.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB == _isOpacityModifyRGB)
        return;
    _isOpacityModifyRGB = isOpacityModifyRGB;
    updateColor();
}

// --- Rebuilding ------------------------------------------------------------------

void Label::updateContent()
{
    // Settled first, because whether an atlas remains decides which of the two paths below is
    // taken.
    if (_systemFontDirty) {
        if (_fontAtlas)
            releaseFontAtlas();
        _systemFontDirty = false;
    }

    // The shadow goes first: it may show the text sprite's texture.
    releaseAndForget(_shadowNode);

    bool updateFinished = true;
    if (_fontAtlas) {
        // drawSelf prefers the text sprite over glyphs, so one left from a system font would hide
        // the new layout.
        releaseAndForget(_textSprite);
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(_utf8Text, utf32))
            _utf32Text = utf32;
        computeHorizontalKernings(_utf32Text);
        // False leaves _contentDirty set, so the layout is tried again at the next visit or size
        // query.
        updateFinished = alignText();
    } else {
        const FontDefinition fontDef = getFontDefinition();
        if (!redrawSpriteForSystemFont(fontDef)) {
            releaseAndForget(_textSprite);
            createSpriteForSystemFont(fontDef);
        }
        if (_shadowEnabled)
            createShadowSpriteForSystemFont(fontDef);
    }

    // Comes after the text, since it reads the line widths and offsets or the size of the sprite
    // just made.
    drawUnderline();

    // The flag is still set during all the steps above, so none of them may call the label's own
    // getContentSize: it would enter updateContent again.
    if (updateFinished)
        _contentDirty = false;
}

void Label::drawUnderline()
{
    if (!_underlineNode)
        return;
    _underlineNode->clear();
    if (_numberOfLines > 0) {
        // The lines of the glyph layout.
        const float charHeight = _textDesiredHeight / static_cast<float>(_numberOfLines);
        // For a text height of 60 and 3 lines, charHeight is 20 and the line about 3.3 thick. With
        // y pointing up, the first line's underline lies at 40 and the last at 0; a strikethrough
        // adds 10.
        _underlineNode->setLineWidth(charHeight / 6.0f);
        // The line is drawn opaque in the displayed colour, with the label's opacity left out of
        // the colour itself.
        const Color4F color(Color4B(_displayedColor, 255));
        // Bounded by the widths as well as the line count, so a shorter list ends the loop early;
        // a missing offset counts as 0.
        for (int i = 0; i < _numberOfLines && i < static_cast<int>(_linesWidth.size()); ++i) {
            const float offsetX = i < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[size_t(i)] : 0.0f;
            float y = static_cast<float>(_numberOfLines - i - 1) * charHeight;
            if (_strikethroughEnabled)
                y += charHeight / 2.0f;
            _underlineNode->drawLine(Vec2(offsetX, y), Vec2(_linesWidth[size_t(i)] + offsetX, y), color);
        }
    } else if (_textSprite) {
        // One line spans the whole sprite. At a height of 48 it is 8 thick and lies at 0, or at 24
        // for a strikethrough.
        const Size spriteSize = _textSprite->getContentSize();
        _underlineNode->setLineWidth(spriteSize.height / 6.0f);
        const float y = _strikethroughEnabled ? spriteSize.height / 2.0f : 0.0f;
        const Color4F color(Color4B(_textSprite->getDisplayedColor(), 255));
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(spriteSize.width, y), color);
    }
}

// --- Node behaviour -----------------------------------------------------------------

const Size& Label::getContentSize() const
{
    // Asking for the size can therefore draw a texture or lay out all glyphs, despite the const.
    // Changing several settings before asking keeps that to one rebuild.
    if (_systemFontDirty || _contentDirty)
        const_cast<Label*>(this)->updateContent();
    return Node::getContentSize();
}

Rect Label::getTextRect() const
{
    // Must come first: a pending rebuild triggered here may replace both _textSprite and
    // _systemTextRect.
    const Size& size = getContentSize();
    if (_currentLabelType != LabelType::STRING_TEXTURE || !_textSprite)
        return Rect(0.0f, 0.0f, size.width, size.height);
    // Flips y, as the measured rectangle counts from the top and nodes count from the bottom: in a
    // height of 100, text at y 10 and 30 high starts at 60.
    return Rect(_systemTextRect.origin.x, size.height - _systemTextRect.origin.y - _systemTextRect.size.height,
                _systemTextRect.size.width, _systemTextRect.size.height);
}

Rect Label::getBoundingBox() const
{
    // Called only for the rebuild it may trigger; Node's version would otherwise work from an
    // outdated size.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode)
            _shadowNode->setGlobalZOrder(globalZOrder);
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite)
        _textSprite->setCameraMask(mask, applyChildren);
    if (_shadowNode)
        _shadowNode->setCameraMask(mask, applyChildren);
}

void Label::removeChild(Node* child, bool cleanup)
{
    // The child may be destroyed by this call, so afterwards it is only compared by address. Its
    // entry in _letters has to go, or later colour and opacity updates would reach a dead letter.
    Node::removeChild(child, cleanup);
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    // Works out _displayedColor, which is handed on below, so it has to run first.
    Node::updateDisplayedColor(parentColor);
    if (_textSprite)
        _textSprite->updateDisplayedColor(_displayedColor);
    if (_shadowNode)
        _shadowNode->updateDisplayedColor(_displayedColor);
    if (_underlineNode)
        // The line is drawn again in the new colour.
        _contentDirty = true;
    for (auto& letter : _letters)
        letter.second->updateDisplayedColor(_displayedColor);
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
    for (auto& letter : _letters)
        letter.second->updateDisplayedOpacity(_displayedOpacity);
}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Empty text alone does not stop the visit, because added children still need drawing.
    if (!_visible || (_utf8Text.empty() && _children.empty()))
        return;

    // Done before the flags are worked out, since a rebuild can change the content size.
    if (_systemFontDirty || _contentDirty)
        updateContent();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    if (!_utf8Text.empty() && _shadowEnabled &&
        (_shadowDirty || (flags & (VISIT_TRANSFORM_DIRTY | VISIT_SIZE_DIRTY)))) {
        // The transform the label would have, moved by the shadow offset.
        Mat4 offset;
        Mat4::createTranslation(_shadowOffset.width, _shadowOffset.height, 0.0f, &offset);
        // The offset sits between the parent's transform and the label's own, so it is measured in
        // the parent's space: rotating or scaling the label does not turn or stretch it.
        _shadowTransform = parentTransform * offset * getNodeToParentTransform();
        _shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Leaves before the matrix is pushed, so push and pop stay paired. With children or a text
    // sprite the visit goes on even when the label itself is out of view.
    if (_children.empty() && !_textSprite && !visibleByCamera)
        return;

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);

    if (!_children.empty()) {
        // The split below needs the children in order: those with a negative local Z are drawn
        // before the text and the rest after it. The second loop carries on from the index where
        // the first stopped.
        sortAllChildren();
        size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i)
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else {
        drawSelf(visibleByCamera, renderer, flags);
    }

    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags)
{
    if (_textSprite) {
        // The shadow is visited first so that it lies behind the text. The camera test applies
        // only to the glyph path, as the sprites are visited as nodes of their own.
        if (_shadowNode)
            _shadowNode->visit(renderer, _modelViewTransform, flags);
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

}  // namespace gx
