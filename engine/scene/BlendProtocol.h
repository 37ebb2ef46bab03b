// The interface of nodes whose blend function can be set.
#pragma once

#include "foundation/Types.h"

namespace gx {

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

}  // namespace gx
