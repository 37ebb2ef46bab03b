/*
 * Sets up a node around a texture atlas that it shares by reference count and releases on
 * destruction, and hides single particles by collapsing their quads in that atlas.
 */
#include "scene/ParticleBatchNode.h"

#include <new>

#include "foundation/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity)
{
    auto* node = new (std::nothrow) ParticleBatchNode();
    return autoreleasedOrNull(node, node && node->initWithTexture(texture, capacity));
}

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode()
{
    if (_textureAtlas)
        _textureAtlas->release();
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity)
{
    if (!texture) {
        log("ParticleBatchNode: no texture");
        return false;
    }
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    // The member takes its own reference, so the one from new is given up right after; the failure
    // path above gives it up too.
    assignRetained(_textureAtlas, atlas);
    atlas->release();
    return Node::init();
}

Texture2D* ParticleBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::disableParticle(int particleIndex)
{
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity())
        return;
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    // With all corners at one x and y the quad has no area, so it covers no pixels, while the
    // other particles keep their indices.
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        corner->vertices.x = 0.0f;
        corner->vertices.y = 0.0f;
    }
}

}  // namespace gx
