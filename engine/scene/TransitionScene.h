// Scenes that hand over from one scene to the next.
#pragma once

#include <cstdint>

#include "scene/Scene.h"

namespace gx {

class Mat4;
class Renderer;

// A transition is itself a scene. It holds the scene to show (the in scene)
// and the director's running scene at its creation (the out scene), and
// carries the enter/exit hand-over between them:
// - when entered, it switches touch dispatching off, tells the out scene
//   that its exit starts and enters the in scene;
// - when it is done (finish), it asks the director, on a following
//   scheduler pass, to replace it with the in scene;
// - when it exits, it switches dispatching on again, exits the out scene and
//   tells the in scene that its entry has finished.
// When the director switches to a transition, the outgoing scene is left for
// the transition to exit; when it switches from one, the incoming scene has
// already been entered by the transition.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    // Scene init, then: retains `inScene` (not null, not the running scene)
    // and the running scene as the out scene. Without a running scene the out
    // scene is a new empty scene, entered at once. While another transition
    // runs, the out scene is that transition's in scene: the director makes
    // a change asked for during a transition wait for its end.
    bool initWithDuration(float duration, Scene* inScene);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }

    // The in scene shown, the out scene hidden.
    void hideOutShowIn();
    // Puts both scenes back at the origin, unscaled, unrotated and without
    // additional transform (in visible, out hidden) and schedules the
    // hand-over to the in scene.
    void finish();

    // Draws the out scene and the in scene, the in scene on top when
    // sceneOrder said so.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    void onEnter() override;
    void onExit() override;
    // Also cleans up the out scene when the director's send-cleanup flag was
    // set at the hand-over.
    void cleanup() override;

protected:
    TransitionScene();

    // Decides which scene draws on top.
    virtual void sceneOrder();

    // The scheduled hand-over: asks the director to replace this transition
    // with the in scene.
    void setNewScene(float dt);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
};

// Shows a snapshot of the outgoing scene fading out over a snapshot of the
// incoming one. Neither scene is animated on screen during the fade.
class TransitionCrossFade : public TransitionScene {
public:
    // The tag of the layer that holds the two snapshots (0xFADEFADE).
    static constexpr int kSceneFadeTag = static_cast<int>(0xFADEFADEu);

    // A cross-fade of `duration` seconds to `scene`; autoreleased, or null.
    static TransitionCrossFade* create(float duration, Scene* scene);

    ~TransitionCrossFade() override;

    // Draws nothing itself: only its children (the snapshots) show.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

    // Takes the snapshots and starts the fade. When a snapshot cannot be
    // made, the change completes at once without a fade.
    void onEnter() override;
    void onExit() override;

protected:
    TransitionCrossFade();
};

}  // namespace gx
