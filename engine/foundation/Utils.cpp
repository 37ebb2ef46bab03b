/*
 * Rounds integers up to powers of two, parses numeric text with bounded results and reads the wall
 * clock; the functions share no state.
 */
#include "foundation/Utils.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/time.h>

namespace gx {

unsigned int nextPowerOfTwo(unsigned int value)
{
    // The shifts copy the highest set bit into every lower one: 5 becomes 4, then 7, and returns
    // 8. Subtracting first keeps 8 at 8, and 0 wraps to all ones and back to 0.
    unsigned int v = value - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

namespace utils {

int atoi(const char* str)
{
    if (str == nullptr)
        return 0;
    // strtoll itself saturates, so even text too long for 64 bits lands in the right branch below.
    const long long n = std::strtoll(str, nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

double atof(const char* str)
{
    if (str == nullptr) return 0.0;

    constexpr size_t kBufferSize = 256;
    constexpr size_t kMaxFractionDigits = 7;

    char buf[kBufferSize];
    std::strncpy(buf, str, kBufferSize - 1);
    buf[kBufferSize - 1] = '\0';

    // Keep at most 7 digits after the first '.', and whatever follows the
    // digit run (an exponent) so the magnitude stays right.
    if (char* dot = std::strchr(buf, '.')) {
        char* digits = dot + 1;
        size_t run = 0;
        while (std::isdigit(static_cast<unsigned char>(digits[run]))) ++run;
        if (run > kMaxFractionDigits) {
            char* rest = digits + run;
            std::memmove(digits + kMaxFractionDigits, rest, std::strlen(rest) + 1);
        }
    }
    return std::atof(buf);
}

int64_t getTimeInMilliseconds()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

}  // namespace utils
}  // namespace gx
