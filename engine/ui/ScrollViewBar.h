// The scroll bar of the widget scroll view.
#pragma once

#include <cstdint>

#include "scene/ProtectedNode.h"
#include "ui/ScrollView.h"

namespace gx {

class Sprite;

namespace ui {

// A thin bar with round ends along the right (vertical) or bottom
// (horizontal) edge of its scroll view: its length tells how much of the
// content shows, its place where the view is, and it shrinks quickly while
// the content is pulled past an edge. Every scroll shows it; 0.2 s after the
// touch ends without scrolling it fades out over 0.2 s. It draws from two
// tiny images carried in the program.
class ScrollViewBar : public ProtectedNode {
public:
    // A bar of `parent` (not retained), VERTICAL or HORIZONTAL.
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    // The opacity the bar shows with (the node's own opacity fades).
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    uint8_t getOpacity() const override { return _opacity; }

    // The distance from the view's side edge and from both ends of the
    // scroll range, as (x, y) of a vertical bar's corner offset.
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    // Off: always shown. On: hidden until the next scroll.
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float seconds) { _autoHideTime = seconds; }
    float getAutoHideTime() const { return _autoHideTime; }

    // Places and sizes the bar for the content's position; shows it.
    virtual void onScrolled(const Vec2& outOfBoundary);
    // A touch went down on / left the scroll view.
    void onTouchBegan();
    void onTouchEnded();

    // The two images, as base64 PNG text.
    static const char* const HALF_CIRCLE_IMAGE;
    static const char* const HALF_CIRCLE_IMAGE_KEY;  // "/__halfCircleImage"
    static const char* const BODY_IMAGE;
    static const char* const BODY_IMAGE_KEY;  // "/__bodyImage"

protected:
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);

    void updateLength(float length);

    ScrollView* _scrollView;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

}  // namespace ui
}  // namespace gx
