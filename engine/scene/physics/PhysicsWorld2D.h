// The 2-D physics world a scene can own.
#pragma once

namespace gx {

// The name under which a node keeps its 2-D physics body component.
extern const char* const PHYSICS_BODY_COMPONENT_NAME;  // "PhysicsBody"

// A 2-D physics world: a scene owns at most one (setPhysicsWorld2D) and
// deletes it with itself. The engine has no 2-D simulation of its own; a
// subclass supplies one by overriding update. The scene calls update once per
// frame, before it renders, while automatic stepping is on.
//
// Main thread only.
class PhysicsWorld2D {
public:
    PhysicsWorld2D() = default;
    virtual ~PhysicsWorld2D() = default;

    // Advances the world by `delta` seconds. `userCall` is false when the
    // scene steps the world. The base world does nothing.
    virtual void update(float delta, bool userCall = false);

    // On by default.
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    bool isAutoStep() const { return _autoStep; }

private:
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    bool _autoStep = true;
};

}  // namespace gx
