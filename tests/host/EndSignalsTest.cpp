// The end signals as the host keeps them: each SIGINT or SIGTERM caught is
// taken once, and a signal the process ignored when they were caught stays
// ignored.
#include "host/EndSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace end_signals_test {

// Puts SIGINT and SIGTERM back as they were, and forgets what came.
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

private:
    struct sigaction _interrupt {};
    struct sigaction _terminate {};
};

TEST_F(EndSignalsTest, EachSignalCaughtIsTakenOnce)
{
    setHandler(SIGINT, SIG_DFL);
    setHandler(SIGTERM, SIG_DFL);
    host::catchEndSignals();
    EXPECT_FALSE(host::takeEndSignal());
    ::raise(SIGINT);
    ::raise(SIGTERM);
    EXPECT_TRUE(host::takeEndSignal());
    ::raise(SIGTERM);
    EXPECT_TRUE(host::takeEndSignal());
    EXPECT_TRUE(host::takeEndSignal());
    EXPECT_FALSE(host::takeEndSignal());
    ::raise(SIGINT);
    host::catchEndSignals();  // forgets what came before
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

// Nobody takes them (a run stuck in its teardown): the third signal ends the
// process as it would without the host; two do not.
TEST_F(EndSignalsTest, AThirdSignalWhileTwoWaitEndsTheProcess)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer holds signals back in a process forked from a threaded one";
#endif
    for (const int signals : {2, 3}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setHandler(SIGINT, SIG_DFL);
            setHandler(SIGTERM, SIG_DFL);
            host::catchEndSignals();
            for (int i = 0; i < signals; ++i)
                ::raise(i == 1 ? SIGINT : SIGTERM);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (signals == 3) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
}

}  // namespace end_signals_test
