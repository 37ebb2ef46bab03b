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
    EXPECT_GT(lessons, 0);
}

}  // namespace built_lessons_test
