// Times the download of a 5 MB lesson package from a server on this
// machine's loopback and its unpacking into the lesson folder, through
// Global::downloadAndEnterTutorial as the lesson lists call it, against
// copying the same package with the system's own file copy (cp) in the same
// run, and prints both medians and their ratio.
//
//   gx_download_bench [RUNS]      RUNS downloads (5 by default)
//
// The package holds 38 files of 128 KiB that do not compress (as the
// screenshots of a lesson) and its step data. Exits non-zero when a median
// download and unpacking takes a second or more.
#include "BenchGLView.h"

#include <spawn.h>
#include <sys/wait.h>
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
#include "scene/Scene.h"
#include "support/Files.h"
#include "support/TestHttpServer.h"
#include "support/ZipWriter.h"

extern char** environ;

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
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

// The system's copy of `from` to `to`; its time in milliseconds, or -1.
double timedCopy(const std::string& from, const std::string& to)
{
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    const Clock::time_point start = Clock::now();
    pid_t child = 0;
    if (::posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1.0;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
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
    std::vector<double> copies;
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

        const double copy = timedCopy(source, folder + "/copy.zip");
        if (copy < 0.0) {
            std::fprintf(stderr, "gx_download_bench: cp failed\n");
            return 1;
        }
        copies.push_back(copy);
    }
    scheduler->update(0.0f);

    const double download = median(downloads);
    const double copy = median(copies);
    std::printf("package: %zu bytes, %d files, %d runs\n", package.size(), kScreenshots + 1, runs);
    std::printf("download + unpack:  median %8.2f ms  best %8.2f ms\n", download,
                *std::min_element(downloads.begin(), downloads.end()));
    std::printf("cp of the package:  median %8.2f ms  best %8.2f ms\n", copy,
                *std::min_element(copies.begin(), copies.end()));
    std::printf("ratio: %.1f x the copy (limit: %.0f ms)\n", copy > 0.0 ? download / copy : 0.0, kLimitMs);

    ScreenRegistry::clear();
    fs::remove_all(folder);
    if (download >= kLimitMs) {
        std::fprintf(stderr, "gx_download_bench: a download and unpacking takes %.0f ms, not under %.0f ms\n", download,
                     kLimitMs);
        return 1;
    }
    return 0;
}
