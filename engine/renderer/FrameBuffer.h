// GL frame buffers with their own clear values.
#pragma once

#include "foundation/Ref.h"

namespace gx {
namespace experimental {

class FrameBuffer : public Ref {
public:
    // Clears every frame buffer object, in the order they were registered.
    // The director calls it every frame, right after the renderer's clear.
    static void clearAllFBOs();

protected:
    FrameBuffer() = default;
};

}  // namespace experimental
}  // namespace gx
