#include "foundation/Utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct AtofCase {
    const char* text;
    double expected;
};

class UtilsAtof : public ::testing::TestWithParam<AtofCase> {};

TEST_P(UtilsAtof, ReadsAtMostSevenFractionDigits)
{
    const AtofCase& c = GetParam();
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
    std::string text = "1" + std::string(299, '0');  // 1e299
    EXPECT_DOUBLE_EQ(gx::utils::atof(text.c_str()), 1e254);
}

}  // namespace
