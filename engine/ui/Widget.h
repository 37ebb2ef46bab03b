// The base of the user-interface widgets.
#pragma once

namespace gx {
namespace ui {

// Declared here so that engine code can carry widget pointers (a focus
// event names the widget that loses the focus and the one that gets it)
// without depending on the widgets themselves.
class Widget;

}  // namespace ui
}  // namespace gx
