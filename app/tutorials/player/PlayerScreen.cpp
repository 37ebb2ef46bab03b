/*
 * Works out which part of the screen a lesson leaves free for explanations, and where its row of
 * key caps stands. TipScreen::of gathers the lesson and the screen's scale and offset, asks
 * playerScreenBars which bars cover the edges, and has screenLessBars cut them off. The key
 * functions take the finished TipScreen and turn design positions into screen points.
 */
#include "tutorials/player/PlayerScreen.h"

#include <algorithm>

#include "core/DesignWidths.h"
#include "core/Global.h"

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
// Width 0 marks the fallback row, which playerScreenBars tests to tell it from a listed width.
const TabletBarRow kOtherTablet = {0, 0, 0, 202, 0, true};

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
    // Comes last because playerScreenBars reads the lesson, the size, the scale and the offset set
    // above.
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
        // A full-width bar trims the bottom or the top, a narrower one the left or the right. On
        // 2224 x 1668, bars of 205 below and 210 above leave y 205 to 1458, a height of 1253. With
        // no bars the whole screen is free.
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
        // On a width not in the table, a downloaded lesson's lower bar is as high as the content's
        // own offset, cut to whole units.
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
        // A positive position from the caller wins, but just for downloaded lessons; the others
        // ignore keyPosX.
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

gx::Vec2 keyCapCentre(const TipScreen& screen, int keyRowX, int index)
{
    // Both the row's start and the spacing are scaled. At scale 1 and width 1334, a row at 720
    // puts the cap with index 2 at 720 + 2 * 120 = 960, y 150.
    const float spacing = screen.visible.width >= 1792 ? 130.0f : 120.0f;
    return gx::Vec2(screen.scale.x * static_cast<float>(keyRowX) + spacing * screen.scale.x * static_cast<float>(index),
                    screen.scale.y * 150.0f);
}
