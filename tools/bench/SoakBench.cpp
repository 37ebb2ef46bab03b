// Endurance: the lesson players in watch mode, lesson after lesson, for a
// stretch of wall-clock time, headless at 1334 x 750.
//
//   gx_soak_bench [--seconds S]      S seconds of play (600 by default)
//
// The application's own screens (the real screen registry) play the first
// course in watch mode from its first lesson: each lesson plays itself to its
// end and opens the next one 3 s later through the hand-over scene,
// downloading it first from the build's content-server site, served on
// 127.0.0.1 by a child process (so that the site's files are not counted
// here); after the course's last lesson the first one starts again. Frames
// are 1/60 s of the lessons' time, drawn as fast as the machine allows.
//
// Between two lessons, once the hand-over scene has shown on its own for a
// few frames (the old player and its pictures gone), the program samples the
// process's resident memory and the texture cache (textures and bytes). The
// first such sample (after the first lesson) is the reference. It passes when
// no later sample exceeds the reference by 5 % or more, for both, and the
// engine logged no line at all (every line it logs reports a problem); it
// prints every sample, the growth and the lines logged. Each sample also
// shows the allocator's own figures (bytes in live blocks, bytes freed that
// it keeps), which tell a leak from memory freed and not given back, and the
// resident memory by kind of mapping, which tells whose it is;
// GX_SOAK_MAPS=folder keeps each sample's whole /proc/self/smaps and
// malloc_info() there. The lessons started are counted by the players'
// visits. Mesa's software rasteriser runs on the main thread
// (LP_NUM_THREADS=0 unless set otherwise): its worker threads' own memory,
// over a gigabyte, would hide the application's.
#include "tools/bench/BenchGLView.h"
#include "tools/bench/SilentHost.h"
#include "tools/bench/SilentSound.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/Global.h"
#include "core/HostBridge.h"
#include "core/ScreenRegistry.h"
#include "foundation/Log.h"
#include "foundation/ReleasePool.h"
#include "host/Memory.h"
#include "ios/Screens.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/TransitionScene.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"
#include "tutorials/SceanSwitch.h"
#include "tutorials/player/LessonPlayer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr double kGrowthLimit = 0.05;
// Frames of the hand-over scene on its own (after the 0.5 s cross-fade to
// it, before the next player comes 0.8 s after it entered) before a sample.
constexpr int kSampleAfterFrames = 10;

// Every line the engine logs.
class LogLines : public gx::LogConsole {
public:
    void queueDebugMessage(const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lines.push_back(message);
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

// Resident memory by kind of mapping (/proc/self/smaps), in MiB: the main
// arena's brk heap, other arenas' heaps (anonymous, aligned to their 64 MiB
// reservation), executable anonymous memory (code made at run time, such as
// the GL driver's compiled shaders), other anonymous memory (big blocks mapped
// on their own, thread stacks, libraries' own pools) and mapped files.
struct MemoryMap {
    double brk = 0, arenas = 0, code = 0, anonymous = 0, files = 0;
};

MemoryMap memoryMap()
{
    MemoryMap map;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    double* kind = nullptr;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        char path[512] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %7s %*s %*s %*s %511[^\n]", &from, &to, perms, path) >= 3) {
            const std::string name = path;
            constexpr unsigned long kArenaAlign = 64ul << 20;
            if (name == "[heap]")
                kind = &map.brk;
            else if (!name.empty() && name[0] != '[')
                kind = &map.files;
            else if (perms[2] == 'x')
                kind = &map.code;
            else if (name.empty() && from % kArenaAlign == 0 && to - from <= kArenaAlign && perms[0] == 'r')
                kind = &map.arenas;
            else
                kind = &map.anonymous;
            continue;
        }
        unsigned long kib = 0;
        if (kind && std::sscanf(line.c_str(), "Rss: %lu kB", &kib) == 1)
            *kind += static_cast<double>(kib) / 1024.0;
    }
    return map;
}

// With GX_SOAK_MAPS=folder, each sample also leaves the whole of
// /proc/self/smaps and the allocator's malloc_info() there, for comparing
// samples mapping by mapping and arena by arena.
void keepMaps(const char* folder, size_t index)
{
    const std::string stem = std::string(folder) + "/sample-" + std::to_string(index);
    {
        std::ifstream in("/proc/self/smaps", std::ios::binary);
        std::ofstream out(stem + ".smaps", std::ios::binary);
        out << in.rdbuf();
    }
    if (FILE* out = std::fopen((stem + ".malloc.xml").c_str(), "w")) {
        ::malloc_info(0, out);
        std::fclose(out);
    }
}

struct Sample {
    double seconds = 0;  // of wall-clock time
    int course = 0, chapter = 0, lesson = 0;
    double residentMiB = 0;
    size_t textures = 0;
    double textureMiB = 0;
    // The allocator's view (every arena): bytes in live blocks, and bytes in
    // freed blocks it keeps.
    double heapInUseMiB = 0;
    double heapFreeMiB = 0;
    MemoryMap map;
};

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The content-server site in a child process, so that its copy of the site's
// files (62 MB) is not counted in the resident memory measured here. Started
// before this process has any thread; the child serves until the pipe from
// this process closes (at its end, however it ends).
struct SiteServer {
    pid_t child = -1;
    int keepAlive = -1;  // this process's end of the pipe the child waits on
    uint16_t port = 0;
    size_t files = 0;

    bool start()
    {
        int report[2], alive[2];
        if (::pipe(report) != 0 || ::pipe(alive) != 0) {
            std::perror("gx_soak_bench: pipe");
            return false;
        }
        std::fflush(nullptr);
        child = ::fork();
        if (child < 0) {
            std::perror("gx_soak_bench: fork");
            return false;
        }
        if (child == 0) {
            ::close(report[0]);
            ::close(alive[1]);
            int code = 1;
            {
                gxtest::TestHttpServer server;
                struct {
                    uint16_t port;
                    size_t files;
                } said = {server.port(), 0};
                for (const fs::directory_entry& entry : fs::directory_iterator(GX_SITE_DIR)) {
                    if (entry.is_regular_file()) {
                        server.put("/" + entry.path().filename().string(), gxtest::fileBytes(entry.path().string()));
                        ++said.files;
                    }
                }
                if (::write(report[1], &said, sizeof said) == static_cast<ssize_t>(sizeof said)) {
                    ::close(report[1]);
                    char byte;
                    while (::read(alive[0], &byte, 1) > 0) {
                    }
                    code = 0;
                }
            }
            std::_Exit(code);
        }
        ::close(report[1]);
        ::close(alive[0]);
        keepAlive = alive[1];
        struct {
            uint16_t port;
            size_t files;
        } said = {0, 0};
        const bool ok = ::read(report[0], &said, sizeof said) == static_cast<ssize_t>(sizeof said);
        ::close(report[0]);
        if (!ok || said.port == 0) {
            std::fprintf(stderr, "gx_soak_bench: the site's server did not start\n");
            return false;
        }
        port = said.port;
        files = said.files;
        return true;
    }

    ~SiteServer()
    {
        if (keepAlive >= 0)
            ::close(keepAlive);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }
};

gx::Scene* running(gx::Director* director)
{
    gx::Scene* scene = director->getRunningScene();
    return dynamic_cast<gx::TransitionScene*>(scene) ? nullptr : scene;
}

// Opens the course's first lesson as the lesson list does, with the old
// scene gone first.
bool openFirstLesson(gx::Director* director)
{
    Global* global = Global::getInstance();
    global->course = 1;
    global->chapter = 1;
    global->lesson = 1;
    global->lessonEndShown = false;
    const bool download = Global::lessonNeedsDownload(1, 1, 1) != 0;
    if (download) {
        global->downloadAndEnterTutorial(global->tutorialResourceName(), nullptr, nullptr);
        return true;
    }
    gx::Scene* player = ScreenRegistry::create(Screen::LessonPlayer);
    if (!player)
        return false;
    if (director->getRunningScene())
        director->replaceScene(gx::TransitionCrossFade::create(0.3f, player));
    else
        director->runWithScene(player);
    return true;
}

// A sample between two lessons: the time, the lesson that comes next and the
// memory figures.
Sample takeSample(gx::Director* director, double seconds)
{
    Global* global = Global::getInstance();
    Sample s;
    s.seconds = seconds;
    s.course = global->course;
    s.chapter = global->chapter;
    s.lesson = global->lesson;
    s.residentMiB = residentMiB();
    gx::TextureCache* cache = director->getTextureCache();
    s.textures = cache->getCachedTextureCount();
    s.textureMiB = static_cast<double>(cache->getCachedTextureBytes()) / (1024.0 * 1024.0);
    const struct mallinfo2 heap = ::mallinfo2();
    s.heapInUseMiB = static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    s.heapFreeMiB = static_cast<double>(heap.fordblks) / (1024.0 * 1024.0);
    s.map = memoryMap();
    return s;
}

// Prints a sample (the `index`th), and with GX_SOAK_MAPS or
// GX_SOAK_TEXTURES what they ask for.
void printSample(const Sample& s, size_t index, gx::TextureCache* cache)
{
    std::printf("%7.1f s  lesson %d.%d.%d next  resident %7.1f MiB  textures %3zu, %6.2f MiB  "
                "heap in use %7.1f MiB, freed and kept %7.1f MiB\n"
                "           resident by mapping: brk heap %6.1f, other arenas %6.1f, "
                "run-time code %5.1f, other anonymous %6.1f, files %6.1f MiB\n",
                s.seconds, s.course, s.chapter, s.lesson, s.residentMiB, s.textures, s.textureMiB, s.heapInUseMiB,
                s.heapFreeMiB, s.map.brk, s.map.arenas, s.map.code, s.map.anonymous, s.map.files);
    if (const char* maps = std::getenv("GX_SOAK_MAPS"))
        keepMaps(maps, index);
    if (std::getenv("GX_SOAK_TEXTURES"))
        std::printf("%s", cache->getCachedTextureInfo().c_str());
    std::fflush(stdout);
}

// Whether the soak passed: at least two samples, neither the resident memory
// nor the texture cache grown past the limit after the first lesson, and no
// line logged. Prints the growth and the lines.
bool judge(const std::vector<Sample>& samples, const std::vector<std::string>& lines)
{
    bool ok = true;
    if (samples.size() < 2) {
        std::printf("FAIL: %zu samples between lessons; at least two are needed\n", samples.size());
        ok = false;
    } else {
        const Sample& first = samples.front();
        double maxResident = 0, maxTextures = 0;
        for (const Sample& s : samples) {
            maxResident = std::max(maxResident, s.residentMiB);
            maxTextures = std::max(maxTextures, s.textureMiB);
        }
        const double residentGrowth = maxResident / first.residentMiB - 1.0;
        const double textureGrowth = first.textureMiB > 0 ? maxTextures / first.textureMiB - 1.0 : 0.0;
        std::printf("after the first lesson: resident %.1f -> at most %.1f MiB (%+.1f %%), last %.1f MiB; "
                    "textures %.2f -> at most %.2f MiB (%+.1f %%), last %.2f MiB; limit %+.0f %%\n",
                    first.residentMiB, maxResident, residentGrowth * 100, samples.back().residentMiB, first.textureMiB,
                    maxTextures, textureGrowth * 100, samples.back().textureMiB, kGrowthLimit * 100);
        if (residentGrowth >= kGrowthLimit) {
            std::printf("FAIL: resident memory grew by %.1f %%\n", residentGrowth * 100);
            ok = false;
        }
        if (textureGrowth >= kGrowthLimit) {
            std::printf("FAIL: the texture cache grew by %.1f %%\n", textureGrowth * 100);
            ok = false;
        }
    }
    std::printf("lines logged: %zu\n", lines.size());
    for (size_t i = 0; i < lines.size() && i < 20; ++i)
        std::printf("  %s", lines[i].c_str());
    if (!lines.empty())
        ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's own allocator policy, set where its main sets it.
    host::setMemoryPolicy();
    double seconds = 600;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: %s [--seconds S]\n", argv[0]);
        return 2;
    }

    char base[] = "/tmp/gx_soak_bench.XXXXXX";
    if (!::mkdtemp(base)) {
        std::perror("gx_soak_bench: mkdtemp");
        return 1;
    }
    const std::string folder = base;
    ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
    ::setenv("GX_WRITABLE_PATH", (folder + "/writable/").c_str(), 1);
    ::setenv("GX_CACHE_PATH", (folder + "/caches/").c_str(), 1);
    fs::create_directories(folder + "/writable");

    // The build's content-server site, served on the loopback by a process
    // of its own.
    SiteServer server;
    if (!server.start())
        return 1;
    const std::string siteUrl = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    gx::FileUtils* files = gx::FileUtils::getInstance();
    gx::ValueMap settings;
    settings["contentServerChinese"] = gx::Value(siteUrl);
    settings["contentServerOther"] = gx::Value(siteUrl);
    files->writeValueMapToFile(settings, folder + "/settings.plist");
    ::setenv("GX_HOST_SETTINGS", (folder + "/settings.plist").c_str(), 1);
    files->setSearchPaths({GX_PACKAGE_DIR});
    files->setWritablePath(folder + "/writable/");

    // Mesa's software rasteriser on the calling thread: with its worker
    // threads it holds well over a gigabyte of its own, growing over the
    // first lessons to a bound, which would hide the application's memory.
    // A value set outside is kept.
    ::setenv("LP_NUM_THREADS", "0", 0);
    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(kWidth, kHeight, "gx_soak_bench");
    if (!surface)
        return 1;
    gx::Director* director = gx::Director::getInstance();
    LogLines logged;
    gx::setLogConsole(&logged);

    bench::SilentSound silence;
    bench::SilentHost host;
    HostBridge::set(&host);
    Global* global = Global::getInstance();
    global->setSoundOutput(&silence);
    global->statusPlay = 1;
    global->progress().setStatusPlay(1);
    LessonPlayer::setMusicStopper([] {});
    registerScreens();

    if (!openFirstLesson(director)) {
        std::fprintf(stderr, "gx_soak_bench: the first lesson does not open\n");
        return 1;
    }

    std::vector<Sample> samples;
    int lessonsStarted = 0;
    int handOverFrames = -1;  // frames the hand-over scene has run; -1: none runs
    // Each player marks its visit with its start time, however it was
    // reached (through the hand-over scene, or straight from the course's
    // last lesson back to its first).
    std::int64_t lastVisit = 0;
    long frames = 0;
    const Clock::time_point start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    while (elapsed() < seconds) {
        director->mainLoop(kFrameTime);
        ++frames;
        gx::Scene* scene = running(director);
        if (global->lessonPlayerActive && global->lessonStartMillis != lastVisit) {
            lastVisit = global->lessonStartMillis;
            ++lessonsStarted;
        }
        if (dynamic_cast<SceanSwitch*>(scene)) {
            if (++handOverFrames == kSampleAfterFrames) {
                samples.push_back(takeSample(director, elapsed()));
                printSample(samples.back(), samples.size(), director->getTextureCache());
            }
        } else {
            handOverFrames = -1;
        }
        // The course's last lesson ends with the panel: start over.
        auto* player = dynamic_cast<LessonPlayer*>(scene);
        if (player && global->lessonEndShown && player->nextChapter() == 0 && !global->downloading) {
            if (!openFirstLesson(director)) {
                std::fprintf(stderr, "gx_soak_bench: the first lesson does not open again\n");
                return 1;
            }
        }
    }
    const double wall = elapsed();

    // The application's end: the director goes, whatever it is showing.
    HostBridge::set(nullptr);
    global->setSoundOutput(nullptr);
    director->end();
    director->mainLoop();
    gx::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    gx::setLogConsole(nullptr);
    ScreenRegistry::clear();
    fs::remove_all(folder);

    std::printf("soak: %.0f s of wall-clock time, %ld frames (%.1f min of lesson time), %d lessons started, "
                "%zu site files served, LP_NUM_THREADS=%s\n",
                wall, frames, frames * kFrameTime / 60.0, lessonsStarted, server.files, std::getenv("LP_NUM_THREADS"));
    const bool ok = judge(samples, logged.lines());
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
