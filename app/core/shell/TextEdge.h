// Keeping a label's text before the right edge of what shows it (the
// screen, a table). Main thread only.
#pragma once

namespace gx {
class Label;
}  // namespace gx

namespace TextEdge {

// For an unscaled label anchored at its lower-left corner, at an x of its parent's
// space that shows what lies between 0 and `edge`: when its laid-out text
// would end past the edge (text aligned right in a box that reaches past
// it, as a paragraph that runs right to left aligns its start), the box
// narrows to end as far before the edge as it starts after 0, its height
// kept. A text that ends before the edge keeps its box. True when the box
// narrowed. Lays the text out (renders it) to see where it ends.
bool keepBefore(gx::Label* label, float edge);

}  // namespace TextEdge
