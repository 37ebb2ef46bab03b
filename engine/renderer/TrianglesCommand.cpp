/*
 * Reduces a draw's texture, blend function and program state to one hash, so that commands can be
 * compared for batching by a single number. Both init forms store their arguments through the same
 * setter, which asks for a new hash when one of the three changes. Applying the material then sets
 * the same state in GL.
 */
#include "renderer/TrianglesCommand.h"

#include <xxhash.h>

#include <cstring>

#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace gx {

TrianglesCommand::TrianglesCommand()
{
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureName, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags)
{
    set(globalOrder, textureName, 0, glProgramState, blendType, triangles, modelView, flags);
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                            BlendFunc blendType, const Triangles& triangles, const Mat4& modelView, uint32_t flags)
{
    set(globalOrder, texture ? texture->getName() : 0, texture ? texture->getAlphaName() : 0, glProgramState,
        blendType, triangles, modelView, flags);
}

uint32_t TrianglesCommand::computeMaterialId(GLuint textureName, BlendFunc blendType, const GLProgramState* state)
{
    unsigned char record[24];
    // The fourth word is a fixed zero that fills bytes 12 to 15, so the pointer starts at byte 16
    // and no unset byte enters the hash.
    const uint32_t words[4] = {static_cast<uint32_t>(textureName), static_cast<uint32_t>(blendType.src),
                               static_cast<uint32_t>(blendType.dst), 0};
    // Widened to 64 bits so the record is 24 bytes with 32-bit pointers too.
    const uint64_t pointer = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(state));
    std::memcpy(record, words, sizeof(words));
    std::memcpy(record + sizeof(words), &pointer, sizeof(pointer));
    return XXH32(record, sizeof(record), 0);
}

void TrianglesCommand::generateMaterialId()
{
    _materialId = computeMaterialId(_textureName, _blendType, _glProgramState);
}

void TrianglesCommand::applyMaterial() const
{
    GL::bindTexture2D(_textureName);
    if (_alphaTextureName != 0)
        GL::bindTexture2DN(1, _alphaTextureName);
    GL::blendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState)
        _glProgramState->apply(_mv);
}

}  // namespace gx
