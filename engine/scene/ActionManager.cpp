#include "scene/ActionManager.h"

namespace gx {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

void ActionManager::update(float /*dt*/)
{
    // No action can be run yet.
}

}  // namespace gx
