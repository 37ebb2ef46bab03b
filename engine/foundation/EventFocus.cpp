/*
 * Builds a focus event, storing both widget pointers under Type::FOCUS.
 */
#include "foundation/EventFocus.h"

namespace gx {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus)
{
}

}  // namespace gx
