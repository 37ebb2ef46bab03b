#include "renderer/TextureCache.h"

namespace gx {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() = default;

void TextureCache::waitForQuit()
{
    // The loader thread starts with the first asynchronous load, which this
    // cache does not offer yet.
}

}  // namespace gx
