// Global's screen, layout and touch-rectangle operations.
#include "core/DesignWidths.h"
#include "core/Global.h"
#include "foundation/Director.h"
#include "renderer/Texture2D.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/TextureProtocol.h"

namespace {

constexpr float kDesignWidth = 1334.0f;
constexpr float kDesignHeight = 750.0f;

// One row of the offset table: a visible width in design units and the shift that goes with it.
struct OffsetRow {
    int width;
    float x;
    float y;
};

// Where the lesson players put their content layer: phones shift it right,
// tablets up.
const OffsetRow kContentOffsets[] = {
    {2436, 220, 0}, {2532, 220, 0}, {2688, 244, 0}, {1792, 161, 0}, {1334, 0, 0},
    {2208, 0, 0},   {2388, 0, 161}, {2224, 0, 205}, {2266, 0, 106}, {2048, 0, 180},
};
// Handed to the lookup for a width the table lacks, which leaves the content layer unshifted.
const OffsetRow kNoOffset = {0, 0, 0};

gx::Size visibleSize()
{
    return gx::Director::getInstance()->getVisibleSize();
}

}  // namespace

int Global::screenClassFor(const gx::Size& size)
{
    // A size without height counts as a phone, which also keeps the division below from dividing
    // by zero.
    if (size.height <= 0.0f)
        return kPhone;
    // The cast drops the fraction: 1334 x 750 gives 17.78, so 17 and a phone; 2048 x 1536 gives
    // 13.33, so 13 and a tablet.
    const float ratio = size.width / size.height * 10.0f;
    return static_cast<int>(ratio) < 16 ? kTablet : kPhone;
}

int Global::screenClass() const
{
    return screenClassFor(visibleSize());
}

gx::Vec2 Global::designScaleFor(const gx::Size& size)
{
    // Both axes get the same factor, so artwork keeps its proportions. A tablet fits the design's
    // width and a phone its height: 2048 x 1536 scales by 2048 / 1334, about 1.54, and 2436 x 1125
    // by 1125 / 750 = 1.5.
    if (screenClassFor(size) == kTablet) {
        const float scale = size.width / kDesignWidth;
        return gx::Vec2(scale, scale);
    }
    const float scale = size.height / kDesignHeight;
    return gx::Vec2(scale, scale);
}

gx::Vec2 Global::designScale() const
{
    return designScaleFor(visibleSize());
}

gx::Vec2 Global::scaleToScreen(const gx::Vec2& point) const
{
    // Only scales; the content layer's offset is not added. At a scale of 1.5 the point (100, 40)
    // becomes (150, 60).
    const gx::Vec2 scale = designScale();
    return gx::Vec2(point.x * scale.x, point.y * scale.y);
}

void Global::applyDesignScale(gx::Node* node) const
{
    if (!node)
        return;
    const gx::Vec2 scale = designScale();
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
}

gx::Vec2 Global::contentLayerOffsetFor(float designWidth)
{
    const OffsetRow& row = rowForWidth(kContentOffsets, designWidth, kNoOffset);
    return gx::Vec2(row.x, row.y);
}

gx::Vec2 Global::contentLayerOffset() const
{
    return contentLayerOffsetFor(visibleSize().width);
}

void Global::addChildAt(gx::Node* parent, gx::Sprite* child, float x, float y, int tag, bool aliased)
{
    // The cast selects the Node overload. Without it the call would choose this Sprite overload
    // again and never end.
    addChildAt(parent, static_cast<gx::Node*>(child), x, y, tag, aliased);
}

void Global::addChildAt(gx::Node* parent, gx::Node* child, float x, float y, int tag, bool aliased)
{
    if (!parent || !child)
        return;
    child->setPosition(x, y);
    // A tag of 0 means "leave the node's tag alone", so this call cannot reset a tag to 0.
    if (tag != 0)
        child->setTag(tag);
    if (aliased) {
        // A plain node may carry no texture, hence the cast and the null check. The sampling mode
        // belongs to the texture, so it changes for whatever else draws with the same one.
        if (auto* textured = dynamic_cast<gx::TextureProtocol*>(child)) {
            if (gx::Texture2D* texture = textured->getTexture())
                texture->setAliasTexParameters();
        }
    }
    parent->addChild(child);
}

// Works in the parent's coordinates and ignores the node's scale and anchor; the node must not be
// null. Centred, a 40 x 20 node at (100, 80) gives a rectangle starting at (80, 70).
gx::Rect Global::getNodeRect(const gx::Node* node, bool centred)
{
    const gx::Vec2& position = node->getPosition();
    const gx::Size& size = node->getContentSize();
    if (centred)
        return gx::Rect(position.x - size.width / 2, position.y - size.height / 2, size.width, size.height);
    return gx::Rect(position.x, position.y, size.width, size.height);
}

namespace {

// A target's touch size: its width at least 50, its height.
gx::Size touchSize(const gx::Node* node)
{
    const gx::Size& size = node->getContentSize();
    // The minimum applies before scaling: a target 30 wide on a layer scaled by 1.5 gets 50 x 1.5
    // = 75.
    return gx::Size(size.width < 50.0f ? 50.0f : size.width, size.height);
}

}  // namespace

gx::Rect Global::getCenteredTouchRect(const gx::Node* layer, const gx::Node* node)
{
    const gx::Size size = touchSize(node);
    const float sx = layer->getScaleX();
    const float sy = layer->getScaleY();
    const gx::Vec2& position = node->getPosition();
    const gx::Vec2& origin = layer->getPosition();
    // Maps the node's position through the layer's scale and origin, then steps back half the
    // scaled size. With position 200, scale 1.5, origin 220 and width 100 this is 300 + 220 - 75 =
    // 445. The node's own scale and anchor play no part.
    const float x = position.x * sx + origin.x - size.width * sx * 0.5f;
    const float y = position.y * sy + origin.y - size.height * sy * 0.5f;
    return gx::Rect(x, y, size.width * sx, size.height * sy);
}

gx::Rect Global::getTouchRect(const gx::Node* layer, const gx::Node* node)
{
    const gx::Size size = touchSize(node);
    const float sx = layer->getScaleX();
    const float sy = layer->getScaleY();
    // The factor for the position never drops below 1, while the size below uses the layer's real
    // scale.
    const float placeX = sx > 1.0f ? sx : 1.0f;
    const float placeY = sy > 1.0f ? sy : 1.0f;
    const gx::Vec2& position = node->getPosition();
    const gx::Vec2& origin = layer->getPosition();
    const float x = position.x * placeX + origin.x;
    const float y = position.y * placeY + origin.y;
    const gx::Vec2& anchor = node->getAnchorPoint();
    // A node anchored at its centre gets a rectangle around its position, with its own scale
    // included: 100 wide on a layer of 1.5 with a node scale of 2 gives 300, starting 150 left of
    // x. With another anchor the rectangle starts at the position and leaves the node's scale out.
    if (anchor.x == 0.5f && anchor.y == 0.5f) {
        const float w = size.width * sx * node->getScaleX();
        const float h = size.height * sy * node->getScaleY();
        return gx::Rect(x - w * 0.5f, y - h * 0.5f, w, h);
    }
    return gx::Rect(x, y, size.width * sx, size.height * sy);
}
