/*
 * Packs the bytes of a file into a GXZ container in memory and puts the container on disk.
 * writeContainerFile reads the input whole, hands it to makeContainer, and writes the result under
 * a temporary name before renaming it over the output. makeContainer compresses to a place behind
 * a gap left for the header and fills in the header once zlib has succeeded. A failure is reported
 * by returning false, with a message for callers that passed an error string.
 */
#include "tools/gxz/GxzWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/ZipUtils.h"

namespace gxz {

namespace {

void setError(std::string* error, const std::string& message)
{
    if (error != nullptr) *error = message;
}

void putBigEndian16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

// The shifts put the most significant byte first whatever the byte order of the host: 0x00012345
// is stored as 00 01 23 45.
void putBigEndian32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        setError(error, "cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    out.clear();
    unsigned char chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        out.insert(out.end(), chunk, chunk + n);
        // Checked after every chunk, so an oversized file is refused with at most one 64 KiB chunk
        // beyond the limit held in memory.
        if (out.size() > size_t(gx::ZipUtils::MAX_INFLATED_SIZE)) {
            setError(error, path + " is larger than a container may hold");
            ok = false;
            break;
        }
        // A short read means either the end of the file or a failure, and only ferror tells them
        // apart.
        if (n < sizeof chunk) {
            if (std::ferror(file)) {
                setError(error, "cannot read " + path);
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool makeContainer(const unsigned char* data, size_t size, std::vector<unsigned char>& out, std::string* error,
                   int level)
{
    if (level < 1 || level > 9) {
        setError(error, "the compression level must be 1 to 9");
        return false;
    }
    if (data == nullptr || size == 0) {
        setError(error, "nothing to pack: the content is empty");
        return false;
    }
    if (size > size_t(gx::ZipUtils::MAX_INFLATED_SIZE)) {
        setError(error, "the content is larger than a container may hold");
        return false;
    }

    // compressBound gives the worst case for this size. compress2 then replaces compressedSize
    // with the length it really wrote, to which the container is cut below.
    uLongf compressedSize = compressBound(static_cast<uLong>(size));
    std::vector<unsigned char> container(size_t(gx::ZipUtils::GXZ_HEADER_SIZE) + compressedSize);
    const int err = compress2(container.data() + gx::ZipUtils::GXZ_HEADER_SIZE, &compressedSize, data,
                              static_cast<uLong>(size), level);
    if (err != Z_OK) {
        setError(error, std::string("zlib failed: ") + zError(err));
        return false;
    }
    container.resize(size_t(gx::ZipUtils::GXZ_HEADER_SIZE) + compressedSize);

    unsigned char* header = container.data();
    std::memcpy(header, "GXZ!", 4);
    putBigEndian16(header + 4, 0);  // zlib
    putBigEndian16(header + 6, VERSION);
    putBigEndian32(header + 8, 0);
    putBigEndian32(header + 12, static_cast<std::uint32_t>(size));
    // The caller's vector is touched only here, so it keeps its old content after a failure.
    out = std::move(container);
    return true;
}

bool writeContainerFile(const std::string& inputPath, const std::string& outputPath, std::string* error)
{
    std::vector<unsigned char> content;
    if (!readWholeFile(inputPath, content, error)) return false;

    std::vector<unsigned char> container;
    if (!makeContainer(content.data(), content.size(), container, error)) {
        if (error != nullptr) *error = inputPath + ": " + *error;
        return false;
    }

    const std::string temporary = outputPath + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        setError(error, "cannot create " + temporary + ": " + std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(container.data(), 1, container.size(), file) == container.size();
    // fclose flushes what is still buffered, so a full disk may show up only now. It runs before
    // the condition below so that the file is closed even when fwrite failed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        setError(error, "cannot write " + outputPath + ": " + std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace gxz
