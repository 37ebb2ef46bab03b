// The focus moving from one user-interface widget to another.
#pragma once

#include "foundation/Event.h"

namespace gx {

namespace ui {
class Widget;
}

// Carries the two widgets without reading or retaining them.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }
    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }

private:
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

}  // namespace gx
