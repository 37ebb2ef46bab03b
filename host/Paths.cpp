#include "host/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/Log.h"

namespace host {

const char* const kApplicationId = "ios-tutorials";

namespace {

std::mutex resourceFolderMutex;
std::string resourceFolderOption;

std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// A variable that is set and not empty.
const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

std::string homeFolder()
{
    if (const char* home = environment("HOME")) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (XDG
// base folders ignore relative ones), else the fallback under the home
// folder.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const char* value = environment(variable);
    if (value != nullptr && value[0] == '/') return value;
    return withSlash(homeFolder()) + fallbackUnderHome;
}

std::string executableFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    std::string path(buffer.data(), static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string workingFolder()
{
    std::vector<char> buffer(PATH_MAX + 1);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
    return buffer.data();
}

std::mutex overridesMutex;
// Per variable: a relative value, and the absolute folder it was taken for.
std::map<std::string, std::pair<std::string, std::string>> resolvedOverrides;

// The override's folder as an absolute path. A relative one is taken from
// the working directory the first time it is asked for (as the application
// starts), and stays that folder, so that every part of the application
// names the same one. Empty when the working directory cannot be known.
std::string absoluteOverride(const char* variable, const char* value)
{
    if (value[0] == '/') return value;
    std::lock_guard<std::mutex> lock(overridesMutex);
    auto found = resolvedOverrides.find(variable);
    if (found != resolvedOverrides.end() && found->second.first == value) return found->second.second;
    const std::string cwd = workingFolder();
    std::string folder;
    if (cwd.empty())
        log("Paths: %s is relative and the working directory is unknown; the default folder is used", variable);
    else
        folder = withSlash(cwd) + value;
    resolvedOverrides[variable] = std::make_pair(std::string(value), folder);
    return folder;
}

// The folder from the override variable or the XDG default, made if missing.
std::string userFolder(const char* overrideVariable, const char* xdgVariable, const char* xdgFallback)
{
    std::string folder;
    if (const char* value = environment(overrideVariable)) folder = absoluteOverride(overrideVariable, value);
    if (folder.empty()) folder = withSlash(xdgFolder(xdgVariable, xdgFallback)) + kApplicationId;
    // "w/../w2" names w2 alone: no folder w is made on the way.
    folder = withSlash(std::filesystem::path(folder).lexically_normal().string());
    createDirectories(folder, 0700);
    return folder;
}

}  // namespace

std::string resourceFolder()
{
    if (const char* value = environment("GX_RESOURCE_PATH")) return withSlash(value);
    {
        std::lock_guard<std::mutex> lock(resourceFolderMutex);
        if (!resourceFolderOption.empty()) return withSlash(resourceFolderOption);
    }
    return executableFolder() + "resources/";
}

void setResourceFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(resourceFolderMutex);
    resourceFolderOption = path;
}

std::string pathForResource(const std::string& directory, const std::string& name)
{
    std::string path = resourceFolder() + withSlash(directory) + name;
    return fileExists(path) ? path : std::string();
}

std::string documentsFolder()
{
    return userFolder("GX_WRITABLE_PATH", "XDG_DATA_HOME", ".local/share");
}

std::string cachesFolder()
{
    return userFolder("GX_CACHE_PATH", "XDG_CACHE_HOME", ".cache");
}

std::string preferencesFolder()
{
    return userFolder("GX_PREFERENCES_PATH", "XDG_CONFIG_HOME", ".config");
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectories(const std::string& path, unsigned mode)
{
    if (path.empty()) return false;
    if (isDirectory(path)) return true;
    // Make every prefix that ends before a "/", then the whole path.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
        std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
    return isDirectory(path);
}

EntryHold::EntryHold(const std::string& path)
{
    // O_NONBLOCK: opening a FIFO of that name must not wait.
    _fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (_fd >= 0 && ::flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(_fd);
        _fd = -1;
    }
}

EntryHold::~EntryHold()
{
    if (_fd >= 0) ::close(_fd);
}

int removeUnheldEntries(const std::string& folder, EntryKind kind,
                        const std::function<bool(const char* name)>& leftover)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return 0;
    const int dirFd = ::dirfd(directory);
    const bool folders = kind == EntryKind::Folder;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0 || !leftover(entry->d_name))
            continue;
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (folders ? O_DIRECTORY : 0));
        if (fd < 0) continue;  // a link, gone, or not a folder
        struct stat info;
        // The lock is kept until the entry has gone.
        if (::fstat(fd, &info) == 0 && (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (!folders) {
                removed += ::unlinkat(dirFd, entry->d_name, 0) == 0 ? 1 : 0;
            } else {
                // Links inside are removed, never followed.
                std::error_code error;
                std::filesystem::remove_all(withSlash(folder) + entry->d_name, error);
                removed += error ? 0 : 1;
            }
        }
        ::close(fd);
    }
    ::closedir(directory);
    return removed;
}

}  // namespace host
