// The frame-sequence kinds on a bare layer: "frame" with its passes, order,
// hold, blink and background change, and its filtering table; "frameAppend",
// "frameBlink", "framePng", "framePng2", "codeCursor", "m1l8_ani1" and
// "progressBar".
#include <gtest/gtest.h>

#include "StepsFixture.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ProgressTimer.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"

namespace step_frame_kinds_test {

using stepstest::dict;
using stepstest::V;

// Plays steps that show a sequence of images and compares what the layer holds at chosen moments
// with what the data asks for. A test builds the step as a map, starts it with play(), moves the
// clock with runUntil() and finds the nodes by tag: frames from 10001 up, the progress bar at
// 10004, the blinking image at 10008, the background at 1990. Times count from the latest play(),
// so one test can run several steps, and nodes are looked up again after each start. Sample times
// mostly lie inside a frame's interval, away from the moment of change.
class FrameKindsTest : public stepstest::StepsTest {
protected:
    // The kind and the count are set last, so they replace entries of the same name in the list.
    gx::ValueMap frame(std::initializer_list<std::pair<const char*, gx::Value>> keys)
    {
        gx::ValueMap a = dict(keys);
        a["aniType"] = V("frame");
        a["count"] = V(1);
        return a;
    }

    // What tag 10001 shows at each time ("hidden" when it is not visible,
    // "none" when it is gone).
    void expectTimeline(const std::vector<std::pair<float, std::string>>& timeline, int tag = 10001)
    {
        // The sprite is looked up at each point instead of being kept, so one that has been
        // removed is reported as "none" and not read. Points must be in rising order, as the clock
        // is run to them in turn.
        for (const auto& point : timeline) {
            runUntil(point.first);
            gx::Sprite* s = sprite(tag);
            const std::string seen = !s ? "none" : (!s->isVisible() ? "hidden" : shown(s));
            EXPECT_EQ(seen, point.second) << "at " << point.first << " s";
        }
    }

    gx::Texture2D* sheetTexture() const
    {
        // The frame "a1.png" must already be in the frame cache, as its result is used without a
        // check. The pointer is borrowed from the frame and must not be released.
        return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("a1.png")->getTexture();
    }
};

TEST_F(FrameKindsTest, FramePassesOrderAndHold)
{
    // The times follow from frames x duration. Three frames of 0.2 s make a pass of 0.6 s, so 0.7
    // is past the end with one pass, but is the first frame again with two, which end at 1.2. The
    // cursor case gives 0.1 s and still expects 0.5 s a frame, hence a1 at 0.4 and the end at 1.0.
    // In the endless case a pass lasts 0.4 s, so 10.1 is 0.1 s into the pass after the 25th and
    // shows a1.
    const struct {
        const char* what;
        gx::ValueMap animation;
        std::vector<std::pair<float, std::string>> timeline;
    } cases[] = {
        {"one pass, then hidden",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(3)}, {"duration", V(0.2f)}, {"repeatTime", V(1)}}),
         {{0.1f, "a1.png"}, {0.3f, "a2.png"}, {0.5f, "a3.png"}, {0.7f, "hidden"}}},
        {"two passes",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(3)}, {"duration", V(0.2f)}, {"repeatTime", V(2)}}),
         {{0.5f, "a3.png"}, {0.7f, "a1.png"}, {1.1f, "a3.png"}, {1.3f, "hidden"}}},
        {"reversed",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(3)}, {"duration", V(0.2f)}, {"repeatTime", V(1)},
                {"shouldReverse", V(true)}}),
         {{0.1f, "a3.png"}, {0.3f, "a2.png"}, {0.5f, "a1.png"}, {0.7f, "hidden"}}},
        {"no duration: 0.2 s a frame",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"repeatTime", V(1)}}),
         {{0.1f, "a1.png"}, {0.3f, "a2.png"}, {0.5f, "hidden"}}},
        {"a cursor: 0.5 s a frame",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"repeatTime", V(1)}, {"duration", V(0.1f)},
                {"isCursor", V(true)}}),
         {{0.4f, "a1.png"}, {0.6f, "a2.png"}, {1.1f, "hidden"}}},
        {"held: the last frame stays",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V(0.2f)}, {"repeatTime", V(1)},
                {"showWhenDone", V(true)}}),
         {{0.3f, "a2.png"}, {3.0f, "a2.png"}}},
        {"for ever, whatever the flags say",
         frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V(0.2f)}, {"repeatTime", V(0)},
                {"showWhenDone", V(true)}, {"blinkPrefix", V("blink.png")}, {"changeBg", V(true)},
                {"background", V("new.png")}}),
         {{0.1f, "a1.png"}, {0.3f, "a2.png"}, {0.5f, "a1.png"}, {10.1f, "a1.png"}}},
    };
    // The file named by the endless case really exists, so the background stays the same there
    // because the passes do not end, not because the picture is missing.
    writeImage(packageDir + "new.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        play(c.animation);
        // The sprite's place and order are checked at time zero, before the timeline moves the
        // clock.
        runUntil(0.0f);
        gx::Sprite* s = sprite(10001);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getAnchorPoint(), gx::Vec2::ZERO);
        EXPECT_EQ(s->getPosition(), gx::Vec2::ZERO);
        EXPECT_EQ(s->getLocalZOrder(), 0);
        expectTimeline(c.timeline);
        // Checked after the whole timeline: no blinking image has appeared and the background is
        // the old one, even for the case that carries "blinkPrefix" and "changeBg".
        EXPECT_EQ(sprite(10008), nullptr);
        EXPECT_EQ(shown(sprite(1990)), "package/screen.png");
    }
}

TEST_F(FrameKindsTest, FrameFollowUpsBlinkOrChangeTheBackground)
{
    // The scale is the height 1125 over the lesson's 750. Positions in the data are multiplied by
    // it, so {100,50} is expected at (150, 75).
    useDesign(2436, 1125);  // design scale 1.5
    play(frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V(0.2f)}, {"repeatTime", V(1)},
                {"showWhenDone", V(true)}, {"blinkPrefix", V("blink.png")}, {"position", V("{100,50}")}}));
    // Two frames of 0.2 s end at 0.4, so 0.3 is still inside the pass and 0.5 is after it. The
    // blinking image must be missing at the first time and there at the second.
    runUntil(0.3f);
    EXPECT_EQ(sprite(10008), nullptr);
    EXPECT_FLOAT_EQ(sprite(10001)->getScaleX(), 1.5f);
    runUntil(0.5f);
    gx::Sprite* blink = sprite(10008);
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(shown(blink), "blink.png");
    EXPECT_EQ(blink->getPosition(), gx::Vec2(150, 75));
    EXPECT_FLOAT_EQ(blink->getScaleY(), 1.5f);
    // Once a second for as long as the step lasts; the frames stay too.
    int shownCount = 0;
    int hiddenCount = 0;
    // With one blink a second, a step of 0.25 s takes four samples per blink. The loop takes about
    // 30, which an even blink would split into some 15 and 15, so more than 10 of each leaves room
    // for rounding and still fails if the blinking stops early.
    for (float t = 0.6f; t < 8.0f; t += 0.25f) {
        runUntil(t);
        (blink->isVisible() ? shownCount : hiddenCount)++;
    }
    EXPECT_GT(shownCount, 10);
    EXPECT_GT(hiddenCount, 10);
    EXPECT_EQ(shown(sprite(10001)), "a2.png");

    // "changeBg": after the passes the background is the file, found by its
    // name in the package, and the old screenshot leaves the texture cache.
    writeImage(packageDir + "new.png");
    const std::string old = packageDir + "screen.png";
    // The old screenshot must be in the cache to begin with, or finding it gone at the end would
    // prove nothing.
    ASSERT_NE(director->getTextureCache()->getTextureForKey(old), nullptr);
    play(frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V(0.2f)}, {"repeatTime", V(1)},
                {"changeBg", V(true)}, {"background", V("new.png")}}));
    // Again on both sides of 0.4 s: the background may not change while the frames are still
    // playing.
    runUntil(0.3f);
    EXPECT_EQ(shown(sprite(1990)), "package/screen.png");
    runUntil(0.5f);
    // This step has no "showWhenDone", so its frames are hidden once the background has changed.
    EXPECT_FALSE(sprite(10001)->isVisible());
    EXPECT_EQ(shown(sprite(1990)), "package/new.png");
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(old), nullptr);
}

TEST_F(FrameKindsTest, FrameImageFilesFollowTheLesson)
{
    // Built-in lesson (course 1, chapter 1, lesson 1): by name in the
    // package; a downloaded lesson: from its folder.
    writeImage(packageDir + "f1.png");
    global->course = 1;
    play(frame({{"imgPrefix", V("f")}, {"imgCount", V(1)}, {"isPNG", V(true)}, {"repeatTime", V(1)},
                {"showWhenDone", V(true)}}));
    runUntil(0.1f);
    EXPECT_EQ(shown(sprite(10001)), "package/f1.png");
    // The file frame covers the lesson's design size.
    EXPECT_EQ(sprite(10001)->getContentSize(), gx::Size(1334, 750));

    // The course is set before lessonFolder() is called, because the folder depends on it: course
    // 3 gives the Swift folder expected below.
    global->course = 3;
    writeImage(lessonFolder() + "f1.png");
    writeImage(lessonFolder() + "f2.png");
    play(frame({{"imgPrefix", V("f")}, {"imgCount", V(2)}, {"isPNG", V(true)}, {"repeatTime", V(1)},
                {"duration", V(0.2f)}}));
    expectTimeline({{0.1f, "writable/Swift_m1_l1_14/f1.png"}, {0.3f, "writable/Swift_m1_l1_14/f2.png"}});

    // A missing frame: nothing is shown, one line says which.
    gxtest::LogCapture log;
    // The folder holds f1 and f2 but the data asks for three. The whole step is refused; the two
    // pictures that exist are not played on their own.
    play(frame({{"imgPrefix", V("f")}, {"imgCount", V(3)}, {"isPNG", V(true)}, {"repeatTime", V(1)}}));
    runUntil(0.1f);
    EXPECT_EQ(sprite(10001), nullptr);
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("f3.png"));
}

TEST_F(FrameKindsTest, FrameFilteringByCourseOrderAndBlink)
{
    enum { U, L, N };  // unchanged, linear, nearest
    // A row is one mix of flags and its five results are for courses 1 to 5. An "aliasType" of 0
    // here means that the key is left out and the course decides; 1 gives linear and 2 gives
    // nearest in each course.
    const struct {
        bool files;
        bool reversed;
        bool blink;
        int aliasType;
        int byCourse[5];
    } cases[] = {
        {false, true, false, 0, {L, L, N, N, N}},  {false, false, false, 0, {U, U, N, N, N}},
        {false, false, true, 0, {U, L, L, L, L}},  {true, true, false, 0, {U, U, U, U, U}},
        {true, false, false, 0, {N, U, U, U, N}},  {false, true, false, 2, {N, N, N, N, N}},
        {true, false, false, 1, {L, L, L, L, L}},
    };
    for (const auto& c : cases) {
        for (int course = 1; course <= 5; ++course) {
            SCOPED_TRACE(testing::Message() << "files " << c.files << " reversed " << c.reversed << " blink "
                                            << c.blink << " aliasType " << c.aliasType << " course " << course);
            // These three go first, since lessonFolder() is asked for its path right after and
            // must point to the lesson about to be played.
            global->course = course;
            global->chapter = 9;  // lesson 40 of chapter 9 is downloaded in every course
            global->lesson = 40;
            writeImage(lessonFolder() + "f1.png");
            // The file is loaded here before the step plays, so that the cache hands the step this
            // same texture and the check below sees what the step did to it. Sheet frames share
            // one texture, so any of them would do.
            gx::Texture2D* texture = c.files ? director->getTextureCache()->addImage(lessonFolder() + "f1.png")
                                             : sheetTexture();
            ASSERT_NE(texture, nullptr);
            // Nearest before: "unchanged" keeps it.
            texture->setAliasTexParameters();
            gx::ValueMap a = frame({{"imgPrefix", V(c.files ? "f" : "a")}, {"imgCount", V(1)},
                                    {"isPNG", V(c.files)}, {"shouldReverse", V(c.reversed)}, {"repeatTime", V(1)}});
            if (c.blink)
                a["blinkPrefix"] = V("blink.png");
            // The key is added just for the rows that set it, so that the others test the rule by
            // course.
            if (c.aliasType != 0)
                a["aliasType"] = V(c.aliasType);
            play(a);
            // The texture starts as nearest, so both U and N expect it not to be antialiased, and
            // L is the one result that expects a change.
            EXPECT_EQ(texture->isAntialiased(), c.byCourse[course - 1] == L);
        }
    }
}

TEST_F(FrameKindsTest, AppendedFramesPileUp)
{
    // All three sprites exist from the start at opacity 0, on tags 10001 to 10003. They become
    // opaque one after another and stay so, which is why the table lists an opacity for each
    // sprite and not a single visible frame.
    play(dict({{"aniType", V("frameAppend")}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(3)}}));
    const struct {
        float at;
        int opacity[3];
    } times[] = {{0.0f, {0, 0, 0}}, {0.35f, {255, 0, 0}}, {0.95f, {255, 255, 0}}, {1.6f, {255, 255, 255}}};
    for (const auto& t : times) {
        runUntil(t.at);
        for (int i = 0; i < 3; ++i) {
            gx::Sprite* s = sprite(10001 + i);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(shown(s), "a" + std::to_string(i + 1) + ".png");
            EXPECT_EQ(s->getOpacity(), t.opacity[i]) << "frame " << i + 1 << " at " << t.at;
        }
    }
    EXPECT_TRUE(sheetTexture()->isAntialiased());

    // Twenty frames go up to tag 10020; a clear removes every one of them.
    play(dict({{"aniType", V("frameAppend")}, {"count", V(1)}, {"imgPrefix", V("f")}, {"imgCount", V(20)}}));
    runUntil(0.1f);
    // Frame i, counted from 0, has tag 10001 + i, so the twentieth is at 10020. Finding it first
    // makes sure that the clear below has the full range to remove.
    EXPECT_EQ(count(10020), 1);
    engine->clearStepAnimations(layer);
    for (int tag = 10000; tag <= 10020; ++tag)
        EXPECT_EQ(count(tag), 0) << tag;
}

TEST_F(FrameKindsTest, BlinkingImage)
{
    // The scale is 1.5 again, so {10,20} is expected at (15, 30).
    useDesign(2436, 1125);
    // No "imgPrefix": the step's cursor frame.
    play(dict({{"aniType", V("frameBlink")}, {"count", V(1)}, {"duration", V(0.2f)}, {"repeatTime", V(3)},
               {"hideWhenDone", V(true)}, {"position", V("{10,20}")}}),
         7);
    gx::Sprite* s = sprite(10008);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shown(s), "cursor_7.png");
    EXPECT_EQ(s->getPosition(), gx::Vec2(15, 30));
    EXPECT_EQ(s->getAnchorPoint(), gx::Vec2::ZERO);
    bool wasHidden = false;
    // Three blinks of 0.2 s end at 0.6. The loop stops before 0.55, so a hidden sprite seen here
    // comes from the blinking and not from "hideWhenDone", which is checked separately at 0.7.
    for (float t = 0.0f; t < 0.55f; t += 0.05f) {
        runUntil(t);
        wasHidden = wasHidden || !s->isVisible();
    }
    EXPECT_TRUE(wasHidden);
    runUntil(0.7f);
    EXPECT_FALSE(s->isVisible());

    // Below one blink: for as long as the step lasts; without
    // "hideWhenDone" a counted run ends visible.
    for (int repeat : {0, -5}) {
        play(dict({{"aniType", V("frameBlink")}, {"count", V(1)}, {"imgPrefix", V("blink.png")},
                   {"duration", V(0.5f)}, {"repeatTime", V(repeat)}}));
        int changes = 0;
        bool last = sprite(10008)->isVisible();
        // Ten seconds hold twenty blinks of 0.5 s. More than 15 changes between samples can't come
        // from a short counted run, so the blinking must have gone on.
        for (float t = 0.0f; t < 10.0f; t += 0.2f) {
            runUntil(t);
            changes += sprite(10008)->isVisible() != last ? 1 : 0;
            last = sprite(10008)->isVisible();
        }
        EXPECT_GT(changes, 15) << repeat;
    }
    play(dict({{"aniType", V("frameBlink")}, {"count", V(1)}, {"imgPrefix", V("blink.png")}, {"duration", V(0.2f)},
               {"repeatTime", V(2)}}));
    // Two blinks of 0.2 s are over at 0.4, so at 1.0 this is the state the run leaves behind.
    runUntil(1.0f);
    EXPECT_TRUE(sprite(10008)->isVisible());
}

TEST_F(FrameKindsTest, FramePngCyclesFileImages)
{
    // Course 1: files by name in the package; once, 0.5 s apart: 2, 3, then 1.
    global->course = 1;
    for (int i = 1; i <= 3; ++i)
        writeImage(packageDir + "p" + std::to_string(i) + ".png");
    play(dict({{"aniType", V("framePng")}, {"count", V(1)}, {"imgPrefix", V("p")}, {"imgCount", V(3)},
               {"onlyOnce", V(1)}, {"music", V("type.mp3")}}));
    // Checked before the clock moves: the sound belongs to the start of the step, not to a later
    // frame.
    EXPECT_EQ(sound.calls, std::vector<std::string>{"effect type.mp3"});
    EXPECT_EQ(engine->framePngPrefix, "p");
    EXPECT_EQ(engine->framePngCount, 3);
    // Every picture is a texture before the first tick: none is uploaded mid-step.
    for (int i = 2; i <= 3; ++i)
        EXPECT_NE(gx::Director::getInstance()->getTextureCache()->getTextureForKey(
                      engine->imagePath("p" + std::to_string(i) + ".png", StepAnimationEngine::PathRule::ByCourse)),
                  nullptr)
            << i;
    // The first change comes with the first ticks and not after a full interval, so 0.1 already
    // shows picture 2. The next ones follow at 0.5 and 1.0, and 3.0 shows that "onlyOnce" stops
    // the cycle on picture 1.
    expectTimeline({{0.1f, "package/p2.png"}, {0.6f, "package/p3.png"}, {1.1f, "package/p1.png"},
                    {3.0f, "package/p1.png"}});
    EXPECT_FALSE(sprite(10001)->getTexture()->isAntialiased());

    // Course 4: from the lesson folder, looping every 0.2 s by default.
    global->course = 4;
    for (int i = 1; i <= 2; ++i)
        writeImage(lessonFolder() + "q" + std::to_string(i) + ".png");
    // The earlier step left its sound in this list, so it is emptied before checking that a step
    // without "music" plays none.
    sound.calls.clear();
    play(dict({{"aniType", V("framePng")}, {"count", V(1)}, {"imgPrefix", V("q")}, {"imgCount", V(2)}}));
    EXPECT_TRUE(sound.calls.empty());
    const std::string f = "writable/objectiveC_m1_l1_12/";
    // With a change every 0.2 s starting at once, interval n shows q2 when n is even and q1 when
    // it is odd. The time 8.3 lies in interval 41, so q1 is due and the loop is still running.
    expectTimeline({{0.1f, f + "q2.png"}, {0.3f, f + "q1.png"}, {0.5f, f + "q2.png"}, {8.3f, f + "q1.png"}});
}

TEST_F(FrameKindsTest, FramePng2StepsAndHides)
{
    useDesign(2436, 1125);
    for (int i = 1; i <= 5; ++i)
        writeImage(lessonFolder() + "s" + std::to_string(i) + ".png");
    const std::string f = "writable/swiftui_m1_l1_14/";
    // Backwards from 5: 4, 3, 2, 1, 1, then hidden.
    play(dict({{"aniType", V("framePng2")}, {"count", V(1)}, {"imgPrefix", V("s")}, {"imgCount", V(5)},
               {"duration", V(0.2f)}, {"shouldReverse", V(true)}, {"position", V("{100,100}")}}));
    // Read before the first tick, the sprite shows the starting picture, 5. The first tick already
    // moves on to 4, so the timeline begins there.
    EXPECT_EQ(shown(sprite(10001)), f + "s5.png");
    EXPECT_EQ(sprite(10001)->getPosition(), gx::Vec2(150, 150));
    EXPECT_FLOAT_EQ(sprite(10001)->getScaleX(), 1.5f);
    // Five pictures take five intervals of 0.2 s. Four steps lead from 5 down to 1, the fifth
    // interval has nowhere to go and keeps picture 1, and at 1.0 the sprite is hidden.
    expectTimeline({{0.1f, f + "s4.png"},
                    {0.3f, f + "s3.png"},
                    {0.5f, f + "s2.png"},
                    {0.7f, f + "s1.png"},
                    {0.9f, f + "s1.png"},
                    {1.1f, "hidden"}});
    // Forwards over 3 images: 2, 3, and 3 for the last interval.
    play(dict({{"aniType", V("framePng2")}, {"count", V(1)}, {"imgPrefix", V("s")}, {"imgCount", V(3)},
               {"duration", V(0.2f)}}));
    expectTimeline({{0.1f, f + "s2.png"}, {0.3f, f + "s3.png"}, {0.5f, f + "s3.png"}, {0.7f, "hidden"}});
}

TEST_F(FrameKindsTest, CodeCursorBlinksUnscaled)
{
    // The position follows the design scale, so {200,300} becomes (300, 450), but the cursor
    // picture itself keeps a scale of 1.
    useDesign(2436, 1125);
    play(dict({{"aniType", V("codeCursor")}, {"count", V(1)}, {"location", V("{200,300}")}}));
    gx::Sprite* s = sprite(10001);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shown(s), "guangbiao.png");
    EXPECT_EQ(s->getPosition(), gx::Vec2(300, 450));
    EXPECT_FLOAT_EQ(s->getScaleX(), 1.0f);
    EXPECT_FALSE(s->getTexture()->isAntialiased());
    // The two samples are half a second apart and must differ. Comparing them avoids fixing
    // whether the blink starts visible or hidden.
    runUntil(0.2f);
    const bool early = s->isVisible();
    runUntil(0.7f);
    EXPECT_NE(s->isVisible(), early);
}

TEST_F(FrameKindsTest, BuiltInProgressFrames)
{
    // The data gives neither pictures nor a count, so the names and the timing below come from the
    // kind itself.
    play(dict({{"aniType", V("m1l8_ani1")}, {"count", V(1)}}));
    gx::Sprite* bar = sprite(10001);
    gx::Sprite* cursor = sprite(10003);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(cursor, nullptr);
    // The cursor must come directly after the bar among the layer's children.
    EXPECT_EQ(layer->getChildren().getIndex(bar) + 1, layer->getChildren().getIndex(cursor));
    EXPECT_EQ(cursor->getPosition(), gx::Vec2(2, 0));
    // Each picture lasts one second and is sampled in its middle. After 12 full seconds the bar is
    // at its 13th picture, and 30.5 shows that it stays there. The cursor has two pictures, the
    // first of them due in the even seconds 0, 12 and 30.
    const struct {
        float at;
        const char* bar;
        const char* cursor;
    } times[] = {{0.5f, "progressBar1.png", "ani_m1l9_a1.png"},
                 {1.5f, "progressBar2.png", "ani_m1l9_a2.png"},
                 {12.5f, "progressBar13.png", "ani_m1l9_a1.png"},
                 {30.5f, "progressBar13.png", "ani_m1l9_a1.png"}};
    for (const auto& t : times) {
        runUntil(t.at);
        EXPECT_EQ(shown(bar), t.bar) << t.at;
        EXPECT_EQ(shown(cursor), t.cursor) << t.at;
    }
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(FrameKindsTest, ProgressBarFillsFromTheLeft)
{
    useDesign(2436, 1125);
    play(dict({{"aniType", V("progressBar")}, {"count", V(1)}, {"barName", V("bar.png")}, {"barTime", V(4)},
               {"barPosition", V("{20,40}")}}));
    // The bar is a ProgressTimer, not a sprite, so it is fetched by tag and cast. A node of
    // another type gives null and ends the test here.
    auto* bar = dynamic_cast<gx::ProgressTimer*>(layer->getChildByTag(10004));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getType(), gx::ProgressTimer::Type::BAR);
    // A midpoint at x = 0 with a change rate of (1, 0) makes the bar grow in width alone, from its
    // left edge.
    EXPECT_EQ(bar->getMidpoint(), gx::Vec2(0, 0.5f));
    EXPECT_EQ(bar->getBarChangeRate(), gx::Vec2(1, 0));
    EXPECT_EQ(bar->getPosition(), gx::Vec2(30, 60));
    EXPECT_FLOAT_EQ(bar->getScaleX(), 1.5f);
    // Two of four seconds is half. The margin of 2 allows for the clock moving in ticks.
    runUntil(2.0f);
    EXPECT_NEAR(bar->getPercentage(), 50.0f, 2.0f);
    // One second past the end, the bar must still be there and full.
    runUntil(5.0f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100.0f);

    // "barTime" 0 fills it at once.
    play(dict({{"aniType", V("progressBar")}, {"count", V(1)}, {"barName", V("bar.png")}}));
    // The key is left out of the data, which counts as 0. The bar is fetched again because a new
    // step has started.
    runUntil(0.05f);
    EXPECT_FLOAT_EQ(dynamic_cast<gx::ProgressTimer*>(layer->getChildByTag(10004))->getPercentage(), 100.0f);
}

TEST_F(FrameKindsTest, AbsurdFrameDataIsSkippedWithOneLine)
{
    // The limits differ by kind: "frame" refuses a "repeatTime" of -2, while "frameBlink" takes -5
    // as endless, and "frameAppend" takes 20 pictures but not 500. Image prefixes that climb out
    // of the folder or start at the root are refused as well.
    const gx::ValueMap cases[] = {
        frame({{"imgPrefix", V("a")}, {"imgCount", V(-1)}}),
        frame({{"imgPrefix", V("a")}, {"imgCount", V(1000000000)}}),
        frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V(-1.0f)}}),
        frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"duration", V("nan")}}),
        frame({{"imgPrefix", V("a")}, {"imgCount", V(2)}, {"repeatTime", V(-2)}}),
        frame({{"imgPrefix", V("../../a")}, {"imgCount", V(1)}, {"isPNG", V(true)}}),
        frame({{"imgPrefix", V("/etc/a")}, {"imgCount", V(1)}, {"isPNG", V(true)}}),
        dict({{"aniType", V("framePng")}, {"count", V(1)}, {"imgPrefix", V("../p")}, {"imgCount", V(2)}}),
        dict({{"aniType", V("framePng2")}, {"count", V(1)}, {"imgPrefix", V("s")}, {"imgCount", V(1e12)}}),
        dict({{"aniType", V("frameBlink")}, {"count", V(1)}, {"imgPrefix", V("blink.png")}, {"duration", V(1e9)}}),
        dict({{"aniType", V("progressBar")}, {"count", V(1)}, {"barName", V("bar.png")}, {"barTime", V(-4)}}),
        dict({{"aniType", V("frameAppend")}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(500)}}),
    };
    for (const gx::ValueMap& a : cases) {
        SCOPED_TRACE(gx::Value(a).getDescription());
        // The capture is made anew for each case, so the count of one line is for that case alone.
        gxtest::LogCapture log;
        play(a);
        runUntil(0.2f);
        // The range covers the frames, the progress bar at 10004 and the blinking image at 10008,
        // so a refused step may leave no node behind on these tags.
        for (int tag = 10000; tag <= 10016; ++tag)
            EXPECT_EQ(count(tag), 0) << tag;
        EXPECT_EQ(log.count(), 1u);
    }
}

}  // namespace step_frame_kinds_test
