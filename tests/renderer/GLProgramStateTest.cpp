// Program states: one per program, the ETC1 key substitution, uniform and
// attribute values applied through the program; and what each built-in
// program the system draws with puts on the screen.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"

namespace g_l_program_state_test {

using gx::GLProgram;
using gx::GLProgramState;
using gxtest::Pixel;
using gxtest::RenderTest;
using gxtest::TestTexture;

// Asks GL itself whether the array is enabled, so the tests check the driver's state and not flags
// kept on the engine side. The zero start makes a query that GL rejects read as disabled.
bool attribEnabled(GLuint index)
{
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

using GLProgramStateTest = RenderTest;

// Compares pointers, because sharing is the point: a second lookup by the same name has to return
// the very object the first one made.
TEST_F(GLProgramStateTest, OneStatePerProgramAndNoneForAnUnknownKey)
{
    GLProgramState* a = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* b = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getGLProgram(),
              gx::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    // Looking up by program object must reach the same entry as looking up by name, or one program
    // would end up with two sets of uniform values.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(a->getGLProgram()), a);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("no such program"), nullptr);
}

// With one state per program, equal state pointers prove that both lookups chose the same program.
// The test therefore never inspects shader text, only which state comes back.
TEST_F(GLProgramStateTest, TexturesWithAnAlphaCompanionTakeTheEtc1Programs)
{
    TestTexture* plain = TestTexture::solid({255, 255, 255, 255});
    TestTexture* etc1 = TestTexture::solid({255, 255, 255, 255});
    TestTexture* alpha = TestTexture::solid({128, 128, 128, 255});
    // The attached alpha texture is the only difference between etc1 and plain, as both are solid
    // white. A changed result can then be put down to the companion alone.
    etc1->attachAlpha(alpha);

    struct Case {
        const char* key;
        gx::Texture2D* texture;
        const char* expected;
    };
    // The first three rows swap the key. The next two keep it, once for a texture without a
    // companion and once for no texture at all. The last row has a companion but still expects its
    // own key, so a companion alone does not force a swap.
    const Case cases[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, etc1, GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, etc1,
         GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP},
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, etc1, GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, plain, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, nullptr, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, etc1, GLProgram::SHADER_NAME_LABEL_NORMAL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(c.key, c.texture),
                  GLProgramState::getOrCreateWithGLProgramName(c.expected))
            << c.key;
    }
    plain->release();
    etc1->release();
    alpha->release();
}

TEST_F(GLProgramStateTest, UniformValuesReachTheProgramAndUnknownNamesChangeNothing)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_CAMERA_CLEAR);
    ASSERT_NE(state, nullptr);
    // The count is taken before the unknown name is set, so an entry added for it by mistake would
    // show up as a difference.
    const size_t count = state->getUniformCount();
    state->setUniformFloat("no_such_uniform", 3.0f);
    EXPECT_EQ(state->getUniformCount(), count);
    EXPECT_EQ(state->getUniformValue("no_such_uniform"), nullptr);

    // 0.25 has an exact binary form, so the value read back from GL suffers no rounding. Setting
    // only stores it in the state; the following apply is what the readback depends on.
    state->setUniformFloat("depth", 0.25f);
    state->apply(gx::Mat4());
    GLProgram* program = state->getGLProgram();
    GLfloat depth = 0;
    glGetUniformfv(program->getProgram(), program->getUniformLocation("depth"), &depth);
    EXPECT_FLOAT_EQ(depth, 0.25f);
    // This state is shared by all who look up the same key, so the 0.25 would stay behind in it.
    // Both the state and the GL program are set to zero before leaving.
    state->setUniformFloat("depth", 0.0f);
    state->apply(gx::Mat4());
}

TEST_F(GLProgramStateTest, ApplyWithoutEnabledAttributesKeepsTheCallersAttributes)
{
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(state, nullptr);
    // Position and colour are arrays 0 and 1. The state has no attribute values of its own, so
    // apply must leave these two enabled and must not switch on array 2.
    gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POSITION | gx::GL::VERTEX_ATTRIB_FLAG_COLOR);
    state->apply(gx::Mat4());
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_TRUE(attribEnabled(1));
    EXPECT_FALSE(attribEnabled(2));
    // Enabled arrays are global GL state, so they are switched off again for whatever draws next.
    gx::GL::enableVertexAttribs(0);
}

TEST_F(GLProgramStateTest, TextureUniformsBindTheirUnitAndKeepTheTexture)
{
    // The terrain program has sampler uniforms of its own.
    GLProgram* program = gx::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_TERRAIN);
    ASSERT_NE(program, nullptr);
    // A state made with new rather than taken from the shared lookup: its release at the end
    // destroys it, which is what lets the test watch the texture reference come back.
    auto* state = new GLProgramState();
    state->init(program);
    TestTexture* texture = TestTexture::solid({1, 2, 3, 4});
    state->setUniformTexture("u_alphaMap", texture);
    // One reference belongs to the test and one to the state, which must keep the texture alive
    // for as long as it may bind it.
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    // The program has to be current first, because GL writes uniform values, sampler units
    // included, into the current program.
    state->applyGLProgram(gx::Mat4());
    state->applyUniforms();

    GLint unit = -1;
    glGetUniformiv(program->getProgram(), program->getUniformLocation("u_alphaMap"), &unit);
    EXPECT_EQ(unit, 4);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE4);
    GLint bound = 0;
    // This query reports the binding of the active unit only. The check above has established that
    // this is unit 4, so the name read here is the one the sampler will see.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getName());

    // The other samplers hold no texture: destroying the state is safe and
    // gives the texture back.
    state->release();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    // Unbound while the test still holds its reference, so the units do not keep pointing at a
    // texture about to go.
    gx::GL::bindTexture2DN(4, 0);
    gx::GL::bindTexture2DN(0, 0);
    texture->release();
}

TEST_F(GLProgramStateTest, EnabledAttributeValuesAreApplied)
{
    GLProgram* program =
        gx::GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    auto* state = new GLProgramState();
    state->init(program);
    // GL stores the address of client memory and not a copy. Being static, the array outlives the
    // pointer that stays set on attribute 0 after the test.
    static const GLfloat positions[] = {0, 0, 1, 0, 0, 1};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, positions);
    // An attribute the program lacks must be ignored: the flags checked below stay at 1, which is
    // bit 0 for a_position alone.
    state->setVertexAttribPointer("no_such_attribute", 2, GL_FLOAT, GL_FALSE, 0, positions);
    state->apply(gx::Mat4());
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    GLvoid* pointer = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // No buffer object is involved, so the pointer handed to the state must arrive in GL
    // unchanged.
    EXPECT_EQ(pointer, positions);
    gx::GL::enableVertexAttribs(0);
    state->release();
}

// --- what the built-in programs draw ---------------------------------------------------

struct ProgramCase {
    const char* key;
    gx::Color4B texel;        // GX_Texture0, one texel
    gx::Color4B alphaTexel;   // GX_Texture1, one texel
    gx::Color4B vertexColor;  // a_color
    gx::Tex2F uv;             // a_texCoord at every corner
    // May be empty; draw() tests it before calling. Values set here stay in the shared state after
    // the case is done.
    std::function<void(GLProgramState*)> uniforms;
    Pixel expected;
};

void vec4(GLProgramState* s, const char* name, float x, float y, float z, float w)
{
    s->setUniformVec4(name, x, y, z, w);
}

// Since the four corners carry equal values, interpolation cannot change them and one pixel is
// enough to judge a program. The radial gradient is the exception, as its colour depends on the
// position.
class BuiltinProgramPixelTest : public RenderTest {
protected:
    // Draws the whole surface with the program, all corners sharing the
    // case's colour and texture coordinates, and reads the centre.
    Pixel draw(const ProgramCase& c)
    {
        TestTexture* tex0 = TestTexture::solid(c.texel);
        TestTexture* tex1 = TestTexture::solid(c.alphaTexel);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(c.key);
        // An EXPECT and not an ASSERT, because ASSERT returns without a value and this method must
        // return a Pixel. The test of state below does the guarding instead.
        EXPECT_NE(state, nullptr) << c.key;
        Pixel result;
        if (state) {
            if (c.uniforms)
                c.uniforms(state);
            // Source times one plus destination times zero: the fragment replaces what was there,
            // so an expected alpha of 128 can be read back unmixed.
            gx::GL::blendFunc(GL_ONE, GL_ZERO);
            gx::GL::bindTexture2DN(0, tex0->getName());
            gx::GL::bindTexture2DN(1, tex1->getName());
            state->apply(gx::Mat4());

            // Strip order: lower left, lower right, upper left, upper right. The two triangles
            // share the diagonal and fill the square from -1 to 1.
            const GLfloat positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
            const gx::Color4B colors[] = {c.vertexColor, c.vertexColor, c.vertexColor, c.vertexColor};
            const gx::Tex2F uvs[] = {c.uv, c.uv, c.uv, c.uv};
            // With a buffer bound, GL would take the addresses below as offsets into it instead of
            // reading these local arrays.
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
            // Normalised bytes: 255 becomes 1.0 and 128 becomes about 0.502 in the shader.
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, uvs);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // The pointers refer to arrays local to this block, so they are disabled before the
            // block ends.
            gx::GL::enableVertexAttribs(0);
            result = gxtest::GLTestContext::readPixel(128, 128);
        }
        gx::GL::bindTexture2DN(1, 0);
        gx::GL::bindTexture2DN(0, 0);
        tex0->release();
        tex1->release();
        return result;
    }
};

TEST_F(BuiltinProgramPixelTest, EachProgramTheSystemDrawsWithComputesItsColour)
{
    const gx::Color4B white{255, 255, 255, 255};
    // The disc rows show premultiplying: red 255 times alpha 128/255 gives 128, hence the expected
    // {128, 0, 0, 128} inside.
    const gx::Color4B halfRed{255, 0, 0, 128};
    const gx::Tex2F mid(0.5f, 0.5f);
    // Where texel and vertex colour are multiplied, work on a scale of 0 to 1: in the first row
    // green is 255/255 times 128/255, so 128, while red and blue each meet a zero. In the ETC1
    // rows alpha comes from the red of the second texture: 128 there turns 200, 100, 50 into 100,
    // 50, 25.
    const ProgramCase cases[] = {
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, {0, 255, 255, 255}, white, {255, 128, 0, 255}, mid, {},
         {0, 128, 0, 255}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, {255, 255, 0, 255}, white, {0, 255, 255, 128}, mid, {},
         {0, 255, 0, 128}},
        {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, {0, 0, 0, 0}, white, {10, 20, 30, 40}, mid, {},
         {10, 20, 30, 40}},
        {GLProgram::SHADER_NAME_POSITION_TEXTURE, {50, 60, 70, 80}, white, {0, 0, 0, 0}, mid, {},
         {50, 60, 70, 80}},
        {GLProgram::SHADER_NAME_POSITION_U_COLOR, {0, 0, 0, 0}, white, {0, 0, 0, 0}, mid,
         [](GLProgramState* s) {
             // Texel and vertex colour are both zero in this row, so the blue can only have come
             // from the uniform.
             vec4(s, "u_color", 0.0f, 0.0f, 1.0f, 1.0f);
             s->setUniformFloat("u_pointSize", 1.0f);
         },
         {0, 0, 255, 255}},
        // A filled disc: inside where the texture coordinates are within 1
        // of the centre, transparent beyond.
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, {0, 0, 0, 0}, white, halfRed, gx::Tex2F(0.6f, 0.0f),
         [](GLProgramState* s) { s->setUniformFloat("u_alpha", 1.0f); }, {128, 0, 0, 128}},
        {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, {0, 0, 0, 0}, white, halfRed, gx::Tex2F(1.5f, 0.0f),
         [](GLProgramState* s) { s->setUniformFloat("u_alpha", 1.0f); }, {0, 0, 0, 0}},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, {0, 0, 0, 255}, white, white, mid,
         [](GLProgramState* s) { vec4(s, "u_textColor", 1.0f, 0.0f, 0.0f, 0.5f); }, {255, 0, 0, 128}},
        // Inside the glyph the text colour; far outside (distance 0) the
        // glow's colour at no strength.
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, {0, 0, 0, 255}, white, white, mid,
         [](GLProgramState* s) {
             // The next row sets no uniforms and still expects green: it relies on this value
             // remaining in the shared state. Keep the two glow rows in this order.
             vec4(s, "u_effectColor", 0.0f, 1.0f, 0.0f, 1.0f);
             vec4(s, "u_textColor", 1.0f, 0.0f, 0.0f, 1.0f);
         },
         {255, 0, 0, 255}},
        {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, {0, 0, 0, 0}, white, white, mid, {}, {0, 255, 0, 0}},
        {GLProgram::SHADER_NAME_POSITION_GRAYSCALE, {255, 0, 0, 255}, white, white, mid, {}, {54, 54, 54, 255}},
        {GLProgram::SHADER_NAME_LABEL_NORMAL, {0, 0, 0, 128}, white, white, mid,
         [](GLProgramState* s) { vec4(s, "u_textColor", 0.0f, 1.0f, 0.0f, 1.0f); }, {0, 255, 0, 128}},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, {255, 0, 0, 64}, white, white, mid,
         [](GLProgramState* s) {
             vec4(s, "u_textColor", 1.0f, 1.0f, 1.0f, 1.0f);
             vec4(s, "u_effectColor", 0.0f, 0.0f, 1.0f, 1.0f);
             // Type 0 draws the text colour with the texel's alpha, 64.
             s->setUniformInt("u_effectType", 0);
         },
         {255, 255, 255, 64}},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, {255, 0, 0, 64}, white, white, mid,
         [](GLProgramState* s) {
             vec4(s, "u_effectColor", 0.0f, 0.0f, 1.0f, 1.0f);
             // Type 1 draws the effect colour, and the expected alpha agrees with 255 - 64 = 191:
             // the outline is strong where the glyph itself is weak.
             s->setUniformInt("u_effectType", 1);
         },
         {0, 0, 255, 191}},
        {GLProgram::SHADER_NAME_LABEL_OUTLINE, {128, 0, 0, 64}, white, white, mid,
         [](GLProgramState* s) {
             vec4(s, "u_effectColor", 0.0f, 0.0f, 1.0f, 1.0f);
             // Type 2 takes its strength from the texel's red, 128, and not from its alpha, 64.
             s->setUniformInt("u_effectType", 2);
         },
         {0, 0, 255, 128}},
        {GLProgram::SHADER_CAMERA_CLEAR, {0, 0, 0, 0}, white, {10, 200, 30, 0}, mid,
         [](GLProgramState* s) { s->setUniformFloat("depth", 0.5f); }, {10, 200, 30, 255}},
        // ETC1 with its alpha in a second texture: rgb premultiplied by it.
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR, {200, 100, 50, 255}, {128, 0, 0, 255}, white, mid,
         {}, {100, 50, 25, 128}},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_COLOR_NO_MVP, {200, 100, 50, 255}, {255, 0, 0, 255},
         {255, 255, 255, 128}, mid, {}, {200, 100, 50, 128}},
        {GLProgram::SHADER_NAME_ETC1AS_POSITION_TEXTURE_GRAY_NO_MVP, {255, 0, 0, 255}, {255, 0, 0, 255}, white, mid,
         {}, {54, 54, 54, 255}},
        // Radial gradient at the centre of the surface: inside the
        // expanded part, the start colour.
        {GLProgram::SHADER_LAYER_RADIAL_GRADIENT, {0, 0, 0, 0}, white, white, mid,
         [](GLProgramState* s) {
             vec4(s, "u_startColor", 1.0f, 0.0f, 0.0f, 1.0f);
             vec4(s, "u_endColor", 0.0f, 0.0f, 1.0f, 1.0f);
             s->setUniformVec2("u_center", 0.0f, 0.0f);
             s->setUniformFloat("u_radius", 1.0f);
             // The pixel read lies almost at distance 0, well within 0.5 of the radius, so no blue
             // is mixed in.
             s->setUniformFloat("u_expand", 0.5f);
         },
         {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        // Without a clear, a draw that did nothing could pass on the pixel left by the case before
        // it.
        glClear(GL_COLOR_BUFFER_BIT);
        const Pixel got = draw(c);
        // The allowance of 2 covers rounding, for instance 0.5 * 255 = 127.5, which may be stored
        // as 127 or 128.
        EXPECT_TRUE(gxtest::near(got, c.expected, 2)) << c.key << ": got " << got << ", expected " << c.expected;
    }
}

TEST_F(BuiltinProgramPixelTest, TheRadialGradientMixesBetweenExpandAndRadius)
{
    // Read at one quarter of the surface from its centre: distance 0.5 of
    // a radius of 1, half-way between an expand of 0 and the rim.
    ProgramCase c{GLProgram::SHADER_LAYER_RADIAL_GRADIENT, {0, 0, 0, 0}, {255, 255, 255, 255},
                  {255, 255, 255, 255}, gx::Tex2F(0.5f, 0.5f),
                  [](GLProgramState* s) {
                      vec4(s, "u_startColor", 1.0f, 0.0f, 0.0f, 1.0f);
                      vec4(s, "u_endColor", 0.0f, 0.0f, 1.0f, 1.0f);
                      s->setUniformVec2("u_center", 0.0f, 0.0f);
                      s->setUniformFloat("u_radius", 1.0f);
                      // The start colour now holds at the centre only, so the mix runs over the
                      // whole radius. The other uniforms are set again too, as the state is shared
                      // with other users of this key.
                      s->setUniformFloat("u_expand", 0.0f);
                  },
                  {}};
    glClear(GL_COLOR_BUFFER_BIT);
    // The returned centre pixel is not needed; the drawing stays on the surface and is read at
    // other places below.
    draw(c);
    // Pixel 192 has its centre at 192.5 / 128 - 1 = 0.504, so red is about 0.496 * 255 = 126 and
    // blue about 129. Both fall within 3 of 128.
    EXPECT_TRUE(gxtest::near(gxtest::GLTestContext::readPixel(192, 128), Pixel{128, 0, 128, 255}, 3))
        << gxtest::GLTestContext::readPixel(192, 128);
    // Beyond the radius: transparent black.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(255, 255), (Pixel{0, 0, 0, 0}));
}

}  // namespace g_l_program_state_test
