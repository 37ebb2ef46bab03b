/*
 * Turns triangle geometry into a tiled navigation mesh with Recast and Detour, then moves agents,
 * carves obstacles and answers path queries on it. Building checks the input, makes the tile
 * cache, mesh and query, stores the layers of each tile, turns them into mesh tiles and makes the
 * crowd last. Agents and obstacles are retained while they are listed, and their back pointer and
 * id change together with the list. The frame update steps the crowd and the tile cache between
 * the members' pre and post hooks. The debug drawing and the queries read the same Detour objects,
 * so these live as long as the mesh object.
 */
#include "scene/physics/NavMesh.h"

#include <DebugDraw.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourDebugDraw.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/Log.h"
#include "foundation/Mat4.h"
#include "foundation/Utils.h"
#include "scene/Node.h"
#include "scene/physics/NavMeshAgent.h"
#include "scene/physics/NavMeshDebugDraw.h"
#include "scene/physics/NavMeshObstacle.h"

namespace gx {

namespace {

// Sizes the tile tables for the whole map rather than limiting a single tile: 3 by 2 tiles get 24
// slots, and one tile may take more than four while others take fewer.
constexpr int kExpectedLayersPerTile = 4;
constexpr int kMaxLayers = 32;
// Bounds the polygon corridor and the corner points of a path, and sizes the stack arrays in
// findPath. A longer corridor is cut short, and the path then counts as partial.
constexpr int kMaxPathPolys = 256;
// The node pool of the path search; a search that runs out of nodes yields the best partial
// corridor found so far.
constexpr int kMaxQueryNodes = 2048;
// How far from a point the path query looks for the mesh.
const float kQueryHalfExtents[3] = {2.0f, 4.0f, 2.0f};

// The base-2 logarithm rounded down, found by counting shifts: 32 gives 5, 24 gives 4, and both 0
// and 1 give 0.
unsigned int ilog2(unsigned int v)
{
    unsigned int r = 0;
    while (v >>= 1)
        ++r;
    return r;
}

// Tiles are kept uncompressed: the meshes of this engine are small.
struct PlainCompressor : dtTileCacheCompressor {
    // A plain copy does not grow, so a buffer of the input's size is enough.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override
    {
        // Fails instead of cutting the data short; a truncated layer could not be read back.
        if (bufferSize > maxCompressedSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override
    {
        if (compressedSize > maxBufferSize)
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Marks every polygon walkable and hands the off-mesh connections to each
// tile (the tile keeps those that start inside it).
struct MeshProcess : dtTileCacheMeshProcess {
    // Parallel arrays in connection order: six floats per connection here (start, then end), one
    // entry in each of the others. The tile cache calls process again when an obstacle makes it
    // rebuild a tile, so the arrays must live as long as the cache.
    std::vector<float> verts;
    std::vector<float> radii;
    std::vector<unsigned short> flags;
    std::vector<unsigned char> areas;
    std::vector<unsigned char> dirs;
    std::vector<unsigned int> ids;

    explicit MeshProcess(const std::vector<NavMeshOffMeshConnection>& connections)
    {
        // Ids count up from 1000 in input order, so the third connection gets 1002.
        unsigned int id = 1000;
        for (const auto& c : connections) {
            verts.insert(verts.end(), {c.start.x, c.start.y, c.start.z, c.end.x, c.end.y, c.end.z});
            radii.push_back(c.radius);
            flags.push_back(NavigationMesh::POLY_FLAG_WALK);
            areas.push_back(DT_TILECACHE_WALKABLE_AREA);
            // Without the flag a connection can be used from start to end but not back.
            dirs.push_back(c.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
            ids.push_back(id++);
        }
    }

    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override
    {
        for (int i = 0; i < params->polyCount; ++i) {
            // Polygons of area 0 are left without the flag. The default query filter passes a
            // polygon when its flags share a bit with the filter's, so one with no flags is left
            // out of searches.
            if (polyAreas[i] != 0)
                polyFlags[i] = NavigationMesh::POLY_FLAG_WALK;
        }
        params->offMeshConVerts = verts.empty() ? nullptr : verts.data();
        params->offMeshConRad = radii.empty() ? nullptr : radii.data();
        params->offMeshConFlags = flags.empty() ? nullptr : flags.data();
        params->offMeshConAreas = areas.empty() ? nullptr : areas.data();
        params->offMeshConDir = dirs.empty() ? nullptr : dirs.data();
        params->offMeshConUserID = ids.empty() ? nullptr : ids.data();
        params->offMeshConCount = static_cast<int>(radii.size());
    }
};

bool isFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Cell sizes must be above zero because the build divides by them. The tests are written so that a
// NaN in a checked field fails them.
bool validSettings(const NavMeshBuildSettings& s)
{
    return s.cellSize > 0.0f && s.cellHeight > 0.0f && s.agentHeight > 0.0f && s.agentRadius >= 0.0f &&
           s.agentMaxClimb >= 0.0f && s.agentMaxSlope >= 0.0f && s.agentMaxSlope < 90.0f && s.vertsPerPoly >= 3 &&
           s.vertsPerPoly <= DT_VERTS_PER_POLYGON && s.tileSize > 0 && s.maxObstacles > 0 && s.maxAgents > 0 &&
           s.maxAgentRadius > 0.0f && s.edgeMaxError >= 0.0f && s.edgeMaxLength >= 0.0f;
}

// Packed colours (red in the low byte).
constexpr unsigned int kObstacleColors[] = {0x8000ffffu, 0xc000c0ffu, 0x800000dcu};
// Indexed by the crowd's target state minus one, for states 1 to 6; state 0, no target, uses the
// default colour below.
constexpr unsigned int kAgentColors[] = {0x801020ffu, 0x80dcdcdcu, 0x80e0c0d0u, 0x80e0c0d0u, 0x80ed6dadu, 0x806ded8du};
constexpr unsigned int kAgentDefaultColor = 0x80dcdcdcu;

// The outline colour of an obstacle: the top two bits of alpha kept, red and
// green halved, no blue.
unsigned int darkened(unsigned int color)
{
    // The shift moves the lowest bit of a channel into the top of its neighbour, and the 0x7f
    // masks drop it. 0x8000ffff becomes 0x80007f7f.
    return (color & 0xc0000000u) | ((color >> 1) & 0x00007f7fu);
}

}  // namespace

// --- construction -------------------------------------------------------------

NavigationMesh::NavigationMesh() = default;

NavigationMesh* NavigationMesh::create(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
{
    auto* mesh = new (std::nothrow) NavigationMesh();
    if (mesh && mesh->build(geometry, settings)) {
        mesh->autorelease();
        return mesh;
    }
    // The destructor frees whatever build had made before it failed.
    delete mesh;
    return nullptr;
}

// Members may outlive the mesh when others hold references, so their back pointer and id are
// cleared before the release, which may destroy them. They are not removed from the crowd or the
// cache one by one, as both are freed whole. The crowd and the query point into the navigation
// mesh and go before it; the tile cache points to the process, compressor and allocator, so these
// go after it.
NavigationMesh::~NavigationMesh()
{
    for (NavigationAgent* agent : _agentList) {
        agent->_navMesh = nullptr;
        agent->_agentID = -1;
        agent->release();
    }
    _agentList.clear();
    for (NavigationObstacle* obstacle : _obstacleList) {
        obstacle->_navMesh = nullptr;
        obstacle->_obstacleID = 0;
        obstacle->release();
    }
    _obstacleList.clear();
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_navMeshQuery);
    dtFreeNavMesh(_navMesh);
    dtFreeTileCache(_tileCache);
    delete _meshProcess;
    delete _compressor;
    delete _allocator;
    delete _debugDraw;
}

// Meant for a fresh mesh: the members are assigned without freeing earlier values. The first
// failure is logged and returns false, leaving what was made so far to the destructor.
bool NavigationMesh::build(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings)
{
    const size_t vertexCount = geometry.vertices.size();
    // Three indices make a triangle. The vertex limit keeps the count of coordinates, three per
    // vertex, within an int.
    if (vertexCount == 0 || geometry.triangles.empty() || geometry.triangles.size() % 3 != 0 ||
        vertexCount > static_cast<size_t>(INT32_MAX / 3) || !validSettings(settings)) {
        log("NavigationMesh: empty or malformed geometry or settings");
        return false;
    }
    for (const Vec3& v : geometry.vertices) {
        if (!isFinite(v)) {
            log("NavigationMesh: a vertex is not finite");
            return false;
        }
    }
    // Recast looks up vertices by these indices without checking them, so a bad one would read
    // outside the array.
    for (int index : geometry.triangles) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
            log("NavigationMesh: a triangle index is out of range");
            return false;
        }
    }
    for (const auto& c : geometry.offMeshConnections) {
        // Written as a negation so that a NaN radius is refused too.
        if (!isFinite(c.start) || !isFinite(c.end) || !(c.radius > 0.0f)) {
            log("NavigationMesh: a malformed off-mesh connection");
            return false;
        }
    }
    _offMeshConnections = geometry.offMeshConnections;

    std::vector<float> verts;
    verts.reserve(vertexCount * 3);
    for (const Vec3& v : geometry.vertices)
        verts.insert(verts.end(), {v.x, v.y, v.z});
    float bmin[3];
    float bmax[3];
    // The lower corner becomes the shared origin of the tile cache, the navigation mesh and the
    // tile bounds; they must agree for tiles to line up.
    rcCalcBounds(verts.data(), static_cast<int>(vertexCount), bmin, bmax);

    int gridWidth = 0;
    int gridHeight = 0;
    rcCalcGridSize(bmin, bmax, settings.cellSize, &gridWidth, &gridHeight);
    const int ts = settings.tileSize;
    // Rounds up so that a partly filled last tile counts: 100 cells in tiles of 48 give 3.
    // Geometry with no extent along an axis gives 0 tiles and is refused below.
    const long tilesWide = (static_cast<long>(gridWidth) + ts - 1) / ts;
    const long tilesHigh = (static_cast<long>(gridHeight) + ts - 1) / ts;
    const int walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / settings.cellSize));
    // Must match the border in buildTileLayers, since the size check below relies on it. A radius
    // of 0.5 with cells of 0.25 gives 2 cells and a border of 5, which leaves room for tiles of up
    // to 245 cells.
    const int borderSize = walkableRadius + 3;
    // Tile layers store their size in bytes; the navigation mesh can address
    // 2^14 tiles.
    if (ts + 2 * borderSize > 255 || tilesWide < 1 || tilesHigh < 1 ||
        tilesWide * tilesHigh * kExpectedLayersPerTile > (1L << 14)) {
        log("NavigationMesh: the geometry needs too many tiles or too large ones");
        return false;
    }
    // The check above allows at most 4096 tiles, for example 64 by 64, so neither count loses
    // anything in the narrowing.
    const int tw = static_cast<int>(tilesWide);
    const int th = static_cast<int>(tilesHigh);

    // The tile cache keeps pointers to these three without owning them, so they are made before
    // its init and freed after it.
    _allocator = new dtTileCacheAlloc();
    _compressor = new PlainCompressor();
    _meshProcess = new MeshProcess(_offMeshConnections);

    dtTileCacheParams tcparams;
    std::memset(&tcparams, 0, sizeof(tcparams));
    dtVcopy(tcparams.orig, bmin);
    tcparams.cs = settings.cellSize;
    tcparams.ch = settings.cellHeight;
    tcparams.width = ts;
    tcparams.height = ts;
    // The cache takes the agent's sizes in world units, while buildTileLayers converts the same
    // settings to whole cells.
    tcparams.walkableHeight = settings.agentHeight;
    tcparams.walkableRadius = settings.agentRadius;
    tcparams.walkableClimb = settings.agentMaxClimb;
    tcparams.maxSimplificationError = settings.edgeMaxError;
    tcparams.maxTiles = tw * th * kExpectedLayersPerTile;
    // A fixed capacity: once the slots are used up, adding an obstacle fails.
    tcparams.maxObstacles = settings.maxObstacles;

    _tileCache = dtAllocTileCache();
    if (!_tileCache || dtStatusFailed(_tileCache->init(&tcparams, _allocator, _compressor, _meshProcess))) {
        log("NavigationMesh: the tile cache cannot be made");
        return false;
    }

    // Splits 22 bits of a polygon reference between tile and polygon index; Detour needs at least
    // 10 of the 32 for its salt. 24 expected tiles round up to 32, which takes 5 bits and leaves
    // 17 for polygons. At the cap of 14 bits, 8 remain, or 256 polygons per tile.
    const unsigned int tileBits =
        std::min(ilog2(nextPowerOfTwo(static_cast<unsigned int>(tw * th * kExpectedLayersPerTile))), 14u);
    const unsigned int polyBits = 22 - tileBits;
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof(params));
    dtVcopy(params.orig, bmin);
    params.tileWidth = static_cast<float>(ts) * settings.cellSize;
    params.tileHeight = static_cast<float>(ts) * settings.cellSize;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;

    _navMesh = dtAllocNavMesh();
    if (!_navMesh || dtStatusFailed(_navMesh->init(&params))) {
        log("NavigationMesh: the mesh cannot be made");
        return false;
    }
    _navMeshQuery = dtAllocNavMeshQuery();
    // The query keeps a pointer to the mesh, so the mesh has to be initialized first.
    if (!_navMeshQuery || dtStatusFailed(_navMeshQuery->init(_navMesh, kMaxQueryNodes))) {
        log("NavigationMesh: the mesh query cannot be made");
        return false;
    }

    // The first pass fills the cache with layers, the second makes mesh tiles from them; Detour
    // links a tile to its neighbours as it is added. A tile without walkable ground has no layers
    // and is not an error.
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            if (!buildTileLayers(tx, ty, geometry, settings, bmin, bmax))
                return false;
        }
    }
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            if (dtStatusFailed(_tileCache->buildNavMeshTilesAt(tx, ty, _navMesh))) {
                log("NavigationMesh: a tile cannot be built");
                return false;
            }
        }
    }

    _crowd = dtAllocCrowd();
    // The crowd's capacity is fixed here; addNavigationAgent fails once it is used up.
    if (!_crowd || !_crowd->init(settings.maxAgents, settings.maxAgentRadius, _navMesh)) {
        log("NavigationMesh: the crowd cannot be made");
        return false;
    }
    return true;
}

// Makes the cache layers of one tile: rasterize the triangles, filter the spans, compact them,
// shrink the walkable area by the agent's radius, split it into layers and store these. The full
// triangle list is passed for each tile and Recast clips it to the tile's bounds, so build time
// grows with tiles times triangles.
bool NavigationMesh::buildTileLayers(int tx, int ty, const NavMeshGeometry& geometry,
                                     const NavMeshBuildSettings& settings, const float* bmin, const float* bmax)
{
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = settings.cellSize;
    cfg.ch = settings.cellHeight;
    cfg.walkableSlopeAngle = settings.agentMaxSlope;
    // Rounding goes against the agent, so that it is not taken for smaller or a better climber
    // than it is. With cells 0.25 high, a height of 1.9 becomes 8 cells and a climb of 0.9 becomes
    // 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(settings.edgeMaxLength / settings.cellSize);
    cfg.maxSimplificationError = settings.edgeMaxError;
    cfg.minRegionArea = static_cast<int>(settings.regionMinSize * settings.regionMinSize);
    cfg.mergeRegionArea = static_cast<int>(settings.regionMergeSize * settings.regionMergeSize);
    cfg.maxVertsPerPoly = settings.vertsPerPoly;
    cfg.tileSize = settings.tileSize;
    // The margin brings in geometry from neighbouring tiles, so that filtering and shrinking near
    // the tile's edge see what lies beyond it.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;

    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // With 48 cells of 0.25 a tile is 12 units wide. Tile 1 with a border of 5 cells spans 10.75
    // to 25.25 from the origin: 14.5 units, which is the 58 cells of cfg.width. Height is not
    // tiled and takes the full range of the geometry.
    cfg.bmin[0] = bmin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[1] = bmin[1];
    cfg.bmin[2] = bmin[2] + static_cast<float>(ty) * tileWorld - border;
    cfg.bmax[0] = bmin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[1] = bmax[1];
    cfg.bmax[2] = bmin[2] + static_cast<float>(ty + 1) * tileWorld + border;

    // False turns off Recast's own logging and timers.
    rcContext context(false);
    // Frees the intermediate results on each way out, including the early failures; pointers not
    // yet filled are null, which the free functions accept.
    struct Scratch {
        rcHeightfield* solid = nullptr;
        rcCompactHeightfield* chf = nullptr;
        rcHeightfieldLayerSet* lset = nullptr;
        ~Scratch()
        {
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(chf);
            rcFreeHeightfieldLayerSet(lset);
        }
    } scratch;

    std::vector<float> verts;
    verts.reserve(geometry.vertices.size() * 3);
    for (const Vec3& v : geometry.vertices)
        verts.insert(verts.end(), {v.x, v.y, v.z});
    const int nverts = static_cast<int>(geometry.vertices.size());
    const int ntris = static_cast<int>(geometry.triangles.size() / 3);

    scratch.solid = rcAllocHeightfield();
    if (!scratch.solid ||
        !rcCreateHeightfield(&context, *scratch.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        log("NavigationMesh: the height field cannot be made");
        return false;
    }
    // Marking sets the area of triangles within the slope limit. Steeper ones stay 0, yet are
    // rasterized too, so that they still block the way.
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&context, cfg.walkableSlopeAngle, verts.data(), nverts, geometry.triangles.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&context, verts.data(), nverts, geometry.triangles.data(), areas.data(), ntris,
                              *scratch.solid, cfg.walkableClimb)) {
        log("NavigationMesh: the triangles cannot be rasterized");
        return false;
    }
    // The order matters: this filter may make low steps walkable again, so it has to run before
    // the ledge filter, whose results it would otherwise override.
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *scratch.solid);
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *scratch.solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *scratch.solid);

    scratch.chf = rcAllocCompactHeightfield();
    if (!scratch.chf ||
        !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *scratch.solid, *scratch.chf) ||
        !rcErodeWalkableArea(&context, cfg.walkableRadius, *scratch.chf)) {
        log("NavigationMesh: the compact height field cannot be made");
        return false;
    }
    // Floors lying above one another, such as a bridge over a road, end up in separate layers, as
    // the cache stores flat grids. The border is cropped off here.
    scratch.lset = rcAllocHeightfieldLayerSet();
    if (!scratch.lset ||
        !rcBuildHeightfieldLayers(&context, *scratch.chf, cfg.borderSize, cfg.walkableHeight, *scratch.lset)) {
        log("NavigationMesh: the tile layers cannot be made");
        return false;
    }

    // Layers beyond the cap are not stored.
    const int layers = std::min(scratch.lset->nlayers, kMaxLayers);
    for (int i = 0; i < layers; ++i) {
        const rcHeightfieldLayer& layer = scratch.lset->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        // Tells apart the layers that share one tile position.
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // The byte casts hold because build refuses tiles of more than 255 cells, border included.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);

        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(
                dtBuildTileCacheLayer(_compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize))) {
            log("NavigationMesh: a tile layer cannot be stored");
            return false;
        }
        // With this flag the cache owns the data once it accepts the tile, and frees it later. On
        // failure the data still belongs to this function, hence the dtFree.
        if (dtStatusFailed(_tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            log("NavigationMesh: a tile layer cannot be added");
            return false;
        }
    }
    return true;
}

// --- agents and obstacles -------------------------------------------------------

void NavigationMesh::addNavigationAgent(NavigationAgent* agent)
{
    if (!agent || agent->_navMesh == this)
        return;
    // An agent belongs to one mesh at a time. The old mesh drops its reference here, before this
    // one takes its own, so the caller must hold one. If the crowd then refuses the agent, it is
    // left without a mesh.
    if (agent->_navMesh)
        agent->_navMesh->removeNavigationAgent(agent);
    Vec3 position;
    if (Node* owner = agent->getOwner()) {
        const Mat4 world = owner->getNodeToWorldTransform();
        // Elements 12 to 14 of the world matrix are its translation.
        position = Vec3(world.m[12], world.m[13], world.m[14]);
    }
    dtCrowdAgentParams params;
    std::memset(&params, 0, sizeof(params));
    const NavigationAgentParam& p = agent->getParam();
    params.radius = p.radius;
    params.height = p.height;
    params.maxAcceleration = p.maxAcceleration;
    params.maxSpeed = p.maxSpeed;
    params.collisionQueryRange = p.collisionQueryRange;
    params.pathOptimizationRange = p.pathOptimizationRange;
    params.separationWeight = p.separationWeight;
    params.updateFlags = p.updateFlags;
    params.obstacleAvoidanceType = p.obstacleAvoidanceType;
    params.queryFilterType = p.queryFilterType;
    params.userData = agent;
    const float pos[3] = {position.x, position.y, position.z};
    const int id = _crowd->addAgent(pos, &params);
    // The crowd returns -1 when it has no free slot. The agent has not been retained or listed
    // yet, so there is nothing to undo.
    if (id < 0) {
        log("NavigationMesh: the crowd is full");
        return;
    }
    agent->retain();
    agent->_navMesh = this;
    agent->_agentID = id;
    // The crowd has just received the current parameters.
    agent->_needsUpdateParam = false;
    _agentList.push_back(agent);
}

void NavigationMesh::removeNavigationAgent(NavigationAgent* agent)
{
    // An agent not listed here, or null, is ignored.
    auto it = std::find(_agentList.begin(), _agentList.end(), agent);
    if (it == _agentList.end())
        return;
    _agentList.erase(it);
    if (agent->_agentID >= 0)
        _crowd->removeAgent(agent->_agentID);
    agent->_agentID = -1;
    agent->_navMesh = nullptr;
    // Comes last, as it may destroy the agent.
    agent->release();
}

void NavigationMesh::addNavigationObstacle(NavigationObstacle* obstacle)
{
    if (!obstacle || obstacle->_navMesh == this)
        return;
    if (obstacle->_navMesh)
        obstacle->_navMesh->removeNavigationObstacle(obstacle);
    Vec3 position;
    if (Node* owner = obstacle->getOwner()) {
        const Mat4 world = owner->getNodeToWorldTransform();
        position = Vec3(world.m[12], world.m[13], world.m[14]);
    }
    const float pos[3] = {position.x, position.y, position.z};
    dtObstacleRef ref = 0;
    // The position is the centre of the cylinder's base. The cache just queues the request; the
    // mesh is carved during later calls to the cache's update.
    if (dtStatusFailed(_tileCache->addObstacle(pos, obstacle->getRadius(), obstacle->getHeight(), &ref))) {
        log("NavigationMesh: the obstacle cannot be added");
        return;
    }
    obstacle->retain();
    obstacle->_navMesh = this;
    obstacle->_obstacleID = ref;
    _obstacleList.push_back(obstacle);
}

void NavigationMesh::removeNavigationObstacle(NavigationObstacle* obstacle)
{
    auto it = std::find(_obstacleList.begin(), _obstacleList.end(), obstacle);
    if (it == _obstacleList.end())
        return;
    _obstacleList.erase(it);
    // A reference of 0 means no obstacle. Removal is queued as well, so the hole closes during
    // later updates.
    if (obstacle->_obstacleID)
        _tileCache->removeObstacle(obstacle->_obstacleID);
    obstacle->_obstacleID = 0;
    obstacle->_navMesh = nullptr;
    obstacle->release();
}

// --- the frame ----------------------------------------------------------------

void NavigationMesh::update(float deltaTime)
{
    // Hooks may take agents or obstacles out: walk retained copies.
    std::vector<NavigationAgent*> agents = _agentList;
    std::vector<NavigationObstacle*> obstacles = _obstacleList;
    // A member that a hook takes out still gets its remaining hooks this frame, and the extra
    // reference keeps it alive for them. One that a hook adds is not in the copies and gets its
    // first hooks in the next update.
    for (NavigationAgent* agent : agents)
        agent->retain();
    for (NavigationObstacle* obstacle : obstacles)
        obstacle->retain();

    for (NavigationAgent* agent : agents)
        agent->preUpdate(deltaTime);
    for (NavigationObstacle* obstacle : obstacles)
        obstacle->preUpdate(deltaTime);
    // Stepping between the hooks lets postUpdate see the positions of this frame.
    if (_crowd)
        _crowd->update(deltaTime, nullptr);
    // Detour rebuilds at most one tile per call, so an obstacle touching several tiles takes
    // several frames to appear in full. The crowd has already stepped and meets the change in the
    // next frame.
    if (_tileCache)
        _tileCache->update(deltaTime, _navMesh);
    for (NavigationAgent* agent : agents)
        agent->postUpdate();
    for (NavigationObstacle* obstacle : obstacles)
        obstacle->postUpdate();

    // Released after the last hook, since this may destroy members removed during the update.
    for (NavigationAgent* agent : agents)
        agent->release();
    for (NavigationObstacle* obstacle : obstacles)
        obstacle->release();
}

void NavigationMesh::setDebugDrawEnable(bool enabled)
{
    _isDebugDrawEnabled = enabled;
    // Made on first use and kept when drawing is switched off, so switching it on again reuses it.
    if (enabled && !_debugDraw)
        _debugDraw = new NavMeshDebugDraw();
}

void NavigationMesh::debugDraw(Renderer* renderer)
{
    if (!_isDebugDrawEnabled || !_debugDraw)
        return;
    // Drops the shapes of the previous call before new ones are collected.
    _debugDraw->clear();
    drawObstacles();
    _debugDraw->depthMask(false);
    // Marks the polygons visited by the latest search of this query, so the picture changes with
    // calls to findPath.
    duDebugDrawNavMeshWithClosedList(_debugDraw, *_navMesh, *_navMeshQuery, DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    _debugDraw->depthMask(true);
    _debugDraw->draw(renderer);
}

void NavigationMesh::drawObstacles()
{
    // The count is the capacity of the obstacle table, not the number in use, hence the test for
    // empty slots.
    for (int i = 0; i < _tileCache->getObstacleCount(); ++i) {
        const dtTileCacheObstacle* obstacle = _tileCache->getObstacle(i);
        if (obstacle->state == DT_OBSTACLE_EMPTY)
            continue;
        float bmin[3];
        float bmax[3];
        _tileCache->getObstacleBounds(obstacle, bmin, bmax);
        unsigned int color = 0;
        // States 1 to 3 (processing, processed, removing) pick entries 0 to 2.
        if (obstacle->state >= 1 && obstacle->state <= 3)
            color = kObstacleColors[obstacle->state - 1];
        unsigned int faces[6];
        duCalcBoxColors(faces, color, color);
        duDebugDrawBox(_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], faces);
        duDebugDrawBoxWire(_debugDraw, bmin[0], bmin[1], bmin[2], bmax[0], bmax[1], bmax[2], darkened(color), 2.0f);
    }
}

void NavigationMesh::drawAgents()
{
    for (NavigationAgent* agent : _agentList) {
        if (agent->_agentID < 0)
            continue;
        const dtCrowdAgent* ag = _crowd->getAgent(agent->_agentID);
        if (!ag || !ag->active)
            continue;
        // Sizes come from the crowd's own copy of the parameters, which is what the simulation
        // uses.
        const float radius = ag->params.radius;
        const float height = ag->params.height;
        const float* pos = ag->npos;
        const float* vel = ag->vel;
        unsigned int color = kAgentDefaultColor;
        if (ag->targetState >= 1 && ag->targetState <= 6)
            color = kAgentColors[ag->targetState - 1];
        duDebugDrawCircle(_debugDraw, pos[0], pos[1], pos[2], radius, duRGBA(0, 0, 0, 32), 2.0f);
        // The base is lifted by a tenth of the radius, which keeps it off the plane of the circle
        // drawn above.
        duDebugDrawCylinder(_debugDraw, pos[0] - radius, pos[1] + radius * 0.1f, pos[2] - radius, pos[0] + radius,
                            pos[1] + height, pos[2] + radius, color);
        // The arrow starts at the top of the agent and is as long as the distance covered in one
        // second at the present velocity.
        duDebugDrawArrow(_debugDraw, pos[0], pos[1] + height, pos[2], pos[0] + vel[0], pos[1] + height + vel[1],
                         pos[2] + vel[2], 0.0f, 0.4f, color, 2.0f);
    }
}

void NavigationMesh::drawOffMeshConnections()
{
    if (_offMeshConnections.empty())
        return;
    const unsigned int color = duRGBA(192, 0, 128, 192);
    // One batch of lines holds all connections, and the append calls below need it open. Vertices
    // are taken in pairs, so the first four make a short upright mark at both ends.
    _debugDraw->begin(DU_DRAW_LINES, 2.0f);
    for (const auto& c : _offMeshConnections) {
        const float a[3] = {c.start.x, c.start.y, c.start.z};
        const float b[3] = {c.end.x, c.end.y, c.end.z};
        _debugDraw->vertex(a[0], a[1], a[2], color);
        _debugDraw->vertex(a[0], a[1] + 0.2f, a[2], color);
        _debugDraw->vertex(b[0], b[1], b[2], color);
        _debugDraw->vertex(b[0], b[1] + 0.2f, b[2], color);
        duAppendCircle(_debugDraw, a[0], a[1] + 0.1f, a[2], c.radius, color);
        duAppendCircle(_debugDraw, b[0], b[1] + 0.1f, b[2], c.radius, color);
        // The arc rises by a quarter of the connection's length, 1 unit for a length of 4. The
        // start gets an arrow head when the connection works both ways.
        duAppendArc(_debugDraw, a[0], a[1], a[2], b[0], b[1], b[2], 0.25f, c.bidirectional ? 0.6f : 0.0f, 0.6f, color);
    }
    _debugDraw->end();
}

// --- queries ------------------------------------------------------------------

bool NavigationMesh::findNearestPoint(const Vec3& point, const Vec3& halfExtents, Vec3* nearest) const
{
    if (!_navMeshQuery)
        return false;
    dtQueryFilter filter;
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    dtPolyRef ref = 0;
    float found[3];
    // Detour reports success with a reference of 0 when no polygon lies in the box, so both are
    // tested. On failure *nearest is left as it was.
    if (dtStatusFailed(_navMeshQuery->findNearestPoly(center, extents, &filter, &ref, found)) || ref == 0)
        return false;
    if (nearest)
        *nearest = Vec3(found[0], found[1], found[2]);
    return true;
}

// Snaps both ends to the mesh, finds a corridor of polygons between them and pulls it straight
// into corner points. True does not mean that the end was reached: a partial path counts as well,
// so a caller who cares must compare the last point with the end. After a failure the path is
// empty; a null path just asks whether there is one.
bool NavigationMesh::findPath(const Vec3& start, const Vec3& end, std::vector<Vec3>* path) const
{
    if (path)
        path->clear();
    if (!_navMeshQuery)
        return false;
    dtQueryFilter filter;
    const float startPoint[3] = {start.x, start.y, start.z};
    const float endPoint[3] = {end.x, end.y, end.z};
    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    float startPos[3];
    float endPos[3];
    // An end more than 2 units sideways or 4 units up or down from the mesh may find no polygon,
    // and the query then fails.
    if (dtStatusFailed(_navMeshQuery->findNearestPoly(startPoint, kQueryHalfExtents, &filter, &startRef, startPos)) ||
        !startRef)
        return false;
    if (dtStatusFailed(_navMeshQuery->findNearestPoly(endPoint, kQueryHalfExtents, &filter, &endRef, endPos)) ||
        !endRef)
        return false;

    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    if (dtStatusFailed(
            _navMeshQuery->findPath(startRef, endRef, startPos, endPos, &filter, polys, &polyCount, kMaxPathPolys)) ||
        polyCount == 0)
        return false;
    // A partial path ends at the point of its last polygon nearest to the goal.
    float goal[3];
    dtVcopy(goal, endPos);
    // A last polygon other than the end's means that the search stopped early, at the goal's
    // nearest reachable polygon or at a limit.
    if (polys[polyCount - 1] != endRef)
        _navMeshQuery->closestPointOnPoly(polys[polyCount - 1], endPos, goal, nullptr);

    float straight[kMaxPathPolys * 3];
    unsigned char flags[kMaxPathPolys];
    dtPolyRef refs[kMaxPathPolys];
    int straightCount = 0;
    // The corners include the start and the goal, so a clear line gives two points. The flags and
    // references are filled in by the call but not passed on.
    if (dtStatusFailed(_navMeshQuery->findStraightPath(startPos, goal, polys, polyCount, straight, flags, refs,
                                                       &straightCount, kMaxPathPolys)) ||
        straightCount == 0)
        return false;
    if (path) {
        for (int i = 0; i < straightCount; ++i)
            path->emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    }
    return true;
}

}  // namespace gx
