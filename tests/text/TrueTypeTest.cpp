/*
 * Follows TrueType text from the shared atlas cache down to the drawn pixels. Some tests take
 * atlases from FontAtlasCache and give back each reference themselves; the others put labels in
 * the scene and read frames back. The cache and the font file data behind it are global, so the
 * fixture purges them after each test; otherwise the exact sizes expected here would depend on
 * which tests ran before.
 */
#include <gtest/gtest.h>

#include <string>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "text/FontAtlas.h"
#include "text/FontAtlasCache.h"
#include "text/FontFixtures.h"
#include "text/FontFreeType.h"
#include "text/Label.h"
#include "text/LabelFixture.h"

namespace true_type_test {

using gx::FontAtlas;
using gx::FontAtlasCache;
using gx::FontFreeType;
using gx::Label;
using gx::TTFConfig;
using gxtest::Frame;
using gxtest::Pixel;

class TrueTypeTest : public gxtest::LabelSceneTest {
protected:
    // The purge stands between two drains, and all of it comes before the base class takes down
    // the scene.
    void TearDown() override
    {
        drain();
        FontAtlasCache::purgeCachedData();
        drain();
        LabelSceneTest::TearDown();
    }

    // The scene keeps the label, so callers get a plain pointer and release nothing. The zero
    // anchor makes x and y the lower left corner of the text box, which lets a test compare ink
    // with x directly.
    Label* place(const std::string& text, const TTFConfig& config, float x = 20, float y = 100)
    {
        Label* label = Label::create();
        // An ASSERT could not be used here, because it returns without a value and this function
        // returns a pointer.
        EXPECT_TRUE(label->setTTFConfig(config));
        label->setString(text);
        label->setAnchorPoint(gx::Vec2::ZERO);
        label->setPosition(gx::Vec2(x, y));
        scene->addChild(label);
        return label;
    }
};

TEST_F(TrueTypeTest, TheCacheSharesAtlasesByDescription)
{
    const TTFConfig config(gxtest::kLiberationSans, 20);
    // Each successful get counts as one holder. Here a, b and c become three references to one
    // atlas and d the single reference to another, which is why four releases follow.
    FontAtlas* a = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(a, nullptr);
    FontAtlas* b = FontAtlasCache::getFontAtlasTTF(&config);
    EXPECT_EQ(a, b);
    // Sizes that differ only beyond two decimals print alike.
    const TTFConfig close(gxtest::kLiberationSans, 20.001f);
    FontAtlas* c = FontAtlasCache::getFontAtlasTTF(&close);
    EXPECT_EQ(c, a);
    const TTFConfig other(gxtest::kLiberationSans, 24);
    FontAtlas* d = FontAtlasCache::getFontAtlasTTF(&other);
    EXPECT_NE(d, a);
    // Two sizes of one file read it once.
    EXPECT_EQ(FontFreeType::getFontDataCacheSize(), 1u);
    EXPECT_EQ(FontAtlasCache::size(), 2u);

    // The last holder giving an atlas back frees it.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(a));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(b));
    // Two of the three references are back, but c still holds the first atlas, so both entries
    // remain.
    EXPECT_EQ(FontAtlasCache::size(), 2u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(c));
    EXPECT_EQ(FontAtlasCache::size(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(d));
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    // The atlases have already left the cache; the file data is expected to be gone only once the
    // drain has run.
    drain();
    EXPECT_EQ(FontFreeType::getFontDataCacheSize(), 0u);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // A missing file: no font, no atlas, nothing left behind.
    const TTFConfig missing("/no/such/font.ttf", 20);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(&missing), nullptr);
    drain();
    EXPECT_EQ(FontFreeType::getFontDataCacheSize(), 0u);
}

TEST_F(TrueTypeTest, GlyphsAreRasterisedOnceIntoRowsAndPages)
{
    const TTFConfig config(gxtest::kLiberationSans, 20);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::A8);
    // The result tells whether a letter had to be added. The second call asks for the same A and B
    // in another order and so gives false.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"AB "));
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"BA")) << "nothing new";
    gx::FontLetterDefinition space;
    // A space is found like a letter: it has no picture, hence width 0, but its advance still
    // moves the next letter along.
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(U' ', space));
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    gx::FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'A', a));
    EXPECT_GT(a.width, 10);
    EXPECT_EQ(a.textureID, 0);
    // Kerning of one letter is a single 0.
    EXPECT_EQ(atlas->getFont()->getHorizontalKerningForTextUTF32(U"A"), std::vector<int>{0});
    FontAtlasCache::releaseFontAtlas(atlas);

    // Large glyphs fill a page and go on to the next one; a glyph larger
    // than a page takes no room but keeps its advance.
    const TTFConfig large(gxtest::kLiberationSans, 150);
    FontAtlas* big = FontAtlasCache::getFontAtlasTTF(&large);
    ASSERT_NE(big, nullptr);
    // These 62 letters and digits are too many for one page at size 150, so at least two textures
    // must exist.
    big->prepareLetterDefinitions(U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_GT(big->getTextures().size(), 1u);
    FontAtlasCache::releaseFontAtlas(big);
    const TTFConfig huge(gxtest::kLiberationSans, 1200);
    FontAtlas* giant = FontAtlasCache::getFontAtlasTTF(&huge);
    ASSERT_NE(giant, nullptr);
    giant->prepareLetterDefinitions(U"W");
    gx::FontLetterDefinition w;
    EXPECT_TRUE(giant->getLetterDefinitionForChar(U'W', w));
    EXPECT_EQ(w.width, 0);
    EXPECT_GT(w.xAdvance, 512);
    FontAtlasCache::releaseFontAtlas(giant);
}

TEST_F(TrueTypeTest, OutlinesAndDistanceFields)
{
    const TTFConfig plain(gxtest::kLiberationSans, 20);
    const TTFConfig outlined(gxtest::kLiberationSans, 20, gx::GlyphCollection::DYNAMIC, nullptr, false, 2);
    FontAtlas* a = FontAtlasCache::getFontAtlasTTF(&plain);
    FontAtlas* b = FontAtlasCache::getFontAtlasTTF(&outlined);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // An outline of 2 pixels widens the line above and below: 2 * 2 = 4.
    EXPECT_EQ(b->getLineHeight(), a->getLineHeight() + 4);
    EXPECT_EQ(b->getTexture(0)->getPixelFormat(), gx::Texture2D::PixelFormat::AI88);
    FontAtlasCache::releaseFontAtlas(a);
    FontAtlasCache::releaseFontAtlas(b);

    // A distance map: 3 pixels more on every side, 128 on the edge, brighter
    // inside, darker outside.
    std::vector<unsigned char> square(10 * 12, 0);
    // Fills x 2 to 7 and y 2 to 9, a block of 6 by 8. With 3 pixels added on every side it lies at
    // x 5 to 10 and y 5 to 12 of the 16 by 18 map, which is where the points probed below come
    // from.
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 8; ++x)
            square[size_t(y) * 10 + x] = 255;
    const std::vector<unsigned char> map = FontFreeType::makeDistanceMap(square.data(), 10, 12);
    ASSERT_EQ(map.size(), 16u * 18u);
    const auto at = [&map](int x, int y) { return int(map[size_t(y) * 16 + size_t(x)]); };
    EXPECT_GT(at(8, 9), 150) << "the centre";
    EXPECT_LT(at(0, 0), 100) << "a corner far outside";
    // Column 5 is the first filled one, so its value may lie a little above 128; the tolerance
    // accepts 124 to 148.
    EXPECT_NEAR(at(5, 9), 128 + 8, 12) << "the left edge";
    EXPECT_GT(at(6, 9), at(4, 9));
}

TEST_F(TrueTypeTest, LabelsDrawTextOutlinesAndGlow)
{
    Label* label = place("Hello", TTFConfig(gxtest::kLiberationSans, 30));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(label->getGLProgram(),
              gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_LABEL_NORMAL));
    Frame frame = draw();
    const Frame::Box white = frame.bright();
    ASSERT_FALSE(white.empty());
    EXPECT_GE(white.left, 20);
    // The ink may differ a little from the content width, since letters carry empty space at their
    // sides.
    EXPECT_NEAR(white.width(), label->getContentSize().width, 4);
    // All five letters come from one atlas page and go out in a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);

    label->enableOutline(gx::Color4B(0, 0, 255, 255), 2);
    EXPECT_EQ(label->getLabelEffectType(), gx::LabelEffect::OUTLINE);
    frame = draw();
    // White has full blue as well, so the rim is recognised by its low red.
    EXPECT_FALSE(frame.ink([](const Pixel& p) { return p.b > 150 && p.r < 80; }).empty()) << "a blue rim";
    EXPECT_FALSE(frame.ink([](const Pixel& p) { return p.r > 200 && p.b > 200; }).empty()) << "white text";
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2) << "outline, then text";
    // Both labels use the same position, so the first must go before the second is drawn.
    label->removeFromParent();

    Label* glowing = place("Glow", TTFConfig(gxtest::kLiberationSans, 30));
    // The config passed in asks for no distance field; enabling the glow must switch it on in the
    // label's own config.
    glowing->enableGlow(gx::Color4B(255, 0, 0, 255));
    EXPECT_EQ(glowing->getLabelEffectType(), gx::LabelEffect::GLOW);
    EXPECT_TRUE(glowing->getTTFConfig().distanceFieldEnabled);
    frame = draw();
    EXPECT_FALSE(frame.bright().empty());
}

TEST_F(TrueTypeTest, APurgeRedrawsTheSameTextFromNewGlyphs)
{
    Label* label = place("Purge me", TTFConfig(gxtest::kLiberationSans, 28));
    const Frame before = draw();
    FontAtlas* old = label->getFontAtlas();
    // The label is still in the scene and using its atlas here, so it must be given a new one at
    // once, without waiting for the next draw.
    FontAtlasCache::purgeCachedData();
    EXPECT_NE(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::size(), 1u) << "the label's new atlas";
    const Frame after = draw();
    EXPECT_EQ(before.pixels, after.pixels);
    (void)old;
}

TEST_F(TrueTypeTest, ShrinkFitsTheBoxAndASystemFontReplacesTheAtlas)
{
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(gxtest::kLiberationSans, 60)));
    label->setString("Shrink");
    label->setDimensions(100, 30);
    label->setOverflow(Label::Overflow::SHRINK);
    // Called for its effect: asking for the size makes the label lay itself out, and the shrunk
    // font size is read only after that.
    label->getContentSize();
    const float shrunk = label->getRenderingFontSize();
    EXPECT_LT(shrunk, 30);
    EXPECT_GE(shrunk, 10);
    EXPECT_LE(label->getTextDesiredHeight(), 30);

    label->setSystemFontName("Arial");
    label->setSystemFontSize(20);
    // Again forces the layout, after which the text is one sprite and no atlas is held.
    label->getContentSize();
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getTextSprite(), nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
}

}  // namespace true_type_test
