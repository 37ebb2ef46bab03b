/*
 * Checks the number parsing, power-of-two rounding and millisecond clock of the foundation
 * utilities. Parsing and rounding run as parameterized tests, so a new case is one more row that
 * pairs an input with its expected result. The null pointer, the overlong text and the clock have
 * tests of their own.
 */
#include "foundation/Utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace utils_test {

struct AtofCase {
    const char* text;
    double expected;
};

class UtilsAtof : public ::testing::TestWithParam<AtofCase> {};

TEST_P(UtilsAtof, ReadsAtMostSevenFractionDigits)
{
    const AtofCase& c = GetParam();
    // Allows a difference of four units in the last place, so a result scaled by an exponent need
    // not match the literal bit for bit.
    EXPECT_DOUBLE_EQ(gx::utils::atof(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UtilsAtof,
    ::testing::Values(AtofCase{"3", 3.0}, AtofCase{"-2.5", -2.5}, AtofCase{"abc", 0.0}, AtofCase{"12abc", 12.0},
                      AtofCase{"", 0.0}, AtofCase{"  7.25", 7.25},
                      // fraction cut after seven digits
                      AtofCase{"0.123456789", 0.1234567}, AtofCase{"-0.99999999", -0.9999999},
                      AtofCase{"0.1234567", 0.1234567},
                      // exponents survive the cut
                      AtofCase{"1.19209290e-07", 1.1920929e-07}, AtofCase{"1.123456789E+2", 112.34567},
                      AtofCase{"1.5e3", 1500.0}, AtofCase{"2.5e-3xyz", 0.0025}));

TEST(UtilsAtofEdges, NullPointerIsZero)
{
    EXPECT_EQ(gx::utils::atof(nullptr), 0.0);
}

TEST(UtilsAtofEdges, ReadsOnly255Characters)
{
    // The text has 300 characters. Reading 255 of them leaves the 1 and 254 zeros, hence 1e254.
    std::string text = "1" + std::string(299, '0');  // 1e299
    EXPECT_DOUBLE_EQ(gx::utils::atof(text.c_str()), 1e254);
}

struct PowerCase {
    unsigned int value;
    unsigned int expected;
};

class NextPowerOfTwo : public ::testing::TestWithParam<PowerCase> {};

TEST_P(NextPowerOfTwo, IsTheSmallestPowerAtOrAbove)
{
    EXPECT_EQ(gx::nextPowerOfTwo(GetParam().value), GetParam().expected) << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Values, NextPowerOfTwo,
                         ::testing::Values(PowerCase{0, 0}, PowerCase{1, 1}, PowerCase{2, 2}, PowerCase{3, 4},
                                           PowerCase{64, 64}, PowerCase{65, 128}, PowerCase{1000, 1024},
                                           PowerCase{0x80000000u, 0x80000000u},
                                           // beyond the largest 32-bit power: wraps to 0
                                           PowerCase{0x80000001u, 0}));

TEST(UtilsTime, MillisecondsFollowTheWallClock)
{
    using namespace std::chrono;
    // Both bounds come from the system clock, cut to milliseconds. They are inclusive because all
    // three readings may fall into the same millisecond.
    const int64_t before = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t now = gx::utils::getTimeInMilliseconds();
    const int64_t after = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

}  // namespace utils_test
