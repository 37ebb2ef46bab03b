// Small utilities: powers of two, a bounded atof and the time of day.
#pragma once

#include <cstdint>

namespace gx {

// The smallest power of two at or above `value`; 0 gives 0. Values above
// 2^31 give 0.
unsigned int nextPowerOfTwo(unsigned int value);

namespace utils {

// C atof with the fraction limited to 7 digits: at most 255 characters are
// read and digits after the 7th one behind the first '.' are dropped, so
// "0.123456789" reads as 0.1234567. An exponent suffix is kept
// ("1.19209290e-07" reads as 1.1920929e-07). A null pointer gives 0.
double atof(const char* str);

// Wall-clock time of day in milliseconds since the epoch.
int64_t getTimeInMilliseconds();

}  // namespace utils
}  // namespace gx
