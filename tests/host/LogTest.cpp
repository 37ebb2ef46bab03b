// host/'s log: formatted lines go to the sink the engine sets, or to standard
// error in a program without the engine.
#include "host/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace log_test {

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
    const std::string longText(5000, 'x');
    host::log("Preferences: cannot write %s: %s", "/tmp/p.plist", "No space left on device");
    host::log("Http: %s", longText.c_str());
    EXPECT_EQ(g_lines, (std::vector<std::string>{"Preferences: cannot write /tmp/p.plist: No space left on device",
                                                 "Http: " + longText}));

    host::setLogSink(nullptr);
    testing::internal::CaptureStderr();
    host::log("Preferences: %s does not hold a dictionary", "/tmp/p.plist");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Preferences: /tmp/p.plist does not hold a dictionary\n");
    EXPECT_EQ(g_lines.size(), 2u);
    host::setLogSink(previous);
}

}  // namespace log_test
