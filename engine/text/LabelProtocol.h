// The interface of nodes that show a text.
#pragma once

#include <string>

namespace gx {

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;

    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace gx
