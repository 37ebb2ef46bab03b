// Whether a process waits in a write: while a thread is in a system call,
// /proc shows the call's number and arguments ("running" when it runs).
// A write to a terminal whose output is stopped waits until the output
// starts again, so that once seen it stays.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>

namespace gxtest {

// Whether a thread of `process` is in a write to descriptor `fd` now.
inline bool isWritingTo(pid_t process, int fd)
{
    std::ostringstream call;
    call << SYS_write << " 0x" << std::hex << fd << ' ';
    std::error_code error;
    for (const auto& thread :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", error)) {
        std::ifstream in(thread.path() / "syscall");
        std::string line;
        if (std::getline(in, line) && line.rfind(call.str(), 0) == 0)
            return true;
    }
    return false;
}

// Waits until threads of `process` are in writes to each of `fds`, `limit`
// at most; whether they are.
inline bool waitUntilWritingTo(pid_t process, std::initializer_list<int> fds, std::chrono::seconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool all = true;
        for (int fd : fds)
            all = all && isWritingTo(process, fd);
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace gxtest
