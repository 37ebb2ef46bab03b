// Compressed byte buffers: zlib and gzip streams, and the GXZ texture
// container.
#pragma once

#include <cstdint>

namespace gx {

// Deflate never expands more than 1032:1 (258 bytes from 2 bits), so n
// bytes of a deflate stream hold at most n * 1032 bytes.
constexpr std::int64_t kDeflateMaxRatio = 1032;

// Static helpers that turn compressed buffers into plain ones. Every output
// buffer is allocated with malloc and belongs to the caller, who frees it with
// free or hands it to a gx::Data. A result of 0 (inflateMemory) or -1
// (inflateGXZBuffer) always comes with a null output: nothing to free.
//
// The input may come from downloaded files, so nothing in it is trusted: the
// output never grows beyond MAX_INFLATED_SIZE, a stream that ends early fails,
// and a GXZ header whose length does not match its payload fails.
class ZipUtils {
public:
    // The largest output any of these functions produces: enough for a
    // 4096 x 4096 RGBA8888 texture with all its mipmap levels and headers.
    static constexpr std::int64_t MAX_INFLATED_SIZE = 128 * 1024 * 1024;
    // The first output size inflateMemory tries.
    static constexpr std::int64_t DEFAULT_INFLATE_HINT = 256 * 1024;

    // A GXZ container: a 16-byte big-endian header, then a zlib stream.
    //   0  4  signature "GXZ!" (plain) or "GXZp" (enciphered, not readable)
    //   4  2  compression type, 0 = zlib
    //   6  2  version, at most GXZ_MAX_VERSION
    //   8  4  reserved
    //  12  4  uncompressed length
    static constexpr int GXZ_HEADER_SIZE = 16;
    static constexpr int GXZ_MAX_VERSION = 2;

    // True when length >= 2 and the buffer starts with 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, std::int64_t length);

    // True when length >= 16 and the buffer starts with "GXZ!" or "GXZp".
    static bool isGXZBuffer(const unsigned char* buffer, std::int64_t length);

    // Inflates a zlib or gzip stream (the header kind is detected). Returns
    // the output length and stores the new buffer in *out; on failure returns
    // 0 and stores null. A stream that inflates to nothing also gives 0 and
    // null.
    static std::int64_t inflateMemory(const unsigned char* in, std::int64_t inLength, unsigned char** out);

    // The same, starting with an output buffer of outLengthHint bytes that
    // doubles while the stream needs more room. The output may not exceed
    // maxOutLength (clamped to MAX_INFLATED_SIZE): a longer stream fails.
    static std::int64_t inflateMemorySized(const unsigned char* in, std::int64_t inLength, unsigned char** out,
                                           std::int64_t outLengthHint,
                                           std::int64_t maxOutLength = MAX_INFLATED_SIZE);

    // Unpacks a plain GXZ container. Returns the uncompressed length from the
    // header and stores the new buffer in *out, or returns -1 and stores null
    // when the header is bad, the length is 0, above MAX_INFLATED_SIZE or
    // beyond what the payload could hold, or the stream does not inflate to
    // exactly that length. Enciphered containers ("GXZp") are refused.
    static std::int64_t inflateGXZBuffer(const unsigned char* buffer, std::int64_t length, unsigned char** out);
};

}  // namespace gx
