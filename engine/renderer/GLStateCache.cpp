/*
 * Mirrors part of the GL context in file-level variables, so that a request is compared with the
 * mirror and reaches GL only when the two differ. The mirror is never read back from GL, so it
 * holds only while changes to the mirrored state pass through these functions. Deletions and the
 * director's reset overwrite entries with an unknown marker, which makes the next request go
 * through. The texture functions funnel into bindTextureN, and blendFunc decides whether
 * setBlending has to run.
 */
#include "renderer/GLStateCache.h"

#include <cstddef>
#include <cstdint>

#include "foundation/Director.h"
#include "foundation/Types.h"
#include "foundation/PurgeRegistry.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"

namespace gx {
namespace GL {

namespace {

// All bits set rather than 0, because 0 is a real request (no program, no texture) that must still
// reach GL after a reset.
constexpr GLuint kUnknown = static_cast<GLuint>(-1);
constexpr GLenum kUnknownEnum = static_cast<GLenum>(-1);

GLuint s_currentProgram = kUnknown;
GLuint s_currentBoundTexture[MAX_ACTIVE_TEXTURE] = {
    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
    kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown,
};
GLenum s_blendingSource = kUnknownEnum;
GLenum s_blendingDest = kUnknownEnum;
// Holds the enum GL_TEXTURE0 + n, not the plain index n.
GLenum s_activeTexture = kUnknownEnum;
GLuint s_VAO = 0;
uint32_t s_attributeFlags = 0;

void activeTexture(GLenum unit)
{
    if (s_activeTexture != unit) {
        s_activeTexture = unit;
        glActiveTexture(unit);
    }
}

}  // namespace

void invalidateStateCache()
{
    Director::getInstance()->resetMatrixStack();
    s_attributeFlags = 0;
    s_currentProgram = kUnknown;
    for (GLuint& slot : s_currentBoundTexture)
        slot = kUnknown;
    s_blendingSource = kUnknownEnum;
    s_blendingDest = kUnknownEnum;
    s_VAO = 0;
}

namespace {
// The director's reset forgets what is bound, once programs and textures
// have gone (PurgeRegistry).
const PurgeRegistration s_purgeStateCache(PurgeStage::GLState, &invalidateStateCache);
}  // namespace

void enableOrDisable(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

void useProgram(GLuint program)
{
    if (program != s_currentProgram) {
        s_currentProgram = program;
        glUseProgram(program);
    }
}

void deleteProgram(GLuint program)
{
    // GL may hand the freed name to a later program; with the old value still cached, useProgram
    // would skip making that new program current.
    if (program == s_currentProgram)
        s_currentProgram = kUnknown;
    glDeleteProgram(program);
}

void setBlending(GLenum sfactor, GLenum dfactor)
{
    RenderState::StateBlock* defaults = RenderState::StateBlock::getDefaultState();
    // This pair writes the source unchanged, the same result as no blending. Only the switch is
    // mirrored here; the block's factors keep their earlier values.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
        if (defaults)
            defaults->setBlend(false);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
        if (defaults) {
            defaults->setBlend(true);
            defaults->setBlendSrc(sfactor);
            defaults->setBlendDst(dfactor);
        }
    }
}

void blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (sfactor != s_blendingSource || dfactor != s_blendingDest) {
        s_blendingSource = sfactor;
        s_blendingDest = dfactor;
        setBlending(sfactor, dfactor);
    }
}

void noteBlendEnabled(bool enabled)
{
    const bool cachedOff = s_blendingSource == GL_ONE && s_blendingDest == GL_ZERO;
    const bool cachedKnown = s_blendingSource != kUnknownEnum || s_blendingDest != kUnknownEnum;
    // cachedOff == enabled means contradiction: with (GL_ONE, GL_ZERO) cached, cachedOff is true,
    // so enabled = true forgets the pair while enabled = false keeps it.
    if (cachedKnown && cachedOff == enabled) {
        s_blendingSource = kUnknownEnum;
        s_blendingDest = kUnknownEnum;
    }
}

void bindTexture2D(GLuint textureId)
{
    bindTexture2DN(0, textureId);
}

void bindTexture2D(Texture2D* texture)
{
    if (!texture)
        return;
    bindTexture2DN(0, texture->getName());
    const GLuint alphaName = texture->getAlphaName();
    // Name 0 means no alpha companion; unit 1 then keeps whatever was bound there.
    if (alphaName != 0)
        bindTexture2DN(1, alphaName);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId)
{
    bindTextureN(textureUnit, textureId, GL_TEXTURE_2D);
}

void bindTextureN(GLuint textureUnit, GLuint textureId, GLenum textureType)
{
    if (textureUnit >= static_cast<GLuint>(MAX_ACTIVE_TEXTURE)) {
        // Beyond the cached units: bind without remembering.
        activeTexture(GL_TEXTURE0 + textureUnit);
        // Only the binding goes unrecorded; the unit switch above is still cached, so later binds
        // know which unit is active.
        glBindTexture(textureType, textureId);
        return;
    }
    if (s_currentBoundTexture[textureUnit] != textureId) {
        s_currentBoundTexture[textureUnit] = textureId;
        activeTexture(GL_TEXTURE0 + textureUnit);
        glBindTexture(textureType, textureId);
    }
}

void deleteTexture(GLuint textureId)
{
    // One texture can sit on several units, so the loop doesn't stop at the first match. A stale
    // slot would make bindTextureN skip a new texture that reuses the name.
    for (GLuint& slot : s_currentBoundTexture) {
        if (slot == textureId)
            slot = kUnknown;
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId)
{
    if (!GLExt::hasVertexArrayObject())
        return;
    if (s_VAO != vaoId) {
        s_VAO = vaoId;
        GLExt::bindVertexArrayOES(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags)
{
    // Enabled flags belong to the bound vertex-array object, so array 0 must be current before
    // they change.
    bindVAO(0);
    for (int i = 0; i < 16; ++i) {
        const uint32_t bit = 1u << i;
        const bool enabled = (flags & bit) != 0;
        const bool enabledBefore = (s_attributeFlags & bit) != 0;
        // Going from flags 3 to 5, bit 0 is left alone, bit 1 is disabled and bit 2 is enabled.
        if (enabled != enabledBefore) {
            if (enabled)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    }
    s_attributeFlags = flags;
}

void setProjectionMatrixDirty() {}

void setQuadAttribPointers()
{
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    // With a vertex buffer bound, GL reads the pointer argument as a byte offset into it.
    const auto offset = [](size_t bytes) { return reinterpret_cast<const GLvoid*>(static_cast<uintptr_t>(bytes)); };
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          offset(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0 and 51 as 0.2.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offset(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          offset(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace GL
}  // namespace gx
