// The GL state cache: each binding reaches GL once, repeats are skipped, and
// deletions make the cache forget. A skipped call is shown by changing GL
// behind the cache's back: the cache then leaves GL as it is.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include "RendererFixture.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"

namespace g_l_state_cache_test {

using gxtest::RenderTest;
namespace GL = gx::GL;

GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool attribEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

// A minimal linked program (only linked programs can be made current).
GLuint linkedProgram()
{
    auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint vertex = compile(GL_VERTEX_SHADER, "attribute vec4 p; void main() { gl_Position = p; }");
    GLuint fragment = compile(GL_FRAGMENT_SHADER, "void main() { gl_FragColor = vec4(1.0); }");
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

using GLStateCacheTest = RenderTest;

TEST_F(GLStateCacheTest, BlendFuncSwitchesBlendingAndSkipsRepeats)
{
    gx::RenderState::StateBlock* defaults = gx::RenderState::StateBlock::getDefaultState();
    ASSERT_NE(defaults, nullptr);

    glEnable(GL_BLEND);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(defaults->isBlend());

    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(defaults->isBlend());
    EXPECT_EQ(defaults->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(defaults->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

    // The same pair again makes no GL call.
    glBlendFunc(GL_ONE, GL_ONE);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
}

TEST_F(GLStateCacheTest, BlendingSwitchedOnOutsideTheCacheIsNotTakenForOff)
{
    GL::blendFunc(GL_ONE, GL_ZERO);
    // The renderer turns blending on for its 2D lists by itself.
    glEnable(GL_BLEND);
    GL::noteBlendEnabled(true);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    // A matching note keeps the cache: the repeat is skipped.
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    GL::noteBlendEnabled(true);
    glBlendFunc(GL_ONE, GL_ONE);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_ONE);
}

TEST_F(GLStateCacheTest, TextureBindingsAreCachedPerUnit)
{
    GLuint names[2];
    glGenTextures(2, names);
    GL::bindTexture2D(names[0]);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(names[0]));

    glBindTexture(GL_TEXTURE_2D, names[1]);
    GL::bindTexture2D(names[0]);  // skipped
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(names[1]));
    glBindTexture(GL_TEXTURE_2D, names[0]);  // back in step with the cache

    // Another unit is made active first.
    GL::bindTexture2DN(1, names[1]);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(names[1]));
    GL::bindTexture2DN(0, names[0]);  // cached: no unit switch either
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);

    GL::bindTexture2DN(0, 0);
    GL::bindTexture2DN(1, 0);
    GL::deleteTexture(names[0]);
    GL::deleteTexture(names[1]);
}

TEST_F(GLStateCacheTest, DeletingATextureForgetsItOnEveryUnit)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GL::bindTexture2DN(0, name);
    GL::bindTexture2DN(1, name);
    GL::deleteTexture(name);  // GL unbinds it from both units

    // Binding the name again (GL ES makes a texture of an unused name)
    // must reach GL on both units.
    GL::bindTexture2DN(0, name);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    GL::bindTexture2DN(1, name);
    EXPECT_EQ(getInt(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    GL::bindTexture2DN(0, 0);
    GL::bindTexture2DN(1, 0);
    GL::deleteTexture(name);
}

TEST_F(GLStateCacheTest, ProgramsAreCachedAndForgottenOnDelete)
{
    GLuint program = linkedProgram();
    GL::useProgram(program);
    glUseProgram(0);
    GL::useProgram(program);  // skipped
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), 0);

    GL::deleteProgram(program);
    GLuint next = linkedProgram();
    GL::useProgram(next);
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), static_cast<GLint>(next));
    GL::useProgram(0);
    GL::deleteProgram(next);
}

TEST_F(GLStateCacheTest, VertexAttribsChangeOnlyWhereTheMaskDiffers)
{
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));

    // Changed behind the cache's back: location 0 is not touched again.
    glDisableVertexAttribArray(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_FALSE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));
    glEnableVertexAttribArray(0);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_FALSE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_FALSE(attribEnabled(2));
    GL::enableVertexAttribs(0);
}

TEST_F(GLStateCacheTest, VertexArrayObjectsBindThroughTheCache)
{
    if (!gx::GLExt::hasVertexArrayObject())
        GTEST_SKIP() << "the driver has no vertex-array objects";
    GLuint vao = 0;
    gx::GLExt::genVertexArraysOES(1, &vao);
    GL::bindVAO(vao);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));
    // Attribute changes happen on vertex array 0.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    GL::enableVertexAttribs(0);
    gx::GLExt::deleteVertexArraysOES(1, &vao);

    // Without support the cache does nothing.
    gx::GLExt::forceUnavailable(true, false);
    gx::GLExt::genVertexArraysOES(1, &vao);
    GL::bindVAO(vao);
    EXPECT_EQ(getInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    gx::GLExt::deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, InvalidatingMakesEveryBindingReachGLAgain)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    GLuint program = linkedProgram();
    GL::bindTexture2D(name);
    GL::useProgram(program);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);

    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBlendFunc(GL_ONE, GL_ONE);
    director->pushMatrix(gx::Director::MatrixStackType::ModelView);
    gx::Mat4 moved;
    gx::Mat4::createTranslation(5, 6, 7, &moved);
    director->loadMatrix(gx::Director::MatrixStackType::ModelView, moved);

    GL::invalidateStateCache();
    EXPECT_TRUE(director->getMatrix(gx::Director::MatrixStackType::ModelView).isIdentity());
    GL::bindTexture2D(name);
    GL::useProgram(program);
    GL::blendFunc(GL_SRC_ALPHA, GL_ONE);
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(name));
    EXPECT_EQ(getInt(GL_CURRENT_PROGRAM), static_cast<GLint>(program));
    EXPECT_EQ(getInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);

    GL::useProgram(0);
    GL::deleteProgram(program);
    GL::bindTexture2D(0u);
    GL::deleteTexture(name);
}

}  // namespace g_l_state_cache_test
