#include "host/Preferences.h"

#include "host/AtomicFile.h"
#include "host/Log.h"
#include "host/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

enum class ReadResult { Read, Missing, Unreadable, NotAFile, TooLarge };

// Reads a whole regular file of at most `limit` bytes. Anything else at the
// path (a pipe, a socket, a device, a folder) is refused without waiting:
// the open does not block on a pipe without a writer, and nothing is read
// before the descriptor is known to be a regular file.
ReadResult readSmallFile(const std::string& path, size_t limit, std::vector<char>* out, std::string* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    }
    struct stat st {};
    ReadResult result = ReadResult::Read;
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        result = ReadResult::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        *error = "not a regular file";
        result = ReadResult::NotAFile;
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        *error = "file is too large";
        result = ReadResult::TooLarge;
    } else {
        out->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < out->size()) {
            ssize_t n = ::read(fd, out->data() + done, out->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) *error = std::strerror(errno);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != out->size()) {
            if (error->empty()) *error = "short read";
            result = ReadResult::Unreadable;
        }
    }
    ::close(fd);
    return result;
}

// Moves a damaged file aside to the first free name "<path>.damaged-<n>";
// empty when it could not be moved.
std::string moveAside(const std::string& path)
{
    for (int n = 1; n <= 100; ++n) {
        std::string aside = path + ".damaged-" + std::to_string(n);
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        return ::rename(path.c_str(), aside.c_str()) == 0 ? aside : std::string();
    }
    return std::string();
}

}  // namespace

std::string Preferences::standardPath()
{
    return preferencesFolder() + "UserDefaults.plist";
}

Preferences& Preferences::standard()
{
    static std::mutex mutex;
    // Never destroyed before exit; their destructors write what is pending.
    static std::map<std::string, std::unique_ptr<Preferences>> stores;
    std::string path = standardPath();
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Preferences>& store = stores[path];
    if (!store) store.reset(new Preferences(path));
    return *store;
}

Preferences::Preferences(std::string path) : _path(std::move(path)) {}

Preferences::~Preferences()
{
    if (!synchronize()) log("Preferences: changes to %s were lost", _path.c_str());
}

void Preferences::loadLocked()
{
    if (_loaded) return;
    if (!_opened) {
        // Writers killed midway leave their temporary files behind.
        _opened = true;
        removeStaleTemporaries(_path);
    }
    std::vector<char> bytes;
    std::string error;
    PlistNode root;
    switch (readSmallFile(_path, kMaxPropertyListBytes, &bytes, &error)) {
    case ReadResult::Missing:
        _loaded = true;
        return;
    case ReadResult::Unreadable:
        // Perhaps for a moment only (no file descriptor left, say): the file
        // is read again on the next use and is never written over before.
        if (!_unreadableReported)
            log("Preferences: cannot read %s: %s; it is kept and read again later",
                         _path.c_str(), error.c_str());
        _unreadableReported = true;
        return;
    case ReadResult::NotAFile:
    case ReadResult::TooLarge:
        break;
    case ReadResult::Read:
        if (!parsePropertyList(bytes.data(), bytes.size(), &root, &error)) break;
        if (root.kind != PlistNode::Kind::Dictionary) {
            error = "it does not hold a dictionary";
            break;
        }
        // Values changed before the file could be read stay as changed.
        for (size_t i = 0; i < root.keys.size() && i < root.children.size(); ++i)
            if (_removed.count(root.keys[i]) == 0) _values.emplace(root.keys[i], std::move(root.children[i]));
        _removed.clear();
        _loaded = true;
        return;
    }

    // A file that is no store: kept aside, and a new store starts.
    std::string aside = moveAside(_path);
    if (aside.empty()) {
        if (!_unreadableReported)
            log("Preferences: cannot read %s: %s; it cannot be moved aside and is kept",
                         _path.c_str(), error.c_str());
        _unreadableReported = true;
        return;
    }
    log("Preferences: cannot read %s: %s; it is kept as %s", _path.c_str(), error.c_str(),
                 aside.c_str());
    _removed.clear();
    _loaded = true;
}

bool Preferences::get(const std::string& key, PlistNode* out)
{
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    auto found = _values.find(key);
    if (found == _values.end()) return false;
    if (out != nullptr) *out = found->second;
    return true;
}

void Preferences::set(const std::string& key, PlistNode value)
{
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    _values[key] = std::move(value);
    _removed.erase(key);
    _dirty = true;
}

void Preferences::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    if (_values.erase(key) > 0) _dirty = true;
    // The unread file may hold the key.
    if (!_loaded && _removed.insert(key).second) _dirty = true;
}

bool Preferences::synchronize()
{
    return synchronizeAndTell(false);
}

void Preferences::beginBatch()
{
    std::lock_guard<std::mutex> lock(_mutex);
    ++_batches;
}

bool Preferences::endBatch()
{
    return synchronizeAndTell(true);
}

void Preferences::setWrittenHandler(WrittenHandler handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _written = std::move(handler);
}

bool Preferences::synchronizeAndTell(bool endingBatch)
{
    std::vector<std::string> written;
    bool wrote = false;
    WrittenHandler handler;
    bool ok;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (endingBatch && _batches > 0) --_batches;
        ok = synchronizeLocked(&written, &wrote);
        if (wrote) handler = _written;
    }
    if (handler) handler(written);
    return ok;
}

bool Preferences::synchronizeLocked(std::vector<std::string>* written, bool* wrote)
{
    if (!_dirty) return true;
    // The batch's end writes its changes together.
    if (_batches > 0) return false;
    // Only a store that was read may replace the file.
    loadLocked();
    if (!_loaded) return false;
    PlistNode root = PlistNode::makeDictionary();
    root.keys.reserve(_values.size());
    root.children.reserve(_values.size());
    for (const auto& entry : _values) {
        root.keys.push_back(entry.first);
        root.children.push_back(entry.second);
    }
    // The error names the path and the reason ("cannot write <path>: ...").
    std::string error;
    if (!writePropertyListFile(_path, root, PlistFormat::Xml, 0600, &error)) {
        // A full disk or a read-only folder fails every write alike: said
        // once, and again only after a write has gone through.
        if (!_unwritableReported)
            log("Preferences: %s; the changes are kept until it can be", error.c_str());
        _unwritableReported = true;
        return false;
    }
    _unwritableReported = false;
    _dirty = false;
    *written = std::move(root.keys);
    *wrote = true;
    return true;
}

PreferencesLock lockStandardPreferences(std::string* error)
{
    static std::mutex mutex;
    static int held = -1;  // open for the rest of the process
    std::lock_guard<std::mutex> lock(mutex);
    if (held >= 0) return PreferencesLock::Held;
    const std::string path = Preferences::standardPath() + ".lock";
    // O_NONBLOCK: a FIFO of that name must not hold the start up.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error != nullptr) *error = "cannot open " + path + ": " + std::strerror(errno);
        return PreferencesLock::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return PreferencesLock::HeldElsewhere;
        if (error != nullptr) *error = "cannot lock " + path + ": " + std::strerror(err);
        return PreferencesLock::Failed;
    }
    held = fd;
    return PreferencesLock::Held;
}

}  // namespace host
