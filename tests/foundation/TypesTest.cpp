// Tests of the colours, blend functions and the vertex records handed to
// OpenGL ES.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <string>

#include "foundation/Types.h"
#include "support/GLTestContext.h"

using gx::BlendFunc;
using gx::Color3B;
using gx::Color4B;
using gx::Color4F;

namespace types_test {

// Formats a colour for failure messages. std::to_string takes the bytes as integers, so they print
// as decimal numbers and not as characters.
std::string str(const Color4B& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

TEST(ColorTest, FloatToByteTruncatesAndClamps)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float in;
        uint8_t out;
    };
    // The expected byte is the float times 255 with the fraction cut off: 0.5 gives 127.5 and so
    // 127, 0.65 gives 165.75 and so 165, 0.0039 gives 0.9945 and so 0. In C++, converting a float
    // outside the target's range, or NaN, to an integer is undefined, so the limit has to apply
    // before the cast; NaN must come out as 0.
    const Case cases[] = {
        {0.0f, 0},     {1.0f, 255},   {0.5f, 127},  {0.999f, 254}, {0.65f, 165},
        {1.0f / 255.0f, 1},           {0.0039f, 0}, // just under one step truncates to 0
        // Out of range: limited to [0, 1] rather than wrapped.
        {1.2f, 255},   {-0.1f, 0},    {2.0f, 255},  {-1.0f, 0},    {1e30f, 255},
        {-1e30f, 0},   {inf, 255},    {-inf, 0},    {nan, 0},      {-0.0f, 0},
    };
    for (const Case& c : cases) {
        const Color4B b(Color4F(c.in, c.in, c.in, c.in));
        EXPECT_EQ(b, Color4B(c.out, c.out, c.out, c.out)) << c.in << " -> " << str(b);
        // Green stays at zero while red and blue carry the value, so a mix-up of green with a
        // neighbour would show.
        const Color3B b3(Color4F(c.in, 0.0f, c.in, 1.0f));
        EXPECT_EQ(b3, Color3B(c.out, 0, c.out)) << c.in;
    }
}

TEST(ColorTest, ConversionsBetweenTypes)
{
    EXPECT_EQ(Color4B(Color4F(1.0f, 0.5f, 0.0f, 1.0f)), Color4B(255, 127, 0, 255));

    const Color4B withAlpha(Color3B(10, 20, 30), 128);
    EXPECT_EQ(withAlpha, Color4B(10, 20, 30, 128));
    EXPECT_EQ(Color3B(Color4B(10, 20, 30, 40)), Color3B(10, 20, 30)); // alpha dropped

    // Only the bytes are divided by 255, so 51 becomes 0.2; the alpha argument is already a float
    // and is taken as it is.
    const Color4F f(Color3B(255, 0, 51), 0.25f);
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 0.0f);
    EXPECT_EQ(f.b, 51 / 255.0f);
    EXPECT_EQ(f.a, 0.25f);

    // Every byte survives a round trip through float.
    for (int i = 0; i < 256; ++i) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
        const uint8_t v = static_cast<uint8_t>(i);
        const Color4B b(v, v, v, v);
        // Truncation makes this delicate: if v / 255 * 255 landed just under v, the byte would
        // come back one lower.
        EXPECT_EQ(Color4B(Color4F(b)), b) << i;
    }
}

TEST(ColorTest, MixedComparisons)
{
    // 0 and 255 convert exactly in both directions, so the order of the operands makes no
    // difference here.
    const Color4B red4b(255, 0, 0, 255);
    const Color4F red4f(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(red4b == red4f);
    EXPECT_FALSE(red4b != red4f);
    EXPECT_TRUE(red4f == red4b);
    EXPECT_FALSE(red4f != red4b);

    // Bytes-side comparison converts the float colour (0.5 -> 127) and
    // matches; the float side compares against 127/255 exactly and does not.
    const Color4B half4b(127, 127, 127, 255);
    // 127 / 255 is about 0.498, not 0.5. Mixed equality is therefore not symmetric: the operand on
    // the left decides which type the comparison is made in.
    const Color4F half4f(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(half4b == half4f);
    EXPECT_FALSE(half4f == half4b);
    EXPECT_TRUE(half4f != half4b);

    // A float beyond 1 converts to 255 and so compares equal on the byte side.
    EXPECT_TRUE(Color4B(255, 255, 255, 255) == Color4F(1.5f, 1.0f, 1.0f, 1.0f));

    // Only alpha differs, so the comparison has to include the fourth channel.
    EXPECT_TRUE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 5));
    EXPECT_FALSE(Color4B(1, 2, 3, 4) != Color4B(1, 2, 3, 4));
    EXPECT_TRUE(Color3B(1, 2, 3) == Color3B(1, 2, 3));
    EXPECT_FALSE(Color3B(1, 2, 3) == Color3B(1, 2, 4));
}

TEST(ColorTest, NamedConstantsAgreeAcrossTypes)
{
    struct Named {
        const char* name;
        Color3B c3;
        Color4B c4;
        Color4F f;
    };
    const Named named[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY},
    };
    for (const Named& n : named) {
        // The three-byte constants have no alpha, so 255 is supplied to match the opaque four-byte
        // ones.
        EXPECT_EQ(Color4B(n.c3, 255), n.c4) << n.name;
        EXPECT_EQ(n.c4.a, 255) << n.name;
        EXPECT_EQ(n.f.a, 1.0f) << n.name;
        // The float GRAY is 0.65, one step below the byte GRAY.
        if (std::string(n.name) != "GRAY") {
            // ORANGE passes because its green of 0.5 truncates to the byte value 127. GRAY would
            // fail, since 0.65 * 255 = 165.75 truncates to 165 while the byte constant is 166.
            EXPECT_EQ(Color4B(n.f), n.c4) << n.name;
        }
    }
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    EXPECT_EQ(Color4F::ORANGE.g, 0.5f);

    EXPECT_EQ(Color4B(Color4F::GRAY), Color4B(165, 165, 165, 255));
    EXPECT_EQ(Color4B::GRAY, Color4B(166, 166, 166, 255));
    // Unlike the 0.5 case above, GRAY differs in both orders, because 165 is not 166 and 0.65 is
    // not 166 / 255.
    EXPECT_TRUE(Color4B::GRAY != Color4F::GRAY);
    EXPECT_TRUE(Color4F::GRAY != Color4B::GRAY);
    EXPECT_EQ(Color4F::GRAY.r, 0.65f);
}

TEST(ColorTest, DefaultsAreZero)
{
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    // Alpha starts at zero as well, so a default colour is transparent and not equal to BLACK,
    // whose alpha is 255.
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(BlendFuncTest, ConstantsAndComparison)
{
    // The numbers are the OpenGL enum values written out: 0 is GL_ZERO, 1 is GL_ONE, 0x302 is
    // GL_SRC_ALPHA and 0x303 is GL_ONE_MINUS_SRC_ALPHA. Literals keep the check independent of the
    // names used in the definitions.
    EXPECT_EQ(BlendFunc::DISABLE.src, 1u);
    EXPECT_EQ(BlendFunc::DISABLE.dst, 0u);
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.src, 1u);
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.dst, 0x303u);
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED.src, 0x302u);
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED.dst, 0x303u);
    EXPECT_EQ(BlendFunc::ADDITIVE.src, 0x302u);
    EXPECT_EQ(BlendFunc::ADDITIVE.dst, 1u);

    // A default blend function uses source one and destination zero, which simply overwrites the
    // target.
    EXPECT_TRUE(BlendFunc() == BlendFunc::DISABLE);
    EXPECT_TRUE((BlendFunc{GL_SRC_ALPHA, GL_ONE}) == BlendFunc::ADDITIVE);
    EXPECT_TRUE(BlendFunc::ADDITIVE != BlendFunc::ALPHA_NON_PREMULTIPLIED); // same src
    EXPECT_TRUE(BlendFunc::ALPHA_PREMULTIPLIED != BlendFunc::ALPHA_NON_PREMULTIPLIED); // same dst
    EXPECT_FALSE(BlendFunc::ADDITIVE != BlendFunc::ADDITIVE);
}

// Sizes and offsets are checked at compile time in Types.h. A new quad must
// be all zero even in memory that held something else.
TEST(VertexRecordTest, QuadIndicesFollowOneAnother)
{
    GLushort indices[13];
    // A marker in the thirteenth element, one past the 2 * 6 indices written, reveals an overrun.
    indices[12] = 0xBEEF;
    gx::fillQuadIndices(indices, 2);
    // Each quad uses four vertices and six indices, so the second group is the first plus 4. The
    // triangles 0, 1, 2 and 3, 2, 1 share the edge between vertices 1 and 2. With 16-bit indices,
    // 16384 quads is the most that can be addressed, since quad n ends at vertex 4n + 3.
    const GLushort expected[12] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), indices));
    EXPECT_EQ(indices[12], 0xBEEF);  // nothing past the last quad
}

TEST(VertexRecordTest, NewQuadIsAllZero)
{
    // Placement new needs storage aligned for the type, which a plain byte array does not
    // guarantee.
    alignas(gx::V3F_C4B_T2F_Quad) unsigned char storage[sizeof(gx::V3F_C4B_T2F_Quad)];
    std::memset(storage, 0xAB, sizeof(storage));
    // There are no parentheses after the type on purpose-relevant grounds: with them the language
    // itself could zero the object, whereas this form relies on the record's own initialisation.
    auto* quad = new (storage) gx::V3F_C4B_T2F_Quad;
    const unsigned char zeros[sizeof(gx::V3F_C4B_T2F_Quad)] = {};
    EXPECT_EQ(std::memcmp(quad, zeros, sizeof(zeros)), 0);
    // An object made by placement new is destroyed by hand; there is nothing to delete, as the
    // storage is a local array.
    quad->~V3F_C4B_T2F_Quad();

    alignas(gx::V2F_C4B_T2F) unsigned char small[sizeof(gx::V2F_C4B_T2F)];
    std::memset(small, 0xAB, sizeof(small));
    auto* v = new (small) gx::V2F_C4B_T2F;
    // The zero array was sized for the larger quad, so only its first part is compared here.
    EXPECT_EQ(std::memcmp(v, zeros, sizeof(gx::V2F_C4B_T2F)), 0);
}

// The records go to OpenGL ES as they stand: position as floats at offset 0,
// colour as normalised bytes, texture coordinates as floats, stride = size.
class VertexRecordGLTest : public gxtest::GLTest {
protected:
    // Builds a program that copies the vertex attributes into the output colour, so that reading a
    // pixel shows what OpenGL took from each field of a record.
    void SetUp() override
    {
        gxtest::GLTest::SetUp();
        // A fatal failure in the base method only returns from that method, so it has to be
        // checked here before any GL call is made. TearDown still runs after this early return.
        if (HasFatalFailure())
            return;
        static const char* vs =
            "attribute vec4 a_position;\n"
            "attribute vec4 a_color;\n"
            "attribute vec2 a_texCoord;\n"
            "varying vec4 v_color;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { gl_Position = a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
        // Red and green from the colour, blue and alpha from the texture coordinates.
        static const char* fs =
            "precision mediump float;\n"
            "varying vec4 v_color;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { gl_FragColor = vec4(v_color.r, v_color.g, v_texCoord.x, v_texCoord.y); }\n";
        program = glCreateProgram();
        const GLuint shaders[2] = {compile(GL_VERTEX_SHADER, vs), compile(GL_FRAGMENT_SHADER, fs)};
        for (GLuint s : shaders)
            glAttachShader(program, s);
        // Attribute locations take effect only at the next link, so they must be bound before
        // glLinkProgram. The numbers 0 to 2 are repeated in bindAttributes and in the loops that
        // enable and disable the arrays.
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_color");
        glBindAttribLocation(program, 2, "a_texCoord");
        glLinkProgram(program);
        // An attached shader is only marked for deletion and goes away with the program, so
        // nothing else has to keep its name.
        for (GLuint s : shaders)
            glDeleteShader(s);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ASSERT_TRUE(linked);
        glUseProgram(program);
        // Pixels that a test does not cover stay at all zeros, which the triangle test checks
        // exactly.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // With blending off the fragment colour is stored unchanged, including the alpha that
        // carries a texture coordinate.
        glDisable(GL_BLEND);
        for (GLuint a = 0; a < 3; ++a)
            glEnableVertexAttribArray(a);
    }

    void TearDown() override
    {
        for (GLuint a = 0; a < 3; ++a)
            glDisableVertexAttribArray(a);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // A program in use is only marked for deletion, so it is released before glDeleteProgram.
        glUseProgram(0);
        // Still zero if SetUp returned before creating the program.
        if (program)
            glDeleteProgram(program);
        gxtest::GLTest::TearDown();
    }

    static GLuint compile(GLenum type, const char* source)
    {
        const GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        // A fatal ASSERT cannot be used in a function that returns a value. The test goes on with
        // the broken shader, and the link check in SetUp then stops it.
        EXPECT_TRUE(ok);
        return s;
    }

    // Binds the three attributes of a record of type V with 3 or 2 position floats.
    template <typename V>
    static void bindAttributes(GLint positionSize)
    {
        // With a buffer bound to GL_ARRAY_BUFFER the last argument is a byte offset into it, so
        // the buffer must be bound before this call. When only two floats are supplied, OpenGL
        // fills in z = 0 and w = 1.
        glVertexAttribPointer(0, positionSize, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<const void*>(offsetof(V, vertices)));
        // GL_TRUE scales the bytes to the range 0 to 1, so 128 reaches the shader as about 0.502;
        // without it the shader would receive 128.0.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                              reinterpret_cast<const void*>(offsetof(V, colors)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<const void*>(offsetof(V, texCoords)));
    }

    GLuint program = 0;
};

TEST_F(VertexRecordGLTest, QuadDrawnAsTwoTriangles)
{
    // Each corner has its own red; green and the texture coordinates are shared.
    gx::V3F_C4B_T2F_Quad quad;
    // The positions are clip coordinates, so corners at -1 and 1 cover the whole viewport. The
    // pointers let one loop fill the named corners of the quad.
    const struct {
        gx::V3F_C4B_T2F* v;
        float x, y;
        uint8_t red;
    } corners[] = {
        {&quad.tl, -1.0f, 1.0f, 255}, {&quad.bl, -1.0f, -1.0f, 0}, {&quad.tr, 1.0f, 1.0f, 255}, {&quad.br, 1.0f, -1.0f, 0}};
    for (const auto& c : corners) {
        c.v->vertices = gx::Vec3(c.x, c.y, 0.0f);
        // The shader ignores blue and alpha of the colour. Their odd values 7 and 99 would show up
        // if the colour were read from a wrong offset.
        c.v->colors = Color4B(c.red, 128, 7, 99);
        c.v->texCoords = gx::Tex2F(0.25f, 0.75f);
    }
    GLushort indices[6];
    gx::fillQuadIndices(indices, 1);

    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), &quad, GL_STATIC_DRAW);
    bindAttributes<gx::V3F_C4B_T2F>(3);
    // No element array buffer is bound, so the last argument is a pointer to the indices in client
    // memory rather than an offset.
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    glDeleteBuffers(1, &vbo);

    const int w = surface->width(), h = surface->height();
    // Top rows red, bottom rows black in red; every covered pixel carries the
    // shared green, blue and alpha.
    const struct {
        // Row 0 is the bottom of the image. Red runs from 0 there to 255 at the top, which gives
        // about 128 in the middle.
        int x, y;
        uint8_t red;
    } probes[] = {{1, h - 1, 255}, {w - 2, h - 1, 255}, {1, 0, 0}, {w - 2, 0, 0}, {w / 2, h / 2, 128}};
    for (const auto& p : probes) {
        const gxtest::Pixel px = gxtest::GLTestContext::readPixel(p.x, p.y);
        // Texture coordinates 0.25 and 0.75 become 64 and 191. The tolerance of 3 absorbs rounding
        // and the fact that pixel centres lie half a pixel inside the edge, so the outer rows do
        // not quite reach 0 and 255.
        EXPECT_TRUE(gxtest::near(px, gxtest::Pixel{p.red, 128, 64, 191}, 3)) << p.x << "," << p.y << ": " << px;
    }
}

TEST_F(VertexRecordGLTest, TwoDimensionalRecordTriangle)
{
    // One triangle covering the lower-left half of the viewport.
    gx::V2F_C4B_T2F tri[3];
    // The right angle is at the lower left and the long side runs from the lower right to the
    // upper left corner.
    const gx::Vec2 positions[3] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 3; ++i) {
        tri[i].vertices = positions[i];
        tri[i].colors = Color4B(200, 50, 0, 255);
        tri[i].texCoords = gx::Tex2F(1.0f, 0.5f);
    }
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(tri), tri, GL_STATIC_DRAW);
    // The stride comes from the record type, so a wrong record size would misplace the second and
    // third vertices.
    bindAttributes<gx::V2F_C4B_T2F>(2);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDeleteBuffers(1, &vbo);

    const int w = surface->width(), h = surface->height();
    // A quarter of the way in from the lower left lies inside the triangle. All vertices share one
    // colour, so nothing varies across it: 1.0 becomes 255 and 0.5 about 128.
    EXPECT_TRUE(gxtest::near(gxtest::GLTestContext::readPixel(w / 4, h / 4), gxtest::Pixel{200, 50, 255, 128}, 3));
    // This point is beyond the long side, so the clear colour must be untouched and no tolerance
    // is needed.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(w - 2, h - 2), (gxtest::Pixel{0, 0, 0, 0}));
}

}  // namespace types_test
