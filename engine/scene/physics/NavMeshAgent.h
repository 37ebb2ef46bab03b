// A node that walks the navigation mesh.
#pragma once

#include <functional>

#include "foundation/Vec3.h"
#include "scene/Component.h"

namespace gx {

class NavigationMesh;

// The crowd parameters of one agent (world units and seconds).
struct NavigationAgentParam {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 0.6f * 12.0f;
    float pathOptimizationRange = 0.6f * 30.0f;
    float separationWeight = 2.0f;
    // recastnavigation's crowd update flags: anticipate turns, obstacle
    // avoidance, visibility and topology optimisation.
    unsigned char updateFlags = 1 | 2 | 8 | 16;
    unsigned char obstacleAvoidanceType = 0;
    unsigned char queryFilterType = 0;
};

// A component that makes its owner an agent of the crowd of the scene's
// navigation mesh: the agent joins the crowd at the node's world position
// when the node enters a scene that carries a mesh, and leaves it when the
// node leaves. Before each crowd update the agent takes the node's position
// (NODE_TO_AGENT), after it the node takes the agent's (AGENT_TO_NODE) and,
// with auto-orientation, turns towards where it walks.
class NavigationAgent : public Component {
public:
    enum SyncFlag : unsigned {
        NONE = 0,
        NODE_TO_AGENT = 1,
        AGENT_TO_NODE = 2,
        NODE_AND_NODE = NODE_TO_AGENT | AGENT_TO_NODE,
    };
    // 0 none (never moved), 1 moving, 2 crossing an off-mesh link.
    enum State { STATE_NONE = 0, STATE_MOVING = 1, STATE_OFF_MESH = 2 };

    // Called every update while the agent moves, with the time since the
    // last move order.
    using MoveCallback = std::function<void(NavigationAgent* agent, float totalTimeAfterMove)>;

    static const char* const COMPONENT_NAME;  // "NavigationAgent"

    static NavigationAgent* create(const NavigationAgentParam& param = NavigationAgentParam());
    ~NavigationAgent() override;

    // Replaced in the crowd at the next update.
    void setParam(const NavigationAgentParam& param);
    const NavigationAgentParam& getParam() const { return _param; }

    // Walks to the mesh point nearest to `destination` (world coordinates),
    // from the next update on.
    void move(const Vec3& destination, const MoveCallback& callback = nullptr);
    int getState() const { return _state; }
    float getTotalTimeAfterMove() const { return _totalTimeAfterMove; }

    void setSyncFlag(unsigned flag) { _syncFlag = flag; }
    unsigned getSyncFlag() const { return _syncFlag; }
    // On by default; the reference is the direction the node faces without
    // rotation, (0, 0, 1) by default.
    void setAutoOrientation(bool enabled) { _autoOrientation = enabled; }
    bool isAutoOrientation() const { return _autoOrientation; }
    void setOrientationRefAxes(const Vec3& axes) { _refAxes = axes; }

    // The agent's index in the crowd, -1 when it is in none.
    int getAgentID() const { return _agentID; }
    NavigationMesh* getNavigationMesh() const { return _navMesh; }
    // World position and velocity in the crowd (zero when in none).
    Vec3 getCurrentPosition() const;
    Vec3 getVelocity() const;

    void preUpdate(float deltaTime);
    void postUpdate();

    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

protected:
    NavigationAgent();

private:
    friend class NavigationMesh;

    void registerWithScene();
    void unregister();

    NavigationMesh* _navMesh = nullptr;
    int _agentID = -1;
    unsigned _syncFlag = NODE_AND_NODE;
    NavigationAgentParam _param;
    bool _needsUpdateParam = false;
    Vec3 _destination;
    bool _needsMove = false;
    int _state = STATE_NONE;
    float _totalTimeAfterMove = 0.0f;
    MoveCallback _moveCallback;
    bool _autoOrientation = true;
    Vec3 _refAxes = Vec3(0.0f, 0.0f, 1.0f);
};

}  // namespace gx
