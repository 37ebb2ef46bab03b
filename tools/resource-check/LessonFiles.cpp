#include "tools/resource-check/LessonFiles.h"

#include <minizip/unzip.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace rescheck {

bool readBytes(const std::string& path, std::string* out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

bool PackageFiles::has(const std::string& name) const
{
    return std::filesystem::exists(_folder + "/" + name);
}

bool PackageFiles::read(const std::string& name, std::string* bytes) const
{
    return readBytes(_folder + "/" + name, bytes);
}

bool ZipFiles::has(const std::string& name) const
{
    return _entries.count(name) || name == "templateHalfMask.png";
}

bool ZipFiles::read(const std::string& name, std::string* bytes) const
{
    const auto it = _entries.find(name);
    if (it == _entries.end())
        return _package.read(name, bytes);
    *bytes = it->second;
    return true;
}

bool readZip(const std::string& path, std::map<std::string, std::string>* entries, std::string* error)
{
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
        *error = "cannot be opened as a zip archive";
        return false;
    }
    bool ok = true;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[512];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            *error = "holds an entry that cannot be read";
            ok = false;
            break;
        }
        std::string bytes;
        char buffer[16384];
        int n = 0;
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
        if (unzCloseCurrentFile(zip) != UNZ_OK || n < 0) {
            *error = "holds a damaged entry \"" + std::string(name) + "\"";
            ok = false;
            break;
        }
        (*entries)[name] = std::move(bytes);
    }
    unzClose(zip);
    if (ok && entries->empty()) {
        *error = "is empty";
        ok = false;
    }
    return ok;
}

}  // namespace rescheck
