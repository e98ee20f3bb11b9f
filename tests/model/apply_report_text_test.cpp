// The sentences and icons of the last apply's report.

#include "model/apply_report_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace panefit::testing {
namespace {

using Kind = PaneStatus::Kind;

// The name becomes part of the generated test's name through the lambda at the end of the table,
// so it must be unique and hold only letters, digits or underscores. The sentence is compared
// character for character.
struct SentenceCase {
    const char* name;
    PaneStatus status;
    std::string sentence;
};

class ReportSentence : public ::testing::TestWithParam<SentenceCase> {};

// The application's name is no part of this sentence: applyReportLines() keeps it in a field of
// its own, which is why some sentences start with "is" or "was".
TEST_P(ReportSentence, ReadsAfterTheApplicationName)
{
    EXPECT_EQ(applyReportText(GetParam().status), GetParam().sentence);
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    EveryStatus, ReportSentence,
    ::testing::Values(
        SentenceCase{"placedWithTitle", PaneStatus::placed("Inbox", {0, 0, 1280, 800}, {}),
                     "placed \u201CInbox\u201D at 1280\u00D7800"},
        SentenceCase{"placedWithoutTitle", PaneStatus::placed("", {0, 0, 1280, 800}, {}), "placed at 1280\u00D7800"},
        SentenceCase{"fractionsAreCutNotRounded", PaneStatus::placed("", {0, 0, 640.75, 399.99}, {}),
                     "placed at 640\u00D7399"},
        SentenceCase{"negativeSizesCountByTheirLength", PaneStatus::placed("", {0, 0, -640.5, -10}, {}),
                     "placed at 640\u00D710"},
        SentenceCase{"nonFiniteSizesAreNotWritten", PaneStatus::placed("A", {0, 0, NAN, inf}, {}),
                     "placed \u201CA\u201D at \u2013\u00D7\u2013"},
        SentenceCase{"sizesBeyondWholeNumbersAreNotWritten", PaneStatus::placed("", {0, 0, 1e19, -9.3e18}, {}),
                     "placed at \u2013\u00D7\u2013"},
        SentenceCase{"largestWholeSize", PaneStatus::placed("", {0, 0, 9.2e18, 0}, {}),
                     "placed at 9200000000000000000\u00D70"},
        SentenceCase{"refused", PaneStatus::refused("accessibility not granted"),
                     "refused: accessibility not granted"},
        SentenceCase{"empty", PaneStatus::of(Kind::empty), ""},
        SentenceCase{"displayMissing", PaneStatus::of(Kind::displayMissing), "its display is not connected"},
        SentenceCase{"notInstalled", PaneStatus::of(Kind::notInstalled), "is not installed on this computer"},
        SentenceCase{"notRunning", PaneStatus::of(Kind::notRunning),
                     "is not running (opening it is off for this pane)"},
        SentenceCase{"launched", PaneStatus::of(Kind::launched),
                     "was opened, and still had no window after 20 seconds"},
        SentenceCase{"noWindow", PaneStatus::of(Kind::noWindow), "is running but has no window to place"}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts the result on an otherwise default pane, so only the application and the status tell
// results apart.
PaneResult result(std::optional<AppRef> app, PaneStatus status)
{
    Pane pane;
    pane.app = std::move(app);
    return PaneResult{pane, std::move(status)};
}

// Six results give five lines. What drops a line is the status Kind::empty, not the lack of an
// application: the pane whose display is missing has none either, yet keeps its line under the
// name "empty". The two Mail lines stay apart although they name the same application.
TEST(ReportLines, EmptyPanesLeaveNoLineAndOtherLinesNeverMerge)
{
    const AppRef mail{"org.gnome.Evolution", "Mail"};
    const std::vector<PaneResult> results{
        result(mail, PaneStatus::placed("Inbox", {0, 0, 800, 600}, {})),
        result(std::nullopt, PaneStatus::of(Kind::empty)),
        result(mail, PaneStatus::refused("could not set size")),
        result(AppRef{"x", "Xed"}, PaneStatus::of(Kind::launched)),
        result(AppRef{"y", "Yelp"}, PaneStatus::of(Kind::notRunning)),
        result(std::nullopt, PaneStatus::of(Kind::displayMissing)),
    };
    // The extra parentheses keep the macro from taking the commas inside the braces as separate
    // arguments.
    EXPECT_EQ(applyReportLines(results),
              (std::vector<ApplyReportLine>{
                  {ReportIcon::placed, "Mail", "placed \u201CInbox\u201D at 800\u00D7600"},
                  {ReportIcon::refused, "Mail", "refused: could not set size"},
                  {ReportIcon::waiting, "Xed", "was opened, and still had no window after 20 seconds"},
                  {ReportIcon::warning, "Yelp", "is not running (opening it is off for this pane)"},
                  {ReportIcon::warning, "empty", "its display is not connected"},
              }));
    EXPECT_THAT(applyReportLines({result(std::nullopt, PaneStatus::of(Kind::empty))}), ::testing::IsEmpty());
}

} // namespace
} // namespace panefit::testing
