// The end signals as the host keeps them: each SIGINT or SIGTERM caught is
// taken once, and a signal the process ignored when they were caught stays
// ignored; from the first on, a terminal whose output is stopped holds no
// write back.
#include "host/EndSignals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "support/BlockedWrites.h"
#include "support/StandardStreams.h"

namespace end_signals_test {

// Puts SIGINT and SIGTERM back as they were, and standard output and error,
// and forgets what came.
class EndSignalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::sigaction(SIGINT, nullptr, &_interrupt), 0);
        ASSERT_EQ(::sigaction(SIGTERM, nullptr, &_terminate), 0);
    }
    void TearDown() override
    {
        ::sigaction(SIGINT, &_interrupt, nullptr);
        ::sigaction(SIGTERM, &_terminate, nullptr);
        while (host::takeEndSignal()) {
        }
    }

    static void setHandler(int signal, void (*handler)(int))
    {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }

    // Runs `body` in a child process whose standard output is `output` (when
    // not -1), with SIGINT and SIGTERM as by default and then caught; the
    // child's status. `body` gives its exit status.
    static int inCatchingChild(int output, const std::function<int()>& body)
    {
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            if (output >= 0)
                ::dup2(output, 1);
            setHandler(SIGINT, SIG_DFL);
            setHandler(SIGTERM, SIG_DFL);
            host::catchEndSignals();
            ::_exit(body());
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child ? status : -1;
    }

private:
    struct sigaction _interrupt {};
    struct sigaction _terminate {};
    const gxtest::StandardStreamsKept _streams;
};

TEST_F(EndSignalsTest, EachSignalCaughtIsTakenOnce)
{
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
    host::catchEndSignals();
    EXPECT_FALSE(host::takeEndSignal());
    ::raise(SIGINT);
    EXPECT_TRUE(host::takeEndSignal());
    EXPECT_FALSE(host::takeEndSignal());
    ::raise(SIGTERM);
    host::catchEndSignals();  // forgets what came before, taken or not
    EXPECT_FALSE(host::takeEndSignal());
    ::raise(SIGINT);
    ::raise(SIGTERM);
    EXPECT_TRUE(host::takeEndSignal());
    EXPECT_TRUE(host::takeEndSignal());
    EXPECT_FALSE(host::takeEndSignal());
}

TEST_F(EndSignalsTest, ASignalIgnoredWhenTheyAreCaughtStaysIgnored)
{
    setHandler(SIGINT, SIG_IGN);
    setHandler(SIGTERM, SIG_DFL);
    host::catchEndSignals();
    ::raise(SIGINT);
    EXPECT_FALSE(host::takeEndSignal());
    struct sigaction interrupt {};
    ASSERT_EQ(::sigaction(SIGINT, nullptr, &interrupt), 0);
    EXPECT_EQ(interrupt.sa_handler, SIG_IGN);
    ::raise(SIGTERM);
    EXPECT_TRUE(host::takeEndSignal());
}

// The third signal ends the process as it would without the host, whether
// the run took the first two (and is stuck after that, in a write that does
// not return) or nobody took them (stuck in its teardown); two do not.
TEST_F(EndSignalsTest, TheThirdSignalEndsTheProcessTakenOrNotTheTwoBefore)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back in a process forked from a threaded one";
#endif
    const struct {
        int signals;
        int taken;  // of the signals before the last
        bool ends;
    } cases[] = {
        {2, 0, false}, {2, 1, false}, {3, 0, true}, {3, 1, true}, {3, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signals) + " signals, " + std::to_string(c.taken) + " taken");
        const int status = inCatchingChild(-1, [&c] {
            for (int i = 0; i < c.signals; ++i) {
                if (i == c.signals - 1)
                    for (int taken = 0; taken < c.taken; ++taken)
                        if (!host::takeEndSignal())
                            return 3;
                ::raise(i == 1 ? SIGINT : SIGTERM);
            }
            return 0;
        });
        if (c.ends) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
}

// The handler leaves errno as it found it, also where its own calls fail:
// code that a signal interrupts between a failed call and its look at errno
// reads that call's error. With standard output a terminal the handler
// reopens it and wakes the other threads through /proc, which fails here for
// want of a free descriptor.
TEST_F(EndSignalsTest, TheHandlerKeepsErrno)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back in a process forked from a threaded one";
#endif
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const int status = inCatchingChild(terminal, [] {
        // No descriptor above 2 can be opened any more.
        const struct rlimit none = {3, 3};
        if (::setrlimit(RLIMIT_NOFILE, &none) != 0)
            return 2;
        errno = EAGAIN;
        ::raise(SIGTERM);
        const int after = errno;
        return after == EAGAIN && host::takeEndSignal() ? 0 : 3;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ::close(terminal);
    ::close(master);
}

// Standard output on a terminal whose output is stopped (as Ctrl-S does):
// a write to it waits until the output starts again. One end signal frees
// the process, whichever thread waits: the main thread in its write; another
// thread in its write, holding standard output's lock, while the main thread
// writes its last line and then waits for that thread; or the main thread
// behind a thread that writes the terminal through a descriptor of its own
// (as the console's writer does) and keeps waiting there. The opening of
// the terminal the process was given (the shell's) is left waiting, and
// only the signal sent counts.
TEST_F(EndSignalsTest, AStoppedTerminalHoldsNoWriteBackOnceASignalCame)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back in a process forked from a threaded one, and runs a "
                    "handler only once the write the signal came in returns";
#endif
    enum class Waiting { MainThread, AnotherThreadHoldingTheStream, MainBehindTheTerminalsOtherWriter };
    const struct {
        const char* what;
        Waiting waiting;
    } cases[] = {
        {"the main thread, in its write", Waiting::MainThread},
        {"another thread, in its write", Waiting::AnotherThreadHoldingTheStream},
        {"the main thread, behind a writer of the terminal's", Waiting::MainBehindTheTerminalsOtherWriter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int master = -1;
        int terminal = -1;
        ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(::tcflow(terminal, TCOOFF), 0);
        std::fflush(stdout);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(master);
            ::dup2(terminal, 1);
            setHandler(SIGINT, SIG_DFL);
            setHandler(SIGTERM, SIG_DFL);
            host::catchEndSignals();
            const auto writeLine = [] {
                std::fputs("a line of the log\n", stdout);
                std::fflush(stdout);
            };
            std::atomic<bool> stop{false};
            std::thread other;
            if (c.waiting == Waiting::AnotherThreadHoldingTheStream) {
                other = std::thread([&] {
                    while (!stop) {
                        writeLine();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
                while (!host::takeEndSignal())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::fputs("the last line\n", stdout);
                stop = true;
                other.join();
            } else {
                if (c.waiting == Waiting::MainBehindTheTerminalsOtherWriter) {
                    other = std::thread([terminal] {
                        while (::write(terminal, "an answer\n", 10) > 0) {
                        }
                    });
                    other.detach();
                    // It holds the terminal first.
                    if (!gxtest::waitUntilWritingTo(::getpid(), {terminal}, std::chrono::seconds(60)))
                        ::_exit(2);
                }
                while (!host::takeEndSignal())
                    writeLine();
            }
            std::fflush(stdout);
            // What woke the other thread (joined: it woke) is no signal.
            ::_exit(host::takeEndSignal() ? 3 : 0);
        }
        const bool waits = c.waiting == Waiting::MainBehindTheTerminalsOtherWriter
                               ? gxtest::waitUntilWritingTo(child, {terminal, 1}, std::chrono::seconds(60))
                               : gxtest::waitUntilWritingTo(child, {1}, std::chrono::seconds(60));
        EXPECT_TRUE(waits) << "the child never waited in a write to the terminal";
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
        ASSERT_GE(process, 0);
        ::kill(child, SIGTERM);
        pollfd ended{process, POLLIN, 0};
        const bool endedInTime = ::poll(&ended, 1, 30000) == 1;
        ::close(process);
        if (!endedInTime)
            ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(endedInTime) << "one signal left the child waiting";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(::fcntl(terminal, F_GETFL) & O_NONBLOCK, 0) << "the terminal's own opening no longer waits";
        ::close(terminal);
        ::close(master);
    }
}

// Standard output on a pseudo-terminal's master: what is written after a
// signal still reaches that terminal.
TEST_F(EndSignalsTest, OutputToATerminalsMasterGoesOnThereAfterASignal)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back in a process forked from a threaded one";
#endif
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const int status = inCatchingChild(master, [] {
        ::raise(SIGTERM);
        const bool taken = host::takeEndSignal();
        std::fputs("after the signal\n", stdout);
        std::fflush(stdout);
        return taken ? 0 : 3;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    // Written before the child ended: there now, or never.
    pollfd written{terminal, POLLIN, 0};
    char line[64] = {};
    ASSERT_EQ(::poll(&written, 1, 0), 1) << "nothing came";
    EXPECT_EQ(std::string(line, static_cast<size_t>(::read(terminal, line, sizeof(line)))), "after the signal\n");
    ::close(terminal);
    ::close(master);
}

}  // namespace end_signals_test
