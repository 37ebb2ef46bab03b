// GL programs: compiling with the built-in prologue, the records of
// attributes and uniforms, the value-skipping setters, the built-in
// uniforms, and the built-in program cache on this machine's driver.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"

namespace g_l_program_test {

using gx::GLProgram;
using gx::GLProgramCache;
using gxtest::RenderTest;

// The GX_ names are not declared here, so this compiles only with the declarations put in front of
// it. Each input feeds an output, because a linker may drop uniforms that have no effect and they
// would then have no location. Reading u_colors[2] keeps the array active up to its third element.
const char* const kVertex = R"(
attribute vec4 a_position;
uniform vec4 u_colors[3];
uniform float u_scale;
varying vec4 v_color;
void main()
{
    v_color = u_colors[0] + u_colors[2] * u_scale;
    gl_Position = GX_MVPMatrix * a_position + vec4(GX_Time.x, GX_NormalMatrix[0].x, 0.0, 0.0) * u_scale;
}
)";

// Names no precision of its own: a GLES fragment shader has no default for float, so it depends on
// the prologue for one. Using v_color keeps the vertex colours alive through linking.
const char* const kFragment = R"(
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// Room for 16 floats, because GL writes as many as the uniform has and a 4 x 4 matrix is the
// largest. Only the first is returned.
float uniformFloat(GLuint program, GLint location)
{
    GLfloat value[16] = {};
    glGetUniformfv(program, location, value);
    return value[0];
}

// A program built from the sources above, released at the end.
struct OwnedProgram {
    OwnedProgram()
    {
        program = new GLProgram();
        // The link is attempted only if both stages compiled, and ok records the outcome of both
        // steps. Tests that need a working program assert it first.
        ok = program->initWithSources(kVertex, kFragment) && program->link();
        // Comes after the link, since uniform locations exist only in a linked program.
        program->lookUpBuiltinUniforms();
    }
    // Runs as well when an ASSERT leaves the test early, so the program is released on that path
    // too.
    ~OwnedProgram() { program->release(); }
    GLProgram* program;
    bool ok = false;
};

// A plain TEST without the render fixture: this is text in, text out, and needs no GL context.
TEST(GLProgramDefinesTest, DefineListsBecomeDefineLines)
{
    // Non-empty input starts with one line break even if no define follows, as ";;" shows; empty
    // pieces between semicolons are dropped. A name with a value, such as "USE_X 1", passes
    // through with its space.
    const std::pair<std::string, std::string> cases[] = {
        {"A;B", "\n#define A\n#define B\n"},
        {"A;B;", "\n#define A\n#define B\n"},
        {";;", "\n"},
        {"", ""},
        {"USE_X 1", "\n#define USE_X 1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GLProgram::definesToLines(c.first), c.second) << '"' << c.first << '"';
}

using GLProgramTest = RenderTest;

TEST_F(GLProgramTest, ShadersStartWithTheirPrecisionPrologueAndTheBuiltinDeclarations)
{
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithSources(kVertex, kFragment, "A;B"));
    // GL's length includes the closing zero, so the buffer ends in one. Building the result from
    // c_str() cuts it off again.
    auto sourceOf = [](GLuint shader) {
        GLint length = 0;
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
        std::string text(static_cast<size_t>(length), '\0');
        glGetShaderSource(shader, length, nullptr, &text[0]);
        return std::string(text.c_str());
    };
    // Both sources have to be read before the link below, which gives up the shader objects.
    const std::string vertex = sourceOf(program->getVertexShader());
    const std::string fragment = sourceOf(program->getFragmentShader());
    // Finding the text at position 0 with a search that may not go past 0 is a test for "starts
    // with".
    EXPECT_EQ(vertex.rfind("precision highp float;\n precision highp int;\n", 0), 0u) << vertex;
    EXPECT_EQ(fragment.rfind("precision mediump float;\n precision mediump int;\n", 0), 0u) << fragment;
    EXPECT_NE(vertex.find(GLProgram::BUILTIN_UNIFORM_DECLARATIONS), std::string::npos);
    // The defines follow the built-in declarations, so the program's own source, coming after
    // them, can use A and B.
    EXPECT_NE(vertex.find("//GX INCLUDES END\n\n\n#define A\n#define B\n"), std::string::npos);

    // After a link the shaders are gone.
    ASSERT_TRUE(program->link());
    EXPECT_EQ(program->getVertexShader(), 0u);
    EXPECT_EQ(program->getFragmentShader(), 0u);
    program->release();
}

TEST_F(GLProgramTest, RecordsUniformsWithoutArraySuffixAndWithoutBuiltins)
{
    OwnedProgram owned;
    ASSERT_TRUE(owned.ok) << owned.program->getProgramLog();
    GLProgram* program = owned.program;

    const gx::Uniform* colors = program->findUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->size, 3);
    EXPECT_EQ(colors->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(colors->location, program->getUniformLocation("u_colors"));
    // GL reports an array as "u_colors[0]". The record is kept under the bare name only, so a
    // lookup with the suffix finds nothing.
    EXPECT_EQ(program->findUniform("u_colors[0]"), nullptr);
    ASSERT_NE(program->findUniform("u_scale"), nullptr);
    for (const auto& entry : program->getUniforms())
        EXPECT_NE(entry.first.rfind("GX_", 0), 0u) << entry.first;

    const gx::VertexAttrib* position = program->findAttribute("a_position");
    ASSERT_NE(position, nullptr);
    // Index 0 is the position array, the one that callers enable and fill without asking the
    // program.
    EXPECT_EQ(position->index, 0u);

    // Exactly the three built-ins that the vertex source mentions; an extra flag would fail here
    // as much as a missing one.
    EXPECT_EQ(program->getUsesFlags(), GLProgram::USES_MVP | GLProgram::USES_TIME | GLProgram::USES_NORMAL);
}

TEST_F(GLProgramTest, SettersSkipUnchangedValues)
{
    OwnedProgram owned;
    ASSERT_TRUE(owned.ok);
    GLProgram* program = owned.program;
    const GLint scale = program->getUniformLocation("u_scale");
    // The plain glUniform1f below writes into the current program, so this one must be current.
    program->use();

    program->setUniformLocationWith1f(scale, 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat(program->getProgram(), scale), 0.5f);
    // GL now holds 0.25 while the program remembers 0.5. Setting 0.5 again is skipped, and the
    // 0.25 still found in GL is the proof; had the call gone through, it would read 0.5.
    glUniform1f(scale, 0.25f);  // behind the program's back
    program->setUniformLocationWith1f(scale, 0.5f);
    EXPECT_FLOAT_EQ(uniformFloat(program->getProgram(), scale), 0.25f);
    program->setUniformLocationWith1f(scale, 0.75f);
    EXPECT_FLOAT_EQ(uniformFloat(program->getProgram(), scale), 0.75f);

    // An array of three vec4s: a change in the last element reaches GL.
    const GLint colors = program->getUniformLocation("u_colors");
    GLfloat values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    program->setUniformLocationWith4fv(colors, values, 3);
    // Index 11 is the fourth component of the third vector (2 * 4 + 3). A comparison covering only
    // the first vector would miss it, which is why u_colors[2] is read back below.
    values[11] = 13;
    program->setUniformLocationWith4fv(colors, values, 3);
    GLfloat read[4] = {};
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_colors[2]"), read);
    EXPECT_FLOAT_EQ(read[3], 13.0f);
}

TEST_F(GLProgramTest, TheValueCacheComparesBytesPerLocation)
{
    OwnedProgram owned;
    GLProgram* program = owned.program;
    const float one = 1.0f;
    // Starts with the same 1.0 as the single value, so the later comparison of four bytes finds
    // them equal although the entry has grown to sixteen.
    const float four[4] = {1, 2, 3, 4};
    // True means the value is new and has to be sent. Location -1 stands for a uniform the program
    // does not have, so there is nothing to send.
    EXPECT_FALSE(program->cacheUniformValue(-1, &one, sizeof(one)));
    EXPECT_TRUE(program->cacheUniformValue(7, &one, sizeof(one)));
    EXPECT_FALSE(program->cacheUniformValue(7, &one, sizeof(one)));
    // A larger value grows the entry.
    EXPECT_TRUE(program->cacheUniformValue(7, four, sizeof(four)));
    EXPECT_FALSE(program->cacheUniformValue(7, four, sizeof(four)));
    // A smaller one compares its own bytes only.
    EXPECT_FALSE(program->cacheUniformValue(7, &one, sizeof(one)));
}

TEST_F(GLProgramTest, BuiltinUniformsComeFromTheDirector)
{
    OwnedProgram owned;
    ASSERT_TRUE(owned.ok);
    GLProgram* program = owned.program;

    gx::Mat4 projection;
    gx::Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &projection);
    // The built-in setter is handed only the model view matrix and takes the projection from the
    // director, so it must be loaded before the call.
    director->loadMatrix(gx::Director::MatrixStackType::Projection, projection);
    gx::Mat4 modelView;
    gx::Mat4::createTranslation(3, 4, 5, &modelView);
    gx::Mat4 scale;
    gx::Mat4::createScale(2, 2, 2, &scale);
    modelView = modelView * scale;

    program->use();
    program->setUniformsForBuiltins(modelView);

    // The order matters: the projection applies last. For x the scale is 2/100 * 2 = 0.04 and the
    // offset 3 * 0.02 - 1 = -0.94.
    const gx::Mat4 expected = projection * modelView;
    GLfloat mvp[16] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), mvp);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(mvp[i], expected.m[i], 1e-6) << i;

    // Normal matrix: the inverse transpose of the upper 3 x 3 (scale 2 gives
    // 0.5 on the diagonal; the translation plays no part).
    GLfloat normal[9] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_NORMAL_MATRIX),
                   normal);
    // Places 0, 4 and 8 of the nine values are the diagonal. Passing on the upper 3 x 3 unchanged
    // would give 2 here.
    EXPECT_NEAR(normal[0], 0.5f, 1e-6);
    EXPECT_NEAR(normal[4], 0.5f, 1e-6);
    EXPECT_NEAR(normal[8], 0.5f, 1e-6);
    EXPECT_NEAR(normal[1], 0.0f, 1e-6);

    // Time: t = animation interval x frames drawn.
    const float t = director->getAnimationInterval() * static_cast<float>(director->getTotalFrames());
    GLfloat time[4] = {};
    glGetUniformfv(program->getProgram(), program->getBuiltinUniformLocation(GLProgram::UNIFORM_TIME), time);
    // The second component is t itself and the fourth is four times t: at an interval of 1/60 and
    // 120 frames these would be 2 and 8.
    EXPECT_FLOAT_EQ(time[1], t);
    EXPECT_FLOAT_EQ(time[3], 4 * t);
}

TEST_F(GLProgramTest, AStageThatDoesNotCompileFailsWithItsLog)
{
    auto* program = new GLProgram();
    // Only the vertex stage is broken. The fragment source is the one that compiles elsewhere, so
    // the log and the failed source must belong to the vertex shader.
    EXPECT_FALSE(program->initWithSources("void main() { gl_Position = undefined_thing; }", kFragment));
    EXPECT_FALSE(program->getShaderLog().empty());
    EXPECT_NE(program->getFailedShaderSource().find("undefined_thing"), std::string::npos);
    // Linking after a failed compile must refuse and leave no GL program behind, so callers can
    // test for the name 0.
    EXPECT_FALSE(program->link());
    EXPECT_EQ(program->getProgram(), 0u);
    program->release();
}

TEST_F(GLProgramTest, TheDescriptionNamesTheGLObjects)
{
    OwnedProgram owned;
    char expected[160];
    std::snprintf(expected, sizeof(expected),
                  "<GLProgram = %08zX | Program = %i, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(owned.program), static_cast<int>(owned.program->getProgram()));
    EXPECT_EQ(owned.program->getDescription(), expected);
}

// --- the built-in programs --------------------------------------------------------------

using GLProgramCacheTest = RenderTest;

TEST_F(GLProgramCacheTest, EveryBuiltinProgramLinksOnThisDriver)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    std::set<std::string> keys;
    for (int type = 0; type < GLProgramCache::TYPE_MAX; ++type) {
        const char* key = GLProgramCache::keyForType(type);
        ASSERT_NE(key, nullptr);
        // The set catches two types sharing a key: it would end up smaller than TYPE_MAX in the
        // check after the loop.
        keys.insert(key);
        GLProgram* program = cache->getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        ASSERT_NE(program->getProgram(), 0u) << key << "\n" << program->getProgramLog() << program->getShaderLog();
        GLint linked = GL_FALSE;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
    }
    EXPECT_EQ(keys.size(), static_cast<size_t>(GLProgramCache::TYPE_MAX));
    EXPECT_EQ(cache->getGLProgram("no such program"), nullptr);
}

// Reads the current program from GL itself, so it can be compared with what the engine's own state
// cache believes.
GLuint currentProgram()
{
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    return static_cast<GLuint>(current);
}

TEST_F(GLProgramCacheTest, ABuiltinProgramIsBuiltWhenFirstAskedForAndLeavesTheCurrentOneCurrent)
{
    // Drops programs built earlier, possibly by another test; otherwise the check that the key is
    // not there yet would depend on the test order.
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    const std::string key = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
    EXPECT_FALSE(cache->hasGLProgram(key));

    // Someone is drawing with their own program when the built-in one is
    // first asked for.
    OwnedProgram drawing;
    ASSERT_TRUE(drawing.ok);
    drawing.program->use();
    GLProgram* program = cache->getGLProgram(key);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(cache->hasGLProgram(key));
    ASSERT_NE(program->getProgram(), 0u) << program->getProgramLog() << program->getShaderLog();
    EXPECT_NE(program->findAttribute("a_color"), nullptr);
    // Asking for a program can happen in the middle of someone's drawing, so building it must not
    // change which program is current.
    EXPECT_EQ(currentProgram(), drawing.program->getProgram());
    // The state cache knows what GL holds: using the new program switches.
    program->use();
    EXPECT_EQ(currentProgram(), program->getProgram());

    // Asked again: the same object, built once.
    EXPECT_EQ(cache->getGLProgram(key), program);
    EXPECT_EQ(cache->getGLProgram("no such program"), nullptr);
    // A failed lookup must not leave an empty entry behind.
    EXPECT_FALSE(cache->hasGLProgram("no such program"));
}

TEST_F(GLProgramCacheTest, AProgramDeletedWhileCurrentIsNotMadeCurrentAgain)
{
    GLProgramCache::destroyInstance();
    GLuint deleted = 0;
    {
        // The inner block ends the program's life while it is current. GL then only marks it for
        // deletion and frees it when another program takes its place.
        OwnedProgram gone;
        ASSERT_TRUE(gone.ok);
        gone.program->use();
        deleted = gone.program->getProgram();
    }
    // Still current, so still a program until something else is.
    ASSERT_EQ(currentProgram(), deleted);
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(program, nullptr);
    // Building may make another program current, which frees the old one. Going back to its name
    // afterwards would raise a GL error, and that would show here.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_NE(currentProgram(), deleted);
}

TEST_F(GLProgramCacheTest, AResetCacheBuildsWhatItHadBuiltAgain)
{
    const std::string key = GLProgram::SHADER_NAME_POSITION_COLOR;
    GLProgram* before = GLProgramCache::getInstance()->getGLProgram(key);
    ASSERT_NE(before, nullptr);
    // Holds the old object through the reset. With it still alive, the new one cannot get the same
    // address or GL name, so the two comparisons below mean something.
    before->retain();
    const GLuint oldName = before->getProgram();

    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    EXPECT_FALSE(cache->hasGLProgram(key));
    GLProgram* after = cache->getGLProgram(key);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    ASSERT_NE(after->getProgram(), 0u);
    EXPECT_NE(after->getProgram(), oldName);
    GLint linked = GL_FALSE;
    glGetProgramiv(after->getProgram(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    before->release();
}

TEST_F(GLProgramCacheTest, LoadingTheBuiltinsBuildsOnlyThoseNotBuiltYet)
{
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Built alone before the bulk load, so the load meets one finished program among those it has
    // yet to build.
    GLProgram* early = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    ASSERT_NE(early, nullptr);
    const GLuint earlyName = early->getProgram();
    cache->loadBuiltinPrograms();
    for (int type = 0; type < GLProgramCache::TYPE_MAX; ++type)
        EXPECT_TRUE(cache->hasGLProgram(GLProgramCache::keyForType(type))) << GLProgramCache::keyForType(type);
    // Same object and same GL name: the load must not rebuild a program that others may already be
    // using.
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE), early);
    EXPECT_EQ(early->getProgram(), earlyName);
}

TEST_F(GLProgramCacheTest, ALitProgramNotBuiltYetIsLeftForItsFirstUse)
{
    GLProgramCache::destroyInstance();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // With nothing built yet there is nothing to rebuild, and the call must not build a lit
    // program ahead of its first use.
    cache->rebuildLightPrograms();
    EXPECT_FALSE(cache->hasGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE));
    GLProgram* lit = cache->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE);
    ASSERT_NE(lit, nullptr);
    EXPECT_NE(lit->getProgram(), 0u) << lit->getProgramLog() << lit->getShaderLog();
    EXPECT_NE(lit->findUniform("u_color"), nullptr);
}

TEST_F(GLProgramCacheTest, RebuildingTheLitProgramsKeepsTheObjects)
{
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* before = cache->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(before, nullptr);
    const GLuint oldName = before->getProgram();
    cache->rebuildLightPrograms();
    GLProgram* after = cache->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    // Users hold pointers to this object, so the rebuild has to replace the GL program inside it
    // and not the object.
    EXPECT_EQ(after, before);
    EXPECT_NE(after->getProgram(), 0u);
    // The old GL program is gone, not leaked.
    EXPECT_FALSE(oldName != after->getProgram() && glIsProgram(oldName));
    EXPECT_NE(after->findUniform("u_color"), nullptr);
}

TEST_F(GLProgramCacheTest, TheLightCountsBecomeDefines)
{
    const std::string defines = GLProgramCache::getInstance()->lightDefines();
    // The space and line break after the 1 are part of the search, so a count of 10 would not
    // match.
    EXPECT_NE(defines.find("\n#define MAX_DIRECTIONAL_LIGHT_NUM 1 \n"), std::string::npos) << defines;
    EXPECT_NE(defines.find("\n#define MAX_POINT_LIGHT_NUM 1 \n"), std::string::npos);
    EXPECT_NE(defines.find("\n#define MAX_SPOT_LIGHT_NUM 1 \n"), std::string::npos);
}

}  // namespace g_l_program_test
