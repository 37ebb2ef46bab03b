// One finger, from the moment it goes down until it lifts.
#pragma once

#include "foundation/Ref.h"
#include "foundation/Vec2.h"

namespace gx {

// Points are stored in view coordinates: points of the GL view with the
// origin at the top left and y growing downward. The GL view owns its
// touches; the same object comes with every event of its finger.
class Touch : public Ref {
public:
    Touch();
    // A touch that goes away leaves every single-touch listener's list of
    // claimed touches.
    ~Touch() override;

    // The slot (0 to 14) the GL view gave the finger.
    int getId() const { return _id; }

    // The current point as stored.
    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // The current / previous point in GL coordinates (origin at the bottom
    // left, design-resolution points), through the director's conversion.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    // getLocation() - getPreviousLocation().
    Vec2 getDelta() const;

    // 0 when the device reports no force.
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

    // Stores a new point (view coordinates) for the finger in slot `id`; the
    // old point becomes the previous one. The first point is also the start
    // and the previous point, so the first delta is zero.
    void updatePoint(int id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

}  // namespace gx
