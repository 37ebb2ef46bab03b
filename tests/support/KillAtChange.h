// Ends a process the moment a file in a folder changes, as a kill -9 at that
// moment would: an inotify watch with signal-driven I/O whose signal is
// SIGKILL. The kernel queues the event, and with it the signal, inside the
// system call that made the change (a rename putting a file in place, a file
// created or deleted), so the process dies as that call returns, before it
// runs another instruction of its own. With it, the moments at which saving
// the store can be cut, and folders with an old settings file for a run.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/GLTestContext.h"

namespace gxtest {

// Arms the kill in the calling process. `events` is an inotify mask for the
// folder's entries, e.g. IN_MOVED_TO (a file renamed into place),
// IN_CREATE, IN_DELETE. False when the watch cannot be set up; the
// descriptor stays open for the rest of the process.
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

// Runs `work` in a forked child armed so; answers whether it was killed
// there. A child that outlives `seconds` is ended (and reads as not killed).
inline bool killedAt(const std::string& folder, std::uint32_t events, const std::function<void()>& work,
                     unsigned seconds = 60)
{
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::alarm(seconds);
        if (!killAtChange(folder, events))
            ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The moments at which a save of the store can be cut: as the store's new
// file is begun (nothing of the save on disk yet), as it is put in place,
// and as the old settings file is rewritten or deleted after it.
struct SaveMoment {
    const char* what;
    bool inStoreFolder;  // else in the old settings file's
    std::uint32_t events;
    bool saved;  // the save is on disk
};
inline constexpr SaveMoment kSaveMoments[] = {
    {"as the store's new file is begun", true, IN_CREATE, false},
    {"as the store's new file is put in place", true, IN_MOVED_TO, true},
    {"as the old settings file is rewritten or deleted", false, IN_MOVED_TO | IN_DELETE, true},
};

// Folders of their own under `name` (see tempDir) for the store and for an
// old settings file "UserDefault.xml" whose root holds `elements`; the
// environment points the store's and the caches' folders at them. Each
// folder ends in "/".
struct OldSettingsFolders {
    std::string preferences;
    std::string caches;
    const std::string& of(const SaveMoment& moment) const { return moment.inStoreFolder ? preferences : caches; }
};
inline OldSettingsFolders useOldSettings(const std::string& name, const std::string& elements)
{
    OldSettingsFolders folders{tempDir(name + "/preferences") + "/", tempDir(name + "/caches") + "/"};
    std::ofstream(folders.caches + "UserDefault.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << elements << "</userDefaultRoot>\n";
    ::setenv("GX_PREFERENCES_PATH", folders.preferences.c_str(), 1);
    ::setenv("GX_CACHE_PATH", folders.caches.c_str(), 1);
    return folders;
}

}  // namespace gxtest
