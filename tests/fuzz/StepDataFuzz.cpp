// Lesson step data from downloaded packages: any bytes may arrive as a
// lesson's "data.plist". The loader must read them into a lesson (playable
// or not) and the step-animation engine must play every step's animation
// dictionary, the delayed follow-ups and the step exit included, without
// crashing, reading out of bounds or opening a file outside the lesson.
// libFuzzer's entry point; the tutorials tests replay it over a corpus.
// It needs the headless GL context and makes a director view when the
// program has none.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>

#include "app/core/CoreFixture.h"
#include "core/Global.h"
#include "core/SoundOutput.h"
#include "foundation/Director.h"
#include "foundation/UserDefault.h"
#include "platform/FileUtils.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "support/GLTestContext.h"
#include "support/TestGLView.h"
#include "tutorials/steps/LessonData.h"
#include "tutorials/steps/StepAnimationEngine.h"

namespace step_data_fuzz {

class SilentSound : public SoundOutput {
public:
    void setEffectsVolume(float) override {}
    void playEffect(const std::string&) override {}
    void playBackgroundMusic(const std::string&) override {}
};

// The steps of one input that are played, at most.
constexpr int kMaxSteps = 12;

gx::Scene* runningScene()
{
    gx::Director* director = gx::Director::getInstance();
    if (!director->getOpenGLView()) {
        if (!gxtest::GLTestContext::get())
            return nullptr;
        auto* view = new gxtest::TestGLView(1334, 750);
        view->setDesignResolutionSize(1334, 750, gx::ResolutionPolicy::EXACT_FIT);
        director->setOpenGLView(view);
        view->release();
    }
    if (!director->getRunningScene()) {
        director->runWithScene(gx::Scene::create());
        director->mainLoop(0.0f);
    }
    return director->getRunningScene();
}

}  // namespace step_data_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    gx::Scene* scene = step_data_fuzz::runningScene();
    if (!scene)
        return 0;
    gx::Director* director = gx::Director::getInstance();

    static const gx::ValueMap config = coretest::makeConfig(2, 6);
    static step_data_fuzz::SilentSound silence;
    Global::Services services;
    services.store = gx::UserDefault::getInstance();
    services.deviceLanguage = [] { return gx::SystemLanguage::CHINESE; };
    services.readConfig = [] { return config; };
    services.sound = &silence;
    Global global(services);
    // The input's size picks the course, and with it the path rules.
    global.course = 1 + static_cast<int>(size % 5);
    global.chapter = 1;
    global.lesson = 1 + static_cast<int>(size / 5 % 2);

    const gx::ValueMap root =
        gx::FileUtils::getInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const LessonData lesson =
        LessonData::fromDictionary(root, global, LessonData::Packaging::Downloaded, "the fuzzed data");
    for (int step = 1; step <= step_data_fuzz::kMaxSteps; ++step) {
        (void)lesson.backImage(step);
        (void)lesson.frontImage(step);
        (void)Global::stepTapType(lesson.locations(), step);
    }

    // The engine on a bare layer with the players' nodes it uses.
    StepAnimationEngine engine(global);
    gx::Layer* layer = gx::Layer::create();
    layer->addChild(gx::Sprite::create(), -2, StepAnimationEngine::kBackgroundTag);
    layer->addChild(gx::Sprite::create(), -1, StepAnimationEngine::kSecondBackgroundTag);
    layer->addChild(gx::Sprite::create(), 10, StepAnimationEngine::kDragImageTag);
    scene->addChild(layer);
    const int steps = static_cast<int>(std::min<size_t>(lesson.animations().size(), step_data_fuzz::kMaxSteps));
    for (int step = 1; step <= steps; ++step) {
        const StepAnimation animation = lesson.animation(step);
        const gx::Vec2 location = animation.point("slideLocation");
        engine.playStepAnimation(animation.values(), layer, &location, step);
        // Long frames reach the delayed follow-ups (up to a few seconds).
        for (int frame = 0; frame < 4; ++frame)
            director->mainLoop(0.8f);
        const float wait = engine.playStepExit(animation.values(), layer);
        (void)wait;
        director->mainLoop(0.8f);
    }
    engine.clearStepAnimations(layer);
    layer->removeFromParent();
    return 0;
}
