// Render textures: nodes captured into the texture and read back, the
// display sprite on screen, nested and repeated captures, automatic
// captures, depth and stencil clears of the texture's own buffers, and the
// capture saved as a PNG file.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "foundation/Vector.h"
#include "host/Surface.h"
#include "platform/image/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Layer.h"
#include "scene/RenderTexture.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"

namespace render_texture_test {

using gx::Color4B;
using gx::LayerColor;
using gx::RenderTexture;
using gx::Vec2;
using gxtest::Pixel;

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};
const Pixel kNothing{0, 0, 0, 0};

// A colour square of `size` points with its lower-left corner at (x, y).
LayerColor* square(const Pixel& colour, float x, float y, float width, float height)
{
    LayerColor* layer = LayerColor::create(Color4B(colour.r, colour.g, colour.b, colour.a), width, height);
    layer->setPosition(Vec2(x, y));
    return layer;
}

// Reads the texels of a texture (rows bottom-up).
std::vector<Pixel> readTexture(gx::Texture2D* texture)
{
    return gxtest::GLTestContext::readTexture(texture->getName(), texture->getPixelsWide(), texture->getPixelsHigh());
}

// Draws a square over the whole capture at z = 0 (depth 0.5) when the
// render time comes, through a depth test (passing where the stored depth
// is greater) or a stencil test (passing where the stored value is 1).
class TestedSquare : public gx::Node {
public:
    enum class Test { Depth, Stencil };

    static TestedSquare* create(Test test, float size)
    {
        auto* node = new TestedSquare(test, size);
        node->init();
        node->autorelease();
        return node;
    }

    void draw(gx::Renderer* renderer, const gx::Mat4& transform, uint32_t flags) override
    {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] { drawNow(); };
        renderer->addCommand(&_command);
    }

private:
    TestedSquare(Test test, float size) : _test(test), _size(size) {}

    void drawNow()
    {
        gx::GLProgram* program =
            gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
        ASSERT_NE(program, nullptr);
        if (_test == Test::Depth) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LESS);
        } else {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 1, 0xFF);
        }
        program->use();
        program->setUniformsForBuiltins(gx::Mat4::IDENTITY);
        const GLfloat positions[] = {0, 0, 0, _size, 0, 0, 0, _size, 0, _size, _size, 0};
        const gx::Color4F green(0, 1, 0, 1);
        const gx::Color4F colours[] = {green, green, green, green};
        gx::GL::enableVertexAttribs(gx::GL::VERTEX_ATTRIB_FLAG_POSITION | gx::GL::VERTEX_ATTRIB_FLAG_COLOR);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(gx::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, colours);
        gx::GL::blendFunc(GL_ONE, GL_ZERO);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
    }

    Test _test;
    float _size;
    gx::CustomCommand _command;
};

class RenderTextureTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        ASSERT_NE(scene, nullptr);
        director->runWithScene(scene);
        frame();
    }

    void TearDown() override
    {
        kept.clear();
        gxtest::SceneViewTest::TearDown();
    }

    // A render texture kept by the test (the frame's release pool would
    // take one that is not in the scene).
    RenderTexture* make(int width, int height, GLuint depthStencilFormat = 0)
    {
        RenderTexture* rt =
            RenderTexture::create(width, height, gx::Texture2D::PixelFormat::RGBA8888, depthStencilFormat);
        if (rt)
            kept.pushBack(rt);
        return rt;
    }

    // Captures `nodes` into `rt` (cleared to `clear` first), as a
    // transition does before a frame.
    void capture(RenderTexture* rt, const Pixel& clear, std::initializer_list<gx::Node*> nodes)
    {
        rt->beginCaptureWithClear(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
        for (gx::Node* node : nodes)
            node->visit();
        rt->endCapture();
    }

    static Pixel at(const std::vector<Pixel>& texels, int width, int x, int y)
    {
        return texels[size_t(y * width + x)];
    }

    gx::Scene* scene = nullptr;
    gx::Vector<RenderTexture*> kept;
};

TEST_F(RenderTextureTest, CreationMakesAZeroedTextureShownByAFlippedSprite)
{
    RenderTexture* rt = make(64, 32);
    ASSERT_NE(rt, nullptr);
    gx::Texture2D* texture = rt->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 64);
    EXPECT_EQ(texture->getPixelsHigh(), 32);
    EXPECT_EQ(rt->getPixelFormat(), gx::Texture2D::PixelFormat::RGBA8888);
    EXPECT_FALSE(texture->isAntialiased());

    gx::Sprite* sprite = rt->getDisplaySprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), texture);
    EXPECT_EQ(sprite->getParent(), rt);
    EXPECT_TRUE(sprite->isVerticalFlip());
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getBlendFunc(), gx::BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_FALSE(rt->isAutoDraw());

    for (const Pixel& texel : readTexture(texture))
        ASSERT_EQ(texel, kNothing);
}

TEST_F(RenderTextureTest, ImpossibleSizesGiveNothing)
{
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
    EXPECT_EQ(RenderTexture::create(1000000, 4), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RenderTextureTest, CapturedNodesLandInTheTextureNotOnScreen)
{
    RenderTexture* rt = make(64, 64);
    ASSERT_NE(rt, nullptr);
    const gx::Mat4 projection = director->getMatrix(gx::Director::MatrixStackType::Projection);
    capture(rt, kBlue, {square(kRed, 8, 8, 16, 16)});
    // The director's stacks are as they were.
    EXPECT_EQ(director->getMatrix(gx::Director::MatrixStackType::Projection), projection);
    frame();

    const std::vector<Pixel> texels = readTexture(rt->getTexture());
    EXPECT_EQ(at(texels, 64, 10, 10), kRed);
    EXPECT_EQ(at(texels, 64, 23, 23), kRed);
    EXPECT_EQ(at(texels, 64, 24, 24), kBlue);
    EXPECT_EQ(at(texels, 64, 60, 5), kBlue);

    // The screen got neither the square nor the clear, and is bound again.
    EXPECT_EQ(pixel(10, 10), kBlack);
    EXPECT_EQ(pixel(40, 40), kBlack);
}

TEST_F(RenderTextureTest, TheDisplaySpriteShowsTheCaptureUpright)
{
    RenderTexture* rt = make(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->setPosition(Vec2(128, 128));
    scene->addChild(rt);
    capture(rt, kNothing, {square(kRed, 0, 0, 64, 16), square(kGreen, 0, 48, 64, 16)});
    frame();

    // The sprite is centred on the node: 96..160 on screen.
    EXPECT_EQ(pixel(128, 100), kRed);
    EXPECT_EQ(pixel(128, 156), kGreen);
    EXPECT_EQ(pixel(128, 128), kBlack);  // transparent middle
    EXPECT_EQ(pixel(90, 100), kBlack);
}

TEST_F(RenderTextureTest, TheCaptureSavedAsPngReadsBackTheSame)
{
    RenderTexture* rt = make(32, 24);
    ASSERT_NE(rt, nullptr);
    capture(rt, kWhite, {square(kRed, 0, 0, 8, 8), square(kBlue, 24, 16, 8, 8)});
    frame();

    // Rows come bottom-up from GL; a PNG is written top-down.
    const std::vector<Pixel> texels = readTexture(rt->getTexture());
    std::vector<uint8_t> rows(32 * 24 * 4);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const Pixel& p = at(texels, 32, x, 23 - y);
            uint8_t* out = &rows[size_t((y * 32 + x) * 4)];
            out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = p.a;
        }
    const std::string path = gxtest::tempDir("render_texture_png") + "/capture.png";
    std::string error;
    ASSERT_TRUE(host::writePng(path, rows.data(), 32, 24, &error)) << error;

    auto* image = new gx::Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    EXPECT_EQ(image->getWidth(), 32);
    EXPECT_EQ(image->getHeight(), 24);
    ASSERT_EQ(image->getRenderFormat(), gx::Texture2D::PixelFormat::RGBA8888);
    auto imagePixel = [image](int x, int y) {  // y from the top
        const unsigned char* p = image->getData() + (y * 32 + x) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(imagePixel(2, 21), kRed);    // the red square is at the bottom-left
    EXPECT_EQ(imagePixel(29, 2), kBlue);   // the blue one at the top-right
    EXPECT_EQ(imagePixel(16, 12), kWhite);
    image->release();
}

TEST_F(RenderTextureTest, NestedCapturesEachDrawIntoTheirOwnTexture)
{
    RenderTexture* outer = make(32, 32);
    RenderTexture* inner = make(32, 32);
    ASSERT_TRUE(outer && inner);
    scene->addChild(square(kYellow, 200, 200, 20, 20));
    const gx::Mat4 projection = director->getMatrix(gx::Director::MatrixStackType::Projection);
    const gx::Mat4 modelView = director->getMatrix(gx::Director::MatrixStackType::ModelView);

    outer->beginCaptureWithClear(0, 0, 1, 1);
    inner->beginCaptureWithClear(0, 1, 0, 1);
    square(kRed, 0, 0, 8, 8)->visit();
    inner->endCapture();
    square(kWhite, 24, 24, 8, 8)->visit();
    outer->endCapture();
    EXPECT_EQ(director->getMatrix(gx::Director::MatrixStackType::Projection), projection);
    EXPECT_EQ(director->getMatrix(gx::Director::MatrixStackType::ModelView), modelView);
    frame();

    const std::vector<Pixel> outerTexels = readTexture(outer->getTexture());
    const std::vector<Pixel> innerTexels = readTexture(inner->getTexture());
    EXPECT_EQ(at(outerTexels, 32, 28, 28), kWhite);
    EXPECT_EQ(at(outerTexels, 32, 4, 4), kBlue);
    EXPECT_EQ(at(innerTexels, 32, 4, 4), kRed);
    EXPECT_EQ(at(innerTexels, 32, 28, 28), kGreen);
    // The scene itself still reached the screen, over the whole window.
    EXPECT_EQ(pixel(210, 210), kYellow);
    EXPECT_EQ(pixel(28, 28), kBlack);
}

TEST_F(RenderTextureTest, CapturesInOneFrameAreEachDrawnOnce)
{
    RenderTexture* rt = make(16, 16);
    ASSERT_NE(rt, nullptr);
    const Pixel half{255, 255, 255, 128};
    capture(rt, kNothing, {square(half, 0, 0, 16, 16)});
    rt->beginCapture();
    square(half, 0, 0, 16, 16)->visit();
    rt->endCapture();
    frame();

    // Two blends of white at alpha 128 over nothing: colour a + (1 - a) a.
    const float a = 128.0f / 255.0f;
    const int expected = int(255.0f * (a + (1.0f - a) * a) + 0.5f);
    const Pixel texel = readTexture(rt->getTexture())[8 * 16 + 8];
    EXPECT_NEAR(texel.r, expected, 3) << texel;
    EXPECT_NEAR(texel.g, expected, 3) << texel;
}

TEST_F(RenderTextureTest, AutoDrawCapturesTheOtherChildrenEveryFrame)
{
    RenderTexture* rt = make(64, 64);
    ASSERT_NE(rt, nullptr);
    rt->getDisplaySprite()->setAnchorPoint(Vec2(0, 0));
    rt->setAutoDraw(true);
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(gx::Color4F(0, 0, 1, 1));
    LayerColor* moving = square(kRed, 0, 0, 16, 16);
    rt->addChild(moving);
    scene->addChild(rt);
    frame();

    std::vector<Pixel> texels = readTexture(rt->getTexture());
    EXPECT_EQ(at(texels, 64, 4, 4), kRed);
    EXPECT_EQ(at(texels, 64, 40, 40), kBlue);

    // The next frame clears and captures again. The sprite is drawn before
    // the capture of its frame, so the screen shows the frame before.
    moving->setPosition(Vec2(32, 32));
    frame();
    texels = readTexture(rt->getTexture());
    EXPECT_EQ(at(texels, 64, 4, 4), kBlue);
    EXPECT_EQ(at(texels, 64, 40, 40), kRed);
    EXPECT_EQ(pixel(4, 4), kRed);
    EXPECT_EQ(pixel(40, 40), kBlue);

    frame();
    EXPECT_EQ(pixel(4, 4), kBlue);
    EXPECT_EQ(pixel(40, 40), kRed);
}

// Clears of the depth and stencil buffers reach the render texture's own
// buffers: a square drawn through the test afterwards shows or not.
struct BufferClearCase {
    TestedSquare::Test test;
    bool passes;  // with the clear value given below
};

class RenderTextureClearTest : public RenderTextureTest, public ::testing::WithParamInterface<BufferClearCase> {};

TEST_P(RenderTextureClearTest, ClearsReachTheTexturesBuffers)
{
    const BufferClearCase& c = GetParam();
    RenderTexture* rt = make(16, 16, GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(rt, nullptr);

    // Depth: the square's depth 0.5 passes below 1, fails against 0.25.
    // Stencil: passes where the value is 1.
    if (c.test == TestedSquare::Test::Depth)
        rt->clearDepthValue(c.passes ? 1.0f : 0.25f);
    else
        rt->clearStencilValue(c.passes ? 1 : 0);
    capture(rt, kBlue, {TestedSquare::create(c.test, 16)});
    frame();

    EXPECT_EQ(readTexture(rt->getTexture())[8 * 16 + 8], c.passes ? kGreen : kBlue);
}

INSTANTIATE_TEST_SUITE_P(DepthAndStencil, RenderTextureClearTest,
                         ::testing::Values(BufferClearCase{TestedSquare::Test::Depth, true},
                                           BufferClearCase{TestedSquare::Test::Depth, false},
                                           BufferClearCase{TestedSquare::Test::Stencil, true},
                                           BufferClearCase{TestedSquare::Test::Stencil, false}));

TEST_F(RenderTextureTest, ClearsWithoutDepthBufferTouchNothing)
{
    RenderTexture* rt = make(16, 16);
    ASSERT_NE(rt, nullptr);
    capture(rt, kRed, {});
    rt->clearDepthValue(0.0f);
    rt->clearStencilValue(3);
    frame();
    EXPECT_EQ(readTexture(rt->getTexture())[8 * 16 + 8], kRed);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace render_texture_test
