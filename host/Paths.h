// Where the application's files live on this machine: the read-only package
// of resources, the writable documents folder, the caches folder and the
// folder of the preferences file; and the few file-manager questions asked
// of them.
#pragma once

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

// True when something exists at the path (a directory counts).
bool fileExists(const std::string& path);

// True when the path is a directory.
bool isDirectory(const std::string& path);

// Makes the directory and any missing parents, new ones with `mode`. True
// when the directory exists afterwards.
bool createDirectories(const std::string& path, unsigned mode = 0777);

}  // namespace host
