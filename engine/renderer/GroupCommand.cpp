/*
 * Lends render-queue ids to group commands and reuses them, so the renderer adds a queue only when
 * no returned id is waiting. A command takes an id when built, swaps it in init and gives it back
 * when destroyed, holding a reference to the manager throughout.
 */
#include "renderer/GroupCommand.h"

#include "foundation/Director.h"
#include "renderer/Renderer.h"

namespace gx {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID()
{
    int groupID;
    if (!_unusedIDs.empty()) {
        groupID = _unusedIDs.back();
        _unusedIDs.pop_back();
    } else {
        if (!_renderer)
            return -1;
        groupID = _renderer->addRenderQueue();
    }
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID)
{
    // A command that got no id holds -1, which must not enter the stack of free ids.
    if (groupID < 0)
        return;
    _groupMapping[groupID] = false;
    _unusedIDs.push_back(groupID);
}

bool GroupCommandManager::isInUse(int groupID) const
{
    auto it = _groupMapping.find(groupID);
    return it != _groupMapping.end() && it->second;
}

GroupCommand::GroupCommand()
{
    _type = Type::GROUP_COMMAND;
    Renderer* renderer = Director::getInstance()->getRenderer();
    _manager = renderer ? renderer->getGroupCommandManager() : nullptr;
    if (_manager) {
        // Kept until this command goes, even if the renderer goes first.
        _manager->retain();
        _renderQueueID = _manager->getGroupID();
    }
}

GroupCommand::~GroupCommand()
{
    if (_manager) {
        // The id goes back first, since release may destroy the manager.
        _manager->releaseGroupID(_renderQueueID);
        _manager->release();
    }
}

void GroupCommand::init(float globalOrder)
{
    _globalOrder = globalOrder;
    if (_manager) {
        // With id 5, the release pushes 5 last and getGroupID pops 5 again; taking first would
        // draw another id.
        _manager->releaseGroupID(_renderQueueID);
        _renderQueueID = _manager->getGroupID();
    }
}

}  // namespace gx
