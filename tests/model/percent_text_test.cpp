// The percent fields' text: fractions shown as whole percents, typed percents read back, in the C
// locale whatever the user's.

#include "model/percent_text.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace panefit::testing {
namespace {

// Halves round away from zero: 0.125 is 12.5 percent and shows 13, and -0.125 shows -13. The dash
// also stands for 1e300, which is finite but far too large to show as a percent.
TEST(PercentText, ShowsWholePercentsAndADashForWhatIsNoNumber)
{
    const struct {
        double fraction;
        const char* text;
    } cases[] = {{0.5, "50"},   {1, "100"}, {0, "0"},         {0.125, "13"},
                 {1.0 / 3, "33"}, {2.0 / 3, "67"}, {-0.125, "-13"},
                 {std::nan(""), "\u2013"}, {INFINITY, "\u2013"}, {1e300, "\u2013"}};
    for (const auto& c : cases)
        EXPECT_EQ(percentText(c.fraction), c.text) << c.fraction;
}

// Runs one table in both modes. "5%0" reads as 50, so 0.5, when percent signs are dropped, and is
// unreadable when they are not.
void expectReads(bool percentSigns)
{
    // Readable numbers are divided by 100 and clamped to 0 to 1, so 150 and 1e999 both give 1.
    // Hexadecimal is accepted: 0x32 is 50. Spaces, commas and doubled signs make the whole text
    // unreadable.
    const struct {
        const char* text;
        std::optional<double> fraction; // nothing: unreadable
        bool withSigns;                 // the reading holds only with the percent signs dropped
    } cases[] = {
        {"50", 0.5, false},        {"33.3", 0.333, false},  {"150", 1.0, false},
        {"-20", 0.0, false},       {"1e1", 0.1, false},     {"+25", 0.25, false},
        {"0x32", 0.5, false},      {"inf", 1.0, false},     {"-inf", 0.0, false},
        {"1e999", 1.0, false},     {"50.0", 0.5, false},    {"%50", 0.5, true},
        {"50%", 0.5, true},        {"5%0", 0.5, true},      {"nan", std::nullopt, false},
        {"-nan", std::nullopt, false}, {"NaN%", std::nullopt, false}, {"", std::nullopt, false},
        {" 50", std::nullopt, false},  {"50 ", std::nullopt, false},  {"50\t", std::nullopt, false},
        {"50,5", std::nullopt, false}, {"1,000", std::nullopt, false}, {"5O", std::nullopt, false},
        {"+-5", std::nullopt, false},  {"--5", std::nullopt, false},  {"%", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> read = readPercent(c.text, percentSigns);
        const std::optional<double> expected = c.withSigns && !percentSigns ? std::nullopt : c.fraction;
        // Must stop here on a mismatch, since the comparison below dereferences both values.
        ASSERT_EQ(read.has_value(), expected.has_value());
        if (expected) {
            EXPECT_DOUBLE_EQ(*read, *expected);
        }
    }
}

TEST(PercentText, ReadsTypedPercentsAsClampedFractions)
{
    SCOPED_TRACE("percent field");
    expectReads(true);
    SCOPED_TRACE("dimension field");
    expectReads(false);
}

TEST(PercentText, ReadsTheSameUnderAGermanLocale)
{
    // A decimal comma locale must not turn "33.3" unreadable, nor "33,3" readable.
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string the pointer refers
    // to.
    const std::string saved = old ? old : "C";
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // An unreadable result becomes -1 and fails the comparison without stopping, so the locale is
    // still restored below.
    EXPECT_THAT(readPercent("33.3", true).value_or(-1), ::testing::DoubleEq(0.333));
    EXPECT_EQ(readPercent("33,3", true), std::nullopt);
    EXPECT_EQ(percentText(0.5), "50");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
} // namespace panefit::testing
