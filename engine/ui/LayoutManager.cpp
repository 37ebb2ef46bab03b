/*
 * Computes positions for a layout's widget children from the parameter each one carries; their
 * sizes are read but not changed. The two linear managers walk the children once and carry a
 * boundary from each placed child to the next, so child order decides the result. The relative
 * manager may need several passes, because a child aligned to a sibling has to wait until that
 * sibling is placed. Its methods share the current child, its position and the sibling's parameter
 * through members, and record finished children in _put. Children without the matching parameter
 * are skipped.
 */
#include "ui/LayoutManager.h"

#include <new>

#include "ui/LayoutParameter.h"
#include "ui/Widget.h"

namespace gx {
namespace ui {

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;
using Gravity = LinearLayoutParameter::LinearGravity;

// The widget child's linear parameter, or null.
LinearLayoutParameter* linearParameter(Node* node)
{
    // Null both for a node that is no widget and for a widget with another kind of parameter, so
    // callers skip either with one test and may cast the node to Widget otherwise.
    auto* widget = dynamic_cast<Widget*>(node);
    return widget ? dynamic_cast<LinearLayoutParameter*>(widget->getLayoutParameter()) : nullptr;
}

}  // namespace

// --- linear ---

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create()
{
    auto* manager = new (std::nothrow) LinearVerticalLayoutManager();
    return autoreleasedOrNull(manager, manager != nullptr);
}

// In a layout 300 high, a first child 40 high with anchor 0.5, top margin 10 and bottom margin 5
// gets y 300 - 20 - 10 = 270, and the next child starts from 270 - 20 - 5 = 245. Nothing stops the
// column from running below the layout's bottom edge.
void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* element : elements) {
        LinearLayoutParameter* parameter = linearParameter(element);
        if (!parameter)
            continue;
        auto* child = static_cast<Widget*>(element);
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        // Left alignment is the default, and gravities meant for the other axis end up here too.
        float x = anchor.x * size.width;
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity()) {
        case Gravity::RIGHT:
            x = layoutSize.width - (1.0f - anchor.x) * size.width;
            break;
        case Gravity::CENTER_HORIZONTAL:
            x = layoutSize.width / 2.0f - size.width * (0.5f - anchor.x);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(x, y);
        topBoundary = child->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create()
{
    auto* manager = new (std::nothrow) LinearHorizontalLayoutManager();
    return autoreleasedOrNull(manager, manager != nullptr);
}

// The vertical scheme with x as the running axis: of two children 50 and 30 wide, with right
// margin 10 on the first and left margin 5 on the second, the second's left edge is at 50 + 10 + 5
// = 65.
void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout)
{
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* element : elements) {
        LinearLayoutParameter* parameter = linearParameter(element);
        if (!parameter)
            continue;
        auto* child = static_cast<Widget*>(element);
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        float x = leftBoundary + anchor.x * size.width;
        float y = layoutSize.height - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity()) {
        case Gravity::BOTTOM:
            y = anchor.y * size.height;
            break;
        case Gravity::CENTER_VERTICAL:
            y = layoutSize.height / 2.0f - size.height * (0.5f - anchor.y);
            break;
        default:
            break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(x, y);
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

// --- relative ---

RelativeLayoutManager* RelativeLayoutManager::create()
{
    auto* manager = new (std::nothrow) RelativeLayoutManager();
    return autoreleasedOrNull(manager, manager != nullptr);
}

// The placed marks live in the parameters and outlast a run; one left set would make doLayout skip
// its child. The count includes widgets without a relative parameter, which at most allows some
// extra passes.
Vector<Widget*> RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout)
{
    Vector<Widget*> widgets;
    for (Node* element : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(element);
        if (!widget)
            continue;
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter()))
            parameter->_put = false;
        widgets.pushBack(widget);
    }
    _unlayoutChildCount = static_cast<ssize_t>(widgets.size());
    return widgets;
}

// The first sibling with the name wins when several share it. _relativeWidgetLP is reset first so
// that nothing from an earlier child remains when no sibling is found. The widget must carry a
// relative parameter, which doLayout checks beforehand.
Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget)
{
    _relativeWidgetLP = nullptr;
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty())
        return nullptr;
    for (Widget* sibling : _widgetChildren) {
        auto* siblingParameter = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (siblingParameter && siblingParameter->getRelativeName() == name) {
            _relativeWidgetLP = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

// Returns false only when the child has to wait for its sibling. True does not mean a sibling was
// found: without one the position stays at (0, 0), and margins are still added to it.
bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout)
{
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getBoundingBox().size;
    const float w = cs.width;
    const float h = cs.height;
    const Size layoutSize = layout->getLayoutContentSize();
    const float W = layoutSize.width;
    const float H = layoutSize.height;
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Align align = parameter->getAlign();

    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    const int code = static_cast<int>(align);
    if (code >= 1 && code <= 9) {
        // In the layout: columns left, centre, right; rows top, centre,
        // bottom.
        const int column = (code - 1) % 3;
        // Codes 1 to 9 form a grid read row by row: code 6 gives column 2 and row 1, the right
        // side at mid height. There a 50 by 20 widget with anchor 0.5 in a 200 by 100 layout lands
        // at (175, 50).
        const int row = (code - 1) / 3;
        const float xs[3] = {ap.x * w, W / 2.0f - (0.5f - ap.x) * w, W - (1.0f - ap.x) * w};
        const float ys[3] = {H - (1.0f - ap.y) * h, H / 2.0f - (0.5f - ap.y) * h, ap.y * h};
        _finalPositionX = xs[column];
        _finalPositionY = ys[row];
        return true;
    }
    if (code == 0) {
        _finalPositionX = ap.x * w;
        _finalPositionY = H - (1.0f - ap.y) * h;
        return true;
    }
    if (code < 0 || code > 21)
        return true;

    Widget* relative = getRelativeWidget(_widget);
    if (!relative)
        return true;
    // The sibling's edges are final only once it is placed; reading them sooner would align to an
    // old position. A widget that names itself stays unplaced for the whole run.
    if (_relativeWidgetLP && !_relativeWidgetLP->_put)
        return false;

    const float L = relative->getLeftBoundary();
    const float R = relative->getRightBoundary();
    const float T = relative->getTopBoundary();
    const float B = relative->getBottomBoundary();
    const Size rs = relative->getBoundingBox().size;
    switch (align) {
    case Align::LOCATION_ABOVE_LEFTALIGN:
        _finalPositionX = L + ap.x * w;
        _finalPositionY = T + ap.y * h;
        break;
    case Align::LOCATION_ABOVE_CENTER:
        // Lines up the two centres: a sibling from x 40, 100 wide, has its centre at 90, so a
        // widget 20 wide with anchor 0 goes to 40 + 50 + 0 - 10 = 80.
        _finalPositionX = L + rs.width / 2.0f + ap.x * w - w / 2.0f;
        _finalPositionY = T + ap.y * h;
        break;
    case Align::LOCATION_ABOVE_RIGHTALIGN:
        _finalPositionX = R - (1.0f - ap.x) * w;
        _finalPositionY = T + ap.y * h;
        break;
    case Align::LOCATION_LEFT_OF_TOPALIGN:
        _finalPositionX = L - (1.0f - ap.x) * w;
        _finalPositionY = T - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_LEFT_OF_CENTER:
        _finalPositionX = L - (1.0f - ap.x) * w;
        _finalPositionY = B + rs.height / 2.0f + ap.y * h - h / 2.0f;
        break;
    case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
        _finalPositionX = L - (1.0f - ap.x) * w;
        _finalPositionY = B + ap.y * h;
        break;
    case Align::LOCATION_RIGHT_OF_TOPALIGN:
        _finalPositionX = R + ap.x * w;
        _finalPositionY = T - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_RIGHT_OF_CENTER:
        _finalPositionX = R + ap.x * w;
        _finalPositionY = B + rs.height / 2.0f + ap.y * h - h / 2.0f;
        break;
    case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
        _finalPositionX = R + ap.x * w;
        _finalPositionY = B + ap.y * h;
        break;
    case Align::LOCATION_BELOW_LEFTALIGN:
        _finalPositionX = L + ap.x * w;
        _finalPositionY = B - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_BELOW_CENTER:
        _finalPositionX = L + rs.width / 2.0f + ap.x * w - w / 2.0f;
        _finalPositionY = B - (1.0f - ap.y) * h;
        break;
    case Align::LOCATION_BELOW_RIGHTALIGN:
        _finalPositionX = R - (1.0f - ap.x) * w;
        _finalPositionY = B - (1.0f - ap.y) * h;
        break;
    default:
        break;
    }
    return true;
}

// Adjusts the position just computed for the same widget, so it must follow
// calculateFinalPositionWithRelativeWidget.
void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign()
{
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(_widget->getLayoutParameter());
    const Margin& m = parameter->getMargin();
    // Which margins apply: +left, -right, -top, +bottom.
    enum : unsigned { LEFT = 1, RIGHT = 2, TOP = 4, BOTTOM = 8 };
    // Indexed by the alignment code, so the rows must keep the enum's order. A margin counts on
    // the side facing the reference: above a sibling it is the bottom margin, which lifts the
    // widget.
    static const unsigned kMargins[22] = {
        LEFT | TOP,      // NONE
        LEFT | TOP,      // PARENT_TOP_LEFT
        TOP,             // PARENT_TOP_CENTER_HORIZONTAL
        RIGHT | TOP,     // PARENT_TOP_RIGHT
        LEFT,            // PARENT_LEFT_CENTER_VERTICAL
        0,               // CENTER_IN_PARENT
        RIGHT,           // PARENT_RIGHT_CENTER_VERTICAL
        LEFT | BOTTOM,   // PARENT_LEFT_BOTTOM
        BOTTOM,          // PARENT_BOTTOM_CENTER_HORIZONTAL
        RIGHT | BOTTOM,  // PARENT_RIGHT_BOTTOM
        LEFT | BOTTOM,   // LOCATION_ABOVE_LEFTALIGN
        BOTTOM,          // LOCATION_ABOVE_CENTER
        RIGHT | BOTTOM,  // LOCATION_ABOVE_RIGHTALIGN
        RIGHT | TOP,     // LOCATION_LEFT_OF_TOPALIGN
        RIGHT,           // LOCATION_LEFT_OF_CENTER
        RIGHT | BOTTOM,  // LOCATION_LEFT_OF_BOTTOMALIGN
        LEFT | TOP,      // LOCATION_RIGHT_OF_TOPALIGN
        LEFT,            // LOCATION_RIGHT_OF_CENTER
        LEFT | BOTTOM,   // LOCATION_RIGHT_OF_BOTTOMALIGN
        LEFT | TOP,      // LOCATION_BELOW_LEFTALIGN
        TOP,             // LOCATION_BELOW_CENTER
        RIGHT | TOP,     // LOCATION_BELOW_RIGHTALIGN
    };
    const int code = static_cast<int>(parameter->getAlign());
    if (code < 0 || code > 21)
        return;
    const unsigned margins = kMargins[code];
    if (margins & LEFT)
        _finalPositionX += m.left;
    if (margins & RIGHT)
        _finalPositionX -= m.right;
    if (margins & TOP)
        _finalPositionY -= m.top;
    if (margins & BOTTOM)
        _finalPositionY += m.bottom;
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout)
{
    _widgetChildren = getAllWidgets(layout);
    // Each pass places at least one waiting child unless the rest hang on a cycle, so as many
    // passes as widgets suffice. If A waits for B and B for C, listed in that order, the passes
    // place C, then B, then A.
    for (ssize_t pass = _unlayoutChildCount; pass > 0; --pass) {
        for (Widget* child : _widgetChildren) {
            _widget = child;
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (!parameter || parameter->_put)
                continue;
            if (!calculateFinalPositionWithRelativeWidget(layout))
                continue;
            calculateFinalPositionWithRelativeAlign();
            child->setPosition(_finalPositionX, _finalPositionY);
            parameter->_put = true;
        }
    }
    // These members serve one run only; clearing them leaves no pointers to children behind.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace ui
}  // namespace gx
