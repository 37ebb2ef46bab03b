// Shared set-up of the renderer tests: the headless context, the director
// (whose matrices the programs read) and helpers that build textures, quads
// and triangles in pixel coordinates.
#pragma once

#include <GLES2/gl2.h>

#include <mutex>
#include <string>
#include <vector>

#include "foundation/Configuration.h"
#include "foundation/Director.h"
#include "support/LogCapture.h"
#include "foundation/Mat4.h"
#include "foundation/Types.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "support/GLTestContext.h"

namespace gxtest {

// A texture object whose GL name and alpha companion the tests set (the
// texture's own loading is not needed here). The texture's destructor
// deletes the GL name and releases the companion.
class TestTexture : public gx::Texture2D {
public:
    // A new texture of width x height RGBA texels (rows bottom-up), nearest
    // sampling.
    static TestTexture* create(int width, int height, const std::vector<gx::Color4B>& texels)
    {
        auto* texture = new TestTexture();
        glGenTextures(1, &texture->_name);
        // Through the cache, which keeps track of the active unit.
        gx::GL::bindTexture2DN(0, texture->_name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gx::GL::bindTexture2DN(0, 0);
        return texture;
    }
    static TestTexture* solid(gx::Color4B color) { return create(1, 1, {color}); }

    // Makes `alpha` (retained) the alpha companion.
    void attachAlpha(gx::Texture2D* alpha)
    {
        alpha->retain();
        if (_alphaTexture)
            _alphaTexture->release();
        _alphaTexture = alpha;
    }
};

// An axis-aligned quad in pixel coordinates of one colour, texture
// coordinates over the whole texture.
inline gx::V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, gx::Color4B color)
{
    gx::V3F_C4B_T2F_Quad quad;
    quad.tl = {gx::Vec3(x, y + h, 0), color, gx::Tex2F(0, 1)};
    quad.bl = {gx::Vec3(x, y, 0), color, gx::Tex2F(0, 0)};
    quad.tr = {gx::Vec3(x + w, y + h, 0), color, gx::Tex2F(1, 1)};
    quad.br = {gx::Vec3(x + w, y, 0), color, gx::Tex2F(1, 0)};
    return quad;
}

// Maps pixel coordinates of the test surface to clip space (the programs
// get an identity projection).
inline gx::Mat4 pixelToClip(float width = GLTestContext::kWidth, float height = GLTestContext::kHeight)
{
    gx::Mat4 m;
    gx::Mat4::createOrthographicOffCenter(0, width, 0, height, -1, 1, &m);
    return m;
}

// Fixture: the GL test context, the director with identity matrices, GPU
// information gathered, and a GL state cache that knows nothing.
class RenderTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        director = gx::Director::getInstance();
        gx::Configuration::getInstance()->gatherGPUInfo();
        if (gx::GLExt::hasVertexArrayObject())
            gx::GLExt::bindVertexArrayOES(0);
        glUseProgram(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (GLuint i = 0; i < 8; ++i)
            glDisableVertexAttribArray(i);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glStencilMask(0xFFFFFFFF);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Resets the director's matrix stacks to identities too.
        gx::GL::invalidateStateCache();
        gx::GL::bindTexture2DN(1, 0);
        gx::GL::bindTexture2DN(0, 0);
    }

    void TearDown() override
    {
        gx::GLExt::forceUnavailable(false, false);
        GLTest::TearDown();
    }

    gx::Director* director = nullptr;
};

}  // namespace gxtest
