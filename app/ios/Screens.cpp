/*
 * Ties screen identifiers to functions that build the scenes, so that the core can open a screen
 * without including its class. Each factory takes an int, which the switch screen stores as its
 * mode and the others ignore.
 */
#include "ios/Screens.h"

#include "core/ScreenRegistry.h"
#include "core/shell/SceanIndex.h"
#include "quizzes/SceanShuaTi.h"
#include "scene/Scene.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/lists/SceanList.h"
#include "tutorials/lists/SceanListRemote.h"
#include "tutorials/player/LessonPlayer.h"

void registerScreens()
{
    ScreenRegistry::set(Screen::Home, [](int) -> gx::Scene* { return SceanIndex::create(); });
    ScreenRegistry::set(Screen::LessonList, [](int) -> gx::Scene* { return SceanList::create(); });
    ScreenRegistry::set(Screen::LessonListRemote, [](int) -> gx::Scene* { return SceanListRemote::create(); });
    ScreenRegistry::set(Screen::LessonPlayer, [](int) -> gx::Scene* { return SceanView::create(); });
    ScreenRegistry::set(Screen::DownloadedLessonPlayer, [](int) -> gx::Scene* { return SwiftUISceanView::create(); });
    ScreenRegistry::set(Screen::Switch, [](int mode) -> gx::Scene* {
        SceanSwitch* scene = SceanSwitch::create();
        // A null from create is passed back to the caller as it is; the mode is set only on a real
        // scene.
        if (scene)
            scene->mode = mode;
        return scene;
    });
    ScreenRegistry::set(Screen::QuizMenu, [](int) -> gx::Scene* { return SceanShuaTi::create(); });
}
