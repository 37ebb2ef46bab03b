// The texture atlas: slot edits, capacity changes and refusals, and drawing
// runs of quads for real through each buffer path and through a batch
// command.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TextureFixture.h"
#include "renderer/BatchCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"

namespace texture_atlas_test {

using gx::Color4B;
using gx::TextureAtlas;
using gx::V3F_C4B_T2F_Quad;
using gxtest::GLTestContext;
using gxtest::Pixel;
using PF = gx::Texture2D::PixelFormat;

// Colour i belongs to quad i in quadAt() and shown(), both taking i % 6. Six distinct colours mean
// that a quad drawn in another one's place is noticed.
const Color4B kColours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255},
                            {0, 255, 255, 255}, {255, 0, 255, 255}};

// Quad i: 32 x 32 pixels at (40 i, 0) in colour i.
V3F_C4B_T2F_Quad quadAt(int i)
{
    // The step of 40 pixels for a width of 32 leaves a gap of 8, so neighbours never touch: quad 1
    // covers x from 40 to 72, quad 2 starts at 80.
    return gxtest::makeQuad(float(40 * i), 0, 32, 32, kColours[i % 6]);
}

bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b)
{
    // A comparison of raw bytes, with no tolerance for floats: a copied quad matches, one that was
    // recomputed slightly differently does not.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isZero(const V3F_C4B_T2F_Quad& q)
{
    // Built once, at the first call. memset clears the whole object, padding included if there is
    // any, which sameQuad() needs because it compares all bytes.
    static const V3F_C4B_T2F_Quad zero = [] {
        V3F_C4B_T2F_Quad z;
        std::memset(static_cast<void*>(&z), 0, sizeof z);
        return z;
    }();
    return sameQuad(q, zero);
}

Pixel pixelColour(const Color4B& c)
{
    return {c.r, c.g, c.b, c.a};
}

// Owns one reference to the texture and one to the current atlas. The atlas holds a further
// reference to its texture, which is why the tests expect a count of 2 while one atlas is alive.
class TextureAtlasTest : public gxtest::RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // checked here before anything more is created.
        if (HasFatalFailure())
            return;
        const unsigned char white[] = {255, 255, 255, 255};
        texture = new gx::Texture2D();
        // With a single white texel the texture adds no colour of its own, so the pixels read back
        // can be compared directly with the quads' vertex colours.
        ASSERT_TRUE(texture->initWithData(white, 4, PF::RGBA8888, 1, 1, gx::Size(1, 1)));
    }

    void TearDown() override
    {
        // TearDown() also runs after a SetUp() that failed half way, so either pointer may still
        // be null. Both objects are released before the base class takes down its own part.
        if (atlas)
            atlas->release();
        if (texture)
            texture->release();
        RenderTest::TearDown();
    }

    // A new atlas over the white texture.
    TextureAtlas* make(int64_t capacity)
    {
        // Releasing the previous atlas lets a test call make() in a loop. The returned pointer
        // stays owned by the fixture, and callers must not release it.
        if (atlas)
            atlas->release();
        atlas = new TextureAtlas();
        EXPECT_TRUE(atlas->initWithTexture(texture, capacity));
        return atlas;
    }

    // Makes the texture-and-colour program current with pixel coordinates,
    // blending off, as a batch command does before drawing.
    static void prepareProgram()
    {
        gx::GLProgram* program =
            gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        // On failure this returns from prepareProgram() only; the calling test goes on.
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins(gxtest::pixelToClip());
        // One times the source plus zero times the destination: the quad's colour replaces what
        // was there, so an exact comparison in shown() works.
        gx::GL::blendFunc(GL_ONE, GL_ZERO);
    }

    // Which of the first `count` quad places show their colour.
    static std::string shown(int count)
    {
        // Samples the centre of each place, (40 i + 16, 16), and writes 'x' for a match and '.'
        // for anything else. With only quads 3 and 4 drawn, shown(6) gives "...xx.".
        std::string result;
        for (int i = 0; i < count; ++i)
            result += GLTestContext::readPixel(40 * i + 16, 16) == pixelColour(kColours[i % 6]) ? 'x' : '.';
        return result;
    }

    gx::Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

TEST_F(TextureAtlasTest, AFreshAtlasHasZeroQuadsAndEveryIndexSlotFilled)
{
    make(10);
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getCapacity(), 10);
    EXPECT_EQ(atlas->getTexture(), texture);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    EXPECT_TRUE(atlas->isDirty());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    const GLushort* indices = atlas->getIndices();
    // Slot i holds six indices, 4 i plus {0, 1, 2, 3, 2, 1}: two triangles that share the edge
    // between corners 1 and 2. Slot 9 therefore starts at index 54 with the value 36.
    EXPECT_EQ(std::vector<GLushort>(indices, indices + 6), (std::vector<GLushort>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(std::vector<GLushort>(indices + 54, indices + 60), (std::vector<GLushort>{36, 37, 38, 39, 38, 37}));
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
}

TEST_F(TextureAtlasTest, EditsMoveQuadsBetweenSlots)
{
    make(10);
    const V3F_C4B_T2F_Quad a = quadAt(0), b = quadAt(1), c = quadAt(2), d = quadAt(3);

    // Updating slot 9 of an empty atlas covers slots 0-8, which stay zero.
    atlas->updateQuad(&a, 9);
    EXPECT_EQ(atlas->getTotalQuads(), 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    EXPECT_TRUE(sameQuad(atlas->getQuads()[9], a));

    atlas->removeAllQuads();
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    // Removing everything resets the total but leaves the slot contents, so the old quad is still
    // readable in slot 9.
    EXPECT_TRUE(sameQuad(atlas->getQuads()[9], a));

    atlas->updateQuad(&a, 0);
    atlas->updateQuad(&b, 1);
    atlas->updateQuad(&c, 2);
    // Inserting at 0 shifts a, b and c up by one slot and raises the total from 3 to 4.
    atlas->insertQuad(&d, 0);
    ASSERT_EQ(atlas->getTotalQuads(), 4);
    // This pointer is used again after the removals below. That works because nothing in between
    // changes the capacity.
    const V3F_C4B_T2F_Quad* q = atlas->getQuads();
    EXPECT_TRUE(sameQuad(q[0], d) && sameQuad(q[1], a) && sameQuad(q[2], b) && sameQuad(q[3], c));

    // Removing the last one only lowers the total.
    atlas->removeQuadAtIndex(3);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_TRUE(sameQuad(q[0], d) && sameQuad(q[1], a) && sameQuad(q[2], b));

    // Removing from the front closes the gap: a and b move down to slots 0 and 1.
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_TRUE(sameQuad(q[0], a) && sameQuad(q[1], b));

    // Raises the total from 2 to 4 without any quad being passed in.
    atlas->increaseTotalQuadsWith(2);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 4>");
}

TEST_F(TextureAtlasTest, ResizingTrimsOrKeepsTheQuads)
{
    make(4);
    for (int i = 0; i < 4; ++i) {
        const V3F_C4B_T2F_Quad quad = quadAt(i);
        atlas->updateQuad(&quad, i);
    }
    // Asking for the capacity it already has succeeds and leaves the total alone.
    EXPECT_TRUE(atlas->resizeCapacity(4));
    EXPECT_EQ(atlas->getTotalQuads(), 4);

    // Shrinking below the total cuts it to the new capacity, 4 to 2, and keeps the quads at the
    // front.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_TRUE(sameQuad(atlas->getQuads()[1], quadAt(1)));

    ASSERT_TRUE(atlas->resizeCapacity(6));
    EXPECT_EQ(atlas->getCapacity(), 6);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_TRUE(sameQuad(atlas->getQuads()[0], quadAt(0)));
    EXPECT_TRUE(sameQuad(atlas->getQuads()[1], quadAt(1)));
    // The slots gained by growing must read as zero, not as leftovers of the quads 2 and 3 that
    // were trimmed before.
    for (int i = 2; i < 6; ++i)
        EXPECT_TRUE(isZero(atlas->getQuads()[i])) << i;
    const GLushort* indices = atlas->getIndices();
    // The index list has to grow with the slots: slot 5 starts at index 30 with vertex 4 x 5 = 20.
    EXPECT_EQ(std::vector<GLushort>(indices + 30, indices + 36), (std::vector<GLushort>{20, 21, 22, 23, 22, 21}));

    // Capacity 0 is accepted, and the atlas must be able to grow again from having no slots at
    // all.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    ASSERT_TRUE(atlas->resizeCapacity(3));
    EXPECT_TRUE(isZero(atlas->getQuads()[2]));
}

TEST_F(TextureAtlasTest, EditsOutsideTheSlotsAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        void (*edit)(TextureAtlas*, const V3F_C4B_T2F_Quad*);
    };
    // Each edit meets a full atlas of two slots, so 0 and 1 are the valid indices and 2 and -1 lie
    // just outside. drawQuadRange(2, 1) asks for two quads from slot 1, one too many. For 16385
    // quads the last vertex would be 4 x 16385 - 1 = 65539, above the 65535 that a GLushort can
    // hold.
    const Case cases[] = {
        {"update past the capacity", [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->updateQuad(q, 2); }},
        {"update before slot 0", [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->updateQuad(q, -1); }},
        {"insert into a full atlas", [](TextureAtlas* a, const V3F_C4B_T2F_Quad* q) { a->insertQuad(q, 0); }},
        {"remove past the total", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->removeQuadAtIndex(2); }},
        {"remove before slot 0", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->removeQuadAtIndex(-1); }},
        {"draw past the capacity", [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { a->drawQuadRange(2, 1); }},
        {"a capacity beyond 16-bit indices",
         [](TextureAtlas* a, const V3F_C4B_T2F_Quad*) { EXPECT_FALSE(a->resizeCapacity(16385)); }},
    };
    const V3F_C4B_T2F_Quad extra = quadAt(5);
    for (const auto& c : cases) {
        // A fresh atlas for every case, so that one edit cannot influence the next.
        make(2);
        const V3F_C4B_T2F_Quad first = quadAt(0), second = quadAt(1);
        atlas->updateQuad(&first, 0);
        atlas->updateQuad(&second, 1);
        director->getRenderer()->clearDrawStats();
        // Capturing starts after the setup, so the lines counted come from the edit alone.
        gxtest::LogCapture log;
        c.edit(atlas, &extra);
        EXPECT_GE(log.count(), 1u) << c.what;
        EXPECT_EQ(atlas->getTotalQuads(), 2) << c.what;
        EXPECT_EQ(atlas->getCapacity(), 2) << c.what;
        EXPECT_TRUE(sameQuad(atlas->getQuads()[0], first) && sameQuad(atlas->getQuads()[1], second)) << c.what;
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0) << c.what;
    }

    auto* big = new TextureAtlas();
    // One above the limit is refused before the atlas takes on a texture: capacity and texture
    // stay empty, and the count checked after the release is unchanged.
    EXPECT_FALSE(big->initWithTexture(texture, TextureAtlas::MAX_CAPACITY + 1));
    EXPECT_EQ(big->getCapacity(), 0);
    EXPECT_EQ(big->getTexture(), nullptr);
    big->release();
    EXPECT_EQ(texture->getReferenceCount(), 2u);  // the fixture's and the last atlas's
}

// The two flags go straight to forceUnavailable(), which makes the atlas do without that feature.
struct BufferPath {
    const char* name;
    bool withoutVAO;
    bool withoutMapping;
};

const BufferPath kPaths[] = {
    {"vertex-array object, mapped", false, false},
    {"vertex-array object, no mapping", false, true},
    {"client attribute setup", true, false},
};

TEST_F(TextureAtlasTest, RunsOfQuadsDrawInOneCallOnEveryBufferPath)
{
    for (const auto& path : kPaths) {
        // Has to come before make(), since the atlas already has or lacks its vertex-array object
        // once it is initialised.
        gx::GLExt::forceUnavailable(path.withoutVAO, path.withoutMapping);
        make(6);
        EXPECT_EQ(atlas->getVAO() != 0, !path.withoutVAO) << path.name;
        for (int i = 0; i < 5; ++i) {
            const V3F_C4B_T2F_Quad quad = quadAt(i);
            atlas->updateQuad(&quad, i);
        }
        gx::Renderer* renderer = director->getRenderer();

        glClear(GL_COLOR_BUFFER_BIT);
        prepareProgram();
        renderer->clearDrawStats();
        atlas->drawQuads();
        EXPECT_FALSE(atlas->isDirty());
        EXPECT_EQ(shown(6), "xxxxx.") << path.name;
        EXPECT_EQ(renderer->getDrawnBatches(), 1) << path.name;
        // Vertices are counted by index: 5 quads x 6 = 30, although the quads have only 20
        // corners.
        EXPECT_EQ(renderer->getDrawnVertices(), 30) << path.name;

        // Two quads from slot 3: 12 indices from byte 36.
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->clearDrawStats();
        // The count comes first, then the starting slot.
        atlas->drawQuadRange(2, 3);
        EXPECT_EQ(shown(6), "...xx.") << path.name;
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        EXPECT_EQ(renderer->getDrawnVertices(), 12);

        // An edit in place is uploaded at the next draw.
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        // Writes straight into the atlas's own storage, without going through updateQuad(). The
        // sixth colour is not used by the five quads, so reading it back proves the new data
        // arrived.
        for (auto* v : {&quads[0].tl, &quads[0].bl, &quads[0].tr, &quads[0].br})
            v->colors = kColours[5];
        glClear(GL_COLOR_BUFFER_BIT);
        atlas->drawQuadRange(1, 0);
        EXPECT_EQ(GLTestContext::readPixel(16, 16), pixelColour(kColours[5])) << path.name;

        // Nothing to draw: no call, counters unchanged.
        atlas->removeAllQuads();
        renderer->clearDrawStats();
        atlas->drawQuads();
        EXPECT_EQ(renderer->getDrawnBatches(), 0);
        EXPECT_EQ(renderer->getDrawnVertices(), 0);
        // GL keeps an error until it is asked for, so one check here covers the draws above as
        // well.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << path.name;
        // The setting is global and would otherwise carry over into later tests.
        gx::GLExt::forceUnavailable(false, false);
    }
}

TEST_F(TextureAtlasTest, AGrowingAtlasDrawsEveryQuad)
{
    for (const auto& path : kPaths) {
        gx::GLExt::forceUnavailable(path.withoutVAO, path.withoutMapping);
        make(1);
        for (int i = 0; i < 6; ++i) {
            // Doubles when full, before inserting: the capacity goes from 1 to 2 at quad 1, to 4
            // at quad 2 and to 8 at quad 4, which is why 8 is expected for six quads.
            if (atlas->getTotalQuads() == atlas->getCapacity()) {
                ASSERT_TRUE(atlas->resizeCapacity(atlas->getCapacity() * 2));
            }
            const V3F_C4B_T2F_Quad quad = quadAt(i);
            // Here i equals the current total, so the insertion appends and moves nothing.
            atlas->insertQuad(&quad, i);
        }
        EXPECT_EQ(atlas->getCapacity(), 8);
        glClear(GL_COLOR_BUFFER_BIT);
        prepareProgram();
        atlas->drawQuads();
        EXPECT_EQ(shown(6), "xxxxxx") << path.name;
        gx::GLExt::forceUnavailable(false, false);
    }
}

TEST_F(TextureAtlasTest, ABatchCommandDrawsTheAtlasWithItsTexture)
{
    // Left texel red, right texel green; each quad samples one of them.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* twoTone = new gx::Texture2D();
    ASSERT_TRUE(twoTone->initWithData(texels, 8, PF::RGBA8888, 2, 1, gx::Size(2, 1)));
    make(2);
    // The atlas swaps references: it drops the white texture, whose count falls to 1, and holds
    // the new one. The test can then release its own reference and leave the atlas as the owner.
    atlas->setTexture(twoTone);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    twoTone->release();

    const Color4B white{255, 255, 255, 255};
    V3F_C4B_T2F_Quad left = gxtest::makeQuad(0, 0, 32, 32, white);
    V3F_C4B_T2F_Quad right = gxtest::makeQuad(40, 0, 32, 32, white);
    // All four corners get the same coordinate, so the whole quad samples one point. In a texture
    // two texels wide, 0.25 and 0.75 are the texel centres, where the neighbour does not mix in.
    for (auto* v : {&left.tl, &left.bl, &left.tr, &left.br})
        v->texCoords = gx::Tex2F(0.25f, 0.5f);
    for (auto* v : {&right.tl, &right.bl, &right.tr, &right.br})
        v->texCoords = gx::Tex2F(0.75f, 0.5f);
    atlas->updateQuad(&left, 0);
    atlas->updateQuad(&right, 1);

    gx::Renderer* renderer = director->getRenderer();
    renderer->initGLView();
    gx::BatchCommand command;
    command.init(0, gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
                 gx::BlendFunc::DISABLE, atlas, gxtest::pixelToClip(), 0);
    // The renderer is given the address of a local object, so the command has to stay alive until
    // render() has returned.
    renderer->addCommand(&command);
    renderer->render();
    // With white vertices the colour can only come from the texture. The points are the quad
    // centres, x = 16 and 40 + 16 = 56.
    EXPECT_EQ(GLTestContext::readPixel(16, 16), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(GLTestContext::readPixel(56, 16), (Pixel{0, 255, 0, 255}));
}

}  // namespace texture_atlas_test
