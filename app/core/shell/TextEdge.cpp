/*
 * Narrows a label's box when its text would cross an edge.
 */
#include "core/shell/TextEdge.h"

#include "text/Label.h"

namespace TextEdge {

bool keepBefore(gx::Label* label, float edge)
{
    if (!label)
        return false;
    const float x = label->getPositionX();
    if (x + label->getTextRect().getMaxX() <= edge)
        return false;
    // With x 40 and edge 1000 the box is 920 wide and ends at 960.
    const float width = edge - 2 * x;
    if (!(width > 0))
        return false;
    label->setDimensions(width, label->getDimensions().height);
    return true;
}

}  // namespace TextEdge
