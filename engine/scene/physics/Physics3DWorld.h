// The 3-D physics world a scene can carry, over Bullet's rigid-body
// dynamics, and the bodies in it.
#pragma once

#include <functional>
#include <vector>

#include "foundation/Mat4.h"
#include "foundation/Ref.h"
#include "foundation/Vec3.h"

// Bullet's types, so that this header does not pull Bullet in.
class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btConstraintSolver;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btPairCachingGhostObject;
class btRigidBody;

namespace gx {

class BodySyncComponent3D;
class DynamicsWorld3D;
class Physics3DDebugDrawer;
class Renderer;

// One object of a DynamicsWorld3D: a rigid body (moved by the simulation)
// or a collider (a ghost object that only reports what it overlaps). The
// body owns its Bullet object, motion state and shape.
class PhysicsBody3D : public Ref {
public:
    enum class Kind { RIGID_BODY = 1, COLLIDER = 2 };

    // What the world reports for a contact between two objects.
    struct CollisionPoint {
        Vec3 localPositionOnA;
        Vec3 worldPositionOnA;
        Vec3 localPositionOnB;
        Vec3 worldPositionOnB;
        Vec3 worldNormalOnB;
    };
    struct CollisionInfo {
        PhysicsBody3D* objA = nullptr;
        PhysicsBody3D* objB = nullptr;
        std::vector<CollisionPoint> collisionPointList;
    };
    using CollisionCallback = std::function<void(const CollisionInfo&)>;

    // A rigid body of `mass` (0 makes it static) with `shape`, whose
    // ownership passes to the body, starting at `transform` (rotation and
    // translation; scale is not supported). Null when shape is null or mass
    // is negative; the shape is deleted then.
    static PhysicsBody3D* createRigidBody(float mass, btCollisionShape* shape, const Mat4& transform = Mat4::IDENTITY);
    // A collider with `shape` (owned by the body) at `transform`; it collides
    // with nothing but reports its overlaps. Null when shape is null.
    static PhysicsBody3D* createCollider(btCollisionShape* shape, const Mat4& transform = Mat4::IDENTITY);

    ~PhysicsBody3D() override;

    Kind getKind() const { return _kind; }
    // The Bullet rigid body (RIGID_BODY) or null.
    btRigidBody* getRigidBody() const { return _rigidBody; }
    // The Bullet ghost object (COLLIDER) or null.
    btPairCachingGhostObject* getGhostObject() const { return _ghostObject; }
    // The rigid body or the ghost object.
    btCollisionObject* getCollisionObject() const;

    // The world transform of the Bullet object.
    Mat4 getWorldTransform() const;
    void setWorldTransform(const Mat4& transform);

    void setCollisionCallback(const CollisionCallback& callback);
    const CollisionCallback& getCollisionCallback() const { return _collisionCallback; }

    // The world the body is in, or null.
    DynamicsWorld3D* getWorld() const { return _world; }

private:
    friend class DynamicsWorld3D;
    PhysicsBody3D() = default;

    Kind _kind = Kind::RIGID_BODY;
    btRigidBody* _rigidBody = nullptr;
    btPairCachingGhostObject* _ghostObject = nullptr;
    btCollisionShape* _shape = nullptr;
    CollisionCallback _collisionCallback;
    DynamicsWorld3D* _world = nullptr;
};

// A Bullet discrete dynamics world. A scene steps it once per frame before it
// renders (Scene::setPhysics3DWorld) and draws its debug lines when debug
// drawing is on. The world retains its bodies and the sync components that
// registered with it (they do so when their node enters the scene).
//
// Main thread only.
class DynamicsWorld3D : public Ref {
public:
    // Sub-steps of the simulation, in seconds, and at most this many per step.
    static constexpr float FIXED_TIME_STEP = 0.016666668f;
    static constexpr int MAX_SUB_STEPS = 3;

    // A world with the given gravity; null when it cannot be made.
    static DynamicsWorld3D* create(const Vec3& gravity = Vec3(0.0f, -9.8f, 0.0f));

    ~DynamicsWorld3D() override;

    // Adds the body (retained) to the simulation. False when it is null or
    // already in a world.
    bool addPhysicsBody(PhysicsBody3D* body);
    // Takes the body out (and drops the sync components that use it).
    void removePhysicsBody(PhysicsBody3D* body);
    void removeAllPhysicsBodies();
    const std::vector<PhysicsBody3D*>& getPhysicsBodies() const { return _objects; }

    // Sync components step their node with their body around each step.
    // Adding one also adds its body when that is in no world yet.
    void addBodySyncComponent(BodySyncComponent3D* component);
    void removeBodySyncComponent(BodySyncComponent3D* component);
    const std::vector<BodySyncComponent3D*>& getBodySyncComponents() const { return _components; }

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;

    // Debug drawing puts a line drawer into the Bullet world.
    void setDebugDrawEnable(bool enabled);
    // Whether the Bullet world has a debug drawer.
    bool isDebugDrawEnabled() const;

    // One step: the ghost-pair step, every component's node-to-body sync,
    // the simulation (at most MAX_SUB_STEPS sub-steps of FIXED_TIME_STEP),
    // every component's body-to-node sync, then the collision callbacks.
    void stepSimulate(float deltaTime);
    // Queues the debug lines of the world (when debug drawing is on).
    void debugDraw(Renderer* renderer);

    // Whether some body has a collision callback (recomputed after changes).
    bool needCollisionChecking();

    btDiscreteDynamicsWorld* getBulletWorld() const { return _btWorld; }

private:
    friend class PhysicsBody3D;

    DynamicsWorld3D() = default;
    bool init(const Vec3& gravity);

    void setGhostPairCallback();
    void collisionChecking();
    PhysicsBody3D* findBody(const btCollisionObject* object) const;
    void markCollisionCheckingDirty() { _collisionCheckingDirty = true; }

    btDefaultCollisionConfiguration* _collisionConfiguration = nullptr;
    btCollisionDispatcher* _dispatcher = nullptr;
    btBroadphaseInterface* _broadphase = nullptr;
    btConstraintSolver* _solver = nullptr;
    btDiscreteDynamicsWorld* _btWorld = nullptr;
    btGhostPairCallback* _ghostCallback = nullptr;

    std::vector<PhysicsBody3D*> _objects;
    std::vector<BodySyncComponent3D*> _components;
    bool _needCollisionChecking = false;
    bool _collisionCheckingDirty = false;
    bool _needGhostPairCallbackChecking = false;
    Physics3DDebugDrawer* _debugDrawer = nullptr;
};

}  // namespace gx
