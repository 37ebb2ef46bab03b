/*
 * Checks which addresses may be handed to the desktop's opener program, and how that program is
 * started and its outcome reported. The first tests call the address filter and the argument
 * builder alone. The fixture's tests start real processes: a recording script stands in for the
 * opener and writes what it received to a log, which the tests poll because the script runs in its
 * own process.
 */
#include "host/OpenURL.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/GLTestContext.h"

namespace open_u_r_l_test {

TEST(OpenURLTest, OnlyWebAndMailAddressesOfPrintableASCIIAreOpenable)
{
    struct Case {
        const char* url;
        bool openable;
    };
    const Case cases[] = {
        {"http://example.com", true},
        {"https://example.com/a/b?c=d&e=f#g", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"Http://example.com:8080/", true},
        {"mailto:someone@example.com?subject=Hi%20there", true},
        {"MAILTO:someone@example.com", true},
        // Shell characters are harmless: no shell is involved.
        {"https://example.com/?q=$(id);`id`|x&y", true},
        {"", false},
        {"example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"itms-apps://itunes.apple.com/app/id1", false},
        {"x-custom://open", false},
        {"-https://example.com", false},
        {" https://example.com", false},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"https:example.com", false},
        {"mailto:", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--help", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {"https://ex\xc3\xa4mple.com", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::isOpenableURL(c.url), c.openable) << c.url;
}

TEST(OpenURLTest, TheOpenerGetsTheAddressAsItsOneArgument)
{
    // The space would make the address filter refuse this one; the builder does no checking and
    // must keep it as a single argument.
    EXPECT_EQ(host::openURLArguments("xdg-open", "https://example.com/?a=1 b"),
              (std::vector<std::string>{"xdg-open", "https://example.com/?a=1 b"}));
}

// Replaces the opener by a script that appends its argument count and
// arguments to a log, and restores the opener afterwards.
class OpenURLSpawnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = gxtest::tempDir("openurl");
        log = dir + "/calls.log";
        script = dir + "/record-opener";
        // The temporary stream closes the script at the end of this statement, before anything
        // runs it; the chmod is needed because a newly written file is not executable.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> \""
                              << log << "\"\n";
        ::chmod(script.c_str(), 0755);
        host::setURLOpener(script);
    }

    // The opener setting outlives the fixture, so the empty name puts the default back for later
    // tests.
    void TearDown() override { host::setURLOpener(""); }

    // The log once it has `lines` lines (waits at most about 5 s).
    std::string waitForLog(size_t lines)
    {
        std::string text;
        // A call with one argument logs two lines, the count and the bracketed argument, hence the
        // waits for 2. On timeout the text so far is returned, and the caller's comparison fails
        // showing it.
        for (int i = 0; i < 1000; ++i) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            text = s.str();
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return text;
    }

    std::string dir, log, script;
};

TEST_F(OpenURLSpawnTest, StartsTheOpenerWithoutAShell)
{
    EXPECT_EQ(host::getURLOpener(), script);
    // Through a shell, each substitution would make a file.
    const std::string url = "https://example.com/?q=$(touch>pwned);`touch>pwned2`&x='\"";
    ASSERT_TRUE(host::openURL(url));
    EXPECT_EQ(waitForLog(2), "1\n[" + url + "]\n");
    struct stat info;
    EXPECT_NE(::stat((dir + "/pwned").c_str(), &info), 0);
    EXPECT_NE(::stat("pwned", &info), 0);
    EXPECT_NE(::stat("pwned2", &info), 0);
}

TEST_F(OpenURLSpawnTest, RefusedAddressesStartNothing)
{
    EXPECT_FALSE(host::openURL("file:///etc/passwd"));
    EXPECT_FALSE(host::openURL("https://example.com/\n"));
    // Refused calls give nothing to wait for, so an accepted one follows; the log must then hold
    // its two lines alone.
    ASSERT_TRUE(host::openURL("mailto:a@example.com"));
    EXPECT_EQ(waitForLog(2), "1\n[mailto:a@example.com]\n");
}

TEST_F(OpenURLSpawnTest, AMissingOpenerIsReportedAndTheDefaultCanBeRestored)
{
    host::setURLOpener(dir + "/no-such-opener");
    EXPECT_FALSE(host::openURL("https://example.com"));
    // A bare name is looked up on PATH, unlike the full path above; both failures must show in the
    // return value.
    host::setURLOpener("gx-no-such-opener-on-path");
    EXPECT_FALSE(host::openURL("https://example.com"));
    // A program found on PATH.
    host::setURLOpener("true");
    EXPECT_TRUE(host::openURL("https://example.com"));
    host::setURLOpener("");
    EXPECT_EQ(host::getURLOpener(), "xdg-open");
}

TEST_F(OpenURLSpawnTest, TheOpenerSaysWhetherItOpenedTheAddress)
{
    const std::string failing = dir + "/failing-opener";
    std::ofstream(failing) << "#!/bin/sh\nexit 4\n";  // "the action failed"
    ::chmod(failing.c_str(), 0755);
    struct Case {
        std::string opener;
        bool opened;
    } cases[] = {{"true", true}, {"false", false}, {failing, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        host::setURLOpener(c.opener);
        // The callback may come after openURL has returned. Shared ownership keeps the promise
        // alive if the test gives up first, and makes the lambda copyable, as std::function
        // requires.
        auto heard = std::make_shared<std::promise<bool>>();
        std::future<bool> result = heard->get_future();
        // True here says only that the opener started, even for "false"; its exit status reaches
        // the callback, where 0 counts as opened and 1 or 4 does not.
        ASSERT_TRUE(host::openURL("https://example.com", [heard](bool opened) { heard->set_value(opened); }));
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(result.get(), c.opened);
    }
}

}  // namespace open_u_r_l_test
