/*
 * Drives HttpSession against a small server on this machine and compares what its callbacks
 * report, what lands in a folder and what the server saw. A test builds a request, starts it with
 * a Record whose callbacks gather the reports from the session's thread, and waits on that Record
 * before it reads the results. The records are kept in the fixture so that they outlive the
 * session that writes to them. Two tests at the end need no transfer: they check the rule for
 * addresses and the texts for status codes.
 */
#include "host/HttpSession.h"
#include "host/Log.h"

#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace http_session_test {

namespace fs = std::filesystem;
using host::HttpSession;
using gxtest::TestHttpServer;

// What one transfer reported, gathered from the session's thread.
struct Record {
    // Held by the callbacks and the two waits. Tests read the other fields without it, which holds
    // only once the transfer has completed or its session is gone.
    std::mutex mutex;
    // Notified by progress and complete but not by response, data or resumed, so a wait for one of
    // those three would need a notification added there.
    std::condition_variable changed;
    std::vector<long> responses;
    std::vector<unsigned char> data;
    std::vector<int64_t> steps, totals, expected;
    int resumedCount = 0;
    // -2 is distinct from -1, the value reported for an unknown length, so a field that was never
    // written can be told from one that was.
    int64_t resumedOffset = -1, resumedExpected = -2;
    bool done = false;
    // Counted apart from `done`, which would look the same after a second completion.
    int completions = 0;
    HttpSession::Result result;

    // The callbacks keep this Record's address, so it must neither move nor be destroyed while the
    // session may still call them.
    HttpSession::Callbacks callbacks()
    {
        HttpSession::Callbacks c;
        c.response = [this](const HttpSession::Response& r) {
            std::lock_guard<std::mutex> lock(mutex);
            responses.push_back(r.status);
        };
        c.data = [this](const unsigned char* bytes, size_t size, int64_t) {
            std::lock_guard<std::mutex> lock(mutex);
            data.insert(data.end(), bytes, bytes + size);
        };
        // The three lists grow together under one lock, so equal indexes belong to the same
        // report.
        c.progress = [this](int64_t step, int64_t total, int64_t exp) {
            std::lock_guard<std::mutex> lock(mutex);
            steps.push_back(step);
            totals.push_back(total);
            expected.push_back(exp);
            changed.notify_all();
        };
        c.resumed = [this](int64_t offset, int64_t exp) {
            std::lock_guard<std::mutex> lock(mutex);
            ++resumedCount;
            resumedOffset = offset;
            resumedExpected = exp;
        };
        // The result is stored before `done` is set, under the same lock, so whoever sees `done`
        // also sees the whole result.
        c.complete = [this](const HttpSession::Result& r) {
            std::lock_guard<std::mutex> lock(mutex);
            result = r;
            done = true;
            ++completions;
            changed.notify_all();
        };
        return c;
    }

    // False means the time ran out. `done` is never cleared, so once the transfer has completed a
    // later call returns at once.
    bool waitDone(int ms = 60000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; });
    }

    // Also returns true when the transfer ended with fewer bytes, so that an early failure shows
    // in the checks that follow and not as a ten second wait. The totals are running sums, so the
    // last one is enough.
    bool waitForBytes(int64_t bytes)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return done || (!totals.empty() && totals.back() >= bytes); });
    }
};

// host/'s log lines while one exists.
class HostLog {
public:
    // The sink in place before is remembered and put back at the end. The lines are shared by all
    // instances, so only one may exist at a time: a second would clear what the first had
    // gathered.
    HostLog() : _previous(host::getLogSink())
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.clear();
        host::setLogSink(&record);
    }
    ~HostLog() { host::setLogSink(_previous); }
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_lines;
    }

private:
    // Static, as the sink gets the line and no object to go with it; this is why the lines and
    // their mutex are static too. Lines may come from the session's thread, hence the lock.
    static void record(const char* line)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_lines.push_back(line);
    }
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_lines;
    host::LogSink _previous;
};

// A file that cannot be opened gives an empty vector, which fails a comparison with a body that is
// not empty.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a test a folder of its own, a server and a session. The order of the members matters,
// since they are destroyed from the last to the first.
class HttpSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("GX_TEST_TMP");
        // Named after the running test, so that tests run at the same time do not share a folder.
        // A parameterized test has a slash in its name, as in "DeliversTheBodyWithProgress/0",
        // which makes a nested folder and needs create_directories.
        folder = fs::path(tmp != nullptr ? tmp : "/tmp") /
                 ("http-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that never reached TearDown left behind; the checks that count files
        // need an empty start.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    HttpSession::Request memoryRequest(const std::string& path)
    {
        HttpSession::Request request;
        request.url = server.url(path);
        return request;
    }
    HttpSession::Request fileRequest(const std::string& path)
    {
        HttpSession::Request request = memoryRequest(path);
        request.bodyToFile = true;
        request.fileDirectory = folder.string();
        return request;
    }
    // A created transfer stays suspended until it is resumed, so the callbacks are in place before
    // anything can be reported. The record must come from newRecord or otherwise outlive the
    // session.
    HttpSession::TaskId start(HttpSession::Request request, Record& record)
    {
        HttpSession::TaskId id = session.create(std::move(request), record.callbacks());
        session.resume(id);
        return id;
    }
    // Counts the direct entries, of whatever kind, and does not look into subfolders.
    size_t filesInFolder() { return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {})); }

    // A cancelled transfer of /hold/N/M: the resume data it left.
    std::vector<unsigned char> interruptedDownload(const std::string& path, int64_t received)
    {
        // The cancel must come while the body is partly received, so the path has to be one where
        // the server pauses after `received` bytes, and the wait makes sure they arrived.
        Record& record = newRecord();
        HttpSession::TaskId id = start(fileRequest(path), record);
        EXPECT_TRUE(record.waitForBytes(received));
        std::mutex mutex;
        std::condition_variable cv;
        bool have = false;
        std::vector<unsigned char> resume;
        // The callback writes to locals of this function, so the function has to wait for it
        // before it returns.
        session.cancelProducingResumeData(id, [&](std::vector<unsigned char> data) {
            std::lock_guard<std::mutex> lock(mutex);
            resume = std::move(data);
            have = true;
            cv.notify_all();
        });
        // The completion and the resume data are awaited separately, and `have` stays set, so
        // either may come first.
        EXPECT_TRUE(record.waitDone());
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return have; }));
        EXPECT_EQ(record.result.error, HttpSession::kErrorCancelled);
        EXPECT_TRUE(record.result.bodyFile.empty());
        return resume;
    }

    // Outlives the session, whose end may still report to them.
    Record& newRecord() { return records.emplace_back(); }

    fs::path folder;
    // A list, because adding a record leaves the earlier ones where they are, and callbacks hold
    // their addresses.
    std::list<Record> records;
    TestHttpServer server;
    // Declared last and so destroyed first, while the server and the records that its closing
    // callbacks write to still exist.
    HttpSession session;
};

// One path and what it must give. For a status other than 200 the size and the expected length are
// not compared, and for an empty body there is no progress to compare the length with.
struct MemoryCase {
    const char* path;
    size_t size;
    long status;
    int64_t expected;  // the expected length progress reports
};

class HttpSessionMemory : public HttpSessionTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(HttpSessionMemory, DeliversTheBodyWithProgress)
{
    const MemoryCase& c = GetParam();
    Record& record = newRecord();
    start(memoryRequest(c.path), record);
    ASSERT_TRUE(record.waitDone());
    // An answer such as 404 is a completed transfer too: the error stays 0, and the status and the
    // server's text tell what happened.
    EXPECT_EQ(record.result.error, 0) << record.result.errorText;
    EXPECT_EQ(record.result.status, c.status);
    ASSERT_EQ(record.responses, std::vector<long>{c.status});  // a followed redirect is not reported
    if (c.status == 200) {
        EXPECT_EQ(record.data, TestHttpServer::body(c.size));
        if (c.size == 0) {
            EXPECT_TRUE(record.totals.empty());  // no bytes, no progress
            return;
        }
        ASSERT_FALSE(record.totals.empty());
        EXPECT_EQ(record.totals.back(), static_cast<int64_t>(c.size));
        // The expected length is the server's statement, not the count: /nolength/70000 ends with
        // a total of 70000 and still expects -1.
        EXPECT_EQ(record.expected.back(), c.expected);
        // Steps are the bytes added since the report before, so together they must give the total,
        // with none counted twice or left out.
        int64_t sum = 0;
        for (int64_t step : record.steps) sum += step;
        EXPECT_EQ(sum, static_cast<int64_t>(c.size));
    } else {
        const std::string text = "error " + std::to_string(c.status);
        EXPECT_EQ(std::string(record.data.begin(), record.data.end()), text);
    }
    EXPECT_EQ(record.completions, 1);
}

// The rows cover a known length, an empty body, a body without a stated length, two redirects in a
// row of which only the final 200 is reported, and two error statuses.
INSTANTIATE_TEST_SUITE_P(Bodies, HttpSessionMemory,
                         ::testing::Values(MemoryCase{"/body/1000", 1000, 200, 1000},
                                           MemoryCase{"/body/0", 0, 200, 0},
                                           MemoryCase{"/nolength/70000", 70000, 200, -1},
                                           MemoryCase{"/redirect/redirect/body/300", 300, 200, 300},
                                           MemoryCase{"/status/404", 0, 404, -1},
                                           MemoryCase{"/status/500", 0, 500, -1}));

TEST_F(HttpSessionTest, FileBodyIsAPrivateFileInTheGivenFolder)
{
    Record& record = newRecord();
    start(fileRequest("/body/300000"), record);
    ASSERT_TRUE(record.waitDone());
    ASSERT_EQ(record.result.error, 0) << record.result.errorText;
    // With the body going to a file, the data callback gets nothing, while progress is still
    // reported.
    EXPECT_TRUE(record.data.empty());
    ASSERT_FALSE(record.result.bodyFile.empty());
    EXPECT_EQ(fs::path(record.result.bodyFile).parent_path(), folder);
    EXPECT_EQ(readFile(record.result.bodyFile), TestHttpServer::body(300000));
    struct stat info;
    ASSERT_EQ(::stat(record.result.bodyFile.c_str(), &info), 0);
    // The mask leaves the permission bits without the file type: the owner may read and write,
    // nobody else may do either.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(record.totals.back(), 300000);
    EXPECT_EQ(record.expected.back(), 300000);
}

TEST_F(HttpSessionTest, FileBodyOfAFailedTransferIsRemoved)
{
    Record& record = newRecord();
    HttpSession::Request request = fileRequest("/stall/1000/10");
    // Long enough to look at the folder between the tenth byte and the timeout, and far shorter
    // than the minute waitDone allows.
    request.idleTimeoutMs = 3000;
    start(request, record);
    ASSERT_TRUE(record.waitForBytes(10));
    // The partial file is there while the transfer runs; without this check, the empty folder at
    // the end could also mean that no file was ever made.
    EXPECT_EQ(filesInFolder(), 1u);
    ASSERT_TRUE(record.waitDone());
    EXPECT_EQ(record.result.error, HttpSession::kErrorTimedOut);
    EXPECT_TRUE(record.result.bodyFile.empty());
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(HttpSessionTest, OnlyHttpAndHttpsAreFetched)
{
    // The ftp address uses the test server's own port, so that an attempt to connect would show in
    // its connection count.
    const std::string ftp = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x";
    for (const std::string& url : {std::string("file:///etc/hostname"), ftp, server.url("/goto?file:///etc/hostname"),
                                   server.url("/goto?" + ftp)}) {
        Record& record = newRecord();
        HttpSession::Request request;
        request.url = url;
        start(request, record);
        ASSERT_TRUE(record.waitDone()) << url;
        // Which error it is stays open here, as the four addresses may fail at different points;
        // what counts is that no body is delivered.
        EXPECT_NE(record.result.error, 0) << url;
        EXPECT_TRUE(record.data.empty()) << url;
    }
    // The ftp attempts, direct or redirected, never reached the server: only
    // the two redirecting requests did.
    EXPECT_EQ(server.connectionCount(), 2);
    for (const TestHttpServer::Seen& seen : server.requests()) EXPECT_EQ(seen.path.rfind("/goto?", 0), 0u);
}

TEST_F(HttpSessionTest, EveryAddressATransferReachesIsHttpsOrOnThisMachine)
{
    // "lessons.example" is answered by the test's own server, so that an
    // address the rule lets through would be fetched and seen.
    const std::string port = std::to_string(server.port());
    const std::string elsewhere = "http://lessons.example:" + port;
    const std::string body = "/body/10";
    std::string tooFar = body;
    // The server takes one "/redirect" off with each answer. The eleventh request still has one
    // left, so its answer is the eleventh redirect, one more than is followed.
    for (int i = 0; i < 11; ++i)
        tooFar = "/redirect" + tooFar;
    const struct Case {
        const char* what;
        std::string url;
        int error;
        size_t logLines;
        // The paths the server must see, in order. The target of a refused redirect is absent,
        // which shows that the refusal came before the request. For the eleven redirects only the
        // number is compared.
        std::vector<std::string> seen;
    } cases[] = {
        {"plain http elsewhere", elsewhere + body, HttpSession::kErrorRefused, 1, {}},
        {"a redirect to plain http elsewhere",
         server.url("/goto?" + elsewhere + body),
         HttpSession::kErrorRefused,
         1,
         {"/goto?" + elsewhere + body}},
        {"a redirect at home, then one elsewhere",
         server.url("/goto?" + server.url("/goto?" + elsewhere + body)),
         HttpSession::kErrorRefused,
         1,
         {"/goto?" + server.url("/goto?" + elsewhere + body), "/goto?" + elsewhere + body}},
        {"a redirect to this machine by name",
         server.url("/goto?http://localhost:" + port + body),
         0,
         0,
         {"/goto?http://localhost:" + port + body, body}},
        {"a relative redirect", server.url("/redirect" + body), 0, 0, {"/redirect" + body, body}},
        {"eleven redirects", server.url(tooFar), HttpSession::kErrorTooManyRedirects, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostLog log;
        // The server keeps its requests across the cases, so this marks where those of the present
        // case begin.
        const size_t before = server.requests().size();
        Record& record = newRecord();
        // Used for the folder and the file settings alone; the address is replaced, since not
        // every case starts at the server.
        HttpSession::Request request = fileRequest("");
        request.url = c.url;
        request.resolve = {"lessons.example:" + port + ":127.0.0.1"};
        start(request, record);
        ASSERT_TRUE(record.waitDone());
        EXPECT_EQ(record.result.error, c.error) << record.result.errorText;
        // A refusal leaves exactly one log line, also when it comes after one or two redirects.
        // Running into the redirect limit is an error without a log line.
        EXPECT_EQ(log.lines().size(), c.logLines);
        if (c.error == 0) {
            EXPECT_EQ(record.result.status, 200);
            EXPECT_EQ(readFile(record.result.bodyFile), TestHttpServer::body(10));
            // A later case expects the folder to be empty, so the finished file has to go.
            fs::remove(record.result.bodyFile);
        } else {
            EXPECT_TRUE(record.result.bodyFile.empty());
            EXPECT_EQ(filesInFolder(), 0u);
        }
        const std::vector<TestHttpServer::Seen> all = server.requests();
        std::vector<std::string> seen;
        for (size_t i = before; i < all.size(); ++i)
            seen.push_back(all[i].path);
        if (c.error != HttpSession::kErrorTooManyRedirects) {
            EXPECT_EQ(seen, c.seen);
        } else {
            EXPECT_EQ(seen.size(), 11u);  // the first and ten followed; the body never
        }
    }
}

TEST_F(HttpSessionTest, TlsChecksAreOn)
{
    // The server speaks plain HTTP: a TLS client must not get a body from it.
    Record& record = newRecord();
    HttpSession::Request request;
    request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/body/10";
    start(request, record);
    ASSERT_TRUE(record.waitDone());
    EXPECT_NE(record.result.error, 0);
    EXPECT_TRUE(record.data.empty());
}

TEST_F(HttpSessionTest, TimeoutIsForSilenceNotForSlowness)
{
    Record& stalled = newRecord();
    Record& slow = newRecord();
    HttpSession::Request stall = memoryRequest("/stall/1000/10");
    stall.idleTimeoutMs = 2000;
    // 8 pieces 700 ms apart: 4.9 s in all, longer than the idle timeout,
    // but never 4 s without a byte (the wide margin keeps a loaded machine
    // from starving the server).
    HttpSession::Request trickle = memoryRequest("/slow/1000/8/700");
    trickle.idleTimeoutMs = 4000;
    // Both are started before either is awaited, so the test takes about as long as the slower
    // one.
    start(stall, stalled);
    start(trickle, slow);
    ASSERT_TRUE(stalled.waitDone());
    ASSERT_TRUE(slow.waitDone());
    EXPECT_EQ(stalled.result.error, HttpSession::kErrorTimedOut);
    EXPECT_FALSE(stalled.result.errorText.empty());
    // Bytes that came before the silence were already handed over; the failure does not take them
    // back.
    EXPECT_EQ(stalled.data.size(), 10u);
    EXPECT_EQ(slow.result.error, 0) << slow.result.errorText;
    EXPECT_EQ(slow.data, TestHttpServer::body(1000));
}

TEST_F(HttpSessionTest, ATransferBelowTheFloorOfSpeedFails)
{
    // A byte every 20 ms (12 s in all) never leaves the line quiet for the
    // idle timeout, but stays far below 1000 bytes a second; 1000 bytes
    // every 40 ms do not. The floor is measured over 3 s, which a loaded
    // machine does not stall through.
    Record& crawling = newRecord();
    Record& brisk = newRecord();
    // One byte every 20 ms is 50 bytes a second, a twentieth of the floor.
    HttpSession::Request crawl = fileRequest("/slow/600/600/20");
    // Six pieces of 1000 bytes with five gaps of 40 ms take about 0.2 s, so this transfer is over
    // before the first 3 s period has passed.
    HttpSession::Request fast = fileRequest("/slow/6000/6/40");
    for (HttpSession::Request* request : {&crawl, &fast}) {
        // The order of the times matters: the 3 s period ends before the 10 s idle timeout, and
        // that before the 12 s the crawl would need.
        request->idleTimeoutMs = 10000;
        request->lowSpeedBytesPerSecond = 1000;
        request->lowSpeedPeriodMs = 3000;
    }
    start(crawl, crawling);
    start(fast, brisk);
    ASSERT_TRUE(crawling.waitDone());
    ASSERT_TRUE(brisk.waitDone());
    // Ended by the floor, not by the idle timeout or the crawl's end.
    EXPECT_EQ(crawling.result.error, HttpSession::kErrorTimedOut);
    // The idle timeout gives the same error code, so the text is what tells the two apart.
    EXPECT_EQ(crawling.result.errorText, "The transfer was too slow.");
    EXPECT_TRUE(crawling.result.bodyFile.empty());
    ASSERT_EQ(brisk.result.error, 0) << brisk.result.errorText;
    EXPECT_EQ(readFile(brisk.result.bodyFile), TestHttpServer::body(6000));
    fs::remove(brisk.result.bodyFile);
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(HttpSessionTest, StalePartialFilesGoAndAllElseStays)
{
    // A transfer underway: its body file is partial and held.
    Record& live = newRecord();
    start(fileRequest("/hold/50000/1000"), live);
    ASSERT_TRUE(live.waitForBytes(1000));
    std::string liveFile;
    // The live file is the only entry at this point, so its name is found without knowing it; this
    // must stay ahead of the files created below.
    for (const auto& entry : fs::directory_iterator(folder))
        liveFile = entry.path().filename().string();
    ASSERT_EQ(liveFile.rfind(".gxdownload-", 0), 0u) << liveFile;

    // A partial file's name is the prefix followed by exactly six letters or digits.
    const std::vector<std::string> stale = {".gxdownload-abc123", ".gxdownload-ZZ9zz0"};
    // Near misses: five characters, seven, something before the prefix, an underscore, and an
    // unrelated name. The last one has a fitting name but will be a symbolic link.
    const std::vector<std::string> kept = {".gxdownload-abc12",  ".gxdownload-abc1234", "x.gxdownload-abc123",
                                           ".gxdownload-ab_123", "lesson.zip",          ".gxdownload-link00"};
    for (const std::string& name : stale)
        std::ofstream(folder / name) << "partial";
    // The link's name is left out here because create_symlink throws when the name already exists.
    for (const std::string& name : kept)
        if (name != ".gxdownload-link00")
            std::ofstream(folder / name) << "mine";
    // The name fits the pattern, but it is a folder, and a folder stays with what is in it.
    fs::create_directory(folder / ".gxdownload-dir000");
    std::ofstream(folder / ".gxdownload-dir000" / "inside") << "mine";
    // The link points to a file that exists, since fs::exists below follows it; the separate
    // is_symlink check looks at the link itself.
    fs::create_symlink(folder / "lesson.zip", folder / ".gxdownload-link00");

    HostLog log;
    // Two are the stale files alone. The live transfer's file starts with the same prefix and is
    // neither removed nor counted.
    EXPECT_EQ(HttpSession::removeStalePartialFiles(folder.string()), 2);
    EXPECT_EQ(log.lines().size(), 1u);
    for (const std::string& name : stale)
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_EQ(readFile((folder / ".gxdownload-dir000" / "inside").string()).size(), 4u);
    EXPECT_TRUE(fs::is_symlink(folder / ".gxdownload-link00"));
    EXPECT_TRUE(fs::exists(folder / liveFile));

    // The transfer goes on to its end undisturbed.
    server.release();
    ASSERT_TRUE(live.waitDone());
    ASSERT_EQ(live.result.error, 0) << live.result.errorText;
    EXPECT_EQ(readFile(live.result.bodyFile), TestHttpServer::body(50000));
    // A folder that does not exist has nothing to remove.
    EXPECT_EQ(HttpSession::removeStalePartialFiles((folder / "none").string()), 0);
}

TEST_F(HttpSessionTest, CancelledResumeDataGivesTheSameBytes)
{
    std::vector<unsigned char> resume = interruptedDownload("/hold/100000/40000", 40000);
    ASSERT_FALSE(resume.empty());
    EXPECT_EQ(filesInFolder(), 0u);  // the partial body went into the resume data

    Record& record = newRecord();
    // The server is not released in this test, so the resumed transfer can end only because a
    // request for the rest is not held back.
    HttpSession::Request request = fileRequest("/hold/100000/40000");
    request.resumeData = resume;
    start(request, record);
    ASSERT_TRUE(record.waitDone());
    ASSERT_EQ(record.result.error, 0) << record.result.errorText;
    EXPECT_EQ(record.result.status, 206);
    EXPECT_EQ(record.resumedCount, 1);
    EXPECT_EQ(record.resumedOffset, 40000);
    // Lengths and totals after a resume are those of the whole body: 40000 bytes kept and 60000
    // fetched are reported as 100000, not as 60000.
    EXPECT_EQ(record.resumedExpected, 100000);
    EXPECT_EQ(record.totals.back(), 100000);
    EXPECT_EQ(record.expected.back(), 100000);
    EXPECT_EQ(readFile(record.result.bodyFile), TestHttpServer::body(100000));
    const TestHttpServer::Seen last = server.requests().back();
    // The range starts at the first missing byte, as offsets count from 0. If-Range carries the
    // validator kept from the first answer, so changed content comes whole instead of as a part
    // that does not fit.
    EXPECT_EQ(last.range, "bytes=40000-");
    EXPECT_EQ(last.ifRange, "\"v1\"");
}

TEST_F(HttpSessionTest, StaleOrForeignResumeDataIsNotUsed)
{
    std::vector<unsigned char> resume = interruptedDownload("/hold/50000/20000", 20000);
    ASSERT_FALSE(resume.empty());
    // From here on the /hold paths no longer pause, so the cases that must fetch the whole body
    // again can reach its end.
    server.release();

    struct Case {
        const char* name;
        std::string path;
        std::vector<unsigned char> data;
        int version;
        bool rangeSent;  // the first request asked for the rest only
        size_t requests;
        bool renamed;  // the resume data names the case's path
    };
    // One byte short, to show that cut data is noticed. The garbage has the full length, so a
    // check of the size alone would not find it.
    std::vector<unsigned char> truncated(resume.begin(), resume.end() - 1);
    std::vector<unsigned char> garbage(resume.size(), 'x');
    const std::vector<Case> cases = {
        // the content changed: the server answers the If-Range with the whole new body
        {"changed", "/hold/50000/20000", resume, 2, true, 1, false},
        // the server sends another part than asked: once more without a range
        {"wrong part", "/body/50000?badrange", resume, 1, true, 2, true},
        // a part of changed content with no validator to tell: once more
        // without a range
        {"no validator", "/body/50000?novalidator", resume, 2, true, 2, true},
        {"other url", "/body/50000", resume, 1, false, 1, false},
        {"truncated", "/hold/50000/20000", truncated, 1, false, 1, false},
        {"garbage", "/hold/50000/20000", garbage, 1, false, 1, false},
    };
    for (const Case& c : cases) {
        server.setVersion(c.version);
        // Resume data is used for the address it names only, so these cases put their own address
        // in to get as far as sending a range. "other url" leaves the old one, and no range is
        // sent.
        if (c.renamed) {
            std::string text(resume.begin(), resume.end());
            const std::string from = server.url("/hold/50000/20000"), to = server.url(c.path);
            // The address must stand in the data as plain text: if it is not found, replace
            // throws. The new one may be longer, which moves the bytes behind it.
            text.replace(text.find(from), from.size(), to);
            const_cast<Case&>(c).data.assign(text.begin(), text.end());
        }
        const size_t before = server.requests().size();
        Record& record = newRecord();
        HttpSession::Request request = fileRequest(c.path);
        request.resumeData = c.data;
        start(request, record);
        ASSERT_TRUE(record.waitDone()) << c.name;
        ASSERT_EQ(record.result.error, 0) << c.name << ": " << record.result.errorText;
        EXPECT_EQ(record.result.status, 200) << c.name;
        // A range that was asked for but not honoured does not count as a resume: the callback
        // stays silent, and the final answer is the 200 with the whole body.
        EXPECT_EQ(record.resumedCount, 0) << c.name;
        EXPECT_EQ(readFile(record.result.bodyFile), TestHttpServer::body(50000, c.version)) << c.name;
        // The total is 50000, not 70000: the 20000 bytes of the earlier attempt are not counted
        // when the body starts over.
        EXPECT_EQ(record.totals.back(), 50000) << c.name;
        std::vector<TestHttpServer::Seen> seen = server.requests();
        ASSERT_EQ(seen.size(), before + c.requests) << c.name;
        // The first request of the case, at index `before`, shows whether the resume data was
        // accepted; the last one shows that a retry asks for everything.
        EXPECT_EQ(!seen[before].range.empty(), c.rangeSent) << c.name;
        if (c.requests > 1) {
            EXPECT_TRUE(seen.back().range.empty()) << c.name;
        }
        fs::remove(record.result.bodyFile);
    }
}

TEST_F(HttpSessionTest, ConflictingLengthsFailTheTransfer)
{
    // A second length that is smaller, larger or not a number fails the transfer, as the end of
    // the body would be in doubt. The same value repeated, also as a list, says nothing new and
    // passes.
    const struct {
        const char* path;
        bool ok;
    } cases[] = {
        {"/twolengths/1000/500", false},
        {"/twolengths/1000/2000", false},
        {"/twolengths/1000/abc", false},
        {"/twolengths/1000/1000", true},
        {"/twolengths/1000/1000,1000", true},
    };
    for (const auto& c : cases) {
        Record& record = newRecord();
        start(fileRequest(c.path), record);
        ASSERT_TRUE(record.waitDone()) << c.path;
        if (c.ok) {
            ASSERT_EQ(record.result.error, 0) << c.path << ": " << record.result.errorText;
            EXPECT_EQ(readFile(record.result.bodyFile), TestHttpServer::body(1000)) << c.path;
            EXPECT_EQ(record.expected.back(), 1000) << c.path;
            fs::remove(record.result.bodyFile);
        } else {
            EXPECT_EQ(record.result.error, HttpSession::kErrorBadResponse) << c.path;
            EXPECT_NE(record.result.errorText.find("Content-Length"), std::string::npos) << record.result.errorText;
            EXPECT_TRUE(record.result.bodyFile.empty()) << c.path;
        }
        // Holds for both outcomes: a failed transfer leaves no file, and the file of a good one
        // was removed just above.
        EXPECT_EQ(filesInFolder(), 0u) << c.path;
    }
}

TEST_F(HttpSessionTest, NoResumeDataWithoutAStrongValidator)
{
    // A weak validator does not promise the same bytes, so a later part could not be joined to the
    // earlier one; the data comes back empty.
    EXPECT_TRUE(interruptedDownload("/hold/50000/10000?weak", 10000).empty());
    // A memory transfer leaves none either.
    Record& record = newRecord();
    HttpSession::TaskId id = start(memoryRequest("/hold/50000/10000"), record);
    ASSERT_TRUE(record.waitForBytes(10000));
    bool called = false;
    // Starts with one byte, so that an empty vector afterwards was put there by the callback.
    std::vector<unsigned char> data{1};
    session.cancelProducingResumeData(id, [&](std::vector<unsigned char> d) {
        data = std::move(d);
        called = true;
    });
    ASSERT_TRUE(record.waitDone());
    // Read right after the completion with no wait of its own, so this needs the resume data
    // callback to run before the completion is reported.
    EXPECT_TRUE(called);
    EXPECT_TRUE(data.empty());
}

TEST_F(HttpSessionTest, SuspendedTransferDoesNothingUntilResumedAndCancelsQuietly)
{
    Record& record = newRecord();
    HttpSession::TaskId id = session.create(memoryRequest("/body/10"), record.callbacks());
    // Created but not resumed: no completion may come within 50 ms, and the connection count below
    // shows that the server was not contacted either.
    EXPECT_FALSE(record.waitDone(50));
    session.cancel(id);
    ASSERT_TRUE(record.waitDone());
    EXPECT_EQ(record.result.error, HttpSession::kErrorCancelled);
    EXPECT_EQ(server.connectionCount(), 0);
    session.resume(id);  // gone: ignored
    session.cancel(id);
    EXPECT_FALSE(record.waitDone(20) && record.completions > 1);
}

TEST_F(HttpSessionTest, ClosingTheSessionCancelsEverything)
{
    Record& running = newRecord();
    Record& suspended = newRecord();
    // A session of its own, so that the test can destroy it while one transfer is running and
    // another has not begun.
    auto local = std::make_unique<HttpSession>();
    HttpSession::TaskId id = local->create(memoryRequest("/hold/1000/100"), running.callbacks());
    local->resume(id);
    local->create(memoryRequest("/body/10"), suspended.callbacks());
    ASSERT_TRUE(running.waitForBytes(100));
    local.reset();
    // There is no wait here: closing the session must have delivered both completions by the time
    // reset returns, also to the transfer that was never resumed.
    EXPECT_TRUE(running.done);
    EXPECT_TRUE(suspended.done);
    EXPECT_EQ(running.result.error, HttpSession::kErrorCancelled);
    EXPECT_EQ(suspended.result.error, HttpSession::kErrorCancelled);
}

TEST(HttpSessionAddressRule, HttpsOrHttpToThisMachine)
{
    // With https the host and port are free, and the scheme may be in capitals. Plain http needs
    // an address that starts with 127, localhost in either case, or ::1 in brackets.
    for (const char* address : {"https://lessons.example/", "HTTPS://lessons.example",
                                "https://lessons.example:8443/a?b=c#d", "http://127.0.0.1:8000/", "http://127.8.9.10/",
                                "http://localhost/", "http://LOCALHOST:80/", "http://[::1]:9/"})
        EXPECT_TRUE(HttpSession::isAllowedAddress(address)) << address;
    for (const char* address : {"",
                                "http://lessons.example/",
                                "http://127.0.0.1.evil.example/",
                                "http://127.0.0.256/",
                                "http://1270.0.0.1/",
                                "http://127.0.0/",
                                "http://127.1/",
                                "http://localhost@lessons.example/",
                                "ftp://127.0.0.1/",
                                "file:///etc/passwd",
                                "itms-apps://store/app",
                                "mailto:a@b.example",
                                "https://",
                                "https:///path",
                                "https://user@lessons.example/",
                                "https://a b/",
                                "https://lessons.example/\n",
                                "//lessons.example/",
                                "http://[::2]/",
                                "https://lessons.example/\xc3\xa9"})
        EXPECT_FALSE(HttpSession::isAllowedAddress(address)) << address;
}

TEST(HttpSessionStatusText, IsThePlatformsLowerCasePhrase)
{
    EXPECT_EQ(HttpSession::localizedStringForStatusCode(404), "not found");
    EXPECT_EQ(HttpSession::localizedStringForStatusCode(500), "internal server error");
    // 299 and 499 have no phrase of their own here and get the one for their class, the 200s and
    // the 400s, while 404 and 500 have theirs.
    EXPECT_EQ(HttpSession::localizedStringForStatusCode(299), "success");
    EXPECT_EQ(HttpSession::localizedStringForStatusCode(499), "client error");
}

}  // namespace http_session_test
