// The pure texts of the General, Redoza Red and About panes: whole numbers from hand-edited
// values, days and tallies of the activity, and the About pane's lines and addresses.

#include "ui/settings/about/about_texts.h"
#include "ui/settings/tremor_log/activity_days.h"
#include "ui/settings/whole_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace panefit {
namespace {

using namespace std::chrono_literals;

// Checks functions that turn plain values into the texts of the settings panes, mostly through
// tables whose rows pair an input with the exact text expected. Moments are built from fixed
// seconds since 1970, and locales and calendars are passed in, so the expected days and times do
// not hang on the machine's clock. The activity tests build their entries with one helper and feed
// them to grouping, tally and size functions. Loops trace each row's name or version, so a failure
// says which case broke.
WallTime at(std::int64_t secondsSince1970) { return WallTime{std::chrono::seconds{secondsSince1970}}; }

// Converting a double outside the range of int is undefined in C++, so the value has to be limited
// before it is converted. Huge and infinite values stop at the nearest int limit, and not-a-number
// becomes 0. 2147483646.9 lies just below the upper limit and must still truncate to 2147483646,
// which shows the limit does not take effect too early.
TEST(WholeNumberTest, DropsTheFractionAndHoldsWhatNoIntCanHold)
{
    struct Row {
        const char* name;
        double value;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Row& row : {
             Row{"whole", 12.0, "12 px"},
             Row{"fraction dropped", 7.9, "7 px"},
             Row{"toward zero below zero", -7.9, "-7 px"},
             Row{"hand-edited huge", 1e300, "2147483647 px"},
             Row{"hand-edited huge below zero", -1e300, "-2147483648 px"},
             Row{"infinite", inf, "2147483647 px"},
             Row{"not a number", std::nan(""), "0 px"},
             Row{"just inside", 2147483646.9, "2147483646 px"},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pixelsText(row.value), QString::fromUtf8(row.text));
    }
}

// Fills every field the tests do not vary with fixed values; callers choose the moment, the action
// and, where order matters, the app.
ActivityEntry entry(WallTime date, std::string action, std::string app = "Terminal")
{
    return ActivityEntry{date, std::move(action), "Left Half", std::move(app), "bash", "Built-in Display", {}, {0, 0, 756, 949}, {}};
}

TEST(ActivityDaysTest, GroupsByTheLocalDayAcrossABerlinMidnight)
{
    const DatePattern day(u"EEE MMM d", LocalCalendar{"en_US", "Europe/Berlin"});
    // 2026-03-01 23:00:00Z is midnight in Berlin (UTC+1): the first minute of Monday there.
    const std::vector<ActivityEntry> newestFirst{
        entry(at(1772406000 + 60), "leftHalf", "A"), // 00:01 Mon
        entry(at(1772406000), "refused", "B"),       // 00:00 Mon
        entry(at(1772406000 - 1), "leftHalf", "C"),  // 23:59:59 Sun
        entry(at(1772406000 - 3600), "layout", "D"), // 23:00 Sun
    };
    const std::vector<ActivityDay> days = activityDays(newestFirst, day);
    // Must stop the test on a wrong count, since both days are indexed below.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, QStringLiteral("Mon Mar 2"));
    EXPECT_EQ(days[1].day, QStringLiteral("Sun Mar 1"));
    ASSERT_EQ(days[0].entries.size(), 2u);
    EXPECT_EQ(days[0].entries[0].app, "A");
    EXPECT_EQ(days[0].entries[1].app, "B");
    ASSERT_EQ(days[1].entries.size(), 2u);
    EXPECT_EQ(days[1].entries[0].app, "C");

    // In UTC the same four moments fall on one day.
    EXPECT_EQ(activityDays(newestFirst, DatePattern(u"EEE MMM d", LocalCalendar{"en_US", "UTC"})).size(), 1u);
    // The same weekday, month and day in another year (Sunday 1 March 2020) share a card.
    const std::vector<ActivityDay> years = activityDays({entry(at(1772406000 - 7200), "leftHalf"), entry(at(1583053200), "leftHalf")}, day);
    // The pattern has no year, so 22:00 on 1 March 2026 and 10:00 on 1 March 2020, Berlin time,
    // both read "Sun Mar 1".
    EXPECT_EQ(years.size(), 1u);
}

// An action counts as a refusal when it is exactly "refused", case included; the other actions
// here count as moves. Four actions with one refusal give "3 moves, 1 refused". The refusal part
// is left out at zero, while the moves part stays even as "0 moves".
TEST(ActivityDaysTest, TallyCountsRefusalsApartAndLayoutPanesAsMoves)
{
    const WallTime t = at(1772406000);
    struct Row {
        const char* name;
        std::vector<std::string> actions;
        const char* tally;
    };
    for (const Row& row : {
             Row{"one move", {"leftHalf"}, "1 move"},
             Row{"moves and a refusal", {"leftHalf", "refused", "maximize", "center"}, "3 moves, 1 refused"},
             Row{"only refusals", {"refused", "refused"}, "0 moves, 2 refused"},
             Row{"a placed layout pane is a move", {"layout"}, "1 move"},
             Row{"an action that only resembles a refusal", {"Refused"}, "1 move"},
         }) {
        SCOPED_TRACE(row.name);
        std::vector<ActivityEntry> entries;
        for (const std::string& a : row.actions)
            entries.push_back(entry(t, a));
        EXPECT_EQ(dayTally(entries), QString::fromUtf8(row.tally));
    }
}

// Width and height are cut and limited separately: 640.6 by 399.9 gives 640×399, and 1e300 by
// -1e300 gives the two int limits, with the negative height kept as it is.
TEST(ActivityDaysTest, SizeTextDropsFractionsAndHoldsHandEditedSizes)
{
    ActivityEntry e = entry(at(0), "leftHalf");
    e.to = {0, 0, 640.6, 399.9};
    EXPECT_EQ(sizeText(e), QStringLiteral("640×399 on Built-in Display"));
    e.to = {0, 0, 1e300, -1e300};
    EXPECT_EQ(sizeText(e), QStringLiteral("2147483647×-2147483648 on Built-in Display"));
}

// An empty version and an empty build each show as 0, while the revision is printed as given, even
// when it is "unknown".
TEST(AboutTextsTest, VersionLineNamesVersionBuildAndRevision)
{
    EXPECT_EQ(about::versionLine("2.3", "118", "unknown"), QStringLiteral("v2.3 (118) · unknown"));
    EXPECT_EQ(about::versionLine("", "", "1a2b3c4"), QStringLiteral("v0 (0) · 1a2b3c4"));
}

// The second line follows an order of precedence: a running check hides an earlier failure, a
// failure hides the time of the last check, and without either the last check or "Never checked"
// is shown. The first line says "up to date" only when that is the availability and no check is
// running; a failure alone does not change it.
TEST(AboutTextsTest, StatusLinesFollowCheckingAvailabilityAndFailure)
{
    const LocalCalendar berlin{"en_US", "Europe/Berlin"};
    const WallTime now = at(1772355600); // 2026-03-01 10:00 in Berlin
    struct Row {
        const char* name;
        UpdateStatus status;
        const char* first;
        const char* second;
    };
    auto status = [&](UpdateAvailability a, bool checking, bool failed, std::optional<WallTime> last) {
        UpdateStatus s;
        s.availability = std::move(a);
        s.checking = checking;
        s.failed = failed;
        s.lastChecked = last;
        return s;
    };
    // Two hours before 10:00 in Berlin is 8:00 the same day, hence "Today, 8:00"; the expected
    // text has a narrow no-break space (U+202F) before AM.
    const auto earlier = std::optional<WallTime>(now - 2h);
    for (const Row& row : {
             Row{"checking", status(UpdateAvailability::upToDate(), true, true, earlier), "Running v2.3", "Checking…"},
             Row{"up to date", status(UpdateAvailability::upToDate(), false, false, earlier), "v2.3 is up to date.",
                 "Last check: Today, 8:00\u202FAM"},
             Row{"up to date, then a failure", status(UpdateAvailability::upToDate(), false, true, earlier),
                 "v2.3 is up to date.", "The update server could not be reached."},
             Row{"offered", status(UpdateAvailability::available("2.4"), false, false, std::nullopt), "Running v2.3",
                 "Never checked"},
             Row{"unknown after a failure", status(UpdateAvailability::unknown(), false, true, std::nullopt), "Running v2.3",
                 "The update server could not be reached."},
         }) {
        SCOPED_TRACE(row.name);
        const about::StatusLines lines = about::statusLines(row.status, "2.3", now, berlin);
        EXPECT_EQ(lines.first, QString::fromUtf8(row.first));
        EXPECT_EQ(lines.second, QString::fromUtf8(row.second));
    }
}

// The accepted versions use ASCII letters, digits, dots, hyphens and plus signs. A slash would add
// path segments, "?" would start a query and "#" a fragment, so these yield no page, as do an
// empty version, a space, a percent sign and a full-width digit.
TEST(AboutTextsTest, ReleaseNotesOnlyForVersionsThatCannotInjectAPathOrQuery)
{
    struct Row {
        const char* version;
        const char* page; // nullptr: no link
    };
    for (const Row& row : {
             Row{"2.4", "https://panefit.marrowkit.com/release-notes/Panefit-2.4.html"},
             Row{"2.4.0-beta.1+build-7", "https://panefit.marrowkit.com/release-notes/Panefit-2.4.0-beta.1+build-7.html"},
             Row{"v2.4", "https://panefit.marrowkit.com/release-notes/Panefit-v2.4.html"},
             Row{"", nullptr},
             Row{"2.4/../../admin", nullptr},
             Row{"2.4?x=1", nullptr},
             Row{"2.4#top", nullptr},
             Row{"2.4 beta", nullptr},
             Row{"2.4%2F..", nullptr},
             Row{"２.4", nullptr},
         }) {
        SCOPED_TRACE(row.version);
        const std::optional<QUrl> page = about::releaseNotesPage(row.version);
        if (!row.page) {
            EXPECT_FALSE(page.has_value());
            // Skips the checks below, which dereference the page.
            continue;
        }
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->toString(), QString::fromUtf8(row.page));
        // Compares the parsed path too, so a version that the URL parser split or changed would
        // show up here even if the printed address looked right.
        EXPECT_EQ(page->path(), QStringLiteral("/release-notes/Panefit-") + QString::fromUtf8(row.version) + ".html");
        EXPECT_TRUE(page->query().isEmpty());
    }
}

// The home must match whole path components: "/home/user2" begins with the text "/home/u" but lies
// outside it. A trailing slash on the home makes no difference. An empty, relative or root home
// leaves the path unchanged; with root as home, every absolute path would otherwise gain a tilde.
TEST(AboutTextsTest, HomeIsWrittenAsTildeOnlyForItselfAndWhatLiesInside)
{
    struct Row {
        const char* name;
        const char* path;
        const char* home;
        const char* shown;
    };
    for (const Row& row : {
             Row{"inside", "/home/u/.local/share/Panefit", "/home/u", "~/.local/share/Panefit"},
             Row{"home itself", "/home/u", "/home/u", "~"},
             Row{"a home with a trailing slash", "/home/u/data", "/home/u/", "~/data"},
             Row{"a sibling that shares the prefix", "/home/user2/Panefit", "/home/u", "/home/user2/Panefit"},
             Row{"outside", "/srv/panefit", "/home/u", "/srv/panefit"},
             Row{"no home", "/home/u/Panefit", "", "/home/u/Panefit"},
             Row{"a relative home", "u/Panefit", "u", "u/Panefit"},
             Row{"root as home", "/srv/panefit", "/", "/srv/panefit"},
         }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(about::homeRelativePath(QString::fromUtf8(row.path), QString::fromUtf8(row.home)), QString::fromUtf8(row.shown));
    }
}

// The day is taken in New York time whatever the locale, so two moments 1800 seconds apart fall on
// different dates. The locale changes the month's name but not the order of the parts: German
// still gives "März 1, 2025".
TEST(AboutTextsTest, ReleaseDayIsTheDayNewYorkSaw)
{
    // 2025-03-02T04:30Z is 23:30 on 1 March in New York, already 2 March in Berlin and in UTC.
    EXPECT_EQ(about::releaseDay(at(1740889800), "en_US"), QStringLiteral("Mar 1, 2025"));
    // 2025-03-02T05:00Z is midnight in New York: the next day there.
    EXPECT_EQ(about::releaseDay(at(1740891600), "en_US"), QStringLiteral("Mar 2, 2025"));
    // Month names follow the locale.
    EXPECT_EQ(about::releaseDay(at(1740889800), "de_DE"), QStringLiteral("März 1, 2025"));
}

} // namespace
} // namespace panefit
