// A render command that draws a whole render queue of its own where it
// stands: render textures and clipping layouts gather their children's
// commands in one.
#pragma once

#include <unordered_map>
#include <vector>

#include "foundation/Ref.h"
#include "renderer/RenderCommand.h"

namespace gx {

class Renderer;

// Hands out render-queue ids to group commands and takes them back; the
// last id given back is the next handed out. Owned by the renderer.
class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    // A free id, or a new render queue of the renderer; -1 once the renderer
    // is gone.
    int getGroupID();
    // Marks `groupID` unused; its render queue stays.
    void releaseGroupID(int groupID);

    bool isInUse(int groupID) const;

private:
    friend class Renderer;
    // The renderer forgets itself here when it goes.
    void detachRenderer() { _renderer = nullptr; }

    Renderer* _renderer;
    std::unordered_map<int, bool> _groupMapping;
    std::vector<int> _unusedIDs;
};

// Holds its render-queue id from construction to destruction. The owner
// adds the command to the enclosing queue and brackets its children's
// commands with the renderer's pushGroup(getRenderQueueId()) and popGroup.
class GroupCommand : public RenderCommand {
public:
    // Takes an id from the director's renderer.
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Sets the global order and takes its id again (the same one comes
    // back).
    void init(float globalOrder);

    int getRenderQueueId() const { return _renderQueueID; }

private:
    GroupCommandManager* _manager = nullptr;
    int _renderQueueID = -1;
};

}  // namespace gx
