// Times the download of a 5 MB lesson package from a server on this
// machine's loopback and its unpacking into the lesson folder, through
// Global::downloadAndEnterTutorial as the lesson lists call it, against the
// same transfer and unpacking done plainly in this process in the same run
// (libcurl fetching the package from the same server into a file, then
// minizip unpacking it into a fresh folder, with no process started on
// either side), and prints both medians and their ratio. The benchmark runs
// with the application's memory set-up.
//
//   gx_download_bench [RUNS]      RUNS downloads (5 by default)
//
// The package holds 38 files of 128 KiB that do not compress (as the
// screenshots of a lesson) and its step data. Exits non-zero when a median
// download and unpacking takes a second or more.
#include "tools/bench/BenchClock.h"
#include "tools/bench/BenchGLView.h"

#include <curl/curl.h>
#include <minizip/unzip.h>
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

// The reference's transfer: libcurl fetching `url` into the file `zip`,
// each block written as it comes (libcurl's own writer).
bool fetchWithLibcurl(const std::string& url, const std::string& zip)
{
    FILE* out = std::fopen(zip.c_str(), "wb");
    if (!out)
        return false;
    CURL* easy = curl_easy_init();
    bool fetched = false;
    if (easy) {
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, out);
        fetched = curl_easy_perform(easy) == CURLE_OK;
        curl_easy_cleanup(easy);
    }
    return std::fclose(out) == 0 && fetched;
}

// The reference's unpacking: minizip writing every file of `zip` into
// `folder`, its check of each file's CRC included.
bool unpackWithMinizip(const std::string& zip, const std::string& folder)
{
    unzFile archive = unzOpen64(zip.c_str());
    if (!archive)
        return false;
    std::vector<char> buffer(64 * 1024);
    bool unpacked = unzGoToFirstFile(archive) == UNZ_OK;
    while (unpacked) {
        char name[256];
        unpacked = unzGetCurrentFileInfo64(archive, nullptr, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
                   unzOpenCurrentFile(archive) == UNZ_OK;
        if (!unpacked)
            break;
        FILE* out = std::fopen((folder + name).c_str(), "wb");
        bool written = out != nullptr;
        int read = 0;
        while (written && (read = unzReadCurrentFile(archive, buffer.data(), unsigned(buffer.size()))) > 0)
            written = std::fwrite(buffer.data(), 1, size_t(read), out) == size_t(read);
        if (out)
            written = std::fclose(out) == 0 && written;
        // Closing the entry checks its CRC.
        const bool checked = unzCloseCurrentFile(archive) == UNZ_OK;
        unpacked = written && read == 0 && checked;
        const int next = unzGoToNextFile(archive);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        unpacked = unpacked && next == UNZ_OK;
    }
    unzClose(archive);
    return unpacked;
}

// The plain download and unpacking of `url` into `folder` (made afresh),
// in this process: libcurl into `zip`, then minizip. Its time in
// milliseconds, or -1.
double timedPlainDownload(const std::string& url, const std::string& zip, const std::string& folder)
{
    fs::remove_all(folder);
    fs::remove(zip);
    const Clock::time_point start = Clock::now();
    if (!fetchWithLibcurl(url, zip))
        return -1.0;
    fs::create_directories(folder);
    if (!unpackWithMinizip(zip, folder))
        return -1.0;
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    // The application's memory set-up, as its main makes it.
    host::setMemoryPolicy();
    curl_global_init(CURL_GLOBAL_DEFAULT);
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
    std::vector<double> plain;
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

        const double reference = timedPlainDownload(server.url(std::string("/site/") + kPackage + ".zip"),
                                                    folder + "/plain.zip", folder + "/plain/");
        if (reference < 0.0) {
            std::fprintf(stderr, "gx_download_bench: the libcurl transfer or the minizip unpacking failed\n");
            return 1;
        }
        plain.push_back(reference);
    }
    scheduler->update(0.0f);

    const double download = bench::median(downloads);
    const double reference = bench::median(plain);
    std::printf("package: %zu bytes, %d files, %d runs, from 127.0.0.1\n", package.size(), kScreenshots + 1, runs);
    std::printf("gx: download + unpack            median %8.2f ms  best %8.2f ms\n", download,
                *std::min_element(downloads.begin(), downloads.end()));
    std::printf("libcurl + minizip, plain (ref)   median %8.2f ms  best %8.2f ms\n", reference,
                *std::min_element(plain.begin(), plain.end()));
    std::printf("ratio gx / libcurl + minizip: %.2fx (limit: %.0f ms)\n", reference > 0.0 ? download / reference : 0.0,
                kLimitMs);

    ScreenRegistry::clear();
    fs::remove_all(folder);
    curl_global_cleanup();
    if (download >= kLimitMs) {
        std::fprintf(stderr, "gx_download_bench: a download and unpacking takes %.0f ms, not under %.0f ms\n", download,
                     kLimitMs);
        return 1;
    }
    return 0;
}
