// Atlas nodes: the grid over the texture, blending from the texture's alpha,
// the colour rules, the quad command, and character-map labels drawn from a
// generated cell texture and read back as pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "foundation/Mat4.h"
#include "platform/image/Image.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/AtlasNode.h"
#include "scene/Scene.h"
#include "text/LabelAtlas.h"

namespace atlas_node_test {

using gx::BlendFunc;
using gx::Color3B;
using gxtest::Pixel;

// An atlas node with its grid and counters in view.
class TestAtlas : public gx::AtlasNode {
public:
    static TestAtlas* make()
    {
        auto* node = new TestAtlas();
        node->autorelease();
        return node;
    }
    using AtlasNode::_itemsPerColumn;
    using AtlasNode::_itemsPerRow;
    using AtlasNode::_quadsToDraw;
    using AtlasNode::_textureAtlas;
    using AtlasNode::calculateMaxItems;
};

// A texture of width x height pixels, each given by `texel(x, y)` (rows from
// the top), with or without premultiplied alpha.
template <class F>
gx::Texture2D* makeTexture(int width, int height, bool premultiplied, F texel)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = texel(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b, p.a});
        }
    }
    auto* image = new gx::Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), width, height, 8,
                                       premultiplied));
    auto* texture = new gx::Texture2D();
    EXPECT_TRUE(texture->initWithImage(image));
    image->release();
    texture->autorelease();
    return texture;
}

gx::Texture2D* plainTexture(int width, int height, bool premultiplied = false)
{
    return makeTexture(width, height, premultiplied, [](int, int) { return Pixel{255, 255, 255, 255}; });
}

class AtlasNodeTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        scene = gx::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    // The commands waiting in the renderer's main queue.
    size_t queued() const { return director->getRenderer()->getRenderQueue(0)->size(); }

    gx::Scene* scene = nullptr;
};

TEST_F(AtlasNodeTest, GridIsTextureSizeOverItemSizeTruncated)
{
    struct Case {
        int texWidth, texHeight, itemWidth, itemHeight;
        int perRow, perColumn;
    };
    const Case cases[] = {
        {256, 64, 16, 32, 16, 2},
        {100, 50, 30, 20, 3, 2},
        {10, 10, 16, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texWidth << "x" << c.texHeight << " / " << c.itemWidth << "x"
                                        << c.itemHeight);
        auto* node = TestAtlas::make();
        ASSERT_TRUE(node->initWithTexture(plainTexture(c.texWidth, c.texHeight), c.itemWidth, c.itemHeight, 5));
        EXPECT_EQ(node->_itemsPerRow, c.perRow);
        EXPECT_EQ(node->_itemsPerColumn, c.perColumn);
        EXPECT_EQ(node->_quadsToDraw, 5);
        EXPECT_EQ(node->_textureAtlas->getCapacity(), 5);
    }
}

TEST_F(AtlasNodeTest, UnusableArgumentsAreRefused)
{
    gx::Texture2D* texture = plainTexture(16, 16);
    EXPECT_FALSE(TestAtlas::make()->initWithTexture(nullptr, 8, 8, 1));
    EXPECT_FALSE(TestAtlas::make()->initWithTexture(texture, 0, 8, 1));
    EXPECT_FALSE(TestAtlas::make()->initWithTexture(texture, 8, -2, 1));
    EXPECT_FALSE(TestAtlas::make()->initWithTexture(texture, 8, 8, -1));
    EXPECT_FALSE(TestAtlas::make()->initWithTexture(texture, 8, 8, int(gx::TextureAtlas::MAX_CAPACITY) + 1));

    // A node that was never set up draws nothing and answers no texture.
    auto* bare = TestAtlas::make();
    EXPECT_EQ(bare->getTexture(), nullptr);
    const size_t before = queued();
    bare->draw(director->getRenderer(), gx::Mat4::IDENTITY, 0);
    EXPECT_EQ(queued(), before);
}

TEST_F(AtlasNodeTest, BlendingAndOpacityModifiesRgbFollowTheTexture)
{
    auto* node = TestAtlas::make();
    ASSERT_TRUE(node->initWithTexture(plainTexture(16, 16, /*premultiplied=*/true), 8, 8, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());

    node->setTexture(plainTexture(16, 16, /*premultiplied=*/false));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());

    // A blend function set by hand stays until the texture changes again.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
    node->setTexture(plainTexture(16, 16, true));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
}

TEST_F(AtlasNodeTest, OpacityIsMultipliedIntoTheShownColourOnly)
{
    auto* node = TestAtlas::make();
    ASSERT_TRUE(node->initWithTexture(plainTexture(16, 16, true), 8, 8, 1));
    ASSERT_TRUE(node->isOpacityModifyRGB());

    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 50, 0));  // 100 * 128 / 255 = 50.2, truncated
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));

    // The shown colour follows later opacity changes.
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 100, 0));
    node->setOpacity(128);

    // Switching the mode off keeps the colour the node answers and shows it
    // without the opacity.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 100, 0));
    node->setOpacity(64);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 100, 0));
}

TEST_F(AtlasNodeTest, DrawQueuesOneQuadCommandEvenWithNothingToDraw)
{
    auto* label = gx::LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("", plainTexture(16, 16), 8, 8, '0'));
    gx::Renderer* renderer = director->getRenderer();
    const size_t before = queued();
    label->draw(renderer, gx::Mat4::IDENTITY, 0);
    EXPECT_EQ(queued(), before + 1);
    renderer->render();
}

// A 16 x 16 texture of four 8 x 8 cells: red, green in the top row, blue,
// white below.
gx::Texture2D* fourCellTexture()
{
    return makeTexture(16, 16, false, [](int x, int y) {
        static const Pixel cells[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
        return cells[(y / 8) * 2 + x / 8];
    });
}

TEST_F(AtlasNodeTest, LabelDrawsOneCellPerCharacter)
{
    auto* label = gx::LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("3102", fourCellTexture(), 8, 8, '0'));
    label->setPosition(20, 20);
    scene->addChild(label);
    EXPECT_EQ(label->getContentSize(), gx::Size(32, 8));

    frame();
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const Pixel expected[4] = {white, green, red, blue};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pixel(20 + 8 * i + 4, 24), expected[i]) << "character " << i;
    EXPECT_EQ(pixel(20 + 32 + 4, 24), (Pixel{0, 0, 0, 255}));

    // A longer text grows the atlas; characters without a cell stay empty.
    label->setString("0:9/12");
    EXPECT_EQ(label->getString(), "0:9/12");
    EXPECT_EQ(label->getContentSize(), gx::Size(48, 8));
    frame();
    const Pixel black{0, 0, 0, 255};
    const Pixel longer[6] = {red, black, black, black, green, blue};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixel(20 + 8 * i + 4, 24), longer[i]) << "character " << i;
}

TEST_F(AtlasNodeTest, LabelColourAndOpacityReachThePixels)
{
    auto* label = gx::LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("3", fourCellTexture(), 8, 8, '0'));
    label->setPosition(40, 40);
    label->setColor(Color3B(255, 0, 0));
    scene->addChild(label);
    frame();
    EXPECT_EQ(pixel(44, 44), (Pixel{255, 0, 0, 255}));

    // Straight alpha: half opacity blends half of the colour over black.
    label->setOpacity(128);
    frame();
    EXPECT_TRUE(gxtest::near(pixel(44, 44), Pixel{128, 0, 0, 191}, 2)) << pixel(44, 44);
}

}  // namespace atlas_node_test
