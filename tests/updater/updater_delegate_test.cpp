/*
 * Drives an UpdaterDelegate on a virtual clock and checks its update choice, its state changes and
 * the events it records. The fixture turns each onChange call into a line of text, so a test can
 * compare the order of changes as well as the final state. Results reported to the delegate take
 * effect only once the virtual clock runs its queued work, while direct setters and the preview
 * act at once. The last test needs no fixture, as it reads static answers drawn from environment
 * variables.
 */
#include "updater/updater_delegate.h"

#include "platform/sim/virtual_time.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace panefit {
namespace {

// Only the build is required. With no display version the build stands in for it, so item("13") is
// shown as "13"; empty system bounds mean no limit.
AppcastItem item(std::string build, std::string display = {}, std::string minimum = {}, std::string maximum = {})
{
    AppcastItem i;
    // The build is moved from here, so the lines below must read i.versionString and not the
    // parameter.
    i.versionString = std::move(build);
    i.displayVersionString = display.empty() ? i.versionString : std::move(display);
    i.minimumSystemVersion = std::move(minimum);
    i.maximumSystemVersion = std::move(maximum);
    i.archiveURL = "https://example.org/" + i.versionString;
    return i;
}

class UpdaterDelegateTest : public ::testing::Test {
protected:
    // Declaration order matters: the recorder is built from home and time, and the delegate from
    // time and the recorder. Destruction runs in reverse, so neither outlives what it was given.
    testing::TempHome home;
    sim::VirtualTime time;
    FlightRecorder recorder{home.dataHome(), time};
    // The rows below show the roles of the two strings: 10 is the running build that an offer must
    // exceed, 12 the system version tested against an item's bounds.
    UpdaterDelegate delegate{time, time, recorder, "10", "12"};
    std::vector<std::string> changes;

    void SetUp() override
    {
        delegate.onChange = [this] {
            // Takes a snapshot of the whole state, not just the field that changed. A flag appears
            // only while set, so "dated unknown" means not checking, not failed, a known check
            // date and availability unknown.
            changes.push_back(std::string(delegate.checking() ? "checking " : "") + (delegate.failed() ? "failed " : "") +
                              (delegate.lastChecked() ? "dated " : "") + [&] {
                                  std::ostringstream s;
                                  s << delegate.availability();
                                  return s.str();
                              }());
        };
    }

    std::vector<std::pair<std::string, std::string>> events()
    {
        // Wait first, or the ledger could be read before pending events have reached it.
        recorder.waitUntilWritten();
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : recorder.ledger())
            out.emplace_back(e.kind, e.detail);
        return out;
    }
};

TEST_F(UpdaterDelegateTest, OffersTheNewestFittingBuildFirstInFeedOrder)
{
    struct Row {
        const char* name;
        std::vector<AppcastItem> items;
        std::optional<std::string> offered; // display version
    };
    // Builds decide, not display versions: build 9 shown as "99.0" loses to the running 10. On
    // system 12, build 14 with minimum 13 is passed over for build 12 with minimum 11. A maximum
    // of 12 still fits, so that bound is inclusive.
    const std::vector<Row> rows = {
        {"nothing newer, whatever it shows", {item("10", "9.9"), item("9", "99.0")}, std::nullopt},
        {"newest build wins", {item("11"), item("13"), item("12")}, "13"},
        {"equal builds: the earlier", {item("12", "first"), item("12", "second")}, "first"},
        {"too new a system needed", {item("14", "needs 13", "13"), item("12", "fits", "11")}, "fits"},
        {"too old a system allowed", {item("14", "up to 11", "", "11"), item("11", "fits", "", "12")}, "fits"},
        {"empty feed", {}, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto best = delegate.bestValidUpdate(Appcast{row.items});
        EXPECT_EQ(best ? std::optional(best->displayVersionString) : std::nullopt, row.offered) << row.name;
    }
}

TEST_F(UpdaterDelegateTest, FindingsChangeTheStateOnTheNextTurnOneCallPerField)
{
    delegate.setChecking(true);
    // Drops the entry made by setChecking, leaving only what the finding causes.
    changes.clear();
    delegate.didFindValidUpdate(item("12", "2.4"));
    EXPECT_TRUE(changes.empty());
    time.runUntilIdle();
    // Checking is cleared first, then the failed flag, the date and the availability. The second
    // entry repeats the first because the failed flag was already false, so a call is made even
    // when the value stays the same.
    EXPECT_EQ(changes, (std::vector<std::string>{"unknown", "unknown", "dated unknown", "dated available(2.4)"}));

    changes.clear();
    delegate.didNotFindUpdate();
    time.runUntilIdle();
    EXPECT_EQ(changes.back(), "dated upToDate");
    // The same four calls occur although checking and failed were already false.
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(events(), (std::vector<std::pair<std::string, std::string>>{
                            {"update-available", "offered 2.4 (12)"}, {"update-none", "no newer build on the feed"}}));
}

TEST_F(UpdaterDelegateTest, CycleEndsByCode)
{
    struct Row {
        std::optional<int> code;
        bool failedAfter;
        std::optional<std::pair<std::string, std::string>> recorded;
    };
    // A missing error and noUpdate both end the cycle silently. The two feed errors set failed and
    // discard the known availability; busy and badSignature are recorded but leave both alone.
    const std::vector<Row> rows = {
        {std::nullopt, false, std::nullopt},
        {UpdateError::noUpdate, false, std::nullopt},
        {UpdateError::feedUnreadable, true, std::pair<std::string, std::string>{"update-check-failed", "update error 1000"}},
        {UpdateError::feedNotLoaded, true, std::pair<std::string, std::string>{"update-check-failed", "update error 1002"}},
        {UpdateError::busy, false, std::pair<std::string, std::string>{"update-cycle-ended", "update error 4003"}},
        {UpdateError::badSignature, false, std::pair<std::string, std::string>{"update-cycle-ended", "update error 3001"}},
    };
    for (const Row& row : rows) {
        // All rows share one delegate, so state left by the previous row is reset here.
        delegate.setFailed(false);
        delegate.setAvailability(UpdateAvailability::available("2"));
        delegate.setChecking(true);
        // The ledger keeps growing across rows, so the check is on the increase, not on a total.
        const std::size_t before = events().size();
        delegate.didFinishUpdateCycle(row.code ? std::optional(UpdateError::make(*row.code)) : std::nullopt);
        time.runUntilIdle();
        EXPECT_FALSE(delegate.checking());
        EXPECT_EQ(delegate.failed(), row.failedAfter);
        EXPECT_EQ(delegate.availability(),
                  row.failedAfter ? UpdateAvailability::unknown() : UpdateAvailability::available("2"));
        const auto all = events();
        EXPECT_EQ(all.size(), before + (row.recorded ? 1 : 0));
        if (row.recorded) {
            EXPECT_EQ(all.back(), *row.recorded);
        }
    }
}

TEST_F(UpdaterDelegateTest, PreviewIgnoresFindingsButNotTheCycleEnd)
{
    delegate.previewAvailable("9.9");
    // No turn of the clock is needed here, and the preview sets a check date before the
    // availability.
    EXPECT_EQ(changes, (std::vector<std::string>{"dated unknown", "dated available(9.9)"}));
    delegate.didNotFindUpdate();
    delegate.didFindValidUpdate(item("12", "2.4"));
    // Runs whatever the two findings may have queued, so the check below would catch a late
    // overwrite of 9.9.
    time.runUntilIdle();
    EXPECT_EQ(delegate.availability(), UpdateAvailability::available("9.9"));
    delegate.setChecking(true);
    // A failed feed load still clears checking and replaces even the previewed version with
    // unknown.
    delegate.didFinishUpdateCycle(UpdateError::make(UpdateError::feedNotLoaded));
    time.runUntilIdle();
    EXPECT_FALSE(delegate.checking());
    EXPECT_TRUE(delegate.failed());
    EXPECT_EQ(delegate.availability(), UpdateAvailability::unknown());
}

TEST_F(UpdaterDelegateTest, SeedOnlyWhileNoDateIsKnown)
{
    const WallTime seed = time.now() - std::chrono::hours(5);
    delegate.seedLastChecked(seed);
    EXPECT_EQ(delegate.lastChecked(), seed);
    changes.clear();
    // A later date does not replace the first one, and the ignored call does not reach onChange.
    delegate.seedLastChecked(time.now());
    EXPECT_EQ(delegate.lastChecked(), seed);
    EXPECT_TRUE(changes.empty());
}

TEST(UpdaterDelegateEnvironment, TestFeedAndTestInstall)
{
    struct Row {
        const char* feed;
        const char* install;
        std::optional<std::string> expectedFeed;
        bool installs;
    };
    // The feed counts as present once the variable is set, even to an empty string. Installing
    // needs both a present feed and a value of exactly "1", so "true" and " 1" are refused.
    const std::vector<Row> rows = {
        {nullptr, "1", std::nullopt, false},
        {"", "1", "", true},
        {"http://127.0.0.1:1/feed", "1", "http://127.0.0.1:1/feed", true},
        {"http://127.0.0.1:1/feed", "true", "http://127.0.0.1:1/feed", false},
        {"http://127.0.0.1:1/feed", " 1", "http://127.0.0.1:1/feed", false},
        {"http://127.0.0.1:1/feed", nullptr, "http://127.0.0.1:1/feed", false},
    };
    for (const Row& row : rows) {
        // A null entry removes the variable, which differs from setting it empty; the final 1
        // overwrites the previous row's value.
        row.feed ? setenv("PANEFIT_UPDATE_TEST_FEED", row.feed, 1) : unsetenv("PANEFIT_UPDATE_TEST_FEED");
        row.install ? setenv("PANEFIT_UPDATE_TEST_INSTALL", row.install, 1) : unsetenv("PANEFIT_UPDATE_TEST_INSTALL");
        EXPECT_EQ(UpdaterDelegate::testFeedURL(), row.expectedFeed);
        EXPECT_EQ(UpdaterDelegate::testInstallsItself(), row.installs);
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit these
    // settings.
    unsetenv("PANEFIT_UPDATE_TEST_FEED");
    unsetenv("PANEFIT_UPDATE_TEST_INSTALL");
}

} // namespace
} // namespace panefit
