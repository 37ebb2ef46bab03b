/*
 * Draws a picture in nine slices by turning cap insets into the centre rect that the base sprite
 * stretches. Initializers that load a picture do so through Sprite and then call setupSlice9,
 * which prefers insets recorded in a nine-patch texture to the caller's. setCapInsets keeps four
 * margins measured on the untrimmed picture and converts them to the trimmed texture rect, so it
 * has to run after the picture is in place. The rendering type decides whether the margins reach
 * the renderer.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "foundation/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace gx {
namespace ui {

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() = default;

Scale9Sprite* Scale9Sprite::create()
{
    auto* sprite = new (std::nothrow) Scale9Sprite();
    return autoreleasedOrNull(sprite, sprite && sprite->init());
}

// --- initializers ---

bool Scale9Sprite::init()
{
    if (!Sprite::init())
        return false;
    // The zero rect asks for the default insets, the middle third.
    setupSlice9(getTexture(), Rect::ZERO);
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    const bool loaded = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    if (!loaded)
        return false;
    setupSlice9(getTexture(), capInsets);
    return true;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    if (!Sprite::initWithFile(file))
        return false;
    setupSlice9(getTexture(), capInsets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    if (!Sprite::initWithSpriteFrame(spriteFrame))
        return false;
    setupSlice9(getTexture(), capInsets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets)
{
    if (!Sprite::initWithSpriteFrameName(spriteFrameName))
        return false;
    setupSlice9(getTexture(), capInsets);
    return true;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    // With no offset and the rect's own size as the untrimmed size, the picture counts as not
    // trimmed.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& originalSize, const Rect& capInsets)
{
    if (!sprite) {
        if (!Sprite::initWithTexture(nullptr, rect, rotated))
            return false;
        // There is no texture to ask for insets, so setupSlice9 is passed over.
        if (!_isPatch9)
            setCapInsets(capInsets);
        return true;
    }

    Texture2D* texture = sprite->getTexture();
    Rect frameRect = rect;
    Size untrimmed = originalSize;
    // The untrimmed size is filled in only when it is zero as well; the shorter overloads pass
    // rect.size, so a zero rect there gives both. An explicit size is kept.
    if (frameRect.equals(Rect::ZERO) && texture) {
        frameRect = Rect(Vec2::ZERO, texture->getContentSize());
        if (untrimmed.equals(Size::ZERO))
            untrimmed = frameRect.size;
    }
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, frameRect, rotated, offset, untrimmed);
    if (!frame || !Sprite::initWithSpriteFrame(frame))
        return false;
    setupSlice9(texture, capInsets);
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    // The temporary sprite only carries the batch's texture to init. A null batch becomes a null
    // sprite, which init accepts.
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    // Must be read before the load, because getCapInsets derives the centre from the current
    // picture's size. Left, top and centre size carry over, while the right and bottom margins are
    // worked out again: a centre of 80 after a left margin of 10 leaves 10 of 100, but 30 of 120.
    const Rect insets = getCapInsets();
    if (!Sprite::initWithFile(file))
        return false;
    setupSlice9(getTexture(), insets);
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    const Rect insets = getCapInsets();
    if (!Sprite::initWithFile(file, rect))
        return false;
    setupSlice9(getTexture(), insets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    const Rect insets = getCapInsets();
    if (!Sprite::initWithSpriteFrameName(spriteFrameName))
        return false;
    setupSlice9(getTexture(), insets);
    return true;
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    if (!sprite)
        return false;
    // The frame takes pixels.
    const float f = Director::getInstance()->getContentScaleFactor();
    // At a content scale factor of 2, a rect 50 points wide covers 100 pixels of the texture.
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        sprite->getTexture(), Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f),
        rotated, Vec2(offset.x * f, offset.y * f), Size(originalSize.width * f, originalSize.height * f));
    if (!frame)
        return false;
    Sprite::setSpriteFrame(frame);
    // Needs the new frame in place, as the margins are measured on its size. The insets are
    // applied directly, without asking the texture for its own.
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    Sprite::setSpriteFrame(spriteFrame);
    setCapInsets(capInsets);
}

void Scale9Sprite::setupSlice9(Texture2D* texture, const Rect& capInsets)
{
    if (texture && texture->hasNinePatchInfo()) {
        const Rect parsed = texture->getSpriteFrameCapInset(getSpriteFrame());
        if (!parsed.equals(Rect::ZERO)) {
            // Leaves out the marker border of the image.
            Rect rect = getTextureRect();
            // A rect of (0, 0, 34, 34) becomes (1.3, 1.3, 32, 32).
            rect.origin.x += 1.3f;
            rect.origin.y += 1.3f;
            rect.size.width -= 2.0f;
            rect.size.height -= 2.0f;
            setTextureRect(rect);
            _isPatch9 = true;
            // Comes after setTextureRect, since the conversion reads the reduced rect.
            setCapInsets(parsed);
        }
    }
    if (!_isPatch9)
        setCapInsets(capInsets);
}

// --- insets and rendering ---

Rect Scale9Sprite::getCapInsets() const
{
    // The inverse of setCapInsets: a picture 90 wide with margins of 10 left and 20 right has a
    // centre 60 wide.
    return Rect(_insetLeft, _insetTop, _originalContentSize.width - _insetLeft - _insetRight,
                _originalContentSize.height - _insetTop - _insetBottom);
}

void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const Size original = _originalContentSize;
    Rect insets = capInsets;
    // A picture of 90 x 60 gets (30, 20, 30, 20).
    if (insets.equals(Rect::ZERO))
        insets = Rect(original.width / 3.0f, original.height / 3.0f, original.width / 3.0f, original.height / 3.0f);
    // Each value is checked alone against the picture: a start beyond it falls back to 0, a size
    // beyond it to 1.
    if (insets.origin.x > original.width)
        insets.origin.x = 0.0f;
    if (insets.origin.y > original.height)
        insets.origin.y = 0.0f;
    if (insets.size.width > original.width)
        insets.size.width = 1.0f;
    if (insets.size.height > original.height)
        insets.size.height = 1.0f;

    // The margins are stored whatever the rendering type, so that a later switch to SLICE can
    // apply them. With a width of 100, a left of 30 and a centre of 50, the right margin is 20.
    _insetLeft = insets.origin.x;
    _insetTop = insets.origin.y;
    _insetRight = original.width - _insetLeft - insets.size.width;
    _insetBottom = original.height - _insetTop - insets.size.height;

    // Into the trimmed texture rect.
    const Size trimmed = _rect.size;
    const Vec2 offset = _unflippedOffsetPositionFromCenter;
    // Subtracts what was trimmed off at the left. For a width of 100 trimmed to 80 with offset 5
    // that is 10 + 5 = 15, so an inset of 30 becomes 15. The vertical offset has the opposite sign
    // because it points up while the rect's y runs down.
    const float tx = insets.origin.x - ((original.width - trimmed.width) * 0.5f + offset.x);
    const float ty = insets.origin.y - ((original.height - trimmed.height) * 0.5f - offset.y);
    // An inset that falls inside the trimmed border starts at the rect's edge. In the same example
    // a centre 50 wide runs from 15 to min(80, 65), so its width stays 50.
    const float x0 = std::max(tx, 0.0f);
    const float y0 = std::max(ty, 0.0f);
    const float x1 = std::min(trimmed.width, insets.size.width + tx);
    const float y1 = std::min(trimmed.height, insets.size.height + ty);
    const Rect centre(x0, y0, x1 - x0, y1 - y0);

    if (_renderingType == RenderingType::SLICE && _renderMode != RenderMode::POLYGON)
        setCenterRect(centre);
}

void Scale9Sprite::updateCapInset()
{
    // Passing the insets through a get and a set keeps the margins and computes the centre rect
    // afresh.
    if (_renderingType == RenderingType::SLICE)
        setCapInsets(getCapInsets());
}

void Scale9Sprite::setRenderingType(RenderingType type)
{
    if (_renderMode == RenderMode::POLYGON || _renderingType == type)
        return;
    // Stored before updateCapInset, which does nothing unless the type is already SLICE.
    _renderingType = type;
    if (_renderingType == RenderingType::SLICE)
        updateCapInset();
    else
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (_renderMode == RenderMode::POLYGON)
        return;
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    // Set even when the type did not change, because setRenderingType returns early in that case.
    setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state)
{
    if (state == _brightState)
        return;
    const char* program = state == State::GRAY ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE
                                               : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    // The program state belongs to a program and texture pair, so the current texture is passed
    // along.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(program, getTexture()));
    _brightState = state;
}

void Scale9Sprite::copyTo(Scale9Sprite* copy) const
{
    // Gives the copy its picture and margins first; the settings below build on them.
    copy->initWithSpriteFrame(getSpriteFrame(), getCapInsets());
    copy->setRenderingType(_renderingType);
    copy->setScale9Enabled(isScale9Enabled());
    copy->_isPatch9 = _isPatch9;
    copy->setState(_brightState);

    // Follows the frame, so that this sprite's stretched size is the one that remains.
    copy->setContentSize(getContentSize());
    copy->setPosition(getPosition());
    copy->setScaleX(getScaleX());
    copy->setScaleY(getScaleY());
    copy->setRotation(getRotation());
    copy->setRotationSkewX(getRotationSkewX());
    copy->setRotationSkewY(getRotationSkewY());
    copy->setColor(getColor());
    copy->setOpacity(getOpacity());
    // The centre that getCapInsets reports depends on this size, so it has to match the margins.
    copy->_originalContentSize = _originalContentSize;
}

}  // namespace ui
}  // namespace gx
