#include "ios/Screens.h"

#include "core/GlobalSceanView.h"
#include "core/ScreenRegistry.h"
#include "scene/Scene.h"
#include "tutorials/SceanSwitch.h"

namespace {

// The home screen until the shell's home scene exists: the scene background
// with its top strip.
gx::Scene* createStartScene(int)
{
    gx::Scene* scene = gx::Scene::create();
    if (scene)
        GlobalSceanView::getInstance()->addSceneBackground(scene, true);
    return scene;
}

}  // namespace

void registerScreens()
{
    ScreenRegistry::set(Screen::Home, createStartScene);
    ScreenRegistry::set(Screen::Switch, [](int mode) -> gx::Scene* {
        SceanSwitch* scene = SceanSwitch::create();
        if (scene)
            scene->mode = mode;
        return scene;
    });
}
