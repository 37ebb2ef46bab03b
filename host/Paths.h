// Where the application's files live on this machine: the read-only package
// of resources, the writable documents folder, the caches folder and the
// folder of the preferences file; and the few file-manager questions asked
// of them.
#pragma once

#include <functional>
#include <string>

namespace host {

// Folder name under the XDG base folders.
extern const char* const kApplicationId;

// The package: GX_RESOURCE_PATH when set, else the folder given to
// setResourceFolder, else "resources" beside the executable. Ends with "/".
std::string resourceFolder();
// The folder of a command-line option; an empty path restores the default.
void setResourceFolder(const std::string& path);

// A resource of the package: the resource folder, the directory (relative to
// the package, "/" added when missing) and the name. Empty when nothing of
// that name is there; directories count. An empty name stands for the
// directory itself.
std::string pathForResource(const std::string& directory, const std::string& name);

// The writable folder: GX_WRITABLE_PATH when set, else
// $XDG_DATA_HOME/<application id> (~/.local/share by default). Made with mode
// 0700 when missing. Ends with "/".
std::string documentsFolder();

// The caches folder: GX_CACHE_PATH, else $XDG_CACHE_HOME/<application id>
// (~/.cache by default). Made with mode 0700 when missing. Ends with "/".
std::string cachesFolder();

// The folder of the preferences file: GX_PREFERENCES_PATH, else
// $XDG_CONFIG_HOME/<application id> (~/.config by default). Made with mode
// 0700 when missing. Ends with "/".
std::string preferencesFolder();

// The three folders above are absolute paths: a relative GX_WRITABLE_PATH,
// GX_CACHE_PATH or GX_PREFERENCES_PATH is taken from the working directory
// of the first time the folder is asked for (as the application starts).
// They are normalised as written, before anything is made: "." and ".."
// steps go ("./w/../w2/" is w2 in the working directory, and makes no w).

// True when something exists at the path (a directory counts).
bool fileExists(const std::string& path);

// True when the path is a directory.
bool isDirectory(const std::string& path);

// Makes the directory and any missing parents, new ones with `mode`. True
// when the directory exists afterwards.
bool createDirectories(const std::string& path, unsigned mode = 0777);

// ---- leftovers of earlier runs -------------------------------------------------

// A file or folder that is being written holds an exclusive lock (flock) on
// itself, so that a sweep of leftovers, in this process or another, passes
// it by. The lock goes with the entry when it is renamed.
class EntryHold {
public:
    // Takes the lock of the file or folder at `path` at once; holds nothing
    // when it cannot (no such entry, a link, or held already).
    explicit EntryHold(const std::string& path);
    // Lets it go.
    ~EntryHold();
    EntryHold(const EntryHold&) = delete;
    EntryHold& operator=(const EntryHold&) = delete;

    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

enum class EntryKind { File, Folder };

// Removes the entries right inside `folder` of that kind (a link is
// neither) whose names `leftover` accepts and that nobody holds; a folder
// goes with everything in it. Returns how many went.
int removeUnheldEntries(const std::string& folder, EntryKind kind,
                        const std::function<bool(const char* name)>& leftover);

}  // namespace host
