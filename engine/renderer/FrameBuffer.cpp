#include "renderer/FrameBuffer.h"

namespace gx {
namespace experimental {

void FrameBuffer::clearAllFBOs()
{
    // No frame buffer object can be made yet, so none is registered.
}

}  // namespace experimental
}  // namespace gx
