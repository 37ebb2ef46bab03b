#include "ios/Screens.h"

#include "core/ScreenRegistry.h"
#include "core/shell/SceanIndex.h"

void registerScreens()
{
    ScreenRegistry::set(Screen::Home, [](int) -> gx::Scene* { return SceanIndex::create(); });
}
