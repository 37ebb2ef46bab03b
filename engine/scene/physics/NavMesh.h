// The navigation mesh a scene can carry, over recastnavigation: a tiled mesh
// built from triangles, a tile cache for moving obstacles, a path query and
// a crowd of agents.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Ref.h"
#include "foundation/Vec3.h"

// recastnavigation's types, so that this header does not pull it in.
class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace gx {

class NavMeshDebugDraw;
class NavigationAgent;
class NavigationObstacle;
class Renderer;

// A link between two points the mesh does not join (a jump, a ladder). Its
// end must lie in the tile of its start or in a neighbouring one.
struct NavMeshOffMeshConnection {
    Vec3 start;
    Vec3 end;
    float radius = 0.5f;
    bool bidirectional = true;
};

// The walkable geometry: vertices and triangles (three vertex indices each,
// counter-clockwise seen from above, y up).
struct NavMeshGeometry {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;
    std::vector<NavMeshOffMeshConnection> offMeshConnections;
};

// How the mesh is built (lengths in world units, the slope in degrees).
struct NavMeshBuildSettings {
    float cellSize = 0.3f;
    float cellHeight = 0.2f;
    float agentHeight = 2.0f;
    float agentRadius = 0.6f;
    float agentMaxClimb = 0.9f;
    float agentMaxSlope = 45.0f;
    float regionMinSize = 8.0f;
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    int vertsPerPoly = 6;
    // Cells per tile side.
    int tileSize = 48;
    int maxObstacles = 128;
    int maxAgents = 128;
    float maxAgentRadius = 2.0f;
};

// A navigation mesh. A scene updates it once per frame before it renders
// (Scene::setNavMesh): agents and obstacles take their nodes' positions, the
// crowd moves, the tile cache rebuilds the tiles that obstacles changed, and
// the nodes take the agents' positions. Agents and obstacles register
// themselves while their node is in the scene; the mesh retains them.
//
// Main thread only.
class NavigationMesh : public Ref {
public:
    // Polygon flag of walkable ground; the query filters include it.
    static constexpr uint16_t POLY_FLAG_WALK = 0x01;

    // Builds the mesh from the geometry. Null when the geometry is empty or
    // malformed (an index out of range, a count not a multiple of three) or
    // a build step fails.
    static NavigationMesh* create(const NavMeshGeometry& geometry,
                                  const NavMeshBuildSettings& settings = NavMeshBuildSettings());

    ~NavigationMesh() override;

    // Agents' pre-update, obstacles' pre-update, the crowd, the tile cache,
    // agents' post-update, obstacles' post-update.
    void update(float deltaTime);
    // Queues the debug drawing (when on): obstacles, the mesh with its closed
    // list, agents, off-mesh connections.
    void debugDraw(Renderer* renderer);
    void setDebugDrawEnable(bool enabled);
    bool isDebugDrawEnabled() const { return _isDebugDrawEnabled; }

    void addNavigationAgent(NavigationAgent* agent);
    void removeNavigationAgent(NavigationAgent* agent);
    const std::vector<NavigationAgent*>& getNavigationAgents() const { return _agentList; }
    void addNavigationObstacle(NavigationObstacle* obstacle);
    void removeNavigationObstacle(NavigationObstacle* obstacle);
    const std::vector<NavigationObstacle*>& getNavigationObstacles() const { return _obstacleList; }

    // The straight path from the mesh point nearest to start to the one
    // nearest to end (corners included, both ends too). False when either
    // point is off the mesh; the path then is empty. When end cannot be
    // reached the path ends at the nearest reachable point.
    bool findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>* path) const;
    // The mesh point nearest to `point` within `halfExtents`; false when
    // there is none.
    bool findNearestPoint(const Vec3& point, const Vec3& halfExtents, Vec3* nearest) const;

    const std::vector<NavMeshOffMeshConnection>& getOffMeshConnections() const { return _offMeshConnections; }

    dtNavMesh* getNavMesh() const { return _navMesh; }
    dtNavMeshQuery* getNavMeshQuery() const { return _navMeshQuery; }
    dtTileCache* getTileCache() const { return _tileCache; }
    dtCrowd* getCrowd() const { return _crowd; }

private:
    NavigationMesh();
    bool build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);
    bool buildTileLayers(int tx, int ty, const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                         const float* bmin, const float* bmax);
    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();

    dtCrowd* _crowd = nullptr;
    dtTileCache* _tileCache = nullptr;
    dtNavMesh* _navMesh = nullptr;
    dtNavMeshQuery* _navMeshQuery = nullptr;
    dtTileCacheAlloc* _allocator = nullptr;
    dtTileCacheCompressor* _compressor = nullptr;
    dtTileCacheMeshProcess* _meshProcess = nullptr;

    std::vector<NavigationAgent*> _agentList;
    std::vector<NavigationObstacle*> _obstacleList;
    std::vector<NavMeshOffMeshConnection> _offMeshConnections;
    bool _isDebugDrawEnabled = false;
    NavMeshDebugDraw* _debugDraw = nullptr;
};

}  // namespace gx
