/*
 * Works out from a lesson's data which stars, bar and key caps a step shows, with their node tags,
 * centres and sizes, without touching a scene. stepMarkers reads the step's location strings, lets
 * the first string, the marker width and the animation choose the kind of marker, then adds the
 * caps that earlier steps hold down. Steps count from 1 throughout, and textsOf turns a step
 * outside the data into an empty list, which the other functions rely on at the lesson's start.
 */
#include "tutorials/player/StepMarkers.h"

#include <algorithm>

#include "core/Global.h"
#include "foundation/StringUtils.h"
#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/LessonData.h"

namespace {

// Steps below 1 are turned away before the index is formed: step 0 would otherwise read far
// outside the vector. An entry that isn't a list also gives no texts.
std::vector<std::string> textsOf(const gx::ValueVector& all, int step)
{
    std::vector<std::string> texts;
    if (step < 1 || static_cast<size_t>(step) > all.size())
        return texts;
    const gx::Value& entry = all[static_cast<size_t>(step - 1)];
    if (entry.getType() != gx::Value::Type::VECTOR)
        return texts;
    for (const gx::Value& text : entry.asValueVector())
        texts.push_back(text.asString());
    return texts;
}

}  // namespace

// The rectangle starts at its corner while the marker keeps its centre: centre (100, 60) and size
// 40 by 20 give the origin (80, 50).
gx::Rect StepMarker::area() const
{
    return gx::Rect(point.x - size.width / 2, point.y - size.height / 2, size.width, size.height);
}

std::vector<std::string> LessonSteps::location(int step) const
{
    return textsOf(locations, step);
}

StepAnimation LessonSteps::animation(int step) const
{
    return LessonData::animationOf(animations, step);
}

// The fallback of 20 lies below the 21 from which stepMarkers draws a bar, so a step without a
// width gets stars.
int LessonSteps::width(int step) const
{
    if (step < 1 || static_cast<size_t>(step) > widths.size())
        return 20;
    return widths[static_cast<size_t>(step - 1)].asInt();
}

// Looks at the step before `step`. A lone "ctrl" holds, but "ctrl" with "c" doesn't, while "shift"
// then "alt" holds whatever follows them.
bool holdsModifier(const gx::ValueVector& locations, int step)
{
    const std::vector<std::string> keys = textsOf(locations, step - 1);
    if (keys.size() == 1)
        return keys[0] == "ctrl" || keys[0] == "shift" || keys[0] == "alt";
    return keys.size() >= 2 && keys[0] == "shift" && keys[1] == "alt";
}

// The row is read from step 1's animation whichever step is asked about, so a later step's keyPosX
// has no effect.
int lessonKeyRowX(const TipScreen& screen, const gx::ValueVector& animations)
{
    return keyRowXFor(screen, LessonData::animationOf(animations, 1).integer("keyPosX"));
}

// The order of the cases matters: "double" and "long" are words in the first place, not points,
// and key names must be caught before the width and star cases read the strings as coordinates.
std::vector<StepMarker> stepMarkers(const TipScreen& screen, const LessonSteps& steps, int step)
{
    std::vector<StepMarker> markers;
    const TipBubbleArt& art = tipBubbleFor(screen.visible.width).art;
    const gx::Vec2 scale = screen.scale;
    const auto add = [&markers](StepMarker::Kind kind, int tag, int index, gx::Vec2 point, gx::Size size) {
        StepMarker m;
        m.kind = kind;
        m.tag = tag;
        m.index = index;
        m.point = point;
        m.size = size;
        markers.push_back(m);
    };
    // Each axis has its own scale. The layer's offset is left out because markers are placed
    // inside the layer.
    const auto toLayer = [&scale](const std::string& text) {
        const gx::Vec2 p = gx::pointFromString(text);
        return gx::Vec2(p.x * scale.x, p.y * scale.y);
    };
    const gx::Size star(art.star, art.star);
    const int keyRowX = lessonKeyRowX(screen, steps.animations);
    // Key caps 1 to `count`, drawn by the nodes from `firstTag` on, where
    // those nodes draw none yet.
    const auto addKeys = [&](size_t count, int firstTag) {
        for (int i = 0; i < static_cast<int>(count) && i < PlayerTags::kKeyButtons; ++i) {
            // Several held steps can ask for the same cap, and this check keeps it to one marker
            // for each node.
            const bool shown = std::any_of(markers.begin(), markers.end(),
                                           [&](const StepMarker& m) { return m.tag == firstTag + i; });
            if (!shown)
                add(StepMarker::Kind::Key, firstTag + i, i, keyCapCentre(screen, keyRowX, i),
                    gx::Size(art.keyWidth, art.keyHeight));
        }
    };

    const std::vector<std::string> place = steps.location(step);
    if (place.empty()) {
        // Nothing to touch.
    } else if (place[0] == "double" || place[0] == "long") {
        if (place.size() > 1)
            add(StepMarker::Kind::Star, PlayerTags::kFirstStarTag, 0, toLayer(place[1]), star);
    } else if (Global::isKeyName(place[0])) {
        addKeys(place.size(), PlayerTags::kKeyTag);
    } else if (steps.width(step) >= 21) {
        // The list isn't empty here, so taking 1 away can't wrap below zero. Points beyond the
        // last marker node are ignored.
        const size_t last = std::min<size_t>(place.size(), PlayerTags::kMarkers) - 1;
        add(StepMarker::Kind::Bar, PlayerTags::kBarTag, static_cast<int>(last), toLayer(place[last]),
            gx::Size(static_cast<float>(steps.width(step)) * scale.x, art.barHeight));
    } else if (!steps.animation(step).flag("isTip")) {
        for (int i = 0; i < static_cast<int>(place.size()) && i < PlayerTags::kMarkers; ++i) {
            const int tag = PlayerTags::kFirstStarTag + i;
            // The tenth point takes the bar's node, drawn at its own size.
            const gx::Size size = tag == PlayerTags::kBarTag ? gx::Size(art.barWidth, art.barHeight) : star;
            add(StepMarker::Kind::Star, tag, i, toLayer(place[static_cast<size_t>(i)]), size);
        }
    }
    // The caps of a held modifier stay up as they were left, pressed, as
    // long as each step before holds one.
    for (int held = step; holdsModifier(steps.locations, held); --held)
        addKeys(textsOf(steps.locations, held - 1).size(), PlayerTags::kPressedKeyTag);
    return markers;
}
