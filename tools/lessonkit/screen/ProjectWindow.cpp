// The screen painter: the project window.
#include "tools/lessonkit/screen/Painter.h"

#include <string>

#include "tools/lessonkit/screen/Drawing.h"

namespace lessonkit::screen {

// Paints the project window back to front from the lesson's state: the white base and toolbar
// first, then the navigator, editor, debug area and right-hand panes, and last the sheet, so that
// it lies over everything drawn before it.
void Painter::projectWindow()
{
    fillRect(_cr, Rect{0, kMenuBarHeight, kDesignWidth, kDesignHeight - kMenuBarHeight}, 0xFFFFFF);
    toolbar();
    const bool nav = get("navigator") != "hidden";
    const std::string right = get("right");
    // The editor takes what the panes leave: its right edge is the left edge of the leftmost open
    // pane, or the full width when `right` names none.
    const double editorLeft = nav ? kNavigatorWidth : 0;
    const double editorRight = right == "canvas"      ? kCanvasLeft
                               : right == "inspector" ? kInspectorLeft
                               : right == "both"      ? kBothCanvasLeft
                                                      : kDesignWidth;
    if (nav)
        navigator();
    const bool debug = get("debug") == "shown";
    editor(editorLeft, editorRight, debug ? kDebugTop : kDesignHeight);
    if (debug)
        debugArea(editorLeft, editorRight);
    if (right == "canvas")
        canvas(kCanvasLeft, kDesignWidth);
    else if (right == "inspector")
        inspector(kInspectorLeft, kDesignWidth);
    else if (right == "both") {
        canvas(kBothCanvasLeft, kInspectorLeft);
        inspector(kInspectorLeft, kDesignWidth);
    }
    const std::string sheet = get("sheet");
    if (sheet != "none")
        sheetWindow(sheet);
}

}  // namespace lessonkit::screen
