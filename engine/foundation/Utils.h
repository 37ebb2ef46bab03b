// Small utilities: powers of two, byte order, a bounded atof and the time of
// day.
#pragma once

#include <cstdint>

namespace gx {

// The smallest power of two at or above `value`; 0 gives 0. Values above
// 2^31 give 0.
unsigned int nextPowerOfTwo(unsigned int value);

// True when value is a positive power of two.
constexpr bool isPowerOfTwo(std::int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

// Unsigned integers read from bytes, most or least significant byte first.
inline std::uint16_t readBigEndian16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t readBigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}
inline std::uint16_t readLittleEndian16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t readLittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

namespace utils {

// C atof with the fraction limited to 7 digits: at most 255 characters are
// read and digits after the 7th one behind the first '.' are dropped, so
// "0.123456789" reads as 0.1234567. An exponent suffix is kept
// ("1.19209290e-07" reads as 1.1920929e-07). A null pointer gives 0.
double atof(const char* str);

// C atoi with a defined result for every text: numbers beyond the int range
// saturate; every text within it reads exactly as atoi reads it. A null
// pointer gives 0.
int atoi(const char* str);

// Wall-clock time of day in milliseconds since the epoch.
int64_t getTimeInMilliseconds();

}  // namespace utils
}  // namespace gx
