/*
 * Unpacks an archive in two stages. extractInto walks the entries and streams the root files into
 * a fresh work folder, judging each header before writing and the byte count and checksum
 * afterwards; extractAll owns that folder and either renames it to the destination or deletes it.
 * A successful open has to come first, and its handle stays in use until the next open or the
 * destructor. Failures while extracting go through fail, which records the reason and logs it with
 * the archive's path.
 */
#include "core/ZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "foundation/Log.h"
#include "host/Paths.h"

namespace {

constexpr size_t kBufferSize = 4096;
// "Version made by" of an entry written on Unix, whose external attributes
// then hold the file's mode in their upper half.
constexpr unsigned long kMadeOnUnix = 3;

// The marks of the work folders, by ZipExtractor::WorkFolder, and the
// length of mkdtemp's XXXXXX after them.
const char* const kWorkFolderMarks[] = {".part-", ".old-"};
constexpr size_t kWorkFolderSuffixLength = 6;

unzFile archive(void* handle)
{
    return static_cast<unzFile>(handle);
}

// Why an entry's name refuses the whole package; empty when the entry may be
// unpacked or skipped.
std::string refusedName(const std::string& name)
{
    if (name.empty())
        return "an entry has no name";
    // Read as unsigned, so bytes from 0x80 up, as in UTF-8 names, do not turn negative and pass
    // for control characters.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return "the name of an entry holds a control character";
        if (c == '\\')
            return "the entry \"" + name + "\" names a path with a backslash";
    }
    if (name[0] == '/')
        return "the entry \"" + name + "\" names an absolute path";
    size_t start = 0;
    // Compares whole parts between slashes: "a/../b" gives "a", ".." and stops there, while "a..b"
    // is one ordinary part.
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return "the entry \"" + name + "\" names a path with \"..\"";
        // Only a last part of "." is refused, since it would name the folder itself; "./x" passes
        // here and is later skipped because it contains a slash.
        if (part == "." && end == std::string::npos)
            return "the entry \"" + name + "\" names no file";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}

bool isLink(const unz_file_info64& info)
{
    // The high byte names the system that made the entry: 0x031E gives 3. For other systems the
    // upper attribute bits are not read as a mode.
    if ((info.version >> 8) != kMadeOnUnix)
        return false;
    const mode_t mode = static_cast<mode_t>((info.external_fa >> 16) & 0xFFFF);
    return S_ISLNK(mode);
}

bool writeAll(int fd, const char* bytes, size_t size)
{
    // One write may take fewer bytes than offered: if 1000 of 4096 go out, the next round offers
    // the remaining 3096. An interrupted call is repeated; on other failures errno is left for the
    // caller's message.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

std::string ZipExtractor::workFolderTemplate(const std::string& parent, const std::string& name, WorkFolder kind)
{
    // With parent "/data", name "L1" and Part this gives "/data/.L1.part-XXXXXX". An empty parent
    // becomes "." so that the added slash does not point at the root folder. The kind is used as
    // an index, so WorkFolder and kWorkFolderMarks must keep the same order.
    std::string path = parent.empty() ? std::string(".") : parent;
    if (path.back() != '/')
        path += '/';
    return path + "." + name + kWorkFolderMarks[static_cast<int>(kind)] + std::string(kWorkFolderSuffixLength, 'X');
}

std::string ZipExtractor::lessonOfWorkFolder(const std::string& folderName)
{
    if (folderName.size() <= kWorkFolderSuffixLength || folderName[0] != '.')
        return std::string();
    const size_t suffix = folderName.size() - kWorkFolderSuffixLength;
    for (size_t i = suffix; i < folderName.size(); ++i) {
        const char c = folderName[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return std::string();
    }
    for (const char* mark : kWorkFolderMarks) {
        const size_t length = std::strlen(mark);
        // For ".L1.part-a1B2c3" suffix is 9 and the mark is 6 long, so it is compared at 3 and the
        // 2 characters from 1 are returned: "L1". Demanding more than length + 1 rules out an
        // empty name. Matching right before the suffix lets the lesson name itself contain a mark.
        if (suffix > length + 1 && folderName.compare(suffix - length, length, mark) == 0)
            return folderName.substr(1, suffix - length - 1);
    }
    return std::string();
}

ZipExtractor::~ZipExtractor()
{
    close();
}

void ZipExtractor::close()
{
    if (_archive)
        unzClose(archive(_archive));
    // Cleared so that a later close, from open or the destructor, does not close the same handle
    // twice.
    _archive = nullptr;
}

// Always returns false, so a caller can record, log and leave in a single return statement.
bool ZipExtractor::fail(const std::string& reason)
{
    _error = reason;
    gx::log("ZipExtractor: cannot unpack %s: %s", _path.c_str(), reason.c_str());
    return false;
}

bool ZipExtractor::open(const std::string& path)
{
    close();
    _path = path;
    _error.clear();
    _archive = unzOpen64(path.c_str());
    if (!_archive) {
        _error = "not a zip archive";
        gx::log("ZipExtractor: cannot open %s as a zip archive", path.c_str());
        return false;
    }
    unz_global_info64 global;
    // A failure here only drops the log line; extractInto reads the same record again and refuses
    // the package then.
    if (unzGetGlobalInfo64(archive(_archive), &global) == UNZ_OK)
        gx::log("%lu  entries in the zip file", static_cast<unsigned long>(global.number_entry));
    return true;
}

bool ZipExtractor::extractAll(const std::string& destinationFolder)
{
    _error.clear();
    if (!_archive)
        return fail("no archive is open");
    std::string target = destinationFolder;
    // "a/b//" becomes "a/b", which the split below needs to find a non-empty last part. A lone "/"
    // is kept and refused next.
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    if (target.empty() || target == "/")
        return fail("no destination folder");
    const size_t slash = target.rfind('/');
    // "/data/L1" splits into "/data" and "L1", "/L1" into "/" and "L1", and a bare "L1" gets the
    // current folder as its parent.
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    // A private folder beside the destination, so that placing it is a
    // rename within one file system.
    std::string temporary = workFolderTemplate(parent, base, WorkFolder::Part);
    // mkdtemp replaces the X characters inside the string, so from here on temporary holds the
    // real name.
    if (!::mkdtemp(temporary.data()))
        return fail("cannot make a folder in " + parent + ": " + std::strerror(errno));
    // Held while it is filled (and, once in place, as the lesson folder), so
    // that a sweep of leftovers by another run of the application passes it
    // by.
    const host::EntryHold hold(temporary);

    std::uint64_t files = 0;
    // extractInto has already recorded and logged its reason, so only the partly filled folder is
    // left to remove.
    if (!extractInto(temporary, &files)) {
        removeTree(temporary);
        return false;
    }
    if (files == 0) {
        removeTree(temporary);
        return fail("it holds no file at its root");
    }

    // Into place: a plain rename when there is no older copy, else an
    // exchange with it, whose old contents then go.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange this name belongs to the older copy, so it is the old contents that
        // are deleted.
        removeTree(temporary);
        return true;
    }
    // errno comes from whichever rename failed last, so a file system lacking only the exchange
    // arrives here too.
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without those renames: the older copy steps aside
        // first and comes back when the new one cannot take its place.
        struct stat existing;
        if (::lstat(target.c_str(), &existing) != 0) {
            if (::rename(temporary.c_str(), target.c_str()) == 0)
                return true;
        } else {
            std::string aside = workFolderTemplate(parent, base, WorkFolder::Old);
            // mkdtemp reserves an unused name as an empty folder, which rename may replace with
            // the older lesson folder.
            if (::mkdtemp(aside.data()) && ::rename(target.c_str(), aside.c_str()) == 0) {
                if (::rename(temporary.c_str(), target.c_str()) == 0) {
                    removeTree(aside);
                    return true;
                }
                // Kept across the rename that puts the older copy back, so the message tells why
                // the new copy could not be placed.
                const int error = errno;
                ::rename(aside.c_str(), target.c_str());
                errno = error;
            }
        }
    }
    // Composed before removeTree, whose own system calls may change errno.
    const std::string reason = std::string("cannot put the lesson folder in place: ") + std::strerror(errno);
    removeTree(temporary);
    return fail(reason);
}

bool ZipExtractor::extractInto(const std::string& folder, std::uint64_t* filesWritten)
{
    unzFile zip = archive(_archive);
    unz_global_info64 global;
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return fail("its table of contents cannot be read");
    if (global.number_entry > _limits.maxEntries)
        return fail("it holds " + std::to_string(global.number_entry) + " entries, more than " +
                    std::to_string(_limits.maxEntries));

    std::vector<char> buffer(kBufferSize);
    std::uint64_t entries = 0;
    std::uint64_t total = 0;
    int step = unzGoToFirstFile(zip);
    while (step == UNZ_OK) {
        // The walk keeps its own count, so the cap does not depend on the number the archive
        // declares.
        if (++entries > _limits.maxEntries)
            return fail("it holds more than " + std::to_string(_limits.maxEntries) + " entries");
        unz_file_info64 info;
        // The first call only fetches the name's length; the second fills a buffer of that size
        // plus a terminating zero.
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail("an entry's header cannot be read");
        std::vector<char> rawName(info.size_filename + 1, '\0');
        if (unzGetCurrentFileInfo64(zip, &info, rawName.data(), static_cast<uLong>(rawName.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return fail("an entry's header cannot be read");
        // Built with the explicit length, so a zero byte inside the name survives and refusedName
        // rejects it as a control character.
        const std::string name(rawName.data(), info.size_filename);
        // Names and links are judged before the slash test, so even an entry that would be skipped
        // can refuse the package.
        const std::string refused = refusedName(name);
        if (!refused.empty())
            return fail(refused);
        if (isLink(info))
            return fail("the entry \"" + name + "\" is a link");

        // Folders and the files in them are not part of a flat package.
        if (name.find('/') == std::string::npos) {
            if (info.uncompressed_size > _limits.maxFileSize)
                return fail("\"" + name + "\" is larger than " + std::to_string(_limits.maxFileSize) + " bytes");
            // Dividing avoids overflowing a product. At the default 200, a file of 4194304 bytes
            // gives 20971, so 20000 compressed bytes are refused and 20971 pass. A maxRatio of 0
            // turns the check off and also keeps the division from running.
            if (_limits.maxRatio > 0 && info.uncompressed_size > _limits.ratioFloor &&
                info.uncompressed_size / _limits.maxRatio > info.compressed_size)
                return fail("\"" + name + "\" is compressed more than " + std::to_string(_limits.maxRatio) +
                            " to 1");
            // The subtraction cannot wrap: total grows only by sizes that passed this test. With
            // 500 MiB written of 512, a file of up to 12 MiB still fits.
            if (info.uncompressed_size > _limits.maxTotalSize - total)
                return fail("its files together are larger than " + std::to_string(_limits.maxTotalSize) + " bytes");

            const int opened = _password.empty() ? unzOpenCurrentFile(zip)
                                                 : unzOpenCurrentFilePassword(zip, _password.c_str());
            if (opened != UNZ_OK)
                return fail("the entry \"" + name + "\" cannot be opened");
            const std::string path = folder + "/" + name;
            // The folder started empty, so with O_EXCL an EEXIST means that an earlier entry
            // already used the name.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                const int error = errno;
                unzCloseCurrentFile(zip);
                return fail(error == EEXIST ? "the entry \"" + name + "\" appears twice"
                                            : "cannot write \"" + name + "\": " + std::strerror(error));
            }
            std::uint64_t written = 0;
            int n = 0;
            bool wrote = true;
            while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
                written += static_cast<std::uint64_t>(n);
                // Tested before writing, so no more bytes reach the disk than the header declared
                // and the limits above allowed.
                if (written > info.uncompressed_size) {
                    wrote = false;
                    break;
                }
                if (!writeAll(fd, buffer.data(), static_cast<size_t>(n))) {
                    const int error = errno;
                    ::close(fd);
                    unzCloseCurrentFile(zip);
                    return fail("cannot write \"" + name + "\": " + std::strerror(error));
                }
            }
            // Both are closed before any result is judged, so the failure returns below leak
            // neither the descriptor nor the open entry.
            const bool closed = ::close(fd) == 0;
            const int entryEnd = unzCloseCurrentFile(zip);
            if (n < 0)
                return fail("the data of \"" + name + "\" is damaged");
            // Comes before the checksum result, because minizip compares checksums only for an
            // entry that was read to its end.
            if (!wrote || written != info.uncompressed_size)
                return fail("\"" + name + "\" does not have the size its header gives");
            if (entryEnd == UNZ_CRCERROR)
                return fail("the checksum of \"" + name + "\" is wrong");
            if (entryEnd != UNZ_OK || !closed)
                return fail("cannot finish \"" + name + "\"");
            total += written;
            ++*filesWritten;
        }
        step = unzGoToNextFile(zip);
    }
    // The loop stops at any status other than UNZ_OK; only the end-of-list one means that every
    // entry was visited.
    if (step != UNZ_END_OF_LIST_OF_FILE)
        return fail("its table of contents is damaged");
    return true;
}
