// host/'s log: formatted lines go to the sink the engine sets, or to standard
// error in a program without the engine.
#include "host/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace log_test {

// The sink is a plain function with no context argument, so its lines have to land in a global,
// which the test clears before use.
std::vector<std::string> g_lines;

void record(const char* line)
{
    g_lines.push_back(line);
}

TEST(HostLogTest, LinesReachTheSinkWithoutNewlineOrStandardErrorWithoutOne)
{
    const host::LogSink previous = host::getLogSink();
    g_lines.clear();
    host::setLogSink(&record);
    // Far longer than a typical fixed formatting buffer, so a line cut short on its way to the
    // sink would show.
    const std::string longText(5000, 'x');
    host::log("Preferences: cannot write %s: %s", "/tmp/p.plist", "No space left on device");
    host::log("Http: %s", longText.c_str());
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Preferences: cannot write /tmp/p.plist: No space left on device",
                                                 "Http: " + longText}));

    host::setLogSink(nullptr);
    testing::internal::CaptureStderr();
    host::log("Preferences: %s does not hold a dictionary", "/tmp/p.plist");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Preferences: /tmp/p.plist does not hold a dictionary\n");
    // Still the two lines from before: the one written to standard error did not reach the earlier
    // sink as well.
    EXPECT_EQ(g_lines.size(), 2u);
    host::setLogSink(previous);
}

TEST(HostLogTest, OutsideTextIsLoggedWithoutControlOrNonAsciiBytes)
{
    // Each byte outside printable ASCII turns into one question mark, so the two bytes of an
    // accented letter give two. The NUL row passes its length, 3, because a string built from the
    // bare literal would end at "a".
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"printable ASCII stays", "Not Found (404), URL: http://127.0.0.1/a?b=c",
         "Not Found (404), URL: http://127.0.0.1/a?b=c"},
        {"escape, bell and backspace", "Go\x1b[2J\x07\b\baway", "Go?[2J???away"},
        {"line ends, tab and delete", "one\r\ntwo\tthree\x7f", "one??two?three?"},
        {"UTF-8, byte by byte", "caf\xc3\xa9", "caf??"},
        {"a NUL inside", std::string("a\0b", 3), "a?b"},
        {"cut at 512 bytes", std::string(600, 'x'), std::string(512, 'x')},
        {"nothing", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::loggable(c.text), c.shown) << c.what;
}

}  // namespace log_test
