// Sprite batch nodes: atlas growth, atlas indices kept in drawing order
// through adds, removals and Z sorting, and the drawing itself (one draw
// call, pixels read back).
#include <GLES2/gl2.h>

#include <gtest/gtest.h>

#include <vector>

#include "scene/actions/ActionFixture.h"
#include "SceneViewFixture.h"
#include "foundation/Director.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

namespace sprite_batch_node_test {

using gx::Rect;
using gx::Sprite;
using gx::SpriteBatchNode;
using gx::Vec2;
using gxtest::Pixel;

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};

// A sheet of four 8 x 8 bands, red, green, blue and white, left to right.
gx::Texture2D* makeSheet()
{
    const Pixel bands[4] = {kRed, kGreen, kBlue, kWhite};
    std::vector<Pixel> texels(32 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            texels[size_t(y * 32 + x)] = bands[x / 8];
    auto* texture = new gx::Texture2D();
    EXPECT_TRUE(texture->initWithData(texels.data(), int64_t(texels.size() * 4), gx::Texture2D::PixelFormat::RGBA8888,
                                      32, 8, gx::Size(32, 8)));
    texture->setAliasTexParameters();
    texture->autorelease();
    return texture;
}

class SpriteBatchNodeTest : public gxtest::SceneViewTest {
protected:
    void SetUp() override
    {
        gxtest::SceneViewTest::SetUp();
        if (HasFatalFailure())
            return;
        sheet = makeSheet();
        scene = gx::Scene::create();
        ASSERT_NE(scene, nullptr);
        director->runWithScene(scene);
        batch = SpriteBatchNode::createWithTexture(sheet, 0);
        ASSERT_NE(batch, nullptr);
        scene->addChild(batch);
    }

    // An 8 x 8 sprite of band `band` (0 red, 1 green, 2 blue, 3 white),
    // scaled by `scale` and centred at `position`.
    Sprite* bandSprite(int band, Vec2 position = Vec2(0, 0), float scale = 1.0f)
    {
        Sprite* sprite = Sprite::createWithTexture(sheet, Rect(float(8 * band), 0, 8, 8));
        EXPECT_NE(sprite, nullptr);
        sprite->setPosition(position);
        sprite->setScale(scale);
        return sprite;
    }

    // Every descendant's atlas index equals its position, and the atlas
    // holds one quad per descendant.
    void expectIndicesInOrder()
    {
        const auto& descendants = batch->getDescendants();
        for (size_t i = 0; i < descendants.size(); ++i)
            EXPECT_EQ(descendants[i]->getAtlasIndex(), ssize_t(i)) << "descendant " << i;
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), int64_t(descendants.size()));
    }

    // The atlas quad of `sprite` is the sprite's own quad (bottom-left and
    // top-right corners).
    void expectQuadOf(Sprite* sprite)
    {
        const ssize_t index = sprite->getAtlasIndex();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, batch->getTextureAtlas()->getTotalQuads());
        const gx::V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[index];
        EXPECT_EQ(quad.bl.vertices, sprite->getQuad().bl.vertices) << "slot " << index;
        EXPECT_EQ(quad.tr.vertices, sprite->getQuad().tr.vertices) << "slot " << index;
    }

    int64_t drawCalls() const { return director->getRenderer()->getDrawnBatches(); }

    gx::Texture2D* sheet = nullptr;
    gx::Scene* scene = nullptr;
    SpriteBatchNode* batch = nullptr;
};

TEST_F(SpriteBatchNodeTest, CreationNeedsATextureAndTakesItsBlendAndDefaultCapacity)
{
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr, 10), nullptr);

    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    EXPECT_EQ(batch->getTexture(), sheet);
    // The sheet's colours are not premultiplied.
    EXPECT_EQ(batch->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");

    SpriteBatchNode* sized = SpriteBatchNode::createWithTexture(sheet, 100);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->getTextureAtlas()->getCapacity(), 100);
    sized->reserveCapacity(50);
    EXPECT_EQ(sized->getTextureAtlas()->getCapacity(), 100);
    sized->reserveCapacity(150);
    EXPECT_EQ(sized->getTextureAtlas()->getCapacity(), 150);
}

TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdWhenFull)
{
    for (int i = 0; i < 29; ++i)
        batch->addChild(bandSprite(i % 4));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);

    batch->addChild(bandSprite(0));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    for (int i = 0; i < 11; ++i)
        batch->addChild(bandSprite(1));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    expectIndicesInOrder();
}

TEST_F(SpriteBatchNodeTest, GrowthStopsAtTheAtlasLimit)
{
    // An atlas filled to one quad short of the 16-bit index limit (as by
    // labels' letters) still takes the last quad, then refuses with a log
    // line instead of failing to grow at all or looping.
    gx::TextureAtlas* atlas = batch->getTextureAtlas();
    const int64_t limit = gx::TextureAtlas::MAX_CAPACITY;
    batch->reserveCapacity(ssize_t(limit - 1));
    atlas->increaseTotalQuadsWith(limit - 1);

    Sprite* last = bandSprite(0);
    batch->addChild(last);
    EXPECT_EQ(atlas->getCapacity(), limit);
    EXPECT_EQ(atlas->getTotalQuads(), limit);
    EXPECT_EQ(last->getAtlasIndex(), 0);

    gxtest::LogCapture logged;
    Sprite* beyond = bandSprite(1);
    beyond->retain();
    batch->insertQuadFromSprite(beyond, ssize_t(limit + 10));
    EXPECT_EQ(beyond->getBatchNode(), nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), limit);
    EXPECT_TRUE(logged.hasLine("SpriteBatchNode: cannot grow the texture atlas beyond 16384 quads"));
    beyond->release();
}

TEST_F(SpriteBatchNodeTest, ManySpritesDrawInOneCall)
{
    // A 10 x 10 grid of 16 x 16 squares cycling through the four bands.
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 100; ++i) {
        Sprite* sprite = bandSprite(i % 4, Vec2(8.0f + 24.0f * float(i % 10), 8.0f + 24.0f * float(i / 10)), 2.0f);
        batch->addChild(sprite);
        sprites.push_back(sprite);
    }
    frame();

    EXPECT_EQ(drawCalls(), 1);
    const Pixel bands[4] = {kRed, kGreen, kBlue, kWhite};
    for (int i : {0, 1, 2, 3, 37, 99}) {
        const int x = 8 + 24 * (i % 10);
        const int y = 8 + 24 * (i / 10);
        EXPECT_EQ(pixel(x, y), bands[i % 4]) << "sprite " << i;
        EXPECT_EQ(pixel(x + 12, y), kBlack) << "gap after sprite " << i;
    }
    for (Sprite* sprite : sprites)
        expectQuadOf(sprite);
}

TEST_F(SpriteBatchNodeTest, RemovingASpriteRenumbersTheOnesAfterIt)
{
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        sprites.push_back(bandSprite(i % 4, Vec2(20.0f + 40.0f * float(i), 20.0f), 2.0f));
        batch->addChild(sprites.back());
    }
    frame();

    sprites[2]->retain();
    batch->removeChild(sprites[2], true);
    EXPECT_EQ(sprites[2]->getBatchNode(), nullptr);
    EXPECT_EQ(sprites[2]->getAtlasIndex(), -1);
    sprites[2]->release();

    const std::vector<Sprite*> expected = {sprites[0], sprites[1], sprites[3], sprites[4]};
    EXPECT_EQ(batch->getDescendants(), expected);
    expectIndicesInOrder();
    for (Sprite* sprite : expected)
        expectQuadOf(sprite);

    frame();
    EXPECT_EQ(pixel(100, 20), kBlack);  // where the third sprite was
    EXPECT_EQ(pixel(140, 20), kWhite);  // the fourth is still drawn
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteBatchNodeTest, RemovalIgnoresNodesThatAreNotChildren)
{
    Sprite* child = bandSprite(0);
    batch->addChild(child);
    SpriteBatchNode* other = SpriteBatchNode::createWithTexture(sheet, 0);
    Sprite* stranger = bandSprite(1);
    other->addChild(stranger);

    batch->removeChild(stranger, true);
    batch->removeChild(nullptr, true);
    EXPECT_EQ(stranger->getBatchNode(), other);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(other->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(child->getAtlasIndex(), 0);

    // Only sprites can be children.
    batch->addChild(gx::Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 1);
}

TEST_F(SpriteBatchNodeTest, RemoveAllChildrenUnbindsAndEmptiesTheAtlas)
{
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 3; ++i) {
        sprites.push_back(bandSprite(i, Vec2(30.0f + 40.0f * float(i), 30.0f), 2.0f));
        sprites.back()->retain();
        batch->addChild(sprites.back());
    }
    frame();
    ASSERT_EQ(pixel(30, 30), kRed);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    for (Sprite* sprite : sprites) {
        EXPECT_EQ(sprite->getBatchNode(), nullptr);
        EXPECT_EQ(sprite->getAtlasIndex(), -1);
        sprite->release();
    }
    frame();
    EXPECT_EQ(pixel(30, 30), kBlack);
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(SpriteBatchNodeTest, ReorderingDrawsInZOrder)
{
    // Two overlapping sprites: the later one is on top until the first is
    // given a higher Z.
    Sprite* red = bandSprite(0, Vec2(50, 50), 4.0f);
    Sprite* green = bandSprite(1, Vec2(60, 60), 4.0f);
    batch->addChild(red);
    batch->addChild(green);
    frame();
    EXPECT_EQ(pixel(55, 55), kGreen);

    const uint32_t arrival = red->getOrderOfArrival();
    batch->reorderChild(red, 0);  // its Z already: nothing at all
    EXPECT_EQ(red->getOrderOfArrival(), arrival);

    batch->reorderChild(red, 5);
    frame();
    EXPECT_EQ(pixel(55, 55), kRed);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{green, red}));
    expectIndicesInOrder();
    expectQuadOf(red);
    expectQuadOf(green);
}

TEST_F(SpriteBatchNodeTest, ChildrenOfASpriteSortAroundIt)
{
    // parent (white) with a child of Z -1 (blue) and one of Z 1 (green),
    // added in the order parent, front, back; all overlap in the middle.
    Sprite* parent = bandSprite(3, Vec2(100, 100), 4.0f);
    batch->addChild(parent);
    Sprite* front = bandSprite(1, Vec2(6, 6));
    Sprite* back = bandSprite(2, Vec2(2, 2));
    parent->addChild(front, 1);
    parent->addChild(back, -1);
    frame();

    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{back, parent, front}));
    expectIndicesInOrder();
    for (Sprite* sprite : {parent, front, back})
        expectQuadOf(sprite);

    // In the window (the parent's space is scaled by 4): the parent covers
    // 84..116, the front child 92..124 and the back child 76..108.
    EXPECT_EQ(pixel(80, 80), kBlue);     // the back child alone
    EXPECT_EQ(pixel(90, 90), kWhite);    // the parent over the back child
    EXPECT_EQ(pixel(100, 100), kGreen);  // the front child over both
    EXPECT_EQ(pixel(120, 120), kGreen);  // the front child alone
    EXPECT_EQ(pixel(88, 112), kWhite);   // the parent alone
    EXPECT_EQ(drawCalls(), 1);
}

TEST_F(SpriteBatchNodeTest, MovedSpritesRewriteTheirQuads)
{
    Sprite* sprite = bandSprite(0, Vec2(40, 40), 2.0f);
    Sprite* still = bandSprite(1, Vec2(120, 40), 2.0f);
    batch->addChild(sprite);
    batch->addChild(still);
    frame();
    EXPECT_FALSE(sprite->isDirty());
    EXPECT_EQ(pixel(40, 40), kRed);

    sprite->setPosition(Vec2(40, 120));
    EXPECT_TRUE(sprite->isDirty());
    EXPECT_FALSE(still->isDirty());
    frame();
    EXPECT_EQ(pixel(40, 40), kBlack);
    EXPECT_EQ(pixel(40, 120), kRed);
    EXPECT_EQ(pixel(120, 40), kGreen);

    sprite->setVisible(false);
    frame();
    EXPECT_EQ(pixel(40, 120), kBlack);
}

TEST_F(SpriteBatchNodeTest, QuadsInsertedForSpritesThatAreNotChildren)
{
    // As labels place their letters: consecutive indices past the capacity.
    std::vector<Sprite*> letters;
    for (int i = 0; i < 35; ++i) {
        Sprite* letter = bandSprite(i % 4, Vec2(8.0f + 8.0f * float(i % 30), 8.0f + 16.0f * float(i / 30)));
        letter->retain();
        batch->insertQuadFromSprite(letter, i);
        letters.push_back(letter);
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 35);
    EXPECT_TRUE(batch->getDescendants().empty());
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(letters[size_t(i)]->getBatchNode(), batch);
        EXPECT_EQ(letters[size_t(i)]->getAtlasIndex(), i);
        // The quad is already in the batch node's space.
        const gx::V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[i];
        EXPECT_EQ(quad.bl.vertices, gx::Vec3(4.0f + 8.0f * float(i % 30), 4.0f + 16.0f * float(i / 30), 0));
    }
    frame();
    EXPECT_EQ(pixel(8, 8), kRed);
    EXPECT_EQ(pixel(16, 8), kGreen);
    EXPECT_EQ(pixel(8, 24), kBlue);    // letter 30, on the second row
    EXPECT_EQ(pixel(16, 24), kWhite);  // letter 31
    EXPECT_EQ(drawCalls(), 1);

    batch->removeFromParent();
    for (Sprite* letter : letters)
        letter->release();
}

TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheBatchNodeAreUnbound)
{
    Sprite* sprite = bandSprite(0);
    sprite->retain();
    batch->addChild(sprite);
    batch->removeFromParent();
    batch = nullptr;
    drain();  // the batch node goes

    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    sprite->setOpacity(128);  // would write into the freed atlas
    sprite->release();
}

}  // namespace sprite_batch_node_test
