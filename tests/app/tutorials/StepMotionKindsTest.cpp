// The motion, fade and sound kinds on a bare layer, at the 2436 x 1125
// design (design scale 1.5) unless a test says otherwise.
#include <gtest/gtest.h>

#include "StepsFixture.h"
#include "foundation/StringUtils.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"
#include "support/LogCapture.h"

namespace step_motion_kinds_test {

using stepstest::dict;
using stepstest::list;
using stepstest::V;

// Plays one animation step at a time and compares the sprites, sounds and log lines it produces
// with expected values. A test builds the step's map, hands it to play, looks up the sprites by
// tag and then moves the clock with runUntil, whose times count from the latest play and rise
// until the next one. Images are numbered from tag 10001 in the order of the step's list, and a
// cover that comes with an image may take a neighbouring tag. Step data is in design points, so
// expected positions and scales are the data times 1.5.
class MotionKindsTest : public stepstest::StepsTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside the base set-up returns only from that function, so the failure
        // is asked for explicitly before the design size is changed on a fixture that may be half
        // built.
        StepsTest::SetUp();
        if (!HasFatalFailure())
            useDesign(2436, 1125);
    }

    // The two fixed entries are written after the caller's keys, so an "aniType" or "count" in the
    // list would be overwritten.
    gx::ValueMap kind(const char* name, std::initializer_list<std::pair<const char*, gx::Value>> keys)
    {
        gx::ValueMap a = dict(keys);
        a["aniType"] = V(name);
        a["count"] = V(1);
        return a;
    }

    // ASSERT_NE in a void helper leaves only the helper, and the calling test runs on. A test that
    // goes on to use the pointer therefore needs its own null check. The tolerance of 0.01 absorbs
    // float error from scaling and easing.
    void expectAt(gx::Sprite* s, const gx::Vec2& position)
    {
        ASSERT_NE(s, nullptr);
        EXPECT_NEAR(s->getPositionX(), position.x, 0.01f);
        EXPECT_NEAR(s->getPositionY(), position.y, 0.01f);
    }
};

// With no duration in the data the turn takes about two seconds: 45 degrees at 1.0 s and exactly
// 90 by 2.1 s. The position {100,200} times 1.5 gives (150,300).
TEST_F(MotionKindsTest, RotateTurnsToTheAngleAboutTheCentre)
{
    play(kind("rotate", {{"image", V("b.png")}, {"position", V("{100,200}")}, {"angle", V(90)}}));
    gx::Sprite* s = sprite(10001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    expectAt(s, gx::Vec2(150, 300));
    EXPECT_FLOAT_EQ(s->getScaleX(), 1.5f);
    EXPECT_FALSE(s->getTexture()->isAntialiased());
    runUntil(1.0f);
    EXPECT_NEAR(s->getRotation(), 45.0f, 1.0f);  // half way under the symmetric ease
    runUntil(2.1f);
    EXPECT_FLOAT_EQ(s->getRotation(), 90.0f);
}

TEST_F(MotionKindsTest, FadeInInPlaceOrSlidingIn)
{
    // Expected texture filter by course and "aliasType", where 0 stands for leaving the key out.
    // Without the key, course 1 is not antialiased while 2 and 5 are. The last two rows show the
    // key deciding: 1 turns smoothing on in course 1, and 2 gives none in course 3.
    const struct {
        int course;
        int aliasType;
        bool linear;
    } filters[] = {{1, 0, false}, {2, 0, true}, {5, 0, true}, {1, 1, true}, {3, 2, false}};
    for (const auto& f : filters) {
        global->course = f.course;
        gx::ValueMap a = kind("fadeIn", {{"image", V("b.png")}});
        if (f.aliasType)
            a["aliasType"] = V(f.aliasType);
        play(a);
        gx::Sprite* s = sprite(10001);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTexture()->isAntialiased(), f.linear) << f.course << " " << f.aliasType;
        EXPECT_EQ(s->getOpacity(), 0);
        expectAt(s, gx::Vec2::ZERO);
        // Near the middle of the fade the opacity would be about 127 of 255. The wide band of 60
        // to 200 proves that a fade is under way without fixing its curve or the exact frame.
        runUntil(0.25f);
        EXPECT_GT(s->getOpacity(), 60);
        EXPECT_LT(s->getOpacity(), 200);
        runUntil(0.6f);
        EXPECT_EQ(s->getOpacity(), 255);
    }

    play(kind("fadeIn", {{"image", V("b.png")}, {"moveFrom", V("{0,-100}")}}));
    gx::Sprite* s = sprite(10001);
    // The slide starts at -100 times 1.5, which is -150, and ends at the origin. The later bound
    // of -75 is the midpoint, so at 0.25 s the image has to be past half of its way.
    expectAt(s, gx::Vec2(0, -150));
    runUntil(0.25f);
    EXPECT_GT(s->getPositionY(), -75.0f);  // eased out: most of the way already
    runUntil(0.6f);
    expectAt(s, gx::Vec2::ZERO);
    EXPECT_EQ(s->getOpacity(), 255);

    // "isPng": a file of the package, found by its name (also in course 2).
    writeImage(packageDir + "ring.png");
    play(kind("fadeIn", {{"image", V("ring.png")}, {"isPng", V(true)}}));
    EXPECT_EQ(shown(sprite(10001)), "package/ring.png");
}

TEST_F(MotionKindsTest, FadeOutInPlaceOrSlidingOut)
{
    play(kind("fadeOut", {{"image", V("b.png")}}));
    gx::Sprite* s = sprite(10001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getOpacity(), 255);
    EXPECT_FALSE(s->getTexture()->isAntialiased());
    runUntil(0.6f);
    EXPECT_EQ(s->getOpacity(), 0);
    expectAt(s, gx::Vec2::ZERO);

    play(kind("fadeOut", {{"image", V("b.png")}, {"moveTo", V("{100,0}")}, {"aliasType", V(1)}}));
    // Looked up again after the second play, so that the checks see the sprite of that step and
    // not the pointer kept from the first.
    s = sprite(10001);
    EXPECT_TRUE(s->getTexture()->isAntialiased());
    runUntil(0.6f);
    expectAt(s, gx::Vec2(150, 0));
    EXPECT_EQ(s->getOpacity(), 0);
}

TEST_F(MotionKindsTest, FadeInOutShowsThreeSecondsWithItsSound)
{
    play(kind("fadeInOut", {{"image", V("b.png")}, {"audioName", V("pop.mp3")}}));
    EXPECT_EQ(sound.calls, std::vector<std::string>{"effect pop.mp3"});
    gx::Sprite* s = sprite(10001);
    ASSERT_NE(s, nullptr);
    // Samples on both sides of each fade: still 0 at 0.05 s, full at 0.5 s and still full at 3.3
    // s, gone by 3.8 s. The values in between are not checked, so the fades may change shape but
    // not leave these bounds.
    const struct {
        float at;
        int opacity;
    } times[] = {{0.05f, 0}, {0.5f, 255}, {3.3f, 255}, {3.8f, 0}};
    for (const auto& t : times) {
        runUntil(t.at);
        EXPECT_EQ(s->getOpacity(), t.opacity) << t.at;
    }
    // Emptied so that the last check covers only the step without "audioName" and not the effect
    // recorded before.
    sound.calls.clear();
    play(kind("fadeInOut", {{"image", V("b.png")}}));
    EXPECT_TRUE(sound.calls.empty());
}

TEST_F(MotionKindsTest, MoveInMaskKeepsOrHidesTheImageByItsDirection)
{
    // By default an image that moves up is hidden at the end, while one that moves sideways or
    // down stays. "showAfterDone" keeps the upward one and "hideAfterDone" hides the sideways one,
    // so each flag is tried against the default it reverses.
    const struct {
        const char* what;
        const char* from;
        const char* to;
        int showAfterDone;
        int hideAfterDone;
        bool visibleAtEnd;
    } cases[] = {
        {"upward", "{600,100}", "{600,400}", 0, 0, false},
        {"upward, kept", "{600,100}", "{600,400}", 1, 0, true},
        {"sideways", "{300,100}", "{600,100}", 0, 0, true},
        {"sideways, hidden", "{300,100}", "{600,100}", 0, 1, false},
        {"downward", "{600,400}", "{600,100}", 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(kind("moveInMask", {{"image", V("b.png")},
                                 {"move_from", V(c.from)},
                                 {"move_to", V(c.to)},
                                 {"showAfterDone", V(c.showAfterDone)},
                                 {"hideAfterDone", V(c.hideAfterDone)},
                                 {"mask", V("cover.png")},
                                 {"mask_location", V("{10,20}")}}));
        gx::Sprite* image = sprite(10001);
        // The cover has tag 10000, one below the image, although it is added later. Tag order
        // therefore says nothing about drawing order, which is checked through the child index.
        gx::Sprite* cover = sprite(10000);
        ASSERT_NE(image, nullptr);
        ASSERT_NE(cover, nullptr);
        EXPECT_TRUE(image->getTexture()->isAntialiased());
        // The cover is added after the image and so drawn above it.
        EXPECT_LT(layer->getChildren().getIndex(image), layer->getChildren().getIndex(cover));
        expectAt(cover, gx::Vec2(15, 30));
        EXPECT_EQ(shown(cover), "cover.png");
        runUntil(0.9f);
        // Checked for hidden images too: hiding changes only visibility, and the sprite remains on
        // the layer at its target. For example, {600,400} ends at (900,600).
        expectAt(image, gx::pointFromString(c.to) * 1.5f);
        EXPECT_EQ(image->isVisible(), c.visibleAtEnd);
    }

    // A cover image file: by course (course 2: the lesson folder).
    writeImage(lessonFolder() + "cover.png");
    play(kind("moveInMask", {{"image", V("b.png")}, {"mask", V("cover.png")}, {"isMaskPng", V(true)}}));
    // The same "mask" value gave plain "cover.png" in the loop; with "isMaskPng" it leads to the
    // file in the lesson folder, which has to be written before play.
    EXPECT_EQ(shown(sprite(10000)), "writable/swiftui_m1_l1_14/cover.png");
}

TEST_F(MotionKindsTest, MoveAndScale)
{
    // From nothing to twice the design scale, moving.
    play(kind("moveAndScale", {{"image", V("b.png")},
                               {"moveFrom", V("{100,100}")},
                               {"moveTo", V("{200,300}")},
                               {"scaleFrom", V(0)},
                               {"scaleTo", V(2)},
                               {"duration", V(1.0f)},
                               {"mask", V("cover.png")},
                               {"maskLocation", V("{5,5}")}}));
    gx::Sprite* s = sprite(10001);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->getScaleX(), 0.0f);
    EXPECT_EQ(s->getAnchorPoint(), gx::Vec2::ZERO);
    expectAt(sprite(10000), gx::Vec2(7.5f, 7.5f));
    runUntil(1.1f);
    expectAt(s, gx::Vec2(300, 450));
    // "scaleTo" multiplies the design scale instead of replacing it: 2 times 1.5 is 3.
    EXPECT_FLOAT_EQ(s->getScaleX(), 3.0f);

    // Any other "scaleFrom" starts at the design scale; "delayTime" waits.
    play(kind("moveAndScale", {{"image", V("b.png")},
                               {"moveTo", V("{100,0}")},
                               {"scaleFrom", V(0.5f)},
                               {"scaleTo", V(1)},
                               {"delayTime", V(1.0f)},
                               {"isAnchorCenter", V(true)}}));
    s = sprite(10001);
    // A "scaleFrom" of 0.5 does not give 0.75 here. Only the 0 of the step above started at
    // another scale than 1.5.
    EXPECT_FLOAT_EQ(s->getScaleX(), 1.5f);
    EXPECT_EQ(s->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    runUntil(0.9f);
    expectAt(s, gx::Vec2::ZERO);
    // The wait ends at 1.0 s, so arriving by 1.6 s means that the motion itself, with no
    // "duration" given, takes at most about 0.6 s.
    runUntil(1.6f);
    expectAt(s, gx::Vec2(150, 0));

    // "hasFade": fades and scales in place.
    play(kind("moveAndScale", {{"image", V("b.png")},
                               {"moveFrom", V("{10,10}")},
                               {"moveTo", V("{500,500}")},
                               {"scaleFrom", V(1)},
                               {"scaleTo", V(1)},
                               {"hasFade", V(true)},
                               {"fadeTo", V(100.7f)}}));
    // "moveTo" has no effect with "hasFade": the image is still at {10,10} times 1.5 and not on
    // its way to (750,750). The "fadeTo" of 100.7 loses its fraction and becomes 100, where
    // rounding would give 101.
    s = sprite(10001);
    runUntil(0.6f);
    expectAt(s, gx::Vec2(15, 15));
    EXPECT_EQ(s->getOpacity(), 100);
}

TEST_F(MotionKindsTest, MoveAndScaleWithTheFixedFrames)
{
    // "isSpecial": no delay; the frames ani1-1 to ani1-7 start 2 s after the
    // motion ends, and without "blinkPrefix" the last one stays.
    const gx::ValueMap a = kind("moveAndScale", {{"image", V("b.png")},
                                                 {"moveTo", V("{100,0}")},
                                                 {"scaleTo", V(1)},
                                                 {"delayTime", V(3.0f)},
                                                 {"isSpecial", V(true)}});
    play(a);
    // Had the "delayTime" of 3 s been obeyed, the image would still be at x = 0 now.
    runUntil(0.4f);
    EXPECT_GT(sprite(10001)->getPositionX(), 0.0f);
    // The motion ends at about 0.5 s, so the frames are due at about 2.5 s. The counts at 2.45 and
    // 2.65 s close in on that moment from both sides.
    runUntil(2.45f);
    EXPECT_EQ(count(10001), 1);
    runUntil(2.65f);
    ASSERT_EQ(count(10001), 2);
    gx::Sprite* frames = nullptr;
    // The frames' sprite shares tag 10001 with the moving image, and a lookup by tag yields just
    // one of them. The other is found by walking the children and leaving that one out.
    for (gx::Node* child : layer->getChildren()) {
        if (child->getTag() == 10001 && child != sprite(10001))
            frames = dynamic_cast<gx::Sprite*>(child);
    }
    ASSERT_NE(frames, nullptr);
    runUntil(3.5f);
    EXPECT_EQ(shown(frames), "ani1-7.png");
    EXPECT_TRUE(frames->isVisible());
    // The step names no "imgPrefix", yet the frames were shown, so the fixed frames do not rely on
    // the data for their names.
    EXPECT_EQ(a.count("imgPrefix"), 0u);
}

// Both images are on the layer from the start, each at its own "from" point, and only the motion
// is staggered. With an interval of 1 s the second is still at (15,0) at 0.95 s and reaches
// (300,0) by 2.1 s.
TEST_F(MotionKindsTest, MoveSequence)
{
    play(kind("moveSequence", {{"aniImages", list({"b.png", "c.png"})},
                               {"aniFromLocations", list({"{0,0}", "{10,0}"})},
                               {"aniToLocations", list({"{100,0}", "{200,0}"})},
                               {"aniInterval", V(1.0f)}}));
    gx::Sprite* first = sprite(10001);
    gx::Sprite* second = sprite(10002);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(shown(second), "c.png");
    expectAt(second, gx::Vec2(15, 0));
    runUntil(0.95f);
    expectAt(second, gx::Vec2(15, 0));
    runUntil(1.05f);
    expectAt(first, gx::Vec2(150, 0));
    runUntil(2.1f);
    expectAt(second, gx::Vec2(300, 0));

    // An interval of 0 moves them all at once.
    play(kind("moveSequence", {{"aniImages", list({"b.png", "c.png"})},
                               {"aniFromLocations", list({"{0,0}", "{10,0}"})},
                               {"aniToLocations", list({"{100,0}", "{200,0}"})}}));
    runUntil(1.05f);
    expectAt(sprite(10002), gx::Vec2(300, 0));

    // A point list shorter than the images: nothing, one line.
    gxtest::LogCapture log;
    // The whole step is given up, not just the image that lacks a point: even the first, whose
    // points are complete, does not appear. The capture begins just before this play, so the count
    // covers this step alone.
    play(kind("moveSequence", {{"aniImages", list({"b.png", "c.png"})},
                               {"aniFromLocations", list({"{0,0}"})},
                               {"aniToLocations", list({"{100,0}", "{200,0}"})}}));
    EXPECT_EQ(sprite(10001), nullptr);
    EXPECT_EQ(log.count(), 1u);
}

TEST_F(MotionKindsTest, FadeInAndRotation)
{
    play(kind("fadeInAndRotation",
              {{"fadeInImage", V("b.png")}, {"animationImage", V("spin.png")}, {"animationPos", V("{100,100}")}}));
    gx::Sprite* image = sprite(10001);
    gx::Sprite* spin = sprite(10002);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    expectAt(spin, gx::Vec2(150, 150));
    EXPECT_FALSE(spin->isVisible());
    // The times 0.4 and 0.6 s enclose the end of the fade-in, which is when the spinning image
    // becomes visible.
    runUntil(0.4f);
    EXPECT_FALSE(spin->isVisible());
    runUntil(0.6f);
    EXPECT_EQ(image->getOpacity(), 255);
    EXPECT_TRUE(spin->isVisible());
    runUntil(10.5f);
    // About a turn a second: ten turns in the ten seconds since it showed.
    EXPECT_NEAR(spin->getRotation(), 3600.0f, 40.0f);
}

// One image visits the points in turn from the origin, after a wait of about half a second. Each
// leg takes about one second, so 1.0 s is the middle of the first, (75,0), and 2.0 s the middle of
// the second, (150,75). The cover stays where it is.
TEST_F(MotionKindsTest, MoveInOneSequence)
{
    play(kind("moveInOneSequence", {{"imgPrefix", V("b.png")},
                                    {"aniToLocations", list({"{100,0}", "{100,100}"})},
                                    {"maskImage", V("cover.png")}}));
    gx::Sprite* s = sprite(10001);
    gx::Sprite* mask = sprite(10002);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(mask, nullptr);
    EXPECT_LT(layer->getChildren().getIndex(s), layer->getChildren().getIndex(mask));
    runUntil(0.45f);
    expectAt(s, gx::Vec2::ZERO);
    runUntil(1.0f);
    expectAt(s, gx::Vec2(75, 0));
    runUntil(2.0f);
    expectAt(s, gx::Vec2(150, 75));
    runUntil(2.6f);
    expectAt(s, gx::Vec2(150, 150));
    expectAt(mask, gx::Vec2::ZERO);
}

TEST_F(MotionKindsTest, FadeInSequence)
{
    play(kind("fadeInSequence", {{"aniImages", list({"b.png", "c.png"})}, {"aniInterval", V(1.0f)}}));
    runUntil(0.4f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 255);
    EXPECT_EQ(sprite(10002)->getOpacity(), 0);
    runUntil(1.4f);
    EXPECT_EQ(sprite(10002)->getOpacity(), 255);

    // "hasMove": all at once, fully opaque, "aniInterval" ignored.
    play(kind("fadeInSequence", {{"aniImages", list({"b.png", "c.png"})},
                                 {"aniInterval", V(5.0f)},
                                 {"hasMove", V(true)},
                                 {"aniFromLocations", list({"{0,0}", "{0,10}"})},
                                 {"aniToLocations", list({"{10,0}", "{10,10}"})}}));
    // Checked before the clock moves: with "hasMove" there is no fade at all. Had the interval of
    // 5 s counted, the second image could not have arrived by 1.1 s.
    EXPECT_EQ(sprite(10002)->getOpacity(), 255);
    runUntil(1.1f);
    expectAt(sprite(10001), gx::Vec2(15, 0));
    expectAt(sprite(10002), gx::Vec2(15, 15));
}

TEST_F(MotionKindsTest, SoundsOfTheLessonData)
{
    // A sound name has to be a plain file name: going up, an absolute path or even one subfolder
    // plays nothing and logs one line. Leaving out "audioName" is no error and logs nothing. The
    // last row shows that the effect of "fadeInOut" follows the same rule.
    const struct {
        gx::ValueMap animation;
        std::vector<std::string> calls;
        bool logged;
    } cases[] = {
        {kind("playAudio", {{"audioName", V("ding.mp3")}}), {"effect ding.mp3"}, false},
        {kind("playBackgroundMusic", {{"audioName", V("song.mp3")}}), {"music song.mp3"}, false},
        {kind("playAudio", {}), {}, false},
        {kind("playAudio", {{"audioName", V("../../secret.mp3")}}), {}, true},
        {kind("playBackgroundMusic", {{"audioName", V("/tmp/song.mp3")}}), {}, true},
        {kind("fadeInOut", {{"image", V("b.png")}, {"audioName", V("a/b.mp3")}}), {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gx::Value(c.animation).getDescription());
        gxtest::LogCapture log;
        sound.calls.clear();
        play(c.animation);
        EXPECT_EQ(sound.calls, c.calls);
        EXPECT_EQ(log.count(), c.logged ? 1u : 0u);
    }
}

TEST_F(MotionKindsTest, AbsurdMotionDataIsSkippedWithOneLine)
{
    // One bad value per step: out of range, negative, not a point, a path instead of a name, or an
    // image that does not exist. Each drops the step whole, without clamping the value or drawing
    // a part.
    const gx::ValueMap cases[] = {
        kind("rotate", {{"image", V("b.png")}, {"angle", V(1e30)}}),
        kind("moveAndScale", {{"image", V("b.png")}, {"scaleTo", V(1e9)}}),
        kind("moveAndScale", {{"image", V("b.png")}, {"duration", V(-2)}}),
        kind("moveAndScale", {{"image", V("b.png")}, {"hasFade", V(true)}, {"fadeTo", V(300)}}),
        kind("moveSequence", {{"aniImages", list({"b.png"})}, {"aniFromLocations", list({"{1e300,0}"})},
                              {"aniToLocations", list({"{0,0}"})}}),
        kind("fadeInSequence", {{"aniImages", list({"b.png"})}, {"aniInterval", V(-1)}}),
        kind("moveInOneSequence", {{"imgPrefix", V("b.png")}, {"aniToLocations", list({"nowhere"})}}),
        kind("fadeIn", {{"image", V("../b.png")}, {"isPng", V(true)}}),
        kind("rotate", {{"image", V("missing.png")}}),
    };
    for (const gx::ValueMap& a : cases) {
        SCOPED_TRACE(gx::Value(a).getDescription());
        gxtest::LogCapture log;
        play(a);
        // Letting the clock run a little also catches a sprite or a second log line that would
        // come only after play has returned.
        runUntil(0.1f);
        EXPECT_EQ(count(10001), 0);
        EXPECT_EQ(log.count(), 1u);
    }
    // A point that is not one places the image at the origin, with a line.
    gxtest::LogCapture log;
    // Unlike the unreadable "aniToLocations" entry above, a bad "position" does not cost the step
    // its image. The log line quotes both the key and the raw text, so the entry can be found in
    // the lesson data.
    play(kind("rotate", {{"image", V("b.png")}, {"position", V("{12;40}")}}));
    expectAt(sprite(10001), gx::Vec2::ZERO);
    EXPECT_TRUE(log.contains("\"position\" ({12;40}) is not a point"));
}

}  // namespace step_motion_kinds_test
