#include "foundation/Touch.h"

#include "foundation/Director.h"
#include "foundation/EventListenerTouch.h"

namespace gx {

Touch::Touch() = default;

Touch::~Touch()
{
    // A listener that never heard this finger's end (it was paused, disabled
    // or the dispatcher was off) must not keep the pointer: the next finger
    // is likely to get the same address.
    EventListenerTouchOneByOne::forgetTouch(this);
}

Vec2 Touch::getLocation() const
{
    return Director::getInstance()->convertToGL(_point);
}

Vec2 Touch::getPreviousLocation() const
{
    return Director::getInstance()->convertToGL(_prevPoint);
}

Vec2 Touch::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

void Touch::updatePoint(int id, float x, float y, float force, float maxForce)
{
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    _curForce = force;
    _maxForce = maxForce;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

}  // namespace gx
