// The renderer drawing for real: colours, ordering, blending, batching into
// draw calls, the staging limits, group queues and both buffer paths.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "foundation/Geometry.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/TrianglesCommand.h"

namespace renderer_test {

using gx::BlendFunc;
using gx::Color4B;
using gxtest::GLTestContext;
using gxtest::Pixel;
using gxtest::RenderTest;
using gxtest::TestTexture;

// Each colour has alpha 255, so a quad drawn with blending disabled reads back as exactly these
// four bytes.
const Color4B kRed{255, 0, 0, 255};
const Color4B kGreen{0, 255, 0, 255};
const Color4B kBlue{0, 0, 255, 255};
const Color4B kWhite{255, 255, 255, 255};

// Queues quads and other commands into a renderer, keeping them alive until
// the test ends.
class RendererTest : public RenderTest {
protected:
    // Takes the director's renderer and the two programs that the helpers choose between. The
    // drawing counters add up over render() calls, so they are cleared here: the tests compare
    // absolute counts.
    void SetUp() override
    {
        RenderTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so control comes back here even
        // when the base set-up failed. director may still be null then, and the next line would
        // dereference it.
        if (HasFatalFailure())
            return;
        renderer = director->getRenderer();
        renderer->initGLView();
        renderer->clearDrawStats();
        // These programs apply no model-view-projection of their own. That is why each quad
        // command carries pixelToClip() as its matrix: the vertices must reach the program already
        // in clip space.
        colorState = gx::GLProgramState::getOrCreateWithGLProgramName(
            gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        textureState = gx::GLProgramState::getOrCreateWithGLProgramName(
            gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // A fatal failure in SetUp() makes gtest skip the test body, so the tests use both states
        // without checking them.
        ASSERT_NE(colorState, nullptr);
        ASSERT_NE(textureState, nullptr);
    }

    // Builds one quad and its command, queues the command and returns it, so that a caller can
    // still change it before render(). Without an explicit state, a non-zero texture name selects
    // textureState and 0 selects colorState. The command goes to target if given, otherwise to the
    // fixture's renderer.
    gx::QuadCommand* quad(float x, float y, float w, float h, Color4B color, float order = 0,
                          BlendFunc blend = BlendFunc::DISABLE, GLuint texture = 0,
                          gx::GLProgramState* state = nullptr, gx::Renderer* target = nullptr)
    {
        // The quad gets a heap block of its own because the command is given its address. When the
        // vector grows, only the owning pointers move and the quad stays where it is.
        quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(x, y, w, h, color)));
        auto command = std::make_unique<gx::QuadCommand>();
        command->init(order, texture, state ? state : (texture ? textureState : colorState), blend,
                      quads.back().get(), 1, gxtest::pixelToClip(), 0);
        (target ? target : renderer)->addCommand(command.get());
        // Taken before the move, which leaves command null.
        gx::QuadCommand* result = command.get();
        commands.push_back(std::move(command));
        return result;
    }

    // Queues a command that draws nothing by itself. func may stay empty: the batching test only
    // needs something standing between two quads.
    gx::CustomCommand* custom(float order, std::function<void()> func = nullptr)
    {
        auto command = std::make_unique<gx::CustomCommand>();
        command->init(order);
        command->func = std::move(func);
        renderer->addCommand(command.get());
        gx::CustomCommand* result = command.get();
        commands.push_back(std::move(command));
        return result;
    }

    // Uses the coordinates of makeQuad(): x to the right and y upwards from the bottom left
    // corner, because pixelToClip() maps y = 0 to the bottom edge.
    static Pixel at(int x, int y) { return GLTestContext::readPixel(x, y); }

    gx::Renderer* renderer = nullptr;
    gx::GLProgramState* colorState = nullptr;
    gx::GLProgramState* textureState = nullptr;
    // Declared before commands, so it is destroyed after them: members go in reverse order, and no
    // command outlives the quad it was given.
    std::vector<std::unique_ptr<gx::V3F_C4B_T2F_Quad>> quads;
    std::vector<std::unique_ptr<gx::RenderCommand>> commands;
};

// Reads one pixel inside each quad and one that none of them covers, then checks the counters and
// that render() left every queue empty.
TEST_F(RendererTest, QuadsAppearWhereAndInTheColourTheyAsk)
{
    quad(0, 0, 128, 128, kRed);
    quad(128, 0, 128, 128, kGreen);
    quad(64, 128, 64, 64, kBlue);
    renderer->render();

    EXPECT_EQ(at(10, 10), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(200, 100), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(100, 150), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(10, 150), (Pixel{0, 0, 0, 0}));
    // One material: one draw call for the three.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // The counter follows indices, not corners: two triangles per quad give 3 x 6 = 18, although
    // the quads have only 12 corners.
    EXPECT_EQ(renderer->getDrawnVertices(), 18);
    for (size_t i = 0; i < renderer->getRenderQueueCount(); ++i)
        EXPECT_EQ(renderer->getRenderQueue(static_cast<int>(i))->size(), 0u);
}

TEST_F(RendererTest, TheTransformMovesVerticesOnTheCpu)
{
    quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(0, 0, 32, 32, kRed)));
    gx::Mat4 moved;
    gx::Mat4::createTranslation(100, 50, 0, &moved);
    gx::QuadCommand command;
    // The right-hand matrix applies first: the quad moves by (100, 50) in pixels, then goes to
    // clip space. Its point (16, 16) therefore lands on (116, 66). The texture is written 0u to
    // match the overload taking a GL name exactly, since init() also accepts a texture pointer.
    command.init(0, 0u, colorState, BlendFunc::DISABLE, quads.back().get(), 1, gxtest::pixelToClip() * moved, 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(at(116, 66), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(16, 16), (Pixel{0, 0, 0, 0}));
    // The node's own vertices are left as they were.
    EXPECT_EQ(quads.back()->bl.vertices, gx::Vec3(0, 0, 0));
}

// Everything here is opaque and unblended, so a pixel shows whichever command was drawn last. The
// orders cover negative, zero and positive values.
TEST_F(RendererTest, GlobalOrderDecidesWhatIsOnTopAndEqualOrdersKeepTheirTurn)
{
    // Queued in reverse: order 1 still ends on top of 0, and 0 on top of -1.
    quad(0, 0, 64, 64, kBlue, 1);
    quad(0, 0, 64, 64, kGreen, 0);
    quad(0, 0, 64, 64, kRed, -1);
    // Equal orders: the later one on top.
    quad(100, 0, 64, 64, kRed, 2);
    quad(100, 0, 64, 64, kGreen, 2);
    renderer->render();
    EXPECT_EQ(at(32, 32), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(132, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(RendererTest, TexturesAreSampledAndModulatedByTheVertexColour)
{
    // 2 x 2 texels: red, green (bottom row), blue, white (top row).
    TestTexture* texture = TestTexture::create(2, 2, {kRed, kGreen, kBlue, kWhite});
    // Stretched over 256 pixels, each of the two texels per side covers 128. The samples at 64 and
    // 192 are texel centres, far from any edge where rounding could pick the neighbour.
    quad(0, 0, 256, 256, Color4B{255, 255, 255, 255}, 0, BlendFunc::DISABLE, texture->getName());
    renderer->render();
    EXPECT_EQ(at(64, 64), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(192, 64), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(64, 192), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(192, 192), (Pixel{255, 255, 255, 255}));

    // The white texel leaves the vertex colour as the product, so (255, 128, 0) is expected at the
    // top right. The tolerance of 1 allows for rounding in the multiplication.
    quad(0, 0, 256, 256, Color4B{255, 128, 0, 255}, 0, BlendFunc::DISABLE, texture->getName());
    renderer->render();
    EXPECT_TRUE(gxtest::near(at(192, 192), Pixel{255, 128, 0, 255}, 1)) << at(192, 192);
    // Released only after the last render(): the destructor deletes the GL name that the queued
    // commands refer to.
    texture->release();
}

// Draws a texture that has an alpha companion and proves from the pixel that both textures were
// sampled.
TEST_F(RendererTest, AnAlphaCompanionIsBoundOnTheSecondUnit)
{
    TestTexture* color = TestTexture::solid({200, 100, 50, 255});
    TestTexture* alpha = TestTexture::solid({128, 0, 0, 255});
    color->attachAlpha(alpha);
    gx::GLProgramState* etc1 = gx::GLProgramState::getOrCreateWithGLProgramName(
        gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, color);
    quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(0, 0, 256, 256, kWhite)));
    gx::QuadCommand command;
    // The command gets the texture object, not its GL name as elsewhere, because the companion can
    // only be found through the object.
    command.init(0, color, etc1, BlendFunc::DISABLE, quads.back().get(), 1, gxtest::pixelToClip(), 0);
    EXPECT_EQ(command.getAlphaTextureName(), alpha->getName());
    renderer->addCommand(&command);
    renderer->render();
    // Every channel is scaled by the companion's red value, 128 of 255: 200 becomes 100, 100
    // becomes 50, 50 becomes 25 and the alpha 255 becomes 128.
    EXPECT_TRUE(gxtest::near(at(128, 128), Pixel{100, 50, 25, 128}, 1)) << at(128, 128);
    // Unit 1 is emptied through the cache before the texture is deleted, so the cache does not go
    // on remembering a name that GL may hand out again.
    gx::GL::bindTexture2DN(1, 0);
    // Destroying the colour texture drops the reference attachAlpha() took. The next line drops
    // the one alpha has had since it was created.
    color->release();
    alpha->release();
}

struct BlendCase {
    const char* what;
    BlendFunc blend;
    Color4B color;
    Pixel expected;  // over opaque blue
};

TEST_F(RendererTest, BlendFunctionsMixWithWhatIsDrawn)
{
    // Worked for straight alpha over blue (0, 0, 255, 255): red is 255 x 128/255 = 128, blue 255 x
    // 127/255 = 127, alpha 128 x 128/255 + 127 = 191. Premultiplied takes the source as it is, so
    // alpha is 128 + 127 = 255. Additive keeps all of the blue, and its alpha is clamped at 255.
    const BlendCase cases[] = {
        {"straight alpha", BlendFunc::ALPHA_NON_PREMULTIPLIED, {255, 0, 0, 128}, {128, 0, 127, 191}},
        {"premultiplied", BlendFunc::ALPHA_PREMULTIPLIED, {128, 0, 0, 128}, {128, 0, 127, 255}},
        {"additive", BlendFunc::ADDITIVE, {255, 0, 0, 128}, {128, 0, 255, 255}},
        {"disabled", BlendFunc::DISABLE, {255, 0, 0, 128}, {255, 0, 0, 128}},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The backdrop has order 0 and the tested quad order 1, so the blue is in place before the
        // blend reads it.
        quad(0, 0, 256, 256, kBlue, 0, BlendFunc::DISABLE);
        quad(0, 0, 256, 256, c.color, 1, c.blend);
        renderer->render();
        EXPECT_TRUE(gxtest::near(at(128, 128), c.expected, 2)) << c.what << ": " << at(128, 128);
    }
}

TEST_F(RendererTest, BlendingOffStaysOffInTheNextListAndFrame)
{
    // The renderer turns blending on for every 2D list; a command that
    // asks for none must still get none there.
    quad(200, 200, 16, 16, kGreen, 0, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    quad(0, 0, 256, 128, kBlue, 0, BlendFunc::DISABLE);
    // The half-transparent alpha makes a mistake visible: with straight alpha blending the pixel
    // would be (128, 0, 127, 191) instead of the source colour unchanged.
    quad(0, 0, 256, 128, Color4B{255, 0, 0, 128}, 1, BlendFunc::DISABLE);
    renderer->render();
    EXPECT_EQ(at(128, 64), (Pixel{255, 0, 0, 128}));

    glClear(GL_COLOR_BUFFER_BIT);
    // No blended quad comes first this time. The frame opens with the same blend function that the
    // previous one ended with, so the request for no blending has to take effect even though the
    // material did not change between the frames.
    quad(0, 0, 256, 128, kBlue, 0, BlendFunc::DISABLE);
    quad(0, 0, 256, 128, Color4B{255, 0, 0, 128}, 1, BlendFunc::DISABLE);
    renderer->render();
    EXPECT_EQ(at(128, 64), (Pixel{255, 0, 0, 128}));
}

TEST_F(RendererTest, RunsOfOneMaterialShareADrawCall)
{
    // Both materials use this one texture and the same program. Only the blend function separates
    // A from B.
    TestTexture* texture = TestTexture::solid(kWhite);
    const GLuint tex = texture->getName();

    struct Step {
        char kind;  // q: quad of material A, b: quad of material B, c: custom, s: quad A that skips batching
    };
    struct Case {
        const char* steps;
        int64_t draws;
    };
    // A draw call ends when the material changes, when another kind of command comes between, or
    // around a quad that skips batching. So "qbq" needs 3 because the two outer quads are not
    // brought together, "sqq" needs 2 because the quads after the lone one still share, and "qsq"
    // needs 3. A custom command counts no draw of its own.
    const Case cases[] = {
        {"qqqq", 1}, {"qqcqq", 2}, {"qbq", 3}, {"qqbb", 2}, {"sqq", 2}, {"qsq", 3}, {"c", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        // Without this, each string would be compared with the running total of all the strings
        // before it.
        renderer->clearDrawStats();
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'q':
                quad(0, 0, 8, 8, kWhite, 0, BlendFunc::ALPHA_PREMULTIPLIED, tex);
                break;
            case 'b':
                quad(0, 0, 8, 8, kWhite, 0, BlendFunc::ADDITIVE, tex);
                break;
            case 's':
                // The flag is set after the command was queued and still counts, because batches
                // are only formed in render().
                quad(0, 0, 8, 8, kWhite, 0, BlendFunc::ALPHA_PREMULTIPLIED, tex)->setSkipBatching(true);
                break;
            case 'c':
                custom(0);
                break;
            }
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws) << '"' << c.steps << '"';
    }
    texture->release();
}

TEST_F(RendererTest, QuadsAndOtherTrianglesMixInOneBatchInAnyOrder)
{
    // Quads take their indices from the shared pattern until a command of
    // another shape joins the flush; every order draws every shape in place,
    // in one draw call.
    struct Shape {
        // The command is given the addresses of these two arrays, so they must not be resized once
        // it is initialised. Keeping the shape behind a unique_ptr lets the shapes vector grow
        // freely.
        std::vector<gx::V3F_C4B_T2F> verts;
        std::vector<unsigned short> indices;
        std::unique_ptr<gx::TrianglesCommand> command;
    };
    std::vector<std::unique_ptr<Shape>> shapes;
    std::vector<std::unique_ptr<gx::V3F_C4B_T2F_Quad[]>> pairs;
    // A right triangle with its right angle at (x, y), legs of 40 pixels.
    auto triangle = [&](float x, float y, Color4B color) {
        auto shape = std::make_unique<Shape>();
        const gx::Tex2F uv{0, 0};
        shape->verts = {{gx::Vec3(x, y, 0), color, uv}, {gx::Vec3(x + 40, y, 0), color, uv},
                        {gx::Vec3(x, y + 40, 0), color, uv}};
        shape->indices = {0, 1, 2};
        shape->command = std::make_unique<gx::TrianglesCommand>();
        // The braces give the vertex pointer, the index pointer, and then the vertex and index
        // counts, here 3 and 3.
        shape->command->init(0, 0u, colorState, BlendFunc::DISABLE,
                             {shape->verts.data(), shape->indices.data(), 3, 3}, gxtest::pixelToClip(), 0);
        renderer->addCommand(shape->command.get());
        shapes.push_back(std::move(shape));
    };
    // Two quads in one command, over the shared indices.
    auto pair = [&](float x, float y, Color4B color) {
        // The two single quads serve only as sources for the copy below. A command for several
        // quads takes one pointer and a count, so its quads must lie next to each other in one
        // array.
        quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(x, y, 20, 20, color)));
        quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(x + 30, y, 20, 20, color)));
        auto pairQuads = std::make_unique<gx::V3F_C4B_T2F_Quad[]>(2);
        pairQuads[0] = *quads[quads.size() - 2];
        pairQuads[1] = *quads.back();
        auto command = std::make_unique<gx::QuadCommand>();
        command->init(0, 0u, colorState, BlendFunc::DISABLE, pairQuads.get(), 2, gxtest::pixelToClip(), 0);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
        pairs.push_back(std::move(pairQuads));
    };
    // Each string is one frame. Together they put a quad, a pair and a triangle first, and place
    // the triangle before, between and after the quad commands.
    const char* orders[] = {"qtp", "tqp", "qpt", "pqt", "ttq"};
    for (const char* order : orders) {
        renderer->clearDrawStats();
        // The expected index count: 6 for a quad, 3 for a triangle and 12 for a pair. For "qtp"
        // that makes 21.
        int vertices = 0;
        for (const char* step = order; *step; ++step) {
            switch (*step) {
            case 'q':
                quad(10, 10, 40, 40, kRed);
                vertices += 6;
                break;
            case 't':
                // The triangle that opens a frame stands at x = 100 and a later one at x = 160, so
                // the two in "ttq" do not hide each other. The green sample below picks its x by
                // the same rule.
                triangle(step == order ? 100.0f : 160.0f, 10, kGreen);
                vertices += 3;
                break;
            case 'p':
                pair(10, 100, kBlue);
                vertices += 12;
                break;
            }
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), 1) << order;
        EXPECT_EQ(renderer->getDrawnVertices(), vertices) << order;
        if (std::strchr(order, 'q')) {
            EXPECT_EQ(at(30, 30), (Pixel{255, 0, 0, 255})) << order;
        }
        if (std::strchr(order, 'p')) {
            EXPECT_EQ(at(20, 110), (Pixel{0, 0, 255, 255})) << order;
            EXPECT_EQ(at(50, 110), (Pixel{0, 0, 255, 255})) << order;
            // The pair covers x from 10 to 30 and from 40 to 60. A pixel in the gap would be
            // filled if the indices joined corners of both quads.
            EXPECT_EQ(at(35, 110), (Pixel{0, 0, 0, 0})) << order;
        }
        EXPECT_EQ(at(order[0] == 't' ? 105 : 165, 15), (Pixel{0, 255, 0, 255})) << order;
        // Wipes the frame, so that a shape missing from the next one cannot pass on the pixels of
        // this one.
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

TEST_F(RendererTest, AFullStagingBufferIsDrawnBeforeTheCommandThatWouldOverflowIt)
{
    // 16,384 one-quad commands fill the 65,536 staging vertices; two more
    // go into a second upload.
    const int perUpload = gx::Renderer::VBO_SIZE / 4;
    // All the quads share one material and one order, so nothing but the size of the staging
    // buffer can split the batch.
    for (int i = 0; i < perUpload; ++i)
        quad(0, 0, 4, 4, kRed);
    quad(100, 100, 20, 20, kGreen);
    quad(200, 200, 20, 20, kBlue);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    // (16,384 + 2) x 6 = 98,316 indices over both uploads.
    EXPECT_EQ(renderer->getDrawnVertices(), (perUpload + 2) * 6);
    // Red comes from the first upload, green and blue from the second, so the quads staged after
    // the flush must get indices that start again from the beginning of the buffer.
    EXPECT_EQ(at(2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(110, 110), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(210, 210), (Pixel{0, 0, 255, 255}));
}

TEST_F(RendererTest, ATrianglesCommandBeyondTheStagingBufferIsRefusedWithALogLine)
{
    // Opened before the commands are initialised, so it catches the refusal whether init() or
    // render() logs it.
    gxtest::LogCapture log;
    // One vertex over the limit, with only six indices. The other command is the reverse: three
    // vertices and too many indices. Each breaks a single limit.
    std::vector<gx::V3F_C4B_T2F> verts(gx::Renderer::VBO_SIZE + 1);
    std::vector<unsigned short> indices(6, 0);
    gx::TrianglesCommand tooMany;
    tooMany.init(0, 0u, colorState, BlendFunc::DISABLE,
                 {verts.data(), indices.data(), static_cast<int32_t>(verts.size()), 6}, gxtest::pixelToClip(), 0);
    // Three extra indices rather than one, so the count grows by a whole triangle. They are all 0
    // and so name a vertex that exists.
    std::vector<unsigned short> manyIndices(gx::Renderer::INDEX_VBO_SIZE + 3, 0);
    gx::TrianglesCommand tooManyIndices;
    tooManyIndices.init(0, 0u, colorState, BlendFunc::DISABLE,
                        {verts.data(), manyIndices.data(), 3, static_cast<int32_t>(manyIndices.size())},
                        gxtest::pixelToClip(), 0);
    quad(0, 0, 64, 64, kRed);
    renderer->addCommand(&tooMany);
    renderer->addCommand(&tooManyIndices);
    quad(100, 0, 64, 64, kGreen);
    renderer->render();

    EXPECT_TRUE(log.contains("refused"));
    // The refused commands leave no trace in the batch: the red quad before them and the green one
    // after them still share a single draw call.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(132, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(RendererTest, ARefusedQuadCommandDrawsNothing)
{
    gxtest::LogCapture log;
    // Every quad covers the whole surface in red, so drawing even one of them would show in the
    // pixel read below.
    std::vector<gx::V3F_C4B_T2F_Quad> many(gx::QuadCommand::MAX_QUADS + 1, gxtest::makeQuad(0, 0, 256, 256, kRed));
    gx::QuadCommand command;
    command.init(0, 0u, colorState, BlendFunc::DISABLE, many.data(), static_cast<ssize_t>(many.size()),
                 gxtest::pixelToClip(), 0);
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(at(128, 128), (Pixel{0, 0, 0, 0}));
}

TEST_F(RendererTest, GroupQueuesAreDrawnWhereTheirGroupCommandStands)
{
    gx::GroupCommand group;
    // The group command has a queue of its own, identified by getRenderQueueId(). It is added to
    // the outer queue before pushGroup(), because whatever is added between push and pop goes into
    // the group's queue.
    group.init(0);
    quad(0, 0, 128, 128, kRed, 0);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueId());
    // Inside the group: order 5 under order 6, both above the red quad
    // that was queued before the group.
    quad(0, 0, 128, 128, kBlue, 6);
    quad(0, 0, 128, 128, kGreen, 5);
    // Orders are compared within one queue only. At -3 this is the first quad drawn in the group,
    // so green and then blue cover it, and (10, 10) reads blue.
    quad(0, 0, 32, 32, kWhite, -3);
    renderer->popGroup();
    quad(64, 64, 16, 16, kRed, 0);  // after the group in the outer queue
    renderer->render();

    EXPECT_EQ(at(100, 100), (Pixel{0, 0, 255, 255}));
    // This quad's order 0 is lower than the group's 5 and 6, yet it ends on top: the whole group
    // is drawn at the place of its command, before the next command of the outer queue.
    EXPECT_EQ(at(70, 70), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(10, 10), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(renderer->getRenderQueue(group.getRenderQueueId())->size(), 0u);
}

TEST_F(RendererTest, ACustomCommandRunsBetweenTheBatchesAroundIt)
{
    std::vector<int64_t> drawnWhenRun;
    quad(0, 0, 8, 8, kRed);
    // Notes how many batches were already drawn when the function runs. The expected single entry
    // of 1 shows that it ran once, and that the quad queued before it had been flushed by then.
    custom(0, [&] { drawnWhenRun.push_back(renderer->getDrawnBatches()); });
    quad(0, 0, 8, 8, kRed);
    renderer->render();
    EXPECT_EQ(drawnWhenRun, (std::vector<int64_t>{1}));
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
}

// Sets the state directly in GL, behind the back of the default state block. After the frame both
// GL and the block must show what the queue found.
TEST_F(RendererTest, EachQueueRestoresTheDepthAndCullStateItFound)
{
    gx::RenderState::StateBlock* defaults = gx::RenderState::StateBlock::getDefaultState();
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    quad(0, 0, 64, 64, kRed);
    renderer->render();
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    EXPECT_TRUE(defaults->isCullFace());
    EXPECT_TRUE(defaults->isDepthTest());
    EXPECT_TRUE(defaults->isDepthWrite());
    // The 2D list drew without culling and depth testing.
    EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255}));

    // An empty frame leaves the state too.
    glDisable(GL_CULL_FACE);
    // Culling was just switched off in GL while the block still records it as on. The frame must
    // keep what GL says and not bring culling back from the record.
    renderer->render();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // GL and the block are both put back by hand, so that they agree again when the test ends.
    defaults->setCullFace(false);
    defaults->setDepthTest(false);
    defaults->setDepthWrite(false);
}

// setDepthTest() acts on GL at once, without a render(), and the state block must record the same
// depth function.
TEST_F(RendererTest, DepthTestingFor2DFollowsTheFlag)
{
    renderer->setDepthTest(true);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    // With GL_LEQUAL a fragment at the same depth as the one already there still passes. Flat 2D
    // quads at z = 0 need this to cover one another in drawing order.
    EXPECT_EQ(func, GL_LEQUAL);
    EXPECT_EQ(gx::RenderState::StateBlock::getDefaultState()->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));
    renderer->setDepthTest(false);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(renderer->isDepthTestFor2D());
    // The depth function is set back to GL's default in GL and in the block.
    glDepthFunc(GL_LESS);
    gx::RenderState::StateBlock::getDefaultState()->setDepthFunction(GL_LESS);
}

TEST_F(RendererTest, TheClearUsesTheClearColourAndTurnsDepthWritesOff)
{
    renderer->setClearColor(gx::Color4F(0, 1, 0, 1));
    renderer->clear();
    EXPECT_EQ(at(5, 5), (Pixel{0, 255, 0, 255}));
    // Starts as the opposite of the expected value, so a query that writes nothing cannot pass.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_FALSE);
    renderer->setClearColor(gx::Color4F(0, 0, 0, 1));
}

TEST_F(RendererTest, WithoutARunningSceneNothingIsCulled)
{
    // The precondition that the test's name states. If a scene were running, the result below
    // would say nothing about this case.
    ASSERT_EQ(director->getRunningScene(), nullptr);
    gx::Mat4 farAway;
    gx::Mat4::createTranslation(1e6f, -1e6f, 0, &farAway);
    EXPECT_TRUE(renderer->checkVisibility(farAway, gx::Size(10, 10)));
}

// --- meshes and primitives -----------------------------------------------------------------

// A GL vertex buffer holding one quad in clip coordinates, and an index
// buffer of its two triangles.
struct QuadBuffers {
    // Uploads the corners in the order bottom left, bottom right, top left, top right. The index
    // triples 0, 1, 2 and 3, 2, 1 both wind counter-clockwise and share the diagonal between
    // corners 1 and 2.
    QuadBuffers(float x0, float y0, float x1, float y1, Color4B color)
    {
        const gx::V3F_C4B_T2F verts[4] = {
            {gx::Vec3(x0, y0, 0), color, gx::Tex2F(0, 0)},
            {gx::Vec3(x1, y0, 0), color, gx::Tex2F(1, 0)},
            {gx::Vec3(x0, y1, 0), color, gx::Tex2F(0, 1)},
            {gx::Vec3(x1, y1, 0), color, gx::Tex2F(1, 1)},
        };
        const GLushort indices[6] = {0, 1, 2, 3, 2, 1};
        glGenBuffers(2, names);
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(verts), verts, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        // The buffers were bound directly in GL, so the bindings are cleared again and later code
        // starts with none.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Deletes the GL names, so an instance must stay in scope until the render() that draws from
    // it is over.
    ~QuadBuffers() { glDeleteBuffers(2, names); }
    GLuint names[2] = {0, 0};
};

TEST_F(RendererTest, MeshCommandsDrawInABatchOfTheirMaterialOrAlone)
{
    // A program state of its own whose attributes read the mesh buffer.
    auto* state = new gx::GLProgramState();
    // The program is shared with colorState but the attribute settings are not. Setting them on
    // colorState itself would affect every quad drawn with it.
    state->init(colorState->getGLProgram());
    // With a buffer bound, the last argument is a byte offset. A vertex takes 24 bytes: 12 for the
    // position, 4 for the colour and 8 for the texture coordinates. The colour therefore starts at
    // 12, and GL_TRUE scales its bytes from 0..255 to 0..1.
    state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<GLvoid*>(0));
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<GLvoid*>(12));

    QuadBuffers left(-1, -1, 0, 0, kRed);
    QuadBuffers right(0, 0, 1, 1, kGreen);
    gx::MeshDrawCommand first;
    gx::MeshDrawCommand second;
    first.init(0, 0, state, nullptr, left.names[0], left.names[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, gx::Mat4(), 0);
    second.init(0, 0, state, nullptr, right.names[0], right.names[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                gx::Mat4(), 0);
    second.setSkipBatching(true);  // drawn alone, with its own buffers
    // The same material as the first: drawn within its batch.
    gx::MeshDrawCommand again;
    // Only 3 indices, the first triangle of the red quad, so this command can be told from the
    // first in the vertex count.
    again.init(0, 0, state, nullptr, left.names[0], left.names[1], GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, gx::Mat4(), 0);
    renderer->addCommand(&first);
    renderer->addCommand(&again);
    renderer->addCommand(&second);
    renderer->render();

    EXPECT_EQ(at(64, 64), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(192, 192), (Pixel{0, 255, 0, 255}));
    // Sharing a batch saves setting up the material, not the draw call: each mesh still issues its
    // own. The indices add up to 6 + 3 + 6 = 15.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    EXPECT_EQ(renderer->getDrawnVertices(), 15);
    // Done while the buffers and the program state still exist. The state was made with new, so
    // the test drops its reference afterwards.
    first.releaseVertexArray();
    state->release();
}

TEST_F(RendererTest, PrimitiveCommandsDrawTheirStreams)
{
    QuadBuffers buffers(-1, -1, 0, 0, kBlue);
    gx::MeshVertexBuffer vertexBuffer{buffers.names[0], 24};
    gx::MeshIndexBuffer indexBuffer{buffers.names[1], 0};
    gx::VertexStreams streams;
    // The position stream is three floats at offset 0 for attribute 0. The colour stream is four
    // normalised bytes at offset 12 for attribute 1. Both read the same buffer, in steps of 24
    // bytes.
    streams.setStream({&vertexBuffer, false, 0, 0, GL_FLOAT, 3});
    streams.setStream({&vertexBuffer, true, 12, 1, GL_UNSIGNED_BYTE, 4});
    // The geometry refers to the streams and the index buffer by pointer, so these locals have to
    // live until render() returns. It draws 6 indices starting at 0.
    gx::PrimitiveGeometry geometry(&streams, &indexBuffer, 0, 6, GL_TRIANGLES);
    gx::PrimitiveDrawCommand command;
    command.init(0, 0, colorState, BlendFunc::DISABLE, &geometry, gx::Mat4(), 0);
    renderer->addCommand(&command);
    // The primitive leaves its own buffers and attributes in use, so this quad appears only if the
    // renderer sets up its own again.
    quad(200, 200, 20, 20, kRed);  // a batch after it still draws
    renderer->render();
    EXPECT_EQ(at(64, 64), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(210, 210), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    // Switches the attribute arrays off through the cache, so that none still points into the
    // buffers deleted at the end of the test.
    gx::GL::enableVertexAttribs(0);
}

// --- renderers of their own --------------------------------------------------------------

TEST_F(RendererTest, BeforeInitGLViewRenderDrawsNothingAndDropsTheCommands)
{
    auto own = std::make_unique<gx::Renderer>();
    // Passing own as the target keeps these commands out of the director's renderer. The two
    // orders, 0 and 3, make sure that more than one order is dropped.
    quad(0, 0, 64, 64, kRed, 0, BlendFunc::DISABLE, 0, nullptr, own.get());
    quad(0, 0, 64, 64, kRed, 3, BlendFunc::DISABLE, 0, nullptr, own.get());
    own->render();
    EXPECT_EQ(own->getDrawnBatches(), 0);
    EXPECT_EQ(own->getRenderQueue(0)->size(), 0u);
    EXPECT_EQ(at(32, 32), (Pixel{0, 0, 0, 0}));

    // Nothing carries over to the first real frame.
    own->initGLView();
    // Nothing is queued between the two calls, so any batch counted here would have to come from
    // the commands of the first render().
    own->render();
    EXPECT_EQ(own->getDrawnBatches(), 0);
}

struct PathCase {
    const char* what;
    bool noVAO;
    bool noMapBuffer;
};

TEST_F(RendererTest, EveryBufferPathDrawsTheSameFrame)
{
    const PathCase cases[] = {
        {"vertex arrays and mapping", false, false},
        {"vertex arrays, no mapping", false, true},
        {"no vertex arrays", true, true},
    };
    for (const auto& c : cases) {
        // Set before the renderer is created, so its buffers are set up under the same limits that
        // it draws with.
        gx::GLExt::forceUnavailable(c.noVAO, c.noMapBuffer);
        glClear(GL_COLOR_BUFFER_BIT);
        auto own = std::make_unique<gx::Renderer>();
        own->initGLView();
        quad(0, 0, 128, 128, kRed, 0, BlendFunc::DISABLE, 0, nullptr, own.get());
        quad(128, 128, 128, 128, kGreen, 0, BlendFunc::DISABLE, 0, nullptr, own.get());
        quad(64, 64, 128, 128, Color4B{0, 0, 255, 128}, 1, BlendFunc::ALPHA_NON_PREMULTIPLIED, 0, nullptr,
             own.get());
        own->render();
        // A second frame reuses the buffers.
        quad(0, 0, 64, 64, kRed, 0, BlendFunc::DISABLE, 0, nullptr, own.get());
        // render() does not clear the surface, so the samples outside the small red quad still
        // show the first frame.
        own->render();
        EXPECT_EQ(at(32, 32), (Pixel{255, 0, 0, 255})) << c.what;
        EXPECT_EQ(at(220, 220), (Pixel{0, 255, 0, 255})) << c.what;
        // Blue with alpha 128 over opaque red: red 255 x 127/255 = 127, blue 128, alpha 64 + 127 =
        // 191.
        EXPECT_TRUE(gxtest::near(at(100, 100), Pixel{127, 0, 128, 191}, 2)) << c.what << ": " << at(100, 100);
        // Two batches in the first frame, red and green together and then the blended blue, and
        // one in the second.
        EXPECT_EQ(own->getDrawnBatches(), 3) << c.what;
        // Destroyed inside the loop, while the extensions are still forced, so that the error
        // check also covers how this path frees its buffers.
        own.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.what;
    }
    gx::GLExt::forceUnavailable(false, false);
}

}  // namespace renderer_test
