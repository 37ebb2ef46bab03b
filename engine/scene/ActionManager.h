// Keeps the running actions of every node and steps them each frame.
#pragma once

#include "foundation/Ref.h"

namespace gx {

// The director makes one action manager and schedules its update first of
// all per-frame updates (at SYSTEM_PRIORITY).
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Steps every running action by `dt` seconds.
    void update(float dt);
};

}  // namespace gx
