// The step-animation engine's entry points: the exact dispatch on the kind
// names, what a step without an animation still clears, the clearing of
// every animation node, copies of the dictionary, and the step exit with
// the wait it returns.
#include <gtest/gtest.h>

#include "StepsFixture.h"
#include "scene/Layer.h"
#include "scene/ProgressTimer.h"
#include "scene/Scene.h"
#include "scene/actions/ActionInstant.h"
#include "scene/Sprite.h"
#include "scene/actions/ActionInterval.h"
#include "support/LogCapture.h"

namespace step_animation_engine_test {

using stepstest::dict;
using stepstest::list;
using stepstest::V;

// Drives the step-animation engine with small dictionaries and looks at what is left on the layer:
// nodes by tag, running actions, requested sounds and log lines. Most tests start a step with play
// and move time on with runUntil; the exit tests call playStepExit directly and so reset the clock
// themselves. Starting a step first clears the one before it, which lets one test play many steps
// in a row on the same layer.
class StepEngineTest : public stepstest::StepsTest {};

struct KindCase {
    const char* name;
    gx::ValueMap keys;
    // Several kinds also make other nodes; the table names one that is enough to tell that the
    // kind ran.
    int tag;             // a node the kind makes at once (0: none)
    const char* shows;   // what that node shows
    const char* sound;   // the sound asked for (nullptr: none)
};

// One dictionary per kind, small enough to show the kind's first node.
std::vector<KindCase> kindCases()
{
    // The rows leave out "aniType" and "count", which the test adds from the name, so a row cannot
    // disagree with its own name.
    return {
        {"frame", dict({{"imgPrefix", V("a")}, {"imgCount", V(2)}}), 10001, "a1.png", nullptr},
        {"frameAppend", dict({{"imgPrefix", V("a")}, {"imgCount", V(2)}}), 10002, "a2.png", nullptr},
        {"frameBlink", dict({{"imgPrefix", V("blink.png")}}), 10008, "blink.png", nullptr},
        // The first tick replaces the first image before it is drawn.
        {"framePng", dict({{"imgPrefix", V("p")}, {"imgCount", V(2)}}), 10001, "writable/swiftui_m1_l1_14/p2.png",
         nullptr},
        {"framePng2", dict({{"imgPrefix", V("p")}, {"imgCount", V(2)}}), 10001, "writable/swiftui_m1_l1_14/p2.png",
         nullptr},
        {"rotate", dict({{"image", V("b.png")}}), 10001, "b.png", nullptr},
        {"fadeIn", dict({{"image", V("b.png")}}), 10001, "b.png", nullptr},
        {"fadeOut", dict({{"image", V("b.png")}}), 10001, "b.png", nullptr},
        {"fadeInOut", dict({{"image", V("b.png")}, {"audioName", V("whoosh.mp3")}}), 10001, "b.png",
         "effect whoosh.mp3"},
        {"moveInMask", dict({{"image", V("b.png")}, {"mask", V("mask.png")}}), 10000, "mask.png", nullptr},
        {"moveAndScale", dict({{"image", V("b.png")}}), 10001, "b.png", nullptr},
        {"playAudio", dict({{"audioName", V("ding.mp3")}}), 0, nullptr, "effect ding.mp3"},
        {"playBackgroundMusic", dict({{"audioName", V("song.mp3")}}), 0, nullptr, "music song.mp3"},
        {"codeCursor", dict({}), 10001, "guangbiao.png", nullptr},
        {"moniqi", dict({}), 10001, "moniqiBar1.png", nullptr},
        {"slideAndCursor", dict({{"toPercents", V("0")}, {"cursorImage", V("caret.png")}}), 10005, "caret.png",
         nullptr},
        {"resumeCanvas", dict({{"resumingImage", V("resuming.png")}}), 10003, "resuming.png", nullptr},
        {"resumeLivePreview", dict({{"resumingImage", V("resuming.png")}}), 10003, "resuming.png", nullptr},
        {"runAndStop", dict({}), 10003, "buildingStop.png", nullptr},
        {"moveSequence",
         dict({{"aniImages", list({"b.png"})}, {"aniFromLocations", list({"{0,0}"})}, {"aniToLocations", list({"{9,9}"})}}),
         10001, "b.png", nullptr},
        {"fadeInAndRotation", dict({{"fadeInImage", V("b.png")}, {"animationImage", V("spin.png")}}), 10002,
         "spin.png", nullptr},
        {"moveInOneSequence", dict({{"imgPrefix", V("b.png")}, {"aniToLocations", list({"{9,9}"})}}), 10001, "b.png",
         nullptr},
        {"fadeInSequence", dict({{"aniImages", list({"b.png", "c.png"})}}), 10002, "c.png", nullptr},
        {"m1l8_ani1", dict({}), 10003, "ani_m1l9_a1.png", nullptr},
        {"progressBar", dict({{"barName", V("bar.png")}}), 10004, "bar.png", nullptr},
    };
}

TEST_F(StepEngineTest, EveryKindIsFoundByItsExactName)
{
    // The two framePng kinds read real files from the lesson folder, while the sprite-frame kinds
    // need none written here.
    writeImage(lessonFolder() + "p1.png");
    writeImage(lessonFolder() + "p2.png");
    const std::vector<KindCase> cases = kindCases();
    // Catches a row dropped from the table, which the loop alone would pass over in silence.
    ASSERT_EQ(cases.size(), 25u);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the same dictionary is played again below with a changed name.
        gx::ValueMap a = c.keys;
        a["aniType"] = V(c.name);
        a["count"] = V(1);
        sound.calls.clear();
        play(a);
        // Time zero is enough: a row's node must exist and show its image at the very start,
        // before any delay has run.
        runUntil(0.0f);
        if (c.tag != 0) {
            gx::Node* node = layer->getChildByTag(c.tag);
            ASSERT_NE(node, nullptr);
            // A progress timer is not itself a sprite; its image sits in the sprite it wraps, so
            // that one is looked at.
            const auto* bar = dynamic_cast<gx::ProgressTimer*>(node);
            EXPECT_EQ(shown(bar ? bar->getSprite() : node), c.shows);
        }
        // The whole list is compared, so a second sound, or a sound from a silent kind, fails as
        // well.
        EXPECT_EQ(sound.calls, c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{});

        // The name is compared exactly: another case shows nothing.
        std::string other = c.name;
        // The names in the table start with a small letter, so this does change them: "frame"
        // becomes "Frame" and "m1l8_ani1" becomes "M1l8_ani1".
        other[0] = static_cast<char>(std::toupper(other[0]));
        a["aniType"] = V(other);
        sound.calls.clear();
        play(a);
        runUntil(0.1f);
        // The right name has just left its nodes on the layer, so an empty range shows two things:
        // the unknown name made nothing, and playing it still cleared the previous step.
        for (int tag = 10000; tag <= 10016; ++tag)
            EXPECT_EQ(layer->getChildByTag(tag), nullptr) << tag;
        EXPECT_TRUE(sound.calls.empty());
    }
}

TEST_F(StepEngineTest, AStepWithoutAnAnimationStillClearsThePreviousOne)
{
    // Counts that do not turn the animation on: a missing key, zero, a negative number, the text
    // zero, text without a number and a value of the wrong type.
    const gx::Value counts[] = {gx::Value(), V(0), V(-3), V("0"), V("many"), list({"1"})};
    for (const gx::Value& countValue : counts) {
        SCOPED_TRACE(countValue.getDescription());
        play(dict({{"aniType", V("frame")}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(3)}}));
        // A delayed follow-up waits on the layer.
        bool followedUp = false;
        // Due at 0.2 s, but the next step starts at 0.1 s, so it is still waiting when the clear
        // comes. The callback writes to a local of this loop pass and must be gone before the pass
        // ends.
        layer->runAction(gx::Sequence::create(gx::DelayTime::create(0.2f),
                                              gx::CallFunc::create([&followedUp] { followedUp = true; }), nullptr));
        runUntil(0.1f);
        // Makes sure there is something to clear; otherwise the checks below would pass on an
        // empty layer.
        ASSERT_NE(sprite(10001), nullptr);

        gx::ValueMap next = dict({{"aniType", V("frame")}, {"imgPrefix", V("a")}, {"imgCount", V(3)}});
        // A null entry stands for a dictionary with no "count" key at all, not for a key holding
        // null.
        if (!countValue.isNull())
            next["count"] = countValue;
        play(next);
        // Well past the 0.2 s of the follow-up, so a surviving action would have fired by now.
        runUntil(0.5f);
        EXPECT_EQ(sprite(10001), nullptr);
        EXPECT_FALSE(followedUp);
        EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
    }
}

TEST_F(StepEngineTest, UnknownKindsShowNothingAndDragModesAreLeftToThePlayers)
{
    // The other keys would be enough for "frame" to show a1.png, so a missing node is due to the
    // kind name. The two drag names show nothing either but are known, hence no log line; "FRAME"
    // counts as unknown because case matters.
    const struct {
        const char* kind;
        bool logged;
    } cases[] = {{"", true}, {"sparkle", true}, {"FRAME", true}, {"dragFrame", false}, {"dragScale", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        gxtest::LogCapture log;
        play(dict({{"aniType", V(c.kind)}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(1)}}));
        runUntil(0.1f);
        EXPECT_EQ(sprite(10001), nullptr);
        EXPECT_EQ(log.contains("no animation kind"), c.logged);
    }
}

// A layer that counts its per-frame updates.
class CountingLayer : public gx::Layer {
public:
    // The layer is autoreleased, so it has to be added to a parent before the pool is drained.
    static CountingLayer* create()
    {
        auto* layer = new CountingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST_F(StepEngineTest, ClearingRemovesEveryAnimationNodeAndNothingElse)
{
    CountingLayer* own = CountingLayer::create();
    scene->addChild(own);
    own->scheduleUpdate();
    // Both ends of the cleared range are here, 10000 and kLastTag. Tag 10001 occurs twice, because
    // a clear that removed one child per tag would leave the second behind.
    const int tags[] = {10000, 10001, 10001, 10008, 10016, 10017, 10150, StepAnimationEngine::kLastTag};
    std::vector<gx::Sprite*> added;
    for (int tag : tags) {
        gx::Sprite* node = gx::Sprite::create();
        // The rotation has no end of its own, so a count of zero later can only come from being
        // stopped.
        node->runAction(gx::RepeatForever::create(gx::RotateBy::create(1.0f, 90.0f)));
        own->addChild(node, 0, tag);
        added.push_back(node);
    }
    // 9999 and kLastTag + 1 lie just outside the range and would be lost to a limit that is off by
    // one.
    const int kept[] = {1990, 2000, 3003, 9999, StepAnimationEngine::kLastTag + 1};
    for (int tag : kept)
        own->addChild(gx::Sprite::create(), 0, tag);
    frame(kFrameTime);
    const int before = own->updates;
    // Without an update before the clear, an unchanged counter afterwards would prove nothing.
    ASSERT_GT(before, 0);

    // The nodes outlive the clear here, to show their actions were stopped.
    for (gx::Sprite* node : added)
        node->retain();
    engine->clearStepAnimations(own);
    frame(kFrameTime);
    // Clearing also ends the layer's own per-frame update, so a layer that still needs it has to
    // schedule it again.
    EXPECT_EQ(own->updates, before);
    ASSERT_EQ(static_cast<size_t>(own->getChildrenCount()), sizeof(kept) / sizeof(kept[0]));
    for (int tag : kept)
        EXPECT_NE(own->getChildByTag(tag), nullptr) << tag;
    for (gx::Sprite* node : added) {
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        // Balances the retain above, which was the last thing keeping the node alive after its
        // removal.
        node->release();
    }
}

TEST_F(StepEngineTest, KindsChangeOnlyTheirOwnCopyOfTheStepData)
{
    // Kinds that rewrite keys of their copy before they chain to another.
    const gx::ValueMap cases[] = {
        dict({{"aniType", V("moveAndScale")}, {"count", V(1)}, {"image", V("b.png")}, {"isSpecial", V(true)},
              {"imgPrefix", V("a")}}),
        dict({{"aniType", V("frame")}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(2)},
              {"repeatTime", V(1)}, {"showWhenDone", V(true)}, {"blinkPrefix", V("blink.png")}, {"duration", V(0.1f)}}),
        dict({{"aniType", V("slideAndCursor")}, {"count", V(1)}, {"toPercents", V("0")}, {"hasFadeIn", V(true)},
              {"image", V("b.png")}}),
    };
    for (const gx::ValueMap& a : cases) {
        SCOPED_TRACE(a.at("aniType").asString());
        // Taken before play, so a key the engine added, changed or removed in the caller's map
        // would show up as a difference.
        const gx::ValueMap before = a;
        play(a);
        // Runs long enough for the chained kinds to start, since some keys are rewritten at the
        // hand-over and not at the start.
        runUntil(4.5f);
        EXPECT_EQ(gx::Value(a).getDescription(), gx::Value(before).getDescription());
    }
}

class StepExitTest : public stepstest::StepsTest {};

TEST_F(StepExitTest, OnlyExitDictionariesMakeThePlayerWait)
{
    // The wait is 0.2 s plus 0.5 s for each exit frame: 0 frames give 0.2, 3 frames give 0.2 + 1.5
    // = 1.7. It applies when "count" is positive and "type" is 99; otherwise the player goes on at
    // once. Numbers written as text count like numbers.
    const struct {
        gx::ValueMap animation;
        float wait;
    } cases[] = {
        {dict({}), 0.0f},
        {dict({{"count", V(1)}, {"type", V(98)}, {"aniCount", V(3)}}), 0.0f},
        {dict({{"count", V(0)}, {"type", V(99)}, {"aniCount", V(3)}}), 0.0f},
        {dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", V(0)}}), 0.2f},
        {dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", V(3)}}), 1.7f},
        {dict({{"count", V(1)}, {"type", V("99")}, {"aniCount", V("3")}}), 1.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gx::Value(c.animation).getDescription());
        EXPECT_FLOAT_EQ(engine->playStepExit(c.animation, layer), c.wait);
    }
}

TEST_F(StepExitTest, TheExitFramesFollowOneAnotherOnTheDragImage)
{
    // "isPNG" false: sprite frames.
    play(dict({{"aniType", V("frame")}, {"count", V(1)}, {"imgPrefix", V("a")}, {"imgCount", V(3)}}));
    gx::Sprite* drag = sprite(StepAnimationEngine::kDragImageTag);
    // Anchor and position are moved away from zero first, so that the reset to the origin can be
    // seen.
    drag->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
    drag->setPosition(300, 200);
    const float wait = engine->playStepExit(
        dict({{"count", V(1)}, {"type", V(99)}, {"prefixName", V("run")}, {"aniCount", V(3)}, {"isPNG", V(false)}}),
        layer);
    EXPECT_FLOAT_EQ(wait, 1.7f);
    // The previous step's animation is gone, the drag image set at the origin.
    EXPECT_EQ(sprite(10001), nullptr);
    EXPECT_EQ(drag->getAnchorPoint(), gx::Vec2::ZERO);
    EXPECT_EQ(drag->getPosition(), gx::Vec2::ZERO);
    // playStepExit does not go through play, so the clock is restarted by hand and the times below
    // count from the exit.
    clock = 0.0f;
    started = false;
    // Frame n comes at 0.2 + 0.5 * (n - 1) seconds: 0.2, 0.7 and 1.2. Each is looked at 0.1 s
    // later, and the drag image keeps its own picture until the first. After the wait of 1.7 s the
    // last frame stays on.
    const struct {
        float at;
        const char* shows;
    } times[] = {{0.1f, "hand.png"}, {0.3f, "run1.png"}, {0.8f, "run2.png"}, {1.3f, "run3.png"}, {2.0f, "run3.png"}};
    for (const auto& t : times) {
        runUntil(t.at);
        EXPECT_EQ(shown(drag), t.shows) << t.at;
    }
}

TEST_F(StepExitTest, WithoutIsPngTheExitFramesAreImageFiles)
{
    // A missing "isPNG" passes the empty text on, which reads as true: the
    // frames are files (by course: the lesson folder in course 2).
    writeImage(lessonFolder() + "out1.png");
    writeImage(lessonFolder() + "out2.png");
    gx::Sprite* drag = sprite(StepAnimationEngine::kDragImageTag);
    const float wait =
        engine->playStepExit(dict({{"count", V(1)}, {"type", V(99)}, {"prefixName", V("out")}, {"aniCount", V(2)}}),
                             layer);
    // Two frames: 0.2 + 2 * 0.5 = 1.2.
    EXPECT_FLOAT_EQ(wait, 1.2f);
    started = false;
    clock = 0.0f;
    runUntil(0.3f);
    EXPECT_EQ(shown(drag), "writable/swiftui_m1_l1_14/out1.png");
    EXPECT_TRUE(drag->isVisible());
    runUntil(0.8f);
    EXPECT_EQ(shown(drag), "writable/swiftui_m1_l1_14/out2.png");
}

TEST_F(StepExitTest, AbsurdExitDataIsRefusedWithOneLine)
{
    // A negative count, a huge one, one too large for an int and a list. Each is refused as a
    // whole, with no wait, so the player does not hang on a bad number.
    const gx::ValueMap cases[] = {
        dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", V(-1)}}),
        dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", V(2000000000)}}),
        dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", V(1e30)}}),
        dict({{"count", V(1)}, {"type", V(99)}, {"aniCount", list({"3"})}}),
    };
    for (const gx::ValueMap& a : cases) {
        SCOPED_TRACE(gx::Value(a).getDescription());
        gxtest::LogCapture log;
        EXPECT_EQ(engine->playStepExit(a, layer), 0.0f);
        // Exactly one line per refused step, so bad data does not flood the log.
        EXPECT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("aniCount"));
    }
    // Names that leave the lesson's folder are never opened.
    gxtest::LogCapture log;
    const float wait = engine->playStepExit(
        dict({{"count", V(1)}, {"type", V(99)}, {"prefixName", V("../../etc/passwd")}, {"aniCount", V(1)}}), layer);
    // A refused name, unlike a refused count, still costs its wait of 0.2 + 0.5 = 0.7 s; the frame
    // is skipped but the timing of the lesson stays as it was.
    EXPECT_FLOAT_EQ(wait, 0.7f);
    started = false;
    clock = 0.0f;
    // 0.5 s is past the 0.2 s at which the frame would have replaced the drag image.
    runUntil(0.5f);
    EXPECT_EQ(shown(sprite(StepAnimationEngine::kDragImageTag)), "hand.png");
    EXPECT_TRUE(log.contains("is not a file name of the lesson"));
}

}  // namespace step_animation_engine_test
