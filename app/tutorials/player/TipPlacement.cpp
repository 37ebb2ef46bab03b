#include "tutorials/player/TipPlacement.h"

#include <algorithm>

#include "core/Global.h"
#include "foundation/StringUtils.h"
#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/StepAnimation.h"

namespace {

// The image a bubble drawn above its anchor takes to stand below it: "tip.png"
// for "tip2.png", "tip3.png" for "tip4.png"; -1 for the images already below.
constexpr int kBelow[4] = {-1, 0, -1, 2};

gx::Rect moved(const gx::Rect& r, gx::Vec2 by)
{
    return gx::Rect(r.origin + by, r.size);
}

// The smallest rectangle holding both (an empty one holds nothing).
gx::Rect unite(const gx::Rect& a, const gx::Rect& b)
{
    if (b.size.width <= 0 || b.size.height <= 0)
        return a;
    const float left = std::min(a.getMinX(), b.getMinX());
    const float bottom = std::min(a.getMinY(), b.getMinY());
    return gx::Rect(left, bottom, std::max(a.getMaxX(), b.getMaxX()) - left,
                    std::max(a.getMaxY(), b.getMaxY()) - bottom);
}

// How far the span [start, end] must move to lie in [low, high]: not at all
// when it does; onto `low` when it is longer than the room.
float shiftInto(float start, float end, float low, float high)
{
    if (start < low || end - start > high - low)
        return low - start;
    if (end > high)
        return high - end;
    return 0.0f;
}

// The parts of a bubble at `position` (layer units, before it rises).
TipPlace partsAt(const TipChoice& choice, gx::Vec2 position, const TipBubbleRow& row, bool withButton)
{
    TipPlace place;
    place.choice = choice;
    place.position = position;
    const gx::Vec2 risen = position + gx::Vec2(0, kTipRise);
    const TipBubbleShape& shape = row.art.shapes[choice.image];
    place.bubble = gx::Rect(risen, gx::Size(shape.width, shape.height));
    place.box = gx::Rect(risen.x + choice.label.x, risen.y + choice.label.y - row.boxHeight / 2, row.boxWidth,
                         row.boxHeight);
    if (withButton)
        place.button = gx::Rect(risen + choice.label + gx::Vec2(row.buttonBackground[0], row.buttonBackground[1]),
                                gx::Size(row.art.buttonWidth, row.art.buttonHeight));
    return place;
}

// The body of bubble image `image` drawn with its bottom left at `origin`.
gx::Rect bodyOf(const TipBubbleArt& art, int image, gx::Vec2 origin)
{
    const TipBubbleShape& shape = art.shapes[image];
    return gx::Rect(origin.x + shape.bodyX, origin.y + shape.bodyY, shape.bodyWidth, art.bodyHeight);
}

gx::Rect whole(const TipPlace& place)
{
    return unite(unite(place.bubble, place.box), place.button);
}

}  // namespace

bool tipRequestFor(const TipScreen& screen, const LessonSteps& steps, int step, TipRequest* request)
{
    const std::vector<std::string> place = steps.location(step);
    if (place.empty())
        return false;
    const StepAnimation a = steps.animation(step);
    request->markers = stepMarkers(screen, steps, step);
    const bool isTip = a.flag("isTip");
    const int placement = a.integer("tipPosType");
    const gx::Vec2 scale = screen.scale;
    const auto toScreen = [&scale](gx::Vec2 p) { return gx::Vec2(p.x * scale.x, p.y * scale.y); };
    request->isTip = isTip;
    request->keyStep = false;
    request->placement = placement;
    if (place[0] == "double" || place[0] == "long") {
        request->anchor = toScreen(gx::pointFromString(place.size() > 1 ? place[1] : std::string()));
        return true;
    }
    if (Global::isKeyName(place[0])) {
        request->anchor = toScreen(gx::Vec2(static_cast<float>(keyRowXFor(screen, a.integer("keyPosX"))),
                                            screen.visible.width >= 2048 ? 200.0f : 180.0f));
        request->keyStep = true;
        return true;
    }
    const gx::Vec2 first = gx::pointFromString(place[0]);
    const gx::Vec2 p = toScreen(first);
    if (!isTip) {
        if (screen.downloaded && a.flag("isTipHidden"))
            return false;
        request->anchor = p;
        return true;
    }
    if (!screen.downloaded) {
        request->anchor = gx::Vec2(470.0f * scale.x, p.y - 10.0f);
        request->placement = 4;
        return true;
    }
    if (a.text("aniType") == "codeCursor" || first.x == 700.0f) {
        request->anchor = toScreen(a.point("location"));
        return true;
    }
    gx::Vec2 anchor = p;
    int kind = placement;
    switch (screen.course) {
    case 1:
        break;
    case 3: {
        anchor.x = scale.x * (a.integer("posXFrom") < 301 ? 240.0f : 340.0f);
        gx::ValueVector pieces;
        const int parts = Global::splitString(a.text("toPercents"), ",", pieces);
        if (parts == 2 && placement == 2)
            anchor.y -= 20.0f;
        else if (placement == 4)
            anchor.x = scale.x * 480.0f;
        break;
    }
    case 5:
        anchor.x = scale.x * 460.0f;
        kind = 4;
        break;
    default:
        anchor.x = scale.x * (placement == 4 ? 480.0f : 340.0f);
        break;
    }
    request->anchor = anchor;
    request->placement = kind;
    return true;
}

gx::Vec2 adjustedTipTarget(int course, bool isTip, gx::Vec2 target)
{
    if (!isTip || course == 4)
        return target;
    if (target.x == 277)
        return gx::Vec2(377, target.y - 20);
    if (target.x == 250)
        return gx::Vec2(360, target.y - 20);
    return target;
}

const char* tipImageName(int image)
{
    static const char* const kImages[4] = {"tip.png", "tip2.png", "tip3.png", "tip4.png"};
    return kImages[image];
}

const char* TipChoice::name() const
{
    return tipImageName(image);
}

namespace {

TipChoice choiceOf(const TipBubbleRow& row, int image)
{
    TipChoice choice;
    choice.image = image;
    choice.offset = gx::Vec2(row.offset[image][0], row.offset[image][1]);
    choice.label = gx::Vec2(row.label[image][0], row.label[image][1]);
    return choice;
}

}  // namespace

TipChoice chooseTipImage(float designWidth, int course, gx::Vec2 target, bool keyStep, int placement,
                         gx::Vec2 designScale)
{
    const TipBubbleRow& row = tipBubbleFor(designWidth);
    const float u = row.u < 0 ? (course == 2 ? 300.0f : 460.0f) : row.u;
    const int x = static_cast<int>(target.x);
    const int y = static_cast<int>(target.y);
    int image = 0;
    switch (placement) {
    case 1:
        image = 1;
        break;
    case 2:
        image = (y <= 269 && designWidth >= 1792) || (y <= 299 && designWidth >= 2208) ? 1 : 0;
        break;
    case 3:
        image = 2;
        break;
    case 4:
        image = 3;
        break;
    default:
        if (x == static_cast<int>(designScale.x * 377))
            image = 3;
        else if (x == static_cast<int>(designScale.y * 738))
            image = 0;
        else if (keyStep)
            image = 1;
        else if (static_cast<float>(y) < row.d * u)
            image = static_cast<float>(x) > row.d * row.e ? 3 : 1;
        else
            image = static_cast<float>(x) > row.d * row.e ? 2 : 0;
        break;
    }
    return choiceOf(row, image);
}

gx::Rect tipRoom(const TipScreen& screen)
{
    return moved(screen.free, -screen.layerOffset);
}

namespace {

// How far apart two rectangles lie (0 when they meet).
float distanceBetween(const gx::Rect& a, const gx::Rect& b)
{
    const float dx = std::max({0.0f, a.getMinX() - b.getMaxX(), b.getMinX() - a.getMaxX()});
    const float dy = std::max({0.0f, a.getMinY() - b.getMaxY(), b.getMinY() - a.getMaxY()});
    return std::sqrt(dx * dx + dy * dy);
}

// How far the point lies from the segment [a, b].
float distanceToSegment(gx::Vec2 p, gx::Vec2 a, gx::Vec2 b)
{
    const gx::Vec2 ab = b - a;
    const float length = ab.dot(ab);
    const float t = length > 0 ? std::max(0.0f, std::min(1.0f, (p - a).dot(ab) / length)) : 0.0f;
    return p.distance(a + ab * t);
}

// How far apart the triangle and the rectangle lie (0 when they meet: no
// axis of either separates them).
float distanceBetween(const gx::Vec2 (&triangle)[3], const gx::Rect& r)
{
    const gx::Vec2 corners[4] = {{r.getMinX(), r.getMinY()}, {r.getMaxX(), r.getMinY()},
                                 {r.getMaxX(), r.getMaxY()}, {r.getMinX(), r.getMaxY()}};
    const auto separates = [&](gx::Vec2 axis) {
        float t0 = 1e30f, t1 = -1e30f, c0 = 1e30f, c1 = -1e30f;
        for (const gx::Vec2& p : triangle) {
            t0 = std::min(t0, p.dot(axis));
            t1 = std::max(t1, p.dot(axis));
        }
        for (const gx::Vec2& p : corners) {
            c0 = std::min(c0, p.dot(axis));
            c1 = std::max(c1, p.dot(axis));
        }
        return t1 < c0 || c1 < t0;
    };
    bool apart = separates(gx::Vec2(1, 0)) || separates(gx::Vec2(0, 1));
    for (int i = 0; i < 3 && !apart; ++i) {
        const gx::Vec2 edge = triangle[(i + 1) % 3] - triangle[i];
        apart = separates(gx::Vec2(-edge.y, edge.x));
    }
    if (!apart)
        return 0.0f;
    // Apart, two convex shapes are nearest where a corner of one meets an
    // edge of the other.
    float nearest = 1e30f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            nearest = std::min(nearest, distanceToSegment(triangle[i], corners[j], corners[(j + 1) % 4]));
            nearest = std::min(nearest, distanceToSegment(corners[j], triangle[i], triangle[(i + 1) % 3]));
        }
    return nearest;
}

}  // namespace

bool tipBubbleTouches(const TipBubbleArt& art, int image, gx::Vec2 origin, const gx::Rect& area)
{
    const TipBubbleShape& shape = art.shapes[image];
    // The body: its rectangle with the corners rounded, as the rectangle
    // shrunk by the corners' radius and widened by it in every direction.
    const float radius = art.cornerRadius() + art.outline();
    const gx::Rect body = bodyOf(art, image, origin);
    const gx::Rect core(body.getMinX() + radius, body.getMinY() + radius, body.size.width - 2 * radius,
                        body.size.height - 2 * radius);
    if (distanceBetween(core, area) < radius)
        return true;
    if (!shape.hasTail())
        return false;
    // The tail with its outline.
    gx::Vec2 tail[3];
    for (int i = 0; i < 3; ++i)
        tail[i] = origin + gx::Vec2(shape.tail[i][0], shape.tail[i][1]);
    return distanceBetween(tail, area) < art.outline();
}

namespace {

// What a bubble must leave in sight: the whole of each target it would
// hide (`entire`) or only the point, and the point of every other one.
std::vector<gx::Rect> areasToClear(const TipBubbleArt& art, const TipPlace& place,
                                   const std::vector<StepMarker>& targets, bool entire)
{
    std::vector<gx::Rect> areas;
    for (const StepMarker& target : targets) {
        const gx::Rect point(target.point, gx::Size::ZERO);
        const bool hidden = tipBubbleTouches(art, place.choice.image, place.bubble.origin, point);
        areas.push_back(hidden && entire ? target.area() : point);
    }
    return areas;
}

bool clears(const TipBubbleArt& art, const TipPlace& place, const std::vector<gx::Rect>& areas)
{
    for (const gx::Rect& area : areas)
        if (tipBubbleTouches(art, place.choice.image, place.bubble.origin, area))
            return false;
    return true;
}

// Where a bubble may stand for one target and screen: the table's row, the
// room it must lie in, and the parts of a bubble of an image at a place.
struct Placer {
    const TipBubbleRow& row;
    gx::Vec2 target;
    gx::Rect room;
    bool withButton;

    const TipBubbleArt& art() const { return row.art; }

    TipPlace at(const TipChoice& choice, gx::Vec2 position) const
    {
        return partsAt(choice, position, row, withButton);
    }
    // Where the image's offset puts it.
    TipPlace beside(int image) const
    {
        const TipChoice choice = choiceOf(row, image);
        return at(choice, gx::Vec2(static_cast<float>(static_cast<int>(target.x)) - choice.offset.x,
                                   static_cast<float>(static_cast<int>(target.y)) - choice.offset.y));
    }
    bool fits(const TipPlace& place) const { return liesInside(whole(place), room); }

    // The chosen image where its offset puts it, else turned below its
    // anchor, else moved the least, to lie inside the room.
    TipPlace onScreen(int image) const
    {
        TipPlace place = beside(image);
        if (fits(place))
            return place;
        if (kBelow[image] >= 0 && fits(beside(kBelow[image]))) {
            place = beside(kBelow[image]);
        } else {
            const gx::Rect all = whole(place);
            const gx::Vec2 by(shiftInto(all.getMinX(), all.getMaxX(), room.getMinX(), room.getMaxX()),
                              -shiftInto(-all.getMaxY(), -all.getMinY(), -room.getMaxY(), -room.getMinY()));
            place = at(place.choice, place.position + by);
        }
        place.moved = true;
        return place;
    }

    // Another image beside the anchor that fits and leaves the areas clear,
    // the nearest to `from` first.
    bool otherImage(const TipPlace& from, const std::vector<gx::Rect>& areas, TipPlace* out) const
    {
        bool found = false;
        for (int image = 0; image < 4; ++image) {
            const TipPlace other = beside(image);
            if (image == from.choice.image || !fits(other) || !clears(art(), other, areas))
                continue;
            if (!found || other.position.distanceSquared(from.position) < out->position.distanceSquared(from.position))
                *out = other;
            found = true;
        }
        return found;
    }

    // The least move of `from` that fits and leaves the areas clear: among
    // the shifts that take its image, its body or its tail just past an
    // area or all of it against an edge of the room, alone or one along
    // each axis.
    bool leastMove(const TipPlace& from, const std::vector<gx::Rect>& areas, TipPlace* out) const
    {
        const TipBubbleShape& shape = art().shapes[from.choice.image];
        const gx::Vec2 o = from.bubble.origin;
        std::vector<gx::Rect> parts = {from.bubble, bodyOf(art(), from.choice.image, o)};
        if (shape.hasTail()) {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const auto& p : shape.tail) {
                x0 = std::min(x0, p[0]);
                x1 = std::max(x1, p[0]);
                y0 = std::min(y0, p[1]);
                y1 = std::max(y1, p[1]);
            }
            parts.emplace_back(o.x + x0, o.y + y0, x1 - x0, y1 - y0);
        }
        const float e = art().outline() + 1.0f;
        const gx::Rect all = whole(from);
        std::vector<float> dxs = {0.0f, std::ceil(room.getMinX() - all.getMinX()),
                                  std::floor(room.getMaxX() - all.getMaxX())};
        std::vector<float> dys = {0.0f, std::ceil(room.getMinY() - all.getMinY()),
                                  std::floor(room.getMaxY() - all.getMaxY())};
        for (const gx::Rect& area : areas) {
            for (const gx::Rect& part : parts) {
                dxs.push_back(std::floor(area.getMinX() - part.getMaxX() - e));
                dxs.push_back(std::ceil(area.getMaxX() - part.getMinX() + e));
                dys.push_back(std::floor(area.getMinY() - part.getMaxY() - e));
                dys.push_back(std::ceil(area.getMaxY() - part.getMinY() + e));
            }
        }
        const auto works = [&](gx::Vec2 by, TipPlace* place) {
            *place = at(from.choice, from.position + by);
            return fits(*place) && clears(art(), *place, areas);
        };
        bool found = false;
        gx::Vec2 best;
        TipPlace place;
        for (float dx : dxs) {
            for (float dy : dys) {
                const gx::Vec2 by(dx, dy);
                if ((!found || by.dot(by) < best.dot(best)) && works(by, &place)) {
                    *out = place;
                    best = by;
                    found = true;
                }
            }
        }
        // The shifts above keep a margin past each edge: take back what of
        // it the bubble does not need, a unit at a time.
        for (bool shorter = found; shorter;) {
            shorter = false;
            const gx::Vec2 back(best.x > 0 ? -1.0f : best.x < 0 ? 1.0f : 0.0f,
                                best.y > 0 ? -1.0f : best.y < 0 ? 1.0f : 0.0f);
            for (const gx::Vec2& step : {back, gx::Vec2(back.x, 0), gx::Vec2(0, back.y)}) {
                if (step.isZero() || !works(best + step, &place))
                    continue;
                *out = place;
                best += step;
                shorter = true;
                break;
            }
        }
        return found;
    }
};

}  // namespace

TipPlace placeTip(const TipScreen& screen, gx::Vec2 target, bool keyStep, int placement, bool withButton,
                  const std::vector<StepMarker>& targets)
{
    const float width = screen.visible.width;
    const Placer placer{tipBubbleFor(width), target, tipRoom(screen), withButton};
    const TipChoice choice = chooseTipImage(width, screen.course, target, keyStep, placement, screen.scale);
    const TipPlace onScreen = placer.onScreen(choice.image);
    const TipBubbleArt& art = placer.art();
    if (clears(art, onScreen, areasToClear(art, onScreen, targets, false)))
        return onScreen;

    // Clear of the targets it would hide: another image beside the anchor,
    // else the least move of this one; those targets whole in sight, else
    // at least their points.
    for (const bool entire : {true, false}) {
        const std::vector<gx::Rect> areas = areasToClear(art, onScreen, targets, entire);
        TipPlace clear;
        if (placer.otherImage(onScreen, areas, &clear) || placer.leastMove(onScreen, areas, &clear)) {
            clear.moved = true;
            return clear;
        }
    }
    // Nowhere on the screen leaves them in sight.
    return onScreen;
}

bool liesInside(const gx::Rect& r, const gx::Rect& room)
{
    return r.getMinX() >= room.getMinX() && r.getMaxX() <= room.getMaxX() && r.getMinY() >= room.getMinY() &&
           r.getMaxY() <= room.getMaxY();
}

gx::Rect tipTextRect(const gx::Rect& box, gx::Size textSize, bool fromTop)
{
    const float y = fromTop ? box.getMaxY() - textSize.height : box.getMidY() - textSize.height / 2;
    return gx::Rect(box.getMinX(), y, textSize.width, textSize.height);
}
