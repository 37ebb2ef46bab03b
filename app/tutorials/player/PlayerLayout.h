// The lesson player's layout by design width: the panel, its slider and
// buttons, the message band, the tip bubble's text, the next-lesson strip
// and the tips bar. One row per design width; sizes and positions are in
// screen units.
#pragma once

struct PlayerLayout {
    int width = 1334;
    int sliderLength = 720;
    int sliderHeight = 54;
    float messageFont = 22;
    int bandHeight = 36;
    float nextLessonFont = 30;
    float barHeight = 96;
    int panelHeight = 140;
    float sliderX = 120, sliderY = 651;
    float exitX = 60, exitY = 691;
    float knobX = 120, knobY = 679;
    float shareX = 930, shareY = 691;
    float tipX = 1040, tipY = 691;
    float modeX = 1150, modeY = 691;
    float mailX = 1260, mailY = 691;
    // The tip bubble's text label: its font and box, from the bubble's own
    // table (TipBubble.h).
    float tipFont = 22;
    float tipBoxWidth = 416;
    float tipBoxHeight = 150;

    // The row of a design width (the 1334 row for any other width); the
    // downloaded-lesson player takes its own tip font sizes.
    static PlayerLayout forWidth(float designWidth, bool downloaded);
    // The horizontal offset of the lesson content on wide phones (220 at
    // 2436 and 2532, 161 at 1792, 244 at 2688, else 0): the content layer's
    // own (Global::contentLayerOffsetFor).
    static float contentOffsetX(float designWidth);
    // The width of the panel band and the end strip (the content width on
    // wide phones, else the visible width).
    static float bandWidth(float designWidth, float visibleWidth);
    // Where the band starts on wide phones (246 at 2688).
    static float bandX(float designWidth);
};
