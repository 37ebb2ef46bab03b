#include "ios/Screens.h"

#include "core/ScreenRegistry.h"
#include "core/shell/SceanIndex.h"
#include "scene/Scene.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/lists/SceanList.h"
#include "tutorials/lists/SceanListRemote.h"

void registerScreens()
{
    ScreenRegistry::set(Screen::Home, [](int) -> gx::Scene* { return SceanIndex::create(); });
    ScreenRegistry::set(Screen::LessonList, [](int) -> gx::Scene* { return SceanList::create(); });
    ScreenRegistry::set(Screen::LessonListRemote, [](int) -> gx::Scene* { return SceanListRemote::create(); });
    ScreenRegistry::set(Screen::Switch, [](int mode) -> gx::Scene* {
        SceanSwitch* scene = SceanSwitch::create();
        if (scene)
            scene->mode = mode;
        return scene;
    });
}
