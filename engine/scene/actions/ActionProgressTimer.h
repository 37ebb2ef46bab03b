// Actions that drive a progress timer's percentage.
#pragma once

#include "scene/actions/ActionInterval.h"

namespace gx {

// Moves a progress timer's percentage from its value at the start to a given
// one. A target that is not a progress timer is left alone.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percentage);

    bool initWithDuration(float duration, float percentage);

    ProgressTo* clone() const override;
    // Null.
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

}  // namespace gx
