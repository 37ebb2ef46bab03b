// The built-in lessons as the build makes them (the package of this build):
// each loads as playable with the package's course model, and every step's
// animation plays through the engine with all its frames and files found.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>

#include "StepsFixture.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "scene/SpriteFrameCache.h"
#include "support/LogCapture.h"
#include "tutorials/steps/LessonData.h"

namespace built_lessons_test {

class BuiltLessonsTest : public stepstest::StepsTest {};

TEST_F(BuiltLessonsTest, EveryStepPlaysWithItsFramesAndFiles)
{
    const std::string package = GX_PACKAGE_DIR;
    gx::FileUtils::getInstance()->setSearchPaths({package + "/"});
    // The players' own sheet, always loaded: the pointer "cursor.png" of the
    // fixed progress animation is its watch-mode cursor.
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SceanView1334.pv.plist", "SceanView1334.pvr.gxz");
    config = gx::FileUtils::getInstance()->getValueMapFromFile(package + "/config.plist");
    ASSERT_FALSE(config.empty());
    Global::Services services;
    services.store = gx::UserDefault::getInstance();
    services.deviceLanguage = [] { return gx::SystemLanguage::ENGLISH; };
    services.readConfig = [this] { return config; };
    services.sound = &sound;
    Global built(services);
    StepAnimationEngine lessonEngine(built);
    built.course = 1;

    int lessons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(package)) {
        const std::string name = entry.path().filename().string();
        int chapter = 0;
        int lesson = 0;
        char end = 0;
        if (std::sscanf(name.c_str(), "data_m%dl%d.plis%c", &chapter, &lesson, &end) != 3 || end != 't')
            continue;
        SCOPED_TRACE(name);
        ++lessons;
        built.chapter = chapter;
        built.lesson = lesson;
        LessonData data = LessonData::load(built, LessonData::Packaging::BuiltIn);
        ASSERT_TRUE(data.isPlayable());
        data.loadFrameSheets();
        for (int step = 1; step <= data.stepCount(); ++step) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(gx::FileUtils::getInstance()->isFileExist(data.backImage(step))) << data.backImage(step);
            if (step == data.stepCount())
                break;
            const StepAnimation animation = data.animation(step);
            if (animation.integer("count") < 1)
                continue;
            gxtest::LogCapture log;
            lessonEngine.playStepAnimation(animation.values(), layer, nullptr, step);
            // Long frames reach every follow-up (the longest starts at 4 s).
            for (int frame = 0; frame < 6; ++frame)
                director->mainLoop(0.8f);
            lessonEngine.playStepExit(animation.values(), layer);
            director->mainLoop(0.8f);
            for (const std::string& line : log.lines())
                ADD_FAILURE() << line;
        }
        lessonEngine.clearStepAnimations(layer);
        data.removeFrameSheets();
    }
    gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("SceanView1334.pv.plist");
    EXPECT_GT(lessons, 0);
}

// The frames and files the kinds name themselves, whatever the lesson data
// says, are in the package: in the shared sheet of each course (with the
// players' own sheet beside it) or as files of the package.
class PackagedFramesTest : public stepstest::StepsTest {
protected:
    void SetUp() override
    {
        StepsTest::SetUp();
        if (HasFatalFailure())
            return;
        // The test sheet would stand in for the package's frames of the
        // same names.
        gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("frames.plist");
        gx::FileUtils::getInstance()->setSearchPaths({std::string(GX_PACKAGE_DIR) + "/"});
    }

    gx::ValueMap kind(const char* name, std::initializer_list<std::pair<const char*, gx::Value>> keys)
    {
        gx::ValueMap a = stepstest::dict(keys);
        a["aniType"] = stepstest::V(name);
        a["count"] = stepstest::V(1);
        return a;
    }
};

TEST_F(PackagedFramesTest, EveryCoursesSharedSheetHoldsTheFixedFrames)
{
    using stepstest::V;
    gx::SpriteFrameCache* frames = gx::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("SceanView1334.pv.plist", "SceanView1334.pvr.gxz");
    for (const char* file : {"templateHalfMask.png", "menu8lesson19_moniqiBg2.png", "loadingCircle.png"})
        EXPECT_TRUE(gx::FileUtils::getInstance()->isFileExist(file)) << file;

    for (int course = 1; course <= 5; ++course) {
        SCOPED_TRACE(course);
        global->course = course;
        // The shared sheet a downloaded lesson of the course loads (the data
        // itself is left empty and says so).
        const LessonData data = [this] {
            gxtest::LogCapture unplayable;
            return LessonData::fromDictionary(gx::ValueMap(), *global, LessonData::Packaging::Downloaded,
                                              "data.plist");
        }();
        frames->addSpriteFramesWithFile(data.sharedSheet(), data.sharedSheetImage());

        const struct {
            gx::ValueMap animation;
            float seconds;  // how long it plays (up to the follow-ups that read lesson files)
        } cases[] = {
            {kind("runAndStop", {}), 2.4f},
            {kind("moniqi", {{"isOnlyBuild", V(true)}}), 2.5f},
            {kind("codeCursor", {{"location", V("{100,100}")}}), 0.1f},
            {kind("m1l8_ani1", {}), 14.0f},
            {kind("slideAndCursor", {{"toPercents", V("0")}}), 2.1f},
            {kind("frameBlink", {{"duration", V(1)}}), 0.1f},
            {kind("moveAndScale", {{"image", V("guangbiao.png")}, {"scaleTo", V(1)}, {"isSpecial", V(true)}}), 3.5f},
            {kind("resumeCanvas", {{"resumingImage", V("runSuccess.png")}, {"shouldShowLoading", V(true)}}), 2.5f},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(gx::Value(c.animation).getDescription());
            gxtest::LogCapture log;
            play(c.animation, 7);
            runUntil(c.seconds);
            EXPECT_EQ(log.lines(), std::vector<std::string>());
        }
        // The device's top bar, the moving star and the desk behind the
        // device once the app has launched.
        for (int type : {10, 1}) {
            gxtest::LogCapture log;
            engine->clearStepAnimations(layer);
            StepAnimation launch(kind("moniqi", {{"moniqiScreen", V("runSuccess.png")},
                                                 {"needDynamicIsland", V(true)},
                                                 {"afterLauch", V(true)},
                                                 {"animationType", V(type)},
                                                 {"animationImage", V("runSuccess.png")},
                                                 {"specialForM8l19", V(true)}}));
            engine->launchSimulatorApp(launch, layer);
            EXPECT_NE(sprite(StepAnimationEngine::kCursorTag), nullptr);
            EXPECT_NE(sprite(type == 10 ? StepAnimationEngine::kMainTag : StepAnimationEngine::kSecondTag), nullptr);
            EXPECT_EQ(log.lines(), std::vector<std::string>());
        }
        engine->clearStepAnimations(layer);
        frames->removeSpriteFramesFromFile(data.sharedSheet());
    }
    frames->removeSpriteFramesFromFile("SceanView1334.pv.plist");
}

}  // namespace built_lessons_test
