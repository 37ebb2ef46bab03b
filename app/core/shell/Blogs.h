// The scene under the news page. The page itself is the host's web view,
// laid over the engine's view with its own title strip and back button;
// this scene gives the background, a back image of its own and the way
// home from it. Main thread only.
#pragma once

#include <string>

#include "core/shell/SceneSheets.h"
#include "foundation/Vec2.h"
#include "scene/Scene.h"

namespace gx {
class Event;
class Touch;
}  // namespace gx

class Blogs : public gx::Scene {
public:
    static constexpr int kBackImageTag = 100;

    static Blogs* create();
    ~Blogs() override;

    // Always true: the background, the back image, the host's web view and
    // the touch listener.
    bool init() override;
    void initLayout();
    // A touch that ends on the back image goes home.
    void onTouchEnded(gx::Touch* touch, gx::Event* event);

    gx::Vec2 backImagePosition;
    std::string backImageName;

private:
    Blogs() = default;

    void loadSpriteSheets();

    SceneSheets _sheets;
};
