// A render command that runs its owner's drawing function when reached.
#pragma once

#include <functional>

#include "renderer/RenderCommand.h"

namespace gx {

// Layers, draw nodes and progress rings draw through it. The renderer ends
// the current triangle batch before it runs the function.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    // Sets only the global order.
    void init(float globalZOrder);
    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);

    // Calls func when it is set.
    void execute();

    // Assigned by the owner before the command is queued.
    std::function<void()> func;
};

}  // namespace gx
