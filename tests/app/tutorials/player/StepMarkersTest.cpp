// The rule for what a step shows for the learner to see and use, which the
// players draw from and the tip placement keeps in sight: one table of
// steps, each after the step before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tutorials/player/PlayerNodes.h"
#include "tutorials/player/StepMarkers.h"

namespace step_markers_test {

using Kind = StepMarker::Kind;

struct Step {
    std::vector<std::string> place;
    int width;
    bool isTip;
};

struct Expected {
    Kind kind;
    int tag;
    gx::Vec2 point;
    gx::Size size;
};

gx::ValueVector texts(const std::vector<std::string>& all)
{
    gx::ValueVector values;
    for (const std::string& text : all)
        values.emplace_back(text);
    return values;
}

// The markers of the last of `steps`, on a built-in lesson at 1334 x 750
// (one unit a point; a star 44 units, the bar's image 64 x 30, a key cap
// 104 x 96, the key row at 720).
std::vector<StepMarker> markersOfLast(const std::vector<Step>& steps)
{
    gx::ValueVector locations, animations, widths;
    for (const Step& s : steps) {
        locations.emplace_back(texts(s.place));
        gx::ValueMap a;
        if (s.isTip)
            a["isTip"] = gx::Value(true);
        animations.emplace_back(a);
        widths.emplace_back(s.width);
    }
    const TipScreen screen = TipScreen::of(1, 1, 1, false, gx::Size(1334, 750));
    return stepMarkers(screen, LessonSteps{locations, animations, widths}, static_cast<int>(steps.size()));
}

TEST(StepMarkersTest, EachStepShowsWhatThePlayersDraw)
{
    const int star = PlayerTags::kFirstStarTag;
    const int key = PlayerTags::kKeyTag;
    const int pressed = PlayerTags::kPressedKeyTag;
    const gx::Size s(44, 44);
    const gx::Size cap(104, 96);
    const auto keyAt = [](int i) { return gx::Vec2(720.0f + 120.0f * static_cast<float>(i), 150.0f); };
    const Step tap{{"{300,200}"}, 20, false};
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<Expected> markers;
    } cases[] = {
        {"a tap", {tap}, {{Kind::Star, star, {300, 200}, s}}},
        {"a double tap", {{{"double", "{500,400}"}, 20, false}}, {{Kind::Star, star, {500, 400}, s}}},
        {"a long press", {{{"long", "{500,400}"}, 20, false}}, {{Kind::Star, star, {500, 400}, s}}},
        {"a stroke", {{{"{10,20}", "{30,40}", "{50,60}"}, 20, false}},
         {{Kind::Star, star, {10, 20}, s}, {Kind::Star, star + 1, {30, 40}, s}, {Kind::Star, star + 2, {50, 60}, s}}},
        {"a step that only explains", {{{"{300,200}"}, 20, true}}, {}},
        {"a row", {{{"{300,200}"}, 400, false}}, {{Kind::Bar, PlayerTags::kBarTag, {300, 200}, {400, 30}}}},
        // The bar shows on a step that only explains as on any other.
        {"a row on a step that only explains", {{{"{300,200}"}, 400, true}},
         {{Kind::Bar, PlayerTags::kBarTag, {300, 200}, {400, 30}}}},
        // One bar, moved from point to point: it stays at the last.
        {"a row of several points", {{{"{10,20}", "{30,40}", "{50,60}"}, 400, false}},
         {{Kind::Bar, PlayerTags::kBarTag, {50, 60}, {400, 30}}}},
        // The tenth point takes the bar's node, at the size of its image.
        {"a stroke of ten points",
         {{{"{1,1}", "{2,2}", "{3,3}", "{4,4}", "{5,5}", "{6,6}", "{7,7}", "{8,8}", "{9,9}", "{10,10}", "{11,11}"},
           20,
           false}},
         {{Kind::Star, star, {1, 1}, s},
          {Kind::Star, star + 1, {2, 2}, s},
          {Kind::Star, star + 2, {3, 3}, s},
          {Kind::Star, star + 3, {4, 4}, s},
          {Kind::Star, star + 4, {5, 5}, s},
          {Kind::Star, star + 5, {6, 6}, s},
          {Kind::Star, star + 6, {7, 7}, s},
          {Kind::Star, star + 7, {8, 8}, s},
          {Kind::Star, star + 8, {9, 9}, s},
          {Kind::Star, PlayerTags::kBarTag, {10, 10}, {64, 30}}}},
        {"keys", {{{"command", "k"}, 20, false}}, {{Kind::Key, key, keyAt(0), cap}, {Kind::Key, key + 1, keyAt(1), cap}}},
        {"keys after keys", {{{"command", "k"}, 20, false}, {{"command"}, 20, false}}, {{Kind::Key, key, keyAt(0), cap}}},
        {"a tap after keys", {{{"command", "k"}, 20, false}, tap}, {{Kind::Star, star, {300, 200}, s}}},
        // A held modifier's caps stay up, pressed, through the next step.
        {"a tap while shift is held", {{{"shift"}, 20, false}, tap},
         {{Kind::Star, star, {300, 200}, s}, {Kind::Key, pressed, keyAt(0), cap}}},
        {"keys while shift and alt are held", {{{"shift", "alt"}, 20, false}, {{"command"}, 20, false}},
         {{Kind::Key, key, keyAt(0), cap}, {Kind::Key, pressed, keyAt(0), cap}, {Kind::Key, pressed + 1, keyAt(1), cap}}},
        {"two held steps",
         {{{"shift", "alt"}, 20, false}, {{"shift"}, 20, false}, tap},
         {{Kind::Star, star, {300, 200}, s}, {Kind::Key, pressed, keyAt(0), cap}, {Kind::Key, pressed + 1, keyAt(1), cap}}},
        {"held no longer", {{{"shift"}, 20, false}, tap, tap}, {{Kind::Star, star, {300, 200}, s}}},
        {"no location", {{{}, 20, false}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<StepMarker> markers = markersOfLast(c.steps);
        ASSERT_EQ(markers.size(), c.markers.size());
        for (size_t i = 0; i < markers.size(); ++i) {
            SCOPED_TRACE("marker " + std::to_string(i));
            EXPECT_EQ(markers[i].kind, c.markers[i].kind);
            EXPECT_EQ(markers[i].tag, c.markers[i].tag);
            EXPECT_EQ(markers[i].point, c.markers[i].point);
            EXPECT_EQ(markers[i].size.width, c.markers[i].size.width);
            EXPECT_EQ(markers[i].size.height, c.markers[i].size.height);
        }
    }
}

}  // namespace step_markers_test
