// Ends the calling process the moment a file in a folder changes, as a
// kill -9 at that moment would: an inotify watch with signal-driven I/O
// whose signal is SIGKILL. The kernel queues the event, and with it the
// signal, inside the system call that made the change (a rename putting a
// file in place, a file created or deleted), so the process dies as that
// call returns, before it runs another instruction of its own. Meant for a
// forked child of a test, which then reads as killed (WIFSIGNALED,
// SIGKILL) when the change came.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace gxtest {

// `events` is an inotify mask for the folder's entries, e.g. IN_MOVED_TO
// (a file renamed into place), IN_CREATE, IN_DELETE. False when the watch
// cannot be set up; the descriptor stays open for the rest of the process.
inline bool killAtChange(const std::string& folder, std::uint32_t events)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        return false;
    if (::inotify_add_watch(fd, folder.c_str(), events) < 0 || ::fcntl(fd, F_SETOWN, ::getpid()) != 0 ||
        ::fcntl(fd, F_SETSIG, SIGKILL) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_ASYNC) != 0) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace gxtest
