#include "foundation/Base64.h"

#include <cstdio>
#include <cstdlib>

namespace gx {

namespace {

// The 6-bit value of a base64 digit, or -1 for any other byte.
int digitValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::int64_t base64Decode(const unsigned char* in, std::int64_t length, unsigned char** out)
{
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr || length < 0) length = 0;

    // Every four digits give three bytes. A padded tail fits too: two digits
    // and '=' make one byte (the extra one), three digits and '=' are four
    // characters, so length / 4 already counts room for their two bytes.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length / 4 * 3 + 1)));
    if (buffer == nullptr) return 0;

    std::int64_t written = 0;
    std::uint32_t accumulator = 0;
    int digits = 0;
    bool padded = false;
    for (std::int64_t i = 0; i < length; ++i) {
        if (in[i] == '=') {
            padded = true;
            break;
        }
        const int value = digitValue(in[i]);
        if (value < 0) continue;
        accumulator = (accumulator << 6) | std::uint32_t(value);
        if (++digits == 4) {
            buffer[written++] = static_cast<unsigned char>(accumulator >> 16);
            buffer[written++] = static_cast<unsigned char>(accumulator >> 8);
            buffer[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            digits = 0;
        }
    }

    bool failed = false;
    if (padded) {
        switch (digits) {
        case 1:
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing\n");
            failed = true;
            break;
        case 2:  // 12 bits: one byte
            buffer[written++] = static_cast<unsigned char>(accumulator >> 4);
            break;
        case 3:  // 18 bits: two bytes
            buffer[written++] = static_cast<unsigned char>(accumulator >> 10);
            buffer[written++] = static_cast<unsigned char>(accumulator >> 2);
            break;
        default:
            break;
        }
    }

    if (failed) {
        std::printf("Base64Utils: error decoding\n");
        std::fflush(stdout);
    }
    if (failed || written == 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return written;
}

}  // namespace gx
