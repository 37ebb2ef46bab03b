// The hand-over scene: an empty scene between a lesson player and the scene
// that follows it. Whoever leaves a player, or has just unpacked a
// downloaded lesson, creates one, sets its mode and cross-fades to it; 0.8 s
// later it replaces itself with a fresh lesson player (mode 0) or the
// current chapter's lesson list (any other mode), so that the old player is
// gone before the next one is built. The screens come from the screen
// registry.
#pragma once

#include "scene/Scene.h"

class SceanSwitch : public gx::Scene {
public:
    static constexpr float kHandOverDelay = 0.8f;
    static constexpr float kCrossFade = 0.3f;

    static SceanSwitch* create();

    bool init() override;

    // 0: enter Global's current lesson; any other value: return to the
    // current chapter's lesson list.
    int mode = 0;

    // Replaces this scene by the next one (scheduled once by init).
    void handOver(float delta);

protected:
    SceanSwitch() = default;
};
