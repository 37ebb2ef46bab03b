// The lesson players' tip bubble by design width: the text label's font and
// box, the four bubble images' offsets from their target and the label's
// place in each, the automatic choice's thresholds, the tip button's
// offsets, and the sizes the bubble images and the button are drawn to. The
// players place the bubble from it, the art generator draws the bubbles and
// the button to its sizes and the resource check lays every explanation out
// in it; header only, so that the tools read it without the application.
//
// The label's box is as wide as the narrowest bubble body allows (the
// bubbles that lie left of their target end near it, so that they neither
// cover it nor leave the screen) and as high as the lowest label place
// allows, the label being centred on its place; the text shrinks, by whole
// sizes, until it fits the box. On a step that shows the button the text
// keeps above the button's top instead.
#pragma once

#include <cmath>

#include "core/DesignWidths.h"

// One bubble image as it is drawn, y up, in units of its canvas: the
// canvas, the body (a rectangle from bodyX, bodyY, bodyWidth wide and the
// art's bodyHeight high, its corners rounded) and the tail's three points,
// its base's two and its tip (all zero where the body lies over its
// target's x, with no room for a tail under it).
struct TipBubbleShape {
    float width;
    float height;
    float bodyX;
    float bodyY;
    float bodyWidth;
    float tail[3][2];

    bool hasTail() const { return tail[0][0] != tail[2][0] || tail[0][1] != tail[2][1]; }
};

// The bubble images and the button of one sheet size: the height of every
// bubble's body (which starts at the image's bottom), the size of the
// button's background, the room the body leaves right of the label's box,
// and the four images (tip, tip2, tip3, tip4). Besides, the size of what the
// players draw on a step's target, which a bubble must leave in sight: the
// target star, the target bar's image (stretched to its row's width) and a
// key cap.
struct TipBubbleArt {
    float bodyHeight;
    float buttonWidth;
    float buttonHeight;
    float padding;
    TipBubbleShape shapes[4];
    float star;
    float barWidth;
    float barHeight;
    float keyWidth;
    float keyHeight;

    // The outline reaches this far out of the body's and the tail's paths,
    // which are drawn this far inside the body's rectangle; the body's
    // corners are rounded by cornerRadius() inside, and by that plus
    // outline() outside.
    float outline() const { return bodyHeight / 120; }
    float cornerRadius() const { return bodyHeight * 0.08f; }
};

inline constexpr TipBubbleArt kTipArt1334 = {168,
                                             100,
                                             28,
                                             6,
                                             {{473, 210, 12, 0, 459, {{24, 160}, {64, 160}, {2, 206}}},
                                              {474, 170, 24, 0, 448, {{30, 18}, {30, 56}, {2, 2}}},
                                              {440, 210, 0, 0, 438, {{340, 160}, {380, 160}, {404, 206}}},
                                              {436, 170, 0, 0, 436, {}}},
                                             44,
                                             64,
                                             30,
                                             104,
                                             96};
inline constexpr TipBubbleArt kTipArt1792 = {224,
                                             130,
                                             44,
                                             8,
                                             {{585, 290, 16, 0, 567, {{30, 214}, {80, 214}, {2, 286}}},
                                              {584, 230, 30, 0, 552, {{36, 22}, {36, 70}, {2, 2}}},
                                              {560, 290, 0, 0, 542, {{460, 214}, {510, 214}, {556, 286}}},
                                              {560, 230, 0, 0, 542, {{514, 22}, {514, 70}, {556, 2}}}},
                                             50,
                                             70,
                                             34,
                                             120,
                                             110};
inline constexpr TipBubbleArt kTipArtHd = {282,
                                           160,
                                           54,
                                           10,
                                           {{780, 350, 20, 0, 758, {{34, 280}, {94, 280}, {2, 346}}},
                                            {778, 300, 36, 0, 740, {{42, 26}, {42, 86}, {2, 2}}},
                                            {730, 350, 0, 0, 730, {{570, 280}, {630, 280}, {686, 346}}},
                                            {732, 300, 0, 0, 730, {}}},
                                           70,
                                           100,
                                           46,
                                           160,
                                           148};

// An explanation may shrink to this share of its table font and no further:
// the resource check refuses a text that fits its bubble only below it.
inline constexpr float kTipSmallestShare = 0.75f;

inline int smallestTipFont(float font)
{
    return static_cast<int>(std::ceil(font * kTipSmallestShare));
}

// One design width's bubble. The label's box (width x height, centred on
// the label's place). Per image (tip, tip2, tip3, tip4): the offset from the
// target (the bubble is placed at target - offset) and the text label's
// place in the bubble (its left end and its middle: the label is anchored
// at (0, 0.5)). The automatic choice's thresholds are d x u (height) and
// d x e (width), u < 0 meaning 300 in course 2 and 460 otherwise. The
// button's background and label are placed from the text label's place.
struct TipBubbleRow {
    int width;
    float font;
    float downloadedFont;  // the downloaded-lesson player's
    float boxWidth;
    float boxHeight;
    float offset[4][2];
    float label[4][2];
    float d;
    float u;
    float e;
    float buttonBackground[2];
    float buttonLabel[2];
    TipBubbleArt art;

    float fontFor(bool downloaded) const { return downloaded ? downloadedFont : font; }
    // How far the button's top lies below the label's middle.
    float buttonTopDrop() const { return -buttonBackground[1] - art.buttonHeight; }
    // How high the text may be on a step that shows the button: from the
    // top of the box down to the button's top.
    float roomAboveButton() const { return boxHeight / 2 + buttonTopDrop(); }
};

inline constexpr TipBubbleRow kTipBubbleRows[] = {
    {2048, 36, 34, 688, 262, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2224, 37, 37, 688, 262, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2266, 37, 37, 688, 262, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2388, 37, 37, 688, 262, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2688, 37, 35, 688, 262, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}},
     {{80, 138}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 521, {418, -122}, {420, -166}, kTipArtHd},
    {2436, 37, 37, 688, 262, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 545, {418, -124}, {420, -168}, kTipArtHd},
    {2532, 37, 37, 688, 262, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, 400, 545, {416, -122}, {418, -166}, kTipArtHd},
    {2208, 37, 35, 688, 262, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}},
     {{80, 140}, {78, 136}, {32, 140}, {32, 142}}, 2, -1, 765, {416, -122}, {418, -166}, kTipArtHd},
    {1792, 28, 28, 514, 206, {{-58, 290}, {-48, -14}, {560, 290}, {560, -20}},
     {{61, 110}, {60, 112}, {20, 112}, {20, 112}}, 2, 200, 504, {336, -98}, {338, -134}, kTipArt1792},
    {1334, 22, 22, 416, 150, {{-40, 210}, {-40, -10}, {406, 222}, {402, -10}},
     {{49, 81}, {50, 84}, {16, 80}, {15, 84}}, 1, -1, 799, {240, -72}, {242, -101}, kTipArt1334},
    {1136, 22, 22, 416, 124, {{-40, 175}, {-25, 0}, {360, 185}, {360, -5}},
     {{41, 69}, {41, 69}, {17, 67}, {17, 70}}, 1, -1, 765, {206, -60}, {207, -82}, kTipArt1334},
};
// Any other width.
inline constexpr TipBubbleRow kOtherTipBubble = {0, 22, 22, 416, 126, {{-29, 175}, {-24, 0}, {340, 175}, {345, -10}},
                                                 {{40, 70}, {39, 68}, {16, 70}, {16, 71}}, 1, -1, 765, {173, -46},
                                                 {174, -67}, kTipArt1334};

// The row of a design width.
inline const TipBubbleRow& tipBubbleFor(float designWidth)
{
    return rowForWidth(kTipBubbleRows, designWidth, kOtherTipBubble);
}
