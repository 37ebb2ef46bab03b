/*
 * Wraps Bullet objects in reference-counted bodies and steps them in a world that retains both the
 * bodies and the sync components. A body is built around one Bullet object and then enters through
 * addPhysicsBody, which sets its back pointer; removal undoes this. Changes to membership or
 * callbacks are noted in dirty flags, which the next stepSimulate settles before it relies on
 * them. Contacts are read from Bullet's manifolds after the step and passed to the callbacks of
 * the bodies involved.
 */
#include "scene/physics/Physics3DWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <new>

#include "scene/physics/Physics3DComponent.h"
#include "scene/physics/Physics3DDebugDrawer.h"
#include "scene/physics/Physics3DHelper.h"

namespace gx {

// --- PhysicsBody3D --------------------------------------------------------------

PhysicsBody3D* PhysicsBody3D::createRigidBody(float mass, btCollisionShape* shape, const Mat4& transform)
{
    if (!shape)
        return nullptr;
    // Written as a negated comparison so that a NaN mass, for which >= is false, is refused
    // together with negative ones. Ownership of the shape has already passed, hence the delete.
    if (!(mass >= 0.0f)) {
        delete shape;
        return nullptr;
    }
    auto* body = new (std::nothrow) PhysicsBody3D();
    if (!body) {
        delete shape;
        return nullptr;
    }
    body->_kind = Kind::RIGID_BODY;
    body->_shape = shape;
    btVector3 inertia(0, 0, 0);
    // Bullet treats mass 0 as static, and such a body keeps zero inertia. A moving body needs the
    // shape's inertia, or contacts could not turn it.
    if (mass > 0.0f)
        shape->calculateLocalInertia(mass, inertia);
    auto* motionState = new btDefaultMotionState(mat4ToBulletTransform(transform));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motionState, shape, inertia);
    body->_rigidBody = new btRigidBody(info);
    body->_rigidBody->setUserPointer(body);
    body->autorelease();
    return body;
}

PhysicsBody3D* PhysicsBody3D::createCollider(btCollisionShape* shape, const Mat4& transform)
{
    if (!shape)
        return nullptr;
    auto* body = new (std::nothrow) PhysicsBody3D();
    if (!body) {
        delete shape;
        return nullptr;
    }
    body->_kind = Kind::COLLIDER;
    body->_shape = shape;
    body->_ghostObject = new btPairCachingGhostObject();
    body->_ghostObject->setCollisionShape(shape);
    body->_ghostObject->setWorldTransform(mat4ToBulletTransform(transform));
    // Bullet still finds contacts for an object with this flag, but its solver does not act on
    // them, so a collider can be reported without pushing anything.
    body->_ghostObject->setCollisionFlags(body->_ghostObject->getCollisionFlags() |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
    body->_ghostObject->setUserPointer(body);
    body->autorelease();
    return body;
}

// The motion state is reached through the rigid body, so it goes first; the shape goes last
// because the Bullet object points to it.
PhysicsBody3D::~PhysicsBody3D()
{
    if (_rigidBody) {
        delete _rigidBody->getMotionState();
        delete _rigidBody;
    }
    delete _ghostObject;
    delete _shape;
}

btCollisionObject* PhysicsBody3D::getCollisionObject() const
{
    if (_rigidBody)
        return _rigidBody;
    return _ghostObject;
}

Mat4 PhysicsBody3D::getWorldTransform() const
{
    const btCollisionObject* object = getCollisionObject();
    return object ? bulletTransformToMat4(object->getWorldTransform()) : Mat4::IDENTITY;
}

void PhysicsBody3D::setWorldTransform(const Mat4& transform)
{
    const btTransform t = mat4ToBulletTransform(transform);
    if (_rigidBody) {
        _rigidBody->setWorldTransform(t);
        if (_rigidBody->getMotionState())
            _rigidBody->getMotionState()->setWorldTransform(t);
        // The simulation skips a sleeping body, so it is woken to react to its new place. Its
        // velocities are not touched: a falling body goes on falling from there.
        _rigidBody->activate(true);
    } else if (_ghostObject) {
        _ghostObject->setWorldTransform(t);
    }
}

void PhysicsBody3D::setCollisionCallback(const CollisionCallback& callback)
{
    _collisionCallback = callback;
    // needCollisionChecking caches its answer, so a callback set or cleared while in a world must
    // mark it stale. Outside a world nothing is needed, because addPhysicsBody marks it.
    if (_world)
        _world->markCollisionCheckingDirty();
}

// --- DynamicsWorld3D ------------------------------------------------------------

DynamicsWorld3D* DynamicsWorld3D::create(const Vec3& gravity)
{
    auto* world = new (std::nothrow) DynamicsWorld3D();
    if (world && world->init(gravity)) {
        world->autorelease();
        return world;
    }
    delete world;
    return nullptr;
}

// The Bullet world does not own these parts, so the destructor deletes them. The ghost callback is
// only made here; setGhostPairCallback installs it.
bool DynamicsWorld3D::init(const Vec3& gravity)
{
    _collisionConfiguration = new btDefaultCollisionConfiguration();
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _broadphase = new btDbvtBroadphase();
    _solver = new btSequentialImpulseConstraintSolver();
    _btWorld = new btDiscreteDynamicsWorld(_dispatcher, _broadphase, _solver, _collisionConfiguration);
    _ghostCallback = new btGhostPairCallback();
    _btWorld->setGravity(vec3ToBulletVector3(gravity));
    return true;
}

DynamicsWorld3D::~DynamicsWorld3D()
{
    // The back pointer is cleared before the release, which may destroy the component, so that it
    // no longer refers to this dying world. Emptying the list also leaves removeAllPhysicsBodies
    // no components to search.
    for (BodySyncComponent3D* component : _components) {
        component->_world = nullptr;
        component->release();
    }
    _components.clear();
    removeAllPhysicsBodies();
    // The order matters: bodies are out first, the drawer is detached before it is deleted, and
    // the Bullet world goes before the broadphase and dispatcher that it still uses while being
    // destroyed.
    if (_btWorld)
        _btWorld->setDebugDrawer(nullptr);
    delete _debugDrawer;
    delete _btWorld;
    delete _ghostCallback;
    delete _solver;
    delete _broadphase;
    delete _dispatcher;
    delete _collisionConfiguration;
}

bool DynamicsWorld3D::addPhysicsBody(PhysicsBody3D* body)
{
    if (!body || body->_world || !_btWorld)
        return false;
    if (body->_rigidBody) {
        _btWorld->addRigidBody(body->_rigidBody);
    } else if (body->_ghostObject) {
        // The group is SensorTrigger and the mask leaves that group out, so two colliders never
        // pair with each other; a collider does pair with rigid bodies, whose default Bullet mask
        // includes sensors.
        _btWorld->addCollisionObject(body->_ghostObject, btBroadphaseProxy::SensorTrigger,
                                     btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
        _needGhostPairCallbackChecking = true;
    } else {
        return false;
    }
    body->retain();
    body->_world = this;
    _objects.push_back(body);
    _collisionCheckingDirty = true;
    return true;
}

void DynamicsWorld3D::removePhysicsBody(PhysicsBody3D* body)
{
    auto it = std::find(_objects.begin(), _objects.end(), body);
    if (it == _objects.end())
        return;
    // Components that sync this body go first.
    for (size_t i = _components.size(); i-- > 0;) {
        // Walking from the back keeps the indexes still to be visited valid when an entry is
        // erased.
        if (_components[i]->getPhysicsBody() == body)
            removeBodySyncComponent(_components[i]);
    }
    if (body->_rigidBody)
        _btWorld->removeRigidBody(body->_rigidBody);
    else if (body->_ghostObject)
        _btWorld->removeCollisionObject(body->_ghostObject);
    _objects.erase(std::find(_objects.begin(), _objects.end(), body));
    body->_world = nullptr;
    _needGhostPairCallbackChecking = true;
    _collisionCheckingDirty = true;
    body->release();
}

void DynamicsWorld3D::removeAllPhysicsBodies()
{
    while (!_objects.empty())
        removePhysicsBody(_objects.back());
}

void DynamicsWorld3D::addBodySyncComponent(BodySyncComponent3D* component)
{
    if (!component || component->_world == this)
        return;
    if (component->_world)
        component->_world->removeBodySyncComponent(component);
    PhysicsBody3D* body = component->getPhysicsBody();
    if (body && !body->getWorld())
        addPhysicsBody(body);
    component->retain();
    component->_world = this;
    _components.push_back(component);
}

void DynamicsWorld3D::removeBodySyncComponent(BodySyncComponent3D* component)
{
    auto it = std::find(_components.begin(), _components.end(), component);
    if (it == _components.end())
        return;
    _components.erase(it);
    component->_world = nullptr;
    component->release();
}

void DynamicsWorld3D::setGravity(const Vec3& gravity)
{
    _btWorld->setGravity(vec3ToBulletVector3(gravity));
}

Vec3 DynamicsWorld3D::getGravity() const
{
    return bulletVector3ToVec3(_btWorld->getGravity());
}

void DynamicsWorld3D::setDebugDrawEnable(bool enabled)
{
    if (enabled) {
        if (!_debugDrawer)
            _debugDrawer = new Physics3DDebugDrawer();
        _btWorld->setDebugDrawer(_debugDrawer);
    } else {
        _btWorld->setDebugDrawer(nullptr);
    }
}

bool DynamicsWorld3D::isDebugDrawEnabled() const
{
    return _btWorld && _btWorld->getDebugDrawer() != nullptr;
}

void DynamicsWorld3D::stepSimulate(float deltaTime)
{
    if (!_btWorld)
        return;
    // Must come before the simulation, which finds overlapping pairs and reports them to the ghost
    // objects through this callback.
    setGhostPairCallback();
    // Components may be released by the sync (a node leaving its scene):
    // walk a retained copy.
    std::vector<BodySyncComponent3D*> components = _components;
    for (BodySyncComponent3D* component : components)
        component->retain();
    for (BodySyncComponent3D* component : components)
        component->preSimulate();
    // Bullet saves up the time and spends it in fixed sub-steps. A frame of 0.01 s may run none; a
    // first frame of 0.11 s counts as six, of which three run and three are dropped, so after a
    // long frame the world lags behind.
    _btWorld->stepSimulation(deltaTime, MAX_SUB_STEPS, FIXED_TIME_STEP);
    for (BodySyncComponent3D* component : components)
        component->postSimulate();
    for (BodySyncComponent3D* component : components)
        component->release();
    if (needCollisionChecking())
        collisionChecking();
}

void DynamicsWorld3D::setGhostPairCallback()
{
    if (!_needGhostPairCallbackChecking)
        return;
    const bool hasCollider = std::any_of(_objects.begin(), _objects.end(), [](const PhysicsBody3D* body) {
        return body->getKind() == PhysicsBody3D::Kind::COLLIDER;
    });
    _btWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(
        hasCollider ? _ghostCallback : nullptr);
    _needGhostPairCallbackChecking = false;
}

bool DynamicsWorld3D::needCollisionChecking()
{
    if (_collisionCheckingDirty) {
        // Scanned again only after a change, so a world in which no body has a callback skips
        // reading the contacts at each step.
        _needCollisionChecking = std::any_of(_objects.begin(), _objects.end(), [](const PhysicsBody3D* body) {
            return static_cast<bool>(body->getCollisionCallback());
        });
        _collisionCheckingDirty = false;
    }
    return _needCollisionChecking;
}

PhysicsBody3D* DynamicsWorld3D::findBody(const btCollisionObject* object) const
{
    for (PhysicsBody3D* body : _objects) {
        if (body->getCollisionObject() == object)
            return body;
    }
    return nullptr;
}

void DynamicsWorld3D::collisionChecking()
{
    btDispatcher* dispatcher = _btWorld->getDispatcher();
    // Callbacks may change the world: gather first, then call.
    std::vector<PhysicsBody3D::CollisionInfo> collisions;
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int contacts = manifold->getNumContacts();
        if (contacts <= 0)
            continue;
        PhysicsBody3D* a = findBody(manifold->getBody0());
        PhysicsBody3D* b = findBody(manifold->getBody1());
        if (!a || !b)
            continue;
        if (!a->getCollisionCallback() && !b->getCollisionCallback())
            continue;
        // One record covers the whole manifold: a box resting on four contact points gives one
        // CollisionInfo with four entries. A is Bullet's body 0 and B its body 1, so a callback
        // must compare both pointers to find its own body.
        PhysicsBody3D::CollisionInfo info;
        info.objA = a;
        info.objB = b;
        for (int j = 0; j < contacts; ++j) {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            PhysicsBody3D::CollisionPoint cp;
            cp.localPositionOnA = bulletVector3ToVec3(point.m_localPointA);
            cp.worldPositionOnA = bulletVector3ToVec3(point.getPositionWorldOnA());
            cp.localPositionOnB = bulletVector3ToVec3(point.m_localPointB);
            cp.worldPositionOnB = bulletVector3ToVec3(point.getPositionWorldOnB());
            cp.worldNormalOnB = bulletVector3ToVec3(point.m_normalWorldOnB);
            info.collisionPointList.push_back(cp);
        }
        collisions.push_back(std::move(info));
    }
    // A callback may take bodies out of the world: keep every body reported
    // alive until all callbacks have run.
    for (const PhysicsBody3D::CollisionInfo& info : collisions) {
        info.objA->retain();
        info.objB->retain();
    }
    for (const PhysicsBody3D::CollisionInfo& info : collisions) {
        if (info.objA->getCollisionCallback()) {
            // A copy is called, since the callback may replace or clear itself through
            // setCollisionCallback and would otherwise destroy the function while it runs. The
            // test is made at call time, so a callback cleared by an earlier one is not run.
            auto callback = info.objA->getCollisionCallback();
            callback(info);
        }
        if (info.objB->getCollisionCallback()) {
            auto callback = info.objB->getCollisionCallback();
            callback(info);
        }
    }
    for (const PhysicsBody3D::CollisionInfo& info : collisions) {
        info.objA->release();
        info.objB->release();
    }
}

void DynamicsWorld3D::debugDraw(Renderer* renderer)
{
    if (!_debugDrawer || !isDebugDrawEnabled())
        return;
    // debugDrawWorld feeds its lines to the drawer, so the old ones are dropped first; otherwise
    // each frame would add to those of the frames before.
    _debugDrawer->clear();
    _btWorld->debugDrawWorld();
    _debugDrawer->draw(renderer);
}

}  // namespace gx
