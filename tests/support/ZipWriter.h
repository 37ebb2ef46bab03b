// Zip archives made by the tests and benchmarks, good or hostile: any entry
// name, links, stored or deflated data, and headers that lie about the size
// or checksum of their data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gxtest {

struct ZipEntry {
    // A file, deflated or stored.
    ZipEntry(std::string entryName, std::string data, bool deflated = true)
        : name(std::move(entryName)), bytes(std::move(data)), deflate(deflated)
    {
    }
    // A Unix symbolic link to `target`.
    static ZipEntry link(std::string entryName, std::string target)
    {
        ZipEntry entry(std::move(entryName), std::move(target), false);
        entry.isLink = true;
        return entry;
    }
    // A stored file whose header gives this size and checksum in place of
    // the data's (each only when given).
    static ZipEntry lying(std::string entryName, std::string data, std::optional<uint64_t> size,
                          std::optional<uint32_t> crc)
    {
        ZipEntry entry(std::move(entryName), std::move(data), false);
        entry.claimedSize = size;
        entry.claimedCrc = crc;
        return entry;
    }

    std::string name;
    std::string bytes;
    bool deflate = true;
    bool isLink = false;
    std::optional<uint64_t> claimedSize;
    std::optional<uint32_t> claimedCrc;
};

// Writes the archive; false when it cannot be written.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);
// The archive's bytes, made at `scratchPath` (which is removed again); empty
// when it cannot be written there.
std::vector<unsigned char> zipBytes(const std::vector<ZipEntry>& entries, const std::string& scratchPath);

}  // namespace gxtest
