// A node that draws all the sprites below it with one draw call.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "renderer/BatchCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace gx {

class Sprite;
class Texture2D;
class TextureAtlas;

// The sprites below a batch node do not draw themselves: each writes its
// quad, in the batch node's space, into the node's texture atlas, and the
// node draws the atlas with one batch command. Every sprite must show the
// atlas's texture. Children must be sprites.
//
// The descendants are kept in atlas order: the sprite at position i of
// getDescendants() has atlas index i and its quad in slot i. A sprite's
// children with negative local Z come before it, the others after it. Only
// dirty sprites recompute their quads.
//
// Main thread only.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // The capacity of an atlas asked for with 0 or less.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // A new autoreleased batch node over `texture` with room for `capacity`
    // quads; null for a null texture.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    // "<SpriteBatchNode | tag = %d>"
    std::string getDescription() const override;

    // An empty texture and the default capacity.
    bool init() override;
    // False for a null texture or when the atlas cannot be made.
    virtual bool initWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Every sprite below the node, in atlas order (not retained).
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // The atlas's texture.
    Texture2D* getTexture() const override;
    // Gives the atlas the texture and picks the blend function from its
    // alpha kind.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Grows the atlas to `newCapacity` quads when it is smaller.
    void reserveCapacity(ssize_t newCapacity);

    // Writes the quad of `sprite`, which is not a child of this node, into
    // slot `index` (labels place their letters this way). The sprite is
    // bound to the node and its quad computed.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);

    // Binds `sprite` and its sprite children to the node and appends their
    // quads (addChild, and sprites added below batched sprites).
    void attachSprite(Sprite* sprite);
    // Removes the quads of `sprite` and of its children and unbinds them.
    void detachSprite(Sprite* sprite);

    // Asks for the children to be sorted and re-indexed at the next visit.
    void markReorder(bool reorder) { _reorderChildDirty = reorder; }

    // --- Node overrides ---

    // The child must be a sprite (anything else is refused, with a log
    // line) showing the atlas's texture.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    void reorderChild(Node* child, int zOrder) override;
    // Nothing for a null child or a node that is not a child.
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    // Sorts, then draws the whole subtree through draw; the children are
    // not visited one by one.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    // Updates the dirty sprites' quads and queues the batch command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

protected:
    SpriteBatchNode();

    // Whether `child` may be added: a sprite of the atlas's texture.
    bool acceptsChild(Node* child) const;
    // Gives `sprite` (and its children) the running index `curIndex`,
    // moving their quads to match.
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);
    // Moves the quad of the sprite at `oldIndex` to `newIndex`.
    void swap(ssize_t oldIndex, ssize_t newIndex);
    // Grows the atlas by a third (at least one quad); false when it can't.
    bool increaseAtlasCapacity();
    void updateBlendFunc();

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

}  // namespace gx
