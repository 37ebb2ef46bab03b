// What a tween drives: a named float value that changes over time.
#pragma once

#include <string>

namespace gx {

// Told each new value of the tweened quantity named `key`.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

}  // namespace gx
