/*
 * Checks the texts shown about updates and the comparisons that tell whether a status has changed.
 * An UpdateAvailability yields a menu row when a version is offered and nothing otherwise, and
 * lastCheckLine() words the time of the last check for a locale and zone. The current time is
 * passed in as an argument, so the results do not depend on when the test runs.
 */
#include "core/update_status.h"

#include "engine/iso_date.h"

#include <gtest/gtest.h>

namespace panefit {
namespace {

// A text that cannot be parsed is recorded as a failure, and a default time is returned so that
// the test goes on without an exception.
WallTime at(const char* iso)
{
    auto t = isoDate::parse(iso);
    EXPECT_TRUE(t.has_value()) << iso;
    return t.value_or(WallTime{});
}

// ICU's English time format puts a narrow no-break space before the day period.
constexpr const char* pm = "\u202FPM";

TEST(UpdateAvailability, MenuRowOnlyForAnOfferedVersion)
{
    EXPECT_EQ(UpdateAvailability::unknown().menuRow(), std::nullopt);
    EXPECT_EQ(UpdateAvailability::upToDate().menuRow(), std::nullopt);
    auto row = UpdateAvailability::available("2.4").menuRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "v2.4 Available");
    EXPECT_EQ(row->subtitle, "Click to learn more\u2026");
    // The version text is used as it stands, even when it already starts with "v".
    EXPECT_EQ(UpdateAvailability::available("v3").menuRow()->title, "vv3 Available");
}

TEST(UpdateAvailability, EqualityComparesVersionTextsExactly)
{
    EXPECT_EQ(UpdateAvailability::available("2.4"), UpdateAvailability::available("2.4"));
    // Versions are compared as text and not by number, so "2.4" and "2.4.0" differ.
    EXPECT_NE(UpdateAvailability::available("2.4"), UpdateAvailability::available("2.4.0"));
    EXPECT_NE(UpdateAvailability::unknown(), UpdateAvailability::upToDate());
    EXPECT_EQ(UpdateAvailability(), UpdateAvailability::unknown());
}

TEST(UpdateStatus, DefaultsAndEveryFieldCounts)
{
    UpdateStatus status;
    EXPECT_EQ(status.availability, UpdateAvailability::unknown());
    EXPECT_FALSE(status.checking);
    EXPECT_FALSE(status.failed);
    EXPECT_FALSE(status.lastChecked);
    EXPECT_FALSE(status.canUpdate);

    UpdateStatus checkedAgain = status;
    checkedAgain.lastChecked = at("2026-03-05T12:00:00Z");
    EXPECT_NE(status, checkedAgain); // a check that changed nothing else is still news
}

// Times are kept as text and parsed in the test body, where a bad one is reported with its case. A
// date of nullopt stands for never checked.
struct LineCase {
    // Becomes part of the test's name, so it has to be unique and free of spaces and dashes.
    const char* name;
    std::optional<const char*> date;
    const char* now;
    LocalCalendar calendar;
    std::string expected;
};

class LastCheckLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LastCheckLine, Reads)
{
    const LineCase& c = GetParam();
    std::optional<WallTime> date;
    if (c.date)
        date = at(*c.date);
    EXPECT_EQ(UpdateAvailability::lastCheckLine(date, at(c.now), c.calendar), c.expected);
}

const LocalCalendar newYork{"en_US", "America/New_York"};
const LocalCalendar berlin{"de_DE", "Europe/Berlin"};

// New York is five hours behind UTC on these days, so 20:07Z reads 3:07 in the afternoon; Berlin
// is one ahead, so 14:07Z reads 15:07. A check dated after the present gets its date, as an old
// one does. The German locale changes the clock format, while the words stay English.
INSTANTIATE_TEST_SUITE_P(
    Cases, LastCheckLine,
    ::testing::Values(
        LineCase{"never", std::nullopt, "2026-03-05T12:00:00Z", newYork, "Never checked"},
        LineCase{"earlierToday", "2026-03-05T20:07:00Z", "2026-03-05T23:00:00Z", newYork,
                 std::string("Last check: Today, 3:07") + pm},
        // 23:59 and 00:01 local time: the UTC dates are the same day, the local ones are not.
        LineCase{"justBeforeMidnight", "2026-03-06T04:59:00Z", "2026-03-06T05:01:00Z", newYork,
                 std::string("Last check: Yesterday, 11:59") + pm},
        LineCase{"twoDaysAgo", "2026-03-03T20:07:00Z", "2026-03-05T20:00:00Z", newYork,
                 std::string("Last check: Mar 3, 3:07") + pm},
        LineCase{"clockSetBack", "2026-03-07T20:07:00Z", "2026-03-05T20:00:00Z", newYork,
                 std::string("Last check: Mar 7, 3:07") + pm},
        LineCase{"twentyFourHourLocale", "2026-03-05T14:07:00Z", "2026-03-05T20:00:00Z", berlin,
                 "Last check: Today, 15:07"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace panefit
