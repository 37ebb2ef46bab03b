/*
 * Checks sprites built from base64 image text, both with and without the texture cache. The input
 * is made in memory: RGBA bytes are encoded as a PNG and then as text, so no image file is needed.
 * The cached variant is checked by looking its key up in the director's texture cache, the
 * uncached one by its texture's reference count and GL filter.
 */
#include "scene/SpriteFromBase64.h"

#include <png.h>

#include <string>
#include <vector>

#include "SceneViewFixture.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "support/Encodings.h"
#include "support/PngEncode.h"

namespace sprite_from_base64_test {

// A 4 x 2 red PNG as base64 text.
std::string redPng()
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4 * 2; ++i)
        pixels.insert(pixels.end(), {255, 0, 0, 255});
    return gxtest::base64Of(gxtest::encodePng(4, 2, PNG_COLOR_TYPE_RGBA, pixels));
}

// Asks GL itself for the filter rather than the texture object, so a GL context must be current.
// The texture stays bound to GL_TEXTURE_2D afterwards.
GLint minFilterOf(const gx::Texture2D* texture)
{
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    return filter;
}

using SpriteFromBase64Test = gxtest::SceneViewTest;

TEST_F(SpriteFromBase64Test, CachedSpriteKeepsItsTextureUnderTheKey)
{
    gx::Sprite* sprite = gx::utils::createSpriteFromBase64Cached(redPng().c_str(), "/bar-image");
    ASSERT_NE(sprite, nullptr);
    gx::Texture2D* cached = director->getTextureCache()->getTextureForKey("/bar-image");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(sprite->getTexture(), cached);
    EXPECT_EQ(cached->getPixelsWide(), 4);

    // A cached key is not decoded again, whatever the text says.
    gx::Sprite* again = gx::utils::createSpriteFromBase64Cached("not base64 at all", "/bar-image");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTexture(), cached);
}

TEST_F(SpriteFromBase64Test, TextThatIsNoImageGivesNullAndCachesNothing)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "/empty"},
        {"@@@@", "/not-base64"},
        {"aGVsbG8gd29ybGQ=", "/not-an-image"},  // "hello world"
    };
    // Each text has its own key, and the lookup follows the cached call directly, so an entry left
    // behind by a failed decode would be found under that key.
    for (const auto& [text, key] : cases) {
        EXPECT_EQ(gx::utils::createSpriteFromBase64Cached(text, key), nullptr) << key;
        EXPECT_EQ(director->getTextureCache()->getTextureForKey(key), nullptr) << key;
        EXPECT_EQ(gx::utils::createSpriteFromBase64(text), nullptr) << key;
    }
    EXPECT_EQ(gx::utils::createSpriteFromBase64(nullptr), nullptr);
}

TEST_F(SpriteFromBase64Test, UncachedSpriteHasItsOwnNearestFilteredTexture)
{
    gx::Sprite* sprite = gx::utils::createSpriteFromBase64(redPng().c_str());
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getReferenceCount(), 1u);  // only the sprite holds it
    EXPECT_EQ(minFilterOf(sprite->getTexture()), GL_NEAREST);
    EXPECT_EQ(sprite->getTexture()->getPixelsHigh(), 2);
}

}  // namespace sprite_from_base64_test
