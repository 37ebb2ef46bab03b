// The GL state cache: remembers the current program, blend function, bound
// textures, vertex-array object and enabled vertex attributes, and skips GL
// calls that would change nothing. Every engine draw path binds through it.
// Main (GL) thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace gx {

class Texture2D;

namespace GL {

// Vertex-attribute bits for enableVertexAttribs.
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX = VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR |
                                       VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units whose bindings are cached.
constexpr int MAX_ACTIVE_TEXTURE = 16;

// Resets the director's matrix stacks and forgets every cached binding: no
// program, no textures, no blend pair, vertex array 0 and no enabled
// attributes. The active texture unit is kept. The director's reset calls it.
void invalidateStateCache();

// glUseProgram unless `program` is already current.
void useProgram(GLuint program);
// glDeleteProgram; forgets it when it was the current one.
void deleteProgram(GLuint program);

// Sets the blend function through setBlending unless the pair is the cached
// one.
void blendFunc(GLenum sfactor, GLenum dfactor);
// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with that
// function. Both are mirrored into the default render-state block.
void setBlending(GLenum sfactor, GLenum dfactor);
// The renderer switches GL_BLEND on or off itself around its command lists.
// When that contradicts the cached pair (blending is off exactly when the
// pair is (GL_ONE, GL_ZERO)), the pair is forgotten so that the next
// blendFunc sets the state again.
void noteBlendEnabled(bool enabled);

// Binds `textureId` on unit 0.
void bindTexture2D(GLuint textureId);
// Binds the texture's GL name on unit 0 and, when it has an alpha companion,
// that one on unit 1.
void bindTexture2D(Texture2D* texture);
// Binds `textureId` on `textureUnit` (made active first when needed) unless
// it is bound there already.
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
// The same for any texture target (GL_TEXTURE_CUBE_MAP for cube samplers).
void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType = GL_TEXTURE_2D);
// Forgets `textureId` on every unit, then glDeleteTextures.
void deleteTexture(GLuint textureId);

// glEnable or glDisable of `capability` (not cached).
void enableOrDisable(GLenum capability, bool enabled);

// Binds the vertex-array object unless it is the bound one. Does nothing
// where vertex-array objects are not supported.
void bindVAO(GLuint vaoId);

// Binds vertex array 0, then enables exactly the attribute locations whose
// bits are set in `flags` (locations 0 to 15), touching only those that
// change.
void enableVertexAttribs(uint32_t flags);

// Points the position, colour and texture-coordinate attributes at tightly
// packed V3F_C4B_T2F vertices in the bound vertex buffer (from offset 0).
void setQuadAttribPointers();

// Nothing to do: programs read the matrices at every draw. The director
// calls it after setting a projection.
void setProjectionMatrixDirty();

}  // namespace GL
}  // namespace gx
