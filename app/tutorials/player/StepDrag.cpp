/*
 * Moves and redraws a drag step's image. Finger moves and the watch-mode cursor both end in apply,
 * which compares the point's distances to the first and second markers and, as the step's
 * animation dictionary says, swaps a frame, moves the image, fades it or scales it. setUpImage
 * gives the image its state before the drag, and two clean-up functions clear the markers and key
 * caps. The class keeps no state of its own: progress is read from the marker nodes on the content
 * layer, and the last frame number is held in the engine's dragFrameShown.
 */
#include "tutorials/player/StepDrag.h"

#include <algorithm>
#include <string>

#include "core/Global.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/StepMarkers.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace {

// A tag without a node counts as hidden, so a step with fewer markers needs no special case.
bool visible(gx::Node* layer, int tag)
{
    gx::Node* node = layer->getChildByTag(tag);
    return node && node->isVisible();
}

// A missing node reads as the origin, so distances to it are then measured from (0, 0).
gx::Vec2 position(gx::Node* layer, int tag)
{
    gx::Node* node = layer->getChildByTag(tag);
    return node ? node->getPosition() : gx::Vec2::ZERO;
}

// d1 / (d1 + d2), at most 1 (0 when both are 0).
float share(float d1, float d2)
{
    const float sum = d1 + d2;
    return sum > 0 ? std::min(d1 / sum, 1.0f) : 0.0f;
}

// The limits are design units, scaled and cut to whole numbers before the comparison: minX 33 at a
// scale of 1.5 gives 49.5, so the image stops at 49. The upper limit is tested last and wins if
// the two cross.
void clampInto(gx::Sprite* image, const StepAnimation& a, gx::Vec2 scale)
{
    float x = image->getPositionX();
    float y = image->getPositionY();
    const float minX = static_cast<float>(static_cast<int>(scale.x * static_cast<float>(a.integer("minX"))));
    const float maxX = static_cast<float>(static_cast<int>(scale.x * static_cast<float>(a.integer("maxX"))));
    const float minY = static_cast<float>(static_cast<int>(scale.y * static_cast<float>(a.integer("minY"))));
    const float maxY = static_cast<float>(static_cast<int>(scale.y * static_cast<float>(a.integer("maxY"))));
    if (x < minX)
        x = minX;
    if (x > maxX)
        x = maxX;
    if (y < minY)
        y = minY;
    if (y > maxY)
        y = maxY;
    image->setPosition(x, y);
}

// Filtering belongs to the texture, not to the sprite, so every other sprite drawing from the same
// texture changes with it. A null sprite, or one without a texture, is passed over.
void filter(gx::Sprite* sprite, bool linear)
{
    if (gx::Texture2D* texture = sprite ? sprite->getTexture() : nullptr) {
        if (linear)
            texture->setAntiAliasTexParameters();
        else
            texture->setAliasTexParameters();
    }
}

void designScale(gx::Node* node, gx::Vec2 scale)
{
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
}

}  // namespace

void StepDrag::update(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                      gx::Sprite* dragImage, int entries, gx::Vec2 point, gx::Vec2 delta)
{
    apply(global, engine, a, layer, dragImage, entries, point, delta, false);
}

// The layer is tested here as well as in apply because the cursor's position is read from it
// first. The delta can be zero: the watch branches work from the cursor's absolute place and don't
// read it.
void StepDrag::updateWatch(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                           gx::Sprite* dragImage, int entries)
{
    if (!layer)
        return;
    apply(global, engine, a, layer, dragImage, entries, position(layer, PlayerTags::kCursorTag), gx::Vec2::ZERO, true);
}

// The branches are tried in order and the flags are tested along with "aniType", so a step with
// hasDragFrame is treated as a frame drag whatever its kind says. A kind that no branch knows
// changes nothing.
void StepDrag::apply(Global& global, StepAnimationEngine& engine, const StepAnimation& a, gx::Node* layer,
                     gx::Sprite* dragImage, int entries, gx::Vec2 point, gx::Vec2 delta, bool watch)
{
    if (!layer || !dragImage || visible(layer, PlayerTags::kFirstStarTag))
        return;
    const std::string kind = a.text("aniType");
    const gx::Vec2 scale = global.designScale();
    // The first marker is hidden by now, but its node still gives the place where the drag began.
    const gx::Vec2 m1 = position(layer, PlayerTags::kFirstStarTag);
    const gx::Vec2 m2 = position(layer, PlayerTags::kFirstStarTag + 1);
    const float d1 = point.distance(m1);
    const float d2 = point.distance(m2);
    const bool secondShown = visible(layer, PlayerTags::kFirstStarTag + 1);
    const gx::Vec2 start = global.scaleToScreen(a.point("dragStartLocation"));

    if (a.flag("hasDragFrame") || kind == "dragFrame") {
        const int frames = a.count("frameCount");
        // The last frame is the default: it shows once the second marker is hidden too, which
        // marks the end of the drag.
        int k = frames;
        if (secondShown) {
            if (entries == 2) {
                // With two locations the frame follows the distance: of 8 frames, halfway gives 4
                // + 1 = frame 5, and at the second marker 8 + 1 is cut back to 8.
                k = std::min(frames, static_cast<int>(share(d1, d2) * static_cast<float>(frames)) + 1);
            } else {
                // With any other number of locations the frame is the count of markers already
                // hidden, looking at no more than ten: with the first three of five hidden, frame
                // 3 shows.
                int hidden = 0;
                for (int i = 0; i < frames && i < 10; ++i)
                    hidden += visible(layer, PlayerTags::kFirstStarTag + i) ? 0 : 1;
                k = std::min(frames, hidden);
            }
        }
        if (k == engine.dragFrameShown)
            return;
        // The number is stored before the image is loaded, so a frame that can't be found is not
        // tried again on each move, only after the number has changed.
        engine.dragFrameShown = k;
        const std::string prefix = a.text("imgPrefix2").empty() ? a.text("imgPrefix") : a.text("imgPrefix2");
        const std::string name = StepAnimationEngine::numberedName(prefix, k);
        if (a.flag("isPng")) {
            auto* spare = dynamic_cast<gx::Sprite*>(layer->getChildByTag(PlayerTags::kSpareTag));
            if (!spare)
                return;
            const std::string path = engine.imagePath(name, StepAnimationEngine::PathRule::ByCourse);
            if (path.empty())
                return;
            gx::TextureCache* cache = gx::Director::getInstance()->getTextureCache();
            gx::Texture2D* texture = cache->addImage(path);
            if (!texture)
                return;
            gx::Texture2D* old = spare->getTexture();
            // The frame shown before is dropped from the cache, so the full-size images of a long
            // drag don't pile up there.
            if (old && old != texture)
                cache->removeTexture(old);
            spare->setTexture(texture);
            const gx::Size& design = global.lessonDesignSize;
            spare->setTextureRect(gx::Rect(0, 0, design.width, design.height));
            spare->setVisible(true);
            filter(spare, true);
            spare->setOpacity(255);
            designScale(spare, scale);
        } else {
            gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
            if (!frame)
                return;
            dragImage->setSpriteFrame(frame);
            dragImage->setVisible(true);
            dragImage->setOpacity(255);
            dragImage->setPosition(0, 0);
            if (watch)
                dragImage->setAnchorPoint(gx::Vec2::ZERO);
            designScale(dragImage, scale);
            filter(dragImage, !watch);
        }
        return;
    }
    if (a.flag("hasDragFree") || kind == "dragFreeInMask") {
        // The image keeps the offset that the cursor has from the first marker: start (100, 50),
        // marker (200, 300) and cursor (230, 310) put it at (130, 60).
        if (watch)
            dragImage->setPosition(start + (point - m1));
        else
            dragImage->setPosition(dragImage->getPosition() + delta / layer->getScaleX());
        dragImage->setVisible(true);
        dragImage->setOpacity(255);
        clampInto(dragImage, a, scale);
        filter(dragImage, true);
        return;
    }
    if (kind == "dragFrameLimit" || kind == "dragFree" || kind == "dragFreeMask") {
        // Watch mode only places the image for these kinds; limits, visibility and filtering are
        // left as they are.
        if (watch) {
            dragImage->setPosition(start + (point - m1));
            return;
        }
        // Under a finger this kind does nothing here; only the watch-mode cursor moves its image.
        if (kind == "dragFreeMask")
            return;
        if (kind == "dragFrameLimit") {
            dragImage->setPosition(dragImage->getPosition() + gx::Vec2(delta.x, -delta.y) / layer->getScaleX());
            clampInto(dragImage, a, scale);
        } else {
            dragImage->setPosition(dragImage->getPosition() + delta / layer->getScaleX());
            dragImage->setVisible(true);
            dragImage->setOpacity(255);
            // A minX that scales to 0 stands for a step without limits, and the other three are
            // then not read. The test is on the cut value, so minX 1 at a scale of 0.5 counts as 0
            // too.
            if (static_cast<int>(scale.x * static_cast<float>(a.integer("minX"))) != 0)
                clampInto(dragImage, a, scale);
        }
        filter(dragImage, false);
        return;
    }
    if (kind == "dragOpacity") {
        // The image grows more opaque towards the second marker: a quarter of the way gives 63 of
        // 255. Once that marker is hidden it is fully opaque.
        const int opacity = secondShown ? std::min(static_cast<int>(share(d1, d2) * 255.0f), 255) : 255;
        dragImage->setOpacity(static_cast<uint8_t>(opacity));
        return;
    }
    if (kind == "dragScale") {
        const float base = watch ? 0.7f : 0.6f;
        // The arguments of share are swapped, so the factor falls as the drag goes on: by finger
        // from 0.9 at the first marker to 0.6 at the second, with 0.825 a quarter of the way.
        const float f = secondShown ? base + 0.3f * share(d2, d1) : base;
        dragImage->setScaleX(scale.x * f);
        dragImage->setScaleY(scale.y * f);
    }
}

// The image is hidden first and shown again only by a named "dragImage" or by "dragOpacity". The
// "dragOpacity" block runs second, so its visibility and opacity replace those set for the name.
void StepDrag::setUpImage(Global& global, const StepAnimation& a, gx::Sprite* dragImage, bool builtIn)
{
    if (!dragImage)
        return;
    const std::string kind = a.text("aniType");
    const std::string name = a.text("dragImage");
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    dragImage->setVisible(false);
    if (!name.empty()) {
        if (gx::SpriteFrame* frame = frames->getSpriteFrameByName(name))
            dragImage->setSpriteFrame(frame);
        else
            gx::log("StepDrag: no sprite frame \"%s\" for the drag image", name.c_str());
        dragImage->setVisible(a.flag("dragImageVisible"));
        if (builtIn)
            filter(dragImage, false);
        // Only the low eight bits count, so 255 is opaque and 256 wraps round to 0.
        dragImage->setOpacity(static_cast<uint8_t>(a.integer("dragImageOpacity") & 0xFF));
    }
    if (kind == "dragOpacity") {
        if (gx::SpriteFrame* frame = frames->getSpriteFrameByName(a.text("imgPrefix")))
            dragImage->setSpriteFrame(frame);
        dragImage->setVisible(true);
        dragImage->setOpacity(0);
        filter(dragImage, false);
    }
    designScale(dragImage, global.designScale());
    dragImage->setAnchorPoint(kind == "dragScale" ? a.point("anchorPoint") : gx::Vec2::ZERO);
    dragImage->setPosition(global.scaleToScreen(a.point("dragStartLocation")));
}

// Hiding the first star also meets the condition apply waits for, so call this when the drag is
// over or before the next step's markers are shown. The loop needs the star tags to run without a
// gap up to the bar's.
void StepDrag::hideTargetMarkers(gx::Node* layer)
{
    if (!layer)
        return;
    if (gx::Node* hand = layer->getChildByTag(PlayerTags::kHandTag)) {
        hand->setVisible(false);
        hand->stopAllActions();
    }
    for (int tag = PlayerTags::kFirstStarTag; tag <= PlayerTags::kBarTag; ++tag) {
        gx::Node* marker = layer->getChildByTag(tag);
        if (!marker || !marker->isVisible())
            continue;
        if (marker->getNumberOfRunningActions() > 0)
            marker->stopAllActions();
        marker->setVisible(false);
    }
}

// Uses the same holdsModifier rule by which stepMarkers lists the pressed caps, so the two agree
// on which caps stay up. At step 1 there is no step before, and the keys are hidden.
void StepDrag::releaseKeyButtons(gx::Node* layer, const gx::ValueVector& locations, int step)
{
    if (!layer || holdsModifier(locations, step))
        return;
    for (int i = 0; i < PlayerTags::kKeyButtons; ++i) {
        for (int tag : {PlayerTags::kKeyTag + i, PlayerTags::kPressedKeyTag + i, PlayerTags::kKeyCaptionTag + i}) {
            if (gx::Node* node = layer->getChildByTag(tag))
                node->setVisible(false);
        }
    }
}
