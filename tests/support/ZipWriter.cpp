/*
 * Writes entries to an archive one after another through minizip, and can hand the result back as
 * bytes. An entry that claims a size or checksum is written raw, because in that mode the caller
 * supplies both figures when the entry is closed. After the first failure the remaining writes are
 * skipped, but the archive is still closed.
 */
#include "support/ZipWriter.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>

#include "support/Files.h"

namespace gxtest {

namespace {

// "Version made by": Unix (3) in the high byte, zip 2.0 in the low one.
constexpr uLong kMadeOnUnix = (3u << 8) | 20u;

}  // namespace

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        const mode_t mode = entry.isLink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        // The upper 16 bits hold the Unix mode, which is how a reader tells a link from a file.
        info.external_fa = static_cast<uLong>(mode) << 16;
        const bool raw = entry.claimedSize || entry.claimedCrc;
        // Raw data is written exactly as given, so its method must be 0 (stored).
        const int method = raw || !entry.deflate ? 0 : Z_DEFLATED;
        ok = ok && zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                           Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                           Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.bytes.data(), static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        if (raw) {
            const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.bytes.data()),
                                    static_cast<uInt>(entry.bytes.size()));
            ok = ok && zipCloseFileInZipRaw64(zip, entry.claimedSize.value_or(entry.bytes.size()),
                                              entry.claimedCrc.value_or(crc)) == ZIP_OK;
        } else {
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
        }
    }
    // zipClose comes first so that a failed entry cannot short-circuit it and leave the file open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::vector<unsigned char> zipBytes(const std::vector<ZipEntry>& entries, const std::string& scratchPath)
{
    std::vector<unsigned char> bytes;
    if (writeZip(scratchPath, entries))
        bytes = fileBytes(scratchPath);
    // Runs after a failure too, since that can leave a partial file.
    std::remove(scratchPath.c_str());
    return bytes;
}

}  // namespace gxtest
