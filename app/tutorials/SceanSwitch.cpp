/*
 * Waits for a short delay and then replaces itself with the next screen. init schedules handOver
 * once, and mode is read only there, so it can still be set after create has returned.
 */
#include "tutorials/SceanSwitch.h"

#include <new>

#include "core/Global.h"
#include "core/ScreenRegistry.h"
#include "foundation/Director.h"
#include "foundation/Log.h"
#include "scene/TransitionScene.h"

SceanSwitch* SceanSwitch::create()
{
    auto* scene = new (std::nothrow) SceanSwitch();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool SceanSwitch::init()
{
    if (!gx::Scene::init())
        return false;
    scheduleOnce(gx::scheduleSelector(&SceanSwitch::handOver), kHandOverDelay);
    return true;
}

void SceanSwitch::handOver(float)
{
    // Course, chapter and lesson are read when the delay ends, not when the scene is made. Course
    // 5, chapter 10 has a list screen of its own.
    const Global* global = Global::getInstance();
    Screen next;
    if (mode == 0)
        next = Global::lessonNeedsDownload(global->course, global->chapter, global->lesson) ? Screen::DownloadedLessonPlayer
                                                                                            : Screen::LessonPlayer;
    else
        next = global->course == 5 && global->chapter == 10 ? Screen::LessonListRemote : Screen::LessonList;
    gx::Scene* scene = ScreenRegistry::create(next);
    if (!scene) {
        // The registry said why; the learner is not left on an empty screen.
        gx::log("SceanSwitch: the next screen cannot be made; going home");
        scene = ScreenRegistry::create(Screen::Home);
        if (!scene)
            return;
    }
    // Without a transition object the bare scene is used, so the change still happens, only
    // without the fade.
    if (gx::Scene* transition = gx::TransitionCrossFade::create(kCrossFade, scene))
        scene = transition;
    gx::Director::getInstance()->replaceScene(scene);
}
