#include "tutorials/player/TipPlacement.h"

#include <algorithm>

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "foundation/StringUtils.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/StepAnimation.h"

namespace {

// Tablet bars over the margins the content layer leaves: bottom y and
// height, top height (the bottom height sy x 100 when `scaledBottom`).
struct TabletBarRow {
    int width;
    float bottomY;
    float bottom;
    float top;
    float topY;  // 0: at the top edge
    bool scaledBottom;
};
const TabletBarRow kTabletBars[] = {
    {2388, 0, 161, 162, 0, false},
    {2266, -50, 156, 156, 1380, false},
    {2224, 0, 205, 210, 0, false},
};
const TabletBarRow kOtherTablet = {0, 0, 0, 202, 0, true};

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
TipPlace partsAt(const TipChoice& choice, gx::Vec2 position, const TipBubbleRow& row, const gx::Size& image,
                 bool withButton)
{
    TipPlace place;
    place.choice = choice;
    place.position = position;
    const gx::Vec2 risen = position + gx::Vec2(0, kTipRise);
    place.bubble = gx::Rect(risen, image);
    place.box = gx::Rect(risen.x + choice.label.x, risen.y + choice.label.y - row.boxHeight / 2, row.boxWidth,
                         row.boxHeight);
    if (withButton)
        place.button = gx::Rect(risen + choice.label + gx::Vec2(row.buttonBackground[0], row.buttonBackground[1]),
                                gx::Size(row.art.buttonWidth, row.art.buttonHeight));
    return place;
}

gx::Rect whole(const TipPlace& place)
{
    return unite(unite(place.bubble, place.box), place.button);
}

}  // namespace

TipScreen TipScreen::of(int course, int chapter, int lesson, bool downloaded, gx::Size visible)
{
    TipScreen screen;
    screen.course = course;
    screen.chapter = chapter;
    screen.lesson = lesson;
    screen.downloaded = downloaded;
    screen.visible = visible;
    screen.scale = Global::designScaleFor(visible);
    screen.layerOffset = Global::contentLayerOffsetFor(visible.width);
    screen.free = screenLessBars(visible, playerScreenBars(screen));
    return screen;
}

gx::Rect screenLessBars(gx::Size visible, const std::vector<gx::Rect>& bars)
{
    float left = 0;
    float right = visible.width;
    float bottom = 0;
    float top = visible.height;
    for (const gx::Rect& bar : bars) {
        if (bar.size.width >= visible.width) {
            if (bar.getMinY() <= 0)
                bottom = std::max(bottom, bar.getMaxY());
            else
                top = std::min(top, bar.getMinY());
        } else if (bar.getMinX() <= 0) {
            left = std::max(left, bar.getMaxX());
        } else {
            right = std::min(right, bar.getMinX());
        }
    }
    return gx::Rect(left, bottom, right - left, top - bottom);
}

std::vector<gx::Rect> playerScreenBars(const TipScreen& screen)
{
    const gx::Size& visible = screen.visible;
    if (Global::screenClassFor(visible) == Global::kTablet) {
        const TabletBarRow& row = rowForWidth(kTabletBars, visible.width, kOtherTablet);
        float bottom = row.scaledBottom ? screen.scale.y * 100.0f : row.bottom;
        if (screen.downloaded && row.width == 0)
            bottom = static_cast<float>(static_cast<int>(screen.layerOffset.y));
        return {gx::Rect(0, row.bottomY, visible.width, bottom),
                gx::Rect(0, row.topY != 0 ? row.topY : visible.height - row.top, visible.width, row.top)};
    }
    if (!screen.downloaded)
        return {};
    const bool sideBars =
        screen.course == 1 || (screen.course == 2 && screen.chapter == 8 && screen.lesson == 3);
    const float offset = screen.layerOffset.x;
    if (sideBars && offset > 0 && static_cast<int>(visible.width) != 2208)
        return {gx::Rect(0, 0, offset, visible.height), gx::Rect(visible.width - offset, 0, offset, visible.height)};
    return {};
}

int keyRowXFor(const TipScreen& screen, int keyPosX)
{
    if (screen.downloaded) {
        if (keyPosX > 0)
            return keyPosX;
        return screen.course == 5 && screen.chapter == 1 && screen.lesson == 1 ? 860 : 680;
    }
    if (screen.chapter == 9 && screen.lesson == 25)
        return 400;
    if (screen.chapter == 1 && screen.lesson == 23)
        return 500;
    if (screen.chapter == 1 && screen.lesson == 18)
        return 800;
    return 720;
}

bool tipRequestFor(const TipScreen& screen, const std::vector<std::string>& place, const StepAnimation& a,
                   TipRequest* request)
{
    if (place.empty())
        return false;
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

TipPlace placeTip(const TipScreen& screen, gx::Vec2 target, bool keyStep, int placement, const gx::Size images[4],
                  bool withButton)
{
    const float width = screen.visible.width;
    const TipBubbleRow& row = tipBubbleFor(width);
    const TipChoice choice = chooseTipImage(width, screen.course, target, keyStep, placement, screen.scale);
    const auto at = [&](const TipChoice& c) {
        return gx::Vec2(static_cast<float>(static_cast<int>(target.x)) - c.offset.x,
                        static_cast<float>(static_cast<int>(target.y)) - c.offset.y);
    };
    const gx::Rect room = tipRoom(screen);
    const TipPlace asChosen = partsAt(choice, at(choice), row, images[choice.image], withButton);
    if (liesInside(whole(asChosen), room))
        return asChosen;
    if (kBelow[choice.image] >= 0) {
        const TipChoice below = choiceOf(row, kBelow[choice.image]);
        TipPlace turned = partsAt(below, at(below), row, images[below.image], withButton);
        if (liesInside(whole(turned), room)) {
            turned.moved = true;
            return turned;
        }
    }
    const gx::Rect all = whole(asChosen);
    const gx::Vec2 by(shiftInto(all.getMinX(), all.getMaxX(), room.getMinX(), room.getMaxX()),
                      -shiftInto(-all.getMaxY(), -all.getMinY(), -room.getMaxY(), -room.getMinY()));
    TipPlace shifted = partsAt(choice, asChosen.position + by, row, images[choice.image], withButton);
    shifted.moved = true;
    return shifted;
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
