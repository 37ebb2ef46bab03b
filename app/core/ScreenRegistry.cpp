/*
 * Keeps one process-wide table from screen to factory. Screens are not stored: create looks the
 * factory up at the moment of the call and runs it, so registration has to come first.
 */
#include "core/ScreenRegistry.h"

#include <map>

#include "foundation/Log.h"

namespace {

std::map<Screen, ScreenRegistry::Factory>& factories()
{
    // Built on first use, so even a registration made during static initialisation finds a
    // constructed map.
    static std::map<Screen, ScreenRegistry::Factory> registered;
    return registered;
}

}  // namespace

void ScreenRegistry::set(Screen screen, Factory factory)
{
    if (factory)
        factories()[screen] = std::move(factory);
    else
        factories().erase(screen);
}

gx::Scene* ScreenRegistry::create(Screen screen, int argument)
{
    const auto found = factories().find(screen);
    if (found == factories().end()) {
        gx::log("ScreenRegistry: no factory for screen %d", static_cast<int>(screen));
        return nullptr;
    }
    gx::Scene* scene = found->second(argument);
    if (!scene)
        gx::log("ScreenRegistry: screen %d could not be made", static_cast<int>(screen));
    return scene;
}

bool ScreenRegistry::has(Screen screen)
{
    return factories().count(screen) != 0;
}

void ScreenRegistry::clear()
{
    factories().clear();
}
