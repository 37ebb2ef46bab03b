// The build, run and simulated-device kinds on a bare layer with the
// players' two backgrounds: "runAndStop", "moniqi" in its three forms and
// its after-launch animations, "resumeCanvas" and "resumeLivePreview".
#include <gtest/gtest.h>

#include "StepsFixture.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"

namespace step_build_kinds_test {

using stepstest::dict;
using stepstest::V;

// Plays the build, run and simulated-device kinds and samples the layer at chosen moments: build
// bar first, then the notice or device, then the app and whatever follows its launch. Nodes are
// found by tag, and tag 10001 is used again by later stages, so a time is needed to say which
// stage is meant. Samples within a step must go forward, because runUntil cannot take the clock
// back; a new play starts it again from zero.
class BuildKindsTest : public stepstest::StepsTest {
protected:
    // The name and the count are written last and so win over the same keys in the list.
    gx::ValueMap kind(const char* name, std::initializer_list<std::pair<const char*, gx::Value>> keys)
    {
        gx::ValueMap a = dict(keys);
        a["aniType"] = V(name);
        a["count"] = V(1);
        return a;
    }

    // What the node with the tag shows ("hidden", "none").
    std::string at(int tag) const
    {
        // Opacity is not looked at: a visible sprite at opacity 0 still reports its image, which
        // is why the fades are checked separately.
        gx::Sprite* s = sprite(tag);
        return !s ? "none" : (!s->isVisible() ? "hidden" : shown(s));
    }
};

TEST_F(BuildKindsTest, RunAndStop)
{
    writeImage(lessonFolder() + "running.png");
    play(kind("runAndStop", {{"frame", V("running.png")}}));
    gx::Sprite* notice = sprite(10003);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(shown(notice), "buildingStop.png");
    EXPECT_EQ(notice->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    EXPECT_EQ(notice->getPosition(), gx::Vec2(243, 701));
    // The notice exists from the start but is transparent, so its tag alone does not mean that it
    // can be seen.
    EXPECT_EQ(notice->getOpacity(), 0);
    const std::string old = packageDir + "screen.png";
    // One row per stage: bar running with the notice fading in, notice moved aside, run frame
    // shown on the second background, bar gone and notice faded, notice back at its first x.
    const struct {
        float at;
        const char* bar;
        int noticeOpacity;
        // A 0 here means that x is not checked in this row; it is not an expected position.
        float noticeX;
        const char* second;
    } times[] = {
        {0.3f, "buildingBar1.png", 255, 0, "hidden"},
        {0.7f, "buildingBar2.png", 255, 199, "hidden"},
        {2.45f, "buildingBar5.png", 255, 199, "hidden"},
        {2.6f, "buildingBar5.png", 255, 0, "writable/swiftui_m1_l1_14/running.png"},
        {3.3f, "hidden", 0, 0, "writable/swiftui_m1_l1_14/running.png"},
        {3.5f, "hidden", 0, 243, "writable/swiftui_m1_l1_14/running.png"},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.at);
        runUntil(t.at);
        EXPECT_EQ(at(10001), t.bar);
        // In the row at 0.3 s the notice is still fading in, so its 255 is skipped. The other rows
        // are checked, including those that expect 0.
        if (t.noticeOpacity == 0 || t.at > 0.5f) {
            EXPECT_EQ(notice->getOpacity(), t.noticeOpacity);
        }
        if (t.noticeX != 0) {
            EXPECT_FLOAT_EQ(notice->getPositionX(), t.noticeX);
        }
        EXPECT_EQ(at(1991), t.second);
    }
    // The hidden second background's old texture left the cache.
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(old), nullptr);
}

TEST_F(BuildKindsTest, SimulatorOnlyBuilds)
{
    writeImage(lessonFolder() + "built.png");
    play(kind("moniqi", {{"isOnlyBuild", V(true)},
                         {"buildImage", V("built.png")},
                         {"shouldChangeBackground", V(true)},
                         {"moniqiBackScreen", V("built.png")}}));
    runUntil(1.4f);
    // Seven frames of 0.43 s: the fourth shows at 1.4 s.
    EXPECT_EQ(at(10001), "moniqiBar4.png");
    // The notice must not exist while the bar is still running.
    EXPECT_EQ(at(10004), "none");
    runUntil(1.6f);
    // The build bar is cleared; the notice fades in, out again after 2.5 s.
    EXPECT_EQ(at(10001), "none");
    gx::Sprite* notice = sprite(10004);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(shown(notice), "built.png");
    // "shouldChangeBackground" puts the given image on the first background in the same stage as
    // the notice.
    EXPECT_EQ(shown(sprite(1990)), "writable/swiftui_m1_l1_14/built.png");
    runUntil(2.1f);
    EXPECT_EQ(notice->getOpacity(), 255);
    runUntil(4.2f);
    EXPECT_EQ(notice->getOpacity(), 0);

    // Default notice frame; the bar of the lesson's own prefix.
    play(kind("moniqi", {{"isOnlyBuild", V(true)}, {"buildingBarPrefix", V("myBar")}}));
    runUntil(0.1f);
    EXPECT_EQ(at(10001), "myBar1.png");
    runUntil(1.6f);
    EXPECT_EQ(at(10004), "runSuccess.png");
    // This second step does not ask for a background, so the one set by the first step stays;
    // clearing a step does not undo it.
    EXPECT_EQ(shown(sprite(1990)), "writable/swiftui_m1_l1_14/built.png");
}

TEST_F(BuildKindsTest, SimulatorLaunchesTheApp)
{
    useDesign(2436, 1125);  // design scale 1.5
    // The course has to be set before lessonFolder is called, because the folder depends on it:
    // course 3 gives Swift_m1_l1_14, where desk.png must lie.
    global->course = 3;
    writeImage(lessonFolder() + "desk.png");
    // Shown on purpose, so that the launch can be seen to hide it.
    sprite(1991)->setVisible(true);
    play(kind("moniqi", {{"moniqiBackScreen", V("desk.png")},
                         {"moniqi", V("device.png")},
                         {"moniqiScreen", V("app.png")},
                         {"needDynamicIsland", V(true)}}));
    // The bar runs for about 2 s in this form, longer than the 1.5 s or so of a build without a
    // launch.
    runUntil(1.9f);
    EXPECT_EQ(at(10001), "moniqiBar5.png");
    EXPECT_EQ(at(10003), "none");
    runUntil(2.05f);
    gx::Sprite* device = sprite(10003);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(at(10001), "none");
    EXPECT_EQ(shown(device), "device.png");
    // 667 and 375 are the middle of a 1334 by 750 design; times 1.5 that is (1000.5, 562.5).
    EXPECT_EQ(device->getPosition(), gx::Vec2(667 * 1.5f, 375 * 1.5f));
    // The device has only just appeared and is still small; it grows to the design scale of 1.5 by
    // 2.5 s.
    EXPECT_LT(device->getScaleX(), 0.5f);
    EXPECT_EQ(shown(sprite(1990)), "writable/Swift_m1_l1_14/desk.png");
    EXPECT_FALSE(sprite(1991)->isVisible());
    runUntil(2.5f);
    EXPECT_FLOAT_EQ(device->getScaleX(), 1.5f);
    // The app waits until about 3 s, after the device has reached its full size.
    EXPECT_EQ(at(10004), "none");
    runUntil(3.05f);
    gx::Sprite* app = sprite(10004);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(shown(app), "app.png");
    EXPECT_EQ(app->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    // "needDynamicIsland" adds the top bar as a node of its own, together with the app.
    EXPECT_EQ(at(10005), "moniqiTopBar.png");
    EXPECT_EQ(sprite(10005)->getScaleX(), 1.5f);
    runUntil(3.5f);
    // The app starts elsewhere and small, and ends on the middle of the device at the same scale.
    EXPECT_EQ(app->getPosition(), gx::Vec2(667 * 1.5f, 375 * 1.5f));
    EXPECT_FLOAT_EQ(app->getScaleX(), 1.5f);
}

TEST_F(BuildKindsTest, WhereTheAppAndTheDeviceGo)
{
    // Without locations the app starts at (570, 500), or (635, 500) in course 4, and ends at (667,
    // 375). Given points are used when they are positive. In the last row "{0,600}" is refused as
    // a whole: the start is (570, 500), not (570, 600).
    const struct {
        int course;
        const char* from;
        const char* to;
        int deviceY;
        gx::Vec2 start;
        gx::Vec2 end;
    } cases[] = {
        {2, nullptr, nullptr, 0, gx::Vec2(570, 500), gx::Vec2(667, 375)},
        {4, nullptr, nullptr, -3, gx::Vec2(635, 500), gx::Vec2(667, 375)},
        {5, "{700,600}", "{600,300}", 420, gx::Vec2(700, 600), gx::Vec2(600, 300)},
        {1, "{0,600}", "{-5,300}", 0, gx::Vec2(570, 500), gx::Vec2(667, 375)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.course);
        global->course = c.course;
        gx::ValueMap a = kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")},
                                         {"moniqiPosY", V(c.deviceY)}});
        // Null means that the two keys are left out, which is a different case from keys holding
        // unusable points.
        if (c.from) {
            a["appLocationFrom"] = V(c.from);
            a["appLocationTo"] = V(c.to);
        }
        play(a);
        runUntil(2.05f);
        ASSERT_NE(sprite(10003), nullptr);
        // A device height below 1 counts as not given: 0 and -3 both end at 375, while 420 is used
        // as it is.
        EXPECT_EQ(sprite(10003)->getPositionY(), c.deviceY >= 1 ? c.deviceY : 375);
        runUntil(3.05f);
        ASSERT_NE(sprite(10004), nullptr);
        EXPECT_EQ(sprite(10004)->getPosition(), c.start);
        runUntil(3.5f);
        EXPECT_EQ(sprite(10004)->getPosition(), c.end);
    }
}

TEST_F(BuildKindsTest, SimulatorWithoutAnApp)
{
    // An app image is given as well, to show that "onlyShowMoniqi" keeps it away. "aniType2" names
    // the kind that follows the device, and that kind reads its keys from this same dictionary.
    play(kind("moniqi", {{"onlyShowMoniqi", V(true)},
                         {"moniqi", V("device.png")},
                         {"moniqiScreen", V("app.png")},
                         {"aniType2", V("frame")},
                         {"imgPrefix", V("a")},
                         {"imgCount", V(2)},
                         {"repeatTime", V(1)},
                         {"showWhenDone", V(true)}}));
    runUntil(2.1f);
    EXPECT_EQ(at(10003), "device.png");
    // The follow-up starts at about 4 s, so nothing is on tag 10001 just before.
    runUntil(3.9f);
    EXPECT_EQ(at(10004), "none");
    EXPECT_EQ(at(10001), "none");
    runUntil(4.2f);
    EXPECT_EQ(at(10001), "a1.png");
    // One pass over two images, then the last one stays because of "showWhenDone".
    runUntil(6.0f);
    EXPECT_EQ(at(10001), "a2.png");
    EXPECT_EQ(at(10004), "none");
}

TEST_F(BuildKindsTest, AfterTheLaunch)
{
    writeImage(packageDir + "menu8lesson19_moniqiBg2.png");
    struct Check {
        int tag;
        float at;
        std::string shows;
    };
    // Types 1, 4, 8, 10 and 11 show an image, 5 asks for an effect and 6 for music; 2, 3, 7 and 9
    // do nothing, even with an image given. Checks within a row must be in order of time.
    const struct {
        int type;
        gx::ValueMap keys;
        std::vector<Check> checks;
        std::vector<std::string> sounds;
    } cases[] = {
        {1,
         dict({{"animationImage", V("b.png")}, {"specialForM8l19", V(true)}}),
         {{10001, 3.2f, "b.png"}, {10002, 4.9f, "hidden"}, {10002, 5.2f, "package/menu8lesson19_moniqiBg2.png"}},
         {}},
        {4,
         dict({{"imageLocation", V("{100,50}")}, {"imagePrefix", V("a")}, {"imageCount", V(2)},
               {"duration", V(0.3f)}}),
         {{10001, 3.5f, "hidden"}, {10001, 3.7f, "a1.png"}, {10001, 4.0f, "a2.png"}, {10001, 4.3f, "a1.png"}},
         {}},
        {5, dict({{"audioName", V("launch.mp3")}}), {}, {"effect launch.mp3"}},
        {6, dict({{"audioName", V("app.mp3")}}), {}, {"music app.mp3"}},
        {8,
         dict({{"animationImage", V("spin.png")}, {"animationPos", V("{100,100}")}}),
         {{10001, 3.9f, "hidden"}, {10001, 4.2f, "spin.png"}},
         {}},
        {10, dict({}), {{10001, 3.9f, "hidden"}, {10001, 4.2f, "movingStar.png"}}, {}},
        {11,
         dict({{"animationImage", V("b.png")}, {"delayTime", V(1.0f)}, {"duration", V(2.0f)}}),
         {{10001, 3.9f, "b.png"}},
         {}},
        {2, dict({{"animationImage", V("b.png")}}), {{10001, 5.0f, "none"}}, {}},
        {3, dict({{"animationImage", V("b.png")}}), {{10001, 5.0f, "none"}}, {}},
        {7, dict({{"animationImage", V("b.png")}}), {{10001, 5.0f, "none"}}, {}},
        {9, dict({{"animationImage", V("b.png")}}), {{10001, 5.0f, "none"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The row holds what differs between the types; the launch that they share is added here.
        gx::ValueMap a = c.keys;
        a["aniType"] = V("moniqi");
        a["count"] = V(1);
        a["moniqi"] = V("device.png");
        a["moniqiScreen"] = V("app.png");
        a["afterLauch"] = V(true);
        a["animationType"] = V(c.type);
        sound.calls.clear();
        play(a);
        for (const Check& check : c.checks) {
            runUntil(check.at);
            EXPECT_EQ(at(check.tag), check.shows) << check.at;
        }
        // Rows 5 and 6 have no checks, so this is what carries them past the launch at about 3 s.
        // For the other rows the clock is already further on.
        runUntil(3.1f);
        EXPECT_EQ(sound.calls, c.sounds);
        // The app must be up in every row, also for the types that do nothing after it.
        EXPECT_EQ(at(10004), "app.png");
    }
}

TEST_F(BuildKindsTest, AfterLaunchFadesAndMoves)
{
    // 1: waits "delayTime" (0: 0.5 s) and fades in over "FadeInTime" (0: 2 s).
    play(kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")}, {"afterLauch", V(true)},
                         {"animationType", V(1)}, {"animationImage", V("b.png")}}));
    runUntil(3.05f);
    gx::Sprite* image = sprite(10001);
    ASSERT_NE(image, nullptr);
    // The image is on the layer as soon as the app is, but transparent until its delay is over.
    EXPECT_EQ(image->getOpacity(), 0);
    // Launch at about 3 s, then 0.5 s of delay and 2 s of fading make 5.5 s, just before this
    // sample.
    runUntil(5.6f);
    EXPECT_EQ(image->getOpacity(), 255);

    // 11: fades in, stays "duration", fades out.
    play(kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")}, {"afterLauch", V(true)},
                         {"animationType", V(11)}, {"animationImage", V("b.png")}, {"delayTime", V(1.0f)},
                         {"duration", V(2.0f)}}));
    // A delay of 1 s from about 3 s puts the start of the fade at 4 s, so 3.9 s still has to read
    // 0.
    runUntil(3.9f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 0);
    runUntil(4.6f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 255);
    runUntil(6.5f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 255);
    runUntil(7.2f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 0);

    // 10: the star's path.
    play(kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")}, {"afterLauch", V(true)},
                         {"animationType", V(10)}}));
    // Shown at 4 s: to (170, 0) in 2 s, to (0, -260) in 1 s, to (170, -260)
    // in 2 s; half way along each leg, then at its end.
    const struct {
        float at;
        gx::Vec2 position;
    } path[] = {{5.0f, gx::Vec2(85, 0)},
                {6.5f, gx::Vec2(85, -130)},
                {8.0f, gx::Vec2(85, -260)},
                {9.2f, gx::Vec2(170, -260)}};
    for (const auto& p : path) {
        runUntil(p.at);
        // Samples fall on whole frames, so some slack is needed. The middle leg is the fastest,
        // 170 across and 260 down in 1 s; 10 and 15 units are each less than 0.06 s of it.
        EXPECT_NEAR(sprite(10001)->getPositionX(), p.position.x, 10.0f) << p.at;
        EXPECT_NEAR(sprite(10001)->getPositionY(), p.position.y, 15.0f) << p.at;
    }
}

TEST_F(BuildKindsTest, SimulatorFramesFiltering)
{
    // The check tells L from the other two: L expects an antialiased texture, U and N one that is
    // not.
    enum { U, L, N };
    const struct {
        int course;
        int chapter;
        bool files;
        int aliasType;
        int filter;
    } cases[] = {
        {2, 1, false, 0, L}, {5, 7, false, 0, N}, {5, 6, false, 0, L}, {5, 7, false, 1, L},
        {3, 1, true, 0, N},  {4, 1, true, 0, U},  {4, 1, true, 2, N},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.course << "." << c.chapter << " files " << c.files);
        global->course = c.course;
        global->chapter = c.chapter;
        // Written again in each pass, because the lesson folder changes with the course.
        writeImage(lessonFolder() + "a1.png");
        // Sprite frames share the texture of their sheet, while a file has a texture of its own,
        // cached under its path.
        gx::Texture2D* texture = c.files ? director->getTextureCache()->addImage(lessonFolder() + "a1.png")
                                         : gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("a1.png")->getTexture();
        // The texture outlives a pass, so it is set back to aliased each time; an antialiased
        // result must then come from the step itself.
        texture->setAliasTexParameters();
        gx::ValueMap a = kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")},
                                         {"afterLauch", V(true)}, {"animationType", V(4)}, {"imagePrefix", V("a")},
                                         {"imageCount", V(1)}, {"isPng", V(c.files)}, {"duration", V(0.1f)}});
        // 0 means that the key is left out, so that the course, the chapter and the image source
        // decide. With the key, course 5 chapter 7 turns from N to L.
        if (c.aliasType)
            a["aliasType"] = V(c.aliasType);
        play(a);
        runUntil(4.3f);
        EXPECT_EQ(texture->isAntialiased(), c.filter == L);
    }
    // Counted passes, then held and faded out.
    play(kind("moniqi", {{"moniqi", V("device.png")}, {"moniqiScreen", V("app.png")}, {"afterLauch", V(true)},
                         {"animationType", V(4)}, {"imagePrefix", V("a")}, {"imageCount", V(2)},
                         {"duration", V(0.2f)}, {"repeatTime", V(2)}, {"hideAfterAnimation", V(true)},
                         {"holdTime", V(1.0f)}}));
    runUntil(4.5f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 255);
    // The image is checked here and not its opacity, since the fade may already have begun.
    runUntil(5.6f);
    EXPECT_EQ(shown(sprite(10001)), "a2.png");
    runUntil(6.2f);
    EXPECT_EQ(sprite(10001)->getOpacity(), 0);
}

TEST_F(BuildKindsTest, ResumeCanvasThenTheStepsOwnFrames)
{
    writeImage(packageDir + "loadingCircle.png");
    play(kind("resumeCanvas", {{"resumingImage", V("resuming.png")},
                               {"shouldShowLoading", V(true)},
                               {"loadingImagePosX", V(600)},
                               {"imgPrefix", V("a")},
                               {"imgCount", V(2)},
                               {"repeatTime", V(1)},
                               {"duration", V(0.3f)},
                               {"showWhenDone", V(true)}}));
    gx::Sprite* circle = sprite(10004);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(shown(circle), "package/loadingCircle.png");
    // Only x was given; y falls back to 340.
    EXPECT_EQ(circle->getPosition(), gx::Vec2(600, 340));
    EXPECT_EQ(circle->getAnchorPoint(), gx::Vec2(0.5f, 0.5f));
    runUntil(1.0f);
    EXPECT_EQ(at(10001), "buildingBar2.png");
    EXPECT_EQ(at(10003), "resuming.png");
    // One turn takes about 1 s, so a single frame is several degrees; the slack of 20 covers a few
    // frames.
    EXPECT_NEAR(circle->getRotation(), 360.0f, 20.0f);
    runUntil(1.95f);
    EXPECT_EQ(at(10001), "buildingBar4.png");
    runUntil(2.1f);
    // Cleared, then the step's frames.
    EXPECT_EQ(at(10003), "none");
    EXPECT_EQ(at(10004), "none");
    EXPECT_EQ(at(10001), "a1.png");
    // The build bar used this same tag. A bar left behind could hide behind the lookup, so the
    // nodes are counted.
    EXPECT_EQ(count(10001), 1);
    // The two images take 0.6 s from about 2 s on, so by 3 s the pass is over and "showWhenDone"
    // holds the last one.
    runUntil(3.0f);
    EXPECT_EQ(at(10001), "a2.png");

    // No frames of its own: nothing after the resume; nor for a frame drag
    // step without passes.
    const gx::ValueMap quiet[] = {
        kind("resumeCanvas", {{"resumingImage", V("resuming.png")}}),
        kind("resumeCanvas", {{"resumingImage", V("resuming.png")}, {"imgPrefix", V("a")}, {"imgCount", V(2)},
                              {"hasDragFrame", V(true)}}),
    };
    for (const gx::ValueMap& a : quiet) {
        play(a);
        // Just after the resume has ended at about 2 s, when the step's own frames would have
        // begun.
        runUntil(2.2f);
        for (int tag = 10000; tag <= 10016; ++tag)
            EXPECT_EQ(count(tag), 0) << tag;
    }
}

TEST_F(BuildKindsTest, ResumeLivePreviewThenImageFiles)
{
    writeImage(lessonFolder() + "s1.png");
    writeImage(lessonFolder() + "s2.png");
    play(kind("resumeLivePreview", {{"resumingImage", V("resuming.png")},
                                    {"imgPrefix", V("s")},
                                    {"imgCount", V(2)},
                                    {"isPng", V(true)},
                                    {"duration", V(0.5f)}}));
    runUntil(1.4f);
    EXPECT_EQ(at(10003), "resuming.png");
    // Unlike "resumeCanvas", this kind shows no build bar.
    EXPECT_EQ(at(10001), "none");
    runUntil(1.6f);
    EXPECT_EQ(at(10003), "none");
    // The first tick already moves on to the second file, so s2.png is what is seen first.
    EXPECT_EQ(at(10001), "writable/swiftui_m1_l1_14/s2.png");
    // Two images of 0.5 s from about 1.5 s on end at 2.5 s; without "showWhenDone" the node is
    // then hidden, not removed.
    runUntil(2.7f);
    EXPECT_EQ(at(10001), "hidden");
}

TEST_F(BuildKindsTest, ShowRunFrameWithASpriteFrame)
{
    gx::Sprite* second = sprite(1991);
    StepAnimation a;
    a.set("frame", V("run2.png"));
    a.set("isPNG", V(false));
    engine->showRunFrame(a, second);
    EXPECT_EQ(shown(second), "run2.png");
    EXPECT_FALSE(second->getTexture()->isAntialiased());
    // showRunFrame changes the picture and leaves visibility to its caller; in "runAndStop" the
    // background is hidden before the frame and visible with it.
    EXPECT_FALSE(second->isVisible());

    // A file that does not load leaves the node as it was.
    gxtest::LogCapture log;
    a.set("frame", V("absent.png"));
    a.set("isPNG", V(true));
    engine->showRunFrame(a, second);
    EXPECT_EQ(shown(second), "run2.png");
    EXPECT_EQ(log.count(), 1u);
    // A null node must be tolerated; the call has no result to check, so getting past it is the
    // test.
    engine->showRunFrame(a, nullptr);
}

}  // namespace step_build_kinds_test
