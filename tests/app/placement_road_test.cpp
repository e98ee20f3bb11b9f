// The placement road on the simulated desktop: every outcome of a placement and the traces it
// leaves (diagnostics line, activity entry, the request for trust).

#include "shell_fixture.h"

#include "app/hot_key_texts.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

namespace panefit::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Performs placements on one front window of a simulated desktop and checks both the resulting
// frame and the traces left behind. SetUp() writes the settings, adds the window, launches and
// then calls forget(), so that events() holds only what the test itself causes. Diagnostics lines
// come from events(), while activity() reads the stored log and appModel().activity() gives the
// list held in memory. Tests that use perform() directly must advance the time themselves before a
// move is logged. The plain tests at the end check the wording functions without a desktop.
class PlacementRoadTest : public ShellFixture {
protected:
    AppWindow front;

    void SetUp() override
    {
        standardDesk();
        writeSettings(finishedOnboarding());
        front = addFrontApp("org.gnome.TextEditor", "Text Editor", {100, 100, 800, 600}, "notes.txt");
        launch();
        forget();
    }
    // Opens a new log on the data folder at each call, so it sees what was written there and also
    // works after the delegate is gone. The newest entry comes first.
    std::vector<ActivityEntry> activity() { return ActivityLog(dataFolder, time).recent(10); }
};

TEST_F(PlacementRoadTest, AMoveIsLoggedWithItsSize)
{
    place(Placement::leftHalf);
    // The laptop display is 1512 by 982 with a top bar of 33, so its left half is 1512 / 2 = 756
    // wide and 982 - 33 = 949 high.
    EXPECT_THAT(events(), ElementsAre("move: leftHalf Text Editor \u2192 756\u00D7949"));
    const auto entries = activity();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].action, "leftHalf");
    EXPECT_EQ(entries[0].window, "notes.txt");
    // A move leaves the model's list for the next reload.
    EXPECT_THAT(appModel().activity(), IsEmpty());
}

TEST_F(PlacementRoadTest, AMoveIsLoggedOnceTheWindowKeepsStillOrWhenTheProgramEnds)
{
    // The window moves at once; its line and entry wait for the frame it keeps.
    delegate->perform(Placement::leftHalf);
    EXPECT_EQ(desktop.frameOf(front.window), (Rect{0, 33, 756, 949}));
    EXPECT_THAT(events(), IsEmpty());
    // Three simulated seconds are enough for the watched window to count as still.
    time.advance(std::chrono::seconds(3));
    EXPECT_THAT(events(), ElementsAre("move: leftHalf Text Editor \u2192 756\u00D7949"));

    // A placement still watched when the program ends is logged with the frame it has then.
    forget();
    delegate->perform(Placement::rightHalf);
    // The window leaves its requested place, so the line must carry the width 812 it has now and
    // not the 756 that was asked for.
    desktop.setWindowFrame(front.window, {700, 33, 812, 949});
    // Destroying the delegate stands for the end of the program and writes the line that is still
    // waiting.
    delegate.reset();
    EXPECT_THAT(events(), ElementsAre("move: rightHalf Text Editor \u2192 812\u00D7949 (the window manager put it "
                                      "elsewhere)"));
    EXPECT_EQ(activity().size(), 2u);
}

TEST_F(PlacementRoadTest, RefusalsNameTheWindowsApplicationDisplayAndReason)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        std::string detail;
        std::string reason;
    } rows[] = {
        {"full screen", [&] { desktop.setFullScreen(front.window, true); },
         "Text Editor: window is in native full screen", "is in full screen"},
        {"no answer", [&] { desktop.setResponding(front.pid, false); }, "the app did not answer (it may be busy)",
         "did not answer (it may be busy)"},
        {"refused write", [&] { desktop.faults(front.window).positionStatus = -25200; },
         "Text Editor: could not set position (AXError -25200)", "would not let its window move"},
        {"writes taken, nothing moved",
         [&] { desktop.faults(front.window) = {.ignorePosition = true, .ignoreSize = true}; },
         "Text Editor: the window manager kept the window where it was",
         "the window manager kept the window where it was"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row begins from a window without faults. A window left in full screen, for example,
        // would be refused for that reason in the later rows too.
        desktop.setFullScreen(front.window, false);
        desktop.setResponding(front.pid, true);
        desktop.faults(front.window) = {};
        row.arrange();
        forget();
        place(Placement::rightHalf);
        // The line carries the technical detail, while the activity entry checked below carries a
        // shorter reason for the user.
        EXPECT_THAT(events(), ElementsAre("refused: " + row.detail));
        const auto entries = activity();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].action, "refused");
        EXPECT_EQ(entries[0].app, "Text Editor");
        // In a refusal the window field holds the reason, not the window's title as in a move.
        EXPECT_EQ(entries[0].window, row.reason);
        EXPECT_EQ(entries[0].display, "Built-in Display");
        // An open activity list shows the refusal at once.
        EXPECT_EQ(appModel().activity(), entries);
    }
}

TEST_F(PlacementRoadTest, AMoveHeldByTheWindowsOwnLimitsSaysSoWithTheRealFrame)
{
    desktop.closeWindow(front.window);
    // The minimum size is given when a window is created, so the fixture's window is replaced by
    // one of the same process. The new identifier goes into front.window, which the calls that
    // follow use.
    front.window = desktop.addWindow(front.pid, {.title = "notes.txt", .frame = {100, 100, 800, 600}, .minSize = {900, 990}});
    desktop.bringToFront(front.window);
    place(Placement::leftHalf);
    // The left half asks for 756 by 949. Both are below the minimum of 900 by 990, so the window
    // keeps its minimum in both directions.
    EXPECT_THAT(events(), ElementsAre("move: leftHalf Text Editor \u2192 900\u00D7990 (kept its minimum size 900\u00D7990)"));
    const auto entries = activity();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].detail, "kept its minimum size 900\u00D7990");
    // The recorded frame is x, y, width, height, so indexes 2 and 3 are the size.
    EXPECT_EQ(entries[0].to[2], 900);
    EXPECT_EQ(entries[0].to[3], 990);
}

TEST_F(PlacementRoadTest, ARefusalOnAnotherDisplayNamesThatDisplay)
{
    addMonitor({1512, 0});
    // The second display begins at x = 1512, so a window at 1700 lies on it. The entry must take
    // the display from the window, not from the main screen.
    desktop.setWindowFrame(front.window, {1700, 100, 800, 600});
    desktop.faults(front.window).sizeStatus = -25200;
    place(Placement::leftHalf);
    const auto entries = activity();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].display, "DELL U2720Q");
}

TEST_F(PlacementRoadTest, OutcomesWithoutAWindowToBlameLeaveOnlyALine)
{
    // No placement has been made yet, so there is no earlier frame to return to.
    place(Placement::snapBack);
    // A window that opened a moment ago, before the watcher took its first frame.
    addFrontApp("org.example.Late", "Late", {300, 300, 400, 300});
    place(Placement::original);
    place(Placement::nextDisplay);
    desktop.setFrontmostApplication(std::nullopt);
    place(Placement::leftHalf);
    EXPECT_THAT(events(), ElementsAre("refused: nothing to snap back",
                                      "refused: original orientation: this window was not seen opening",
                                      "refused: only one display", "refused: no focused window"));
    EXPECT_THAT(activity(), IsEmpty());
}

TEST_F(PlacementRoadTest, AnApplicationWithoutAWindowIsNamed)
{
    desktop.closeWindow(front.window);
    place(Placement::leftHalf);
    // The application is still in front although its only window is closed, so the line can name
    // it in brackets.
    EXPECT_THAT(events(), ElementsAre("refused: no focused window (Text Editor)"));
}

TEST_F(PlacementRoadTest, WithoutTrustEveryAttemptAsksAndTheStaleEntryIsClearedOnce)
{
    desktop.setTrusted(false);
    desktop.setStaleEntryReset(StaleEntryReset{"/usr/bin/reset-permission", {"panefit"}});
    desktop.setToolResult("/usr/bin/reset-permission", ToolResult{true, 0});
    // The model has to learn of the lost trust before the placement is tried.
    appModel().refreshTrust();
    forget();

    place(Placement::leftHalf);
    EXPECT_THAT(events("refused"), ElementsAre("accessibility not granted"));
    EXPECT_EQ(desktop.trustRequestCount(), 1);
    EXPECT_EQ(desktop.toolCalls().size(), 1u);
    EXPECT_TRUE(delegate->isTrustPollRunning());
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());

    // Deleting the window makes the second attempt build a new one instead of finding the old one
    // still open.
    delete delegate->settingsWindow();
    place(Placement::leftHalf);
    EXPECT_EQ(desktop.trustRequestCount(), 2);
    // The second attempt asks for trust again, but the tool that clears the stale entry is not run
    // a second time.
    EXPECT_EQ(desktop.toolCalls().size(), 1u);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_THAT(activity(), IsEmpty());
}

TEST_F(PlacementRoadTest, AChangedGapCountsAtTheNextPlacement)
{
    Settings s = appModel().settings();
    s.gap = 10;
    appModel().setSettings(s);
    place(Placement::leftHalf);
    // The outer edge takes the whole gap of 10 and the middle takes half of it, 5, so the width is
    // 756 - 15 = 741. The height loses a gap at the top and one at the bottom: 982 - 33 - 20 =
    // 929.
    EXPECT_EQ(desktop.frameOf(front.window), (Rect{10, laptopTopBar + 10, 756 - 15, 982 - laptopTopBar - 20}));
}

TEST(PlacementTextsTest, SizesAreWholeNumbersFromFiniteValuesOnly)
{
    struct Row {
        double value;
        const char* text;
    } rows[] = {
        {959.6, "959"},
        {960.0, "960"},
        {0.4, "0"},
        {std::nan(""), "?"},
        {std::numeric_limits<double>::infinity(), "?"},
        {1e300, "?"},
    };
    // Fractions are cut off, not rounded: 959.6 gives 959. NaN, infinity and 1e300 give "?",
    // because converting a double that does not fit an integer type is undefined in C++.
    for (const Row& row : rows)
        EXPECT_EQ(hotKeyTexts::wholeNumber(row.value), row.text) << row.value;

    MoveRecord record;
    record.placement = Placement::topLeft;
    record.appName = "Files";
    record.to = {0, 0, 959.6, std::nan("")};
    // Width and height are worded separately, so a height that is not a number still leaves the
    // width readable.
    EXPECT_EQ(hotKeyTexts::moveDetail(record), "topLeft Files \u2192 959\u00D7?");
}

TEST(PlacementTextsTest, NoFocusedWindowNamesTheApplicationInFrontOnlyWhenItCan)
{
    const struct {
        const char* name;
        std::optional<RunningApp> front;
        const char* detail;
    } rows[] = {
        {"nothing in front", std::nullopt, "no focused window"},
        {"named", RunningApp{.pid = 7, .bundleID = "org.gnome.TextEditor", .name = "Text Editor"},
         "no focused window (Text Editor)"},
        {"no name: its id", RunningApp{.pid = 7, .bundleID = "org.example.Tool", .name = std::nullopt},
         "no focused window (org.example.Tool)"},
        {"an empty name: its id", RunningApp{.pid = 7, .bundleID = "org.example.Tool", .name = ""},
         "no focused window (org.example.Tool)"},
        {"neither", RunningApp{.pid = 7, .bundleID = std::nullopt, .name = std::nullopt}, "no focused window"},
    };
    // The name comes first, then the bundle identifier. An empty name counts as none, which avoids
    // a pair of brackets with nothing in them.
    for (const auto& row : rows)
        EXPECT_EQ(hotKeyTexts::noWindowDetail(row.front), row.detail) << row.name;
}

TEST(PlacementTextsTest, TheFirstMatchingReasonWins)
{
    // This text matches two reasons, and full screen is looked for before the missing answer.
    EXPECT_EQ(hotKeyTexts::refusalReason("Mail: full screen; it did not answer"), "is in full screen");
    EXPECT_EQ(hotKeyTexts::refusalReason("the app did not answer (it may be busy)"), "did not answer (it may be busy)");
    EXPECT_EQ(hotKeyTexts::refusalReason("Mail: could not set size (AXError -25200)"), "would not let its window move");
    // Matching respects upper and lower case. "Full Screen" therefore matches nothing and gets the
    // general reason.
    EXPECT_EQ(hotKeyTexts::refusalReason("Full Screen"), "would not let its window move");
    EXPECT_EQ(hotKeyTexts::refusalReason("i3: the window manager kept the window where it was"),
              "the window manager kept the window where it was");
}

} // namespace
} // namespace panefit::testing
