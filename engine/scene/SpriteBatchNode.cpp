/*
 * Gathers the quads of a tree of sprites in one texture atlas and queues them as a single batch
 * command. Adding a child appends its sprite subtree to _descendants and to the atlas in step, so
 * that list position, atlas index and quad slot agree; removing one closes the gap in both. The
 * appended order is provisional: the next visit sorts the children and renumbers the tree depth
 * first, swapping quads and list entries together. Drawing then refreshes the quads and hands the
 * atlas to the renderer.
 */
#include "scene/SpriteBatchNode.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/Director.h"
#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"

namespace gx {

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity)
{
    auto* batchNode = new (std::nothrow) SpriteBatchNode();
    return autoreleasedOrNull(batchNode, batchNode && batchNode->initWithTexture(texture, capacity));
}

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode()
{
    // The sprites outlive the node when held elsewhere: they must not keep
    // pointers to it or to its atlas.
    for (Sprite* sprite : _descendants) {
        if (sprite->getBatchNode() == this)
            sprite->setBatchNode(nullptr);
    }
    if (_textureAtlas)
        _textureAtlas->release();
}

std::string SpriteBatchNode::getDescription() const
{
    return StringUtils::format("<SpriteBatchNode | tag = %d>", _tag);
}

bool SpriteBatchNode::init()
{
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return false;
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity)
{
    if (!texture)
        return false;

    _blendFunc = Texture2D::blendFuncFor(texture);

    if (capacity <= 0)
        capacity = DEFAULT_CAPACITY;
    capacity = std::min<ssize_t>(capacity, static_cast<ssize_t>(TextureAtlas::MAX_CAPACITY));

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas)
        return false;
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    // The new atlas is complete before the old one is let go, so a failed call on a node already
    // set up leaves its atlas in place.
    if (_textureAtlas)
        _textureAtlas->release();
    _textureAtlas = atlas;

    updateBlendFunc();

    _children.reserve(static_cast<size_t>(capacity));
    _descendants.reserve(static_cast<size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                   texture));
    return true;
}

// --- Texture and blending ---

Texture2D* SpriteBatchNode::getTexture() const
{
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture)
{
    if (!_textureAtlas)
        return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

// Derives two settings from the texture's alpha kind that must change together: the blend function
// and whether opacity also scales the colour channels. A blend function given earlier to
// setBlendFunc is overwritten.
void SpriteBatchNode::updateBlendFunc()
{
    Texture2D* texture = getTexture();
    _blendFunc = Texture2D::blendFuncFor(texture);
    setOpacityModifyRGB(texture && texture->hasPremultipliedAlpha());
}

// --- Atlas bookkeeping ---

bool SpriteBatchNode::increaseAtlasCapacity()
{
    // Capacity 29 grows to (116 + 4) / 3 = 40, 1 to 8 / 3 = 2 and 0 to 1, so rounding down cannot
    // stall a small atlas. The sum is taken in 64 bits to stay clear of overflow.
    const int64_t capacity = _textureAtlas->getCapacity();
    // A third more, and at least one quad more; 16-bit indices cap it.
    const int64_t grown = std::min<int64_t>((capacity * 4 + 4) / 3, TextureAtlas::MAX_CAPACITY);
    // At the ceiling the clamp gives back the same capacity. That counts as failure and ends the
    // loop in insertQuadFromSprite.
    if (grown <= capacity || !_textureAtlas->resizeCapacity(grown)) {
        log("SpriteBatchNode: cannot grow the texture atlas beyond %lld quads", static_cast<long long>(capacity));
        return false;
    }
    return true;
}

void SpriteBatchNode::reserveCapacity(ssize_t newCapacity)
{
    if (!_textureAtlas || newCapacity <= _textureAtlas->getCapacity())
        return;
    if (!_textureAtlas->resizeCapacity(newCapacity))
        log("SpriteBatchNode: cannot reserve %lld quads", static_cast<long long>(newCapacity));
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index)
{
    if (!sprite || index < 0)
        return;

    // Two reasons to grow: the slot lies past the end, or no free slot is left for one more quad.
    // A distant index can take several rounds: slot 60 in an atlas of 29 goes through 40 and 54 to
    // 73.
    while (index >= _textureAtlas->getCapacity() || _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity())
            return;
    }

    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    // The quad just copied may be stale. The dirty flag makes updateTransform recompute it, and
    // the batch node and index set above tell it where the result belongs.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Appends the sprite at the end, parent before children and whatever their Z order;
// _reorderChildDirty has the next visit put them in drawing order. The quad goes in as it stands,
// and the dirty flag leaves its computation to draw.
void SpriteBatchNode::attachSprite(Sprite* sprite)
{
    if (!sprite)
        return;

    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity())
        increaseAtlasCapacity();

    _descendants.push_back(sprite);
    const auto index = static_cast<ssize_t>(_descendants.size() - 1);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            attachSprite(childSprite);
    }
}

void SpriteBatchNode::detachSprite(Sprite* sprite)
{
    // A sprite of another batch node holds an index into another atlas.
    if (!sprite || sprite->getBatchNode() != this)
        return;

    _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    sprite->setBatchNode(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // The atlas has closed the gap, so the sprites behind it move down one slot. With A, B and
        // C at 0, 1 and 2 and B a child of A, detaching A leaves B at 0 and C at 1; the recursion
        // below then takes B from slot 0, and C ends at 0.
        for (auto later = it + 1; later != _descendants.end(); ++later)
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        _descendants.erase(it);
    }

    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            detachSprite(childSprite);
    }
}

// --- Children ---

bool SpriteBatchNode::acceptsChild(Node* child) const
{
    if (!child)
        return false;
    if (!dynamic_cast<Sprite*>(child)) {
        log("SpriteBatchNode: only sprites can be children of a sprite batch node");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag)
{
    if (!acceptsChild(child))
        return;
    Node::addChild(child, zOrder, tag);
    attachSprite(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int zOrder, const std::string& name)
{
    if (!acceptsChild(child))
        return;
    Node::addChild(child, zOrder, name);
    attachSprite(static_cast<Sprite*>(child));
}

void SpriteBatchNode::reorderChild(Node* child, int zOrder)
{
    if (!child || child->getLocalZOrder() == zOrder)
        return;
    Node::reorderChild(child, zOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup)
{
    // Only children: another node's sprite would take a stranger's quad.
    if (!child || child->getParent() != this)
        return;
    // The quads go while the sprite is still a child: the base class may drop the last reference
    // to it and, with it, its children.
    if (auto* sprite = dynamic_cast<Sprite*>(child))
        detachSprite(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Unbinding comes first, while the references held by the base class still keep the children
    // alive. The list and the atlas are then emptied whole instead of shifting the remaining quads
    // once per sprite.
    for (Sprite* sprite : _descendants) {
        if (sprite->getBatchNode() == this)
            sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    _textureAtlas->removeAllQuads();
}

// --- Sorting ---

void SpriteBatchNode::sortAllChildren()
{
    if (!_reorderChildDirty)
        return;

    // By local Z order, then order of arrival; clears the flag.
    Node::sortAllChildren();

    if (!_children.empty()) {
        // Deeper levels are sorted before indices are handed out, because updateAtlasIndex walks
        // the children in stored order and expects negative Z first.
        for (Node* child : _children)
            child->sortAllChildren();

        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Numbers the children with negative Z, then the sprite, then the other children. A parent with
// children at Z -1 and 2, entered with the counter at 5, gives 5 to the first child, takes 6 and
// gives 7 to the second.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* curIndex)
{
    // The sprite's own index is set here because swap updates just the one it displaces. Slots
    // below the counter are settled, so a displaced sprite lands further back and gets its turn
    // later.
    auto takeIndex = [this, sprite, curIndex] {
        const ssize_t oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*curIndex);
        if (oldIndex != *curIndex)
            swap(oldIndex, *curIndex);
        ++*curIndex;
    };

    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        takeIndex();
        return;
    }

    bool needNewIndex = true;
    // Every child in front of its parent: the parent comes first.
    if (children.at(0)->getLocalZOrder() >= 0) {
        takeIndex();
        needNewIndex = false;
    }
    for (Node* child : children) {
        if (needNewIndex && child->getLocalZOrder() >= 0) {
            takeIndex();
            needNewIndex = false;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child))
            updateAtlasIndex(childSprite, curIndex);
    }
    // Every child behind its parent: the parent comes last.
    if (needNewIndex)
        takeIndex();
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex)
{
    const auto count = static_cast<ssize_t>(_descendants.size());
    // Both lengths are checked, since insertQuadFromSprite can put quads into the atlas that have
    // no entry in _descendants.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getTotalQuads() || newIndex >= _textureAtlas->getTotalQuads()) {
        log("SpriteBatchNode: atlas index %lld or %lld out of range", static_cast<long long>(oldIndex),
            static_cast<long long>(newIndex));
        return;
    }

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);

    // The sprite that held the new slot moves to the old one.
    _descendants[static_cast<size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<size_t>(oldIndex)], _descendants[static_cast<size_t>(newIndex)]);
}

// --- Drawing ---

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible)
        return;

    sortAllChildren();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The camera test follows sorting and the transform update, so a node this camera does not see
    // still keeps both current.
    if (!isVisitableByVisitingCamera())
        return;

    _director->pushMatrix(Director::MatrixStackType::ModelView);
    _director->loadMatrix(Director::MatrixStackType::ModelView, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(Director::MatrixStackType::ModelView);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)
        return;

    for (Node* child : _children)
        child->updateTransform();

    // The renderer receives the address of a member, so the node must stay alive until the queued
    // command has been carried out.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->addCommand(&_batchCommand);
}

}  // namespace gx
