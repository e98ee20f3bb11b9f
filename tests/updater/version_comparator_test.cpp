/*
 * Pins down the order versions::compare must give by running a table of older/newer pairs through
 * one parameterised test, with a second test for spellings that count as equal and for empty
 * strings.
 */
#include "updater/version_comparator.h"

#include <gtest/gtest.h>

namespace panefit {
namespace {

struct Order {
    // Used as the gtest case suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* older;
    const char* newer;
};

class VersionOrder : public ::testing::TestWithParam<Order> {};

TEST_P(VersionOrder, OlderBeforeNewer)
{
    const Order& o = GetParam();
    EXPECT_EQ(versions::compare(o.older, o.newer), -1);
    // The swapped call catches a comparison that is right in one direction only.
    EXPECT_EQ(versions::compare(o.newer, o.older), 1);
}

// Both values in the last row exceed 64 bits, so parsing into a built-in integer would break their
// order.
INSTANTIATE_TEST_SUITE_P(Cases, VersionOrder,
                         ::testing::Values(Order{"numbersNotText", "1.9", "1.10"},
                                         Order{"plainBuilds", "9", "10"},
                                         Order{"longerNumberWins", "1.0", "1.0.1"},
                                         Order{"preReleaseBeforeRelease", "1.0b2", "1.0"},
                                         Order{"betaNumbersCount", "1.0b2", "1.0b10"},
                                         Order{"alphaBeforeBeta", "2.0a1", "2.0b1"},
                                         Order{"preReleaseBeforeNextPoint", "1.0b1", "1.0.1"},
                                         Order{"majorOutweighsMinor", "1.99.99", "2"},
                                         Order{"hugeNumbersDoNotOverflow", "99999999999999999999", "100000000000000000000"}),
                         [](const ::testing::TestParamInfo<Order>& info) { return std::string(info.param.name); });

TEST(VersionComparator, SameVersionsInOtherSpellings)
{
    EXPECT_EQ(versions::compare("1.0", "1.0"), 0);
    // Components compare as whole numbers, not decimal fractions: 05 equals 5.
    EXPECT_EQ(versions::compare("1.05", "1.5"), 0);
    EXPECT_EQ(versions::compare("1-0", "1.0"), 0);
    EXPECT_EQ(versions::compare("1.0.", "1.0"), 0);
    EXPECT_EQ(versions::compare("", ""), 0);
    EXPECT_EQ(versions::compare("", "1"), -1);
}

} // namespace
} // namespace panefit
