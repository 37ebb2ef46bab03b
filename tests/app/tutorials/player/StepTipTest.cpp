#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PlayerFixture.h"
#include "foundation/Value.h"
#include "tutorials/player/StepTip.h"
#include "tutorials/player/TipBubble.h"
#include "tutorials/steps/StepAnimation.h"

namespace playertest {
namespace step_tip_test {

TEST(StepTipTest, TheBubbleSitsBesideItsTarget)
{
    const struct {
        gx::Vec2 target;
        const char* image;
        gx::Vec2 at;
    } cases[] = {
        {{900, 500}, "tip3.png", {494, 278}},
        {{900, 200}, "tip4.png", {498, 210}},
        {{300, 500}, "tip.png", {340, 290}},
        {{300, 200}, "tip2.png", {340, 210}},
    };
    for (const auto& c : cases) {
        const TipChoice choice = chooseTipImage(1334, 1, c.target, false, 0, gx::Vec2(1, 1));
        EXPECT_STREQ(choice.name(), c.image);
        EXPECT_EQ(c.target - choice.offset, c.at) << c.image;
    }
    EXPECT_STREQ(chooseTipImage(1334, 1, {900, 500}, true, 0, {1, 1}).name(), "tip2.png") << "a key step";
    EXPECT_STREQ(chooseTipImage(1334, 2, {300, 400}, false, 0, {1, 1}).name(), "tip.png")
        << "course 2 draws the line lower";
    EXPECT_STREQ(chooseTipImage(1334, 1, {300, 400}, false, 0, {1, 1}).name(), "tip2.png");
}

// A bubble with room where its image's offset puts it stays there; one that
// would stand above the screen's top turns below its target when it fits
// there, and otherwise moves by the least distance that brings all of it,
// its text's box and its button, onto the screen.
TEST(StepTipTest, ABubbleOffTheScreenTurnsBelowOrMovesTheLeast)
{
    const struct {
        const char* what;
        gx::Size visible;
        gx::Vec2 target;
        int placement;
        const char* image;
        gx::Vec2 at;  // where it starts; it rises kTipRise
        bool moved;
    } cases[] = {
        {"room where it is", {1334, 750}, {900, 500}, 0, "tip3.png", {494, 278}, false},
        {"turned below", {1334, 750}, {470, 715}, 4, "tip3.png", {64, 493}, true},
        // Below, it would reach past the top all the same: down by 205.
        {"moved down", {1334, 750}, {470, 745}, 4, "tip4.png", {68, 550}, true},
        // Right of its target, past the right edge: left by 153.
        {"moved left", {2208, 1242}, {1523, 993}, 0, "tip.png", {1428, 643}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TipScreen screen = TipScreen::of(1, 1, 1, false, c.visible);
        const TipPlace place = placeTip(screen, c.target, false, c.placement, true, {});
        EXPECT_STREQ(place.choice.name(), c.image);
        EXPECT_EQ(place.position, c.at);
        EXPECT_EQ(place.moved, c.moved);
        const gx::Rect room(0, 0, c.visible.width, c.visible.height);
        for (const gx::Rect& part : {place.bubble, place.box, place.button})
            EXPECT_TRUE(liesInside(part, room)) << rectText(part);
    }
}

// A bubble whose drawn pixels would lie over a star the step shows takes
// another image beside its anchor that leaves the star in sight, else moves
// the least that does, staying on the screen; one that hides no star stays.
TEST(StepTipTest, ABubbleOverAStarTakesAnotherImageOrMovesTheLeast)
{
    const auto star = [](gx::Vec2 point, float side) {
        StepMarker t;
        t.point = point;
        t.size = gx::Size(side, side);
        return t;
    };
    const auto stars = [&star](std::initializer_list<gx::Vec2> points) {
        std::vector<StepMarker> all;
        for (const gx::Vec2& p : points)
            all.push_back(star(p, 50));
        return all;
    };
    const struct {
        const char* what;
        gx::Size visible;
        gx::Vec2 target;
        int placement;
        std::vector<StepMarker> stars;
        const char* image;
        gx::Vec2 at;
        bool moved;
    } cases[] = {
        {"clear of the star", {1334, 750}, {300, 500}, 0, {star({300, 500}, 44), star({900, 200}, 44)}, "tip.png",
         {340, 290}, false},
        // tip.png's body would lie over the second star; tip2.png, below
        // the anchor, leaves it whole.
        {"another image", {1334, 750}, {300, 500}, 0, {star({300, 500}, 44), star({500, 400}, 44)}, "tip2.png",
         {340, 510}, true},
        // The drag of modifiers' step 8 at 1792: no other image fits on the
        // screen, and 56 units right leave the drop star whole.
        {"moved", {1792, 828}, {1281.744f, 652.464f}, 0,
         {star({1281.744f, 652.464f}, 50), star({751.824f, 512.256f}, 50)}, "tip3.png", {777, 362}, true},
        // A crowded stroke with its anchor off the screen's left: held
        // against that edge and raised clear of the stars, it moves 175.5
        // units, not twice as far into the middle of the screen.
        {"moved the least against an edge", {1792, 828}, {-80.583f, 98.701f}, 1,
         stars({{-80.583f, 98.701f}, {265.804f, 236.669f}, {422.525f, 366.279f}, {328.071f, 151.547f},
                {1506.212f, 167.288f}, {258.387f, 499.709f}, {1230.654f, 88.728f}, {579.732f, 269.235f},
                {1075.406f, 500.787f}, {298.4f, 178.541f}}),
         "tip2.png", {-160, 232}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TipScreen screen = TipScreen::of(1, 4, 3, false, c.visible);
        const TipPlace place = placeTip(screen, c.target, false, c.placement, false, c.stars);
        EXPECT_STREQ(place.choice.name(), c.image);
        EXPECT_EQ(place.position, c.at);
        EXPECT_EQ(place.moved, c.moved);
        EXPECT_TRUE(liesInside(place.bubble, tipRoom(screen))) << rectText(place.bubble);
        // Every star's point in sight, and the whole of each it would hide
        // where it stands with no stars to mind.
        const TipBubbleArt& art = tipBubbleFor(c.visible.width).art;
        const TipPlace first = placeTip(screen, c.target, false, c.placement, false, {});
        for (const StepMarker& t : c.stars) {
            const gx::Rect point(t.point, gx::Size::ZERO);
            const bool hidden = tipBubbleTouches(art, first.choice.image, first.bubble.origin, point);
            EXPECT_FALSE(tipBubbleTouches(art, place.choice.image, place.bubble.origin, hidden ? t.area() : point))
                << "over the star at " << t.point.x << "," << t.point.y;
        }
    }
}

TEST(InteractionDelayTest, EachPlayerWaitsByItsTable)
{
    const struct {
        gx::ValueMap animation;
        float builtIn;
        float downloaded;
    } cases[] = {
        {{{"aniType", gx::Value("runAndStop")}, {"onlyOnce", gx::Value(1)}, {"duration", gx::Value(0.5f)},
          {"imgCount", gx::Value(2)}},
         1.0f,
         3.0f},
        {{{"aniType", gx::Value("framePng2")}, {"duration", gx::Value(0.2f)}, {"imgCount", gx::Value(10)}}, 0.0f,
         2.3f},
        {{{"aniType", gx::Value("frame")}, {"onlyOnce", gx::Value(1)}, {"duration", gx::Value(0.5f)},
          {"imgCount", gx::Value(20)}},
         5.0f,
         10.0f},
        {{{"aniType", gx::Value("frame")}, {"repeatTime", gx::Value(1)}, {"imgCount", gx::Value(4)}}, 1.2f, 1.2f},
        {{{"aniType", gx::Value("unknown")}, {"imgCount", gx::Value(40)}}, 0.0f, 0.0f},
        {{{"aniType", gx::Value("moniqi")}, {"afterLauch", gx::Value(2)}, {"specialForM6l17", gx::Value(true)}},
         12.2f,
         12.2f},
        {{{"aniType", gx::Value("moveAndScale")}}, 1.2f, 1.2f},
    };
    for (const auto& c : cases) {
        const StepAnimation a(c.animation);
        SCOPED_TRACE(a.text("aniType"));
        EXPECT_NEAR(LessonPlayer::interactionDelay(a, false), c.builtIn, 1e-4);
        EXPECT_NEAR(LessonPlayer::interactionDelay(a, true), c.downloaded, 1e-4);
    }
}

}  // namespace step_tip_test
}  // namespace playertest
