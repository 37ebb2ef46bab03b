// Times the download of a 5 MB lesson package from a server on this
// machine's loopback and its unpacking into the lesson folder, through
// Global::downloadAndEnterTutorial as the lesson lists call it, against the
// same transfer and unpacking by standard tools in the same run (curl
// fetching the package from the same server into a file, then unzip
// unpacking it into a fresh folder), and prints both medians and their
// ratio. The benchmark runs with the application's memory set-up.
//
//   gx_download_bench [RUNS]      RUNS downloads (5 by default)
//
// The package holds 38 files of 128 KiB that do not compress (as the
// screenshots of a lesson) and its step data. Exits non-zero when a median
// download and unpacking takes a second or more.
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"
#include "tools/bench/BenchSpawn.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Global.h"
#include "core/HostSettings.h"
#include "core/ScreenRegistry.h"
#include "foundation/Scheduler.h"
#include "host/Memory.h"
#include "scene/Scene.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"
#include "support/ZipWriter.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kPackage = "xcode9_m9_l40_12";
constexpr int kScreenshots = 38;
constexpr size_t kScreenshotBytes = 128 * 1024;
constexpr double kLimitMs = 1000.0;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The package: screenshots of random bytes and a step file of text.
bool writePackage(const std::string& path)
{
    std::mt19937 random(26);
    std::vector<gxtest::ZipEntry> entries;
    for (int i = 1; i <= kScreenshots; ++i) {
        std::string bytes(kScreenshotBytes, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        entries.emplace_back("menu9lesson40_" + std::to_string(i) + ".png", std::move(bytes));
    }
    std::string steps = "<plist version=\"1.0\"><dict>";
    for (int i = 1; i <= kScreenshots; ++i)
        steps += "<key>step" + std::to_string(i) + "</key><string>Click the button, then drag the label.</string>";
    entries.emplace_back("data.plist", steps + "</dict></plist>");
    return gxtest::writeZip(path, entries);
}

// The standard tools' download and unpacking of `url` into `folder` (made
// afresh): curl into `zip`, then unzip. Its time in milliseconds, or -1.
double timedStandardDownload(const std::string& url, const std::string& zip, const std::string& folder)
{
    fs::remove_all(folder);
    fs::remove(zip);
    const Clock::time_point start = Clock::now();
    const bench::Spawned curl = bench::spawnProgram({"/usr/bin/curl", "--silent", "--fail", "--output", zip, url}, {});
    if (curl.status != 0)
        return -1.0;
    const bench::Spawned unzip = bench::spawnProgram({"/usr/bin/unzip", "-qq", "-o", zip, "-d", folder}, {});
    if (unzip.status != 0)
        return -1.0;
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    int runs = 5;
    if (argc > 2 || (argc == 2 && (runs = std::atoi(argv[1])) <= 0)) {
        std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
        return 2;
    }
    char base[] = "/tmp/gx_download_bench.XXXXXX";
    if (!::mkdtemp(base)) {
        std::perror("gx_download_bench: mkdtemp");
        return 1;
    }
    const std::string folder = base;
    const std::string documents = folder + "/documents/";
    ::setenv("GX_WRITABLE_PATH", documents.c_str(), 1);
    ::setenv("GX_PREFERENCES_PATH", (folder + "/preferences/").c_str(), 1);
    fs::create_directories(documents);

    std::unique_ptr<host::Surface> surface = bench::startHeadlessDirector(64, 64, "gx_download_bench");
    if (!surface)
        return 1;

    const std::string source = folder + "/package.zip";
    if (!writePackage(source)) {
        std::fprintf(stderr, "gx_download_bench: cannot write the package\n");
        return 1;
    }
    const std::vector<unsigned char> package = gxtest::fileBytes(source);
    gxtest::TestHttpServer server;
    server.put(std::string("/site/") + kPackage + ".zip", package);

    HostSettings settings;
    settings.contentServerChinese = settings.contentServerOther = server.url("/site/");
    Global::Services services;
    services.deviceLanguage = [] { return gx::SystemLanguage::ENGLISH; };
    services.readConfig = [] { return gx::ValueMap(); };
    services.settings = &settings;
    Global global(services);
    int handOvers = 0;
    ScreenRegistry::set(Screen::Switch, [&handOvers](int) {
        ++handOvers;
        return gx::Scene::create();
    });

    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    const std::string lesson = Global::lessonFolder(kPackage);
    std::vector<double> downloads;
    std::vector<double> standard;
    for (int run = 0; run < runs; ++run) {
        fs::remove_all(lesson);
        const int before = handOvers;
        const Clock::time_point start = Clock::now();
        global.downloadAndEnterTutorial(kPackage, nullptr, nullptr);
        while (global.downloading) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double took = millisecondsSince(start);
        if (handOvers != before + 1 || !fs::exists(lesson + "data.plist")) {
            std::fprintf(stderr, "gx_download_bench: run %d did not unpack the lesson\n", run + 1);
            return 1;
        }
        downloads.push_back(took);

        const double tools = timedStandardDownload(server.url(std::string("/site/") + kPackage + ".zip"),
                                                   folder + "/standard.zip", folder + "/standard/");
        if (tools < 0.0) {
            std::fprintf(stderr, "gx_download_bench: curl or unzip failed\n");
            return 1;
        }
        standard.push_back(tools);
    }
    scheduler->update(0.0f);

    const double download = bench::median(downloads);
    const double tools = bench::median(standard);
    std::printf("package: %zu bytes, %d files, %d runs, from 127.0.0.1\n", package.size(), kScreenshots + 1, runs);
    std::printf("gx: download + unpack            median %8.2f ms  best %8.2f ms\n", download,
                *std::min_element(downloads.begin(), downloads.end()));
    std::printf("curl + unzip, the same (ref)     median %8.2f ms  best %8.2f ms\n", tools,
                *std::min_element(standard.begin(), standard.end()));
    std::printf("ratio gx / curl + unzip: %.2fx (limit: %.0f ms)\n", tools > 0.0 ? download / tools : 0.0, kLimitMs);

    ScreenRegistry::clear();
    fs::remove_all(folder);
    if (download >= kLimitMs) {
        std::fprintf(stderr, "gx_download_bench: a download and unpacking takes %.0f ms, not under %.0f ms\n", download,
                     kLimitMs);
        return 1;
    }
    return 0;
}
