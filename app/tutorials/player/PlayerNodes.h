// The lesson player's nodes: the tags by which every part of the player
// finds them again, and the few that the player hands to its panel and its
// input when it builds them.
#pragma once

#include "foundation/Vec2.h"

namespace gx {
class Node;
class Sprite;
}  // namespace gx

// The tags, which the player shows to its tests too.
struct PlayerTags {
    // On the content layer.
    static constexpr int kScreenshotTag = 1990;
    static constexpr int kFrontImageTag = 1991;
    static constexpr int kDragImageTag = 2000;  // also the drag mask
    static constexpr int kSpareTag = 2001;
    static constexpr int kCursorTag = 2002;
    static constexpr int kHandTag = 2003;
    static constexpr int kFirstStarTag = 2021;
    static constexpr int kBarTag = 2030;
    // A step marks at most this many points.
    static constexpr int kMarkers = 10;
    static constexpr int kKeyTag = 2041;
    static constexpr int kPressedKeyTag = 2051;
    static constexpr int kKeyCaptionTag = 2061;
    static constexpr int kKeyButtons = 4;
    static constexpr int kTipBubbleTag = 3003;
    // In the explanation bubble.
    static constexpr int kTipLabelTag = 3002;
    static constexpr int kTipButtonLabelTag = 3004;
    static constexpr int kTipButtonBgTag = 3005;
    // On the scene.
    static constexpr int kShowPanelTag = 2010;
    static constexpr int kPanelTag = 2013;
    static constexpr int kEndStripTag = 3006;
    static constexpr int kNextLessonLabelTag = 3007;
    static constexpr int kDownloadBarTag = 3008;
    static constexpr int kDimmerTag = 4000;
    static constexpr int kTipsBarTag = 20002;
    // On the panel layer.
    static constexpr int kBandTag = 2004;
    static constexpr int kExitTag = 2005;
    static constexpr int kTipOnTag = 2006;
    static constexpr int kTipOffTag = 2007;
    static constexpr int kModeHandTag = 2008;
    static constexpr int kModeEyeTag = 2009;
    static constexpr int kKnobTag = 2011;
    static constexpr int kFillTag = 2012;
    static constexpr int kMailTag = 2014;
    static constexpr int kShareTag = 2101;
    static constexpr int kShareSpeechTag = 2102;
    static constexpr int kMessageBandTag = 2103;
    static constexpr int kMessageLabelTag = 2104;
    // On the tips bar.
    static constexpr int kTipsIconTag = 20001;
    static constexpr int kTipsLabelTag = 20003;

    // The z-order of what covers the lesson's content: the screen bars, the
    // dimmer and the end strip.
    static constexpr int kCoverZ = 900000;
};

struct PlayerNodes : PlayerTags {
    gx::Node* scene = nullptr;        // the player's scene
    gx::Node* content = nullptr;      // the lesson's content layer
    gx::Sprite* dragImage = nullptr;  // the drag image (2000) on it
    gx::Vec2 scale = gx::Vec2(1, 1);  // the content layer's design scale
};
