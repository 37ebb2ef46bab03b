#include "scene/physics/PhysicsWorld2D.h"

namespace gx {

const char* const PHYSICS_BODY_COMPONENT_NAME = "PhysicsBody";

void PhysicsWorld2D::update(float /*delta*/, bool /*userCall*/) {}

}  // namespace gx
