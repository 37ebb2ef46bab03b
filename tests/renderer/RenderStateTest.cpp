// State blocks against the default block, and clipping with the stencil
// buffer drawn for real through the renderer.
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "RendererFixture.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/MaterialPass.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/StencilStateManager.h"

namespace render_state_test {

using gx::RenderState;
using StateBlock = gx::RenderState::StateBlock;
using gxtest::Pixel;
using gxtest::RenderTest;

// The value starts at 0 because glGetIntegerv leaves it untouched when it rejects the name.
GLint getInt(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// --- state blocks --------------------------------------------------------------------

struct BitCase {
    const char* what;
    // Run on a fresh block; bits is then the whole override mask expected, not just a part of it.
    std::function<void(StateBlock*)> set;
    uint32_t bits;
};

TEST(StateBlockTest, OverrideBitsAreSetExactlyWhereTheBlockDiffersFromTheDefaults)
{
    // The rows that expect 0 set a state to its default value, so blending on, a GL_ZERO
    // destination and GL_LESS are defaults.
    const BitCase cases[] = {
        {"blend off", [](StateBlock* b) { b->setBlend(false); }, StateBlock::RS_BLEND},
        {"blend on", [](StateBlock* b) { b->setBlend(true); }, 0},
        {"blend src", [](StateBlock* b) { b->setBlendSrc(GL_SRC_ALPHA); }, StateBlock::RS_BLEND_FUNC},
        {"blend pair back to default",
         [](StateBlock* b) {
             // The first call raises the bit and the second must lower it again: the bit tells
             // whether the value differs now, not whether it was ever set.
             b->setBlendDst(GL_ONE_MINUS_SRC_ALPHA);
             b->setBlendDst(GL_ZERO);
         },
         0},
        {"cull on", [](StateBlock* b) { b->setCullFace(true); }, StateBlock::RS_CULL_FACE},
        {"depth test off", [](StateBlock* b) { b->setDepthTest(false); }, StateBlock::RS_DEPTH_TEST},
        {"depth write on", [](StateBlock* b) { b->setDepthWrite(true); }, StateBlock::RS_DEPTH_WRITE},
        {"depth func", [](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); }, StateBlock::RS_DEPTH_FUNC},
        {"depth func back", [](StateBlock* b) {
             b->setDepthFunction(GL_LEQUAL);
             b->setDepthFunction(GL_LESS);
         }, 0},
    };
    for (const auto& c : cases) {
        StateBlock* block = StateBlock::create();
        ASSERT_NE(block, nullptr);
        // Pairs with the release at the end of the loop body, so the block lives through the
        // checks.
        block->retain();
        c.set(block);
        EXPECT_EQ(block->getOverrideBits(), c.bits) << c.what;
        block->release();
    }
}

using StateBlockGLTest = RenderTest;

TEST_F(StateBlockGLTest, RestoreWithAnEmptyMaskPutsTheDefaultsBack)
{
    StateBlock* defaults = StateBlock::getDefaultState();
    ASSERT_NE(defaults, nullptr);
    StateBlock::restore(0);  // start from the defaults in GL and in the block
    // GL and the default block are changed together. The block stands for what GL is set to, so
    // changing one alone would make later binds and restores work from a wrong picture.
    glEnable(GL_DEPTH_TEST);
    defaults->setDepthTest(true);

    StateBlock* block = StateBlock::create();
    block->retain();
    block->setDepthTest(false);
    block->setCullFace(true);
    block->bind();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // After a bind the default block carries the override bits of the states that GL now holds
    // away from their defaults.
    EXPECT_EQ(defaults->getOverrideBits() & (StateBlock::RS_DEPTH_TEST | StateBlock::RS_CULL_FACE),
              StateBlock::RS_DEPTH_TEST | StateBlock::RS_CULL_FACE);

    // Restoring with the depth bit in the mask leaves the depth test alone.
    StateBlock::restore(StateBlock::RS_DEPTH_TEST);
    // Cull face is not in the mask and goes back to off; the depth test is in it and stays as the
    // block left it.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // With no bits held back, the depth test left over from the previous restore returns to its
    // default, on, and its override bit is cleared.
    StateBlock::restore(0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(defaults->getOverrideBits() & StateBlock::RS_DEPTH_TEST, 0u);
    EXPECT_TRUE(defaults->isDepthTest());
    block->release();
    // The depth test is switched off in GL and in the shared default block alike, so the two still
    // agree for the next test.
    glDisable(GL_DEPTH_TEST);
    defaults->setDepthTest(false);
}

TEST_F(StateBlockGLTest, BindingANodeAppliesItsChainWithTheNearestBlockWinning)
{
    StateBlock::restore(0);
    auto* material = gx::MaterialPass::create(nullptr);
    material->retain();
    // The material is the pass's parent in the chain. Both set the depth function, but only the
    // material sets cull face, so one bind shows overriding and inheriting.
    auto* pass = gx::MaterialPass::create(material);
    pass->retain();
    material->getStateBlock()->setDepthFunction(GL_GREATER);
    material->getStateBlock()->setCullFace(true);
    pass->getStateBlock()->setDepthFunction(GL_LEQUAL);

    RenderState::bind(pass);
    // The pass is nearer than the material, so its GL_LEQUAL beats GL_GREATER, while cull face
    // comes through from the material.
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));

    // Unbinding returns every state to the default.
    pass->unbind();
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(StateBlock::getDefaultState()->getOverrideBits() &
                  (StateBlock::RS_DEPTH_FUNC | StateBlock::RS_CULL_FACE),
              0u);
    pass->release();
    material->release();
    glDisable(GL_DEPTH_TEST);
    StateBlock::getDefaultState()->setDepthTest(false);
}

// --- stencil clipping through the renderer ------------------------------------------------

// Queues clipping levels and content as render commands, as a clipping node
// does, and renders them.
class StencilTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a set-up that is not complete.
        if (HasFatalFailure())
            return;
        renderer = director->getRenderer();
        renderer->initGLView();
        state = gx::GLProgramState::getOrCreateWithGLProgramName(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
        // Stencil bits left by an earlier test would count as parts of a shape, so the buffer
        // starts at 0.
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }

    // A solid rectangle as a quad command.
    void queueRect(float x, float y, float w, float h, gx::Color4B color)
    {
        // The command is given a raw pointer to the quad. Each quad has its own heap allocation,
        // so growth of the vector does not move it, and it must live until render().
        quads.push_back(std::make_unique<gx::V3F_C4B_T2F_Quad>(gxtest::makeQuad(x, y, w, h, color)));
        auto command = std::make_unique<gx::QuadCommand>();
        // pixelToClip() goes in as the command's matrix, so the rectangle can be given in pixels
        // of the target.
        command->init(0, 0u, state, gx::BlendFunc::DISABLE, quads.back().get(), 1, gxtest::pixelToClip(),
                      0);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
    }

    // func runs inside render(), not here, so what it captures by reference must still exist then.
    void queueCall(std::function<void()> func)
    {
        auto command = std::make_unique<gx::CustomCommand>();
        // Calls and rectangles share order 0, and commands of equal order run as they were queued.
        // That keeps each stencil step between the right draws.
        command->init(0);
        command->func = std::move(func);
        renderer->addCommand(command.get());
        commands.push_back(std::move(command));
    }

    gx::Renderer* renderer = nullptr;
    gx::GLProgramState* state = nullptr;
    std::vector<std::unique_ptr<gx::V3F_C4B_T2F_Quad>> quads;
    std::vector<std::unique_ptr<gx::RenderCommand>> commands;
};

const gx::Color4B kRed{255, 0, 0, 255};
// The tests use green for stencil shapes only, so a green pixel read back would mean that a shape
// was painted.
const gx::Color4B kGreen{0, 255, 0, 255};
const gx::Color4B kBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};
const Pixel kRedPixel{255, 0, 0, 255};
const Pixel kGreenPixel{0, 255, 0, 255};
const Pixel kBluePixel{0, 0, 255, 255};

TEST_F(StencilTest, NestedLevelsClipToTheIntersectionAndRestoreTheOuterSetUp)
{
    gx::StencilStateManager outer;
    gx::StencilStateManager inner;
    // The whole stencil set-up that a level may change, so that the state after the inner level
    // can be compared with the outer one in one go.
    struct Snapshot {
        GLint func, ref, valueMask, writeMask, fail, zfail, zpass;
        bool enabled;
        bool operator==(const Snapshot& o) const
        {
            return func == o.func && ref == o.ref && valueMask == o.valueMask && writeMask == o.writeMask &&
                   fail == o.fail && zfail == o.zfail && zpass == o.zpass && enabled == o.enabled;
        }
    };
    // Called from queued functions only, since GL has the state of a level just while render() is
    // working through it.
    auto snapshot = [] {
        return Snapshot{getInt(GL_STENCIL_FUNC), getInt(GL_STENCIL_REF), getInt(GL_STENCIL_VALUE_MASK),
                        getInt(GL_STENCIL_WRITEMASK), getInt(GL_STENCIL_FAIL), getInt(GL_STENCIL_PASS_DEPTH_FAIL),
                        getInt(GL_STENCIL_PASS_DEPTH_PASS), glIsEnabled(GL_STENCIL_TEST) == GL_TRUE};
    };
    Snapshot outerSetUp{};
    Snapshot afterInner{};
    // -1 is neither of the expected masks, so a callback that never ran cannot pass.
    GLint outerMask = -1;
    GLint innerMask = -1;

    // Outer level: the left half. Inner level: the bottom half.
    queueCall([&] { outer.onBeforeVisit(); });
    queueRect(0, 0, 128, 256, kGreen);
    // From here on the stencil is tested rather than written; this is the set-up that must be back
    // once the inner level ends.
    queueCall([&] {
        outer.onAfterDrawStencil();
        outerSetUp = snapshot();
        outerMask = getInt(GL_STENCIL_VALUE_MASK);
    });
    queueCall([&] { inner.onBeforeVisit(); });
    queueRect(0, 0, 256, 128, kGreen);
    queueCall([&] {
        inner.onAfterDrawStencil();
        innerMask = getInt(GL_STENCIL_VALUE_MASK);
    });
    queueRect(0, 0, 256, 256, kRed);  // clipped by both
    // Leaving the inner level must bring back the outer test, or the blue rectangle would be
    // clipped wrongly.
    queueCall([&] {
        inner.onAfterVisit();
        afterInner = snapshot();
    });
    queueRect(0, 200, 256, 56, kBlue);  // clipped by the outer level only
    queueCall([&] { outer.onAfterVisit(); });
    renderer->render();

    // Each level has a bit of its own and tests it together with those of the levels around it: 1
    // for the outer, 1 + 2 = 3 for the inner.
    EXPECT_EQ(outerMask, 1);
    EXPECT_EQ(innerMask, 3);
    EXPECT_TRUE(afterInner == outerSetUp);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    // -1 means that no level is open, so each onBeforeVisit was matched by an onAfterVisit.
    EXPECT_EQ(gx::StencilStateManager::getCurrentStencilLayer(), -1);

    // The shapes never reach the colour buffer.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(64, 64), kRedPixel);
    // (192, 64) lies in the inner shape but right of the outer one, so red needs both.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(192, 64), kClear);
    // (64, 160) is in the outer shape, above the inner one and below the blue rectangle, so
    // nothing is drawn there.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(64, 160), kClear);
    // Blue starts at row 200, outside the inner shape, so it shows here only if the inner level
    // has really ended.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(64, 228), kBluePixel);
    EXPECT_EQ(gxtest::GLTestContext::readPixel(192, 228), kClear);
}

TEST_F(StencilTest, AnInvertedLevelDrawsOutsideItsShape)
{
    gx::StencilStateManager clip;
    // Set before the level is opened, since onBeforeVisit runs later, in render().
    clip.setInverted(true);
    queueCall([&] { clip.onBeforeVisit(); });
    queueRect(64, 64, 128, 128, kGreen);
    queueCall([&] { clip.onAfterDrawStencil(); });
    queueRect(0, 0, 256, 256, kRed);
    queueCall([&] { clip.onAfterVisit(); });
    renderer->render();

    // The shape covers 64 to 191 on both axes: the first point is inside and stays clear, the
    // other two are outside and turn red.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(128, 128), kClear);
    EXPECT_EQ(gxtest::GLTestContext::readPixel(10, 10), kRedPixel);
    EXPECT_EQ(gxtest::GLTestContext::readPixel(250, 128), kRedPixel);
}

TEST_F(StencilTest, LevelsBeyondTheStencilBitsAreLoggedAndClipByTheOuterLevelsOnly)
{
    // The depth of the stencil buffer depends on the context, so the number of levels follows from
    // it instead of being fixed.
    const int bits = getInt(GL_STENCIL_BITS);
    ASSERT_GT(bits, 0);
    ASSERT_LT(bits, 31);
    gxtest::LogCapture log;
    std::vector<std::unique_ptr<gx::StencilStateManager>> levels;
    // bits levels over the left half, then one more over the top half.
    for (int i = 0; i <= bits; ++i) {
        // The queued calls keep a copy of the raw pointer. The managers live on the heap, so the
        // pointer stays good while the vector grows.
        levels.push_back(std::make_unique<gx::StencilStateManager>());
        gx::StencilStateManager* level = levels.back().get();
        queueCall([level] { level->onBeforeVisit(); });
        // With 8 stencil bits, for example, levels 0 to 7 use the left half and level 8, which has
        // no bit left, the top half.
        if (i < bits)
            queueRect(0, 0, 128, 256, kGreen);
        else
            queueRect(0, 128, 256, 128, kGreen);
        queueCall([level] { level->onAfterDrawStencil(); });
    }
    queueRect(0, 0, 256, 256, kRed);
    // Levels close in the reverse of the order they were opened, the last one first, including the
    // one that got no bit.
    for (int i = bits; i >= 0; --i) {
        gx::StencilStateManager* level = levels[static_cast<size_t>(i)].get();
        queueCall([level] { level->onAfterVisit(); });
    }
    renderer->render();

    EXPECT_TRUE(log.contains("stencil bits"));
    EXPECT_EQ(gx::StencilStateManager::getCurrentStencilLayer(), -1);
    // The last shape did not show and did not clip; the outer ones did.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(64, 64), kRedPixel);
    // (64, 64) lies outside the extra shape and (64, 200) inside it. Both are red, so that level
    // neither clipped nor painted.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(64, 200), kRedPixel);
    // Only the extra shape covers this point, so it stays clear as long as the outer levels go on
    // clipping.
    EXPECT_EQ(gxtest::GLTestContext::readPixel(200, 200), kClear);
    // Starts as false, so the check passes only if GL reports all four channels writable again. A
    // mask left off would keep later draws from reaching the colour buffer.
    GLboolean colorMask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    EXPECT_TRUE(colorMask[0] && colorMask[1] && colorMask[2] && colorMask[3]);
}

}  // namespace render_state_test
