#include "renderer/TextureAtlas.h"

namespace gx {

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() = default;

void TextureAtlas::drawQuads()
{
    // No quads are held yet.
}

}  // namespace gx
