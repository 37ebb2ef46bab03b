// Ties a node to a body of the 3-D physics world.
#pragma once

#include "foundation/Mat4.h"
#include "foundation/Quaternion.h"
#include "foundation/Vec3.h"
#include "scene/Component.h"

namespace gx {

class DynamicsWorld3D;
class PhysicsBody3D;

// A component that keeps its owner and a physics body together: before each
// step the body takes the node's world transform (scale removed), after it
// the node takes the body's. An offset transform places the body relative to
// the node. While its owner is in a scene that carries a 3-D physics world,
// the component is registered with that world (and adds its body to it).
class BodySyncComponent3D : public Component {
public:
    enum SyncFlag : unsigned {
        NONE = 0,
        NODE_TO_PHYSICS = 1,  // the node drives the body, before the step
        PHYSICS_TO_NODE = 2,  // the body drives the node, after the step
        NODE_AND_NODE = NODE_TO_PHYSICS | PHYSICS_TO_NODE,
    };

    // The name under which the owner keeps the component.
    static const char* const COMPONENT_NAME;  // "BodySyncComponent3D"

    // A component for `body` (retained), with the body placed at
    // `translateInNode` and `rotInNode` in the node's space. Syncs both ways.
    static BodySyncComponent3D* create(PhysicsBody3D* body, const Vec3& translateInNode = Vec3::ZERO,
                                       const Quaternion& rotInNode = Quaternion::IDENTITY);

    ~BodySyncComponent3D() override;

    void setPhysicsBody(PhysicsBody3D* body);
    PhysicsBody3D* getPhysicsBody() const { return _body; }

    // The body's place in the node's space.
    void setTransformInPhysics(const Vec3& translateInNode, const Quaternion& rotInNode);

    void setSyncFlag(unsigned flag) { _syncFlag = flag; }
    unsigned getSyncFlag() const { return _syncFlag; }

    // Node to body (NODE_TO_PHYSICS); nothing without a body or an owner.
    void preSimulate();
    // Body to node (PHYSICS_TO_NODE); nothing without a body or an owner.
    void postSimulate();

    // The world the component is registered with, or null.
    DynamicsWorld3D* getWorld() const { return _world; }

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

protected:
    BodySyncComponent3D();

private:
    friend class DynamicsWorld3D;

    void registerWithScene();
    void unregister();

    PhysicsBody3D* _body = nullptr;
    unsigned _syncFlag = NODE_AND_NODE;
    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
    DynamicsWorld3D* _world = nullptr;
};

}  // namespace gx
