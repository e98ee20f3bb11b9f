// The tour's page rules: which pages a showing has, where it starts, and the also-running words.

#include "ui/tour/tour_page.h"

#include <gtest/gtest.h>

namespace panefit {
namespace {

using Pages = std::vector<TourPage>;

// The alsoRunning page slots in between the permission page and the shortcuts, so the two pages
// after it move one position along when the argument is true.
TEST(TourPageTest, TheAlsoRunningPageIsThereOnlyWhileAnotherWindowManagerRuns)
{
    EXPECT_EQ(tourPage::pagesFor(false),
              (Pages{TourPage::welcome, TourPage::accessibility, TourPage::shortcuts, TourPage::layouts}));
    EXPECT_EQ(tourPage::pagesFor(true), (Pages{TourPage::welcome, TourPage::accessibility, TourPage::alsoRunning,
                                                TourPage::shortcuts, TourPage::layouts}));
    // A raw value names a page, not a place in the list: 2 is alsoRunning even though position 2
    // of the four-page list is shortcuts. Values outside the five pages, such as 5 and -1, give
    // nothing.
    EXPECT_EQ(tourPage::fromRawValue(2), TourPage::alsoRunning);
    EXPECT_EQ(tourPage::fromRawValue(5), std::nullopt);
    EXPECT_EQ(tourPage::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(tourPage::kicker(TourPage::alsoRunning), "ALSO RUNNING");
    EXPECT_EQ(tourPage::stepName(TourPage::accessibility), "Permission");
}

TEST(TourPageTest, TheStartPageIsClampedIntoTheList)
{
    struct Row {
        const char* name;
        int start;
        std::size_t count;
        int index;
    };
    // clampedStart turns a requested position into an index below count: -3 becomes 0, and 9
    // becomes 3 of four pages or 4 of five. With no pages it still returns 0, so a caller has to
    // check for an empty list before indexing with the result.
    const Row rows[] = {
        {"negative opens the first", -3, 4, 0},       {"a position, not a page", 2, 4, 2},
        {"beyond the end opens the last", 9, 4, 3},    {"last of five", 9, 5, 4},
        {"exactly the last", 3, 4, 3},                 {"lowest integer", std::numeric_limits<int>::min(), 5, 0},
        {"highest integer", std::numeric_limits<int>::max(), 5, 4}, {"no pages", 3, 0, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tourPage::clampedStart(row.start, row.count), row.index) << row.name;
}

TEST(TourPageTest, ThePrimaryButtonSaysContinueAnywayOnlyOnAMissingPermission)
{
    // The permission flag matters on the accessibility page; welcome ignores it and keeps the
    // plain title.
    EXPECT_EQ(tourPage::nextTitle(TourPage::accessibility, false), "Continue Anyway");
    EXPECT_EQ(tourPage::nextTitle(TourPage::accessibility, true), "Continue");
    EXPECT_EQ(tourPage::nextTitle(TourPage::welcome, false), "Continue");
}

TEST(TourPageTest, AlsoRunningWordsForOneAndTwo)
{
    struct Row {
        const char* name;
        QStringList running;
        QString headline;
        QString note;
        bool rectangle;
    };
    const QString clash = QStringLiteral(" the same kind of shortcuts, so two apps would move one window and the last one wins.");
    const QString sizeUp = QStringLiteral(" Panefit starts with SizeUp's shortcuts, so there is nothing to relearn.");
    const QString rectangle = QStringLiteral(" If your hands know Rectangle's keys, Panefit can use those instead.");
    // The note is put together from "It answers" or "They answer" by the count, then the clash
    // sentence, then at most one closing sentence. SizeUp matches by exact name and is preferred;
    // Rectangle matches by prefix. With both running the closing words are SizeUp's, yet
    // runningRectangle stays true.
    const Row rows[] = {
        {"Rectangle alone", {"Rectangle"}, "Rectangle is running", "It answers" + clash + rectangle, true},
        {"a name beginning with Rectangle", {"Rectangle Pro"}, "Rectangle Pro is running", "It answers" + clash + rectangle,
         true},
        {"SizeUp wins over Rectangle", {"SizeUp", "Rectangle"}, "SizeUp and Rectangle are running",
         "They answer" + clash + sizeUp, true},
        {"another one alone", {"Magnet"}, "Magnet is running", "It answers" + clash, false},
        {"three", {"Magnet", "Moom", "Loop"}, "Magnet and Moom and Loop are running", "They answer" + clash, false},
        {"SizeUp only by its exact name", {"SizeUp Pro"}, "SizeUp Pro is running", "It answers" + clash, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(tourPage::alsoRunningHeadline(row.running), row.headline) << row.name;
        EXPECT_EQ(tourPage::alsoRunningNote(row.running), row.note) << row.name;
        EXPECT_EQ(tourPage::runningRectangle(row.running), row.rectangle) << row.name;
    }
    EXPECT_EQ(tourPage::alsoRunningHeadline({}), "");
    EXPECT_FALSE(tourPage::runningRectangle({}));
}

} // namespace
} // namespace panefit
