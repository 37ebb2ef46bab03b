// The engine's one gateway to files: resolving names through the search
// paths and the package, reading and writing files, directory operations,
// zip entries and property lists, each disk operation also asynchronously.
#pragma once

#include "foundation/Data.h"
#include "foundation/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gx {

// Where getContents puts what it reads. After resize(n) with n > 0,
// buffer() is null when the memory could not be had.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    virtual void resize(size_t size) = 0;
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* string) : _string(string) {}
    // New characters are zero bytes.
    void resize(size_t size) override;
    // Null when the string is empty.
    void* buffer() const override;

private:
    std::string* _string;
};

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}
    // Makes the Data exactly `size` bytes long, keeping what fits; the Data
    // is emptied when the memory cannot be had.
    void resize(size_t size) override;
    void* buffer() const override;

private:
    Data* _data;
};

class FileUtils {
public:
    // The result of getContents.
    enum class Status {
        OK = 0,           // the whole file was read
        NOT_FOUND = 1,    // the name is empty or resolves to nothing
        OPEN_FAILED = 2,  // the file could not be opened
        READ_FAILED = 3,  // its size could not be learnt, or fewer bytes were read
    };

    // The singleton (a FileUtilsApple), made on first use; null when it
    // cannot be made.
    static FileUtils* getInstance();
    // Deletes the singleton; the next getInstance makes a fresh one.
    static void destroyInstance();

    virtual ~FileUtils();

    // ---- resolution ----------------------------------------------------

    // Empties the cache of resolved names.
    virtual void purgeCachedEntries();

    // ---- reading -------------------------------------------------------

    // The whole file; empty when it cannot be read (only the bytes read
    // after a short read).
    virtual std::string getStringFromFile(const std::string& filename);
    virtual void getStringFromFile(const std::string& filename, std::function<void(std::string)> callback);
    // The whole file; empty when it cannot be found or opened (only the bytes
    // read after a short read).
    virtual Data getDataFromFile(const std::string& filename);
    virtual void getDataFromFile(const std::string& filename, std::function<void(Data)> callback);
    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer);
    // The whole file in a malloc'ed buffer the caller frees; null with *size
    // 0 on any failure. The mode is not used.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, std::int64_t* size);
    // One entry of a zip archive (named case-sensitively) in a malloc'ed
    // buffer the caller frees; null with *size 0 on any failure, including a
    // damaged, truncated or oversized entry. The archive path is not searched.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              std::int64_t* size);

    // The full path of a file, or empty when it is found nowhere. Absolute
    // names are returned unchanged.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, const bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    virtual const std::vector<std::string>& getOriginalSearchPaths() const;

    // The writable folder, ending with "/".
    virtual std::string getWritablePath() const = 0;
    // Stored unchanged; an empty path restores the default.
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // ---- property lists ------------------------------------------------

    // A property list (XML or binary) whose root is a dictionary; empty when
    // it is missing, empty, malformed, too large or not a dictionary.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Same as writeValueMapToFile.
    virtual bool writeToFile(ValueMap& dict, const std::string& fullPath);

    // ---- writing (full paths; names are not resolved) --------------------
    //
    // Every write replaces the file as a whole: it is true only when all
    // the bytes reached the disk, and a failed write leaves the previous file
    // as it was.

    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);
    // Drops the map's NONE entries at every depth (in the caller's map too)
    // and writes the rest as an XML property list.
    virtual bool writeValueMapToFile(ValueMap& dict, const std::string& fullPath);
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                     std::function<void(bool)> callback);
    // Fails, writing nothing, when an element cannot be stored (NONE, a map
    // with integer keys).
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback);

    // The path to hand to the C file functions: the path itself.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    // A property list whose root is an array; empty on any failure.
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // ---- questions and operations --------------------------------------

    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback);
    // The extension from the last ".", lower-cased; empty without a ".".
    virtual std::string getFileExtension(const std::string& filePath) const;
    // True when the first character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual void isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback);
    virtual bool createDirectory(const std::string& dirPath);
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeFile(const std::string& filepath);
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    // Renames path + oldname to path + newname (plain concatenation).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);
    // The size in bytes; 0 when a relative name is found nowhere, -1 when the
    // file cannot be examined.
    virtual std::int64_t getFileSize(const std::string& filepath);
    virtual void getFileSize(const std::string& filepath, std::function<void(std::int64_t)> callback);
    // Full paths of the directory's entries ("." and ".." included),
    // directories with a trailing "/".
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesAsync(const std::string& dirPath, std::function<void(std::vector<std::string>)> callback);
    // Every file and directory below, each directory followed by its
    // contents; "." and ".." left out. Symbolic links to directories are
    // listed but not entered.
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback);

    // The name after the lookup dictionary.
    virtual std::string getNewFilename(const std::string& filename) const;

protected:
    FileUtils();

    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // One candidate of the search: searchPath + the name's directory +
    // resolutionDirectory, then the file.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual void valueMapCompact(ValueMap& valueMap);
    virtual void valueVectorCompact(ValueVector& valueVector);

    // Runs `action` on the file worker, then hands its result to `callback`
    // on the main thread during a later scheduler pass.
    template <typename Result>
    static void performOperationOffthread(std::function<Result()> action, std::function<void(Result)> callback);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResRootPath;
    // Guarded by _cacheMutex: the asynchronous directory questions may
    // resolve relative names on the file worker.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    mutable std::mutex _cacheMutex;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
};

}  // namespace gx
