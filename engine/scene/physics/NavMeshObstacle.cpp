/*
 * Keeps a cylinder in the navigation mesh's tile cache in step with the node that owns the
 * component. Entering a scene, or being added to a running node, registers the component with the
 * scene's mesh; leaving or removal undoes this. preUpdate carries the node's changes to the tile
 * cache and postUpdate carries the cylinder back to the node, each only when its sync flag is set
 * and the obstacle holds a reference.
 */
#include "scene/physics/NavMeshObstacle.h"

#include <DetourTileCache.h>

#include <cmath>
#include <new>

#include "foundation/Mat4.h"
#include "foundation/Vec3.h"
#include "scene/physics/NavMesh.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace gx {

const char* const NavigationObstacle::COMPONENT_NAME = "NavigationObstacle";

namespace {

// Differences below this count as no move.
constexpr float kNoMoveEpsilon = 1e-4f;

bool differs(float a, float b)
{
    return std::fabs(a - b) > kNoMoveEpsilon;
}

}  // namespace

NavigationObstacle::NavigationObstacle()
{
    _name = COMPONENT_NAME;
}

NavigationObstacle* NavigationObstacle::create(float radius, float height)
{
    // The negated comparisons also refuse NaN, which a plain "<= 0" test would let through.
    if (!(radius > 0.0f) || !(height > 0.0f))
        return nullptr;
    auto* obstacle = new (std::nothrow) NavigationObstacle();
    if (!obstacle)
        return nullptr;
    obstacle->_radius = radius;
    obstacle->_height = height;
    obstacle->autorelease();
    return obstacle;
}

NavigationObstacle::~NavigationObstacle() = default;

void NavigationObstacle::preUpdate(float /*deltaTime*/)
{
    if (!(_syncFlag & NODE_TO_OBSTACLE) || !_owner || !_navMesh || !_obstacleID)
        return;
    dtTileCache* tileCache = _navMesh->getTileCache();
    const dtTileCacheObstacle* obstacle = tileCache->getObstacleByRef(_obstacleID);
    if (!obstacle)
        return;
    const Mat4 world = _owner->getNodeToWorldTransform();
    // Elements 12 to 14 are the translation column, so only the node's world position counts, not
    // its rotation or scale.
    const float pos[3] = {world.m[12], world.m[13], world.m[14]};
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    // Any change re-adds the obstacle, so that the tiles follow every move.
    if (!differs(cylinder.pos[0], pos[0]) && !differs(cylinder.pos[1], pos[1]) && !differs(cylinder.pos[2], pos[2]) &&
        !differs(cylinder.radius, _radius) && !differs(cylinder.height, _height))
        return;
    // The tile cache queues a bounded number of requests: when this one does
    // not fit, try again at the next update.
    if (dtStatusFailed(tileCache->removeObstacle(_obstacleID)))
        return;
    // The cylinder is not moved in place: the old one is removed and a new one added, which brings
    // a new reference to keep.
    dtObstacleRef ref = 0;
    if (dtStatusFailed(tileCache->addObstacle(pos, _radius, _height, &ref)))
        ref = 0;
    _obstacleID = ref;
}

void NavigationObstacle::postUpdate()
{
    if (!(_syncFlag & OBSTACLE_TO_NODE) || !_owner || !_navMesh || !_obstacleID)
        return;
    const dtTileCacheObstacle* obstacle = _navMesh->getTileCache()->getObstacleByRef(_obstacleID);
    if (!obstacle)
        return;
    const dtObstacleCylinder& cylinder = obstacle->cylinder;
    Node* parent = _owner->getParent();
    // The cylinder is in world coordinates, but the node's position is relative to its parent.
    // With an unrotated, unscaled parent at (10, 0, 0), a cylinder at (12, 0, 3) puts the node at
    // (2, 0, 3).
    const Mat4 toParent = parent ? parent->getNodeToWorldTransform().getInversed() : Mat4::IDENTITY;
    Vec3 position;
    toParent.transformPoint(Vec3(cylinder.pos[0], cylinder.pos[1], cylinder.pos[2]), &position);
    _owner->setPosition3D(position);
    // With both flags set, the next preUpdate then compares equal sizes and does not re-add the
    // obstacle for them.
    _radius = cylinder.radius;
    _height = cylinder.height;
}

void NavigationObstacle::registerWithScene()
{
    Scene* scene = sceneOf(_owner);
    NavigationMesh* mesh = scene ? scene->getNavMesh() : nullptr;
    if (mesh)
        mesh->addNavigationObstacle(this);
}

void NavigationObstacle::unregister()
{
    if (_navMesh)
        _navMesh->removeNavigationObstacle(this);
}

void NavigationObstacle::onEnter()
{
    Component::onEnter();
    registerWithScene();
}

void NavigationObstacle::onExit()
{
    unregister();
    Component::onExit();
}

void NavigationObstacle::onAdd()
{
    Component::onAdd();
    // When the node is not running yet, registration is left to onEnter.
    if (_owner && _owner->isRunning())
        registerWithScene();
}

void NavigationObstacle::onRemove()
{
    unregister();
    Component::onRemove();
}

}  // namespace gx
