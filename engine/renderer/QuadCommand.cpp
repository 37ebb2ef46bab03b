/*
 * Turns an array of quads into an indexed triangle command. Quad commands share one static index
 * array, which init grows on demand, so the caller supplies only vertices. When the input is
 * refused or the indices cannot be allocated, the triangle list stays empty and the command draws
 * nothing.
 */
#include "renderer/QuadCommand.h"

#include <algorithm>
#include <new>

#include "foundation/Log.h"
#include "foundation/Types.h"
#include "renderer/Texture2D.h"

namespace gx {

namespace {

constexpr int kMaxSharedIndices = 65536;
constexpr int kMinSharedIndices = 2048;

unsigned short* s_sharedIndices = nullptr;
// Stays -1 until the first array is made.
int s_sharedCapacity = -1;

}  // namespace

QuadCommand::QuadCommand() = default;

QuadCommand::~QuadCommand()
{
    for (unsigned short* indices : _ownedIndices)
        delete[] indices;
}

const unsigned short* QuadCommand::getSharedIndices()
{
    return s_sharedIndices;
}

int QuadCommand::getSharedIndicesCapacity()
{
    return s_sharedCapacity;
}

// A first request is raised to at least 2048 indices, and growth adds a quarter as headroom: 6
// becomes 2048, then a capacity of 2560, which holds 426 whole quads. Capacity stops at 65536, so
// a request for 60000 gets that and not 75000. A failed allocation leaves the shared array and its
// capacity as they were.
bool QuadCommand::growSharedIndices(int indexCount)
{
    int n = indexCount;
    if (s_sharedCapacity == -1)
        n = std::max(n, kMinSharedIndices);

    if (n > s_sharedCapacity) {
        const int capacity = static_cast<int>(std::min<long long>(static_cast<long long>(n * 1.25),
                                                                  static_cast<long long>(kMaxSharedIndices)));
        auto* indices = new (std::nothrow) unsigned short[static_cast<size_t>(capacity)]();
        if (!indices) {
            log("QuadCommand: out of memory for %d shared indices", capacity);
            return false;
        }
        // Triangles set up earlier may still point at the old array, so it is kept until this
        // command is destroyed.
        if (s_sharedIndices)
            _ownedIndices.push_back(s_sharedIndices);
        s_sharedIndices = indices;
        s_sharedCapacity = capacity;

        fillQuadIndices(indices, static_cast<size_t>(capacity / 6));
    }
    // An array that did not grow holds the same indices already.
    _indexSize = n;
    return true;
}

void QuadCommand::init(float globalOrder, GLuint textureName, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& modelView, uint32_t flags)
{
    Triangles triangles;
    if (quadCount < 0 || quadCount > MAX_QUADS) {
        log("QuadCommand: %zd quads refused: one command draws at most %zd", quadCount, MAX_QUADS);
    } else if (quadCount > 0 && !quads) {
        log("QuadCommand: %zd quads refused: no vertices", quadCount);
    } else {
        // A quad is two triangles over four vertices: ten quads make 60 indices and 40 vertices.
        const int indexCount = static_cast<int>(quadCount * 6);
        if (_indexSize < indexCount && !growSharedIndices(indexCount)) {
            // Drawn as nothing: the shared array is too small for it.
        } else {
            triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
            triangles.indices = s_sharedIndices;
            triangles.vertCount = static_cast<int32_t>(quadCount * 4);
            triangles.indexCount = indexCount;
        }
    }
    // Runs in every case, so a refused call replaces the triangles of an earlier init with an
    // empty list.
    TrianglesCommand::init(globalOrder, textureName, glProgramState, blendType, triangles, modelView, flags);
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount,
                       const Mat4& modelView, uint32_t flags)
{
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, quads, quadCount, modelView,
         flags);
    _alphaTextureName = texture ? texture->getAlphaName() : 0;
}

}  // namespace gx
