/*
 * Resolves file names through ordered search paths and resolution folders, and reads, writes,
 * lists and removes files. A relative name goes through fullPathForFilename, which consults the
 * cache, then the lookup dictionary, then tries the search path and resolution combinations until
 * a file exists. Whole-file reads end in getContents, which fills a string or Data through a
 * resizable-buffer adapter. The callback overloads run the blocking forms on the background queue
 * and deliver the result on the main thread. The cache is shared between threads under
 * _cacheMutex; changing the search paths or the dictionary empties it, because its entries depend
 * on them.
 */
#include "platform/FileUtils.h"

#include "foundation/BackgroundTaskQueue.h"
#include "foundation/Log.h"
#include "foundation/PurgeRegistry.h"
#include "foundation/ZipUtils.h"
#include "platform/FileUtilsApple.h"
#include "host/AtomicFile.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gx {

// Null until getInstance succeeds, and null again after destroyInstance or a failed init, so a
// later getInstance makes a new object.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Kept outside the object, so the setting outlives destroyInstance.
bool s_popupNotify = true;

// Entries of a zip archive larger than this are refused: the sizes come from
// the archive and are not trusted.
constexpr std::uint64_t kMaxZipEntrySize = 256u * 1024 * 1024;

// Appends the separator that later plain concatenation relies on: "hd" becomes "hd/", and "hd/"
// stays as it is. An empty path stays empty, since it means "no folder"; a slash added there would
// turn it into the file system's root.
std::string withSlash(const std::string& path)
{
    if (!path.empty() && path.back() != '/') return path + "/";
    return path;
}

// ---- directory reader -------------------------------------------------------

constexpr size_t kPathMax = 4096;
// Both limits count the terminating zero, so the longest accepted name has 255 bytes and the
// longest path 4095.
constexpr size_t kNameMax = 256;

// One entry as DirReader reports it. isDirectory and isRegular describe what a link points to,
// while isLink tells whether the entry itself is a link, so a link to a folder has both
// isDirectory and isLink set.
struct DirEntry {
    std::string path;
    std::string name;
    bool isDirectory = false;
    bool isRegular = false;
    bool isLink = false;
};

// Reads a directory entry by entry. Entries whose path is too long or that
// cannot be examined are skipped.
class DirReader {
public:
    // On failure _dir stays null with the reason in errno, and next then reports no entries;
    // callers need no separate check. Trailing separators are dropped for building entry paths, so
    // "/data//" gives "/data/name" and not "/data///name". For the root the base stays "/", and
    // its entries read "//name".
    explicit DirReader(const std::string& path)
    {
        if (path.empty()) {
            errno = EINVAL;
            return;
        }
        if (path.size() >= kPathMax) {
            errno = ENAMETOOLONG;
            return;
        }
        // Entry paths are built on the path without its trailing separators
        // (the first character always stays).
        _base = path;
        while (_base.size() > 1 && (_base.back() == '/' || _base.back() == '\\')) _base.pop_back();
        _dir = ::opendir(path.c_str());
    }
    ~DirReader()
    {
        if (_dir != nullptr) ::closedir(_dir);
    }
    // The reader owns the open directory handle; a copy would close it a second time.
    DirReader(const DirReader&) = delete;
    DirReader& operator=(const DirReader&) = delete;

    // Advances to the next usable entry and fills it in, or returns false at the end. The entry is
    // written only after the checks have passed, so skipped names leave it untouched. The "." and
    // ".." entries are reported too; a caller that descends must filter them out.
    bool next(DirEntry* entry)
    {
        if (_dir == nullptr) return false;
        while (dirent* d = ::readdir(_dir)) {
            size_t nameLength = std::strlen(d->d_name);
            std::string path = _base + "/" + d->d_name;
            if (nameLength >= kNameMax || path.size() >= kPathMax) continue;
            struct stat st {};
            // stat follows links, so a link whose target is gone fails here and is skipped. The
            // lstat below looks at the link itself.
            if (::stat(path.c_str(), &st) != 0) continue;
            struct stat lst {};
            entry->isLink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
            entry->path = std::move(path);
            entry->name = d->d_name;
            entry->isDirectory = S_ISDIR(st.st_mode);
            entry->isRegular = S_ISREG(st.st_mode);
            return true;
        }
        return false;
    }

private:
    std::string _base;
    DIR* _dir = nullptr;
};

// Lists depth first: a folder is added, with a trailing slash, before its contents. The order
// within a folder is the one readdir gives, not a sorted one. Each level keeps its directory open
// while the levels below it are read.
void listRecursively(const std::string& directory, std::vector<std::string>* files)
{
    DirReader reader(directory);
    DirEntry entry;
    while (reader.next(&entry)) {
        // Without this test "." would make the function enter the same folder again and ".." its
        // parent, without end.
        if (entry.name == "." || entry.name == "..") continue;
        if (entry.isDirectory) {
            files->push_back(entry.path + "/");
            // A link may lead back up the tree: list it, do not enter it.
            if (!entry.isLink) listRecursively(entry.path, files);
        } else {
            files->push_back(entry.path);
        }
    }
}

// Callback of removeDirectory's tree walk. std::remove handles files and empty directories alike.
// A nonzero result stops the walk and becomes nftw's own return value, so a failure's -1 reaches
// removeDirectory.
int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    int result = std::remove(path);
    if (result != 0) std::perror(path);
    return result;
}

}  // namespace

// ---- adapters -----------------------------------------------------------------

void ResizableBufferAdapter<std::string>::resize(size_t size)
{
    // Running out of memory must not escape as an exception: the string is left empty instead,
    // buffer() then returns null, and getContents recognises the failure by that null.
    try {
        _string->resize(size);
    } catch (const std::exception&) {
        _string->clear();
        _string->shrink_to_fit();
    }
}

void* ResizableBufferAdapter<std::string>::buffer() const
{
    // An empty string has no bytes to fill, so it answers null; for a size above 0 that is the
    // sign that resize failed.
    return _string->empty() ? nullptr : &(*_string)[0];
}

void ResizableBufferAdapter<Data>::resize(size_t size)
{
    // Same contract as the string adapter: the bytes up to the smaller of the old and new size are
    // kept, which getContents needs when it cuts a buffer down after a short read.
    if (static_cast<std::uint64_t>(_data->getSize()) == size) return;
    // Zero is handled apart because realloc with size 0 differs between C libraries: it may free
    // the block and return null, which would look like a failed allocation below.
    if (size == 0) {
        _data->copy(nullptr, 0);
        return;
    }
    std::int64_t oldSize = 0;
    // Ownership moves out of the Data for the reallocation, since realloc may free or move the
    // block. On success fastSet hands the new block back.
    unsigned char* old = _data->takeBuffer(&oldSize);
    auto* bytes = static_cast<unsigned char*>(std::realloc(old, size));
    if (bytes == nullptr) {
        // A failed realloc leaves the old block allocated, and the Data has already given it up,
        // so it must be freed here.
        std::free(old);
        return;
    }
    _data->fastSet(bytes, static_cast<std::int64_t>(size));
}

void* ResizableBufferAdapter<Data>::buffer() const
{
    return _data->getBytes();
}

// ---- singleton and search lists -----------------------------------------------

FileUtils* FileUtils::getInstance()
{
    if (s_sharedFileUtils != nullptr) return s_sharedFileUtils;
    s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
    // An object whose init fails is deleted and the pointer cleared, so callers get null and the
    // next call tries again.
    if (s_sharedFileUtils != nullptr && !s_sharedFileUtils->init()) {
        delete s_sharedFileUtils;
        s_sharedFileUtils = nullptr;
    }
    return s_sharedFileUtils;
}

void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

namespace {
// The director's reset destroys them (PurgeRegistry), once the texture
// loader, which reads through them, has stopped.
const PurgeRegistration s_purgeFileUtils(PurgeStage::Platform, &FileUtils::destroyInstance);
}  // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Sets up the smallest working lists: the default resource root as the one search path, and an
// empty resolution entry meaning "directly in the folder". _defaultResRootPath must already hold
// its value when this runs, because the list takes a copy.
bool FileUtils::init()
{
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Needed whenever something that decides a lookup changes; a remembered path would otherwise keep
// winning over the new settings.
void FileUtils::purgeCachedEntries()
{
    std::lock_guard<std::mutex> lock(_cacheMutex);
    _fullPathCache.clear();
}

// Returns the full path of the first match, or an empty string. Search paths form the outer loop
// and resolutions the inner one, so an earlier search path wins with its last resolution over a
// later search path with its first. An absolute name is returned as it stands, without checking
// that it exists.
std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return filename;
    {
        // The lock covers only the lookup and, further down, the store; the disk is searched
        // without it. Two threads may therefore search for the same name at once, and the later
        // one simply stores its result over the earlier one. A hit is not checked against the disk
        // again.
        std::lock_guard<std::mutex> lock(_cacheMutex);
        auto cached = _fullPathCache.find(filename);
        if (cached != _fullPathCache.end()) return cached->second;
    }

    const std::string newFilename = getNewFilename(filename);
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                std::lock_guard<std::mutex> lock(_cacheMutex);
                // The key is the name the caller asked for, not the one from the lookup
                // dictionary, because the cache is consulted before the dictionary.
                _fullPathCache[filename] = fullPath;
                return fullPath;
            }
        }
    }
    // Not found: nothing is shown and nothing is cached, so the next request
    // searches again.
    (void)isPopupNotify();
    return "";
}

// Substitutes a name by the lookup dictionary, matching the whole string including any folder. The
// replacement is not looked up again, so entries do not chain.
std::string FileUtils::getNewFilename(const std::string& filename) const
{
    auto found = _filenameLookupDict.find(filename);
    if (found == _filenameLookupDict.end()) return filename;
    return found->second.asString();
}

// The resolution folder goes between the name's own folder and the file. With search path "/res/",
// name "ui/a.png" and resolution "hd/", the file is looked for at "/res/ui/hd/a.png"; an empty
// resolution gives "/res/ui/a.png".
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string file = filename;
    std::string filePath;
    size_t slash = filename.rfind('/');
    if (slash != std::string::npos) {
        filePath = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + filePath + resolutionDirectory, file);
}

// The step of the search that touches the disk: an empty result means "not here" and lets
// fullPathForFilename go on to the next combination.
std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string path = withSlash(directory) + filename;
    return isFileExistInternal(path) ? path : std::string();
}

// Places a name in the folder of another file, without checking that the result exists: "a.png"
// relative to "ui/main.plist" gives "ui/a.png". A relativeFile without a slash adds no folder.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    size_t slash = relativeFile.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    // The comparison is with the stored form, which has slashes and the empty entry added. Passing
    // {"hd"} twice therefore rebuilds the list twice, while passing back what
    // getSearchResolutionsOrder returned does nothing.
    if (searchResolutionsOrder == _searchResolutionsOrderArray) return;
    std::vector<std::string> order;  // a copy: the argument may be our own list
    bool existDefault = false;
    for (const std::string& entry : searchResolutionsOrder) {
        if (entry.empty()) existDefault = true;
        order.push_back(withSlash(entry));
    }
    // Files lying directly in a folder must stay reachable, so the empty entry is added last
    // unless the caller placed it: {"hd"} becomes {"hd/", ""}.
    if (!existDefault) order.push_back("");
    purgeCachedEntries();
    _searchResolutionsOrderArray = std::move(order);
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, const bool front)
{
    std::string entry = withSlash(order);
    if (front)
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    else
        _searchResolutionsOrderArray.push_back(entry);
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    // The list is copied before anything is cleared, and the loop below reads the copy, so the
    // argument may be the list returned by getSearchPaths or by getOriginalSearchPaths.
    if (&searchPaths != &_originalSearchPaths) _originalSearchPaths = searchPaths;
    purgeCachedEntries();
    _searchPathArray.clear();
    bool existDefaultRootPath = false;
    for (const std::string& entry : _originalSearchPaths) {
        // Relative entries are taken from the default root: with root "/app/", the entry "data"
        // becomes "/app/data/". The entries as given stay in _originalSearchPaths.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        path = withSlash(path);
        _searchPathArray.push_back(path);
        if (entry == _defaultResRootPath) existDefaultRootPath = true;
    }
    // The default root is searched last unless the caller listed it, so bundled files are still
    // found when no listed path has them.
    if (!existDefaultRootPath) _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}

const std::vector<std::string>& FileUtils::getOriginalSearchPaths() const
{
    return _originalSearchPaths;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    purgeCachedEntries();
    if (&filenameLookupDict != &_filenameLookupDict) _filenameLookupDict = filenameLookupDict;
}

// Replaces the dictionary only when the file resolves, is not empty, has a "metadata" map with
// version 1 and a "filenames" map; in all other cases the present dictionary stays in force. The
// file is read through getInstance because the base getValueMapFromFile below returns an empty
// map.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    ValueMap dict = getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) return;
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

// The result includes the dot and is in lower case: "a.PNG" gives ".png". A name without a dot
// gives an empty string.
std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    size_t dot = filePath.rfind('.');
    if (dot == std::string::npos) return "";
    std::string extension = filePath.substr(dot);
    // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as plain char; hence the cast to unsigned char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// ---- reading --------------------------------------------------------------------

// Where a file's name becomes its bytes, every failure is logged, once.
// Resolving the name logs nothing: misses are normal while search paths are
// probed.
FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer)
{
    // Resolves the name, sizes the buffer to the file and reads it in one go. An empty file is OK
    // with an empty buffer. After NOT_FOUND or OPEN_FAILED the buffer has not been touched; after
    // a short read it holds the bytes that did arrive.
    if (buffer == nullptr) return Status::NOT_FOUND;
    const std::string fullPath = filename.empty() ? std::string() : getInstance()->fullPathForFilename(filename);
    if (fullPath.empty()) {
        if (filename.empty())
            log("FileUtils: cannot read a file without a name");
        else
            log("FileUtils: cannot read %s: not found", filename.c_str());
        return Status::NOT_FOUND;
    }

    FILE* fp = std::fopen(getSuitableFOpen(fullPath).c_str(), "rb");
    if (fp == nullptr) {
        log("FileUtils: cannot open %s: %s", fullPath.c_str(), std::strerror(errno));
        return Status::OPEN_FAILED;
    }

    struct stat st {};
    // The size is asked of the open file rather than of the path, so it belongs to the very file
    // being read even if the path is replaced meanwhile.
    if (::fstat(::fileno(fp), &st) != 0 || st.st_size < 0) {
        log("FileUtils: cannot read %s: %s", fullPath.c_str(), std::strerror(errno));
        std::fclose(fp);
        return Status::READ_FAILED;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    buffer->resize(size);
    if (size > 0 && buffer->buffer() == nullptr) {  // no memory for it
        log("FileUtils: cannot read %s: no memory for its %zu bytes", fullPath.c_str(), size);
        std::fclose(fp);
        buffer->resize(0);
        return Status::READ_FAILED;
    }
    // errno is cleared before the read and saved before fclose, which may change it. A read that
    // ends early without a stream error is logged as "the file ended".
    errno = 0;
    size_t readSize = size > 0 ? std::fread(buffer->buffer(), 1, size, fp) : 0;
    const int readError = std::ferror(fp) ? errno : 0;
    std::fclose(fp);
    if (readSize < size) {
        log("FileUtils: cannot read %s: %s after %zu of %zu bytes", fullPath.c_str(),
            readError ? std::strerror(readError) : "the file ended", readSize, size);
        buffer->resize(readSize);
        return Status::READ_FAILED;
    }
    return Status::OK;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    std::string s;
    ResizableBufferAdapter<std::string> adapter(&s);
    // The status is dropped here and in getDataFromFile: after a short read the caller receives
    // the bytes read so far, and the log tells of the failure. A caller that needs the difference
    // should use getContents.
    getContents(filename, &adapter);
    return s;
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    Data d;
    ResizableBufferAdapter<Data> adapter(&d);
    getContents(filename, &adapter);
    return d;
}

// Unlike getDataFromFile, this gives null for a partial read. On success the buffer leaves the
// Data and belongs to the caller, who frees it with free.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, std::int64_t* size)
{
    (void)mode;
    Data d;
    ResizableBufferAdapter<Data> adapter(&d);
    if (getContents(filename, &adapter) != Status::OK) {
        if (size != nullptr) *size = 0;
        return nullptr;
    }
    return d.takeBuffer(size);
}

// Returns one entry of the archive in a malloc'd buffer that the caller frees, or null with the
// size set to 0. The archive path is opened as given, without a search.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             std::int64_t* size)
{
    if (size != nullptr) *size = 0;
    if (zipFilePath.empty()) return nullptr;

    unzFile file = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (file == nullptr) return nullptr;

    unsigned char* buffer = nullptr;
    char storedName[260];
    unz_file_info info{};
    // The 1 asks for a case-sensitive match of the name. The entry is opened last in the chain, so
    // the branches inside must close it, and a failure anywhere in the chain needs only unzClose.
    if (unzLocateFile(file, filename.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo(file, &info, storedName, sizeof storedName, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(file) == UNZ_OK) {
        // A stored entry (method 0) must have equal sizes. A compressed one may grow by at most
        // kDeflateMaxRatio times its compressed size plus 1024 bytes, so an entry with no
        // compressed bytes can announce 1024 at most. The multiplication is done in 64 bits to
        // avoid overflow.
        const std::uint64_t length = info.uncompressed_size;
        // Refuse sizes the entry's own compressed bytes could not produce.
        bool plausible = length <= kMaxZipEntrySize &&
                         (info.compression_method == 0
                              ? length == info.compressed_size
                              : length <= info.compressed_size * std::uint64_t(kDeflateMaxRatio) + 1024);
        if (plausible) {
            // malloc(0) may return null, which would look like a lack of memory; asking for at
            // least 1 byte gives an empty entry a real buffer with size 0. The size limit of
            // 268435456 bytes also keeps the cast to unsigned and the int result below in range.
            buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
            if (buffer != nullptr) {
                int got = length > 0 ? unzReadCurrentFile(file, buffer, static_cast<unsigned>(length)) : 0;
                // The data must be exactly as long as announced and pass its
                // checksum (checked when the entry is closed).
                unsigned char extra = 0;
                // Asking for one more byte must give 0, the end of the entry; a positive count
                // means the entry is longer than it announced.
                bool complete = got >= 0 && static_cast<std::uint64_t>(got) == length &&
                                unzReadCurrentFile(file, &extra, 1) == 0;
                // minizip compares the checksum on closing, and only when the entry was read to
                // its end, so the result is not final before this call.
                if (unzCloseCurrentFile(file) != UNZ_OK) complete = false;
                if (complete) {
                    if (size != nullptr) *size = static_cast<std::int64_t>(length);
                } else {
                    std::free(buffer);
                    buffer = nullptr;
                }
            } else {
                unzCloseCurrentFile(file);
            }
        } else {
            unzCloseCurrentFile(file);
        }
    }
    unzClose(file);
    return buffer;
}

// ---- writing ----------------------------------------------------------------

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    Data data;
    // The Data points at the string's own bytes to save a copy. The const_cast is tolerable
    // because writeDataToFile takes its Data as const. The pointer must be taken out again before
    // the Data is destroyed, or its destructor would free memory that belongs to the string.
    data.fastSet(reinterpret_cast<unsigned char*>(const_cast<char*>(dataStr.data())),
                 static_cast<std::int64_t>(dataStr.size()));
    bool ok = writeDataToFile(data, fullPath);
    data.fastSet(nullptr, 0);  // borrowed: not ours to free
    return ok;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath)
{
    // The target path is used as given, without the search paths; only reading resolves names.
    const std::string path = getInstance()->getSuitableFOpen(fullPath);
    return host::writeFileAtomically(path, data.getBytes(), static_cast<size_t>(data.getSize()));
}

// The place to convert a path for opening. Here the UTF-8 bytes go to the C library unchanged.
std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    return filenameUtf8;
}

// ---- property lists (the platform class reads and writes them) --------------

ValueMap FileUtils::getValueMapFromFile(const std::string&)
{
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, int)
{
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&)
{
    return ValueVector();
}

bool FileUtils::writeToFile(ValueMap&, const std::string&)
{
    return false;
}

void FileUtils::valueMapCompact(ValueMap&) {}

void FileUtils::valueVectorCompact(ValueVector&) {}

// ---- questions and operations -----------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const
{
    // An absolute path is asked of the disk at once, since fullPathForFilename would return it
    // whether or not it exists.
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat st {};
    return ::stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Shares _fullPathCache with the file lookup, so a cached path may belong to a file; it is
// therefore checked to be a directory before the answer is given.
bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);
    std::string cached;
    {
        std::lock_guard<std::mutex> lock(_cacheMutex);
        auto found = _fullPathCache.find(dirPath);
        if (found != _fullPathCache.end()) cached = found->second;
    }
    if (!cached.empty()) return isDirectoryExistInternal(cached);

    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string path = fullPathForFilename(searchPath + dirPath + resolution);
            if (!path.empty() && isDirectoryExistInternal(path)) {
                // Locked only for the store: fullPathForFilename above takes the same mutex, and
                // std::mutex cannot be locked twice by one thread.
                std::lock_guard<std::mutex> lock(_cacheMutex);
                _fullPathCache[dirPath] = path;
                return true;
            }
        }
    }
    return false;
}

// Creates the missing folders one level at a time, since mkdir makes only the last component. On
// failure the levels already made remain.
bool FileUtils::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path)) return true;

    // Components end with their separator; adjacent separators give a
    // component that is a lone separator.
    std::vector<std::string> components;
    // Traced for "a//b/": the components are "a/", "/" and "b/", and the prefixes tried below are
    // "a/", "a//" and "a//b/". A path without a final separator gets its rest as the last
    // component.
    size_t start = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            components.push_back(path.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < path.size()) components.push_back(path.substr(start));

    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        DIR* dir = ::opendir(prefix.c_str());
        if (dir != nullptr) {
            ::closedir(dir);
            continue;
        }
        // EEXIST is accepted because opendir also fails for a folder that exists but may not be
        // read, and because another thread or process may create it between the two calls. The
        // mode 0777 is reduced by the process's umask.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& path)
{
    // FTW_DEPTH visits contents before their folder, which must be empty to be removed. FTW_PHYS
    // does not follow links, so a link is removed and its target is left alone. The 64 limits the
    // directories held open at once, not the depth of the tree.
    return ::nftw(path.c_str(), removeEntry, 64, FTW_DEPTH | FTW_PHYS) != -1;
}

bool FileUtils::removeFile(const std::string& filepath)
{
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    // The parts are simply joined, so path must end with its separator.
    return renameFile(path + oldname, path + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    // On POSIX systems an existing file at the new path is replaced, and a rename across file
    // systems fails.
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

// Three outcomes: the size in bytes, 0 for a relative name that resolves to nothing, and -1 when
// stat fails, as for an absolute path that does not exist.
std::int64_t FileUtils::getFileSize(const std::string& filepath)
{
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = fullPathForFilename(path);
        if (path.empty()) return 0;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

// Lists one level only, folders with a trailing slash. The reader's "." and ".." are kept, so
// "/data" also yields "/data/./" and "/data/../"; listFilesRecursively leaves them out.
std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (!isDirectoryExist(fullPath)) return files;
    DirReader reader(fullPath);
    DirEntry entry;
    while (reader.next(&entry)) files.push_back(entry.isDirectory ? entry.path + "/" : entry.path);
    return files;
}

// Appends to the caller's vector without clearing it, so several folders can be gathered into one
// list.
void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    if (files == nullptr) return;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (!isDirectoryExist(fullPath)) return;
    listRecursively(fullPath, files);
}

// ---- asynchronous forms ---------------------------------------------------------

template <typename Result>
void FileUtils::performOperationOffthread(std::function<Result()> action, std::function<void(Result)> callback)
{
    // Without a queue nothing runs and the callback is not called.
    BackgroundTaskQueue* queue = BackgroundTaskQueue::getInstance();
    if (queue == nullptr) return;
    // The worker fills the result; the completion, run on the main thread
    // once the task is done, hands it to the callback.
    auto result = std::make_shared<Result>();
    // Both lambdas share ownership of the result, so it lives until the later of them is gone. The
    // action writes it before the completion reads it, so it needs no lock, and the completion may
    // move it out because it is its last reader.
    queue->enqueue(
        BackgroundTaskQueue::FILE_TASKS,
        [result, callback = std::move(callback)](void*) {
            if (callback) callback(std::move(*result));
        },
        nullptr, [result, action = std::move(action)] { *result = action(); });
}

void FileUtils::getStringFromFile(const std::string& filename, std::function<void(std::string)> callback)
{
    // The name is resolved on the calling thread. The worker then gets a full path, which
    // fullPathForFilename returns at once when it is absolute, without reading the search lists. A
    // name not found travels on as an empty path, and the callback receives an empty string.
    std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread<std::string>(
        [fullPath] { return getInstance()->getStringFromFile(fullPath); }, std::move(callback));
}

void FileUtils::getDataFromFile(const std::string& filename, std::function<void(Data)> callback)
{
    std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread<Data>([fullPath] { return getInstance()->getDataFromFile(fullPath); },
                                    std::move(callback));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback)
{
    // std::function may copy its lambda; holding the text by shared pointer makes such a copy
    // cheap and keeps a single text. The other writing forms below do the same with their
    // payloads.
    auto text = std::make_shared<std::string>(std::move(dataStr));
    performOperationOffthread<bool>([text, fullPath] { return getInstance()->writeStringToFile(*text, fullPath); },
                                    std::move(callback));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback)
{
    auto bytes = std::make_shared<Data>(std::move(data));
    performOperationOffthread<bool>([bytes, fullPath] { return getInstance()->writeDataToFile(*bytes, fullPath); },
                                    std::move(callback));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback)
{
    auto map = std::make_shared<ValueMap>(std::move(dict));
    performOperationOffthread<bool>([map, fullPath] { return getInstance()->writeValueMapToFile(*map, fullPath); },
                                    std::move(callback));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback)
{
    auto vector = std::make_shared<ValueVector>(std::move(vecData));
    performOperationOffthread<bool>(
        [vector, fullPath] { return getInstance()->writeValueVectorToFile(*vector, fullPath); },
        std::move(callback));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback)
{
    // A name that does not resolve becomes an empty path, for which the blocking form answers
    // false.
    std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread<bool>([fullPath] { return getInstance()->isFileExist(fullPath); },
                                    std::move(callback));
}

void FileUtils::isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback)
{
    // The path is passed on as given, so a relative one is searched for on the worker.
    performOperationOffthread<bool>([fullPath] { return getInstance()->isDirectoryExist(fullPath); },
                                    std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>([dirPath] { return getInstance()->createDirectory(dirPath); },
                                    std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread<bool>([dirPath] { return getInstance()->removeDirectory(dirPath); },
                                    std::move(callback));
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback)
{
    // Resolved through the search paths first, whereas the blocking removeFile takes its path
    // literally.
    std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread<bool>([fullPath] { return getInstance()->removeFile(fullPath); },
                                    std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [path, oldname, name] { return getInstance()->renameFile(path, oldname, name); }, std::move(callback));
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback)
{
    performOperationOffthread<bool>(
        [oldfullpath, newfullpath] { return getInstance()->renameFile(oldfullpath, newfullpath); },
        std::move(callback));
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(std::int64_t)> callback)
{
    // A name that does not resolve becomes an empty path and reports 0, as in the blocking form.
    std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread<std::int64_t>([fullPath] { return getInstance()->getFileSize(fullPath); },
                                            std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback)
{
    std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread<std::vector<std::string>>(
        [fullPath] { return getInstance()->listFiles(fullPath); }, std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback)
{
    std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread<std::vector<std::string>>(
        [fullPath] {
            // The blocking form fills a vector of the caller's; here the vector is local to the
            // worker and returned, so nothing of the caller's has to outlive the call.
            std::vector<std::string> files;
            getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback));
}

}  // namespace gx
