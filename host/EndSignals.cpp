#include "host/EndSignals.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <string>

namespace host {

namespace {

// Lock-free, so that the handler may count on any thread: the signals that
// came and were not taken yet, and all that came.
std::atomic<int> g_waiting{0};
std::atomic<int> g_came{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler counts on it");

// For standard output and standard error (descriptors 1 and 2, at 0 and 1),
// where they are a terminal: an opening of that terminal of their own that
// does not wait, put in their place at the first signal; -1 when there is
// none (any more).
std::atomic<int> g_unwaiting[2] = {{-1}, {-1}};

// What a signal sent to wake the process's threads carries, so that it is
// not counted.
const int g_wakeUpMark = 0;

bool isWakeUp(const siginfo_t* info)
{
    return info && info->si_code == SI_QUEUE && info->si_pid == ::getpid() &&
           info->si_value.sival_ptr == static_cast<const void*>(&g_wakeUpMark);
}

// Puts the openings that do not wait in place of standard output and error;
// whether there were any (once: the first signal takes them).
bool stopWaitingForTerminals()
{
    bool replaced = false;
    for (int fd : {1, 2}) {
        const int unwaiting = g_unwaiting[fd - 1].exchange(-1);
        if (unwaiting < 0)
            continue;
        ::dup2(unwaiting, fd);
        ::close(unwaiting);
        replaced = true;
    }
    return replaced;
}

// Sends `signal`, marked as a wake-up, to each other thread of the process:
// a write it waits in (a line of the log, or behind one that holds the
// stream's lock) starts again, and now finds the descriptor that does not
// wait. Plain system calls only: it runs in a signal handler.
void wakeOtherThreads(int signal)
{
    const int tasks = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0)
        return;
    const pid_t process = ::getpid();
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    alignas(dirent64) char entries[4096];
    ssize_t length = 0;
    while ((length = ::getdents64(tasks, entries, sizeof(entries))) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t thread = 0;
            for (const char* digit = entry->d_name; *digit >= '0' && *digit <= '9'; ++digit)
                thread = thread * 10 + (*digit - '0');
            if (thread <= 0 || thread == self)
                continue;
            siginfo_t info{};
            info.si_signo = signal;
            info.si_code = SI_QUEUE;
            info.si_pid = process;
            info.si_uid = ::getuid();
            info.si_value.sival_ptr = const_cast<int*>(&g_wakeUpMark);
            ::syscall(SYS_rt_tgsigqueueinfo, process, thread, signal, &info);
        }
    }
    ::close(tasks);
}

// The third signal does what it does by default and the process ends,
// whatever the run made of the first two: one that took them may be stuck
// after that (in its teardown, in a write that does not return).
void noteEndSignal(int signal)
{
    g_waiting.fetch_add(1);
    if (g_came.fetch_add(1) >= 2) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(signal, &byDefault, nullptr);
        ::raise(signal);
    }
}

void onEndSignal(int signal, siginfo_t* info, void*)
{
    if (isWakeUp(info))
        return;  // a write under way starts again as the handler returns
    const int error = errno;
    if (stopWaitingForTerminals())
        wakeOtherThreads(signal);
    noteEndSignal(signal);
    errno = error;
}

}  // namespace

void catchEndSignals()
{
    // SDL would turn them into a quit event of its own, once its events start.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    g_waiting.store(0);
    g_came.store(0);
    // A second opening, not the one the shell shares: made not to wait, it
    // changes nothing for the shell. None where the terminal cannot be
    // opened again (another user's), nor for a pseudo-terminal's master,
    // which opened again would be a new one.
    for (int fd : {1, 2}) {
        const int earlier = g_unwaiting[fd - 1].exchange(-1);
        if (earlier >= 0)
            ::close(earlier);
        unsigned int master = 0;
        if (::isatty(fd) && ::ioctl(fd, TIOCGPTN, &master) != 0)
            g_unwaiting[fd - 1].store(
                ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_sigaction = onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

bool takeEndSignal()
{
    int waiting = g_waiting.load();
    while (waiting > 0) {
        if (g_waiting.compare_exchange_weak(waiting, waiting - 1))
            return true;
    }
    return false;
}

}  // namespace host
