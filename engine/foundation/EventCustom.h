// A named event; its name is also the id of the listeners that receive it.
#pragma once

#include <string>

#include "foundation/Event.h"

namespace gx {

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    const std::string& getEventName() const { return _eventName; }

    // Untyped data for the listeners; not owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

private:
    void* _userData = nullptr;
    std::string _eventName;
};

}  // namespace gx
