// A component that keeps a node's place and size in its parent as margins
// or fractions, and helpers for widget layouts.
#pragma once

#include <cstdint>

#include "foundation/Geometry.h"
#include "scene/Component.h"

namespace gx {

class Node;

namespace ui {

// Attached under the name "__ui_layout". refreshLayout re-applies the
// remembered margins or fractions against the parent's current size, by
// the horizontal and vertical edge the node keeps to.
class LayoutComponent : public Component {
public:
    enum class HorizontalEdge : int32_t {
        NONE = 0,
        LEFT = 1,
        RIGHT = 2,
        CENTER = 3,
    };
    enum class VerticalEdge : int32_t {
        NONE = 0,
        BOTTOM = 1,
        TOP = 2,
        CENTER = 3,
    };

    static constexpr const char* COMPONENT_NAME = "__ui_layout";

    static LayoutComponent* create();
    ~LayoutComponent() override;

    bool init() override;

    void setHorizontalEdge(HorizontalEdge edge) { _horizontalEdge = edge; }
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalEdge edge) { _verticalEdge = edge; }
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }

    // Both percent switches at once.
    void setPercentContentSizeEnabled(bool enabled);
    // setPercentWidth (x), then setPercentHeight (y).
    void setPercentContentSize(const Vec2& percent);
    // Stores the fraction; while it is used and the owner has a parent, the
    // owner's width (height) becomes that share of the parent's and the
    // margins are taken again.
    void setPercentWidth(float percent);
    void setPercentHeight(float percent);
    float getPercentWidth() const { return _percentWidth; }
    float getPercentHeight() const { return _percentHeight; }

    // The margins from the owner's current place in its parent.
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    float getLeftMargin() const { return _leftMargin; }
    float getRightMargin() const { return _rightMargin; }
    float getBottomMargin() const { return _bottomMargin; }
    float getTopMargin() const { return _topMargin; }

    void setActiveEnabled(bool enabled) { _actived = enabled; }
    bool isActiveEnabled() const { return _actived; }

    // Places and sizes the owner in its parent, then lays out what is below
    // it.
    void refreshLayout();

protected:
    LayoutComponent();

    HorizontalEdge _horizontalEdge = HorizontalEdge::NONE;
    VerticalEdge _verticalEdge = VerticalEdge::NONE;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _actived = true;
    bool _isPercentOnly = false;
};

// Helpers of the widget layouts.
class WidgetUtils {
public:
    // Refreshes the layout component of every child of `root` that has one.
    static void doLayout(Node* root);
    // Cap insets that fit a texture: on an axis where the texture is
    // smaller than the insets, the centre becomes 1 point at half the
    // texture (0 for a texture of no size).
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
};

}  // namespace ui
}  // namespace gx
