// The render commands of one render group, filed into five lists.
#pragma once

#include <cstddef>
#include <vector>

namespace gx {

class RenderCommand;

// Commands are not owned: the nodes that queued them keep them alive until
// the frame is rendered.
class RenderQueue {
public:
    enum QUEUE_GROUP {
        GLOBALZ_NEG = 0,     // global order below 0
        OPAQUE_3D = 1,       // 3D at order 0, not transparent
        TRANSPARENT_3D = 2,  // 3D at order 0, transparent
        GLOBALZ_ZERO = 3,    // 2D at order 0
        GLOBALZ_POS = 4,     // global order above 0
        QUEUE_COUNT = 5,
    };

    // Files the command by its global order and 3D flags.
    void push_back(RenderCommand* command);
    // Stable sorts: transparent 3D by depth (farthest first), negative and
    // positive by global order. The zero and opaque lists keep submission
    // order.
    void sort();
    // Empties the five lists.
    void clear();

    // The number of commands in all lists.
    size_t size() const;
    const std::vector<RenderCommand*>& getSubQueue(QUEUE_GROUP group) const { return _commands[group]; }
    size_t getSubQueueSize(QUEUE_GROUP group) const { return _commands[group].size(); }

    // Remembers face culling, depth test and the depth write mask of GL.
    void saveRenderState();
    // Puts them back, also in the default render-state block.
    void restoreRenderState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

}  // namespace gx
