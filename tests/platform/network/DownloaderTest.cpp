/*
 * Runs the downloader against a local HTTP server and checks the files it leaves, the reports it
 * makes and their order. Transfer reports reach the callbacks while the test pumps the main
 * scheduler, so tests start tasks, pump until the expected number of endings and then look at the
 * recorded Events. Each test has its own folder, whose "documents" subfolder serves as the
 * writable path. Later tests destroy a downloader in mid-transfer to check resuming, drive the
 * platform transport directly for downloads into memory, and check the chunk buffer on its own.
 */
#include "platform/network/Downloader.h"
#include "platform/network/DownloaderApple.h"

#include "foundation/Director.h"
#include "foundation/Scheduler.h"
#include "host/Paths.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace downloader_test {

namespace fs = std::filesystem;
using gx::network::DownloadTask;
using gx::network::Downloader;
using gx::network::DownloaderHints;
using gxtest::TestHttpServer;

std::vector<unsigned char> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string text(const std::vector<unsigned char>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Runs the main thread's queue until `done` holds (or 10 s pass).
bool pumpUntil(const std::function<bool()>& done, int ms = 10000)
{
    // The queue is run before the condition is tested, so work already queued counts even when the
    // time is up. The result is false on a timeout, and callers assert on it so that a lost report
    // fails the test instead of hanging it.
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        scheduler->update(0.0f);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void pumpFor(int ms)
{
    // The condition never holds, so the queue runs for the whole time. Tests use this after the
    // last expected report to let a surplus or late one show itself.
    pumpUntil([] { return false; }, ms);
}

// Everything a downloader reported, in order.
struct Events {
    struct Progress {
        std::string id;
        int64_t received, total, expected;
    };
    struct Error {
        std::string id;
        int code, internal;
        std::string text;
    };
    std::vector<Progress> progress;
    std::vector<std::string> successes;  // identifiers
    std::vector<Error> errors;
    std::vector<std::string> order;      // "progress", "success", "error"
    // Taken when the object is constructed, so an Events must be created on the thread that runs
    // the scheduler.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;

    // The callbacks keep a pointer to this object, so it must stay alive while reports can still
    // arrive. The fixture's downloaders outlive a test's local Events and TearDown pumps once
    // more, so a test has to wait for its transfers to end before it returns.
    void attach(Downloader& downloader)
    {
        downloader.onProgress = [this](const DownloadTask& task, int64_t received, int64_t total, int64_t expected) {
            check();
            progress.push_back({task.identifier, received, total, expected});
            // Progress reports in a row are entered once, because how many there are depends on
            // how the body is split up on the way. A normal download thus reads "progress",
            // "success".
            if (order.empty() || order.back() != "progress") order.push_back("progress");
        };
        downloader.onFileSuccess = [this](const DownloadTask& task) {
            check();
            successes.push_back(task.identifier);
            order.push_back("success");
        };
        downloader.onError = [this](const DownloadTask& task, int code, int internal, const std::string& message) {
            check();
            errors.push_back({task.identifier, code, internal, message});
            order.push_back("error");
        };
    }
    void check()
    {
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
    }
    size_t ends() const { return successes.size() + errors.size(); }
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("GX_TEST_TMP");
        // The folder is named after the test, so leftovers of an aborted run are found and
        // removed. Names of parameterised tests contain a slash, as in "name/0", which makes a
        // nested folder; create_directories below makes the parents too.
        folder = fs::path(tmp != nullptr ? tmp : "/tmp") /
                 ("dl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "documents");
        ::setenv("GX_WRITABLE_PATH", (folder / "documents").c_str(), 1);
        // Any event of an earlier test is gone.
        pumpFor(5);
    }
    void TearDown() override
    {
        pumpFor(5);
        fs::remove_all(folder);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    // A downloader with its events recorded, kept until the end of the test.
    Downloader& newDownloader(Events& events, const DownloaderHints& hints = DownloaderHints{6, 45, ".tmp"})
    {
        // The vector holds pointers, so the returned reference stays valid when later downloaders
        // are added.
        downloaders.push_back(std::make_unique<Downloader>(hints));
        events.attach(*downloaders.back());
        return *downloaders.back();
    }

    // Counts direct entries only, folders included, so "documents" always adds one to the result
    // for the test folder.
    size_t filesIn(const fs::path& dir) const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path folder;
    TestHttpServer server;
    // Members are destroyed in reverse order, so downloaders go before the server they may be
    // connected to.
    std::vector<std::unique_ptr<Downloader>> downloaders;
};

struct FileCase {
    const char* path;
    size_t size;
    // It is -1 when the server announces no length, as in the "/nolength" case.
    int64_t expected;  // what progress gives as the expected total
};

class DownloaderFile : public DownloaderTest, public ::testing::WithParamInterface<FileCase> {};

// The amounts in received are increments that add up to the body size, while total grows strictly
// from report to report and ends at that size. The two entries left in the folder are "documents"
// and the file, so any temporary body beside it would be counted.
TEST_P(DownloaderFile, StoresTheBodyAndReportsProgressOnTheMainThread)
{
    const FileCase& c = GetParam();
    Events events;
    Downloader& downloader = newDownloader(events);
    auto task = downloader.createDownloadFileTask(server.url(c.path), path("out.bin"), "one");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(events.order.empty());  // nothing before the call returns
    task.reset();                       // the transfer does not need the handle

    ASSERT_TRUE(pumpUntil([&] { return events.ends() > 0; }));
    pumpFor(20);
    EXPECT_FALSE(events.offMainThread);
    ASSERT_EQ(events.successes, std::vector<std::string>{"one"});
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(readFile(path("out.bin")), TestHttpServer::body(c.size));
    ASSERT_FALSE(events.progress.empty());
    int64_t sum = 0, last = 0;
    for (const Events::Progress& p : events.progress) {
        sum += p.received;
        EXPECT_GT(p.total, last);
        last = p.total;
        EXPECT_EQ(p.expected, c.expected);
    }
    EXPECT_EQ(sum, static_cast<int64_t>(c.size));
    EXPECT_EQ(events.progress.back().total, static_cast<int64_t>(c.size));
    EXPECT_EQ(events.order, (std::vector<std::string>{"progress", "success"}));
    // Only the file itself is left: no temporary body, no resume data.
    EXPECT_EQ(filesIn(folder), 2u);
}

INSTANTIATE_TEST_SUITE_P(Bodies, DownloaderFile,
                         ::testing::Values(FileCase{"/body/200000", 200000, 200000},
                                           FileCase{"/nolength/30000", 30000, -1},
                                           FileCase{"/redirect/body/5000", 5000, 5000}));

// An absolute storage path is used as it is, while a relative one is placed under the folder named
// by GX_WRITABLE_PATH. The "." in "lessons/./a.zip" must be resolved and not refused. Both targets
// exist beforehand with other contents, which must be replaced completely.
TEST_F(DownloaderTest, ReplacesAnExistingFileAndUsesTheWritableFolderForRelativePaths)
{
    Events events;
    Downloader& downloader = newDownloader(events);
    writeFile(path("out.bin"), "old contents");
    fs::create_directories(folder / "documents" / "lessons");
    writeFile(folder / "documents" / "lessons" / "a.zip", "old lesson");
    downloader.createDownloadFileTask(server.url("/body/1000"), path("out.bin"), "absolute");
    downloader.createDownloadFileTask(server.url("/body/2000"), "lessons/./a.zip", "relative");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 2; }));
    EXPECT_EQ(events.successes.size(), 2u);
    EXPECT_EQ(readFile(path("out.bin")), TestHttpServer::body(1000));
    EXPECT_EQ(readFile(folder / "documents" / "lessons" / "a.zip"), TestHttpServer::body(2000));
}

TEST_F(DownloaderTest, AFinishedFileIsHeldUntilItsReportHasRun)
{
    // A sweep of leftovers, by another run of the application too, passes
    // by a file whose report (which unpacks a lesson package) still runs.
    Events events;
    Downloader& downloader = newDownloader(events);
    bool heldInReport = false;
    downloader.onFileSuccess = [&](const DownloadTask& task) {
        // Trying to take the hold must fail here, because the downloader still has it. After the
        // report the same attempt succeeds, which shows that the hold was given back. This
        // callback replaces the one set by attach, so it has to record the success itself for
        // ends() to count.
        heldInReport = fs::exists(task.storagePath) && !host::EntryHold(task.storagePath).held();
        events.successes.push_back(task.identifier);
    };
    downloader.createDownloadFileTask(server.url("/body/5000"), path("lesson.zip"), "held");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    pumpFor(20);
    EXPECT_TRUE(heldInReport);
    EXPECT_TRUE(host::EntryHold(path("lesson.zip")).held());
}

// These errors arrive during createDownloadFileTask itself, without pumping, and the call returns
// null. Relative paths are judged after resolving "..": "a/../../escape.bin" climbs out of the
// writable folder, and "a/.." names that folder itself, which is refused as well. The writable
// folder is "documents", so an escaped file would appear as "escape.bin" in the test folder.
TEST_F(DownloaderTest, InvalidArgumentsAreReportedInsideTheCall)
{
    Events events;
    Downloader& downloader = newDownloader(events);
    struct Case {
        std::string url, storage, text;
    };
    const std::vector<Case> cases = {
        {"", path("x"), "URL or storage path is empty."},
        {server.url("/body/1"), "", "URL or storage path is empty."},
        {server.url("/body/1"), "../escape.bin", "Storage path is outside the writable folder."},
        {server.url("/body/1"), "a/../../escape.bin", "Storage path is outside the writable folder."},
        {server.url("/body/1"), "a/..", "Storage path is outside the writable folder."},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that exactly one new error can be demanded.
        events.errors.clear();
        EXPECT_EQ(downloader.createDownloadFileTask(c.url, c.storage, "bad"), nullptr) << c.storage;
        ASSERT_EQ(events.errors.size(), 1u) << c.storage;
        EXPECT_EQ(events.errors[0].code, DownloadTask::ERROR_INVALID_ARGUMENTS);
        EXPECT_EQ(events.errors[0].internal, 0);
        EXPECT_EQ(events.errors[0].text, c.text);
    }
    // Without onError nothing is reported, and nothing was fetched.
    downloader.onError = nullptr;
    EXPECT_EQ(downloader.createDownloadFileTask("", path("x")), nullptr);
    pumpFor(20);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(fs::exists(folder / "escape.bin"));
}

// A status such as 404 is reported with internal code 0 and a fixed text, whereas a failed
// connection or a refused scheme gives a nonzero internal code and some text. The redirect to a
// file URL must fail too, so a server cannot make the downloader read local files. Each target
// already holds "precious" and has to keep it.
TEST_F(DownloaderTest, FailuresEndWithOneErrorAndLeaveTheStoragePathAlone)
{
    // A port where nobody listens.
    int closedSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free port, which getsockname then reads back. The socket is
    // bound but never listens, and it stays open until the end so that no other program can take
    // the port meanwhile.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(closedSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::getsockname(closedSocket, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";

    struct Case {
        std::string url;
        int code;
        bool internalIsZero;
        std::string text;  // when not empty
    };
    const std::vector<Case> cases = {
        {server.url("/status/404"), -3, true,
         "Downloader: Failed to download " + server.url("/status/404") + " with status code (404)"},
        {server.url("/status/500"), -3, true,
         "Downloader: Failed to download " + server.url("/status/500") + " with status code (500)"},
        {refused, -3, false, ""},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", -3, false, ""},
        {server.url("/goto?file:///etc/hostname"), -3, false, ""},
    };
    Events events;
    Downloader& downloader = newDownloader(events);
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string target = path("keep" + std::to_string(i));
        writeFile(target, "precious");
        ASSERT_NE(downloader.createDownloadFileTask(cases[i].url, target, std::to_string(i)), nullptr);
    }
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == cases.size(); }));
    pumpFor(20);
    EXPECT_TRUE(events.successes.empty());
    ASSERT_EQ(events.errors.size(), cases.size());
    for (const Events::Error& error : events.errors) {
        // Transfers run side by side and may fail in any order, so the identifier, which is the
        // row number, leads back to the expected values.
        const Case& c = cases[std::stoul(error.id)];
        EXPECT_EQ(error.code, c.code) << c.url;
        EXPECT_EQ(error.internal == 0, c.internalIsZero) << c.url;
        if (!c.text.empty()) {
            EXPECT_EQ(error.text, c.text);
        } else {
            EXPECT_FALSE(error.text.empty()) << c.url;
        }
        EXPECT_EQ(text(readFile(path("keep" + error.id))), "precious") << c.url;
    }
    // No temporary bodies are left behind.
    EXPECT_EQ(filesIn(folder), cases.size() + 1);
    ::close(closedSocket);
}

// The timeout hint is 1 and not the usual 45, so it expires well within the 10 seconds pumpUntil
// waits.
TEST_F(DownloaderTest, SilenceForTheTimeoutFailsTheTransfer)
{
    Events events;
    Downloader& downloader = newDownloader(events, DownloaderHints{6, 1, ".tmp"});
    downloader.createDownloadFileTask(server.url("/stall/1000/10"), path("stalled.bin"), "stalled");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].code, DownloadTask::ERROR_TRANSFER_FAILED);
    EXPECT_EQ(events.errors[0].internal, host::HttpSession::kErrorTimedOut);
    EXPECT_FALSE(fs::exists(path("stalled.bin")));
}

// Both bodies arrive, and it is the final placing that fails, hence ERROR_FILE_OPERATION and not a
// transfer error. A filled folder at the target is not replaced, and a missing parent folder is
// not created. The entry count shows that the bodies received were removed again.
TEST_F(DownloaderTest, AFileThatCannotBePlacedIsAFileErrorAndLosesNothing)
{
    Events events;
    Downloader& downloader = newDownloader(events);
    // A folder with contents stands where the file should go.
    fs::create_directories(folder / "taken");
    writeFile(folder / "taken" / "inside", "kept");
    downloader.createDownloadFileTask(server.url("/body/100"), path("taken"), "dir");
    downloader.createDownloadFileTask(server.url("/body/100"), path("missing/out.bin"), "nofolder");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 2; }));
    ASSERT_EQ(events.errors.size(), 2u);
    for (const Events::Error& error : events.errors) {
        EXPECT_EQ(error.code, DownloadTask::ERROR_FILE_OPERATION) << error.id;
        EXPECT_NE(error.internal, 0) << error.id;
        EXPECT_FALSE(error.text.empty()) << error.id;
    }
    EXPECT_EQ(text(readFile(folder / "taken" / "inside")), "kept");
    EXPECT_FALSE(fs::exists(folder / "missing"));
    EXPECT_EQ(filesIn(folder), 2u);  // documents and taken
}

// With a limit of 2, "quick" and "held1" start and "held2" waits. When "quick" ends, "held2" takes
// its place, which brings the connection count to 3. The two late tasks must then leave that count
// at 3 until release() lets the held transfers finish; five successes over five connections show
// that no waiting task was lost or started twice.
TEST_F(DownloaderTest, AtMostTheLimitOfTransfersRunAtOnce)
{
    Events events;
    Downloader& downloader = newDownloader(events, DownloaderHints{2, 45, ".tmp"});
    downloader.createDownloadFileTask(server.url("/body/100"), path("quick"), "quick");
    downloader.createDownloadFileTask(server.url("/hold/1000/10"), path("held1"), "held1");
    downloader.createDownloadFileTask(server.url("/hold/1000/10"), path("held2"), "held2");  // waits
    ASSERT_TRUE(pumpUntil([&] { return events.successes.size() == 1; }));
    EXPECT_EQ(events.successes[0], "quick");
    // held2 took the free place; two running, nothing waiting. New tasks wait.
    ASSERT_TRUE(pumpUntil([&] { return server.connectionCount() == 3; }));
    downloader.createDownloadFileTask(server.url("/body/100"), path("late1"), "late1");
    downloader.createDownloadFileTask(server.url("/body/100"), path("late2"), "late2");
    pumpFor(100);
    EXPECT_EQ(server.connectionCount(), 3);
    EXPECT_EQ(events.ends(), 1u);

    server.release();
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 5; }));
    EXPECT_EQ(events.successes.size(), 5u);
    EXPECT_EQ(server.connectionCount(), 5);
    for (const char* name : {"held1", "held2"}) EXPECT_EQ(readFile(path(name)), TestHttpServer::body(1000));
    for (const char* name : {"late1", "late2"}) EXPECT_EQ(readFile(path(name)), TestHttpServer::body(100));
}

// A downloader destroyed while the transfer runs leaves resume data; a new
// one for the same storage path continues from it.
class DownloaderResume : public DownloaderTest {
protected:
    // Destroys the downloader once the progress total has reached the given number of bytes. The
    // events are declared before the downloader and so outlive it, and pumping afterwards shows
    // that reports already queued are dropped. A failed ASSERT in here leaves only this helper,
    // not the calling test.
    void interrupt(const std::string& url, const std::string& target, const DownloaderHints& hints,
                   int64_t received)
    {
        Events events;
        auto downloader = std::make_unique<Downloader>(hints);
        events.attach(*downloader);
        downloader->createDownloadFileTask(url, target, "first");
        ASSERT_TRUE(pumpUntil(
            [&] { return !events.progress.empty() && events.progress.back().total >= received; }));
        downloader.reset();
        const size_t seen = events.order.size();
        pumpFor(30);
        EXPECT_EQ(events.order.size(), seen);  // nothing after the end
    }
};

// The second request asks for "bytes=40000-", and the file must equal the whole body with no gap
// or repeat at the seam. Progress counts the bytes kept from the first attempt: its first total is
// already above 40000, and the expected total is 100000, not the remaining 60000. The resume file
// disappears after the success.
TEST_F(DownloaderResume, ContinuesWhereItStoppedWithTheSameBytes)
{
    const std::string url = server.url("/hold/100000/40000");
    const DownloaderHints hints{6, 45, ".tmp"};
    interrupt(url, path("big.bin"), hints, 40000);
    ASSERT_TRUE(fs::exists(path("big.bin.tmp")));
    EXPECT_FALSE(fs::exists(path("big.bin")));

    Events events;
    Downloader& downloader = newDownloader(events, hints);
    downloader.createDownloadFileTask(url, path("big.bin"), "second");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    ASSERT_EQ(events.successes.size(), 1u) << (events.errors.empty() ? "" : events.errors[0].text);
    EXPECT_EQ(readFile(path("big.bin")), TestHttpServer::body(100000));
    EXPECT_FALSE(fs::exists(path("big.bin.tmp")));
    EXPECT_EQ(server.requests().back().range, "bytes=40000-");
    ASSERT_FALSE(events.progress.empty());
    EXPECT_GT(events.progress.front().total, 40000);
    EXPECT_EQ(events.progress.back().total, 100000);
    EXPECT_EQ(events.progress.back().expected, 100000);
}

// The server's body changes between the attempts. Appending the new tail to the old 20000 bytes
// would give a file that matches neither version, so the result must be version 2 from the first
// byte.
TEST_F(DownloaderResume, ChangedContentIsFetchedWhole)
{
    const std::string url = server.url("/hold/60000/20000");
    interrupt(url, path("f.bin"), DownloaderHints{6, 45, ".tmp"}, 20000);
    ASSERT_TRUE(fs::exists(path("f.bin.tmp")));
    server.setVersion(2);

    Events events;
    Downloader& downloader = newDownloader(events);
    downloader.createDownloadFileTask(url, path("f.bin"), "second");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    ASSERT_EQ(events.successes.size(), 1u);
    EXPECT_EQ(readFile(path("f.bin")), TestHttpServer::body(60000, 2));
    EXPECT_FALSE(fs::exists(path("f.bin.tmp")));
}

// Contents that cannot be understood as resume data lead to an ordinary request without a range,
// not to an error. The file is still removed afterwards, or each later download would meet it
// again.
TEST_F(DownloaderResume, UnusableResumeDataIsIgnoredAndRemovedAfterSuccess)
{
    writeFile(path("g.bin.tmp"), "this is no resume data");
    Events events;
    Downloader& downloader = newDownloader(events);
    downloader.createDownloadFileTask(server.url("/body/5000"), path("g.bin"), "g");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    ASSERT_EQ(events.successes.size(), 1u);
    EXPECT_EQ(readFile(path("g.bin")), TestHttpServer::body(5000));
    EXPECT_TRUE(server.requests().back().range.empty());
    EXPECT_FALSE(fs::exists(path("g.bin.tmp")));
}

// With an empty suffix the resume file's name would be the target's own name, so saving resume
// data would destroy the old file. It must still be complete after the interruption, and the next
// download starts from the beginning without a range.
TEST_F(DownloaderResume, AnEmptySuffixKeepsNoResumeDataAndNeverTouchesTheTarget)
{
    const DownloaderHints hints{6, 45, ""};
    writeFile(path("h.bin"), "complete old file");
    interrupt(server.url("/hold/50000/10000"), path("h.bin"), hints, 10000);
    EXPECT_EQ(text(readFile(path("h.bin"))), "complete old file");

    Events events;
    Downloader& downloader = newDownloader(events, hints);
    downloader.createDownloadFileTask(server.url("/body/3000"), path("h.bin"), "h");
    ASSERT_TRUE(pumpUntil([&] { return events.ends() == 1; }));
    ASSERT_EQ(events.successes.size(), 1u);
    EXPECT_TRUE(server.requests().back().range.empty());
    EXPECT_EQ(readFile(path("h.bin")), TestHttpServer::body(3000));
}

// The target's folders are deleted while the transfer runs, so saving the resume data on
// destruction has to create "deep/er" again before it can write there.
TEST_F(DownloaderResume, ResumeDataOfADeepPathMakesItsFolder)
{
    // The folder appears after the task started (as when the target folder
    // is made by someone else meanwhile); the resume data still lands.
    const std::string target = path("deep/er/k.bin");
    fs::create_directories(folder / "deep" / "er");
    Events events;
    auto downloader = std::make_unique<Downloader>();
    events.attach(*downloader);
    downloader->createDownloadFileTask(server.url("/hold/50000/10000"), target, "k");
    ASSERT_TRUE(pumpUntil([&] { return !events.progress.empty() && events.progress.back().total >= 10000; }));
    fs::remove_all(folder / "deep");
    downloader.reset();
    EXPECT_TRUE(fs::exists(target + ".tmp"));
}

// The memory path of the transport, driven directly: the downloader's own
// operation makes file tasks only.
class DownloaderMemory : public DownloaderTest {
protected:
    struct Finish {
        // Starts at a value other than 0, because 0 means success and a report that never came
        // would otherwise look like one.
        int code = 99, internal = 0;
        std::string text;
        std::vector<unsigned char> data;
        bool done = false;
    };

    // The task gets a URL and no storage path, which makes the transport collect the body in
    // memory. The progress callback leaves its buffer function unused, so the complete body is
    // still there to be handed over in reportFinish. Both callbacks write to locals of this
    // function, and the transport is declared after finish, so it is gone before finish is.
    Finish fetch(const std::string& url, std::vector<int64_t>* totals)
    {
        Finish finish;
        gx::network::DownloaderApple transport(DownloaderHints{6, 45, ".tmp"});
        transport.reportProgress = [&](const DownloadTask&, int64_t, int64_t total, int64_t,
                                       gx::network::IDownloaderImpl::TransferDataToBuffer&) {
            totals->push_back(total);
        };
        transport.reportFinish = [&](const DownloadTask&, int code, int internal, const std::string& message,
                                     std::vector<unsigned char>& data) {
            finish.code = code;
            finish.internal = internal;
            finish.text = message;
            finish.data = data;
            finish.done = true;
        };
        auto task = std::make_shared<DownloadTask>();
        task->url = url;
        task->platformTask = transport.createPlatformTask(task);
        EXPECT_TRUE(pumpUntil([&] { return finish.done; }));
        return finish;
    }
};

TEST_F(DownloaderMemory, CollectsTheBodyInMemory)
{
    std::vector<int64_t> totals;
    Finish finish = fetch(server.url("/body/70000"), &totals);
    EXPECT_EQ(finish.code, 0);
    EXPECT_EQ(finish.data, TestHttpServer::body(70000));
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), 70000);
    // The single entry is the "documents" folder made by SetUp.
    EXPECT_EQ(filesIn(folder), 1u);  // nothing written
}

// The error page's bytes must not be passed on as data, and the message is the same as for a file
// download.
TEST_F(DownloaderMemory, AnErrorStatusIsAFailure)
{
    std::vector<int64_t> totals;
    Finish finish = fetch(server.url("/status/404"), &totals);
    EXPECT_EQ(finish.code, DownloadTask::ERROR_TRANSFER_FAILED);
    EXPECT_EQ(finish.internal, 0);
    EXPECT_EQ(finish.text, "Downloader: Failed to download " + server.url("/status/404") + " with status code (404)");
    EXPECT_TRUE(finish.data.empty());
}

// Chunks are never split. Of three 4-byte chunks, two fit into 10 bytes, so 8 are copied and the 2
// bytes left over stay unused. getBytesReceived counts what still waits and drops from 12 to 4,
// while getTotalBytesReceived stays at 12. The next call delivers the third chunk at the start of
// the buffer, and an empty wrapper gives 0.
TEST(DownloadTaskWrapper, HandsOverWholeChunksThatFit)
{
    gx::network::DownloadTaskWrapper wrapper(std::make_shared<DownloadTask>());
    for (unsigned char c : {1, 2, 3}) wrapper.addData(std::vector<unsigned char>(4, c));
    EXPECT_EQ(wrapper.getBytesReceived(), 12);
    unsigned char buffer[10] = {};
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 10), 8);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 8), (std::vector<unsigned char>{1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(wrapper.getBytesReceived(), 4);
    EXPECT_EQ(wrapper.getTotalBytesReceived(), 12);
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 10), 4);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 10), 0);
}

}  // namespace downloader_test
