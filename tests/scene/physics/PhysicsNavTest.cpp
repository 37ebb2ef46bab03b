// The scenes' physics and navigation hooks: a small Bullet world and a small
// navigation mesh, stepped and drawn through the scene.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scene/SceneViewFixture.h"
#include "foundation/Mat4.h"
#include "foundation/Quaternion.h"
#include "foundation/Vec3.h"
#include "scene/Camera.h"
#include "renderer/Renderer.h"
#include "scene/physics/NavMesh.h"
#include "scene/physics/NavMeshAgent.h"
#include "scene/physics/NavMeshDebugDraw.h"
#include "scene/physics/NavMeshObstacle.h"
#include "scene/Node.h"
#include "scene/physics/Physics3DComponent.h"
#include "scene/physics/Physics3DHelper.h"
#include "scene/physics/Physics3DWorld.h"
#include "scene/physics/PhysicsWorld2D.h"
#include "scene/Scene.h"

namespace physics_nav_test {

using gx::Mat4;
using gx::Vec3;
using gxtest::Pixel;

Mat4 translation(float x, float y, float z)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A 2-D world that counts its steps.
class CountingWorld2D : public gx::PhysicsWorld2D {
public:
    explicit CountingWorld2D(std::vector<std::string>* log) : _log(log) {}
    ~CountingWorld2D() override { _log->push_back("2d.deleted"); }
    void update(float delta, bool userCall) override
    {
        _log->push_back(userCall ? "2d.user" : "2d.update");
        lastDelta = delta;
    }
    float lastDelta = 0.0f;

private:
    std::vector<std::string>* _log;
};

class PhysicsNavTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    // A resting ground: a static box whose top face is y = 0.
    gx::PhysicsBody3D* addGround(gx::DynamicsWorld3D* world)
    {
        gx::PhysicsBody3D* ground =
            gx::PhysicsBody3D::createRigidBody(0.0f, new btBoxShape(btVector3(50, 1, 50)), translation(0, -1, 0));
        world->addPhysicsBody(ground);
        return ground;
    }

    // A node carrying a falling unit box that starts at `start` (world).
    gx::Node* addFallingBox(gx::Node* parent, const Vec3& start, gx::PhysicsBody3D** bodyOut = nullptr)
    {
        gx::PhysicsBody3D* body = gx::PhysicsBody3D::createRigidBody(
            1.0f, new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), translation(start.x, start.y, start.z));
        gx::Node* node = gx::Node::create();
        node->addComponent(gx::BodySyncComponent3D::create(body));
        parent->addChild(node);
        if (bodyOut)
            *bodyOut = body;
        return node;
    }

    // Whether any pixel of the column range [x0, x1] on row y is not black.
    static bool anyLit(int x0, int x1, int y)
    {
        for (int x = x0; x <= x1; ++x) {
            if (pixel(x, y) != Pixel{0, 0, 0, 255})
                return true;
        }
        return false;
    }

    gx::Scene* scene = nullptr;
};

// --- 3-D physics ----------------------------------------------------------------

TEST_F(PhysicsNavTest, ConversionsKeepTheRigidTransform)
{
    Mat4 rotation;
    Mat4::createRotation(gx::Quaternion(Vec3(0, 0, 1), 0.5f), &rotation);
    const Mat4 m = translation(1, 2, 3) * rotation;
    const btTransform t = gx::mat4ToBulletTransform(m);
    EXPECT_FLOAT_EQ(t.getOrigin().x(), 1.0f);
    EXPECT_FLOAT_EQ(t.getOrigin().z(), 3.0f);
    // Row 0 of the basis is (m[0], m[4], m[8]).
    EXPECT_FLOAT_EQ(t.getBasis()[0][0], m.m[0]);
    EXPECT_FLOAT_EQ(t.getBasis()[0][1], m.m[4]);
    EXPECT_FLOAT_EQ(t.getBasis()[1][0], m.m[1]);
    const Mat4 back = gx::bulletTransformToMat4(t);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(back.m[i], m.m[i], 1e-6f) << i;
    const Vec3 v = gx::bulletVector3ToVec3(btVector3(4, 5, 6));
    EXPECT_EQ(v, Vec3(4, 5, 6));
}

TEST_F(PhysicsNavTest, SceneStepsABoxThatFallsAndComesToRest)
{
    gx::DynamicsWorld3D* world = gx::DynamicsWorld3D::create(Vec3(0, -10, 0));
    ASSERT_NE(world, nullptr);
    scene->setPhysics3DWorld(world);
    addGround(world);
    // Under a moved parent: the node keeps the body's place in its parent's space.
    gx::Node* parent = gx::Node::create();
    parent->setPosition3D(Vec3(10, 0, 0));
    scene->addChild(parent);
    gx::Node* box = addFallingBox(parent, Vec3(10, 5, 0));
    ASSERT_EQ(world->getBodySyncComponents().size(), 1u);
    ASSERT_EQ(world->getPhysicsBodies().size(), 2u);

    float lastY = 5.0f;
    for (int i = 0; i < 10; ++i) {
        frame();
        EXPECT_LT(box->getPosition3D().y, lastY) << "frame " << i;
        lastY = box->getPosition3D().y;
    }
    // Ten frames of free fall: y = 5 - 10 t^2 / 2 with t = 1/6 s.
    EXPECT_NEAR(box->getPosition3D().y, 5.0f - 5.0f / 36.0f, 0.02f);
    EXPECT_NEAR(box->getPosition3D().x, 0.0f, 1e-4f);

    for (int i = 0; i < 150; ++i)
        frame();
    EXPECT_NEAR(box->getPosition3D().y, 0.5f, 0.05f);

    // Leaving the scene takes the component out of the world, not the body.
    box->removeFromParent();
    EXPECT_TRUE(world->getBodySyncComponents().empty());
    EXPECT_EQ(world->getPhysicsBodies().size(), 2u);
    frame();
}

TEST_F(PhysicsNavTest, AStepTakesAtMostThreeFixedSubSteps)
{
    gx::DynamicsWorld3D* world = gx::DynamicsWorld3D::create(Vec3(0, -10, 0));
    gx::PhysicsBody3D* body =
        gx::PhysicsBody3D::createRigidBody(1.0f, new btSphereShape(0.5f), translation(0, 100, 0));
    world->addPhysicsBody(body);
    world->stepSimulate(1.0f);
    // Three sub-steps of 1/60 s: the velocity after 0.05 s, not after 1 s.
    EXPECT_NEAR(body->getRigidBody()->getLinearVelocity().y(), -0.5f, 1e-3f);
    // Bodies are refused twice and when null.
    EXPECT_FALSE(world->addPhysicsBody(body));
    EXPECT_FALSE(world->addPhysicsBody(nullptr));
    EXPECT_EQ(gx::PhysicsBody3D::createRigidBody(-1.0f, new btSphereShape(1.0f)), nullptr);
    EXPECT_EQ(gx::PhysicsBody3D::createRigidBody(1.0f, nullptr), nullptr);
}

TEST_F(PhysicsNavTest, NodeDrivesAKinematicBody)
{
    gx::DynamicsWorld3D* world = gx::DynamicsWorld3D::create();
    scene->setPhysics3DWorld(world);
    gx::PhysicsBody3D* body = gx::PhysicsBody3D::createRigidBody(0.0f, new btBoxShape(btVector3(1, 1, 1)));
    btRigidBody* rigid = body->getRigidBody();
    rigid->setCollisionFlags(rigid->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rigid->setActivationState(DISABLE_DEACTIVATION);
    gx::Node* node = gx::Node::create();
    node->setScale(3.0f);  // scale does not reach the body
    auto* sync = gx::BodySyncComponent3D::create(body, Vec3(0, 1, 0));
    sync->setSyncFlag(gx::BodySyncComponent3D::NODE_TO_PHYSICS);
    node->addComponent(sync);
    scene->addChild(node);

    node->setPosition3D(Vec3(4, 5, 6));
    frame();
    const btVector3 origin = rigid->getWorldTransform().getOrigin();
    EXPECT_NEAR(origin.x(), 4.0f, 1e-4f);
    EXPECT_NEAR(origin.y(), 6.0f, 1e-4f);  // the offset, unscaled
    EXPECT_NEAR(origin.z(), 6.0f, 1e-4f);
    EXPECT_NEAR(rigid->getWorldTransform().getBasis()[0][0], 1.0f, 1e-5f);
}

TEST_F(PhysicsNavTest, CollisionCallbacksReportContactsAndColliderOverlaps)
{
    gx::DynamicsWorld3D* world = gx::DynamicsWorld3D::create(Vec3(0, -10, 0));
    scene->setPhysics3DWorld(world);
    gx::PhysicsBody3D* ground = addGround(world);
    gx::PhysicsBody3D* box = nullptr;
    addFallingBox(scene, Vec3(0, 3, 0), &box);
    // A collider the box falls through on its way down.
    gx::PhysicsBody3D* sensor =
        gx::PhysicsBody3D::createCollider(new btBoxShape(btVector3(2, 0.25f, 2)), translation(0, 2, 0));
    world->addPhysicsBody(sensor);

    int sensorHits = 0;
    sensor->setCollisionCallback([&](const gx::PhysicsBody3D::CollisionInfo& info) {
        EXPECT_TRUE(info.objA == sensor || info.objB == sensor);
        ++sensorHits;
    });
    int groundContacts = 0;
    Vec3 normal;
    Vec3 contact;
    ground->setCollisionCallback([&](const gx::PhysicsBody3D::CollisionInfo& info) {
        if (info.objA != box && info.objB != box)
            return;
        ASSERT_FALSE(info.collisionPointList.empty());
        ++groundContacts;
        const auto& point = info.collisionPointList.front();
        // The normal on B points from B towards A.
        normal = info.objB == ground ? point.worldNormalOnB : -point.worldNormalOnB;
        contact = point.worldPositionOnB;
    });
    EXPECT_TRUE(world->needCollisionChecking());

    for (int i = 0; i < 120; ++i)
        frame();
    EXPECT_GT(sensorHits, 0);
    EXPECT_GT(groundContacts, 0);
    EXPECT_NEAR(normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(contact.y, 0.0f, 0.05f);
    // The collider stopped nothing.
    EXPECT_NEAR(box->getWorldTransform().m[13], 0.5f, 0.05f);

    ground->setCollisionCallback(nullptr);
    sensor->setCollisionCallback(nullptr);
    EXPECT_FALSE(world->needCollisionChecking());
}

TEST_F(PhysicsNavTest, TwoDimensionalWorldIsSteppedWhileAutomatic)
{
    std::vector<std::string> log;
    auto* world2d = new CountingWorld2D(&log);
    scene->setPhysicsWorld2D(world2d);
    frame(0.25f);
    EXPECT_EQ(log, (std::vector<std::string>{"2d.update"}));
    EXPECT_FLOAT_EQ(world2d->lastDelta, 0.25f);
    world2d->setAutoStep(false);
    frame();
    EXPECT_EQ(log.size(), 1u);
    // The scene owns it.
    scene->setPhysicsWorld2D(nullptr);
    EXPECT_EQ(log.back(), "2d.deleted");
    EXPECT_STREQ(gx::PHYSICS_BODY_COMPONENT_NAME, "PhysicsBody");
}

TEST_F(PhysicsNavTest, DebugLinesAreDrawnInAPassOfTheirOwn)
{
    gx::DynamicsWorld3D* world = gx::DynamicsWorld3D::create();
    scene->setPhysics3DWorld(world);
    // A box around the middle of the window, in the 2-D camera's units.
    world->addPhysicsBody(gx::PhysicsBody3D::createRigidBody(0.0f, new btBoxShape(btVector3(60, 40, 1)),
                                                             translation(128, 128, 0)));
    frame();
    EXPECT_FALSE(anyLit(67, 69, 128));

    world->setDebugDrawEnable(true);
    EXPECT_TRUE(world->isDebugDrawEnabled());
    frame();
    // The box's left and right edges are drawn; its inside and the outside
    // stay clear.
    EXPECT_TRUE(anyLit(67, 69, 128));
    EXPECT_TRUE(anyLit(187, 189, 128));
    EXPECT_EQ(pixel(128, 128), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(20, 20), (Pixel{0, 0, 0, 255}));
    EXPECT_GT(director->getRenderer()->getDrawnBatches(), 0);

    world->setDebugDrawEnable(false);
    frame();
    EXPECT_FALSE(anyLit(67, 69, 128));
}

// --- navigation -----------------------------------------------------------------

// An L-shaped floor: a corridor along x (z from 0 to 3), then one along z
// (x from 7 to 10), each quad as two triangles facing up.
gx::NavMeshGeometry lShapedFloor(float scale = 1.0f)
{
    gx::NavMeshGeometry geometry;
    auto quad = [&](float x0, float z0, float x1, float z1) {
        const int base = static_cast<int>(geometry.vertices.size());
        geometry.vertices.push_back(Vec3(x0 * scale, 0, z0 * scale));
        geometry.vertices.push_back(Vec3(x0 * scale, 0, z1 * scale));
        geometry.vertices.push_back(Vec3(x1 * scale, 0, z1 * scale));
        geometry.vertices.push_back(Vec3(x1 * scale, 0, z0 * scale));
        geometry.triangles.insert(geometry.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    quad(0, 0, 10, 3);
    quad(7, 3, 10, 10);
    return geometry;
}

gx::NavMeshBuildSettings smallTiles()
{
    gx::NavMeshBuildSettings settings;
    settings.cellSize = 0.2f;
    settings.agentRadius = 0.4f;
    settings.tileSize = 16;  // several tiles over the floor
    return settings;
}

// Whether a point lies on the L-shaped floor (with a margin).
bool onFloor(const Vec3& p)
{
    const float m = 0.05f;
    const bool corridorX = p.x >= -m && p.x <= 10 + m && p.z >= -m && p.z <= 3 + m;
    const bool corridorZ = p.x >= 7 - m && p.x <= 10 + m && p.z >= -m && p.z <= 10 + m;
    return corridorX || corridorZ;
}

TEST_F(PhysicsNavTest, MalformedGeometryIsRefused)
{
    struct Case {
        const char* what;
        gx::NavMeshGeometry geometry;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    gx::NavMeshGeometry g = lShapedFloor();
    g.triangles.push_back(0);
    cases.push_back({"not a multiple of three", g});
    g = lShapedFloor();
    g.triangles[4] = 99;
    cases.push_back({"index out of range", g});
    g = lShapedFloor();
    g.triangles[0] = -1;
    cases.push_back({"negative index", g});
    g = lShapedFloor();
    g.vertices[2].y = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"not finite", g});
    for (const auto& c : cases)
        EXPECT_EQ(gx::NavigationMesh::create(c.geometry, smallTiles()), nullptr) << c.what;

    gx::NavMeshBuildSettings bad = smallTiles();
    bad.cellSize = 0.0f;
    EXPECT_EQ(gx::NavigationMesh::create(lShapedFloor(), bad), nullptr);
    bad = smallTiles();
    bad.tileSize = 250;  // a tile layer stores its size in a byte
    EXPECT_EQ(gx::NavigationMesh::create(lShapedFloor(), bad), nullptr);
}

TEST_F(PhysicsNavTest, PathQueryTurnsTheCornerAndStaysOnTheFloor)
{
    gx::NavigationMesh* mesh = gx::NavigationMesh::create(lShapedFloor(), smallTiles());
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);

    std::vector<Vec3> path;
    ASSERT_TRUE(scene->getNavMesh()->findPath(Vec3(1, 0, 1.5f), Vec3(8.5f, 0, 9), &path));
    ASSERT_GE(path.size(), 3u);  // a corner on the way
    EXPECT_NEAR(path.front().x, 1.0f, 0.1f);
    EXPECT_NEAR(path.front().z, 1.5f, 0.1f);
    EXPECT_NEAR(path.back().x, 8.5f, 0.1f);
    EXPECT_NEAR(path.back().z, 9.0f, 0.1f);
    float length = 0.0f;
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_TRUE(onFloor(path[i])) << i << ": " << path[i].x << ", " << path[i].z;
        if (i > 0) {
            length += (path[i] - path[i - 1]).length();
            // Every leg's midpoint is on the floor too.
            EXPECT_TRUE(onFloor((path[i] + path[i - 1]) * 0.5f)) << "leg " << i;
        }
    }
    EXPECT_GT(length, (Vec3(8.5f, 0, 9) - Vec3(1, 0, 1.5f)).length());

    // Off the mesh: no path.
    EXPECT_FALSE(mesh->findPath(Vec3(3, 0, 8), Vec3(8.5f, 0, 9), &path));
    EXPECT_TRUE(path.empty());
    Vec3 nearest;
    EXPECT_TRUE(mesh->findNearestPoint(Vec3(5, 1, 1.5f), Vec3(1, 2, 1), &nearest));
    EXPECT_NEAR(nearest.x, 5.0f, 1e-3f);
    EXPECT_FALSE(mesh->findNearestPoint(Vec3(3, 0, 8), Vec3(0.5f, 1, 0.5f), &nearest));
}

TEST_F(PhysicsNavTest, AgentWalksToItsDestinationThroughTheSceneHook)
{
    gx::NavigationMesh* mesh = gx::NavigationMesh::create(lShapedFloor(), smallTiles());
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);

    gx::NavigationAgentParam param;
    param.radius = 0.4f;
    param.maxSpeed = 8.0f;
    param.maxAcceleration = 40.0f;
    gx::NavigationAgent* agent = gx::NavigationAgent::create(param);
    gx::Node* walker = gx::Node::create();
    walker->setPosition3D(Vec3(1, 0, 1.5f));
    walker->addComponent(agent);
    scene->addChild(walker);
    ASSERT_EQ(mesh->getNavigationAgents().size(), 1u);
    ASSERT_GE(agent->getAgentID(), 0);

    std::vector<float> callbackTimes;
    agent->move(Vec3(8.5f, 0, 9), [&](gx::NavigationAgent* a, float time) {
        EXPECT_EQ(a, agent);
        callbackTimes.push_back(time);
    });
    const Vec3 goal(8.5f, 0, 9);
    for (int i = 0; i < 180 && (walker->getPosition3D() - goal).length() > 0.2f; ++i) {
        frame();
        EXPECT_TRUE(onFloor(walker->getPosition3D()))
            << "frame " << i << ": " << walker->getPosition3D().x << ", " << walker->getPosition3D().z;
    }
    EXPECT_LT((walker->getPosition3D() - goal).length(), 0.3f);
    EXPECT_EQ(agent->getState(), gx::NavigationAgent::STATE_MOVING);
    ASSERT_GE(callbackTimes.size(), 2u);
    EXPECT_GT(callbackTimes.back(), callbackTimes.front());

    // Leaving the scene leaves the crowd.
    agent->retain();
    walker->removeFromParent();
    EXPECT_TRUE(mesh->getNavigationAgents().empty());
    EXPECT_EQ(agent->getAgentID(), -1);
    agent->release();
    frame();
}

TEST_F(PhysicsNavTest, ObstacleBlocksTheCorridorAndFollowsItsNode)
{
    gx::NavigationMesh* mesh = gx::NavigationMesh::create(lShapedFloor(), smallTiles());
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);
    const Vec3 start(1, 0, 1.5f);
    const Vec3 goal(8.5f, 0, 9);
    auto reachesGoal = [&] {
        std::vector<Vec3> path;
        // The mesh lies a little above the floor: compare across it.
        return mesh->findPath(start, goal, &path) && std::hypot(path.back().x - goal.x, path.back().z - goal.z) < 0.1f;
    };
    ASSERT_TRUE(reachesGoal());

    gx::Node* block = gx::Node::create();
    block->setPosition3D(Vec3(4, 0, 1.5f));
    block->addComponent(gx::NavigationObstacle::create(2.0f, 2.0f));
    scene->addChild(block);
    ASSERT_EQ(mesh->getNavigationObstacles().size(), 1u);
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_FALSE(reachesGoal());

    // A move along one axis only still moves the obstacle (off the floor).
    block->setPosition3D(Vec3(4, 0, 8));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_TRUE(reachesGoal());

    block->setPosition3D(Vec3(4, 0, 1.5f));
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_FALSE(reachesGoal());
    // Leaving the scene removes the obstacle.
    block->removeFromParent();
    EXPECT_TRUE(mesh->getNavigationObstacles().empty());
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_TRUE(reachesGoal());
    EXPECT_EQ(gx::NavigationObstacle::create(0.0f, 1.0f), nullptr);
}

TEST_F(PhysicsNavTest, OffMeshConnectionJoinsSeparateFloors)
{
    // Two floors with a gap between them.
    auto twoFloors = [] {
        gx::NavMeshGeometry g;
        for (float x0 : {0.0f, 6.0f}) {
            const int base = static_cast<int>(g.vertices.size());
            g.vertices.insert(g.vertices.end(),
                              {Vec3(x0, 0, 0), Vec3(x0, 0, 3), Vec3(x0 + 3, 0, 3), Vec3(x0 + 3, 0, 0)});
            g.triangles.insert(g.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return g;
    };
    const Vec3 start(1, 0, 1.5f);
    const Vec3 goal(8, 0, 1.5f);
    // One tile over both: a link only lands in its own tile or a neighbour.
    gx::NavMeshBuildSettings settings = smallTiles();
    settings.tileSize = 64;
    auto reaches = [&](gx::NavigationMesh* mesh) {
        std::vector<Vec3> path;
        return mesh->findPath(start, goal, &path) && std::hypot(path.back().x - goal.x, path.back().z - goal.z) < 0.1f;
    };

    gx::NavigationMesh* apart = gx::NavigationMesh::create(twoFloors(), settings);
    ASSERT_NE(apart, nullptr);
    EXPECT_FALSE(reaches(apart));

    gx::NavMeshGeometry linked = twoFloors();
    gx::NavMeshOffMeshConnection jump;
    jump.start = Vec3(2.2f, 0, 1.5f);
    jump.end = Vec3(6.8f, 0, 1.5f);
    jump.radius = 0.3f;
    linked.offMeshConnections.push_back(jump);
    gx::NavigationMesh* joined = gx::NavigationMesh::create(linked, settings);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(reaches(joined));
}

TEST_F(PhysicsNavTest, DebugDrawCollectsPrimitives)
{
    gx::NavMeshDebugDraw draw;
    draw.begin(DU_DRAW_QUADS, 1.0f);
    for (int i = 0; i < 4; ++i)
        draw.vertex(static_cast<float>(i), 0.0f, 0.0f, 0xff0000ffu);
    draw.end();
    draw.depthMask(false);
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.begin(DU_DRAW_TRIS, 1.0f);  // ignored while a primitive is open
    draw.vertex(0, 0, 0, 0x80ffffffu);
    draw.vertex(1, 1, 1, 0x80ffffffu);
    draw.end();
    draw.begin(DU_DRAW_POINTS, 2.0f);
    draw.vertex(0, 0, 0, 0u);
    draw.end();

    // The quad became two triangles, 0 1 2 and 0 2 3.
    const auto& v = draw.getVertices();
    ASSERT_EQ(v.size(), 6u + 2u + 1u);
    const float xs[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(v[i].x, xs[i]) << i;
    // Packed colours: red in the low byte, each byte times 0.003921569.
    EXPECT_FLOAT_EQ(v[0].r, 1.0f);
    EXPECT_FLOAT_EQ(v[0].b, 0.0f);
    EXPECT_NEAR(v[6].a, 128 * 0.003921569f, 1e-6f);

    const auto& primitives = draw.getPrimitives();
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[0].type, static_cast<GLenum>(GL_TRIANGLES));
    EXPECT_EQ(primitives[0].end - primitives[0].start, 6);
    EXPECT_TRUE(primitives[0].depthMask);
    EXPECT_EQ(primitives[1].type, static_cast<GLenum>(GL_LINES));
    EXPECT_FALSE(primitives[1].depthMask);
    EXPECT_FLOAT_EQ(primitives[1].size, 3.0f);
    EXPECT_EQ(primitives[2].type, 0u);  // points are not drawn

    draw.clear();
    EXPECT_TRUE(draw.getVertices().empty());
    EXPECT_TRUE(draw.getPrimitives().empty());
}

TEST_F(PhysicsNavTest, NavigationDebugDrawingIsRenderedInItsCameraPass)
{
    // A floor 20 times larger, seen from above by a second camera that
    // renders nothing but the mesh (its flag is in no node's mask).
    gx::NavMeshBuildSettings settings;
    settings.cellSize = 2.0f;
    settings.cellHeight = 1.0f;
    settings.agentRadius = 2.0f;
    settings.agentHeight = 10.0f;
    settings.agentMaxClimb = 4.0f;
    settings.tileSize = 32;
    gx::NavigationMesh* mesh = gx::NavigationMesh::create(lShapedFloor(20.0f), settings);
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);
    mesh->setDebugDrawEnable(true);

    // Turned a quarter about x and raised: the camera looks down the y axis
    // and a world point (x, y, z) lands on the pixel (x, 256 - z).
    gx::Camera* topDown = gx::Camera::create();
    topDown->setCameraFlag(2);
    topDown->setDepth(1);
    topDown->setRotationQuat(gx::Quaternion(Vec3(1, 0, 0), static_cast<float>(-M_PI / 2)));
    topDown->setPosition3D(Vec3(0, 0, 256));
    scene->addChild(topDown);

    frame();
    EXPECT_EQ(pixel(100, 226), (Pixel{0, 0, 0, 255})) << "not drawn without its camera";

    scene->setNavMeshDebugCamera(topDown);
    frame();
    // Inside the corridor along x (world x 100, z 30) and the one along z
    // (x 170, z 150); outside both (x 60, z 150).
    EXPECT_NE(pixel(100, 226), (Pixel{0, 0, 0, 255}));
    EXPECT_NE(pixel(170, 106), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(pixel(60, 106), (Pixel{0, 0, 0, 255}));
    EXPECT_GT(director->getRenderer()->getDrawnBatches(), 1);

    mesh->setDebugDrawEnable(false);
    frame();
    EXPECT_EQ(pixel(100, 226), (Pixel{0, 0, 0, 255}));
}

}  // namespace physics_nav_test
