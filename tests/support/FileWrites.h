// Counts the writes of one file from the moment it is made: a watch on the
// file's folder (inotify) that notes each file put in place under the name
// (a rename onto it, as an atomic write ends) and each close of the file
// after writing it in place. The kernel queues the events as the writes
// happen, so a count asked afterwards misses none.
#pragma once

#include <climits>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace gxtest {

class FileWrites {
public:
    // The file's folder must exist.
    explicit FileWrites(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        _name = slash == std::string::npos ? path : path.substr(slash + 1);
        _fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0 && ::inotify_add_watch(_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    ~FileWrites()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    bool watching() const { return _fd >= 0; }

    // The writes so far.
    int count()
    {
        alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
        ssize_t n;
        while (_fd >= 0 && (n = ::read(_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && _name == event->name)
                    ++_count;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return _count;
    }

private:
    int _fd = -1;
    std::string _name;
    int _count = 0;
};

}  // namespace gxtest
