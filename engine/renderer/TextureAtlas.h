// Quads of one texture kept in GL buffers and drawn in one call.
#pragma once

#include "foundation/Ref.h"

namespace gx {

class Texture2D;

// What the batch command needs of an atlas: its texture and its draw. The
// atlas's quads, buffers and drawing come with the atlas itself; until then
// an atlas holds no quads and draws nothing.
class TextureAtlas : public Ref {
public:
    TextureAtlas();
    ~TextureAtlas() override;

    Texture2D* getTexture() const { return _texture; }

    // Draws every quad of the atlas.
    void drawQuads();

protected:
    Texture2D* _texture = nullptr;
};

}  // namespace gx
