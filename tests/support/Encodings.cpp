/*
 * Turns bytes into base64 text or into gzip or zlib data held in memory. Both compressed forms
 * share one helper and differ just in the window argument, where adding 16 makes zlib write a gzip
 * wrapper.
 */
#include "support/Encodings.h"

#include <zlib.h>

namespace gxtest {

namespace {

std::vector<uint8_t> deflateWithWindow(const std::vector<uint8_t>& bytes, int windowBits)
{
    z_stream zs{};
    deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The bound needs the initialised stream. With this much room a single finishing call can
    // compress everything, and the buffer is then cut to the bytes produced.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(bytes.size())) + 32);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

}  // namespace

std::string base64Of(const std::vector<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes count as 0 and their digits become '=': the single byte 0x4D gives "TQ==".
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> gzipOf(const std::vector<uint8_t>& bytes) { return deflateWithWindow(bytes, 15 + 16); }

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& bytes) { return deflateWithWindow(bytes, 15); }

}  // namespace gxtest
