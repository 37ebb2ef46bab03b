// Sprites from images carried as base64 text, such as the widgets' built-in
// scroll-bar images.
#pragma once

namespace gx {

class Sprite;

namespace utils {

// A sprite of the image in `base64String`, whose texture is kept in the
// director's texture cache under `key`: a key already cached is used without
// decoding the text again. Null when the text is not a decodable image.
Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key);

// The same without the cache: a new texture with nearest-neighbour filtering
// that only the sprite holds.
Sprite* createSpriteFromBase64(const char* base64String);

}  // namespace utils
}  // namespace gx
