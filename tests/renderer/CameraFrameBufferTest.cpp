// What a camera does to GL around its pass: the depth brush, frame buffers
// (the default one and ones with their own targets), viewports, and the
// frame's clears. Checked with pixels read back.
#include <algorithm>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include <vector>

#include "RendererFixture.h"
#include "foundation/Director.h"
#include "scene/Camera.h"
#include "renderer/CameraBackgroundBrush.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/SceneViewFixture.h"

namespace camera_frame_buffer_test {

using gx::Camera;
using gx::CameraBackgroundBrush;
using gx::Color4B;
using gx::Color4F;
using gx::experimental::FrameBuffer;
using gx::experimental::RenderTarget;
using gx::experimental::RenderTargetRenderBuffer;
using gxtest::Pixel;

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kBlack{0, 0, 0, 255};

GLint currentFramebuffer()
{
    // Starts at -1 so that a query that wrote nothing cannot pass for framebuffer 0.
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding;
}

class CameraFrameBufferTest : public gxtest::SceneViewTest {
protected:
    void TearDown() override
    {
        // Undoes the extension override of the depth brush test, even when a failed ASSERT left
        // that test early, so later tests see the real extensions.
        gx::GLExt::forceUnavailable(false, false);
        gxtest::SceneViewTest::TearDown();
    }

    // Fills the window rectangle (x, y, w, h) with `color` at depth 0.5 (z =
    // 0 under the director's 2D projection), through whatever depth and
    // stencil tests are on.
    void drawRect(float x, float y, float w, float h, const Color4F& color)
    {
        gx::GLProgram* program =
            gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins(gx::Mat4::IDENTITY);
        // Corners run lower left, lower right, upper left, upper right, the order in which a
        // four-vertex strip forms two triangles covering the rectangle.
        const GLfloat positions[] = {x, y, 0, x + w, y, 0, x, y + h, 0, x + w, y + h, 0};
        const Color4F colors[] = {color, color, color, color};
        gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POSITION | gx::GL::VERTEX_ATTRIB_FLAG_COLOR);
        // With no array buffer bound, the pointers below are read as client memory. Both arrays
        // must therefore stay alive until glDrawArrays, which they do as locals.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colors);
        // Source times one plus destination times zero overwrites the pixel, so a fragment that
        // passes the tests leaves exactly the given colour.
        gx::GL::blendFunc(GL_ONE, GL_ZERO);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }

    // A frame buffer of width x height with a colour target (a texture, or
    // an RGBA4 renderbuffer) and a depth-stencil renderbuffer.
    FrameBuffer* makeFrameBuffer(uint8_t fid, unsigned width, unsigned height, bool textureTarget)
    {
        FrameBuffer* fbo = FrameBuffer::create(fid, width, height);
        if (!fbo)
            return nullptr;
        if (textureTarget) {
            // The texels start at 9, 9, 9, 9, which matches none of the expected colours, so a
            // correct readback must come from a later clear or draw.
            auto* texture = gxtest::TestTexture::create(static_cast<int>(width), static_cast<int>(height),
                                                        std::vector<Color4B>(width * height, Color4B(9, 9, 9, 9)));
            fbo->attachRenderTarget(RenderTarget::create(texture));
            // Drops the reference from create. The render target must hold its own from here on,
            // since the texture is still drawn into later.
            texture->release();
        } else {
            fbo->attachRenderTarget(RenderTargetRenderBuffer::create(width, height, GL_RGBA4));
        }
        // One packed renderbuffer supplies both 24 bits of depth and 8 bits of stencil. It has the
        // same size as the colour target, which OpenGL ES 2 requires of a complete framebuffer.
        fbo->attachDepthStencilTarget(RenderTargetRenderBuffer::create(width, height, GL_DEPTH24_STENCIL8_OES));
        return fbo;
    }
};

// --- the depth brush --------------------------------------------------------------------

TEST_F(CameraFrameBufferTest, DepthBrushResetsDepthAndNothingElse)
{
    for (bool withVAO : {true, false}) {
        SCOPED_TRACE(withVAO ? "with vertex-array objects" : "without vertex-array objects");
        // The argument says what to hide, hence the negation: the first pass leaves vertex-array
        // objects available if the driver has them, the second runs the brush without them.
        gx::GLExt::forceUnavailable(!withVAO, false);
        auto* brush = CameraBackgroundBrush::createDepth(1.0f);
        ASSERT_NE(brush, nullptr);
        EXPECT_EQ(brush->kind(), CameraBackgroundBrush::Kind::DEPTH);
        EXPECT_EQ(brush->getDepth(), 1.0f);

        // Blue, the nearest depth everywhere, stencil 3.
        glDepthMask(GL_TRUE);
        // glClear obeys the write masks, so depth and stencil writes must be open here or the
        // values set below would not reach the buffers.
        glStencilMask(0xFF);
        glClearColor(0, 0, 1, 1);
        glClearDepthf(0);
        glClearStencil(3);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // The buffers already hold 0 and 3. Putting the clear values back to 1 and 0 keeps the
        // setup values out of later clears.
        glClearDepthf(1);
        glClearStencil(0);

        // A depth-tested draw in the middle of the depth range cannot pass.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_FALSE);
        // The rectangle's depth is 0.5 and the stored depth is 0; 0.5 < 0 is false, so the pixel
        // stays blue.
        drawRect(0, 0, 64, 64, Color4F(1, 0, 0, 1));
        EXPECT_EQ(pixel(10, 10), kBlue);

        // The brush, with the depth test off, LEQUAL and no depth writes set.
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Taken right before painting, so an equal count afterwards shows that the brush adds
        // nothing to the renderer's batch statistics.
        const int64_t batches = director->getRenderer()->getDrawnBatches();
        brush->paint(nullptr);
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), batches);

        // Colour untouched, GL state as it was, all colour and stencil bits
        // writable again.
        EXPECT_EQ(pixel(10, 10), kBlue);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        GLint depthFunc = 0;
        glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
        EXPECT_EQ(depthFunc, GL_LEQUAL);
        // Initialised to the opposite of the expected value, so a query that wrote nothing would
        // fail the check.
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE);
        GLboolean colorWrite[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
        glGetBooleanv(GL_COLOR_WRITEMASK, colorWrite);
        EXPECT_TRUE(colorWrite[0] && colorWrite[1] && colorWrite[2] && colorWrite[3]);
        GLint stencilWrite = 0;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWrite);
        // The buffer has 8 stencil bits, while the mask may be reported with all its bits set,
        // read here as -1. Comparing the low byte accepts both 0xFF and that value.
        EXPECT_EQ(static_cast<GLuint>(stencilWrite) & 0xFFu, 0xFFu);

        // Now the depth is the far value and the stencil still 3: the same
        // draw passes both tests.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, 3, 0xFF);
        // Depth 0.5 now passes against 1.0, and the EQUAL 3 stencil test passes only if the brush
        // left the stencil alone. Red therefore proves both at once.
        drawRect(0, 0, 64, 64, Color4F(1, 0, 0, 1));
        EXPECT_EQ(pixel(10, 10), kRed);
        // The loop body runs twice, so the tests switched on here go off again before the next
        // pass or the next test.
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glStencilFunc(GL_ALWAYS, 0, 0xFF);
        glDepthFunc(GL_LESS);
        drain();
    }
}

TEST_F(CameraFrameBufferTest, DepthBrushResetsOnlyWhatItsQuadWouldCover)
{
    // A depth-tested red fill at window depth 0.5 (clip z = 0) shows where
    // the brush left a depth beyond it; blue where the nearest depth stayed.
    const int w = kWidth;
    const int h = kHeight;
    // One brush setup with its expected result. The viewport and box are x, y, width, height in
    // pixels, and box is used only when scissor is true.
    struct Case {
        const char* name;
        // A clip-space z, which the default depth range maps to (z + 1) / 2: 1.0 gives 1.0, 0.25
        // gives 0.625 and -0.25 gives 0.375. The fill at 0.5 passes against 0.625 but not against
        // 0.375. A z of 1.5 lies outside the clip volume, so the depth stays 0.
        float depth;
        GLint viewport[4];
        bool scissor;
        GLint box[4];
        bool leftLow, rightLow, leftHigh, rightHigh;  // red in each quarter
    };
    // In the overlap case the viewport keeps the right half and the scissor the lower half, which
    // leaves the lower right quarter as the one place where the depth is reset.
    const Case cases[] = {
        {"far plane, whole view", 1.0f, {0, 0, w, h}, false, {0, 0, 0, 0}, true, true, true, true},
        {"viewport on the left half", 1.0f, {0, 0, w / 2, h}, false, {0, 0, 0, 0}, true, false, true, false},
        {"scissor on the lower half", 1.0f, {0, 0, w, h}, true, {0, 0, w, h / 2}, true, true, false, false},
        {"viewport and scissor overlap in one quarter", 1.0f, {w / 2, 0, w / 2, h}, true, {0, 0, w, h / 2},
         false, true, false, false},
        {"beyond the far plane: clipped away", 1.5f, {0, 0, w, h}, false, {0, 0, 0, 0}, false, false, false,
         false},
        {"just behind the middle", 0.25f, {0, 0, w, h}, false, {0, 0, 0, 0}, true, true, true, true},
        {"just before the middle", -0.25f, {0, 0, w, h}, false, {0, 0, 0, 0}, false, false, false, false},
    };
    auto* brush = CameraBackgroundBrush::createDepth(1.0f);
    ASSERT_NE(brush, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glViewport(0, 0, w, h);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 1, 1);
        glClearDepthf(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Back to 1 before the brush runs, because the check after painting expects to find this
        // clear value unchanged.
        glClearDepthf(1);
        glDepthMask(GL_FALSE);

        glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
        if (c.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(c.box[0], c.box[1], c.box[2], c.box[3]);
        }
        // The same brush serves all the cases, so this also shows that a depth changed after
        // creation is used by the next paint.
        brush->setDepth(c.depth);
        brush->paint(nullptr);

        // The scissor, the depth writes and the clear depth are as they were.
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), c.scissor ? GL_TRUE : GL_FALSE);
        if (c.scissor) {
            GLint box[4] = {0, 0, 0, 0};
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_TRUE(std::equal(box, box + 4, c.box));
        }
        GLboolean depthWrite = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
        EXPECT_EQ(depthWrite, GL_FALSE);
        GLfloat clearDepth = 0;
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
        EXPECT_EQ(clearDepth, 1.0f);
        // The scissor and the partial viewport must go before the fill. Otherwise they would limit
        // the fill too, and a blue quarter would no longer say anything about the brush.
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        // Depth writes are still off, so the fill shows the depth left by the brush without
        // changing it.
        drawRect(0, 0, float(w), float(h), Color4F(1, 0, 0, 1));
        glDisable(GL_DEPTH_TEST);
        const auto expected = [](bool red) { return red ? kRed : kBlue; };
        // Samples the middle of each quarter, well away from the half-way edges where the viewport
        // or scissor cuts off.
        EXPECT_EQ(pixel(w / 4, h / 4), expected(c.leftLow));
        EXPECT_EQ(pixel(3 * w / 4, h / 4), expected(c.rightLow));
        EXPECT_EQ(pixel(w / 4, 3 * h / 4), expected(c.leftHigh));
        EXPECT_EQ(pixel(3 * w / 4, 3 * h / 4), expected(c.rightHigh));
    }
    drain();
}

TEST_F(CameraFrameBufferTest, DepthBrushKeepsAnEnabledDepthTestAndDepthWrites)
{
    auto* brush = CameraBackgroundBrush::createDepth(1.0f);
    ASSERT_NE(brush, nullptr);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // GREATER differs both from GL's default LESS and from the LEQUAL used in the earlier test, so
    // a brush that put back a fixed function would be caught.
    glDepthFunc(GL_GREATER);
    brush->paint(nullptr);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, GL_TRUE);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_GREATER);
    // These settings live in the shared GL context, so they are returned to what the other tests
    // start from.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);
}

TEST_F(CameraFrameBufferTest, ACameraStartsWithADepthBrushOfTheFarPlane)
{
    Camera* camera = Camera::create();
    auto* brush = camera->getBackgroundBrush();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->kind(), CameraBackgroundBrush::Kind::DEPTH);
    // The downcast relies on the ASSERT above: the kind has to be known to be DEPTH before the
    // pointer is treated as a depth brush.
    EXPECT_EQ(static_cast<gx::CameraBackgroundDepthBrush*>(brush)->getDepth(), 1.0f);
    // Without a brush, clearing the background does nothing at all.
    camera->setBackgroundBrush(nullptr);
    // Passes by returning normally; there is no result to compare.
    camera->clearBackground();
}

// --- frame buffers ------------------------------------------------------------------------

TEST_F(CameraFrameBufferTest, AFrameEndsItsClearsWithTheDefaultFrameBuffersValues)
{
    auto* scene = gx::Scene::create();
    director->runWithScene(scene);
    // Red is a marker: it would be visible if the default frame buffer's own clear did not follow
    // the renderer's.
    director->getRenderer()->setClearColor(Color4F(1, 0, 0, 1));
    frame();
    // The renderer cleared to red, then the default frame buffer to black.
    EXPECT_EQ(pixel(100, 100), kBlack);

    FrameBuffer* defaultFBO = FrameBuffer::getOrCreateDefaultFBO(director->getOpenGLView());
    ASSERT_NE(defaultFBO, nullptr);
    EXPECT_TRUE(defaultFBO->isDefaultFBO());
    EXPECT_EQ(defaultFBO->getFBO(), 0u);
    EXPECT_EQ(defaultFBO->getClearColor(), Color4F(0, 0, 0, 1));
    EXPECT_EQ(defaultFBO->getClearDepth(), 1.0f);
    EXPECT_EQ(defaultFBO->getClearStencil(), 0);
    defaultFBO->setClearColor(Color4F(0, 1, 0, 1));
    // The renderer still clears to red here, so a green pixel shows that the default frame
    // buffer's clear comes last and uses the newly set colour.
    frame();
    EXPECT_EQ(pixel(100, 100), kGreen);
    // Both clear colours go back to opaque black, so the markers do not outlast this test.
    defaultFBO->setClearColor(Color4F(0, 0, 0, 1));
    director->getRenderer()->setClearColor(Color4F(0, 0, 0, 1));
}

TEST_F(CameraFrameBufferTest, FrameBufferWithItsOwnTargetsClearsThemAndRestoresTheBinding)
{
    for (bool textureTarget : {true, false}) {
        SCOPED_TRACE(textureTarget ? "texture target" : "renderbuffer target");
        FrameBuffer* fbo = makeFrameBuffer(1, 32, 16, textureTarget);
        ASSERT_NE(fbo, nullptr);
        EXPECT_FALSE(fbo->isDefaultFBO());
        EXPECT_EQ(fbo->getRenderTarget()->getType(), textureTarget
                                                         ? gx::experimental::RenderTargetBase::Type::Texture
                                                         : gx::experimental::RenderTargetBase::Type::RenderBuffer);
        fbo->setClearColor(Color4F(0, 1, 0, 1));

        // Gives clearAllFBOs a known binding to return to, which the next check relies on.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        FrameBuffer::clearAllFBOs();
        EXPECT_EQ(currentFramebuffer(), 0);

        fbo->bindForDrawing();
        EXPECT_EQ(currentFramebuffer(), static_cast<GLint>(fbo->getFBO()));
        // Checked while the frame buffer is bound, since the status call reports on the current
        // binding. It covers the colour and depth-stencil attachments together.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        // Opposite corners of the 32 x 16 target stand for the whole surface. The exact comparison
        // also holds for RGBA4, because 0 and full intensity survive 4 bits per channel unchanged.
        EXPECT_EQ(pixel(0, 0), kGreen);
        EXPECT_EQ(pixel(31, 15), kGreen);
        // Pairs with bindForDrawing and must go back to framebuffer 0, the one bound before it.
        fbo->bindPrevious();
        EXPECT_EQ(currentFramebuffer(), 0);
        drain();
    }
}

TEST_F(CameraFrameBufferTest, RenderTargetsNeedSomethingToWrap)
{
    // A missing texture, a zero width and a zero height each give null rather than a target that
    // cannot be attached.
    EXPECT_EQ(RenderTarget::create(nullptr), nullptr);
    EXPECT_EQ(RenderTargetRenderBuffer::create(0, 16, GL_RGBA4), nullptr);
    EXPECT_EQ(RenderTargetRenderBuffer::create(16, 0, GL_RGBA4), nullptr);
}

TEST_F(CameraFrameBufferTest, ApplyAndRestoreSetTheFrameBufferAndViewport)
{
    Camera* camera = Camera::create();

    // To the screen: the GL view's viewport.
    glViewport(1, 2, 3, 4);
    // The viewport 1, 2, 3, 4 set just before is unlike anything the camera would choose, so
    // finding it again after restore() means it was really saved and put back.
    camera->apply();
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kWidth, kHeight}));
    camera->restore();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));

    // To a frame buffer: fractions of its size.
    FrameBuffer* fbo = makeFrameBuffer(2, 64, 32, false);
    ASSERT_NE(fbo, nullptr);
    camera->setFrameBuffer(fbo);
    camera->setViewport(gx::experimental::Viewport(0.5f, 0.25f, 0.5f, 0.5f));
    // With a 64 x 32 frame buffer the fractions give x = 0.5 * 64 = 32, y = 0.25 * 32 = 8, width =
    // 0.5 * 64 = 32 and height = 0.5 * 32 = 16.
    camera->apply();
    EXPECT_EQ(currentFramebuffer(), static_cast<GLint>(fbo->getFBO()));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{32, 8, 32, 16}));
    camera->restore();
    EXPECT_EQ(currentFramebuffer(), 0);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    // Replaces the odd marker viewport with the full window before the test ends.
    glViewport(0, 0, kWidth, kHeight);
}

TEST_F(CameraFrameBufferTest, AnOffscreenCameraDrawsItsNodesIntoItsFrameBufferFirst)
{
    auto* scene = gx::Scene::create();
    FrameBuffer* fbo = makeFrameBuffer(1, 32, 16, true);
    ASSERT_NE(fbo, nullptr);
    Camera* offscreen = Camera::create();
    // Matches the mask given to the blue layer below, which is what makes that layer visible to
    // this camera.
    offscreen->setCameraFlag(2);
    offscreen->setFrameBuffer(fbo);
    offscreen->setViewport(gx::experimental::Viewport(0, 0, 1, 1));
    scene->addChild(offscreen);

    scene->addChild(gx::LayerColor::create(Color4B(255, 0, 0, 255)));
    auto* hidden = gx::LayerColor::create(Color4B(0, 0, 255, 255));
    // This layer is added after the red one and would cover it if the default camera drew it. A
    // red pixel on screen thus shows that the mask kept it out.
    hidden->setCameraMask(2);
    scene->addChild(hidden);

    director->runWithScene(scene);
    frame();

    const auto& cameras = scene->getCameras();
    ASSERT_EQ(cameras.size(), 2u);
    // The camera with a frame buffer comes first in the list, so its target is already filled by
    // the time the default camera draws the screen.
    EXPECT_EQ(cameras[0], offscreen);
    EXPECT_EQ(cameras[1], scene->getDefaultCamera());

    EXPECT_EQ(pixel(128, 128), kRed);
    // Reads come from the bound framebuffer, so the offscreen target is bound by hand for the two
    // checks and framebuffer 0 is bound again afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo->getFBO());
    EXPECT_EQ(pixel(0, 0), kBlue);
    EXPECT_EQ(pixel(31, 15), kBlue);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(CameraFrameBufferTest, TheDefaultFrameBufferTakesTheViewsFramebufferAndLeavesItAlive)
{
    // A director without a view has no default frame buffer.
    director->end();
    // The shutdown needs this order: end() followed by one mainLoop(). The pointer is cleared next
    // so that nothing here reaches the old director through it.
    director->mainLoop();
    director = nullptr;
    drain();
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);

    // The view draws into a framebuffer of its own.
    GLuint own = 0;
    glGenFramebuffers(1, &own);
    // Must be bound before the view and the default frame buffer are set up, because the default
    // one is expected to adopt this name instead of 0. Binding also turns the generated name into
    // an actual framebuffer object, which glIsFramebuffer checks at the end.
    glBindFramebuffer(GL_FRAMEBUFFER, own);
    director = gx::Director::getInstance();
    auto* view = new gxtest::TestGLView(kWidth, kHeight);
    director->setOpenGLView(view);
    // Gives up the reference from new. The director's own reference has to keep the view alive, as
    // it is used again on the next line.
    view->release();
    FrameBuffer* fbo = FrameBuffer::getOrCreateDefaultFBO(view);
    ASSERT_NE(fbo, nullptr);
    EXPECT_TRUE(fbo->isDefaultFBO());
    EXPECT_EQ(fbo->getFBO(), own);
    EXPECT_EQ(fbo->getWidth(), static_cast<unsigned>(kWidth));
    // A second call returns the same object, so the default frame buffer is created once and then
    // shared.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(view), fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The director lets it go; the view's framebuffer stays.
    director->end();
    director->mainLoop();
    director = nullptr;
    drain();
    // Passing null cannot create a new one, so a null result shows that the shutdown dropped the
    // previous default frame buffer.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);
    EXPECT_EQ(glIsFramebuffer(own), GL_TRUE);
    // The test generated this name, so the test deletes it, after checking that the shutdown did
    // not.
    glDeleteFramebuffers(1, &own);
}

}  // namespace camera_frame_buffer_test
