// A node that blocks the navigation mesh.
#pragma once

#include "scene/Component.h"

namespace gx {

class NavigationMesh;

// A component that makes its owner an upright cylinder obstacle in the tile
// cache of the scene's navigation mesh while the node is in that scene. The
// mesh's tiles around it are rebuilt at the next updates. With
// NODE_TO_OBSTACLE (the default) the obstacle follows the node's world
// position, radius and height; with OBSTACLE_TO_NODE the node takes the
// obstacle's position.
class NavigationObstacle : public Component {
public:
    enum SyncFlag : unsigned {
        NONE = 0,
        NODE_TO_OBSTACLE = 1,
        OBSTACLE_TO_NODE = 2,
        NODE_AND_NODE = NODE_TO_OBSTACLE | OBSTACLE_TO_NODE,
    };

    static const char* const COMPONENT_NAME;  // "NavigationObstacle"

    // Null when radius or height is not positive.
    static NavigationObstacle* create(float radius, float height);
    ~NavigationObstacle() override;

    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setHeight(float height) { _height = height; }
    float getHeight() const { return _height; }

    void setSyncFlag(unsigned flag) { _syncFlag = flag; }
    unsigned getSyncFlag() const { return _syncFlag; }

    // The obstacle's reference in the tile cache, 0 when it has none.
    unsigned int getObstacleID() const { return _obstacleID; }
    NavigationMesh* getNavigationMesh() const { return _navMesh; }

    void preUpdate(float deltaTime);
    void postUpdate();

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

protected:
    NavigationObstacle();

private:
    friend class NavigationMesh;

    void registerWithScene();
    void unregister();

    NavigationMesh* _navMesh = nullptr;
    unsigned int _obstacleID = 0;
    float _radius = 0.0f;
    float _height = 0.0f;
    unsigned _syncFlag = NODE_TO_OBSTACLE;
};

}  // namespace gx
