// Opens a zip archive (a downloaded lesson package) and writes the files at
// its root into a folder. Lesson packages are flat: folder entries and files
// inside sub-folders are skipped.
//
// A package comes from outside, so unpacking is safe and all or nothing:
// - an entry whose name is absolute, has a ".." part, a backslash or a
//   control character, or that is a link, refuses the whole package;
// - the number of entries, each file's size, the sum of the sizes and the
//   compression ratio of large files are capped;
// - a read error, a file shorter than its header says, a wrong checksum or a
//   name that appears twice refuses the package;
// - the files go into a new private folder beside the destination, which is
//   renamed into place only once every file is complete and at least one
//   file was written. A refused package leaves no destination folder and
//   keeps an older one as it was; a complete one replaces it.
#pragma once

#include <cstdint>
#include <string>

class ZipExtractor {
public:
    struct Limits {
        std::uint64_t maxEntries = 4096;
        std::uint64_t maxFileSize = 64ull << 20;    // bytes of one file
        std::uint64_t maxTotalSize = 512ull << 20;  // bytes of all files
        // Uncompressed ÷ compressed size, checked for files above ratioFloor.
        std::uint64_t maxRatio = 200;
        std::uint64_t ratioFloor = 1ull << 20;
    };

    ZipExtractor() = default;
    ~ZipExtractor();
    ZipExtractor(const ZipExtractor&) = delete;
    ZipExtractor& operator=(const ZipExtractor&) = delete;

    // Opens the archive; false when it cannot be read as one. Logs
    // "%lu  entries in the zip file" when it can.
    bool open(const std::string& path);
    // Writes every root file into `destinationFolder` (with or without a
    // trailing "/"; its parent folder must exist). False, with one log line
    // naming the archive and the reason, when the package is refused.
    bool extractAll(const std::string& destinationFolder);

    // The folders unpacking makes beside a lesson folder <name>: the new
    // copy while it is filled, ".<name>.part-XXXXXX" (held while it is, see
    // host::EntryHold), and an older copy on its way out,
    // ".<name>.old-XXXXXX". The mkdtemp template of one in `parent`:
    enum class WorkFolder { Part, Old };
    static std::string workFolderTemplate(const std::string& parent, const std::string& name, WorkFolder kind);
    // The <name> of such a folder's name (without its parent, the X replaced
    // by letters or digits); empty for any other name.
    static std::string lessonOfWorkFolder(const std::string& folderName);

    // Entries are opened with the password when it is not empty.
    void setPassword(const std::string& password) { _password = password; }
    void setLimits(const Limits& limits) { _limits = limits; }
    // Why the last open or extraction failed; empty after a success.
    const std::string& error() const { return _error; }

private:
    bool fail(const std::string& reason);
    bool extractInto(const std::string& folder, std::uint64_t* filesWritten);
    void close();

    void* _archive = nullptr;  // minizip's unzFile
    std::string _path;
    std::string _password;
    Limits _limits;
    std::string _error;
};
