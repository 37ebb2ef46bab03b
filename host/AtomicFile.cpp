#include "host/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

std::atomic<unsigned> temporaryCounter{0};

void fail(std::string* error, const std::string& what, const std::string& path, int err)
{
    if (error != nullptr) *error = what + " " + path + ": " + std::strerror(err);
}

// Writes every byte, going on after interruptions and partial writes.
bool writeAll(int fd, const void* bytes, size_t size, int* err)
{
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (n == 0) {
            *err = ENOSPC;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeInPlace(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        fail(error, "cannot open", path, errno);
        return false;
    }
    int err = 0;
    bool ok = writeAll(fd, bytes, size, &err);
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) fail(error, "cannot write", path, err);
    return ok;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// What follows the target's name in a temporary's: ".tmp-<pid>-<counter>".
const char kTemporaryMark[] = ".tmp-";

// The writer's process id of a temporary's name suffix; 0 when the suffix is
// not one of ours.
long temporaryOwner(const char* suffix)
{
    char* end = nullptr;
    long pid = std::strtol(suffix, &end, 10);
    if (end == suffix || *end != '-' || pid <= 0) return 0;
    const char* counter = end + 1;
    std::strtoul(counter, &end, 10);
    if (end == counter || *end != '\0') return 0;
    return pid;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const void* bytes, size_t size, unsigned mode,
                         std::string* error)
{
    if (path.empty()) {
        if (error != nullptr) *error = "empty path";
        return false;
    }
    if (size > 0 && bytes == nullptr) {
        if (error != nullptr) *error = "no bytes to write";
        return false;
    }

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            fail(error, "cannot replace", path, EISDIR);
            return false;
        }
        if (!S_ISREG(st.st_mode)) return writeInPlace(path, bytes, size, error);
    }

    // A name of our own beside the target; O_EXCL makes it ours alone, so
    // concurrent writers never share a temporary file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "%s%ld-%u", kTemporaryMark, static_cast<long>(::getpid()),
                      temporaryCounter.fetch_add(1));
        temporary = path + suffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        // Said of the file being written: the temporary's name means
        // nothing to the reader.
        fail(error, "cannot write", path, errno);
        return false;
    }

    int err = 0;
    bool ok = writeAll(fd, bytes, size, &err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        fail(error, "cannot write", path, err);
        return false;
    }

    // Make the rename itself durable; the file is complete either way.
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

int removeStaleTemporaries(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = folderOf(path);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryMark;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        long owner = temporaryOwner(entry->d_name + prefix.size());
        if (owner == 0 || owner == self) continue;
        // A writer that still runs may rename its temporary at any moment.
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace host
