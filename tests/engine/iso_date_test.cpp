/*
 * Checks that timestamps are written in UTC to the whole second and that only complete, existing
 * dates with a time and a zone are read.
 */
#include "engine/iso_date.h"

#include <gtest/gtest.h>

using namespace panefit;

TEST(IsoDate, FormatsWholeSecondsInUtcAndReadsBack)
{
    // The 900 ms are cut off, not rounded up to the next second, so reading the text back gives an
    // earlier time than t.
    WallTime t{std::chrono::seconds{1772355600} + std::chrono::milliseconds{900}};
    EXPECT_EQ(isoDate::format(t), "2026-03-01T09:00:00Z");
    EXPECT_EQ(isoDate::parse("2026-03-01T09:00:00Z"), WallTime{std::chrono::seconds{1772355600}});
}

TEST(IsoDate, ParsesOffsetsAndFractionsAndRejectsTheRest)
{
    const WallTime nine{std::chrono::seconds{1772355600}};
    // The offset is subtracted to get UTC: 10:30 less 1:30 is 09:00.
    EXPECT_EQ(isoDate::parse("2026-03-01T10:30:00+01:30"), nine);
    EXPECT_EQ(isoDate::parse("2026-03-01T09:00:00.250Z"), nine);
    for (const char* bad : {"", "2026-03-01", "2026-03-01T09:00:00", "2026-02-30T09:00:00Z", "2026-13-01T09:00:00Z",
                            "2026-03-01T09:00:00Zjunk", "2026-03-01 09:00:00Z", "yesterday",
                            // beyond what a nanosecond count in 64 bits can hold
                            "1600-01-01T00:00:00Z", "3000-01-01T00:00:00Z"})
        EXPECT_FALSE(isoDate::parse(bad).has_value()) << bad;
}
