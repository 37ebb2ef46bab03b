// The base of the scenes that hand over from one scene to the next.
#pragma once

#include "scene/Scene.h"

namespace gx {

// A transition is itself a scene. When the director switches to one, the
// outgoing scene is left for the transition to exit; when it switches from
// one, the incoming scene has already been entered by the transition.
class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

protected:
    TransitionScene();
};

}  // namespace gx
