// Whether a process waits in a write, or waits to read: while a thread is in
// a system call, /proc shows the call's number and arguments ("running" when
// it runs). A write to a terminal whose output is stopped waits until the
// output starts again, so that once seen it stays; so does a wait to read
// that nothing ends.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>

namespace gxtest {

// The call a thread is in: its number and its first two arguments.
struct SystemCall {
    long number = -1;
    unsigned long arguments[2] = {0, 0};
};

// Whether a thread of `process` is in a system call that `matches` now.
inline bool isInCall(pid_t process, const std::function<bool(const SystemCall&)>& matches)
{
    std::error_code error;
    for (const auto& thread :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
        std::ifstream in(thread.path() / "syscall");
        SystemCall call;
        if (in >> call.number >> std::hex >> call.arguments[0] >> call.arguments[1] && matches(call))
            return true;
    }
    return false;
}

// Whether a thread of `process` is in a write to descriptor `fd` now.
inline bool isWritingTo(pid_t process, int fd)
{
    return isInCall(process, [fd](const SystemCall& call) {
        return call.number == SYS_write && call.arguments[0] == static_cast<unsigned long>(fd);
    });
}

// Whether the `count` descriptors polled at `address` in `process` hold fd
// for reading.
inline bool pollsToRead(pid_t process, unsigned long address, unsigned long count, int fd)
{
    pollfd polled[16] = {};
    if (count == 0 || count > 16)
        return false;
    const int memory = ::open(("/proc/" + std::to_string(process) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return false;
    const auto size = static_cast<ssize_t>(count * sizeof(pollfd));
    const bool read = ::pread(memory, polled, static_cast<size_t>(size), static_cast<off_t>(address)) == size;
    ::close(memory);
    for (unsigned long i = 0; read && i < count; ++i) {
        if (polled[i].fd == fd && (polled[i].events & POLLIN))
            return true;
    }
    return false;
}

// Whether a thread of `process` waits to read descriptor `fd` now: in a read
// of it, or in a poll that waits for it to be readable.
inline bool isReadingFrom(pid_t process, int fd)
{
    return isInCall(process, [process, fd](const SystemCall& call) {
        if (call.number == SYS_read)
            return call.arguments[0] == static_cast<unsigned long>(fd);
#ifdef SYS_poll
        if (call.number == SYS_poll)
            return pollsToRead(process, call.arguments[0], call.arguments[1], fd);
#endif
        return call.number == SYS_ppoll && pollsToRead(process, call.arguments[0], call.arguments[1], fd);
    });
}

// Waits until `waits(process, fd)` holds for each of `fds`, `limit` at most;
// whether it does.
inline bool waitUntilEach(const std::function<bool(pid_t, int)>& waits, pid_t process, std::initializer_list<int> fds,
                          std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool all = true;
        for (int fd : fds)
            all = all && waits(process, fd);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Waits until threads of `process` are in writes to each of `fds`, `limit`
// at most; whether they are.
inline bool waitUntilWritingTo(pid_t process, std::initializer_list<int> fds, std::chrono::seconds limit)
{
    return waitUntilEach(isWritingTo, process, fds, limit);
}

// Waits until threads of `process` wait to read each of `fds`, `limit` at
// most; whether they do.
inline bool waitUntilReadingFrom(pid_t process, std::initializer_list<int> fds, std::chrono::seconds limit)
{
    return waitUntilEach(isReadingFrom, process, fds, limit);
}

}  // namespace gxtest
