// A Ref-derived object that records its own deletion, for the tests of
// reference counting and the containers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/Ref.h"

namespace gxtest {

class RefProbe : public gx::Ref {
public:
    // `deleted` (optional) receives `name` when the probe is deleted.
    explicit RefProbe(std::string name = "", std::vector<std::string>* deleted = nullptr)
        : _name(std::move(name)), _deleted(deleted)
    {
    }
    ~RefProbe() override
    {
        if (onDelete)
            onDelete(this);
        if (_deleted)
            _deleted->push_back(_name);
    }

    const std::string& name() const { return _name; }
    // Runs inside the destructor, before the deletion is recorded.
    std::function<void(RefProbe*)> onDelete;

private:
    std::string _name;
    std::vector<std::string>* _deleted;
};

}  // namespace gxtest
