/*
 * Ties a scene node to an agent in a recastnavigation crowd. Entering a scene hands the agent to
 * the scene's navigation mesh, and leaving takes it back. Requests such as a move are stored
 * behind a flag until preUpdate passes them to the crowd, which then moves in the mesh's update;
 * postUpdate brings the result back to the node. The sync flags decide which of the two directions
 * run, and without a mesh or with a negative agent ID neither does.
 */
#include "scene/physics/NavMeshAgent.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/Mat4.h"
#include "foundation/Quaternion.h"
#include "scene/physics/NavMesh.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace gx {

const char* const NavigationAgent::COMPONENT_NAME = "NavigationAgent";

namespace {

// Velocities at or below this (in every component) leave the orientation.
constexpr float kOrientationSpeed = 0.3f;

// A node without a parent gets the identity, so its local space counts as world space.
Mat4 parentToWorld(Node* node)
{
    Node* parent = node->getParent();
    return parent ? parent->getNodeToWorldTransform() : Mat4::IDENTITY;
}

void toDetour(const NavigationAgentParam& p, void* userData, dtCrowdAgentParams* params)
{
    // A field not assigned below reaches the crowd as zero instead of an indeterminate value.
    std::memset(params, 0, sizeof(*params));
    params->radius = p.radius;
    params->height = p.height;
    params->maxAcceleration = p.maxAcceleration;
    params->maxSpeed = p.maxSpeed;
    params->collisionQueryRange = p.collisionQueryRange;
    params->pathOptimizationRange = p.pathOptimizationRange;
    params->separationWeight = p.separationWeight;
    params->updateFlags = p.updateFlags;
    params->obstacleAvoidanceType = p.obstacleAvoidanceType;
    params->queryFilterType = p.queryFilterType;
    params->userData = userData;
}

}  // namespace

NavigationAgent::NavigationAgent()
{
    _name = COMPONENT_NAME;
}

NavigationAgent* NavigationAgent::create(const NavigationAgentParam& param)
{
    auto* agent = new (std::nothrow) NavigationAgent();
    if (!agent)
        return nullptr;
    agent->_param = param;
    agent->autorelease();
    return agent;
}

NavigationAgent::~NavigationAgent() = default;

void NavigationAgent::setParam(const NavigationAgentParam& param)
{
    _param = param;
    _needsUpdateParam = true;
}

// Nothing reaches the crowd here. A second call before the next preUpdate replaces both the
// destination and the callback of the first.
void NavigationAgent::move(const Vec3& destination, const MoveCallback& callback)
{
    _destination = destination;
    _moveCallback = callback;
    _needsMove = true;
}

// In world space. Zero also stands for "not in a crowd", so a caller cannot tell that from an
// agent at the origin.
Vec3 NavigationAgent::getCurrentPosition() const
{
    if (!_navMesh || _agentID < 0)
        return Vec3::ZERO;
    const dtCrowdAgent* ag = _navMesh->getCrowd()->getAgent(_agentID);
    return ag ? Vec3(ag->npos[0], ag->npos[1], ag->npos[2]) : Vec3::ZERO;
}

Vec3 NavigationAgent::getVelocity() const
{
    if (!_navMesh || _agentID < 0)
        return Vec3::ZERO;
    const dtCrowdAgent* ag = _navMesh->getCrowd()->getAgent(_agentID);
    return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3::ZERO;
}

void NavigationAgent::preUpdate(float deltaTime)
{
    if (_state != STATE_NONE) {
        _totalTimeAfterMove += deltaTime;
        if (_moveCallback) {
            // The copy keeps the running function alive if it calls move(), which assigns
            // _moveCallback. The mesh and ID are tested only afterwards, as the callback may
            // change them.
            auto callback = _moveCallback;
            callback(this, _totalTimeAfterMove);
        }
    }
    if (!_navMesh || _agentID < 0)
        return;
    dtCrowd* crowd = _navMesh->getCrowd();
    if ((_syncFlag & NODE_TO_AGENT) && _owner) {
        const Mat4 world = _owner->getNodeToWorldTransform();
        if (dtCrowdAgent* ag = crowd->getEditableAgent(_agentID)) {
            ag->npos[0] = world.m[12];
            ag->npos[1] = world.m[13];
            ag->npos[2] = world.m[14];
        }
        if (_needsUpdateParam) {
            dtCrowdAgentParams params;
            toDetour(_param, this, &params);
            crowd->updateAgentParameters(_agentID, &params);
            _needsUpdateParam = false;
        }
    }
    dtNavMeshQuery* query = _navMesh->getNavMeshQuery();
    // During an off-mesh connection the request stays pending, and a later frame issues it.
    if (_needsMove && crowd && query && _state != STATE_OFF_MESH) {
        _state = STATE_MOVING;
        _totalTimeAfterMove = 0.0f;
        const float destination[3] = {_destination.x, _destination.y, _destination.z};
        dtPolyRef ref = 0;
        float nearest[3] = {0.0f, 0.0f, 0.0f};
        // The crowd wants a polygon and a point on it, so the destination is snapped to the mesh,
        // with the agent's own filter type and within the crowd's search extents.
        query->findNearestPoly(destination, crowd->getQueryHalfExtents(), crowd->getFilter(_param.queryFilterType),
                               &ref, nearest);
        crowd->requestMoveTarget(_agentID, ref, nearest);
        _needsMove = false;
    }
}

void NavigationAgent::postUpdate()
{
    if (!(_syncFlag & AGENT_TO_NODE) || !_owner || !_navMesh || _agentID < 0)
        return;
    const dtCrowdAgent* ag = _navMesh->getCrowd()->getAgent(_agentID);
    if (!ag)
        return;
    // The crowd works in world space, the node's position is relative to its parent. With an
    // unrotated, unscaled parent at (10, 0, 0), an agent at (12, 0, 3) puts the node at (2, 0, 3).
    const Mat4 toParent = parentToWorld(_owner).getInversed();
    Vec3 position;
    toParent.transformPoint(Vec3(ag->npos[0], ag->npos[1], ag->npos[2]), &position);
    _owner->setPosition3D(position);
    _state = ag->state;

    // The test is per component, not on the speed: (0.29, 0, 0.29) is about 0.41 long and still
    // leaves the rotation alone.
    if (_autoOrientation && (std::fabs(ag->vel[0]) > kOrientationSpeed || std::fabs(ag->vel[1]) > kOrientationSpeed ||
                             std::fabs(ag->vel[2]) > kOrientationSpeed)) {
        Vec3 velocity;
        toParent.transformVector(Vec3(ag->vel[0], ag->vel[1], ag->vel[2]), &velocity);
        velocity.normalize();
        Vec3 reference = _refAxes;
        reference.normalize();
        // The shortest turn from the reference axis to the direction of travel. For reference (0,
        // 0, 1) and velocity (1, 0, 0) the axis is (0, 1, 0), the cosine 0 and the angle a quarter
        // turn.
        Vec3 axis = reference.cross(velocity);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        const float cosine = std::max(-1.0f, std::min(1.0f, reference.dot(velocity)));
        const float angle = std::acos(cosine);
        // The cross product vanishes here and gives no axis. The 0.9 test crosses with x instead
        // of y when the reference lies close to y, so the new product cannot vanish too.
        if (axis.lengthSquared() < 1e-12f) {
            // Parallel or opposite: any axis normal to the reference will do.
            axis = reference.cross(std::fabs(reference.y) < 0.9f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f));
        }
        axis.normalize();
        _owner->setRotationQuat(Quaternion(axis, angle));
    }
}

void NavigationAgent::registerWithScene()
{
    Scene* scene = sceneOf(_owner);
    NavigationMesh* mesh = scene ? scene->getNavMesh() : nullptr;
    if (mesh)
        mesh->addNavigationAgent(this);
}

// Goes by the mesh the agent holds, not the one the scene carries now. Both onExit and onRemove
// come here, so it must do nothing when there is no mesh.
void NavigationAgent::unregister()
{
    if (_navMesh)
        _navMesh->removeNavigationAgent(this);
}

void NavigationAgent::onEnter()
{
    Component::onEnter();
    registerWithScene();
}

void NavigationAgent::onExit()
{
    unregister();
    Component::onExit();
}

void NavigationAgent::onAdd()
{
    Component::onAdd();
    // A node already running has had its onEnter, so the agent registers now; otherwise onEnter
    // does it later.
    if (_owner && _owner->isRunning())
        registerWithScene();
}

void NavigationAgent::onRemove()
{
    unregister();
    Component::onRemove();
}

}  // namespace gx
