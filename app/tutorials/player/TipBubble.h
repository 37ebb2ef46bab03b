// The lesson players' tip bubble by design width: the text label's font and
// wrap width, the four bubble images' offsets from their target and the
// label's place in each, the automatic choice's thresholds, the tip button's
// offsets, and the sizes the bubble images and the button are drawn to. The
// players place the bubble from it, the art generator draws the bubbles and
// the button to its sizes and the resource check lays every explanation out
// in it; header only, so that the tools read it without the application.
#pragma once

#include "core/DesignWidths.h"

// The bubble images and the button of one sheet size: the height of every
// bubble's body (which starts at the image's bottom) and the size of the
// button's background.
struct TipBubbleArt {
    float bodyHeight;
    float buttonWidth;
    float buttonHeight;
};

inline constexpr TipBubbleArt kTipArt1334 = {168, 100, 34};
inline constexpr TipBubbleArt kTipArt1792 = {224, 130, 44};
inline constexpr TipBubbleArt kTipArtHd = {290, 160, 54};

// One design width's bubble. Per image (tip, tip2, tip3, tip4): the offset
// from the target (the bubble is placed at target - offset) and the text
// label's place in the bubble (its left end and its middle: the label is
// anchored at (0, 0.5)). The automatic choice's thresholds are d x u (height)
// and d x e (width), u < 0 meaning 300 in course 2 and 460 otherwise. The
// button's background and label are placed from the text label's place.
struct TipBubbleRow {
    int width;
    float font;
    float downloadedFont;  // the downloaded-lesson player's
    float wrapWidth;
    float offset[4][2];
    float label[4][2];
    float d;
    float u;
    float e;
    float buttonBackground[2];
    float buttonLabel[2];
    TipBubbleArt art;

    float fontFor(bool downloaded) const { return downloaded ? downloadedFont : font; }
};

inline constexpr TipBubbleRow kTipBubbleRows[] = {
    {2048, 36, 34, 530, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2224, 37, 37, 530, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2266, 37, 37, 530, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2388, 37, 37, 530, {{-58, 350}, {-48, 0}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 600, {416, -122}, {417, -165}, kTipArtHd},
    {2688, 37, 35, 530, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 138}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 521, {418, -122}, {420, -166}, kTipArtHd},
    {2436, 37, 37, 530, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 545, {418, -124}, {420, -168}, kTipArtHd},
    {2532, 37, 37, 530, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, 400, 545, {416, -122}, {418, -166}, kTipArtHd},
    {2208, 37, 35, 530, {{-58, 350}, {-48, -24}, {680, 350}, {690, -20}}, {{80, 140}, {78, 136}, {32, 140}, {32, 142}},
     2, -1, 765, {416, -122}, {418, -166}, kTipArtHd},
    {1792, 28, 28, 430, {{-58, 290}, {-48, -14}, {560, 290}, {560, -20}}, {{61, 110}, {60, 112}, {20, 112}, {20, 112}},
     2, 200, 504, {336, -98}, {338, -134}, kTipArt1792},
    {1334, 22, 22, 320, {{-40, 210}, {-40, -10}, {406, 222}, {402, -10}}, {{49, 81}, {50, 84}, {16, 80}, {15, 84}},
     1, -1, 799, {240, -72}, {242, -101}, kTipArt1334},
    {1136, 22, 22, 320, {{-40, 175}, {-25, 0}, {360, 185}, {360, -5}}, {{41, 69}, {41, 69}, {17, 67}, {17, 70}}, 1,
     -1, 765, {206, -60}, {207, -82}, kTipArt1334},
};
// Any other width.
inline constexpr TipBubbleRow kOtherTipBubble = {
    0, 22, 22, 320, {{-29, 175}, {-24, 0}, {340, 175}, {345, -10}}, {{40, 70}, {39, 68}, {16, 70}, {16, 71}}, 1, -1,
    765, {173, -46}, {174, -67}, kTipArt1334};

// The row of a design width.
inline const TipBubbleRow& tipBubbleFor(float designWidth)
{
    return rowForWidth(kTipBubbleRows, designWidth, kOtherTipBubble);
}
