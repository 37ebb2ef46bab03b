/*
 * Runs a linear blend on a progress timer: starting reads the present percentage, then updates
 * write values between it and the given end.
 */
#include "scene/actions/ActionProgressTimer.h"

#include <new>

#include "scene/ProgressTimer.h"

namespace gx {

ProgressTo* ProgressTo::create(float duration, float percentage)
{
    auto* action = new (std::nothrow) ProgressTo();
    return autoreleasedOrNull(action, action && action->initWithDuration(duration, percentage));
}

bool ProgressTo::initWithDuration(float duration, float percentage)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = percentage;
    return true;
}

ProgressTo* ProgressTo::clone() const
{
    // The start value is not carried over; the copy reads its own when it starts.
    return create(_duration, _to);
}

ProgressTo* ProgressTo::reverse() const
{
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        _from = timer->getPercentage();
}

void ProgressTo::update(float t)
{
    // With _from 20 and _to 80, t = 0.5 passes 50.
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target))
        timer->setPercentage(_from + (_to - _from) * t);
}

}  // namespace gx
