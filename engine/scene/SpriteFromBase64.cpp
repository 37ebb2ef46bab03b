/*
 * Turns base64 text into a sprite in two ways that share one decoding step: text to bytes, bytes
 * to image. The cached way asks the texture cache first and decodes only on a miss, while the
 * other builds its own texture on each call. A failed step ends in null, after releasing what was
 * made up to then.
 */
#include "scene/SpriteFromBase64.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/Base64.h"
#include "foundation/Director.h"
#include "platform/image/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"

namespace gx {
namespace utils {

namespace {

// base64 text -> bytes -> image; null when either step fails.
Image* decodeImage(const char* base64String)
{
    if (!base64String)
        return nullptr;
    unsigned char* bytes = nullptr;
    const std::int64_t length = base64Decode(reinterpret_cast<const unsigned char*>(base64String),
                                             static_cast<std::int64_t>(std::strlen(base64String)), &bytes);
    Image* image = new (std::nothrow) Image();
    const bool decoded = image && bytes && length > 0 && image->initWithImageData(bytes, length);
    // Freed on success and failure alike; free accepts null, so bytes that were never set need no
    // test.
    std::free(bytes);
    if (!decoded) {
        if (image)
            image->release();
        return nullptr;
    }
    return image;
}

}  // namespace

Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache || !key)
        return nullptr;
    // On a hit the text is not looked at, so two different images must not share a key.
    Texture2D* texture = cache->getTextureForKey(key);
    if (!texture) {
        Image* image = decodeImage(base64String);
        if (!image)
            return nullptr;
        texture = cache->addImage(image, key);
        image->release();
        if (!texture)
            return nullptr;
    }
    return Sprite::createWithTexture(texture);
}

Sprite* createSpriteFromBase64(const char* base64String)
{
    Image* image = decodeImage(base64String);
    if (!image)
        return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    Sprite* sprite = nullptr;
    if (texture && texture->initWithImage(image)) {
        texture->setAliasTexParameters();
        sprite = Sprite::createWithTexture(texture);
    }
    // Drops the creation reference, so the texture lives on only through the sprite, or dies here
    // when there is none.
    if (texture)
        texture->release();
    image->release();
    return sprite;
}

}  // namespace utils
}  // namespace gx
