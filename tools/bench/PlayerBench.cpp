// The lesson player's frame at 1334 x 750 during the heaviest step animation
// of the package's built-in lessons, and the home scene's frame, on a
// headless surface.
//
//   gx_player_bench [--frames F]
//
// First every played step of every built-in lesson runs for one second in
// the built-in player (SceanView) and the step with the slowest median
// frame is kept. That step is then entered again and measured for F frames
// (default 120) of 1/60 s after 5 warm-up frames: the median CPU time of a director frame (update,
// visit and the renderer's GL calls, up to but not including glFinish, so
// the software rasteriser's work is left out), the renderer's draw calls
// per frame, and the textures uploaded (glTexImage2D, glTexSubImage2D,
// glCompressedTexImage2D) after the step's first frame. The reference, in
// the same run, is a scene of the same step screenshot alone: the ratio
// says what the lesson's animation, markers, panel and bubble cost on top.
// It also counts the surveyed steps that upload a texture after their first
// frame. The home scene (SceanIndex, as the application starts) is measured
// the same way for F frames once its course title has dropped in (after
// 4 s), against the same reference. The program exits non-zero when the median is 8 ms or more, or when
// a step uploads a texture after its first frame.
#include "BenchArgs.h"
#include "BenchGLView.h"
#include "SilentSound.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "tutorials/player/LessonPlayer.h"
#include "tutorials/steps/StepAnimationEngine.h"

// ---- texture uploads ------------------------------------------------------------
// The engine is linked into this program, so its GL calls bind to these
// definitions first; each counts and hands on to the driver's.

namespace {
long long gUploads = 0;

template <class F>
F driver(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
GL_APICALL void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                         GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    using Fn = void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static const Fn next = driver<Fn>("glTexImage2D");
    ++gUploads;
    next(target, level, internalformat, width, height, border, format, type, pixels);
}

GL_APICALL void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                            GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    using Fn = void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    static const Fn next = driver<Fn>("glTexSubImage2D");
    ++gUploads;
    next(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

GL_APICALL void GL_APIENTRY glCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                                   GLsizei height, GLint border, GLsizei imageSize, const void* data)
{
    using Fn = void (*)(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei, const void*);
    static const Fn next = driver<Fn>("glCompressedTexImage2D");
    ++gUploads;
    next(target, level, internalformat, width, height, border, imageSize, data);
}
}

namespace {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kSurveyFrames = 60;
constexpr int kWarmUpFrames = 5;
constexpr double kTargetMs = 8.0;

struct StepRef {
    int chapter = 0;
    int lesson = 0;
    int step = 0;
};

struct Frames {
    double median = 0;
    double best = 0;
    long long draws = 0;
    long long uploadsAfterFirst = 0;
};

double cpuFrame(gx::Director* director)
{
    const auto start = std::chrono::steady_clock::now();
    director->mainLoop(kFrameTime);
    const auto end = std::chrono::steady_clock::now();
    glFinish();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

Frames summarise(std::vector<double> times, long long draws, long long uploads)
{
    Frames f;
    std::sort(times.begin(), times.end());
    f.median = times[times.size() / 2];
    f.best = times.front();
    f.draws = draws;
    f.uploadsAfterFirst = uploads;
    return f;
}

// Runs `scene` as the only scene, with the old one gone.
void show(gx::Director* director, gx::Scene* scene)
{
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    director->mainLoop(0.0f);
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

LessonPlayer* openLesson(gx::Director* director, int chapter, int lesson)
{
    Global* global = Global::getInstance();
    global->course = 1;
    global->chapter = chapter;
    global->lesson = lesson;
    show(director, gx::Scene::create());
    LessonPlayer* player = SceanView::create();
    if (player)
        show(director, player);
    return player;
}

// `frames` frames measured after the warm-up ones, and the textures
// uploaded meanwhile.
Frames measureFrames(gx::Director* director, int frames)
{
    glFinish();
    const long long before = gUploads;
    std::vector<double> times;
    long long draws = 0;
    for (int i = 0; i < kWarmUpFrames + frames; ++i) {
        const double ms = cpuFrame(director);
        if (i < kWarmUpFrames)
            continue;
        times.push_back(ms);
        draws = std::max<long long>(draws, director->getRenderer()->getDrawnBatches());
    }
    return summarise(times, draws, gUploads - before);
}

// The step's frames from its first on: `frames` of them measured.
Frames measureStep(gx::Director* director, LessonPlayer* player, int step, int frames)
{
    player->showStepAt(step);
    gUploads = 0;
    director->mainLoop(kFrameTime);  // the step's first frame loads its pictures
    return measureFrames(director, frames);
}

// The home scene as the application starts it, measured once its opening
// animation (the course title's drop) is over.
Frames measureHome(gx::Director* director, int frames)
{
    TopBar::getInstance()->initLayout();
    SceanIndex* home = SceanIndex::create();
    if (!home)
        return Frames();
    show(director, home);
    for (float t = 0; t < 4.5f; t += kFrameTime)
        director->mainLoop(kFrameTime);
    return measureFrames(director, frames);
}

Frames measureReference(gx::Director* director, const std::string& screenshot, int frames)
{
    gx::Scene* scene = gx::Scene::create();
    if (gx::Sprite* sprite = gx::Sprite::create(screenshot)) {
        sprite->setAnchorPoint(gx::Vec2::ZERO);
        scene->addChild(sprite);
    }
    show(director, scene);
    director->mainLoop(kFrameTime);
    return measureFrames(director, frames);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::Args args;
    args.frames = 120;
    const int parsed = bench::parseArgs(argc, argv, "gx_player_bench", {1}, args);
    if (parsed >= 0)
        return parsed;

    const std::string writable = std::filesystem::temp_directory_path().string() + "/gx_player_bench/";
    std::filesystem::create_directories(writable);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setSearchPaths({GX_PACKAGE_DIR});
    files->setWritablePath(writable);

    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx_player_bench");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    bench::SilentSound silence;
    Global* global = Global::getInstance();
    global->setSoundOutput(&silence);
    global->statusPlay = 0;
    LessonPlayer::setMusicStopper([] {});

    // The survey: every played step of every built-in lesson for a second.
    StepRef heaviest;
    double heaviestMedian = -1;
    int surveyed = 0;
    int uploading = 0;
    StepRef firstUploading;
    for (int chapter = 1; chapter <= 9; ++chapter) {
        for (int lesson = 1; lesson <= global->courseModel().lessonCount(1, chapter); ++lesson) {
            if (Global::lessonNeedsDownload(1, chapter, lesson))
                continue;
            LessonPlayer* player = openLesson(director, chapter, lesson);
            if (!player)
                continue;
            for (int step = 1; step < player->stepCount(); ++step) {
                const Frames f = measureStep(director, player, step, kSurveyFrames);
                ++surveyed;
                if (f.uploadsAfterFirst > 0 && uploading++ == 0)
                    firstUploading = {chapter, lesson, step};
                if (f.median > heaviestMedian) {
                    heaviestMedian = f.median;
                    heaviest = {chapter, lesson, step};
                }
            }
        }
    }
    if (surveyed == 0) {
        std::fprintf(stderr, "gx_player_bench: the package at %s has no built-in lesson\n", GX_PACKAGE_DIR);
        return 1;
    }

    // The heaviest step measured again, then its screenshot alone.
    LessonPlayer* player = openLesson(director, heaviest.chapter, heaviest.lesson);
    const std::string screenshot = player->lessonData()->backImage(heaviest.step);
    const std::string kind = player->lessonData()->animation(heaviest.step).text("aniType");
    const Frames step = measureStep(director, player, heaviest.step, args.frames);
    const Frames reference = measureReference(director, screenshot, args.frames);
    const Frames home = measureHome(director, args.frames);

    std::printf("lesson player at %d x %d, %d steps surveyed; heaviest: chapter %d lesson %d step %d (\"%s\")\n",
                kWidth, kHeight, surveyed, heaviest.chapter, heaviest.lesson, heaviest.step, kind.c_str());
    std::printf("%-22s | %9s %8s | %10s | %26s\n", "frame", "median ms", "best", "draw calls",
                "uploads after first frame");
    std::printf("%-22s | %9.3f %8.3f | %10lld | %26lld\n", "player (step)", step.median, step.best, step.draws,
                step.uploadsAfterFirst);
    std::printf("%-22s | %9.3f %8.3f | %10lld | %26lld\n", "home scene", home.median, home.best, home.draws,
                home.uploadsAfterFirst);
    std::printf("%-22s | %9.3f %8.3f | %10lld | %26lld\n", "screenshot alone (ref)", reference.median,
                reference.best, reference.draws, reference.uploadsAfterFirst);
    std::printf("surveyed steps uploading textures after their first frame: %d", uploading);
    if (uploading > 0)
        std::printf(" (first: chapter %d lesson %d step %d)", firstUploading.chapter, firstUploading.lesson,
                    firstUploading.step);
    std::printf("\n");
    const double ratio = reference.median > 0 ? step.median / reference.median : 0;
    const double homeRatio = reference.median > 0 ? home.median / reference.median : 0;
    std::printf("ratio player / reference: %.2f; home scene / reference: %.2f; target: under %.0f ms per frame "
                "and no uploads\n",
                ratio, homeRatio, kTargetMs);

    bool ok = true;
    if (step.median >= kTargetMs) {
        std::printf("FAIL: the median frame takes %.3f ms\n", step.median);
        ok = false;
    }
    if (home.median >= kTargetMs) {
        std::printf("FAIL: the home scene's median frame takes %.3f ms\n", home.median);
        ok = false;
    }
    if (home.uploadsAfterFirst > 0) {
        std::printf("FAIL: the home scene uploads textures in its steady frames\n");
        ok = false;
    }
    if (step.uploadsAfterFirst > 0 || uploading > 0) {
        std::printf("FAIL: textures uploaded after a step's first frame\n");
        ok = false;
    }
    director->end();
    director->mainLoop();
    return ok ? 0 : 1;
}
