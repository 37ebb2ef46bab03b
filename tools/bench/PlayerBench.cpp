// The lesson player's frame at 1334 x 750 during the heaviest step animation
// of the package's built-in lessons, and the home scene's frame, on a
// headless surface; then the same application frames with the application's
// memory set-up against glibc's allocator defaults.
//
//   gx_player_bench [--frames F] [--rounds R]
//
// This benchmark compares gx with gx: what it shows is what the lesson's
// animation, markers, panel and bubble, and the home scene's nodes, cost on
// top of the cheapest frame gx can draw of the same screen (one sprite of
// the step's screenshot), and what the allocator set-up costs the frames.
//
// First every played step of every built-in lesson runs for one second in
// the built-in player (SceanView) and the step with the slowest median
// frame is kept. That step is then entered again and measured for F frames
// (default 120) of 1/60 s after 5 warm-up frames: the median main-thread CPU
// time of a director frame (CLOCK_THREAD_CPUTIME_ID around update, visit and
// the renderer's GL calls, up to but not including glFinish, so the software
// rasteriser's finishing work is left out) and its wall time, the renderer's
// draw calls per frame, and the textures uploaded (glTexImage2D,
// glTexSubImage2D, glCompressedTexImage2D) after the step's first frame. The
// reference, in the same run, is a scene of the same step screenshot alone.
// It also counts the surveyed steps that upload a texture after their first
// frame. The home scene (SceanIndex, as the application starts) is measured
// the same way for F frames once its course title has dropped in (after
// 4 s), against the same reference.
//
// Then the memory comparison: R rounds (5 by default), each starting this
// program twice more, back to back, as a child that draws the first lesson in
// watch mode for 1,200 frames (the cursor doing the steps, screenshots
// loaded and dropped as the steps go) and then the home scene, once with the
// allocator set up as the application's main sets it (host::setMemoryPolicy)
// and once with glibc's defaults (neither started with MALLOC_* or
// GLIBC_TUNABLES). Mesa's driver runs as in the application, with its own
// threads unless LP_NUM_THREADS says otherwise. Each child reports the
// median and mean main-thread CPU time of those frames and the main thread's
// page faults per frame; the benchmark prints the medians over the rounds,
// each round's ratios application / defaults, and judges their medians: the
// two children of a round meet the same load, where the machine's load
// moves between rounds.
//
// The program exits non-zero when a median frame is 8 ms or more, when a
// step uploads a texture after its first frame, or when the application's
// set-up makes the lesson's or the home scene's frames cost more than 1.1
// times their main-thread CPU time with glibc's defaults.
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"
#include "tools/bench/BenchSpawn.h"
#include "tools/bench/SilentSound.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/shell/SceanIndex.h"
#include "core/shell/TopBar.h"
#include "foundation/Director.h"
#include "foundation/ReleasePool.h"
#include "host/Memory.h"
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
// The memory comparison: frames of the first lesson in watch mode, and the
// most the application's set-up may cost against glibc's defaults.
constexpr int kWatchFrames = 1200;
constexpr double kMemoryTarget = 1.1;
const char* const kChildResult = "memory-child:";

struct StepRef {
    int chapter = 0;
    int lesson = 0;
    int step = 0;
};

// A run of frames: main-thread CPU (median, best, mean), wall time (median),
// the main thread's page faults per frame, draw calls and late uploads.
struct Frames {
    double median = 0;
    double best = 0;
    double mean = 0;
    double wallMedian = 0;
    double faults = 0;
    long long draws = 0;
    long long uploadsAfterFirst = 0;
};

long threadPageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// One director frame: its main-thread CPU time and its wall time, both up to
// (not including) glFinish.
struct FrameTime {
    double cpu = 0;
    double wall = 0;
};

FrameTime timeFrame(gx::Director* director)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::threadCpuMilliseconds();
    director->mainLoop(kFrameTime);
    const double cpuEnd = bench::threadCpuMilliseconds();
    const auto end = std::chrono::steady_clock::now();
    glFinish();
    return {cpuEnd - cpuStart, std::chrono::duration<double, std::milli>(end - start).count()};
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

// `frames` frames measured after `warmUp` ones, and the textures uploaded
// meanwhile.
Frames measureFrames(gx::Director* director, int frames, int warmUp = kWarmUpFrames)
{
    glFinish();
    const long long before = gUploads;
    std::vector<double> cpu, wall;
    long long draws = 0;
    long faults = 0;
    for (int i = 0; i < warmUp + frames; ++i) {
        const long faultsBefore = threadPageFaults();
        const FrameTime t = timeFrame(director);
        if (i < warmUp)
            continue;
        faults += threadPageFaults() - faultsBefore;
        cpu.push_back(t.cpu);
        wall.push_back(t.wall);
        draws = std::max<long long>(draws, director->getRenderer()->getDrawnBatches());
    }
    Frames f;
    f.median = bench::median(cpu);
    f.best = *std::min_element(cpu.begin(), cpu.end());
    for (double each : cpu)
        f.mean += each / double(cpu.size());
    f.wallMedian = bench::median(wall);
    f.faults = double(faults) / double(frames);
    f.draws = draws;
    f.uploadsAfterFirst = gUploads - before;
    return f;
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

// The first lesson in watch mode from its start: every frame counts, step
// changes (pictures loaded, old ones dropped) included.
Frames measureWatch(gx::Director* director, int frames)
{
    Global* global = Global::getInstance();
    global->statusPlay = 1;
    if (!openLesson(director, 1, 1))
        return Frames();
    Frames f = measureFrames(director, frames, 0);
    global->statusPlay = 0;
    return f;
}

std::unique_ptr<host::Surface> startPlayerBench()
{
    const std::string writable = std::filesystem::temp_directory_path().string() + "/gx_player_bench/";
    std::filesystem::create_directories(writable);
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setSearchPaths({GX_PACKAGE_DIR});
    files->setWritablePath(writable);

    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx_player_bench");
    if (!surface)
        return surface;
    static bench::SilentSound silence;
    Global* global = Global::getInstance();
    global->setSoundOutput(&silence);
    global->statusPlay = 0;
    LessonPlayer::setMusicStopper([] {});
    return surface;
}

void endDirector()
{
    gx::Director* director = gx::Director::getInstance();
    director->end();
    director->mainLoop();
}

// The child of the memory comparison: the watch-mode lesson and the home
// scene, reported on one line.
int memoryChild(const std::string& setUp, int frames)
{
    if (setUp == "app")
        host::setMemoryPolicy();
    else if (setUp != "glibc")
        return 2;
    std::unique_ptr<host::Surface> surface = startPlayerBench();
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    const Frames watch = measureWatch(director, kWatchFrames);
    const Frames home = measureHome(director, frames);
    if (watch.median <= 0 || home.median <= 0) {
        std::fprintf(stderr, "gx_player_bench: the first lesson or the home scene does not open\n");
        return 1;
    }
    std::printf("%s %.6f %.6f %.3f %.6f %.6f %.3f\n", kChildResult, watch.median, watch.mean, watch.faults, home.median,
                home.mean, home.faults);
    endDirector();
    return 0;
}

// One child's report, as memoryChild prints it.
struct MemoryRun {
    Frames watch, home;
};

bool runMemoryChild(const char* self, const std::string& setUp, int frames, MemoryRun* run)
{
    const bench::Spawned child =
        bench::spawnProgram({self, "--memory-child", setUp, "--frames", std::to_string(frames)},
                            bench::environmentWithoutAllocatorSettings(), nullptr, true);
    const size_t at = child.output.find(kChildResult);
    if (child.status != 0 || at == std::string::npos) {
        std::fprintf(stderr, "gx_player_bench: the %s child ended with %d\n", setUp.c_str(), child.status);
        return false;
    }
    std::istringstream in(child.output.substr(at + std::strlen(kChildResult)));
    in >> run->watch.median >> run->watch.mean >> run->watch.faults >> run->home.median >> run->home.mean >>
        run->home.faults;
    return bool(in);
}

// The medians over the rounds of each figure of one set-up's runs.
MemoryRun medians(const std::vector<MemoryRun>& runs)
{
    const auto of = [&runs](auto field) {
        std::vector<double> values;
        for (const MemoryRun& run : runs)
            values.push_back(field(run));
        return bench::median(values);
    };
    MemoryRun m;
    m.watch.median = of([](const MemoryRun& r) { return r.watch.median; });
    m.watch.mean = of([](const MemoryRun& r) { return r.watch.mean; });
    m.watch.faults = of([](const MemoryRun& r) { return r.watch.faults; });
    m.home.median = of([](const MemoryRun& r) { return r.home.median; });
    m.home.mean = of([](const MemoryRun& r) { return r.home.mean; });
    m.home.faults = of([](const MemoryRun& r) { return r.home.faults; });
    return m;
}

// The memory comparison: `rounds` rounds, each a child of either set-up
// back to back (which goes first alternates), so that a round's two meet
// the same load. Prints the table and each round's ratios; judges the
// median of the rounds' ratios. False when the application's set-up misses
// the target.
bool compareMemory(const char* self, int rounds, int frames, bool* failed)
{
    std::vector<MemoryRun> app, glibc;
    std::vector<double> watchRatios, watchMeanRatios, homeRatios;
    for (int i = 0; i < rounds; ++i) {
        MemoryRun a, g;
        const bool appFirst = i % 2 == 0;
        const bool ran = appFirst ? runMemoryChild(self, "app", frames, &a) && runMemoryChild(self, "glibc", frames, &g)
                                  : runMemoryChild(self, "glibc", frames, &g) && runMemoryChild(self, "app", frames, &a);
        if (!ran) {
            *failed = true;
            return false;
        }
        app.push_back(a);
        glibc.push_back(g);
        watchRatios.push_back(a.watch.median / g.watch.median);
        watchMeanRatios.push_back(a.watch.mean / g.watch.mean);
        homeRatios.push_back(a.home.median / g.home.median);
    }
    const MemoryRun a = medians(app);
    const MemoryRun g = medians(glibc);
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("\nmemory set-up: %d rounds, each a child of either set-up back to back; first lesson in watch mode, "
                "%d frames, then the home scene, %d frames;\nMesa's driver %s; main-thread CPU ms per frame (medians "
                "over the rounds)\n",
                rounds, kWatchFrames, frames,
                threads ? (std::string("with LP_NUM_THREADS=") + threads).c_str() : "with its own threads");
    std::printf("%-35s | %10s %8s %13s | %10s %8s %13s\n", "allocator", "lesson med", "mean", "faults/frame",
                "home med", "mean", "faults/frame");
    const auto row = [](const char* name, const MemoryRun& r) {
        std::printf("%-35s | %10.3f %8.3f %13.1f | %10.3f %8.3f %13.1f\n", name, r.watch.median, r.watch.mean,
                    r.watch.faults, r.home.median, r.home.mean, r.home.faults);
    };
    row("application (host::setMemoryPolicy)", a);
    row("glibc's defaults (ref)", g);
    std::printf("each round's ratio application / defaults (lesson median, lesson mean, home median):");
    for (int i = 0; i < rounds; ++i)
        std::printf(" %.2f %.2f %.2f%s", watchRatios[size_t(i)], watchMeanRatios[size_t(i)], homeRatios[size_t(i)],
                    i + 1 < rounds ? ";" : "\n");
    const double watchRatio = bench::median(watchRatios);
    const double watchMeanRatio = bench::median(watchMeanRatios);
    const double homeRatio = bench::median(homeRatios);
    std::printf("median of the rounds' ratios: lesson %.2fx (mean %.2fx), home %.2fx; target: at most %.1fx\n",
                watchRatio, watchMeanRatio, homeRatio, kMemoryTarget);
    bool ok = true;
    if (watchRatio > kMemoryTarget || watchMeanRatio > kMemoryTarget) {
        std::printf("FAIL: the memory set-up slows the lesson's frames\n");
        ok = false;
    }
    if (homeRatio > kMemoryTarget) {
        std::printf("FAIL: the memory set-up slows the home scene's frames\n");
        ok = false;
    }
    return ok;
}

void usage()
{
    std::fprintf(stderr, "usage: gx_player_bench [--frames F] [--rounds R]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = 120;
    int rounds = 5;
    std::string child;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (arg == "--memory-child" && i + 1 < argc) {
            child = argv[++i];
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }
    if (frames <= 0 || rounds <= 0) {
        usage();
        return 2;
    }
    if (!child.empty())
        return memoryChild(child, frames);

    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    std::unique_ptr<host::Surface> surface = startPlayerBench();
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    Global* global = Global::getInstance();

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
    const Frames step = measureStep(director, player, heaviest.step, frames);
    const Frames reference = measureReference(director, screenshot, frames);
    const Frames home = measureHome(director, frames);

    std::printf("lesson player at %d x %d, %d steps surveyed; heaviest: chapter %d lesson %d step %d (\"%s\")\n",
                kWidth, kHeight, surveyed, heaviest.chapter, heaviest.lesson, heaviest.step, kind.c_str());
    std::printf("gx against gx: the reference is the step's screenshot drawn alone as one sprite\n");
    std::printf("%-22s | %9s %8s %9s | %10s | %26s\n", "frame", "cpu ms", "best", "wall ms", "draw calls",
                "uploads after first frame");
    const auto row = [](const char* name, const Frames& f) {
        std::printf("%-22s | %9.3f %8.3f %9.3f | %10lld | %26lld\n", name, f.median, f.best, f.wallMedian, f.draws,
                    f.uploadsAfterFirst);
    };
    row("player (step)", step);
    row("home scene", home);
    row("screenshot alone (ref)", reference);
    std::printf("surveyed steps uploading textures after their first frame: %d", uploading);
    if (uploading > 0)
        std::printf(" (first: chapter %d lesson %d step %d)", firstUploading.chapter, firstUploading.lesson,
                    firstUploading.step);
    std::printf("\n");
    const double ratio = reference.median > 0 ? step.median / reference.median : 0;
    const double homeRatio = reference.median > 0 ? home.median / reference.median : 0;
    std::printf("main-thread CPU, ratio player / reference: %.2f; home scene / reference: %.2f; target: under %.0f "
                "ms per frame and no uploads\n",
                ratio, homeRatio, kTargetMs);
    std::fflush(stdout);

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
    endDirector();
    surface.reset();

    bool childFailed = false;
    if (!compareMemory(argv[0], rounds, frames, &childFailed))
        ok = false;
    return childFailed ? 1 : ok ? 0 : 1;
}
