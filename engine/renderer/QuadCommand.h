// A triangles command over quads, drawn with a process-wide shared index
// array.
#pragma once

#include <sys/types.h>

#include <vector>

#include "renderer/TrianglesCommand.h"

namespace gx {

// Each quad (corners top-left, bottom-left, top-right, bottom-right) becomes
// the triangles 0-1-2 and 3-2-1. All quad commands share one index array
// that only grows (at least 2,048 indices, by 1.25, at most 65,536), so one
// command draws at most MAX_QUADS quads. Main (GL) thread only.
class QuadCommand : public TrianglesCommand {
public:
    // The most quads the shared indices can address.
    static constexpr ssize_t MAX_QUADS = 65536 / 6;

    QuadCommand();
    ~QuadCommand() override;

    // A command of more than MAX_QUADS quads (or of a negative count) is
    // refused with a log line and draws nothing.
    void init(float globalOrder, GLuint textureName, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& modelView, uint32_t flags);

    // The shared index array and its capacity in indices (-1 before the
    // first quad command asked for any).
    static const unsigned short* getSharedIndices();
    static int getSharedIndicesCapacity();

protected:
    // Makes the shared array hold at least `indexCount` indices (at most
    // 65,536). False when the array could not be allocated.
    bool growSharedIndices(int indexCount);

    int _indexSize = -1;
    // Shared arrays that this command replaced: commands filled earlier in
    // the frame may still point at them.
    std::vector<unsigned short*> _ownedIndices;
};

}  // namespace gx
