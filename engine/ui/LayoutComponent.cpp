/*
 * Keeps a node's position and size in step with its parent, from margins or fractions remembered
 * in a component attached to the node. The percent setters can resize the owner at once and then
 * re-measure the margins, which refreshLayout later turns back into a position. refreshLayout and
 * WidgetUtils::doLayout call each other, so one call works its way down the tree through nodes
 * that carry an active component. A parent needs its new size before its children are refreshed,
 * since they compute from it.
 */
#include "ui/LayoutComponent.h"

#include <algorithm>
#include <new>

#include "scene/Node.h"
#include "ui/PageView.h"

namespace gx {
namespace ui {

LayoutComponent::LayoutComponent() = default;

LayoutComponent::~LayoutComponent() = default;

LayoutComponent* LayoutComponent::create()
{
    auto* component = new (std::nothrow) LayoutComponent();
    return autoreleasedOrNull(component, component && component->init());
}

bool LayoutComponent::init()
{
    if (!Component::init())
        return false;
    // WidgetUtils::doLayout looks the component up by this name, so under another name a layout
    // pass would skip it.
    setName(COMPONENT_NAME);
    return true;
}

void LayoutComponent::setPercentContentSizeEnabled(bool enabled)
{
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent)
{
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent)
{
    _percentWidth = percent;
    if (_usingPercentWidth && _owner && _owner->getParent()) {
        Size size = _owner->getContentSize();
        size.width = _owner->getParent()->getContentSize().width * _percentWidth;
        _owner->setContentSize(size);
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent)
{
    _percentHeight = percent;
    if (_usingPercentHeight && _owner && _owner->getParent()) {
        Size size = _owner->getContentSize();
        size.height = _owner->getParent()->getContentSize().height * _percentHeight;
        _owner->setContentSize(size);
        refreshVerticalMargin();
    }
}

// Measures from the owner's edges, not its anchor: in a parent 400 wide, an owner at x 100, 80
// wide, anchored at 0.5, spans 60 to 140, giving margins of 60 and 260. An owner that sticks out
// gets a negative margin.
void LayoutComponent::refreshHorizontalMargin()
{
    if (!_owner || !_owner->getParent())
        return;
    const float x = _owner->getPosition().x;
    const float anchor = _owner->getAnchorPoint().x;
    const float width = _owner->getContentSize().width;
    _leftMargin = x - anchor * width;
    _rightMargin = _owner->getParent()->getContentSize().width - (x + (1.0f - anchor) * width);
}

void LayoutComponent::refreshVerticalMargin()
{
    if (!_owner || !_owner->getParent())
        return;
    const float y = _owner->getPosition().y;
    const float anchor = _owner->getAnchorPoint().y;
    const float height = _owner->getContentSize().height;
    _bottomMargin = y - anchor * height;
    _topMargin = _owner->getParent()->getContentSize().height - (y + (1.0f - anchor) * height);
}

// Works out the two axes independently and writes position and size back together at the end. An
// inactive component also stops the pass from going below its owner.
void LayoutComponent::refreshLayout()
{
    if (!_actived || !_owner || !_owner->getParent())
        return;

    const Size parentSize = _owner->getParent()->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    Vec2 position = _owner->getPosition();
    Size size = _owner->getContentSize();

    switch (_horizontalEdge) {
    case HorizontalEdge::NONE:
        if (_usingStretchWidth && !_isPercentOnly) {
            size.width = parentSize.width * _percentWidth;
            position.x = _leftMargin + size.width * anchor.x;
        } else {
            // This branch still acts under _isPercentOnly, whereas the other edges then leave
            // their axis as it is.
            if (_usingPositionPercentX)
                position.x = parentSize.width * _positionPercentX;
            if (_usingPercentWidth)
                size.width = parentSize.width * _percentWidth;
        }
        break;
    case HorizontalEdge::LEFT:
        if (_isPercentOnly)
            break;
        if (_usingPercentWidth || _usingStretchWidth)
            size.width = parentSize.width * _percentWidth;
        position.x = _leftMargin + anchor.x * size.width;
        break;
    case HorizontalEdge::RIGHT:
        if (_isPercentOnly)
            break;
        if (_usingPercentWidth || _usingStretchWidth)
            size.width = parentSize.width * _percentWidth;
        // Puts the right edge at the remembered distance: parent 400, margin 20, width 100 and
        // anchor 0.5 give x 330, so the owner ends at 380.
        position.x = parentSize.width - (_rightMargin + (1.0f - anchor.x) * size.width);
        break;
    case HorizontalEdge::CENTER:
        if (_isPercentOnly)
            break;
        if (_usingStretchWidth) {
            // Holds both margins and lets the width give: margins of 60 and 260 in a parent of 500
            // leave 180. The clamp keeps the width from going negative when the parent is narrower
            // than the two margins.
            size.width = std::max(0.0f, parentSize.width - _leftMargin - _rightMargin);
            position.x = _leftMargin + anchor.x * size.width;
        } else {
            if (_usingPercentWidth)
                size.width = parentSize.width * _percentWidth;
            position.x = parentSize.width * _positionPercentX;
        }
        break;
    }

    switch (_verticalEdge) {
    case VerticalEdge::NONE:
        if (_usingStretchHeight && !_isPercentOnly) {
            size.height = parentSize.height * _percentHeight;
            position.y = _bottomMargin + size.height * anchor.y;
        } else {
            if (_usingPositionPercentY)
                position.y = parentSize.height * _positionPercentY;
            if (_usingPercentHeight)
                size.height = parentSize.height * _percentHeight;
        }
        break;
    case VerticalEdge::BOTTOM:
        if (_isPercentOnly)
            break;
        if (_usingPercentHeight || _usingStretchHeight)
            size.height = parentSize.height * _percentHeight;
        position.y = _bottomMargin + anchor.y * size.height;
        break;
    case VerticalEdge::TOP:
        if (_isPercentOnly)
            break;
        if (_usingPercentHeight || _usingStretchHeight)
            size.height = parentSize.height * _percentHeight;
        position.y = parentSize.height - (_topMargin + (1.0f - anchor.y) * size.height);
        break;
    case VerticalEdge::CENTER:
        if (_isPercentOnly)
            break;
        if (_usingStretchHeight) {
            size.height = std::max(0.0f, parentSize.height - _topMargin - _bottomMargin);
            position.y = _bottomMargin + anchor.y * size.height;
        } else {
            if (_usingPercentHeight)
                size.height = parentSize.height * _percentHeight;
            position.y = parentSize.height * _positionPercentY;
        }
        break;
    }

    // The new size has to be set before the calls below, because the children compute theirs from
    // it.
    _owner->setPosition(position);
    _owner->setContentSize(size);
    // A page view's pages are laid out in turn.
    if (auto* pageView = dynamic_cast<PageView*>(_owner)) {
        pageView->forceDoLayout();
        for (Widget* item : pageView->getItems())
            WidgetUtils::doLayout(item);
    } else {
        WidgetUtils::doLayout(_owner);
    }
}

// --- WidgetUtils ---

void WidgetUtils::doLayout(Node* root)
{
    if (!root)
        return;
    for (Node* child : root->getChildren()) {
        if (!child->getParent())
            continue;
        // A child without the component is not descended into, so components deeper under it are
        // not reached from here.
        if (auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME)))
            component->refreshLayout();
    }
}

Rect WidgetUtils::restrictCapInsetRect(const Rect& capInsets, const Size& textureSize)
{
    // Each axis is handled alone: insets 30 by 30 on a texture 20 by 50 become a 1-wide centre at
    // x 10, while y and the height stay.
    Rect insets = capInsets;
    if (textureSize.width < insets.size.width) {
        insets.origin.x = textureSize.width / 2.0f;
        insets.size.width = textureSize.width > 0.0f ? 1.0f : 0.0f;
    }
    if (textureSize.height < insets.size.height) {
        insets.origin.y = textureSize.height / 2.0f;
        insets.size.height = textureSize.height > 0.0f ? 1.0f : 0.0f;
    }
    return insets;
}

}  // namespace ui
}  // namespace gx
