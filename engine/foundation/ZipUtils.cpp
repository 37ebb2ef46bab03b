#include "foundation/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "foundation/Utils.h"

namespace gx {

namespace {

// 15 window bits, plus 32: zlib and gzip headers are both accepted.
constexpr int kWindowBitsAutoDetect = 15 + 32;

// Inflates into a malloc'ed buffer that starts at hint bytes and doubles up
// to cap. Returns Z_OK with the buffer and its length, or a zlib error code
// with nothing allocated.
int inflateInto(const unsigned char* in, std::int64_t inLength, unsigned char** out, std::int64_t* outLength,
                std::int64_t hint, std::int64_t cap)
{
    std::int64_t bufferSize = std::min(std::max<std::int64_t>(hint, 1), cap);
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize)));
    if (buffer == nullptr) return Z_MEM_ERROR;

    z_stream stream{};
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    int err = inflateInit2(&stream, kWindowBitsAutoDetect);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }

    // Once the buffer has reached the cap, inflate runs once more into a
    // one-byte spill: a stream that ends exactly at the cap still succeeds,
    // one that writes the spill byte is too long.
    unsigned char spill = 0;
    bool spilling = false;
    for (;;) {
        err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            err = (spilling && stream.avail_out == 0) ? Z_BUF_ERROR : Z_OK;
            break;
        }
        if (err == Z_NEED_DICT) {
            err = Z_DATA_ERROR;
            break;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) break;  // data, memory or stream error

        if (spilling || stream.avail_out != 0) {
            // Either the output goes past the cap, or room was left and all
            // input is used up before the end of the stream: it was cut short.
            err = Z_BUF_ERROR;
            break;
        }
        if (bufferSize >= cap) {
            spilling = true;
            stream.next_out = &spill;
            stream.avail_out = 1;
            continue;
        }
        const std::int64_t newSize = std::min(bufferSize * 2, cap);
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, static_cast<size_t>(newSize)));
        if (grown == nullptr) {
            err = Z_MEM_ERROR;
            break;
        }
        buffer = grown;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(newSize - bufferSize);
        bufferSize = newSize;
    }

    const std::int64_t produced = spilling ? bufferSize : bufferSize - std::int64_t(stream.avail_out);
    inflateEnd(&stream);
    if (err != Z_OK) {
        std::free(buffer);
        return err;
    }
    *out = buffer;
    *outLength = produced;
    return Z_OK;
}

}  // namespace

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, std::int64_t length)
{
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isGXZBuffer(const unsigned char* buffer, std::int64_t length)
{
    return buffer != nullptr && length >= GXZ_HEADER_SIZE && buffer[0] == 'G' && buffer[1] == 'X' &&
           buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

std::int64_t ZipUtils::inflateMemory(const unsigned char* in, std::int64_t inLength, unsigned char** out)
{
    return inflateMemorySized(in, inLength, out, DEFAULT_INFLATE_HINT);
}

std::int64_t ZipUtils::inflateMemorySized(const unsigned char* in, std::int64_t inLength, unsigned char** out,
                                          std::int64_t outLengthHint, std::int64_t maxOutLength)
{
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr || inLength <= 0 || std::uint64_t(inLength) > std::numeric_limits<uInt>::max()) return 0;

    const std::int64_t cap = std::min(maxOutLength, MAX_INFLATED_SIZE);
    if (cap <= 0) return 0;

    unsigned char* buffer = nullptr;
    std::int64_t length = 0;
    if (inflateInto(in, inLength, &buffer, &length, outLengthHint, cap) != Z_OK) return 0;
    if (length == 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return length;
}

std::int64_t ZipUtils::inflateGXZBuffer(const unsigned char* buffer, std::int64_t length, unsigned char** out)
{
    if (out == nullptr) return -1;
    *out = nullptr;
    if (buffer == nullptr || length < GXZ_HEADER_SIZE) return -1;
    if (buffer[0] != 'G' || buffer[1] != 'X') return -1;

    // Only the plain container is readable; the enciphered "GXZp" one and
    // unknown signatures fail.
    if (buffer[2] != 'Z' || buffer[3] != '!') return -1;
    const std::uint16_t compressionType = readBigEndian16(buffer + 4);
    const std::uint16_t version = readBigEndian16(buffer + 6);
    if (compressionType != 0 || version > GXZ_MAX_VERSION) return -1;

    const std::int64_t expected = readBigEndian32(buffer + 12);
    const std::int64_t payloadLength = length - GXZ_HEADER_SIZE;
    if (expected == 0 || expected > MAX_INFLATED_SIZE) return -1;
    if (std::uint64_t(payloadLength) > std::numeric_limits<uLong>::max()) return -1;
    if (expected > payloadLength * kDeflateMaxRatio) return -1;  // the header lies

    auto* result = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(expected)));
    if (result == nullptr) return -1;

    uLongf produced = static_cast<uLongf>(expected);
    const int err = uncompress(result, &produced, buffer + GXZ_HEADER_SIZE, static_cast<uLong>(payloadLength));
    if (err != Z_OK || std::int64_t(produced) != expected) {
        std::free(result);
        return -1;
    }
    *out = result;
    return expected;
}

}  // namespace gx
