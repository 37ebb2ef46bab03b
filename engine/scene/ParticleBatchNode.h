// The shared atlas of emitters drawn together.
#pragma once

#include "scene/Node.h"

namespace gx {

class Texture2D;
class TextureAtlas;

// Holds one texture atlas in which batched emitters write their particle
// quads, each from its own atlas index on.
class ParticleBatchNode : public Node {
public:
    // An autoreleased batch node over `texture` with room for `capacity`
    // quads, or null (no texture, or the atlas cannot be made).
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    Texture2D* getTexture() const;

    // Hides the quad at `particleIndex` of the atlas: the x and y of its
    // four corners become 0. Indices outside the atlas are ignored.
    void disableParticle(int particleIndex);

protected:
    ParticleBatchNode();

    TextureAtlas* _textureAtlas = nullptr;
};

}  // namespace gx
