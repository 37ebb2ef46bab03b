#include "ios/Screens.h"

#include "core/GlobalSceanView.h"
#include "core/ScreenRegistry.h"
#include "quizzes/SceanShuaTi.h"
#include "scene/Scene.h"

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
    ScreenRegistry::set(Screen::QuizMenu, [](int) -> gx::Scene* { return SceanShuaTi::create(); });
}
