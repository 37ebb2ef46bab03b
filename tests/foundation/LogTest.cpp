#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Log.h"
#include "host/Log.h"

namespace log_test {

class RecordingConsole : public gx::LogConsole {
public:
    void queueDebugMessage(const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        messages.push_back(message);
    }
    std::vector<std::string> messages;

private:
    std::mutex _mutex;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { gx::setLogConsole(&console); }
    void TearDown() override { gx::setLogConsole(nullptr); }

    RecordingConsole console;
};

struct LengthCase {
    const char* label;
    size_t length;
};

// Lines around the size of the first buffer (16384 bytes with the newline
// and the terminator) and well beyond it.
TEST_F(LogTest, LinesOfAnyLengthArePrintedWhole)
{
    const LengthCase cases[] = {
        {"empty", 0},        {"short", 5},        {"fills the buffer", 16382},
        {"one over", 16383}, {"just over", 16384}, {"long", 40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        console.messages.clear();
        std::string text(c.length, 'x');
        if (c.length > 0)
            text.back() = 'E';
        testing::internal::CaptureStdout();
        gx::log("%s", text.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.size(), c.length + 1);
        EXPECT_EQ(out, text + "\n");
        ASSERT_EQ(console.messages.size(), 1u);
        EXPECT_EQ(console.messages[0], text + "\n");
    }
}

TEST_F(LogTest, FormatsPrintfStyle)
{
    testing::internal::CaptureStdout();
    gx::log("%d %s %.2f %c", 42, "apples", 1.5, '!');
    gx::log("%s", "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "42 apples 1.50 !\n\n");
    EXPECT_EQ(console.messages, (std::vector<std::string>{"42 apples 1.50 !\n", "\n"}));
}

TEST_F(LogTest, EmptyFormatPrintsAnEmptyLine)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
    testing::internal::CaptureStdout();
    gx::log("");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
#pragma GCC diagnostic pop
}

// A character that the C locale cannot encode makes formatting fail; that
// failure does not go away with a larger buffer, so one fixed line is
// printed instead.
TEST_F(LogTest, AnEncodingErrorPrintsAFixedLine)
{
    const wchar_t unencodable[] = {static_cast<wchar_t>(0xE9), 0};
    testing::internal::CaptureStdout();
    gx::log("%ls", unencodable);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(format error)\n");
    EXPECT_EQ(console.messages, (std::vector<std::string>{"(format error)\n"}));
}

TEST_F(LogTest, ClearedConsoleGetsNothing)
{
    gx::setLogConsole(nullptr);
    EXPECT_EQ(gx::getLogConsole(), nullptr);
    testing::internal::CaptureStdout();
    gx::log("to stdout only");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout only\n");
    EXPECT_TRUE(console.messages.empty());
}

// Lines logged from several threads at once come out whole, each once, on
// standard output and at the console.
TEST_F(LogTest, ConcurrentLinesDoNotInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                gx::log("thread %d line %03d %s", t, i, std::string(200, static_cast<char>('a' + t)).c_str());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::string out = testing::internal::GetCapturedStdout();

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "thread %d line %03d ", t, i);
            expected.insert(prefix + std::string(200, static_cast<char>('a' + t)));
        }
    }
    std::istringstream lines(out);
    std::multiset<std::string> printed;
    for (std::string line; std::getline(lines, line);)
        printed.insert(line);
    EXPECT_EQ(printed, std::multiset<std::string>(expected.begin(), expected.end()));

    std::multiset<std::string> queued;
    for (const auto& message : console.messages)
        queued.insert(message.substr(0, message.size() - 1));
    EXPECT_EQ(queued, printed);
}

}  // namespace log_test

namespace log_test {

// host/ has no log of its own in a program with the engine: its lines reach
// the engine's log (standard output and the console) whole, once each.
TEST_F(LogTest, HostLinesGoThroughTheEnginesLog)
{
    ASSERT_NE(host::getLogSink(), nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    host::log("Preferences: cannot read %s: %s", "/x/UserDefaults.plist", "Permission denied");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "Preferences: cannot read /x/UserDefaults.plist: Permission denied\n";
    EXPECT_EQ(out, line);
    EXPECT_EQ(err, "");
    EXPECT_EQ(console.messages, (std::vector<std::string>{line}));
}

}  // namespace log_test
