// The layout managers: how a layout places its widget children.
#pragma once

#include <sys/types.h>

#include "foundation/Geometry.h"
#include "foundation/Ref.h"
#include "foundation/Vector.h"

namespace gx {

class Node;

namespace ui {

class LayoutManager;
class RelativeLayoutParameter;
class Widget;

// What a manager needs of the layout it arranges.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    // A new autoreleased manager for the layout's type, or null.
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// Places the children of a layout that carry the parameter it reads; sizes
// are bounding boxes (scale included).
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

// One column from the top: each child under the previous one, by margin
// and horizontal gravity.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearVerticalLayoutManager() = default;
};

// One row from the left: each child right of the previous one, by margin
// and vertical gravity.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    LinearHorizontalLayoutManager() = default;
};

// Each child aligned to the layout or to a named sibling; a child whose
// sibling is never placed (a cycle) keeps its position.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    RelativeLayoutManager() = default;

    // The widget children of the layout, their placed marks cleared.
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    // The sibling the current widget aligns to (and its parameter), or null.
    Widget* getRelativeWidget(Widget* widget);
    // The current widget's position before margins; false while its
    // sibling is not placed yet.
    bool calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void calculateFinalPositionWithRelativeAlign();

    ssize_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace ui
}  // namespace gx
