/*
 * Draws a scroll view's bar from a stretched body and two round caps, and keeps it in step with
 * the content. onScrolled() reads the inner container's size and position, derives the bar's
 * length and place from them, and starts the auto-hide time again; update() then counts that time
 * down and fades the bar. Two opacities are at work: _opacity is the strength the bar shows with,
 * while the node's own opacity, set through ProtectedNode::setOpacity(), is what fades. Bars have
 * to come from create(), because init() makes the sprites that the other methods use without
 * testing them.
 */
#include "ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "scene/Sprite.h"
#include "scene/SpriteFromBase64.h"

namespace gx {
namespace ui {

namespace {

// How much faster the bar shrinks than the content leaves its bounds.
constexpr float kGettingShorterFactor = 20.0f;
const Color3B kDefaultColor(52, 65, 87);

}  // namespace

// 12 x 6, white: a half disc whose flat side is the opaque bottom row and
// whose round top fades over anti-aliased pixels.
const char* const ScrollViewBar::HALF_CIRCLE_IMAGE =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAMAAADAMI+zAAAAGFBMVEX///////////////////////////////8pK8DIAAAACHRSTlP/+dTN"
    "chwIAOSz4RUAAAAtSURBVHjaTcdBDgAgCAPBAqX9/48lxqhz2oUtVkRRNtyJLdvQ6TmBuIh68+VYGqkAc9A4TgwAAAAASUVORK5CYII=";
const char* const ScrollViewBar::HALF_CIRCLE_IMAGE_KEY = "/__halfCircleImage";
// 12 x 1, opaque white.
const char* const ScrollViewBar::BODY_IMAGE =
    "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAIAAABlidhuAAAADElEQVR42mP4TwQAAJepI90m8+1jAAAAAElFTkSuQmCC";
const char* const ScrollViewBar::BODY_IMAGE_KEY = "/__bodyImage";

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _scrollView(parent), _direction(direction)
{
    // The sprites take over the bar's colour and opacity, so one setColor() and the fade reach all
    // three.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar::~ScrollViewBar() = default;

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction)
{
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    return autoreleasedOrNull(bar, bar && bar->init());
}

bool ScrollViewBar::init()
{
    if (!ProtectedNode::init())
        return false;

    _upperHalfCircle = utils::createSpriteFromBase64Cached(HALF_CIRCLE_IMAGE, HALF_CIRCLE_IMAGE_KEY);
    _body = utils::createSpriteFromBase64Cached(BODY_IMAGE, BODY_IMAGE_KEY);
    if (!_upperHalfCircle || !_body)
        return false;
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);

    // Shares the upper cap's texture and rectangle; the negative y scale turns it over, so it
    // hangs below the body's lower end.
    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle)
        return false;
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);

    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(kDefaultColor);
    // Needs all three sprites. It also shows the bar and starts the hide time, which the next two
    // lines undo so that a new bar begins hidden.
    onScrolled(Vec2::ZERO);
    ProtectedNode::setOpacity(0);
    _autoHideRemainingTime = 0.0f;
    // The bar is built upright; a quarter turn lays its length along the x axis.
    if (_direction == ScrollView::Direction::HORIZONTAL)
        setRotation(90.0f);
    return true;
}

void ScrollViewBar::onEnter()
{
    ProtectedNode::onEnter();
    // update() needs this to be called each frame; without it the bar would never fade.
    scheduleUpdate();
}

// Only stores the margins; the bar moves at the next onScrolled(). x and y swap roles with the
// direction.
void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner)
{
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginFromBoundary = positionFromCorner.x;
        _marginForLength = positionFromCorner.y;
    } else {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const
{
    if (_direction == ScrollView::Direction::VERTICAL)
        return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

// Scales from the images' own width: 6 on a 12 wide body gives 0.5. The lower cap gets the
// negative value to stay upside down.
void ScrollViewBar::setWidth(float width)
{
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const
{
    return _body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool enabled)
{
    _autoHideEnabled = enabled;
    if (!_autoHideEnabled) {
        // Shown for good, also when a fade was under way.
        _autoHideRemainingTime = 0.0f;
        ProtectedNode::setOpacity(_opacity);
    } else {
        ProtectedNode::setOpacity(0);
    }
}

void ScrollViewBar::updateLength(float length)
{
    // The body image is one pixel high, so the scale equals the length; the upper cap then moves
    // to the body's new end.
    const float ratio = length / _body->getTextureRect().size.height;
    _body->setScaleY(ratio);
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

void ScrollViewBar::onTouchBegan()
{
    if (_autoHideEnabled)
        _touching = true;
}

void ScrollViewBar::onTouchEnded()
{
    if (!_autoHideEnabled)
        return;
    _touching = false;
    if (_autoHideRemainingTime <= 0.0f)
        return;  // not showing
    // The fade begins anew from the full time when the finger lifts.
    _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary)
{
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        ProtectedNode::setOpacity(_opacity);
    }

    const bool vertical = _direction == ScrollView::Direction::VERTICAL;
    Layout* inner = _scrollView->getInnerContainer();
    const float contentMeasure = vertical ? inner->getContentSize().height : inner->getContentSize().width;
    const float viewMeasure = vertical ? _scrollView->getContentSize().height : _scrollView->getContentSize().width;
    const float out = vertical ? outOfBoundary.y : outOfBoundary.x;
    // Example: view 200, content 800, margin 20 and inner position -300 give length 160 * 200 /
    // 800 = 40, ratio 300 / 600 = 0.5 and place (200 - 40 - 40) * 0.5 + 20 = 80. Pulled 10 past an
    // edge, the length drops to 160 * 200 / 1000 = 32.
    const float position = vertical ? -inner->getPositionY() : -inner->getPositionX();

    // Shorter the more of the content lies outside the view, and much
    // shorter while the content is pulled past an edge.
    float lengthDenominator = contentMeasure;
    if (out != 0.0f)
        lengthDenominator += std::fabs(out) * kGettingShorterFactor;
    // (No content yet: no bar.)
    const float length = lengthDenominator > 0.0f
                             ? std::fabs(viewMeasure - 2.0f * _marginForLength) * viewMeasure / lengthDenominator
                             : 0.0f;

    float positionDenominator = contentMeasure - viewMeasure;
    if (out != 0.0f)
        positionDenominator += std::fabs(out);
    // Stays 0 when content and view are equally long, which avoids dividing by zero; the clamp
    // keeps the bar between its margins.
    float ratio = 0.0f;
    if (positionDenominator != 0.0f)
        ratio = std::max(0.0f, std::min(1.0f, position / positionDenominator));
    const float along = (viewMeasure - length - 2.0f * _marginForLength) * ratio + _marginForLength;

    updateLength(length);
    if (vertical)
        setPosition(_scrollView->getContentSize().width - _marginFromBoundary, along);
    else
        setPosition(along, _marginFromBoundary);
}

void ScrollViewBar::update(float dt)
{
    // A touch holds the countdown, and a time of zero means the bar is already hidden.
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching)
        return;
    _autoHideRemainingTime -= dt;
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        // With _opacity 102 and half the time left, the node gets 51.
        ProtectedNode::setOpacity(static_cast<uint8_t>(_opacity * (_autoHideRemainingTime / _autoHideTime)));
    }
}

}  // namespace ui
}  // namespace gx
