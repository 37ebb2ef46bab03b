/*
 * Copies transforms between a node and a physics body around each simulation step. preSimulate
 * builds the body's world transform from the node's and the offset; postSimulate undoes the offset
 * and the parent's transform to place the node. The physics world is found through the owner's
 * scene when the node enters it or the component is added to a running node, and is left again on
 * exit or removal.
 */
#include "scene/physics/Physics3DComponent.h"

#include <new>

#include "scene/Node.h"
#include "scene/physics/Physics3DWorld.h"
#include "scene/Scene.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "scene/physics/Physics3DHelper.h"

namespace gx {

const char* const BodySyncComponent3D::COMPONENT_NAME = "BodySyncComponent3D";

namespace {

// Removes the scale: each of the three axis columns gets unit length.
void normalizeAxes(Mat4* m)
{
    // The matrix is stored by columns, so column 0 is elements 0 to 2. An axis (2, 0, 0) becomes
    // (1, 0, 0); the translation in elements 12 to 14 is left alone.
    for (int column = 0; column < 3; ++column) {
        Vec3 axis(m->m[column * 4], m->m[column * 4 + 1], m->m[column * 4 + 2]);
        axis.normalize();
        m->m[column * 4] = axis.x;
        m->m[column * 4 + 1] = axis.y;
        m->m[column * 4 + 2] = axis.z;
    }
}

}  // namespace

BodySyncComponent3D::BodySyncComponent3D()
{
    _name = COMPONENT_NAME;
}

BodySyncComponent3D* BodySyncComponent3D::create(PhysicsBody3D* body, const Vec3& translateInNode,
                                                 const Quaternion& rotInNode)
{
    auto* component = new (std::nothrow) BodySyncComponent3D();
    if (!component)
        return nullptr;
    // The new component has no world yet, so this only retains the body.
    component->setPhysicsBody(body);
    component->setTransformInPhysics(translateInNode, rotInNode);
    component->autorelease();
    return component;
}

BodySyncComponent3D::~BodySyncComponent3D()
{
    if (_body)
        _body->release();
}

void BodySyncComponent3D::setPhysicsBody(PhysicsBody3D* body)
{
    if (body == _body)
        return;
    DynamicsWorld3D* world = _world;
    if (world) {
        // The world must take the component out while _body is still the old body, and put it back
        // once the new one is set. The extra reference keeps the component alive if the world's
        // was the last one.
        retain();
        world->removeBodySyncComponent(this);
    }
    if (body)
        body->retain();
    if (_body)
        _body->release();
    _body = body;
    if (world) {
        world->addBodySyncComponent(this);
        release();
    }
}

void BodySyncComponent3D::setTransformInPhysics(const Vec3& translateInNode, const Quaternion& rotInNode)
{
    Mat4 rotation;
    Mat4::createRotation(rotInNode, &rotation);
    Mat4 translation;
    Mat4::createTranslation(translateInNode, &translation);
    // The rotation applies first and the translation second, so the body's origin lies exactly at
    // translateInNode, however it is turned. The inverse is kept for postSimulate, which needs it
    // at each step.
    _transformInPhysics = translation * rotation;
    _invTransformInPhysics = _transformInPhysics.getInversed();
}

void BodySyncComponent3D::preSimulate()
{
    if (!(_syncFlag & NODE_TO_PHYSICS) || !_body || !_owner)
        return;
    Mat4 m = _owner->getNodeToWorldTransform();
    // Scale goes before the offset is applied, so the offset is in world units: a node at (5, 0,
    // 0) with scale 2 and offset (0, 1, 0) puts the body at (5, 1, 0), not (5, 2, 0).
    normalizeAxes(&m);
    m = m * _transformInPhysics;
    const btTransform transform = mat4ToBulletTransform(m);
    // A rigid body gets the transform through its motion state; a ghost object has none and is set
    // directly.
    if (btRigidBody* rigidBody = _body->getRigidBody()) {
        if (btMotionState* motionState = rigidBody->getMotionState())
            motionState->setWorldTransform(transform);
    } else if (btPairCachingGhostObject* ghost = _body->getGhostObject()) {
        // Setting the transform bumps the object's update revision.
        ghost->setWorldTransform(transform);
    }
}

void BodySyncComponent3D::postSimulate()
{
    if (!(_syncFlag & PHYSICS_TO_NODE) || !_body || !_owner)
        return;
    const btCollisionObject* object = _body->getCollisionObject();
    if (!object)
        return;
    Mat4 parent;
    if (Node* node = _owner->getParent())
        parent = node->getNodeToWorldTransform();
    Mat4 body = bulletTransformToMat4(object->getWorldTransform());
    normalizeAxes(&body);
    // Since body = parent * local * offset, local is found by cancelling the outer two. Without
    // rotation or scale, a parent at (10, 0, 0), a body at (13, 1, 0) and an offset of (0, 1, 0)
    // give (3, 0, 0).
    const Mat4 local = parent.getInversed() * body * _invTransformInPhysics;
    Vec3 translation;
    Quaternion rotation;
    // The scale is not asked for, so the node keeps its own.
    local.decompose(nullptr, &rotation, &translation);
    _owner->setPosition3D(translation);
    rotation.normalize();
    _owner->setRotationQuat(rotation);
}

void BodySyncComponent3D::registerWithScene()
{
    Scene* scene = sceneOf(_owner);
    DynamicsWorld3D* world = scene ? scene->getPhysics3DWorld() : nullptr;
    if (world)
        world->addBodySyncComponent(this);
}

void BodySyncComponent3D::unregister()
{
    if (_world)
        _world->removeBodySyncComponent(this);
}

void BodySyncComponent3D::onEnter()
{
    Component::onEnter();
    registerWithScene();
}

void BodySyncComponent3D::onExit()
{
    unregister();
    Component::onExit();
}

void BodySyncComponent3D::onAdd()
{
    Component::onAdd();
    if (_owner && _owner->isRunning())
        registerWithScene();
}

void BodySyncComponent3D::onRemove()
{
    unregister();
    Component::onRemove();
}

}  // namespace gx
