/*
 * Looks up the player's measurements by design width in two constant tables, one for the whole
 * layout and one for the band on wide phones. A layout starts as a copy of its table row, and the
 * tip bubble's own table then supplies the tip text's font and box. The content offset comes from
 * Global instead, so it can differ from the band's x: at 2688 they are 244 and 246.
 */
#include "tutorials/player/PlayerLayout.h"

#include "core/DesignWidths.h"
#include "core/Global.h"
#include "tutorials/player/TipBubble.h"

namespace {

// Values fill PlayerLayout's fields by position, so reordering the fields there shifts every row.
// The rows stop at mailY; the three tip fields keep their defaults until forWidth sets them. The
// first row must stay the 1334 one, as it is also the fallback.
const PlayerLayout kPlayerRows[] = {
    // width, slider length/height, message font, band height, next font, bar, panel,
    // slider, exit, knob, share, tip, mode, mail
    {1334, 720, 54, 22, 36, 30, 96, 140, 120, 651, 60, 691, 120, 679, 930, 691, 1040, 691, 1150, 691, 1260, 691},
    {1792, 750, 60, 28, 60, 36, 120, 160, 330, 715, 240, 768, 340, 745, 1180, 768, 1300, 768, 1420, 768, 1540, 768},
    {2208, 1220, 80, 32, 60, 48, 160, 220, 200, 1088, 100, 1148, 240, 1128, 1580, 1148, 1750, 1148, 1920, 1148, 2090,
     1148},
    {2436, 1090, 80, 32, 60, 48, 160, 220, 410, 978, 310, 1038, 450, 1018, 1610, 1038, 1780, 1038, 1950, 1038, 2120,
     1038},
    {2532, 1140, 80, 32, 60, 48, 160, 220, 410, 1023, 310, 1083, 450, 1063, 1660, 1083, 1830, 1083, 2000, 1083, 2170,
     1083},
    {2688, 1150, 80, 35, 60, 48, 160, 220, 480, 1088, 360, 1155, 520, 1131, 1790, 1155, 1960, 1155, 2130, 1155, 2300,
     1155},
    {2048, 1100, 80, 32, 60, 44, 160, 232, 192, 1376, 92, 1440, 232, 1418, 1432, 1440, 1592, 1440, 1752, 1440, 1912,
     1440},
    {2224, 1220, 80, 32, 60, 44, 160, 232, 230, 1512, 120, 1576, 272, 1554, 1600, 1576, 1764, 1576, 1928, 1576, 2092,
     1576},
    {2266, 1220, 80, 32, 60, 44, 132, 224, 230, 1330, 120, 1400, 272, 1370, 1600, 1400, 1764, 1400, 1928, 1400, 2092,
     1400},
    {2388, 1380, 80, 32, 60, 44, 160, 232, 230, 1512, 120, 1576, 272, 1554, 1760, 1576, 1924, 1576, 2088, 1576, 2252,
     1576},
};

// Wide phones: the band's width and its x.
struct WidePhoneRow {
    int width;
    float band;
    float bandX;
};
// At 1792 the band covers 161 to 1631, which leaves 161 on the right too.
const WidePhoneRow kWidePhones[] = {{2436, 1996, 220}, {2532, 2092, 220}, {1792, 1470, 161}, {2688, 2200, 246}};
const WidePhoneRow kNotWide = {0, 0, 0};

}  // namespace

PlayerLayout PlayerLayout::forWidth(float designWidth, bool downloaded)
{
    PlayerLayout row = rowForWidth(kPlayerRows, designWidth, kPlayerRows[0]);
    const TipBubbleRow& tip = tipBubbleFor(designWidth);
    row.tipFont = tip.fontFor(downloaded);
    row.tipBoxWidth = tip.boxWidth;
    row.tipBoxHeight = tip.boxHeight;
    return row;
}

float PlayerLayout::contentOffsetX(float designWidth)
{
    return Global::contentLayerOffsetFor(designWidth).x;
}

float PlayerLayout::bandWidth(float designWidth, float visibleWidth)
{
    // A width of 0 marks the fallback row, so an unlisted design width gets the visible width.
    const WidePhoneRow& row = rowForWidth(kWidePhones, designWidth, kNotWide);
    return row.width != 0 ? row.band : visibleWidth;
}

float PlayerLayout::bandX(float designWidth)
{
    // No check is needed here: the fallback row's x is already 0.
    return rowForWidth(kWidePhones, designWidth, kNotWide).bandX;
}
