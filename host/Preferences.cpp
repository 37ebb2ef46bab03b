#include "host/Preferences.h"

#include "host/Log.h"
#include "host/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Reads a whole regular file of at most `limit` bytes. Sets *missing when
// there is no file.
bool readSmallFile(const std::string& path, size_t limit, std::vector<char>* out, bool* missing,
                   std::string* error)
{
    *missing = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        *error = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        *error = "file is too large";
        ok = false;
    } else {
        out->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < out->size()) {
            ssize_t n = ::read(fd, out->data() + done, out->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (done != out->size()) {
            *error = "short read";
            ok = false;
        }
    }
    ::close(fd);
    return ok;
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
    _loaded = true;
    std::vector<char> bytes;
    bool missing = false;
    std::string error;
    if (!readSmallFile(_path, kMaxPropertyListBytes, &bytes, &missing, &error)) {
        if (!missing) log("Preferences: cannot read %s: %s", _path.c_str(), error.c_str());
        return;
    }
    PlistNode root;
    if (!parsePropertyList(bytes.data(), bytes.size(), &root, &error)) {
        log("Preferences: cannot read %s: %s", _path.c_str(), error.c_str());
        return;
    }
    if (root.kind != PlistNode::Kind::Dictionary) {
        log("Preferences: %s does not hold a dictionary", _path.c_str());
        return;
    }
    for (size_t i = 0; i < root.keys.size() && i < root.children.size(); ++i)
        _values[root.keys[i]] = std::move(root.children[i]);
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
    _dirty = true;
}

void Preferences::remove(const std::string& key)
{
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
    if (_values.erase(key) > 0) _dirty = true;
}

bool Preferences::synchronize()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_dirty) return true;
    PlistNode root = PlistNode::makeDictionary();
    root.keys.reserve(_values.size());
    root.children.reserve(_values.size());
    for (const auto& entry : _values) {
        root.keys.push_back(entry.first);
        root.children.push_back(entry.second);
    }
    std::string error;
    if (!writePropertyListFile(_path, root, PlistFormat::Xml, 0600, &error)) {
        log("Preferences: cannot write %s: %s", _path.c_str(), error.c_str());
        return false;
    }
    _dirty = false;
    return true;
}

}  // namespace host
