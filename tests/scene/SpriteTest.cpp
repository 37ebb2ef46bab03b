// Sprites: geometry (trim offsets, stretching, nine-slice grids, rotated and
// flipped texture coordinates), colour, and what they draw, read back from
// the headless surface.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/SheetFixture.h"
#include "scene/SpriteBatchNode.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"

namespace sprite_test {

using gx::Color3B;
using gx::Color4B;
using gx::Rect;
using gx::Size;
using gx::Sprite;
using gx::SpriteFrame;
using gx::Vec2;
using gx::Vec3;
using gxtest::Pixel;

const Color4B RED(255, 0, 0, 255);
const Color4B GREEN(0, 255, 0, 255);
const Color4B BLUE(0, 0, 255, 255);
const Color4B WHITE(255, 255, 255, 255);

// The same colours in the form in which the surface is read back. P_BLACK is what the tests expect
// wherever no sprite has drawn.
const Pixel P_RED{255, 0, 0, 255};
const Pixel P_GREEN{0, 255, 0, 255};
const Pixel P_BLUE{0, 0, 255, 255};
const Pixel P_WHITE{255, 255, 255, 255};
const Pixel P_BLACK{0, 0, 0, 255};

// A sprite whose horizontal flag the tests can set (no caller of the
// engine sets it, but the geometry honours it).
class FlippableSprite : public Sprite {
public:
    static FlippableSprite* create(gx::Texture2D* texture, const Rect& rect, bool rotated = false)
    {
        auto* sprite = new FlippableSprite();
        sprite->initWithTexture(texture, rect, rotated);
        sprite->autorelease();
        return sprite;
    }
    // The flag is set before flipX() runs, and a call that does not change it returns early, so
    // flipX() runs once for each real change and not for repeated calls with the same value.
    void setHorizontalFlip(bool flipped)
    {
        if (_flippedX == flipped)
            return;
        _flippedX = flipped;
        flipX();
    }
};

// Adds a test texture and placement helpers to the scene fixture. The drawing tests share one
// order: place the sprite, call frame() to render, then read pixel(), whose y axis points up while
// texel rows count down from the top.
class SpriteTest : public gxtest::SpriteSceneTest {
protected:
    // 4 x 4 texels in quadrants: top-left red, top-right green, bottom-left
    // blue, bottom-right white.
    gx::Texture2D* quadrants()
    {
        // Row by row with the top row first, so texel (x, y) is element y * 4 + x: (3, 0) is
        // element 3 and green, (0, 2) is element 8 and blue.
        std::vector<Color4B> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.push_back(y < 2 ? (x < 2 ? RED : GREEN) : (x < 2 ? BLUE : WHITE));
        return texture(4, 4, texels);
    }

    // Adds the sprite with its lower-left corner at (x, y), scaled.
    void place(Sprite* sprite, float x, float y, float scale = 1.0f)
    {
        // With the anchor at the corner, the position is the corner itself and scaling grows the
        // sprite right and up from it. A 4 x 4 sprite at (20, 20) with scale 20 covers (20, 20) to
        // (100, 100).
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(x, y);
        sprite->setScale(scale);
        scene->addChild(sprite);
    }

    // Compares exactly, without a tolerance, so it suits cases whose coordinates are whole
    // numbers. For a sprite drawing itself the corners are in its own space, before position and
    // scale; for a batched one they are in the batch node's space.
    static void expectCorners(const Sprite* sprite, float x1, float y1, float x2, float y2)
    {
        const gx::V3F_C4B_T2F_Quad& q = sprite->getQuad();
        EXPECT_EQ(q.bl.vertices, Vec3(x1, y1, 0));
        EXPECT_EQ(q.br.vertices, Vec3(x2, y1, 0));
        EXPECT_EQ(q.tl.vertices, Vec3(x1, y2, 0));
        EXPECT_EQ(q.tr.vertices, Vec3(x2, y2, 0));
    }
};

// --- Creation ------------------------------------------------------------------------

TEST_F(SpriteTest, CreationFailsForMissingSources)
{
    EXPECT_EQ(Sprite::create(""), nullptr);
    EXPECT_EQ(Sprite::create(dir + "/missing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("unknown.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);

    // Without a texture a sprite shows the cached 2 x 2 white one.
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->getTexture(), nullptr);
    EXPECT_EQ(empty->getTexture(), director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_EQ(empty->getTexture()->getPixelsWide(), 2);
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(empty->getBlendFunc(), gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST_F(SpriteTest, CreatesFromImageFilesAndDescribesItself)
{
    const std::string png = dir + "/pic.png";
    ASSERT_TRUE(gxtest::writePng(png, gxtest::picture("", 6, 3, GREEN)));
    Sprite* sprite = Sprite::create(png);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(6, 3)));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 6, 3)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    sprite->setTag(5);
    // The texture id in the text is the GL name, which differs from run to run, so the expected
    // string is built from the live texture.
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 5, TextureID = " + std::to_string(sprite->getTexture()->getName()) + ">");
}

// --- Geometry ------------------------------------------------------------------------

TEST_F(SpriteTest, TrimOffsetAndStretching)
{
    // A 10 x 10 picture trimmed out of 20 x 20, its centre 3 right and 2
    // down of the untrimmed centre.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture(10, 10, std::vector<Color4B>(100, WHITE)), Rect(0, 0, 10, 10), false,
                                       Vec2(3, -2), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20)));
    // The offset is half the trimmed-away space plus the trim offset: (20 - 10) / 2 + 3 = 8 across
    // and (20 - 10) / 2 - 2 = 3 up.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(8, 3)));
    expectCorners(sprite, 8, 3, 18, 13);

    // Twice the untrimmed size, stretched: everything doubles.
    sprite->setContentSize(Size(40, 40));
    // The factor is 40 / 20 = 2 on both axes and applies to the offset as well as the picture: 8
    // becomes 16, and the far edge 18 becomes 36.
    expectCorners(sprite, 16, 6, 36, 26);

    // Not stretched: the picture keeps its size, centred in the content
    // size, with its own trim offset.
    sprite->setStretchEnabled(false);
    // The untrimmed 20 x 20 area is centred in 40 x 40, which adds (40 - 20) / 2 = 10 to the
    // original corners: (8, 3) becomes (18, 13) and (18, 13) becomes (28, 23).
    expectCorners(sprite, 18, 13, 28, 23);
}

TEST_F(SpriteTest, NineSliceGrid)
{
    // Expected grid lines from left to right and from bottom to top. The 30 x 30 rect cut in
    // thirds has borders of 10, so a width of 90 leaves 70 for the centre. A width of 16 cannot
    // hold 10 + 10, so the borders shrink to 8 each and the centre collapses to nothing.
    struct Case {
        const char* what;
        Size content;
        float xs[4];
        float ys[4];
    };
    const Case cases[] = {
        {"stretched centre", Size(90, 60), {0, 10, 80, 90}, {0, 10, 50, 60}},
        {"borders wider than the content", Size(16, 12), {0, 8, 8, 16}, {0, 6, 6, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rect is larger than the 4 x 4 texture. That is fine here, because only vertex
        // positions and indices are checked and nothing is drawn.
        Sprite* sprite = Sprite::createWithTexture(quadrants(), Rect(0, 0, 30, 30));
        ASSERT_NE(sprite, nullptr);
        sprite->setCenterRectNormalized(Rect(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
        sprite->setContentSize(c.content);
        const gx::PolygonInfo& info = sprite->getPolygonInfo();
        // Slicing shares vertices between neighbouring cells: a 4 x 4 grid gives 16, and 9 cells
        // of two triangles give 9 * 6 = 54 indices.
        ASSERT_EQ(info.triangles.vertCount, 16);
        ASSERT_EQ(info.triangles.indexCount, 54);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Vertices are stored row by row from the bottom, four to a row, so the neighbour
                // above vertex a is a + 4. The index pattern below relies on this layout.
                const Vec3& v = info.triangles.verts[row * 4 + column].vertices;
                EXPECT_NEAR(v.x, c.xs[column], 1e-4) << row << "," << column;
                EXPECT_NEAR(v.y, c.ys[row], 1e-4) << row << "," << column;
            }
        }
        // The first quad: a+4, a, a+5, a+1, a+5, a with a = 0.
        const unsigned short first[6] = {4, 0, 5, 1, 5, 0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(info.triangles.indices[i], first[i]);
        // The last cell has its lower-left vertex in row 2, column 2, which is 2 * 4 + 2 = 10, and
        // the pattern ends with a itself.
        EXPECT_EQ(info.triangles.indices[53], 10);  // the last quad's a is 10

        // Back to one quad.
        sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
        // A centre covering the whole rect leaves no borders, so the sprite must give up its 16
        // vertices for a plain quad.
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
        EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    }
}

TEST_F(SpriteTest, CenterRectInPointsAndItsLimits)
{
    Sprite* sprite = Sprite::createWithTexture(quadrants(), Rect(0, 0, 30, 60));
    ASSERT_NE(sprite, nullptr);
    // Points are divided by the rect's size, each axis by its own length: 10 / 30 = 1/3 across, 15
    // / 60 = 0.25 and 30 / 60 = 0.5 down. The unequal sides would expose a mix-up of width and
    // height.
    sprite->setCenterRect(Rect(10, 15, 10, 30));
    const Rect normalized = sprite->getCenterRectNormalized();
    EXPECT_NEAR(normalized.origin.x, 1.0f / 3, 1e-6);
    EXPECT_NEAR(normalized.origin.y, 0.25f, 1e-6);
    EXPECT_NEAR(normalized.size.width, 1.0f / 3, 1e-6);
    EXPECT_NEAR(normalized.size.height, 0.5f, 1e-6);
    const Rect back = sprite->getCenterRect();
    EXPECT_NEAR(back.origin.x, 10, 1e-4);
    EXPECT_NEAR(back.origin.y, 15, 1e-4);
    EXPECT_NEAR(back.size.height, 30, 1e-4);

    // Turning stretching off turns slicing off.
    sprite->setStretchEnabled(false);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);

    // No untrimmed size: ignored.
    Sprite* empty = Sprite::createWithTexture(quadrants(), Rect::ZERO);
    empty->setCenterRect(Rect(1, 1, 1, 1));
    EXPECT_EQ(empty->getRenderMode(), Sprite::RenderMode::QUAD);

    // A zero-width centre stretches nothing instead of giving NaN vertices.
    Sprite* thin = Sprite::createWithTexture(quadrants(), Rect(0, 0, 30, 30));
    // The borders are 15 points each, so at a width of 60 the remaining 30 points would have to
    // come from a centre 0 wide. Dividing the one by the other would give infinity, and NaN once
    // multiplied by zero.
    thin->setCenterRectNormalized(Rect(0.5f, 0.25f, 0.0f, 0.5f));
    thin->setContentSize(Size(60, 60));
    const gx::PolygonInfo& info = thin->getPolygonInfo();
    for (int i = 0; i < info.triangles.vertCount; ++i) {
        EXPECT_TRUE(std::isfinite(info.triangles.verts[i].vertices.x)) << i;
        EXPECT_TRUE(std::isfinite(info.triangles.verts[i].vertices.y)) << i;
    }
}

TEST_F(SpriteTest, NonFiniteCentreRectsAreRefused)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // The last rect has only finite members, so testing each member alone would let it through:
    // 3e38 + 3e38 is beyond the largest float, about 3.4e38.
    const Rect cases[] = {
        Rect(nan, 0.25f, 0.5f, 0.5f),
        Rect(0.25f, 0.25f, inf, 0.5f),
        Rect(0.25f, -inf, 0.5f, 0.5f),
        Rect(0.0f, 3e38f, 0.5f, 3e38f),  // its bottom-left origin overflows
    };
    for (const Rect& rect : cases) {
        SCOPED_TRACE(::testing::Message() << rect.origin.x << " " << rect.origin.y << " " << rect.size.width << " "
                                          << rect.size.height);
        Sprite* sprite = Sprite::createWithTexture(quadrants(), Rect(0, 0, 30, 30));
        ASSERT_NE(sprite, nullptr);
        // A valid centre and a stretched size come first, so that a refused rect has a state to
        // leave untouched; the checks at the end of the loop compare against exactly these values.
        sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
        sprite->setContentSize(Size(60, 60));

        gxtest::LogCapture log;
        sprite->setCenterRectNormalized(rect);
        // One refused call logs one message. The count is checked again after the call in points,
        // which shows that path refuses too instead of failing silently.
        EXPECT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("Sprite: ")) << (log.count() == 0 ? "" : log.lines().front());
        // In points, through the texture rect, too.
        sprite->setCenterRect(Rect(rect.origin.x * 30, rect.origin.y * 30, rect.size.width * 30, rect.size.height * 30));
        EXPECT_EQ(log.count(), 2u);

        // Refusal keeps the earlier slicing rather than falling back to a quad. The exact
        // comparison works because 0.25 and 0.5 have exact float values.
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
        EXPECT_TRUE(sprite->getCenterRectNormalized().equals(Rect(0.25f, 0.25f, 0.5f, 0.5f)));
        const gx::PolygonInfo& info = sprite->getPolygonInfo();
        ASSERT_EQ(info.triangles.vertCount, 16);
        for (int i = 0; i < info.triangles.vertCount; ++i) {
            EXPECT_TRUE(std::isfinite(info.triangles.verts[i].vertices.x)) << i;
            EXPECT_TRUE(std::isfinite(info.triangles.verts[i].vertices.y)) << i;
            EXPECT_TRUE(std::isfinite(info.triangles.verts[i].texCoords.u)) << i;
            EXPECT_TRUE(std::isfinite(info.triangles.verts[i].texCoords.v)) << i;
        }
    }
}

TEST_F(SpriteTest, RotatedAndFlippedTextureCoordinates)
{
    // An 8 x 4 texture; the region at (2, 0) holds a 2 wide, 4 high picture
    // turned: 4 texels wide, 2 high.
    FlippableSprite* sprite =
        FlippableSprite::create(texture(8, 4, std::vector<Color4B>(32, WHITE)), Rect(2, 0, 2, 4), true);
    // The rect gives the upright size, 2 x 4, while the texels lie turned, so width and height
    // trade places in the texture: right is (2 + 4) / 8 and bottom is (0 + 2) / 4.
    const float left = 2.0f / 8, right = 6.0f / 8, top = 0.0f, bottom = 2.0f / 4;
    // The reference is taken once and read again after each flip, so these checks need getQuad()
    // to hand out the sprite's own quad, not a copy.
    const gx::V3F_C4B_T2F_Quad& q = sprite->getQuad();
    // Going up the picture, from bl to tl, moves right in the texture, and going right, from bl to
    // br, moves down in it. That is a picture stored turned clockwise.
    EXPECT_EQ(q.bl.texCoords, gx::Tex2F(left, top));
    EXPECT_EQ(q.br.texCoords, gx::Tex2F(left, bottom));
    EXPECT_EQ(q.tl.texCoords, gx::Tex2F(right, top));
    EXPECT_EQ(q.tr.texCoords, gx::Tex2F(right, bottom));

    // Turned pictures swap top and bottom for a horizontal flip.
    sprite->setHorizontalFlip(true);
    EXPECT_EQ(q.bl.texCoords, gx::Tex2F(left, bottom));
    EXPECT_EQ(q.tr.texCoords, gx::Tex2F(right, top));
    // The horizontal flip is undone first, so the next check sees the vertical flip alone. On a
    // turned picture that one swaps left and right texture coordinates.
    sprite->setHorizontalFlip(false);
    sprite->setVerticalFlip(true);
    EXPECT_EQ(q.bl.texCoords, gx::Tex2F(right, top));
    EXPECT_EQ(q.tr.texCoords, gx::Tex2F(left, bottom));
}

TEST_F(SpriteTest, OpacityModifiesVertexColours)
{
    struct Case {
        bool premultiplied;
        Color4B expected;
    };
    const Case cases[] = {
        // 255 x 128 / 255 = 128, 100 x 128 / 255 = 50.19 -> 50.
        {true, Color4B(128, 50, 0, 128)},
        {false, Color4B(255, 100, 0, 128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.premultiplied ? "premultiplied" : "straight");
        Sprite* sprite = Sprite::createWithTexture(texture(1, 1, {WHITE}, c.premultiplied));
        // The texture's premultiplied state decides two things that must agree: whether opacity is
        // multiplied into the vertex colour, and which blend function is used. If only one
        // followed it, alpha would be applied twice or not at all.
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        EXPECT_EQ(sprite->getBlendFunc(), c.premultiplied ? gx::BlendFunc::ALPHA_PREMULTIPLIED
                                                          : gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        sprite->setColor(Color3B(255, 100, 0));
        sprite->setOpacity(128);
        const gx::V3F_C4B_T2F_Quad& q = sprite->getQuad();
        EXPECT_EQ(q.bl.colors, c.expected);
        EXPECT_EQ(q.tr.colors, c.expected);
    }
}

// --- Drawing -------------------------------------------------------------------------

TEST_F(SpriteTest, DrawsItsTextureRectFlipped)
{
    struct Case {
        const char* what;
        Rect rect;
        bool flipX;
        bool flipY;
        // Expected colours of the top-left, top-right, bottom-left and
        // bottom-right quarters.
        Pixel tl, tr, bl, br;
    };
    const Case cases[] = {
        {"whole", Rect(0, 0, 4, 4), false, false, P_RED, P_GREEN, P_BLUE, P_WHITE},
        {"vertical flip", Rect(0, 0, 4, 4), false, true, P_BLUE, P_WHITE, P_RED, P_GREEN},
        {"horizontal flip", Rect(0, 0, 4, 4), true, false, P_GREEN, P_RED, P_WHITE, P_BLUE},
        {"both", Rect(0, 0, 4, 4), true, true, P_WHITE, P_BLUE, P_GREEN, P_RED},
        {"top-right quadrant", Rect(2, 0, 2, 2), false, false, P_GREEN, P_GREEN, P_GREEN, P_GREEN},
        {"bottom half", Rect(0, 2, 4, 2), false, false, P_BLUE, P_WHITE, P_BLUE, P_WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlippableSprite* sprite = FlippableSprite::create(quadrants(), c.rect);
        sprite->setHorizontalFlip(c.flipX);
        sprite->setVerticalFlip(c.flipY);
        // 80 x 80 pixels at (20, 20), whatever the rect.
        place(sprite, 20, 20, 1.0f);
        // Replaces the scale set by place() with one for each axis, so differently shaped rects
        // fill the same square: the 4 x 2 bottom half needs 20 across and 40 up.
        sprite->setScaleX(80.0f / c.rect.size.width);
        sprite->setScaleY(80.0f / c.rect.size.height);
        frame();
        // The square spans 20 to 100 on both axes and its middle is at 60, so 40 and 80 fall well
        // inside the quarters, away from edges. A y of 80 is the upper half.
        EXPECT_EQ(pixel(40, 80), c.tl);
        EXPECT_EQ(pixel(80, 80), c.tr);
        EXPECT_EQ(pixel(40, 40), c.bl);
        EXPECT_EQ(pixel(80, 40), c.br);
        EXPECT_EQ(pixel(110, 60), P_BLACK);
        // The sprite leaves the scene before the next case, so that its pixels cannot stand in for
        // those of the following sprite.
        sprite->removeFromParent();
    }
}

TEST_F(SpriteTest, DrawsRotatedFramesUpright)
{
    // A 2 x 1 picture, red left and green right, stored turned clockwise in
    // a 1 x 2 texture: red on top.
    SpriteFrame* turned = SpriteFrame::createWithTexture(texture(1, 2, {RED, GREEN}), Rect(0, 0, 2, 1), true,
                                                         Vec2::ZERO, Size(2, 1));
    Sprite* sprite = Sprite::createWithSpriteFrame(turned);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(2, 1)));
    place(sprite, 20, 20, 40.0f);  // 80 x 40 pixels
    frame();
    // The picture covers (20, 20) to (100, 60). If the texels were not turned back, red and green
    // would lie one above the other instead of side by side, and the sprite would be taller than
    // wide.
    EXPECT_EQ(pixel(40, 40), P_RED);
    EXPECT_EQ(pixel(80, 40), P_GREEN);
    EXPECT_EQ(pixel(60, 70), P_BLACK);
}

TEST_F(SpriteTest, DrawsTrimmedFramesOfAPackedSheetInPlace)
{
    // 20 x 20 pictures: one with a red 10 x 10 square whose top-left texel
    // is at (2, 9), the rest transparent; one whole blue one.
    sheetpack::Picture trimmed = gxtest::picture("trimmed.png", 20, 20, Color4B(0, 0, 0, 0));
    // Rows count from the top here, so rows 9 to 18 end up at heights 1 to 11 when y points up, 20
    // - 19 and 20 - 9. The square is off centre on both axes, so a wrong sign in the trim offset
    // moves it visibly.
    for (int y = 9; y < 19; ++y)
        for (int x = 2; x < 12; ++x)
            gxtest::setPixel(trimmed, x, y, RED);
    for (int pvr : {3, 2}) {
        SCOPED_TRACE("PVR v" + std::to_string(pvr));
        sheetpack::Options options;
        options.pvrVersion = pvr;
        // The frame cache is one shared instance and finds frames by name. Putting the version in
        // each name keeps the second round from being served the frames of the first.
        trimmed.name = "trimmed" + std::to_string(pvr) + ".png";
        const std::string blueName = "blue" + std::to_string(pvr) + ".png";
        const std::string base =
            packSheet("sheet" + std::to_string(pvr), {trimmed, gxtest::picture(blueName, 20, 20, BLUE)}, options);
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(base + ".pv.plist", base + ".pvr.gxz");

        Sprite* sprite = Sprite::createWithSpriteFrameName(trimmed.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 20)));
        place(sprite, 20, 20, 4.0f);  // the untrimmed picture covers (20, 20) to (100, 100)
        Sprite* blue = Sprite::createWithSpriteFrameName(blueName);
        ASSERT_NE(blue, nullptr);
        place(blue, 120, 20, 4.0f);
        frame();
        // Red covers x 2..12 and y 1..11 (y up) of the picture: (28, 24) to
        // (68, 64) on the surface.
        EXPECT_EQ(pixel(30, 26), P_RED);
        EXPECT_EQ(pixel(64, 60), P_RED);
        EXPECT_EQ(pixel(24, 40), P_BLACK);
        EXPECT_EQ(pixel(72, 40), P_BLACK);
        EXPECT_EQ(pixel(40, 68), P_BLACK);
        EXPECT_EQ(pixel(140, 40), P_BLUE);
        EXPECT_EQ(pixel(195, 95), P_BLUE);
        sprite->removeFromParent();
        blue->removeFromParent();
    }
}

TEST_F(SpriteTest, DrawsNineSlicesWithFixedBorders)
{
    // 3 x 3 texels, one colour each.
    const Color4B cells[9] = {RED,  GREEN, BLUE, Color4B(255, 255, 0, 255), WHITE, Color4B(0, 255, 255, 255),
                              Color4B(255, 0, 255, 255), Color4B(128, 128, 128, 255), Color4B(64, 0, 0, 255)};
    Sprite* sprite = Sprite::createWithTexture(texture(3, 3, std::vector<Color4B>(cells, cells + 9)), Rect(0, 0, 3, 3));
    ASSERT_NE(sprite, nullptr);
    sprite->setCenterRectNormalized(Rect(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
    // The rect is 3 x 3 points, so each border is 1 point wide and the centre cell grows to 88 x
    // 58.
    sprite->setContentSize(Size(90, 60));
    place(sprite, 20, 20);
    frame();
    auto px = [](Color4B c) { return Pixel{c.r, c.g, c.b, 255}; };
    // Borders stay 1 pixel wide: columns x 20, 21..108, 109; rows y 20,
    // 21..78, 79.
    EXPECT_EQ(pixel(20, 79), px(cells[0]));
    EXPECT_EQ(pixel(60, 79), px(cells[1]));
    EXPECT_EQ(pixel(109, 79), px(cells[2]));
    EXPECT_EQ(pixel(20, 50), px(cells[3]));
    EXPECT_EQ(pixel(60, 50), px(cells[4]));
    EXPECT_EQ(pixel(109, 50), px(cells[5]));
    EXPECT_EQ(pixel(20, 20), px(cells[6]));
    EXPECT_EQ(pixel(60, 20), px(cells[7]));
    EXPECT_EQ(pixel(109, 20), px(cells[8]));
    // The sprite covers x 20 to 109 and y 20 to 79, so these are the first pixels past its right
    // and upper edges.
    EXPECT_EQ(pixel(110, 50), P_BLACK);
    EXPECT_EQ(pixel(60, 80), P_BLACK);
}

TEST_F(SpriteTest, DrawsColourAndOpacity)
{
    for (bool premultiplied : {false, true}) {
        SCOPED_TRACE(premultiplied ? "premultiplied" : "straight");
        Sprite* sprite = Sprite::createWithTexture(texture(1, 1, {WHITE}, premultiplied));
        sprite->setColor(Color3B(255, 0, 0));
        sprite->setOpacity(128);
        place(sprite, 20, 20, 40.0f);
        frame();
        const Pixel p = pixel(40, 40);
        // Both kinds of texture must give the same result over black: 255 * 128 / 255 = 128, with
        // 2 allowed for rounding. Applying the opacity twice would give about 64.
        EXPECT_NEAR(p.r, 128, 2);
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 0);
        sprite->removeFromParent();
    }
}

TEST_F(SpriteTest, SpritesSharingAMaterialDrawInOneCall)
{
    // Frames of one sheet share the texture.
    const std::string base =
        packSheet("sheet", {gxtest::picture("a.png", 8, 8, RED), gxtest::picture("b.png", 8, 8, GREEN),
                            gxtest::picture("c.png", 8, 8, BLUE)});
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(base + ".pv.plist", base + ".pvr.gxz");
    const char* names[] = {"a.png", "b.png", "c.png", "a.png", "b.png"};
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 5; ++i) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(names[i]);
        ASSERT_NE(sprite, nullptr);
        // The sprites are 16 pixels wide and start 30 apart, at 10, 40, 70, 100 and 130, so they
        // do not overlap, and x = 15, 45 and 75 fall inside the first three.
        place(sprite, 10.0f + i * 30.0f, 10, 2.0f);
        sprites.push_back(sprite);
    }
    frame();
    // Different frames still count as one material, since the texture is what they share. The
    // vertex counter counts indices, 6 for each quad, so five sprites give 30.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 5 * 6);  // indices
    EXPECT_EQ(pixel(15, 15), P_RED);
    EXPECT_EQ(pixel(45, 15), P_GREEN);
    EXPECT_EQ(pixel(75, 15), P_BLUE);

    // A sprite of another texture between them splits the run.
    Sprite* other = Sprite::createWithTexture(texture(1, 1, {WHITE}));
    place(other, 10, 100, 8.0f);
    other->setLocalZOrder(0);
    sprites[3]->setLocalZOrder(1);
    sprites[4]->setLocalZOrder(1);
    frame();
    // Draw order is by z order and then by order of adding: three sheet sprites, the white one,
    // then the two raised to z 1. That makes three runs, and the last two sprites still share a
    // call.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 3);

    // A sprite outside the surface is not drawn at all.
    for (Sprite* s : sprites)
        s->removeFromParent();
    // Only this sprite is left in the scene, so a count of zero batches can only come from
    // skipping it.
    other->setPosition(1000, 1000);
    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(SpriteTest, BatchedSpritesWriteTheirQuadsInTheBatchNodesSpace)
{
    auto* batch = gx::SpriteBatchNode::createWithTexture(quadrants());
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    Sprite* parent = Sprite::createWithTexture(batch->getTexture());
    parent->setAnchorPoint(Vec2(0, 0));
    parent->setPosition(20, 20);
    parent->setScale(20.0f);  // 80 x 80 pixels
    batch->addChild(parent);
    // The green quadrant, 5 points right of its parent's origin: 40 x 40
    // pixels at (120, 20).
    Sprite* child = Sprite::createWithTexture(batch->getTexture(), Rect(2, 0, 2, 2));
    child->setAnchorPoint(Vec2(0, 0));
    child->setPosition(5, 0);
    parent->addChild(child);
    // Adding a sprite under a batched parent, not just directly under the batch node, must also
    // hand it over to the batch.
    EXPECT_EQ(parent->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE);
    EXPECT_EQ(child->getBatchNode(), batch);

    frame();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // The atlas index is the sprite's slot and so its place in the draw order: the parent comes
    // first and its child is drawn over it.
    EXPECT_EQ(parent->getAtlasIndex(), 0);
    EXPECT_EQ(child->getAtlasIndex(), 1);
    // The corners now include position and scale, the parent's too. The child starts at 20 + 5 *
    // 20 = 120 and is 2 * 20 = 40 wide, so it ends at 160.
    expectCorners(parent, 20, 20, 100, 100);
    expectCorners(child, 120, 20, 160, 60);
    EXPECT_EQ(pixel(40, 80), P_RED);
    EXPECT_EQ(pixel(80, 40), P_WHITE);
    EXPECT_EQ(pixel(140, 40), P_GREEN);

    // Moving the parent moves the child; hiding it hides both.
    parent->setPosition(30, 20);
    frame();
    // The child now covers 130 to 170. The first point was beyond its old right edge at 160, and
    // the second lay inside its old area, so a stale quad fails one check or the other.
    EXPECT_EQ(pixel(165, 40), P_GREEN);
    EXPECT_EQ(pixel(125, 40), P_BLACK);
    parent->setVisible(false);
    frame();
    EXPECT_EQ(pixel(60, 60), P_BLACK);
    EXPECT_EQ(pixel(150, 40), P_BLACK);

    // Colour changes go straight to the atlas.
    parent->setVisible(true);
    child->setColor(Color3B(0, 0, 0));
    frame();
    // Black tint turns the green quadrant black. The parent's red must survive, which shows that
    // the child's colour went to its own slot in the atlas.
    EXPECT_EQ(pixel(150, 40), P_BLACK);
    EXPECT_EQ(pixel(60, 80), P_RED);

    // Out of the batch the sprite draws itself again.
    child->retain();
    // The reference taken just before keeps the child alive through the removal, so its state can
    // still be read; the release at the end balances it.
    parent->removeChild(child, true);
    EXPECT_EQ(child->getBatchNode(), nullptr);
    EXPECT_EQ(child->getRenderMode(), Sprite::RenderMode::QUAD);
    // An index of -1 means the sprite has no slot in the atlas. The single quad left there is the
    // parent's.
    EXPECT_EQ(child->getAtlasIndex(), -1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
    child->release();
}

TEST_F(SpriteTest, UnknownFramesAndAnimationsChangeNothing)
{
    gx::Texture2D* tex = quadrants();
    SpriteFrame* shown = SpriteFrame::createWithTexture(tex, Rect(2, 0, 2, 2));
    Sprite* sprite = Sprite::createWithSpriteFrame(shown);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    // Same texture but another rect, so comparing textures alone would not be enough to tell the
    // frames apart.
    EXPECT_FALSE(sprite->isFrameDisplayed(SpriteFrame::createWithTexture(tex, Rect(0, 0, 2, 2))));

    sprite->setSpriteFrame("unknown.png");
    // The cast picks the overload that takes a frame over the one that takes a name.
    sprite->setSpriteFrame(static_cast<SpriteFrame*>(nullptr));
    sprite->setDisplayFrameWithAnimationName("no such animation", 0);
    // After all three calls the very same frame object must still be shown, not an equal copy, and
    // the texture rect must be unchanged.
    EXPECT_EQ(sprite->getSpriteFrame(), shown);
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(2, 0, 2, 2)));

    // A sprite made from a texture describes what it shows with a new frame.
    Sprite* plain = Sprite::createWithTexture(tex, Rect(0, 2, 4, 2));
    SpriteFrame* described = plain->getSpriteFrame();
    ASSERT_NE(described, nullptr);
    EXPECT_TRUE(described->getRect().equals(Rect(0, 2, 4, 2)));
    EXPECT_EQ(described->getTexture(), tex);
    EXPECT_TRUE(plain->isFrameDisplayed(described));
}

TEST_F(SpriteTest, APlainFrameAfterAMeshFrameShowsAQuad)
{
    gx::Texture2D* tex = quadrants();
    SpriteFrame* meshFrame = SpriteFrame::createWithTexture(tex, Rect(0, 0, 4, 4));
    gx::PolygonInfo triangle;
    gx::V3F_C4B_T2F verts[3];
    unsigned short indices[3] = {0, 1, 2};
    gx::TrianglesCommand::Triangles t;
    t.verts = verts;
    t.indices = indices;
    t.vertCount = 3;
    t.indexCount = 3;
    triangle.setTriangles(t);
    // A frame that carries a mesh makes the sprite draw those triangles instead of a quad built
    // from the rect. Only the mode and the vertex count are checked, so the positions do not
    // matter.
    meshFrame->setPolygonInfo(triangle);

    Sprite* sprite = Sprite::createWithSpriteFrame(meshFrame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 3);

    // The mesh must not outlive its frame: mode, vertex count and corners all have to come from
    // the new 2 x 2 rect.
    sprite->setSpriteFrame(SpriteFrame::createWithTexture(tex, Rect(2, 0, 2, 2)));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    expectCorners(sprite, 0, 0, 2, 2);
}

}  // namespace sprite_test
